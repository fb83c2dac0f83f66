#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <optional>

// What a staying reminder hears of the desktop session over D-Bus: the machine waking from sleep (logind's
// PrepareForSleep), and the session's end, when its bus goes away.
class SessionWatch : public QObject
{
    Q_OBJECT
public:
    explicit SessionWatch(QObject *parent = nullptr);

    // Listens to logind's PrepareForSleep on `systemBus`; false when there is no such bus to listen on.
    bool watchSleep(QDBusConnection systemBus);
    // `sessionEnded` once `sessionBus`, a bus that was connected, goes away (or has gone already). Without a session
    // bus it is not called: there is no session to end with.
    bool endWithSession(QDBusConnection sessionBus);

signals:
    void woke();
    void sessionEnded();

private slots:
    void prepareForSleep(bool sleeping);
    void sessionBusGone();

private:
    std::optional<QDBusConnection> m_session;
    // libdbus says a lost bus with a signal of its own, which Qt hands on; the bus is also looked at each minute,
    // in case.
    QTimer m_look;
    bool m_ended = false;
};
