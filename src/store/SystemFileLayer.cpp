#include "store/SystemFileLayer.h"

#include "store/RecordsFolder.h"
#include "store/StoreError.h"
#include "store/StoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 LargestReadableFile = FileLayer::LargestReadableFile;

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

// Closes a descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

[[noreturn]] void failTooLarge(const QString &path, qint64 size)
{
    const QLocale locale;
    throw StoreError(
        QStringLiteral("%1 could not be read: it is too large (%2; a data file is at most %3).")
            .arg(fileName(path), locale.formattedDataSize(size), locale.formattedDataSize(LargestReadableFile)),
        EFBIG);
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
        // The super-user (a change made through sudo) writes where a link of the user's leads only when the user
        // owns that folder: a link to a file of the super-user's own, or of another user's, would have it replace
        // that file with the records.
        if (::geteuid() == 0) {
            struct stat link, folder;
            const QString targetFolder = QFileInfo(target).absolutePath();
            if (::lstat(QFile::encodeName(at).constData(), &link) == 0
                && ::stat(QFile::encodeName(targetFolder).constData(), &folder) == 0 && link.st_uid != 0
                && folder.st_uid != link.st_uid)
                fail(QStringLiteral("Cannot use"), path,
                     QStringLiteral("it is a link into %1, a folder that is not its owner's, and the super-user does "
                                    "not write there for another user")
                         .arg(QDir::toNativeSeparators(targetFolder)));
        }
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
    const QByteArray name = QFile::encodeName(path);
    const Kind found = kind(path);
    if (found == Kind::Missing)
        return std::nullopt;
    if (found == Kind::Other) {
        resolve(path); // names a link that leads nowhere or round in a circle
        // A name that cannot even be looked at says why: a link into a folder that cannot be entered is no
        // question of the file's kind.
        struct stat info;
        if (::stat(name.constData(), &info) != 0) {
            const int error = errno;
            failErrno(QStringLiteral("Cannot read"), path, error);
        }
        fail(QStringLiteral("Cannot read"), path, QStringLiteral("it is not a plain file"));
    }
    // What was checked may have been replaced since: opened without blocking, a named pipe put in its place
    // cannot keep the open waiting for a writer, and what was opened is checked again.
    const Descriptor file {::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int error = errno;
        failErrno(QStringLiteral("Cannot read"), path, error);
    }
    struct stat info;
    if (::fstat(file.fd, &info) != 0) {
        const int error = errno;
        failErrno(QStringLiteral("Cannot read"), path, error);
    }
    if (!S_ISREG(info.st_mode))
        fail(QStringLiteral("Cannot read"), path, QStringLiteral("it is not a plain file"));
    if (info.st_size > LargestReadableFile)
        failTooLarge(path, info.st_size);
    // A byte more than the file holds, so that the read that finds its end needs no larger buffer: growing it
    // would copy the whole file once more.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The file grows while it is read.
            if (got > LargestReadableFile)
                failTooLarge(path, got);
            bytes.resize(std::min<qsizetype>(2 * got + 4096, LargestReadableFile + 1));
        }
        const ssize_t read = ::read(file.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (read < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            failErrno(QStringLiteral("Cannot read"), path, error);
        }
        if (read == 0)
            break;
        got += read;
    }
    bytes.truncate(got);
    return bytes;
}

bool SystemFileLayer::writeNewFile(const QString &path, const QByteArray &bytes, std::optional<Attributes> attributes)
{
    // Plain system calls, so that the error of the call that failed (a full disk shows up at write or at fsync,
    // depending on the file system) is the one reported, taken before anything else runs.
    const QByteArray name = QFile::encodeName(path);
    // Given permissions and owner are set before a byte is written, so that private records are never readable by
    // others, not even for a moment.
    const auto create
        = [&] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, attributes ? 0600 : 0666); };
    int fd = create();
    if (fd < 0 && errno == ENOENT) {
        // The records folder went, or could not be made at the start: made now, or the true cause said (a folder
        // above it that cannot be written, say), not that the file is missing.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo::exists(folder)) {
            int error = 0;
            if (const QString message = RecordsFolder::makeFolder(folder, &error); !message.isEmpty())
                throw StoreError(message, error);
            fd = create();
        } else {
            errno = ENOENT;
        }
    }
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
    int error = 0;
    bool ownerKept = true;
    if (attributes) {
        struct stat made;
        if (::fstat(fd, &made) != 0)
            error = errno;
        // Owner first: a change of owner may clear bits of the mode.
        const bool otherOwner = attributes->owner >= 0 && made.st_uid != uid_t(attributes->owner);
        const bool otherGroup = attributes->group >= 0 && made.st_gid != gid_t(attributes->group);
        if (error == 0 && (otherOwner || otherGroup)
            && ::fchown(fd, otherOwner ? uid_t(attributes->owner) : uid_t(-1),
                        otherGroup ? gid_t(attributes->group) : gid_t(-1))
                != 0) {
            error = errno;
            ownerKept = false;
        }
        if (error == 0 && ::fchmod(fd, mode_t(attributes->permissions & 07777)) != 0)
            error = errno;
    }
    if (error == 0)
        error = writeAndSync(fd, bytes).error;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // The write's failure is the one the user hears of; a file left behind goes with the next write.
        if (::unlink(name.constData()) != 0) {
            const int unlinkError = errno;
            qCInfo(lcStore) << "Cannot remove the unfinished" << path << ":" << std::strerror(unlinkError);
        }
        if (!ownerKept)
            failErrno(QStringLiteral("Cannot keep the owner of"), path, error);
        failErrno(QStringLiteral("Cannot write"), path, error);
    }
    return true;
}

FileLayer::Facts SystemFileLayer::facts(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        failErrno(QStringLiteral("Cannot look at"), path, errno);
    return {qsizetype(info.st_size), int(info.st_nlink), int(info.st_mode & 07777), int(info.st_uid), int(info.st_gid)};
}

void SystemFileLayer::appendToFile(const QString &path, const QByteArray &bytes)
{
    // Without blocking, and looked at once open, as a read: the name must still be a plain file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failErrno(QStringLiteral("Cannot open"), path, errno);
    struct stat info;
    int error = ::fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(QStringLiteral("Cannot write"), path, QStringLiteral("it is not a plain file"));
    }
    qsizetype written = 0;
    if (error == 0) {
        const Written result = writeAndSync(fd, bytes);
        error = result.error;
        written = result.bytes;
    }
    // Whatever of the new bytes got in goes again, so the file holds what it held.
    if (error != 0 && written > 0) {
        if (::ftruncate(fd, info.st_size) == 0) {
            ::fsync(fd);
        } else {
            const int truncateError = errno;
            qCInfo(lcStore) << "Cannot cut" << path << "back after a failed append:" << std::strerror(truncateError);
        }
    }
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

void SystemFileLayer::setPermissions(const QString &path, int permissions)
{
    if (::chmod(QFile::encodeName(path).constData(), mode_t(permissions & 07777)) != 0) {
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
