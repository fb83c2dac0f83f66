/*
 * Turns two D-Bus events into signals: logind's PrepareForSleep with false becomes woke, and loss
 * of the session bus, heard as its Disconnected signal or seen by the minute timer, becomes
 * sessionEnded, emitted at most once.
 */
#include "remind/desktop/SessionWatch.h"

#include <chrono>

SessionWatch::SessionWatch(QObject *parent)
    : QObject(parent)
{
    m_look.setInterval(std::chrono::minutes(1));
    connect(&m_look, &QTimer::timeout, this, [this] {
        if (m_session && !m_session->isConnected())
            sessionBusGone();
    });
}

bool SessionWatch::watchSleep(QDBusConnection systemBus)
{
    if (!systemBus.isConnected())
        return false;
    return systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));
}

bool SessionWatch::endWithSession(QDBusConnection sessionBus)
{
    m_session = sessionBus;
    const bool watched = sessionBus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                                            QStringLiteral("org.freedesktop.DBus.Local"),
                                            QStringLiteral("Disconnected"), this, SLOT(sessionBusGone()));
    // Started only here, after m_session is set, so each tick has a bus to look at.
    m_look.start();
    // Looked at after the watch is set: a bus lost before it was set ends the session all the same.
    if (!sessionBus.isConnected())
        QMetaObject::invokeMethod(this, &SessionWatch::sessionBusGone, Qt::QueuedConnection);
    return watched;
}

void SessionWatch::prepareForSleep(bool sleeping)
{
    // logind sends true before sleeping and false after waking; only waking is passed on.
    if (!sleeping)
        emit woke();
}

void SessionWatch::sessionBusGone()
{
    // The Disconnected signal, the timer and the queued call can each report the same loss; this
    // flag keeps sessionEnded to one emission.
    if (m_ended)
        return;
    m_ended = true;
    m_look.stop();
    emit sessionEnded();
}
