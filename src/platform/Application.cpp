/*
 * Sends every event through notify, telling the focus sequencer before and after each dispatch,
 * and offers a headless setup that hides one platform notice.
 */
#include "platform/Application.h"

#include <cstdlib>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    const QEvent::Type type = event->type(); // a posted event is gone once it has been delivered
    // entered and dispatched are called in pairs around each delivery, including deliveries nested
    // inside another.
    m_sequencer.entered();
    const bool result = QApplication::notify(receiver, event);
    m_sequencer.dispatched(type);
    return result;
}

namespace {

QtMessageHandler standardHandler = nullptr;

void quietHeadlessPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Every other message goes to the handler that was installed before.
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        standardHandler(type, context, message);
}

} // namespace

void Application::preferHeadless()
{
    // The overwrite flag is 0, so a platform already set in the environment is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    standardHandler = qInstallMessageHandler(quietHeadlessPlatform);
}
