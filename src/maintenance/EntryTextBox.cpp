#include "maintenance/EntryTextBox.h"

#include "store/Windows1252.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QValidator>

#include <algorithm>

namespace {

class TypingRules : public QValidator
{
public:
    explicit TypingRules(EntryTextBox *box)
        : QValidator(box)
        , m_box(box)
    {
    }

    State validate(QString &input, int &) const override { return m_box->allowsEdit(input) ? Acceptable : Invalid; }

private:
    EntryTextBox *m_box;
};

// The part of `edited` that an edit of `before` put in: what lies between the text both share at their start
// and at their end.
QStringView insertedPart(const QString &before, const QString &edited)
{
    const qsizetype shorter = std::min(before.size(), edited.size());
    qsizetype start = 0;
    while (start < shorter && before.at(start) == edited.at(start))
        ++start;
    qsizetype end = 0;
    while (end < shorter - start && before.at(before.size() - 1 - end) == edited.at(edited.size() - 1 - end))
        ++end;
    return QStringView(edited).mid(start, edited.size() - end - start);
}

// What a key can put into a line edit: Qt's typing takes printable characters, format marks and private-use
// characters (and any character outside the basic plane, whole), never a line end or another control character.
bool typeable(QChar c)
{
    return c.isPrint() || c.category() == QChar::Other_Format || c.category() == QChar::Other_PrivateUse;
}

} // namespace

EntryTextBox::EntryTextBox(int typedLimit, bool recordText, QWidget *parent)
    : QLineEdit(parent)
    , m_typedLimit(typedLimit)
    , m_recordText(recordText)
{
    setValidator(new TypingRules(this));
    // The box's own text has already changed when an edit is checked: the text before it is kept here.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_acceptedText = text; });
}

void EntryTextBox::showText(const QString &text)
{
    m_settingText = true;
    setText(text);
    m_settingText = false;
}

bool EntryTextBox::storableCharacter(QChar c)
{
    return c != u'"' && c.unicode() >= 0x20 && c.unicode() != 0x7f && Windows1252::canEncode(c);
}

bool EntryTextBox::allowsEdit(const QString &edited) const
{
    if (m_settingText)
        return true;
    // An edit may not make the text longer than the limit; a longer text the program set may still shrink.
    if (m_typedLimit > 0 && edited.size() > m_typedLimit && edited.size() > m_acceptedText.size())
        return false;
    // Only what the edit puts in is checked: a record from another writer may hold a tab, and its box must
    // still let the user edit the rest or delete it.
    return !m_recordText || std::ranges::all_of(insertedPart(m_acceptedText, edited), storableCharacter);
}

QString EntryTextBox::typedPart(const QString &text) const
{
    QString kept;
    if (m_recordText) {
        for (const QChar c : text) {
            if (storableCharacter(c))
                kept.append(c);
        }
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                kept.append(QStringView(text).mid(i, 2));
                ++i;
            } else if (typeable(c)) {
                kept.append(c);
            }
        }
    }
    if (m_typedLimit <= 0)
        return kept;
    // Typed one by one, the first character replaces the selection even in a text the program set longer than
    // the limit; each further one must fit the limit.
    const int selected = int(selectedText().size());
    const int left = int(this->text().size()) - selected;
    const int room = std::max(m_typedLimit - left, selected > 0 ? 1 : 0);
    if (kept.size() <= room)
        return kept;
    const bool splitsPair = room > 0 && kept.at(room - 1).isHighSurrogate();
    return kept.left(splitsPair ? room - 1 : room);
}

void EntryTextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        // Where Ctrl+Shift+Insert is a paste (the KDE key scheme), it pastes the selection.
        const bool selection = event->key() == Qt::Key_Insert
            && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)
            && QGuiApplication::clipboard()->supportsSelection();
        pasteFrom(selection ? QClipboard::Selection : QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EntryTextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void EntryTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    // The menu's Paste goes through the same rules as the keys. Its caption is translated and it has no name:
    // it is the item whose connection to QLineEdit::paste comes off (made by name or by pointer, as Qt's version
    // has it).
    for (QAction *action : menu->actions()) {
        if (disconnect(action, &QAction::triggered, this, &QLineEdit::paste)
            || disconnect(action, SIGNAL(triggered()), this, SLOT(paste())))
            connect(action, &QAction::triggered, this, [this] { pasteFrom(QClipboard::Clipboard); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void EntryTextBox::pasteFrom(QClipboard::Mode mode)
{
    const QString typed = typedPart(QGuiApplication::clipboard()->text(mode));
    if (typed.isEmpty())
        return;
    if (!hasSelectedText())
        startUndoStep();
    insert(typed); // replacing a selection starts an undo step by itself
    startUndoStep();
}

// Qt's line edit starts a new undo step when its cursor moves. A paste is then undone by itself, as Qt's own
// paste is, not together with what was typed just before or after it.
void EntryTextBox::startUndoStep()
{
    if (text().isEmpty())
        return;
    const int at = cursorPosition();
    setCursorPosition(at > 0 ? at - 1 : at + 1);
    setCursorPosition(at);
}
