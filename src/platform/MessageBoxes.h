#pragma once

#include <QList>
#include <QString>

class QWidget;

// Every message the program shows goes through here, so that tests can answer them and read their exact texts.
class MessageBoxes
{
public:
    enum class Icon { None, Exclamation, Question, Information, Critical };
    enum class Button { Ok, Cancel };

    struct Request
    {
        QString text;
        QString title;
        Icon icon = Icon::Exclamation;
        QList<Button> buttons = {Button::Ok};
        Button defaultButton = Button::Ok;
        bool operator==(const Request &) const = default;
    };

    virtual ~MessageBoxes() = default;
    // Modal; returns the button pressed (Escape or closing the box counts as Cancel when there is one).
    virtual Button show(QWidget *parent, const Request &request) = 0;

    // The program's user errors: "WHOA!!!", exclamation, OK.
    Button whoa(QWidget *parent, const QString &text);
};
