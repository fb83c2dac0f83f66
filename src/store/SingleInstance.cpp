#include "store/SingleInstance.h"

#include "store/StoreLog.h"
#include "store/UserLockPath.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

#include <unistd.h>

SingleInstance::SingleInstance(const QString &appDir)
    : m_path(lockPath(appDir))
    , m_lock(std::make_unique<QLockFile>(m_path))
{
    // A lock is stale only when its owner is gone, never because it is old: the editor may run for weeks.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (tryLock())
        return true;
    // A program killed between making the lock file and writing its owner into it leaves a lock that names no
    // owner, which would refuse every editor of the folder for good. Nobody takes longer than a moment to write
    // it, so such a lock a few seconds old is nobody's.
    if (m_lock->error() == QLockFile::LockFailedError && namesNoOwner()) {
        qCInfo(lcStore) << "taking over a lock that names no owner:" << m_path;
        m_lock->removeStaleLockFile();
        if (tryLock())
            return true;
    }
    // Only a lock that another running editor holds refuses this one; a lock that cannot be made at all does
    // not stop the user (the writes keep every file whole, and a change checks its record is still there).
    return m_lock->error() != QLockFile::LockFailedError;
}

bool SingleInstance::tryLock()
{
    if (!m_lock->tryLock(0))
        return false;
    // Whoever may change the records here may take over the lock of a killed editor, whoever ran that one:
    // taking it over means writing the old lock file.
    QFile::setPermissions(m_path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    return true;
}

bool SingleInstance::namesNoOwner() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (m_lock->getLockInfo(&pid, &host, &program))
        return false;
    const QFileInfo file(m_path);
    return file.exists() && std::abs(file.lastModified().msecsTo(QDateTime::currentDateTime())) > OwnerlessAfterMs;
}

QString SingleInstance::holder() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    if (!m_lock->getLockInfo(&pid, &host, &program))
        return {};
    return program;
}

void SingleInstance::release()
{
    m_lock->unlock();
}

QString SingleInstance::lockPath(const QString &appDir)
{
    // The folder's own rights, not the file's: the lock is a new file in it.
    return lockPath(appDir, ::access(QFile::encodeName(appDir).constData(), W_OK | X_OK) == 0);
}

QString SingleInstance::lockPath(const QString &appDir, bool folderWritable)
{
    if (folderWritable)
        return QDir(appDir).filePath(QStringLiteral(".almanook_editor.lock"));
    return userLockPath(appDir, QStringLiteral("almanook-editor-"));
}
