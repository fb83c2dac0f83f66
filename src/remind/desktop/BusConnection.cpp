#include "remind/desktop/BusConnection.h"

#include "duerule/RemindLog.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace BusConnection {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A socket closed when it goes out of scope.
class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd)
        : m_fd(fd)
    {
    }
    Socket(Socket &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Socket &operator=(Socket &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Waits until `fd` is ready for `events` or the deadline passes; true when it is ready (an error or a hang-up
// counts: the next call on it says which).
bool waitFor(int fd, short events, SteadyClock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0)
            return false;
        pollfd watched {fd, events, 0};
        const int ready = ::poll(&watched, 1, int(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Connects without blocking: a listener whose queue is full, or a host that drops the packets, would otherwise hold
// the connect itself.
Socket connectTo(const sockaddr *address, socklen_t length, SteadyClock::time_point deadline)
{
    Socket socket(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return {};
    if (::connect(socket.fd(), address, length) == 0)
        return socket;
    // A local socket with a full queue says EAGAIN and cannot be waited for: as good as one that does not answer.
    if (errno != EINPROGRESS || !waitFor(socket.fd(), POLLOUT, deadline))
        return {};
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return {};
    return socket;
}

Socket connectUnix(const QByteArray &name, bool abstract, SteadyClock::time_point deadline)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a nul byte and is not nul-terminated.
    const qsizetype offset = abstract ? 1 : 0;
    if (name.isEmpty() || offset + name.size() + (abstract ? 0 : 1) > qsizetype(sizeof address.sun_path))
        return {};
    std::memcpy(address.sun_path + offset, name.constData(), size_t(name.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    return connectTo(reinterpret_cast<const sockaddr *>(&address), length, deadline);
}

Socket connectTcp(const QByteArray &host, const QByteArray &port, const QByteArray &family,
                  SteadyClock::time_point deadline)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : AF_UNSPEC;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.isEmpty() ? "localhost" : host.constData(), port.constData(), &hints, &found) != 0)
        return {};
    Socket socket;
    for (const addrinfo *each = found; each && !socket.isOpen(); each = each->ai_next)
        socket = connectTo(each->ai_addr, each->ai_addrlen, deadline);
    ::freeaddrinfo(found);
    return socket;
}

// Begins the authentication as every client does, with a nul byte, and asks for the mechanisms the bus offers: a
// bus answers with a line (REJECTED and the list). Nothing is authenticated, and the socket is closed after.
bool answersAuthentication(const Socket &socket, SteadyClock::time_point deadline)
{
    static constexpr char Question[] = "\0AUTH\r\n";
    qsizetype sent = 0;
    const qsizetype total = sizeof Question - 1;
    while (sent < total) {
        if (!waitFor(socket.fd(), POLLOUT, deadline))
            return false;
        const ssize_t written = ::send(socket.fd(), Question + sent, size_t(total - sent), MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (written > 0)
            sent += written;
    }
    QByteArray answer;
    while (!answer.contains("\r\n")) {
        if (!waitFor(socket.fd(), POLLIN, deadline))
            return false;
        char buffer[256];
        const ssize_t received = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (received == 0)
            return false; // hung up: not a bus
        if (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (received > 0)
            answer.append(buffer, received);
        if (answer.size() > 4096)
            return false;
    }
    return true;
}

// The address's values, %-escaped bytes decoded.
QHash<QString, QByteArray> keysOf(const QString &entry)
{
    QHash<QString, QByteArray> keys;
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    const QString list = entry.mid(colon + 1);
    for (const QString &pair : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0)
            keys.insert(pair.left(equals), QByteArray::fromPercentEncoding(pair.mid(equals + 1).toUtf8()));
    }
    return keys;
}

bool entryAnswers(const QString &entry, SteadyClock::time_point deadline)
{
    const QString transport = entry.left(entry.indexOf(QLatin1Char(':')));
    const QHash<QString, QByteArray> keys = keysOf(entry);
    Socket socket;
    if (transport == QLatin1String("unix")) {
        if (keys.contains(QStringLiteral("path")))
            socket = connectUnix(keys.value(QStringLiteral("path")), false, deadline);
        else if (keys.contains(QStringLiteral("abstract")))
            socket = connectUnix(keys.value(QStringLiteral("abstract")), true, deadline);
    } else if (transport == QLatin1String("tcp")) {
        socket = connectTcp(keys.value(QStringLiteral("host")), keys.value(QStringLiteral("port")),
                            keys.value(QStringLiteral("family")), deadline);
    }
    return socket.isOpen() && answersAuthentication(socket, deadline);
}

// The form of a path in a bus address: every byte but the few that may stand for themselves is %-escaped.
QString escaped(const QString &path)
{
    return QString::fromLatin1(QFile::encodeName(path).toPercentEncoding("/.*", "~"));
}

// The address libdbus would connect to for `type`: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in the
// runtime folder when there is one; DBUS_SYSTEM_BUS_ADDRESS, else the system's own socket. Empty when none.
QString address(QDBusConnection::BusType type)
{
    if (type == QDBusConnection::SystemBus) {
        const QString set = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
        return set.isEmpty() ? QStringLiteral("unix:path=/var/run/dbus/system_bus_socket") : set;
    }
    const QString set = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!set.isEmpty())
        return set;
    // As libdbus looks for it: the user's own socket named "bus" in the runtime folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    const QString socket = QDir(runtime).filePath(QStringLiteral("bus"));
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(socket).constData(), &status) != 0 || !S_ISSOCK(status.st_mode)
        || status.st_uid != ::getuid())
        return {};
    return QStringLiteral("unix:path=") + escaped(socket);
}

// The first entry of `address` (entries are separated by ';') whose bus answers the beginning of the
// authentication within `limit`; empty when none does. Only the unix (path, abstract) and tcp transports are
// asked; an entry of another transport does not count as answering.
QString answeringEntry(const QString &address, std::chrono::milliseconds limit)
{
    const SteadyClock::time_point deadline = SteadyClock::now() + limit;
    for (const QString &entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (entryAnswers(entry, deadline))
            return entry;
    }
    return {};
}

} // namespace

std::optional<QDBusConnection> answeringBus(QDBusConnection::BusType type, std::chrono::milliseconds limit)
{
    // Qt D-Bus's thread hands every error reply on in a queued signal carrying these two types, and it may still
    // do so as the program ends. Registered before the first connection, Qt's type registry is made before Qt
    // D-Bus's thread and so outlives it; registered later, it could be gone by then ("Trying to construct an
    // instance of an invalid type" on standard error).
    qRegisterMetaType<QDBusError>();
    qRegisterMetaType<QDBusMessage>();
    const bool system = type == QDBusConnection::SystemBus;
    const QString busName = system ? QStringLiteral("system bus") : QStringLiteral("session bus");
    const QString all = address(type);
    if (all.isEmpty()) {
        qCInfo(lcRemind) << "no" << busName << "address: going on without it";
        return std::nullopt;
    }
    const QString entry = answeringEntry(all, limit);
    if (entry.isEmpty()) {
        qCInfo(lcRemind).noquote() << "the" << busName << "at" << all << "did not answer within" << limit.count()
                                   << "ms: going on without it";
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(
        entry, system ? QStringLiteral("almanook_remind_system_bus") : QStringLiteral("almanook_remind_session_bus"));
    if (!bus.isConnected()) {
        qCInfo(lcRemind).noquote() << "the" << busName << "at" << entry
                                   << "could not be connected:" << bus.lastError().message();
        return std::nullopt;
    }
    return bus;
}

bool isNoAnswer(const QDBusError &error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
        || error.type() == QDBusError::TimedOut;
}

} // namespace BusConnection
