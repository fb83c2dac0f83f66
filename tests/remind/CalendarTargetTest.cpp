// Where a calendar may be written: never over one of the records' own files, only to a plain file, never through a
// link another user planted in a shared folder, and with the records' privacy.
#include "support/StoreTestSupport.h"

#include "remind/CalendarFile.h"
#include "store/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray CalendarBytes = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
const uid_t NobodyUser = 65534;

int calendarModeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class CalendarTarget : public ::testing::Test
{
protected:
    CalendarTarget()
    {
        writeBytes(path(RecordStore::DataFileName), linesOf({makeRecord("Ann", 6, 2)}));
        writeBytes(path(RecordStore::BackupFileName), linesOf({makeRecord("Ann", 6, 1)}));
        writeBytes(path(QStringLiteral("editfonts.remind")), "\"Arial\",#FALSE#,#FALSE#,10\r\n");
        writeBytes(path(QStringLiteral("reminder_data.damaged")), "\"Cut");
        writeBytes(SingleInstance::lockPath(records.path()), "1\nalmanook_editor\nhost\n");
    }

    QString path(const QString &name) const { return records.filePath(name); }
    QString elsewhere(const QString &name) const { return other.filePath(name); }

    // Every file in the records folder, with its bytes and mode.
    QStringList recordsState() const
    {
        QStringList state;
        for (const QString &name :
             QDir(records.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            state << QStringLiteral("%1 %2 %3")
                         .arg(name)
                         .arg(calendarModeOf(path(name)), 0, 8)
                         .arg(qHash(readBytes(path(name))));
        }
        return state;
    }

    QTemporaryDir records;
    QTemporaryDir other;
};

// The records' own files, named or reached by a link or a second name: refused, and every file left as it was.
TEST_F(CalendarTarget, NeverOneOfTheRecordsOwnFiles)
{
    ASSERT_TRUE(QFile::link(path(RecordStore::DataFileName), elsewhere(QStringLiteral("link.ics"))));
    ASSERT_TRUE(QFile::link(elsewhere(QStringLiteral("link.ics")), elsewhere(QStringLiteral("link-to-link.ics"))));
    ASSERT_EQ(::link(QFile::encodeName(path(RecordStore::BackupFileName)).constData(),
                     QFile::encodeName(elsewhere(QStringLiteral("second-name.ics"))).constData()),
              0);
    const QStringList refused {
        path(RecordStore::DataFileName),
        path(RecordStore::BackupFileName),
        path(QStringLiteral(".almanook_editor.lock")),
        path(QStringLiteral("editfonts.remind")),
        path(QStringLiteral("reminder_data.damaged")),
        path(QStringLiteral("reminder_data.damaged.2")), // not there yet: by its name
        path(QStringLiteral("almanook_editor")),
        elsewhere(QStringLiteral("link.ics")),
        elsewhere(QStringLiteral("link-to-link.ics")),
        elsewhere(QStringLiteral("second-name.ics")),
        SingleInstance::lockPath(records.path(), false),
    };
    const QStringList before = recordsState();
    for (const QString &name : refused) {
        SCOPED_TRACE(name.toStdString());
        const CalendarFile::Written written = CalendarFile::write(name, CalendarBytes, records.path());
        EXPECT_FALSE(written.changed);
        EXPECT_EQ(written.error,
                  QStringLiteral("%1 is the records' own file; choose another name for the calendar.").arg(name));
    }
    EXPECT_EQ(recordsState(), before);
    EXPECT_EQ(readBytes(elsewhere(QStringLiteral("second-name.ics"))), readBytes(path(RecordStore::BackupFileName)));

    // A data file that is a link into a synchronised folder: the file it names there is the records' too, made or
    // not.
    QTemporaryDir synced;
    ASSERT_TRUE(QFile::remove(path(RecordStore::DataFileName)));
    ASSERT_TRUE(QFile::link(QDir(synced.path()).filePath(RecordStore::DataFileName), path(RecordStore::DataFileName)));
    EXPECT_FALSE(
        CalendarFile::write(QDir(synced.path()).filePath(RecordStore::DataFileName), CalendarBytes, records.path())
            .error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir(synced.path()).filePath(RecordStore::DataFileName)));

    // A back up that is a chain of links to a file not made yet: the place the chain leads to is the records'.
    QTemporaryDir chained;
    const QDir chain(chained.path());
    ASSERT_TRUE(QDir().mkpath(chain.filePath(QStringLiteral("one"))));
    ASSERT_TRUE(QDir().mkpath(chain.filePath(QStringLiteral("two"))));
    ASSERT_TRUE(QFile::remove(path(RecordStore::BackupFileName)));
    ASSERT_TRUE(QFile::link(chain.filePath(QStringLiteral("one/b1")), path(RecordStore::BackupFileName)));
    ASSERT_EQ(::symlink("../two/final.bak", QFile::encodeName(chain.filePath(QStringLiteral("one/b1"))).constData()),
              0);
    EXPECT_EQ(CalendarFile::write(chain.filePath(QStringLiteral("two/final.bak")), CalendarBytes, records.path()).error,
              QStringLiteral("%1 is the records' own file; choose another name for the calendar.")
                  .arg(chain.filePath(QStringLiteral("two/final.bak"))));
    EXPECT_FALSE(QFileInfo::exists(chain.filePath(QStringLiteral("two/final.bak"))));

    // Any other name, in the records folder too, takes the calendar.
    EXPECT_EQ(CalendarFile::write(path(QStringLiteral("almanook.ics")), CalendarBytes, records.path()).error,
              QString());
    EXPECT_EQ(readBytes(path(QStringLiteral("almanook.ics"))), CalendarBytes);
}

