#include "store/SystemFileLayer.h"

#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name the user knows: a temporary file is named after the file it is written to replace.
QString fileName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype mark = name.indexOf(QLatin1String(FileLayer::TemporaryMark));
    return mark > 0 ? name.left(mark) : name;
}

[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason)
{
    throw StoreError(QStringLiteral("%1 %2: %3.").arg(what, fileName(path), reason));
}

[[noreturn]] void failErrno(const QString &what, const QString &path, int error)
{
    throw StoreError(
        QStringLiteral("%1 %2: %3.").arg(what, fileName(path), QString::fromLocal8Bit(std::strerror(error))), error);
}

bool isSymbolicLink(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

struct Written
{
    int error = 0; // the errno of the call that failed, taken at once
    qsizetype bytes = 0;
};

// All of `bytes`, then flushed to the disk: a full disk shows up at write or at fsync, depending on the file system.
Written writeAndSync(int fd, const QByteArray &bytes)
{
    Written result;
    while (result.bytes < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + result.bytes, size_t(bytes.size() - result.bytes));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            return result;
        }
        result.bytes += written;
    }
    if (::fsync(fd) != 0)
        result.error = errno;
    return result;
}

} // namespace

FileLayer::Kind SystemFileLayer::kind(const QString &path)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        if ((error == ENOENT || error == ENOTDIR) && !isSymbolicLink(path))
            return Kind::Missing;
        return Kind::Other;
    }
    return S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
}

QString SystemFileLayer::resolve(const QString &path)
{
    QString at = path;
    for (int hops = 0; hops < 40 && isSymbolicLink(at); ++hops) {
        const QString target = QFileInfo(at).symLinkTarget();
        if (target.isEmpty())
            fail(QStringLiteral("Cannot follow the link"), path, QStringLiteral("it cannot be read"));
        at = target;
    }
    if (isSymbolicLink(at))
        fail(QStringLiteral("Cannot follow the link"), path, QStringLiteral("it leads round in a circle"));
    if (at != path && kind(at) == Kind::Missing)
        fail(QStringLiteral("Cannot use"), path,
             QStringLiteral("it is a link to %1, which does not exist").arg(QDir::toNativeSeparators(at)));
    return at;
}

std::optional<QByteArray> SystemFileLayer::readFile(const QString &path)
{
    const Kind found = kind(path);
    if (found == Kind::Missing)
        return std::nullopt;
    if (found == Kind::Other) {
        resolve(path); // names a link that leads nowhere
        fail(QStringLiteral("Cannot read"), path, QStringLiteral("it is not a plain file"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open"), path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read"), path, file.errorString());
    return bytes;
}

bool SystemFileLayer::writeNewFile(const QString &path, const QByteArray &bytes)
{
    // Plain system calls, so that the error of the call that failed (a full disk shows up at write or at fsync,
    // depending on the file system) is the one reported, taken before anything else runs.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            return false;
        // The new file's name is a temporary one: what the user can act on is the folder.
        if (error == EACCES || error == EPERM || error == EROFS)
            throw StoreError(QStringLiteral("The folder %1 cannot be written: %2.")
                                 .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                                      QString::fromLocal8Bit(std::strerror(error))),
                             error);
        failErrno(QStringLiteral("Cannot create"), path, error);
    }
    int error = writeAndSync(fd, bytes).error;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        failErrno(QStringLiteral("Cannot write"), path, error);
    }
    return true;
}

FileLayer::Facts SystemFileLayer::facts(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        failErrno(QStringLiteral("Cannot look at"), path, errno);
    return {qsizetype(info.st_size), int(info.st_nlink)};
}

void SystemFileLayer::appendToFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        failErrno(QStringLiteral("Cannot open"), path, errno);
    struct stat info;
    int error = ::fstat(fd, &info) != 0 ? errno : 0;
    qsizetype written = 0;
    if (error == 0) {
        const Written result = writeAndSync(fd, bytes);
        error = result.error;
        written = result.bytes;
    }
    // Whatever of the new bytes got in goes again, so the file holds what it held.
    if (error != 0 && written > 0 && ::ftruncate(fd, info.st_size) == 0)
        ::fsync(fd);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        failErrno(QStringLiteral("Cannot write"), path, error);
}

void SystemFileLayer::truncateFile(const QString &path, qsizetype size)
{
    if (::truncate(QFile::encodeName(path).constData(), off_t(size)) != 0)
        failErrno(QStringLiteral("Cannot shorten"), path, errno);
}

FileLayer::LinkResult SystemFileLayer::hardLink(const QString &existing, const QString &newName)
{
    const QByteArray from = QFile::encodeName(existing), to = QFile::encodeName(newName);
    if (::link(from.constData(), to.constData()) == 0)
        return LinkResult::Linked;
    const int error = errno;
    switch (error) {
    case EEXIST:
        return LinkResult::NameTaken;
    case EPERM:
    case EXDEV:
    case EMLINK:
    case EOPNOTSUPP:
        return LinkResult::NotSupported;
    default:
        failErrno(QStringLiteral("Cannot link"), existing, error);
    }
}

void SystemFileLayer::rename(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from), destination = QFile::encodeName(to);
    if (std::rename(source.constData(), destination.constData()) != 0) {
        const int error = errno;
        failErrno(QStringLiteral("Cannot replace"), to, error);
    }
}

void SystemFileLayer::remove(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0) {
        const int error = errno;
        if (error != ENOENT)
            failErrno(QStringLiteral("Cannot delete"), path, error);
    }
}

bool SystemFileLayer::isWritable(const QString &path)
{
    const auto permissions = QFile::permissions(path);
    return permissions & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

void SystemFileLayer::setWritable(const QString &path, bool writable)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        failErrno(QStringLiteral("Cannot change the permissions of"), path, error);
    }
    const mode_t mode = writable ? (info.st_mode | S_IWUSR) : (info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    if (::chmod(name.constData(), mode & 07777) != 0) {
        const int error = errno;
        failErrno(QStringLiteral("Cannot change the permissions of"), path, error);
    }
}

void SystemFileLayer::syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failErrno(QStringLiteral("Cannot open the folder of"), dir, errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the renames are done all the same.
    if (result != 0 && error != EINVAL && error != ENOTSUP)
        failErrno(QStringLiteral("Cannot flush the folder of"), dir, error);
}

QStringList SystemFileLayer::namesStartingWith(const QString &dir, const QString &prefix)
{
    return QDir(dir).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
}
