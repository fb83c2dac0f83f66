#include "platform/MessageBoxes.h"

// Fills a Request with the fixed title, icon and single OK button.
MessageBoxes::Button MessageBoxes::whoa(QWidget *parent, const QString &text)
{
    return show(parent, {text, QStringLiteral("WHOA!!!"), Icon::Exclamation, {Button::Ok}, Button::Ok});
}