// Only a plain file, looked at without opening anything that could wait: a named pipe with no reader would hold the
// reminder (and a staying one its lock) for good.
TEST_F(CalendarTarget, OnlyAPlainFileAndNothingThatWaits)
{
    struct Case
    {
        const char *name;
        std::function<bool(const QByteArray &)> make;
        const char *kind;
    };
    const Case cases[] = {
        {"pipe.ics", [](const QByteArray &p) { return ::mkfifo(p.constData(), 0600) == 0; }, "a named pipe (FIFO)"},
        {"folder.ics", [](const QByteArray &p) { return ::mkdir(p.constData(), 0700) == 0; }, "a folder"},
        {"socket.ics",
         [](const QByteArray &p) {
             sockaddr_un address {};
             address.sun_family = AF_UNIX;
             if (std::size_t(p.size()) >= sizeof address.sun_path)
                 return false;
             std::memcpy(address.sun_path, p.constData(), std::size_t(p.size()));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         "a socket"},
        // A device only the super-user may make; its numbers are those of /dev/null.
        {"device.ics", [](const QByteArray &p) { return ::mknod(p.constData(), S_IFCHR | 0600, ::makedev(1, 3)) == 0; },
         "a character device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = elsewhere(QString::fromLatin1(c.name));
        if (!c.make(QFile::encodeName(name))) {
            ASSERT_NE(::geteuid(), 0u);
            continue;
        }
        struct stat before;
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &before), 0);
        const QString link = elsewhere(QStringLiteral("to-") + QString::fromLatin1(c.name));
        ASSERT_TRUE(QFile::link(name, link));
        for (const QString &given : {name, link}) {
            const CalendarFile::Written written = CalendarFile::write(given, CalendarBytes, records.path());
            EXPECT_EQ(written.error,
                      QStringLiteral("%1 could not be written: it is %2, not a plain file.")
                          .arg(given, QString::fromLatin1(c.kind)));
        }
        struct stat after;
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

// The calendar holds every record: it is as private as the data file, or as the calendar it replaces where that is
// stricter, whatever the umask.
TEST_F(CalendarTarget, IsAsPrivateAsTheDataFile)
{
    struct Case
    {
        int data;
        int calendarBefore; // -1: none
        int calendar;
    };
    const Case cases[] = {
        {0400, -1, 0600},   {0444, -1, 0644},   {0440, -1, 0640},
        {0644, 0600, 0600}, {0640, 0604, 0600}, {0600, 0644, 0600},
    };
    const mode_t umask = ::umask(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.data << " " << c.calendarBefore);
        ASSERT_EQ(::chmod(QFile::encodeName(path(RecordStore::DataFileName)).constData(), mode_t(c.data)), 0);
        const QString name = elsewhere(QStringLiteral("almanook.ics"));
        QFile::remove(name);
        if (c.calendarBefore >= 0) {
            writeBytes(name, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), mode_t(c.calendarBefore)), 0);
        }
        EXPECT_EQ(CalendarFile::write(name, CalendarBytes, records.path()).error, QString());
        EXPECT_EQ(calendarModeOf(name), c.calendar);
    }
    ::umask(umask);

    // Records made private afterwards: an unchanged calendar, left as it is, becomes as private.
    const QString name = elsewhere(QStringLiteral("almanook.ics"));
    ASSERT_EQ(::chmod(QFile::encodeName(path(RecordStore::DataFileName)).constData(), 0644), 0);
    EXPECT_EQ(CalendarFile::write(name, CalendarBytes, records.path()).error, QString());
    ASSERT_EQ(calendarModeOf(name), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path(RecordStore::DataFileName)).constData(), 0400), 0);
    const CalendarFile::Written unchanged = CalendarFile::write(name, CalendarBytes, records.path());
    EXPECT_EQ(unchanged.error, QString());
    EXPECT_FALSE(unchanged.changed);
    EXPECT_EQ(calendarModeOf(name), 0600);
}

