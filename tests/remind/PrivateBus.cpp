/*
 * Provides test fixtures for D-Bus. PrivateBus writes a bus configuration into its temporary
 * directory, starts dbus-daemon on it and takes the address the daemon prints. SilentBus binds a
 * socket that queues connections without accepting them. FakeNotifications records Notify and
 * CloseNotification calls under a mutex, because NotificationService moves it to a thread of its
 * own and registers it on a PrivateBus connection while the test thread reads the records.
 * waitForCalls and runEventsFor pump the test thread's events between checks, so replies to calls
 * made from that thread are delivered.
 */
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

PrivateBus::PrivateBus()
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    // On failure the address stays empty and running() reports false; every later step is skipped.
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The directory path goes into XML, hence the escaping; unix:dir makes the daemon create its
    // socket inside that directory.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir=%1</listen>\n"
                              "  <auth>EXTERNAL</auth>\n"
                              "  <policy context=\"default\">\n"
                              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "    <allow eavesdrop=\"true\"/>\n"
                              "    <allow own=\"*\"/>\n"
                              "  </policy>\n"
                              "</busconfig>\n")
                   .arg(m_dir.path().toHtmlEscaped())
                   .toUtf8());
    file.close();
    // --print-address writes the bus address as one line on standard output; --nofork keeps the
    // daemon as this child process, so kill reaches it.
    m_daemon.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(10000))
        return;
    QByteArray line;
    // Output may arrive in pieces, so reading goes on until a newline shows up or 10 seconds pass
    // with nothing new.
    while (!line.contains('\n') && m_daemon.waitForReadyRead(10000))
        line += m_daemon.readAllStandardOutput();
    // Trimming drops the newline; if nothing was read, the address stays empty.
    m_address = QString::fromUtf8(line).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Each connection opened through connect is dropped by its unique name before the daemon is
    // killed.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    // Qt keeps connections by name for the whole process: a name of this bus alone never reaches an earlier one.
    const QString unique = name + QLatin1Char('@') + m_address;
    // Kept for the destructor, which disconnects each name.
    m_connections << unique;
    return QDBusConnection::connectToBus(m_address, unique);
}

bool PrivateBus::kill()
{
    m_daemon.kill();
    // True only if the daemon ended within 10 seconds.
    return m_daemon.waitForFinished(10000);
}

SilentBus::SilentBus()
{
    // Listening is enough: the connections wait in the queue, established and never read.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("silent")));
    // The path must fit with room for its terminating zero, which the zero-initialized address
    // supplies; >= rejects a path that would fill the array exactly.
    if (!m_dir.isValid() || path.size() >= qsizetype(sizeof address.sun_path))
        return;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // If bind or listen fails, the socket is closed and -1 marks it, so listening() reports false.
    if (m_socket >= 0
        && (::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_socket, 16) != 0)) {
        ::close(m_socket);
        m_socket = -1;
    }
}

SilentBus::~SilentBus()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

QString SilentBus::address() const
{
    // Built from the same path whether or not the socket is listening.
    return QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("silent"));
}

QList<NotifyCall> FakeNotifications::calls() const
{
    // Locked because Notify runs on the service's thread while the test thread reads.
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QList<uint> FakeNotifications::closed() const
{
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

void FakeNotifications::refuseWith(const QString &message)
{
    QMutexLocker lock(&m_mutex);
    m_refusal = message;
}

void FakeNotifications::neverAnswer()
{
    QMutexLocker lock(&m_mutex);
    m_silent = true;
}

void FakeNotifications::CloseNotification(uint id)
{
    QMutexLocker lock(&m_mutex);
    m_closed.append(id);
}

uint FakeNotifications::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                               const QString &summary, const QString &body, const QStringList &actions,
                               const QVariantMap &hints, int expire_timeout)
{
    QMutexLocker lock(&m_mutex);
    // Checked before the refusal, so neverAnswer wins when both are set; neither case records the
    // call.
    if (m_silent) {
        // Answered later, which is never.
        setDelayedReply(true);
        return 0;
    }
    if (!m_refusal.isEmpty()) {
        sendErrorReply(QDBusError::Failed, m_refusal);
        return 0;
    }
    m_calls.append({app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    // Ids count from 1, as the services give them; a replaced notification keeps its id.
    return replaces_id != 0 ? replaces_id : uint(m_calls.size());
}

QString FakeNotifications::GetServerInformation(QString &vendor, QString &version, QString &protocol_version) const
{
    vendor = QStringLiteral("Almanook tests");
    version = QStringLiteral("1");
    protocol_version = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

NotificationService::NotificationService(PrivateBus &bus, QStringList capabilities)
    : m_service(std::make_unique<FakeNotifications>(std::move(capabilities)))
    , m_connection(bus.connect(QStringLiteral("fake-notifications")))
{
    // The thread starts and the service moves to it before registration, so its slots answer off
    // the test thread.
    m_thread.start();
    m_service->moveToThread(&m_thread);
    // Each step runs only if the one before succeeded; registered() is true only when all three
    // did.
    m_registered = m_connection.isConnected()
        && m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_service.get(),
                                       QDBusConnection::ExportAllSlots)
        && m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

NotificationService::~NotificationService()
{
    m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    m_thread.quit();
    m_thread.wait();
}

bool NotificationService::waitForCalls(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Polls about every 5 ms; processing events lets replies reach calls that the program under
    // test made from this thread.
    while (m_service->calls().size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void NotificationService::runEventsFor(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}
