/*
 * Records each message the program asks to show, along with the sorted object names of the windows
 * visible at that moment, and answers it from a queue that the tests fill.
 */
#include "RecordingMessageBoxes.h"

#include <QApplication>
#include <QWidget>

MessageBoxes::Button RecordingMessageBoxes::show(QWidget *, const Request &request)
{
    shown.append(request);
    QStringList visible;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            visible.append(window->objectName());
    }
    visible.sort();
    windowsWhenShown.append(visible);
    // Answers queued by answerNext are used once each, in order; when the queue is empty, every
    // message gets Ok.
    return m_answers.isEmpty() ? Button::Ok : m_answers.takeFirst();
}

void PrintTo(const MessageBoxes::Request &request, std::ostream *out)
{
    *out << "{\"" << request.text.toStdString() << "\", \"" << request.title.toStdString() << "\", icon "
         << int(request.icon) << ", " << request.buttons.size() << " buttons, default " << int(request.defaultButton)
         << "}";
}
