#pragma once

#include <QDBusConnection>
#include <QDBusError>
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

// A connection to the bus of `type` once it answers within `limit`; none when it does not, as when there is no bus
// at all. Each type is connected under a name of its own.
std::optional<QDBusConnection> answeringBus(QDBusConnection::BusType type,
                                            std::chrono::milliseconds limit = AnswerLimit);

// True when `error` says that no answer came in time, from the bus or from the service called.
bool isNoAnswer(const QDBusError &error);

} // namespace BusConnection
