#include "remind/CalendarFile.h"

#include "remind/StayLock.h"
#include "store/DataFileReader.h"
#include "store/RecordsFolder.h"
#include "store/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CalendarFile {

namespace {

// How many links are followed before a chain of them counts as a circle, as the kernel counts.
constexpr int MostLinks = 40;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool statusOf(const QString &path, struct stat &status, bool followLinks = true)
{
    const QByteArray name = QFile::encodeName(path);
    return (followLinks ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) == 0;
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no plain file");
}

QString accountName(uid_t user)
{
    if (const passwd *account = ::getpwuid(user); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    return QStringLiteral("the user %1").arg(user);
}

// The folder of a path that holds no link, and its last name.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

struct Walked
{
    QString path; // `path` with every link on the way followed, "." and ".." taken away: it holds no link
    QString error; // why the walk stopped; empty when it went to the end (the last name may not exist yet)
};

// Follows `path` a name at a time, as the kernel does, with its rule for links that others plant: a link in a folder
// that others may write and that has the sticky bit (/tmp) is followed only when it belongs to the user or to the
// folder's owner. The kernel applies that rule to opens (where it is turned on); a write that replaces the file a
// link leads to renames in the link's target folder, which the kernel's rule does not see, so the walk applies it
// itself, to every link of the path. The super-user follows only its own links. With `checked` off, the links are
// only followed (to tell where the records' own files lie).
Walked walk(const QString &path, bool checked = true)
{
    const uid_t me = ::geteuid();
    QStringList pending = (QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path)
                              .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at; // "" is the root
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            at = at.left(std::max<qsizetype>(at.lastIndexOf(QLatin1Char('/')), 0));
            continue;
        }
        const QString next = at + QLatin1Char('/') + part;
        struct stat status;
        if (!statusOf(next, status, false)) {
            const int error = errno;
            // A file not made yet; a folder on the way that is not there is an error.
            if (error == ENOENT && pending.isEmpty())
                return {next, {}};
            return {next, systemReason(error)};
        }
        if (!S_ISLNK(status.st_mode)) {
            if (!pending.isEmpty() && !S_ISDIR(status.st_mode))
                return {next, systemReason(ENOTDIR)};
            at = next;
            continue;
        }
        if (++links > MostLinks)
            return {next, QStringLiteral("its links lead round in a circle")};
        const QString folder = at.isEmpty() ? QStringLiteral("/") : at;
        struct stat dir;
        if (checked && !statusOf(folder, dir))
            return {next, systemReason(errno)};
        if (checked && me == 0 && status.st_uid != 0)
            return {next,
                    QStringLiteral("it leads through %1, a link that belongs to %2, and the super-user follows "
                                   "only its own")
                        .arg(QDir::toNativeSeparators(next), accountName(status.st_uid))};
        if (checked && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) && status.st_uid != me
            && status.st_uid != dir.st_uid)
            return {
                next,
                QStringLiteral("it leads through %1, a link that %2 made in the shared folder %3, and such "
                               "a link is not followed")
                    .arg(QDir::toNativeSeparators(next), accountName(status.st_uid), QDir::toNativeSeparators(folder))};
        QByteArray leadsTo(PATH_MAX, Qt::Uninitialized);
        const ssize_t length
            = ::readlink(QFile::encodeName(next).constData(), leadsTo.data(), std::size_t(leadsTo.size()));
        if (length < 0)
            return {next, systemReason(errno)};
        leadsTo.truncate(length);
        const QString target = QFile::decodeName(leadsTo);
        if (target.startsWith(QLatin1Char('/')))
            at.clear();
        pending = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
    }
    return {at.isEmpty() ? QStringLiteral("/") : at, {}};
}

// Whether `file` (a path without links; its status in `status` when it exists) is one of the files kept for the
// records of `folder`: by device and inode, or by the place its links lead to when it is not made yet.
bool isRecordsFile(const QString &file, const struct stat *status, const QString &folder)
{
    const QString records = walk(folder, false).path;
    if (folderOf(file) == records && RecordsFolder::isOwnFileName(nameOf(file)))
        return true;
    QStringList own;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (RecordsFolder::isOwnFileName(name))
            own << dir.filePath(name);
    }
    // The editor's lock of a folder it cannot write, and the staying reminder's, lie in the runtime folder. Without
    // XDG_RUNTIME_DIR, Qt would make a folder of its own to say where, and warn.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        own << SingleInstance::lockPath(folder, false) << StayLock::lockPath(folder);
    for (const QString &path : std::as_const(own)) {
        struct stat found;
        if (status ? statusOf(path, found) && found.st_dev == status->st_dev && found.st_ino == status->st_ino
                   : walk(path, false).path == file)
            return true;
    }
    return false;
}

