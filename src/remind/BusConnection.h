#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QString>
#include <chrono>
#include <optional>

// The session and system buses, connected only once they are seen to answer. Qt D-Bus sets no time limit on
// connecting, and libdbus waits 25 seconds for a frozen bus or a socket that accepts and never answers. So the
// bus's socket is asked first, with a limit, to begin the authentication, and only a bus that answers is handed
// to Qt.
namespace BusConnection {

// How long a bus may take to answer when connecting: it answers at once unless it is frozen.
constexpr std::chrono::milliseconds AnswerLimit = std::chrono::seconds(3);
// How long a call may wait for its reply: a little longer, for a service the bus starts for the call.
constexpr std::chrono::milliseconds CallLimit = std::chrono::seconds(5);

// The address libdbus would connect to for `type`: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket in the
// runtime folder when there is one; DBUS_SYSTEM_BUS_ADDRESS, else the system's own socket. Empty when none.
QString address(QDBusConnection::BusType type);

// The first entry of `address` (entries are separated by ';') whose bus answers the beginning of the
// authentication within `limit`; empty when none does. Only the unix (path, abstract) and tcp transports are
// asked; an entry of another transport does not count as answering.
QString answeringEntry(const QString &address, std::chrono::milliseconds limit = AnswerLimit);

// A connection to the bus of `type` once it answers within `limit`; none when it does not, as when there is no bus
// at all. Each type is connected under a name of its own.
std::optional<QDBusConnection> answeringBus(QDBusConnection::BusType type,
                                            std::chrono::milliseconds limit = AnswerLimit);

// True when `error` says that no answer came in time, from the bus or from the service called.
bool isNoAnswer(const QDBusError &error);

} // namespace BusConnection
