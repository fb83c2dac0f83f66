#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

SingleInstance::SingleInstance(const QString &appDir)
    : m_lock(std::make_unique<QLockFile>(lockPath(appDir)))
{
    // A lock is stale only when its owner is gone, never because it is old: the editor may run for weeks.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    return m_lock->tryLock(0);
}

void SingleInstance::release()
{
    m_lock->unlock();
}

QString SingleInstance::lockPath(const QString &appDir)
{
    QString canonical = QFileInfo(appDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir(appDir).absolutePath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir::temp().filePath(QStringLiteral("almanook-editor-%1.lock").arg(QString::fromLatin1(key)));
}