// The read bits of the data file and the owner's write bit, as the back up has; the bits both have where a
// calendar is there already, so that one made stricter stays so. None, for the umask's, when neither is there.
std::optional<int> modeFor(const QString &folder, const struct stat *existing)
{
    struct stat data;
    std::optional<int> mode;
    if (statusOf(QDir(folder).filePath(DataFileReader::DataFileName), data))
        mode = int(data.st_mode & 0444) | 0200;
    if (existing)
        mode = int(existing->st_mode & 0777) & mode.value_or(0777);
    return mode;
}

QFileDevice::Permissions permissionsOf(int mode)
{
    // Qt's own flags for the bits of a mode.
    QFileDevice::Permissions permissions;
    const std::pair<int, QFileDevice::Permission> bits[] = {
        {0400, QFileDevice::ReadOwner}, {0200, QFileDevice::WriteOwner}, {0100, QFileDevice::ExeOwner},
        {0040, QFileDevice::ReadGroup}, {0020, QFileDevice::WriteGroup}, {0010, QFileDevice::ExeGroup},
        {0004, QFileDevice::ReadOther}, {0002, QFileDevice::WriteOther}, {0001, QFileDevice::ExeOther},
    };
    for (const auto &[bit, permission] : bits) {
        if (mode & bit)
            permissions |= permission;
    }
    return permissions;
}

// Whether the plain file at `path` holds `bytes` now; opened without waiting, and never followed as a link.
bool holds(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    struct stat status;
    const bool same = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == bytes.size()
        && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) && file.readAll() == bytes;
    if (!file.isOpen())
        ::close(fd);
    return same;
}

} // namespace

Target target(const QString &path, const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto refused = [&shown](const QString &why) {
        return Target {{}, QStringLiteral("%1 could not be written: %2.").arg(shown, why)};
    };
    const Walked walked = walk(path);
    if (!walked.error.isEmpty())
        return refused(walked.error);
    const QString at = walked.path;
    struct stat file;
    const bool exists = statusOf(at, file, false);
    if (exists && !S_ISREG(file.st_mode))
        return refused(QStringLiteral("it is %1, not a plain file").arg(kindOf(file.st_mode)));
    if (isRecordsFile(at, exists ? &file : nullptr, folder))
        return {{}, QStringLiteral("%1 is the records' own file; choose another name for the calendar.").arg(shown)};
    struct stat dir;
    if (!statusOf(folderOf(at), dir))
        return refused(QStringLiteral("its folder %1 cannot be used: %2")
                           .arg(QDir::toNativeSeparators(folderOf(at)), systemReason(errno)));
    if (::geteuid() == 0 && dir.st_uid != 0)
        return refused(QStringLiteral("its folder %1 belongs to %2, and the super-user writes only in a folder of its "
                                      "own")
                           .arg(QDir::toNativeSeparators(folderOf(at)), accountName(dir.st_uid)));
    return {at, {}};
}

Written write(const QString &path, const QByteArray &bytes, const QString &folder)
{
    const Target to = target(path, folder);
    if (!to.error.isEmpty())
        return {false, to.error};
    const auto failed = [&path](const QString &reason) {
        return Written {false,
                        QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason)};
    };
    struct stat existing;
    const bool exists = statusOf(to.path, existing, false) && S_ISREG(existing.st_mode);
    const std::optional<int> mode = modeFor(folder, exists ? &existing : nullptr);
    // An unchanged calendar keeps its time, and a program that watches the file is not woken for nothing; it is
    // made as private as the records have become.
    if (holds(to.path, bytes)) {
        if (mode && int(existing.st_mode & 0777) != *mode
            && ::chmod(QFile::encodeName(to.path).constData(), mode_t(*mode)) != 0)
            return failed(systemReason(errno));
        return {};
    }
    QSaveFile file(to.path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // Set before a byte of the records is written.
    if (mode && !file.setPermissions(permissionsOf(*mode))) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    // A full disk is not always told before the flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return Written {true, {}};
}

} // namespace CalendarFile
