#pragma once

#include <QDBusConnection>
#include <QDate>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

// Today's date; tests give one of their own.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
};

class SystemClock : public Clock
{
public:
    QDate today() const override { return QDate::currentDate(); }
};

// Reminds at start and again whenever the date changes. The date is looked at each `interval` and when the
// machine wakes from sleep: Qt's timers run on a clock that stops while the machine sleeps, so after a night
// in suspend the next timeout could be most of an interval late; the wake signal makes it at once.
class StayingReminder : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultInterval = std::chrono::minutes(1);

    StayingReminder(const Clock &clock, std::function<void(QDate today)> remind,
                    std::chrono::milliseconds interval = DefaultInterval, QObject *parent = nullptr);

    // Listens to logind's PrepareForSleep on `systemBus`; false when there is no such bus to listen on.
    bool watchSleep(QDBusConnection systemBus);
    // Ends with the session: `sessionEnded` once `sessionBus`, a bus that was connected, goes away (or has gone
    // already), so that the next login's reminder is not refused. Without a session bus it is not called: there is
    // no session to end with, and the reminder stays.
    bool endWithSession(QDBusConnection sessionBus);
    // Reminds for today, then looks at the date each interval.
    void start();

signals:
    // A check found the date it reminded of: the time to try again what could not be done then.
    void sameDate();
    // The session bus went away; the checks have stopped.
    void sessionEnded();

public slots:
    // Reminds when the date is no longer the one last reminded of.
    void check();

private slots:
    void prepareForSleep(bool sleeping);
    void sessionBusGone();

private:
    const Clock &m_clock;
    std::function<void(QDate)> m_remind;
    QTimer m_timer;
    QDate m_reminded;
    std::optional<QDBusConnection> m_session;
    bool m_ended = false;
};