// A link in a folder that others may write and that has the sticky bit (/tmp) is followed only when it belongs to
// the user or to the folder's owner, as the kernel's link protection has it for opens; the super-user follows only
// its own links and writes only in a folder of its own.
TEST_F(CalendarTarget, LinksPlantedByOthersAreNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the super-user, to plant links as other users";
    QTemporaryDir sharedFolder;
    const QString shared = sharedFolder.path();
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(other.path()).constData(), 0777), 0);
    const QString target = elsewhere(QStringLiteral("target.ics"));
    const auto plant = [&](const QString &name, uid_t owner) {
        const QString link = QDir(shared).filePath(name);
        EXPECT_TRUE(QFile::link(target, link));
        EXPECT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
        return link;
    };
    const QString byDaemon = plant(QStringLiteral("by-daemon.ics"), 1);
    const QString byNobody = plant(QStringLiteral("by-nobody.ics"), NobodyUser);
    const QString byRoot = plant(QStringLiteral("by-root.ics"), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(records.path()).constData(), 0755), 0);

    // As nobody: another user's link is refused, its own and the folder owner's (root's) are followed.
    const QByteArray said = inChildProcess([&]() -> QByteArray {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyUser) != 0 || ::setuid(NobodyUser) != 0)
            return "(cannot become nobody)";
        QByteArray report;
        for (const QString &link : {byDaemon, byNobody, byRoot})
            report += CalendarFile::write(link, CalendarBytes, records.path()).error.toUtf8() + '|';
        return report;
    });
    EXPECT_EQ(said,
              QStringLiteral("%1 could not be written: it leads through %1, a link that daemon made in the shared "
                             "folder %2, and such a link is not followed.|||")
                  .arg(byDaemon, shared)
                  .toUtf8());

    // As the super-user: another user's link is not followed, however the folder is, nor is a folder written that
    // is not the super-user's.
    ASSERT_TRUE(QFile::remove(target));
    EXPECT_EQ(CalendarFile::write(byNobody, CalendarBytes, records.path()).error,
              QStringLiteral("%1 could not be written: it leads through %1, a link that belongs to nobody, and the "
                             "super-user follows only its own.")
                  .arg(byNobody));
    // A link to a folder, planted on the way to the file, is not followed either.
    const QString folderLink = QDir(shared).filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(other.path(), folderLink));
    ASSERT_EQ(::lchown(QFile::encodeName(folderLink).constData(), NobodyUser, NobodyUser), 0);
    EXPECT_EQ(CalendarFile::write(folderLink + QStringLiteral("/target.ics"), CalendarBytes, records.path()).error,
              QStringLiteral("%1/target.ics could not be written: it leads through %1, a link that belongs to nobody, "
                             "and the super-user follows only its own.")
                  .arg(folderLink));
    ASSERT_EQ(::chown(QFile::encodeName(other.path()).constData(), NobodyUser, NobodyUser), 0);
    EXPECT_EQ(CalendarFile::write(byRoot, CalendarBytes, records.path()).error,
              QStringLiteral("%1 could not be written: its folder %2 belongs to nobody, and the super-user writes only "
                             "in a folder of its own.")
                  .arg(byRoot, other.path()));
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_EQ(::chown(QFile::encodeName(other.path()).constData(), 0, 0), 0);
    EXPECT_EQ(CalendarFile::write(byRoot, CalendarBytes, records.path()).error, QString());
    EXPECT_EQ(readBytes(target), CalendarBytes);
}

} // namespace
