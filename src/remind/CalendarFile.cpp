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

// The folder of `path` and its last name, as written: no ".." is taken away, as a link before it leads elsewhere.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString canonicalFolder(const QString &path)
{
    return QFileInfo(folderOf(path)).canonicalFilePath();
}

// Whether `file` (its status in `status` when it exists) is one of the files kept for the records of `folder`.
bool isRecordsFile(const QString &file, const struct stat *status, const QString &folder)
{
    const QString records = QFileInfo(folder).canonicalFilePath();
    if (!records.isEmpty() && canonicalFolder(file) == records && RecordsFolder::isOwnFileName(nameOf(file)))
        return true;
    QStringList own;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (RecordsFolder::isOwnFileName(name))
            own << dir.filePath(name);
    }
    // The editor's lock of a folder it cannot write, and the staying reminder's, lie in the runtime folder.
    own << SingleInstance::lockPath(folder, false) << StayLock::lockPath(folder);
    for (const QString &path : std::as_const(own)) {
        struct stat found;
        if (status && statusOf(path, found) && found.st_dev == status->st_dev && found.st_ino == status->st_ino)
            return true;
        // The locks in the runtime folder, by their names.
        if (!status && nameOf(path) == nameOf(file) && canonicalFolder(path) == canonicalFolder(file)
            && !canonicalFolder(file).isEmpty())
            return true;
        // The data file or back up may be a link into a folder of its own (a synchronised one): the file it names
        // is the records' own there too, made or not.
        const QFileInfo link(path);
        if (!status && link.isSymLink() && nameOf(link.symLinkTarget()) == nameOf(file)) {
            const QString linked = canonicalFolder(link.symLinkTarget());
            if (!linked.isEmpty() && linked == canonicalFolder(file))
                return true;
        }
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
    // QFileDevice's owner bits are the user's too: ReadUser and ReadOwner are one bit where the owner is the user.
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

CalendarExport::Calendar ofFolder(const QString &folder, QDate today, const QString &version)
{
    const QString data = QDir(folder).filePath(DataFileReader::DataFileName);
    // Looked at before the reading: a file replaced in between gives the older time, and the next look a new
    // calendar.
    QDateTime stamp = QFileInfo(data).lastModified();
    // A data file made between the look and the reading: stamped now, and made again at the next look.
    if (!stamp.isValid())
        stamp = QDateTime::currentDateTimeUtc();
    return CalendarExport::calendar(Reminders::readFolder(folder), today, stamp, version);
}

Target target(const QString &path, const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto refused = [&shown](const QString &why) {
        return Target {{}, QStringLiteral("%1 could not be written: %2.").arg(shown, why)};
    };
    const uid_t me = ::geteuid();
    QString at = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    for (int links = 0;; ++links) {
        struct stat link;
        if (!statusOf(at, link, false)) {
            const int error = errno;
            if (error == ENOENT)
                break;
            return refused(systemReason(error));
        }
        if (!S_ISLNK(link.st_mode))
            break;
        if (links == MostLinks)
            return refused(QStringLiteral("its links lead round in a circle"));
        const QString parent = folderOf(at);
        struct stat dir;
        if (!statusOf(parent, dir))
            return refused(systemReason(errno));
        if (me == 0 && link.st_uid != 0)
            return refused(QStringLiteral("it is a link that belongs to %1, and the super-user follows only its own")
                               .arg(accountName(link.st_uid)));
        const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
        if (shared && link.st_uid != me && link.st_uid != dir.st_uid)
            return refused(QStringLiteral("it is a link that %1 made in the shared folder %2, and such a link is not "
                                          "followed")
                               .arg(accountName(link.st_uid), QDir::toNativeSeparators(parent)));
        const QByteArray name = QFile::encodeName(at);
        QByteArray leadsTo(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), leadsTo.data(), std::size_t(leadsTo.size()));
        if (length < 0)
            return refused(systemReason(errno));
        leadsTo.truncate(length);
        const QString next = QFile::decodeName(leadsTo);
        at = QDir::isAbsolutePath(next) ? next : parent + QLatin1Char('/') + next;
    }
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
    if (me == 0 && dir.st_uid != 0)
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
    // An unchanged calendar keeps its time, and a program that watches the file is not woken for nothing.
    if (holds(to.path, bytes))
        return {};
    struct stat existing;
    const bool exists = statusOf(to.path, existing, false) && S_ISREG(existing.st_mode);
    const std::optional<int> mode = modeFor(folder, exists ? &existing : nullptr);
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
