#include "platform/Application.h"

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type(); // a posted event is gone once it has been delivered
    m_sequencer.entered();
    const bool result = QApplication::notify(receiver, event);
    m_sequencer.dispatched(type);
    return result;
}
