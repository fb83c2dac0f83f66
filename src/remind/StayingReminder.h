#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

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

// Reminds at start and again whenever the date changes. The date is looked at each `interval`, and whenever `check`
// is called: Qt's timers run on a clock that stops while the machine sleeps, so after a night in suspend the next
// timeout could be most of an interval late; the session's wake calls it at once.
class StayingReminder : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultInterval = std::chrono::minutes(1);

    StayingReminder(const Clock &clock, std::function<void(QDate today)> remind,
                    std::chrono::milliseconds interval = DefaultInterval, QObject *parent = nullptr);

    // Reminds for today, then looks at the date each interval.
    void start();

signals:
    // A check found the date it reminded of: the time to try again what could not be done then.
    void sameDate();

public slots:
    // Reminds when the date is no longer the one last reminded of.
    void check();
    // No more checks: the session ended.
    void stop();

private:
    const Clock &m_clock;
    std::function<void(QDate)> m_remind;
    QTimer m_timer;
    QDate m_reminded;
    bool m_stopped = false;
};
