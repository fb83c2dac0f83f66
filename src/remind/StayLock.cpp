#include "remind/StayLock.h"

#include "store/UserLockPath.h"

#include <cerrno>
#include <csignal>

StayLock::StayLock(const QString &folder)
    : m_path(lockPath(folder))
    , m_lock(std::make_unique<QLockFile>(m_path))
{
    // Stale only when its owner is gone, never for its age: the reminder stays for the whole session.
    m_lock->setStaleLockTime(0);
}

StayLock::~StayLock() = default;

StayLock::Result StayLock::claim()
{
    if (m_lock->tryLock(0))
        return Result::Claimed;
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldElsewhere : Result::Unavailable;
}

QString StayLock::lockPath(const QString &folder)
{
    return userLockPath(folder, QStringLiteral("almanook-remind-"));
}

bool StayLock::heldElsewhere(const QString &folder)
{
    // Only looked at: taking the lock to try it, even for a moment, could turn away a reminder starting then.
    QLockFile lock(lockPath(folder));
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
