#include "remind/desktop/DesktopNotifier.h"

#include "duerule/RemindLog.h"
#include "remind/desktop/BusConnection.h"

#include <QDBusReply>
#include <QVariantMap>
#include <utility>

const QString DesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::AppName = QStringLiteral("Almanook");
const QString DesktopNotifier::IconName = QStringLiteral("almanook-editor");

namespace {
const QString BusService = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");
} // namespace

DesktopNotifier::DesktopNotifier(BusSource bus)
    : m_source(std::move(bus))
{
}

DesktopNotifier::DesktopNotifier(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QDBusMessage DesktopNotifier::call(const QDBusMessage &message)
{
    if (m_noAnswer)
        return message.createErrorReply(QDBusError::NoReply, QStringLiteral("not asked: the bus did not answer"));
    // Asked again right before each call: Qt hands libdbus a call on a connection that went away in between, which
    // it ends the program for (a session ending while a notification is sent).
    if (!m_bus->isConnected())
        return message.createErrorReply(QDBusError::Disconnected, QStringLiteral("the session bus went away"));
    const QDBusMessage reply = m_bus->call(message, QDBus::Block, int(BusConnection::CallLimit.count()));
    if (reply.type() == QDBusMessage::ErrorMessage && BusConnection::isNoAnswer(QDBusError(reply))) {
        m_noAnswer = true;
        qCInfo(lcRemind).noquote() << message.member() << "got no answer within" << BusConnection::CallLimit.count()
                                   << "ms:" << reply.errorMessage();
    }
    return reply;
}

bool DesktopNotifier::available()
{
    // Asked once: the source is let go with its answer.
    if (m_source)
        m_bus = std::exchange(m_source, nullptr)();
    if (!m_bus || !m_bus->isConnected()) {
        qCInfo(lcRemind) << "no session bus: nothing notified";
        return false;
    }
    const QDBusReply<bool> running = call(
        QDBusMessage::createMethodCall(BusService, BusPath, BusService, QStringLiteral("NameHasOwner")) << Service);
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> activatable
        = call(QDBusMessage::createMethodCall(BusService, BusPath, BusService, QStringLiteral("ListActivatableNames")));
    if (activatable.isValid() && activatable.value().contains(Service))
        return true;
    qCInfo(lcRemind).noquote() << "no notification service on the session bus:"
                               << (activatable.isValid() ? QStringLiteral("none runs or can be started")
                                                         : activatable.error().message());
    return false;
}

bool DesktopNotifier::readsMarkup()
{
    // Asked once: a service that reads markup would show a name like "Smith & <Sons>" wrongly unescaped.
    if (!m_markup) {
        const QDBusReply<QStringList> capabilities
            = call(QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("GetCapabilities")));
        if (!capabilities.isValid())
            qCInfo(lcRemind).noquote() << "the notification service's capabilities are unknown, taken as plain text:"
                                       << capabilities.error().message();
        m_markup = capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));
    }
    return *m_markup;
}

bool DesktopNotifier::notify(const DueRule::Report &report)
{
    m_lastError.clear();
    m_noAnswer = false;
    if (report.isEmpty() || !available())
        return false;
    const bool markup = readsMarkup();
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    message << AppName << m_shown << IconName << DueRule::notificationSummary(report)
            << DueRule::notificationBody(report, markup) << QStringList() << QVariantMap() << qint32(-1);
    // A bus that froze after the earlier calls: the notification is not tried, and nothing is said, as without a
    // bus at all.
    if (m_noAnswer)
        return false;
    const QDBusReply<uint> reply = call(message);
    if (!reply.isValid()) {
        m_lastError
            = m_noAnswer ? QStringLiteral("the notification service did not answer in time") : reply.error().message();
        // The service may have been replaced meanwhile: ask the next one afresh.
        m_markup.reset();
        return false;
    }
    m_shown = reply.value();
    return true;
}

void DesktopNotifier::withdraw()
{
    if (m_shown == 0 || !m_bus || !m_bus->isConnected())
        return;
    m_noAnswer = false;
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("CloseNotification"));
    message << m_shown;
    // Already closed by the user, or a service that restarted since: either way nothing of ours is shown.
    const QDBusMessage reply = call(message);
    if (reply.type() == QDBusMessage::ErrorMessage)
        qCInfo(lcRemind).noquote() << "the earlier notification was not closed:" << reply.errorMessage();
    m_shown = 0;
}
