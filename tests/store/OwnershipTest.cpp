// Whose the records stay: the super-user (an editor or import run through sudo) writes them for their owner, another
// user is refused before anything is written, and a records folder that cannot be made says why.
#include "support/StoreTestSupport.h"

#include "store/DataFileProtocols.h"
#include "store/RecordsFolder.h"

#include <QDir>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const uid_t OwnerNobody = 65534;
const gid_t OwnerNoGroup = 65534;
// A second account of every Debian system, for a file of another user than the one who runs.
const uid_t OwnerDaemon = 1;

struct Owner
{
    uid_t user;
    gid_t group;
    int mode;
    bool operator==(const Owner &) const = default;
};

Owner ownerOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {uid_t(-1), gid_t(-1), -1};
    return {info.st_uid, info.st_gid, int(info.st_mode & 07777)};
}

void PrintTo(const Owner &owner, std::ostream *out)
{
    *out << owner.user << ':' << owner.group << " 0" << std::oct << owner.mode << std::dec;
}

class Ownership : public StoreFolder
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs the super-user, to give files to other users";
    }

    void giveAway(const QString &path, uid_t user, gid_t group)
    {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
    }
};

// Every change the editor and the import make, and the first copy of a run: the files written keep the owner and
// group of the data file, whose mode they keep already.
TEST_F(Ownership, TheSuperUserWritesTheRecordsForTheirOwner)
{
    struct Change
    {
        const char *what;
        std::function<DataFileProtocols::Outcome(DataFileProtocols &)> run;
    };
    const Change changes[] = {
        {"add", [](DataFileProtocols &p) { return p.runAddTransaction(makeRecord("Cy", 5, 6)); }},
        {"edit",
         [this](DataFileProtocols &p) {
             return p.runEditTransaction(1, makeRecord("Ann", 1, 2),
                                         [this] { store.RecordTable(1) = makeRecord("Ann", 1, 3); });
         }},
        {"delete", [](DataFileProtocols &p) { return p.runDeleteTransaction(1, makeRecord("Ann", 1, 2)); }},
        {"import",
         [](DataFileProtocols &p) {
             return p.runImportTransaction([](int) { return std::vector {makeRecord("Dee", 7, 8)}; });
         }},
        {"first copy", [](DataFileProtocols &p) { return p.runReadProtocol([](int) {}); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        QFile::remove(backup());
        if (QFile::exists(data()))
            setWritable(data(), true);
        writeGuardedData(linesOf({makeRecord("Ann", 1, 2), makeRecord("Bob", 3, 4)}));
        ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0440), 0);
        giveAway(data(), OwnerNobody, OwnerNoGroup);
        store.BackupPending = -1;
        DataFileProtocols protocols(store);
        const DataFileProtocols::Outcome outcome = change.run(protocols);
        EXPECT_EQ(outcome.kind, DataFileProtocols::Outcome::Done) << outcome.message.toStdString();
        EXPECT_EQ(ownerOf(data()), (Owner {OwnerNobody, OwnerNoGroup, 0440}));
        // The back up's mode is the rotation's or the first copy's, told elsewhere.
        EXPECT_EQ(ownerOf(backup()).user, OwnerNobody);
        EXPECT_EQ(ownerOf(backup()).group, OwnerNoGroup);
    }
}

// The first data file of a user's folder, made by the super-user, is the folder owner's.
TEST_F(Ownership, AFirstDataFileIsTheFoldersOwners)
{
    giveAway(dir.path(), OwnerNobody, OwnerNoGroup);
    DataFileProtocols protocols(store);
    ASSERT_EQ(protocols.runAddTransaction(makeRecord("Cy", 5, 6)).kind, DataFileProtocols::Outcome::Done);
    EXPECT_EQ(ownerOf(data()).user, OwnerNobody);
    EXPECT_EQ(ownerOf(data()).group, OwnerNoGroup);
}

