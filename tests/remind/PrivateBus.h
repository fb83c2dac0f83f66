#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>
#include <memory>

// A session bus of the test's own: dbus-daemon with a configuration that starts no services, so that nothing of
// the machine's desktop (a real notification daemon, say) answers on it.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    bool running() const { return !m_address.isEmpty(); }
    const QString &address() const { return m_address; }
    // A connection of the test process to this bus; closed with the bus.
    QDBusConnection connect(const QString &name);
    // Kills the daemon, as when a session ends; true when it is gone.
    bool kill();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// A bus address whose socket takes connections and never answers, as a frozen bus does.
class SilentBus
{
public:
    SilentBus();
    ~SilentBus();
    bool listening() const { return m_socket >= 0; }
    QString address() const;

private:
    QTemporaryDir m_dir;
    int m_socket = -1;
};

// What a notification service was asked to show.
struct NotifyCall
{
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// org.freedesktop.Notifications as the desktop offers it, recording each Notify and CloseNotification. It
// answers from a thread of its own, so that a program under test may call it with a blocking call from the
// test's thread.
class FakeNotifications
    : public QObject
    , protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }
    QList<NotifyCall> calls() const;
    QList<uint> closed() const;
    // Each Notify from now on is answered with this error (none when empty), and not recorded.
    void refuseWith(const QString &message);
    // Each Notify from now on is never answered, as by a service that hangs, and not recorded.
    void neverAnswer();

public slots:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expire_timeout);
    QStringList GetCapabilities() const { return m_capabilities; }
    QString GetServerInformation(QString &vendor, QString &version, QString &protocol_version) const;
    void CloseNotification(uint id);

private:
    const QStringList m_capabilities;
    mutable QMutex m_mutex;
    QList<NotifyCall> m_calls;
    QList<uint> m_closed;
    QString m_refusal;
    bool m_silent = false;
};

// The fake service registered on a private bus.
class NotificationService
{
public:
    explicit NotificationService(PrivateBus &bus, QStringList capabilities = {QStringLiteral("body")});
    ~NotificationService();
    bool registered() const { return m_registered; }
    QList<NotifyCall> calls() const { return m_service->calls(); }
    QList<uint> closed() const { return m_service->closed(); }
    void refuseWith(const QString &message) { m_service->refuseWith(message); }
    void neverAnswer() { m_service->neverAnswer(); }
    // Waits, running the test thread's events, until `count` calls came; false when they did not in time.
    bool waitForCalls(int count, int timeoutMs = 10000) const;
    // Runs the test thread's events for `ms`, so that a call that should not come has its chance to.
    static void runEventsFor(int ms);

private:
    QThread m_thread;
    std::unique_ptr<FakeNotifications> m_service;
    QDBusConnection m_connection;
    bool m_registered = false;
};
