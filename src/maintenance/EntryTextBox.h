#pragma once

#include <QClipboard>
#include <QLineEdit>

// A text box of the entry windows. Its length limit holds for typing only: a text the program puts in (a record
// written by another program) is shown whole. A box for a name or an event also refuses, as typed or pasted,
// what the data file cannot hold: the double quote, control characters and characters outside Windows-1252.
// A paste inserts what typing its characters would: the refused ones and those no key can put in (line ends and
// other control characters) left out, the rest cut to the room left.
class EntryTextBox : public QLineEdit
{
    Q_OBJECT
public:
    EntryTextBox(int typedLimit, bool recordText, QWidget *parent = nullptr);

    // The program's way to fill the box: the text is shown whole, whatever its length.
    void showText(const QString &text);

    int typedLimit() const { return m_typedLimit; }
    static bool storableCharacter(QChar c);

    // Whether an edit that leaves `edited` in the box keeps to what typing may do.
    bool allowsEdit(const QString &edited) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // What of `text` typing it into the box as it stands would insert.
    QString typedPart(const QString &text) const;
    void pasteFrom(QClipboard::Mode mode);
    void startUndoStep();

    int m_typedLimit; // 0: none
    bool m_recordText;
    QString m_acceptedText;
    bool m_settingText = false;
};
