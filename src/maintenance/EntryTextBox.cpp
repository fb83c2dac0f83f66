#include "maintenance/EntryTextBox.h"

#include "store/Windows1252.h"

#include <QValidator>

namespace {

class TypingRules : public QValidator
{
public:
    TypingRules(EntryTextBox *box, bool recordText)
        : QValidator(box)
        , m_box(box)
        , m_recordText(recordText)
    {
    }

    State validate(QString &input, int &) const override
    {
        // An edit may not make the text longer than the limit; a longer text the program set may still shrink.
        if (m_box->settingText())
            return Acceptable;
        const int limit = m_box->typedLimit();
        if (limit > 0 && input.size() > limit && input.size() > m_box->acceptedLength())
            return Invalid;
        if (m_recordText) {
            for (const QChar c : input) {
                if (!EntryTextBox::storableCharacter(c))
                    return Invalid;
            }
        }
        return Acceptable;
    }

private:
    EntryTextBox *m_box;
    bool m_recordText;
};

} // namespace

EntryTextBox::EntryTextBox(int typedLimit, bool recordText, QWidget *parent)
    : QLineEdit(parent)
    , m_typedLimit(typedLimit)
{
    setValidator(new TypingRules(this, recordText));
    // The box's own text has already changed when an edit is checked: the length before it is kept here.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_acceptedLength = text.size(); });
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
