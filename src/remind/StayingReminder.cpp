/*
 * Reminds once at start and again at the first check that finds another date; a check that finds
 * the same date emits sameDate instead.
 */
#include "remind/StayingReminder.h"

StayingReminder::StayingReminder(const Clock &clock, std::function<void(QDate today)> remind,
                                 std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_remind(std::move(remind))
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &StayingReminder::check);
}

void StayingReminder::start()
{
    m_reminded = m_clock.today();
    m_remind(m_reminded);
    m_timer.start();
}

void StayingReminder::check()
{
    // stop halts the timer, but check is also a public slot called from outside, so this flag
    // keeps those later calls from reminding.
    if (m_stopped)
        return;
    const QDate today = m_clock.today();
    if (today == m_reminded) {
        emit sameDate();
        return;
    }
    m_reminded = today;
    m_remind(today);
}

void StayingReminder::stop()
{
    m_stopped = true;
    m_timer.stop();
}