// A data file that is a link of the user's: the super-user writes where it leads only in a folder of that user,
// never over a file of its own (or anyone else's) that the link names.
TEST_F(Ownership, TheSuperUserFollowsAUsersLinkOnlyIntoTheUsersOwnFolder)
{
    QTemporaryDir rootsOwn;
    QTemporaryDir usersOwn;
    const QString victim = QDir(rootsOwn.path()).filePath(QStringLiteral("private.rem"));
    writeBytes(victim, linesOf({makeRecord("Root", 1, 1)}));
    const QString synced = QDir(usersOwn.path()).filePath(QStringLiteral("synced.rem"));
    writeBytes(synced, linesOf({makeRecord("Ann", 1, 2)}));
    giveAway(usersOwn.path(), OwnerNobody, OwnerNoGroup);
    giveAway(synced, OwnerNobody, OwnerNoGroup);
    giveAway(dir.path(), OwnerNobody, OwnerNoGroup);
    const auto importThrough = [&](const QString &target) {
        QFile::remove(data());
        QFile::remove(backup());
        EXPECT_TRUE(QFile::link(target, data()));
        EXPECT_EQ(::lchown(QFile::encodeName(data()).constData(), OwnerNobody, OwnerNoGroup), 0);
        DataFileProtocols protocols(store);
        return protocols.runImportTransaction([](int) { return std::vector {makeRecord("Dee", 7, 8)}; });
    };

    const QByteArray before = readBytes(victim);
    const DataFileProtocols::Outcome refused = importThrough(victim);
    EXPECT_EQ(refused.kind, DataFileProtocols::Outcome::Failed);
    EXPECT_TRUE(refused.message.startsWith(
        QStringLiteral("Cannot use reminder_data.rem: it is a link into %1, a folder that is not its owner's")
            .arg(rootsOwn.path())))
        << refused.message.toStdString();
    EXPECT_EQ(readBytes(victim), before);
    EXPECT_FALSE(QFileInfo::exists(backup()));

    const DataFileProtocols::Outcome followed = importThrough(synced);
    EXPECT_EQ(followed.kind, DataFileProtocols::Outcome::Done) << followed.message.toStdString();
    EXPECT_EQ(recordsIn(readBytes(synced)), (std::vector {makeRecord("Ann", 1, 2), makeRecord("Dee", 7, 8)}));
    EXPECT_EQ(ownerOf(synced).user, OwnerNobody);
}

// Another user who may write the folder (one shared with a group, say) cannot keep the records someone else's: the
// change is refused before anything is written, with a message that says whose they are.
TEST_F(Ownership, AnotherUserIsRefusedBeforeAnythingIsWritten)
{
    writeGuardedData(linesOf({makeRecord("Ann", 1, 2)}));
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0664), 0);
    giveAway(data(), OwnerDaemon, OwnerNoGroup);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QByteArray before = readBytes(data());
    const QByteArray said = inChildProcess([&]() -> QByteArray {
        if (::setgroups(0, nullptr) != 0 || ::setgid(OwnerNoGroup) != 0 || ::setuid(OwnerNobody) != 0)
            return "(cannot become nobody)";
        RecordStore store(dir.path());
        DataFileProtocols protocols(store);
        const auto outcome = protocols.runAddTransaction(makeRecord("Cy", 5, 6));
        return QByteArray::number(outcome.kind) + ' ' + outcome.message.toUtf8();
    });
    EXPECT_EQ(said,
              QByteArray::number(DataFileProtocols::Outcome::Failed)
                  + " reminder_data.rem belongs to daemon, and a change made by another user would take it from them: "
                    "only daemon can change these records. Nothing was saved: reminder_data.rem still holds your "
                    "records as they were.");
    EXPECT_EQ(readBytes(data()), before);
    EXPECT_EQ(ownerOf(data()), (Owner {OwnerDaemon, OwnerNoGroup, 0664}));
    EXPECT_EQ(folderNames(), QStringList {RecordStore::DataFileName});
}

// A records folder that cannot be made names itself and the system's reason, not a missing file.
TEST(RecordsFolderMaking, AFolderThatCannotBeMadeSaysWhy)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    const QString locked = scratch.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const QString folder = locked + QStringLiteral("/share/almanook");
    const QByteArray said = inChildProcess([&]() -> QByteArray {
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(OwnerNoGroup) != 0 || ::setuid(OwnerNobody) != 0))
            return "(cannot become nobody)";
        RecordStore store(folder);
        DataFileProtocols protocols(store);
        return protocols.runAddTransaction(makeRecord("Cy", 5, 6)).message.toUtf8();
    });
    EXPECT_EQ(said,
              "The folder " + QFile::encodeName(locked)
                  + "/share cannot be made: Permission denied. Nothing "
                    "was saved.");
    EXPECT_EQ(RecordsFolder::makeFolder(scratch.filePath(QStringLiteral("made/here"))), QString());
    EXPECT_TRUE(QFileInfo(scratch.filePath(QStringLiteral("made/here"))).isDir());
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

} // namespace
