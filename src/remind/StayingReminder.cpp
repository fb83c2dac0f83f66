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

bool StayingReminder::watchSleep(QDBusConnection systemBus)
{
    if (!systemBus.isConnected())
        return false;
    return systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));
}

bool StayingReminder::endWithSession(QDBusConnection sessionBus)
{
    m_session = sessionBus;
    // libdbus says a lost bus with this signal of its own, and Qt hands it on; each check also looks, in case.
    const bool watched = sessionBus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                            QStringLiteral("org.freedesktop.DBus.Local"),
                                            QStringLiteral("Disconnected"), this, SLOT(sessionBusGone()));
    // Looked at after the watch is set: a bus lost before it was set ends the reminder all the same.
    if (!sessionBus.isConnected())
        QMetaObject::invokeMethod(this, &StayingReminder::sessionBusGone, Qt::QueuedConnection);
    return watched;
}

void StayingReminder::start()
{
    m_reminded = m_clock.today();
    m_remind(m_reminded);
    m_timer.start();
}

void StayingReminder::check()
{
    if (m_ended)
        return;
    if (m_session && !m_session->isConnected()) {
        sessionBusGone();
        return;
    }
    const QDate today = m_clock.today();
    if (today == m_reminded) {
        emit sameDate();
        return;
    }
    m_reminded = today;
    m_remind(today);
}

void StayingReminder::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        check();
}

void StayingReminder::sessionBusGone()
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer.stop();
    emit sessionEnded();
}
