/*
 * Shows a MessageBoxes request as a modal QMessageBox and maps the clicked button back to
 * MessageBoxes::Button.
 */
#include "platform/SystemMessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

MessageBoxes::Button SystemMessageBoxes::show(QWidget *parent, const Request &request)
{
    // Indexed by the request's icon as an integer, so this order has to follow the order of
    // MessageBoxes' icon values.
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Warning, QMessageBox::Question,
                                              QMessageBox::Information, QMessageBox::Critical};
    QMessageBox box(icons[int(request.icon)], request.title, request.text, QMessageBox::NoButton, parent);
    // Texts quote names and events from the files: "<b>Town fair</b>" is shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    for (const Button button : request.buttons) {
        if (button == Button::Ok)
            ok = box.addButton(QMessageBox::Ok);
        else
            cancel = box.addButton(QMessageBox::Cancel);
    }
    box.setDefaultButton(request.defaultButton == Button::Ok ? ok : cancel);
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    // A box closed without a click (Escape, the window's close) answers Cancel when it has one,
    // and Ok otherwise.
    return box.clickedButton() == ok && ok ? Button::Ok : (cancel ? Button::Cancel : Button::Ok);
}
