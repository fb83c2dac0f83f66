#pragma once

#include <QLineEdit>

// A text box of the entry windows. Its length limit holds for typing only: a text the program puts in (a record
// written by another program) is shown whole. A box for a name or an event also refuses, as typed or pasted,
// what the data file cannot hold: the double quote, control characters and characters outside Windows-1252.
class EntryTextBox : public QLineEdit
{
    Q_OBJECT
public:
    EntryTextBox(int typedLimit, bool recordText, QWidget *parent = nullptr);

    // The program's way to fill the box: the text is shown whole, whatever its length.
    void showText(const QString &text);
    bool settingText() const { return m_settingText; }

    int typedLimit() const { return m_typedLimit; }
    int acceptedLength() const { return m_acceptedLength; }
    static bool storableCharacter(QChar c);

private:
    int m_typedLimit; // 0: none
    int m_acceptedLength = 0;
    bool m_settingText = false;
};
