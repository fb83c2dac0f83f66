#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    if (m_lock->tryLock(0)) {
        // Whoever may change the records here may take over the lock of a killed editor, whoever ran that one:
        // taking it over means writing the old lock file.
        QFile::setPermissions(m_path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        return true;
    }
    // Only a lock that another running editor holds refuses this one; a lock that cannot be made at all does
    // not stop the user (the writes keep every file whole, and a change checks its record is still there).
    return m_lock->error() != QLockFile::LockFailedError;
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
    QString canonical = QFileInfo(appDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir(appDir).absolutePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The runtime folder belongs to the user alone (Qt makes a private one when the session has none).
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::homePath();
    return QDir(runtime).filePath(QStringLiteral("almanook-editor-%1.lock").arg(QString::fromLatin1(key)));
}
