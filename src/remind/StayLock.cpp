#include "remind/StayLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir(folder).absolutePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The runtime folder belongs to the user alone (Qt makes a private one when the session has none).
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::homePath();
    return QDir(runtime).filePath(QStringLiteral("almanook-remind-%1.lock").arg(QString::fromLatin1(key)));
}
