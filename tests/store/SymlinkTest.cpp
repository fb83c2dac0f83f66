#include "support/StoreTestSupport.h"

#include "store/DataFileProtocols.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

// Named: the sanitizer build compiles a test binary's files as one, where another file's helpers are seen.
namespace symlink_test {

using Outcome = DataFileProtocols::Outcome;

const ReminderRecord Jan = makeRecord("Jan", 1, 10, 1980);
const ReminderRecord May = makeRecord("May", 5, 5, 1950, "Party", 0, false);

// People keep the data file in a synchronised folder and link it into the program folder: every write goes
// through the link to the file it leads to, and the link stays a link.
class Links : public StoreFolder
{
protected:
    Links() { EXPECT_TRUE(QDir(synced.path()).exists()); }
    // `name` in the program folder becomes a link to `file` in the synchronised folder.
    QString link(const QString &name, const QString &file)
    {
        const QString target = QDir(synced.path()).filePath(file);
        EXPECT_TRUE(QFile::link(target, dir.filePath(name)));
        return target;
    }
    Outcome add(const ReminderRecord &record) { return protocols.runAddTransaction(record); }

    QTemporaryDir synced;
    DataFileProtocols protocols {store};
};

TEST_F(Links, AChangeReplacesTheFileALinkLeadsToAndKeepsTheLinks)
{
    const QString realData = link(RecordStore::DataFileName, QStringLiteral("data.rem"));
    const QString realBackup = link(RecordStore::BackupFileName, QStringLiteral("data.bak"));
    writeBytes(realData, linesOf({May}));
    setWritable(realData, false);
    writeBytes(realBackup, "an older back up");

    const Outcome outcome = add(Jan);
    ASSERT_EQ(outcome.kind, Outcome::Done) << outcome.message.toStdString();
    EXPECT_TRUE(QFileInfo(data()).isSymLink());
    EXPECT_TRUE(QFileInfo(backup()).isSymLink());
    EXPECT_EQ(readBytes(realData), linesOf({Jan, May}));
    EXPECT_EQ(readBytes(realBackup), linesOf({May, Jan}));
    EXPECT_TRUE(isReadOnly(realData));
    // Nothing is left beside the files, in either folder.
    EXPECT_EQ(QDir(synced.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList {QStringLiteral("data.bak"), QStringLiteral("data.rem")}));
    EXPECT_EQ(folderNames(), (QStringList {RecordStore::BackupFileName, RecordStore::DataFileName}));

    // The next change rotates through the links too.
    const Outcome second = protocols.runDeleteTransaction(1, Jan);
    ASSERT_EQ(second.kind, Outcome::Done) << second.message.toStdString();
    EXPECT_EQ(readBytes(realData), linesOf({May}));
    EXPECT_EQ(readBytes(realBackup), linesOf({Jan, May}));
    EXPECT_TRUE(QFileInfo(data()).isSymLink());
}

TEST_F(Links, ALinkToAnotherFileSystemIsCopiedWhereItCannotBeHardLinked)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/almanook-XXXXXX"));
    if (!elsewhere.isValid() || QFileInfo(QStringLiteral("/dev/shm")).isSymLink())
        GTEST_SKIP() << "no second file system to link to";
    const QString realData = QDir(elsewhere.path()).filePath(QStringLiteral("data.rem"));
    ASSERT_TRUE(QFile::link(realData, data()));
    writeBytes(realData, linesOf({May}));

    const Outcome outcome = add(Jan);
    ASSERT_EQ(outcome.kind, Outcome::Done) << outcome.message.toStdString();
    EXPECT_TRUE(QFileInfo(data()).isSymLink());
    EXPECT_EQ(readBytes(realData), linesOf({Jan, May}));
    EXPECT_EQ(readBytes(backup()), linesOf({May, Jan}));
    EXPECT_FALSE(QFileInfo(backup()).isSymLink());
}

// A link that leads nowhere is a failure for reads and changes alike, and nothing is created.
TEST_F(Links, ALinkThatLeadsNowhereIsAFailureAndNothingIsCreated)
{
    struct Case
    {
        const char *name;
        QString linked;
    };
    for (const Case &c :
         {Case {"data file", RecordStore::DataFileName}, Case {"backup", RecordStore::BackupFileName}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fresh;
        RecordStore store(fresh.path());
        DataFileProtocols protocols(store);
        store.BackupPending = ReminderRecord::True;
        const QString missing = QDir(synced.path()).filePath(QStringLiteral("gone.rem"));
        ASSERT_TRUE(QFile::link(missing, QDir(fresh.path()).filePath(c.linked)));
        if (c.linked != RecordStore::DataFileName)
            writeBytes(store.dataFilePath(), linesOf({May}));
        const QStringList before = QDir(fresh.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        const Outcome added = protocols.runAddTransaction(Jan);
        EXPECT_EQ(added.kind, Outcome::Failed);
        EXPECT_TRUE(added.message.contains(QStringLiteral("does not exist"))) << added.message.toStdString();
        const Outcome listed = protocols.runReadProtocol([](int) {});
        EXPECT_NE(listed.kind, Outcome::NoEntries) << listed.message.toStdString();
        EXPECT_TRUE(listed.message.contains(QStringLiteral("does not exist"))) << listed.message.toStdString();

        EXPECT_FALSE(QFile::exists(missing));
        EXPECT_EQ(QDir(fresh.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    }
}

TEST_F(Links, TheRecoveryRestoresThroughTheLink)
{
    const QString realData = link(RecordStore::DataFileName, QStringLiteral("data.rem"));
    writeBytes(realData, linesOf({May}) + "\"Cut\",3");
    writeBytes(backup(), linesOf({May, Jan}));

    const auto recovery = store.RestoreBackup();
    EXPECT_TRUE(recovery.restored);
    EXPECT_TRUE(QFileInfo(data()).isSymLink());
    EXPECT_EQ(readBytes(realData), linesOf({May, Jan}));
    EXPECT_EQ(readBytes(dir.filePath(recovery.damagedCopy)), linesOf({May}) + "\"Cut\",3");
}

// The guard is the data file's: a link to a file that no record can be read from (another file of the user's,
// say) leaves its permissions as they were, whatever the command, and its bytes too.
TEST_F(Links, AFileThatIsNoDataFileKeepsItsPermissions)
{
    const QString other = link(RecordStore::DataFileName, QStringLiteral("profile"));
    const QByteArray text = "export EDITOR=vi\nalias ll='ls -l'\n";
    const QByteArray name = QFile::encodeName(other);
    for (const mode_t mode : {mode_t(0664), mode_t(0444), mode_t(0600)}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        writeBytes(other, text);
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
        const Outcome outcomes[] = {
            protocols.runReadProtocol([](int) {}),       protocols.runReloadSequence(1, Jan, [] {}), add(Jan),
            protocols.runEditTransaction(1, Jan, [] {}), protocols.runDeleteTransaction(1, Jan),
        };
        for (const Outcome &outcome : outcomes) {
            EXPECT_EQ(outcome.kind, Outcome::Failed);
            EXPECT_TRUE(outcome.message.contains(QStringLiteral("cannot be read before any record could be read")))
                << outcome.message.toStdString();
        }
        struct stat info;
        ASSERT_EQ(::stat(name.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(readBytes(other), text);
    }
}

} // namespace symlink_test
