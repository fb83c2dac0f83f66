#include "remind/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

const QString DesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::AppName = QStringLiteral("Almanook");
const QString DesktopNotifier::IconName = QStringLiteral("almanook-editor");

namespace {
// Long enough for the bus to start a service at login, short enough not to hang a run from the terminal.
constexpr int CallTimeoutMs = 10000;
} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool DesktopNotifier::available() const
{
    if (!m_bus.isConnected())
        return false;
    QDBusConnectionInterface *bus = m_bus.interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(Service).value())
        return true;
    const QDBusReply<QStringList> activatable = m_bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
        QDBus::Block, CallTimeoutMs);
    return activatable.isValid() && activatable.value().contains(Service);
}

bool DesktopNotifier::readsMarkup()
{
    // Asked once: a service that reads markup would show a name like "Smith & <Sons>" wrongly unescaped.
    if (!m_markup) {
        const QDBusReply<QStringList> capabilities
            = m_bus.call(QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("GetCapabilities")),
                         QDBus::Block, CallTimeoutMs);
        m_markup = capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));
    }
    return *m_markup;
}

bool DesktopNotifier::notify(const Reminders::Report &report)
{
    m_lastError.clear();
    if (report.isEmpty() || !available())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    call << AppName << m_shown << IconName << Reminders::notificationSummary(report)
         << Reminders::notificationBody(report, readsMarkup()) << QStringList() << QVariantMap() << qint32(-1);
    const QDBusReply<uint> reply = m_bus.call(call, QDBus::Block, CallTimeoutMs);
    if (!reply.isValid()) {
        m_lastError = reply.error().message();
        // The service may have been replaced meanwhile: ask the next one afresh.
        m_markup.reset();
        return false;
    }
    m_shown = reply.value();
    return true;
}

void DesktopNotifier::withdraw()
{
    if (m_shown == 0 || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("CloseNotification"));
    call << m_shown;
    // Already closed by the user, or a service that restarted since: either way nothing of ours is shown.
    m_bus.call(call, QDBus::Block, CallTimeoutMs);
    m_shown = 0;
}
