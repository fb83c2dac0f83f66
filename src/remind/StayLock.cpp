#include "remind/StayLock.h"

#include "store/UserLockPath.h"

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
