/*
 * Tests for DataFileProtocols and RecordStore on a real temporary folder: listing, reload, add,
 * edit, delete and the recovery from a damaged data file. Each command is checked by the bytes,
 * names and permission bits it leaves behind, read straight from disk. The Protocols fixture keeps
 * one DataFileProtocols on the fixture's store, so several commands in one test behave like the
 * commands of one run and share its pending first copy. Small SystemFileLayer subclasses make
 * calls refuse, so failures that need another account or another file system can be reached
 * without them. Umask and mode cases run twice, once with hard links and once through copies.
 */
#include "support/StoreTestSupport.h"

#include "store/DataFileProtocols.h"
#include "store/StoreError.h"
#include "store/SystemFileLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = DataFileProtocols::Outcome;

// Three records of different months, so a date sort is visible in the file's line order: Jan, May,
// Dec.
const ReminderRecord Jan = makeRecord("Jan", 1, 10, 1980);
const ReminderRecord May = makeRecord("May", 5, 5, 1950, "Party", 0, false);
const ReminderRecord Dec = makeRecord("Dec", 12, 24);

// Fixture whose helpers run one protocol each on the shared store and return its Outcome.
class Protocols : public StoreFolder
{
protected:
    Outcome add(const ReminderRecord &record) { return protocols.runAddTransaction(record); }
    Outcome list(std::vector<ReminderRecord> *seen = nullptr)
    {
        // The callback receives the count of records to show; listedCount stays -1 when the
        // protocol never calls it.
        return protocols.runReadProtocol([&](int count) {
            listedCount = count;
            // Copies the whole record table, so tests can compare what a listing would show.
            if (seen)
                seen->assign(store.RecordTable.begin(), store.RecordTable.end());
        });
    }
    Outcome edit(int position, const ReminderRecord &shown, const ReminderRecord &now)
    {
        // The edit callback stands in for the form: it writes the new value into the store's table
        // at the picked position.
        return protocols.runEditTransaction(position, shown, [&] { store.RecordTable(position) = now; });
    }

    // Built after the base StoreFolder has made `store`, so it refers to that one store for the
    // whole test.
    DataFileProtocols protocols {store};
    int listedCount = -1;
};

// The first listing of a run copies the data file to the back up and protects it; BackupPending
// then drops to 0.
TEST_F(Protocols, FirstListingCopiesTheFileOnceAndGuardsIt)
{
    writeGuardedData(linesOf({Jan, May, Dec}));
    std::vector<ReminderRecord> seen;
    EXPECT_EQ(list(&seen).kind, Outcome::Done);
    EXPECT_EQ(seen, (std::vector {Jan, May, Dec}));
    EXPECT_EQ(readBytes(backup()), readBytes(data()));
    EXPECT_EQ(store.BackupPending, 0);
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_TRUE(isWritable(backup()));

    // The second command of the run makes no copy.
    writeBytes(backup(), "older");
    EXPECT_EQ(list().kind, Outcome::Done);
    EXPECT_EQ(readBytes(backup()), QByteArray("older"));
}

// With no data file, a listing never calls back, makes no file and leaves the first copy still
// pending at -1.
TEST_F(Protocols, NoEntriesWithoutAFileCreatesNothing)
{
    const Outcome outcome = list();
    EXPECT_EQ(outcome.kind, Outcome::NoEntries);
    EXPECT_EQ(outcome.message, QStringLiteral("There are no entries on file!"));
    EXPECT_EQ(listedCount, -1);
    EXPECT_TRUE(folderNames().isEmpty());
    EXPECT_EQ(store.BackupPending, -1);
}

// An empty file counts as no entries too, and the guard is lifted so the user can write to it.
TEST_F(Protocols, NoEntriesInAnEmptyFileLeavesItWritable)
{
    writeGuardedData({});
    EXPECT_EQ(list().kind, Outcome::NoEntries);
    EXPECT_TRUE(isWritable(data()));
    EXPECT_EQ(listedCount, -1);
}

// A folder with the data file's name is reported by that name as a failure, never as an empty
// record set; an add then fails as well.
TEST_F(Protocols, AFolderInPlaceOfTheFileIsAFailureNotNoEntries)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(RecordStore::DataFileName));
    const Outcome outcome = list();
    EXPECT_EQ(outcome.kind, Outcome::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("reminder_data.rem"))) << outcome.message.toStdString();
    EXPECT_EQ(add(Jan).kind, Outcome::Failed);
    EXPECT_EQ(folderNames(), QStringList());
}

// A first add with no file makes both files holding the one line; the data file comes out
// read-only and the back up writable.
TEST_F(Protocols, FirstAddWithoutAFileWritesTheRecordToBothFiles)
{
    EXPECT_EQ(add(May).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), May.toLine());
    EXPECT_EQ(readBytes(backup()), May.toLine());
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_TRUE(isWritable(backup()));
    EXPECT_EQ(store.BackupPending, 0);
    EXPECT_EQ(folderNames(), (QStringList {RecordStore::BackupFileName, RecordStore::DataFileName}));
}

// A record on the same day as May goes after it in the sorted data file, while the back up is the
// old file with the new line appended.
TEST_F(Protocols, AddSortsTheFileAndTheBackupHoldsItUnsortedWithTheNewRecordLast)
{
    const auto sameDay = makeRecord("Also May", 5, 5, 2001);
    writeGuardedData(linesOf({Jan, May, Dec}));
    EXPECT_EQ(add(sameDay).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), linesOf({Jan, May, sameDay, Dec}));
    EXPECT_EQ(readBytes(backup()), linesOf({Jan, May, Dec, sameDay}));
    EXPECT_TRUE(isReadOnly(data()));

    // Later adds rotate: the backup is the file as it was after the append.
    EXPECT_EQ(add(makeRecord("Feb", 2, 2)).kind, Outcome::Done);
    // The second add's back up is the first add's data file plus Feb at its end, not the first
    // add's back up.
    EXPECT_EQ(readBytes(backup()), linesOf({Jan, May, sameDay, Dec, makeRecord("Feb", 2, 2)}));
}

TEST_F(Protocols, AddGivesALastLineWithoutItsLineEndOneAndDropsTrailingBlanks)
{
    // chopped(2) removes the final "\r\n"; the add must end Dec's line before appending May.
    writeGuardedData(linesOf({Jan, Dec}).chopped(2));
    EXPECT_EQ(add(May).kind, Outcome::Done);
    EXPECT_EQ(readBytes(backup()), linesOf({Jan, Dec, May}));

    // A blank line and a trailing 0x1A byte after the last record are dropped from both files.
    writeGuardedData(linesOf({Jan}) + "\r\n  \r\n\x1a");
    EXPECT_EQ(add(May).kind, Outcome::Done);
    EXPECT_EQ(readBytes(backup()), linesOf({Jan, May}));
    EXPECT_EQ(readBytes(data()), linesOf({Jan, May}));
}

TEST_F(Protocols, AddLeavesOtherNamesOfTheDataFileAsTheyWere)
{
    // The old data file becomes the backup and gains the new line only where no other name shows it.
    const QByteArray before = linesOf({Jan, Dec});
    writeGuardedData(before);
    const QString elsewhere = dir.filePath(QStringLiteral("kept elsewhere.rem"));
    // A second hard link to the data file shares its bytes, so the back up must be a fresh copy
    // rather than the old file itself, or that other name would change too.
    ASSERT_EQ(::link(QFile::encodeName(data()).constData(), QFile::encodeName(elsewhere).constData()), 0);
    EXPECT_EQ(add(May).kind, Outcome::Done);
    EXPECT_EQ(readBytes(elsewhere), before);
    EXPECT_EQ(readBytes(backup()), linesOf({Jan, Dec, May}));
    EXPECT_EQ(readBytes(data()), linesOf({Jan, May, Dec}));
}

TEST_F(Protocols, AddRefusesAFileThatCannotBeReadToItsEnd)
{
    // The middle line has a month of 99999, so the file cannot be read through to Dec.
    const QByteArray file = linesOf({Jan}) + "\"Bad\",99999,1,0,\"x\",-1,#TRUE#\r\n" + linesOf({Dec});
    writeGuardedData(file);
    writeBytes(backup(), "old backup");
    // The refused add leaves both files byte for byte, the data file still guarded, and the first
    // copy still pending.
    const Outcome outcome = add(May);
    EXPECT_EQ(outcome.kind, Outcome::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("cannot be read"))) << outcome.message.toStdString();
    EXPECT_EQ(readBytes(data()), file);
    EXPECT_EQ(readBytes(backup()), QByteArray("old backup"));
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_EQ(store.BackupPending, -1);
}

// A file holding exactly MaxRecords records takes no more; the message must carry the count 32767
// and no back up is made.
TEST_F(Protocols, AddRefusesAFullFile)
{
    QByteArray full;
    for (int i = 0; i < RecordStore::MaxRecords; ++i)
        Jan.appendLine(full);
    writeGuardedData(full);
    const Outcome outcome = add(May);
    EXPECT_EQ(outcome.kind, Outcome::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("32767"))) << outcome.message.toStdString();
    EXPECT_EQ(readBytes(data()).size(), full.size());
    EXPECT_FALSE(QFile::exists(backup()));
}

// One record past MaxRecords makes add, edit and delete all refuse, and none of them writes.
TEST_F(Protocols, MoreRecordsThanACountHoldsRefuseEveryChange)
{
    QByteArray tooMany;
    for (int i = 0; i < RecordStore::MaxRecords; ++i)
        Jan.appendLine(tooMany);
    Dec.appendLine(tooMany);
    writeGuardedData(tooMany);
    // A braced list calls the three commands left to right, each on the untouched file.
    for (const Outcome &outcome : {add(May), edit(1, Jan, May), protocols.runDeleteTransaction(1, Jan)}) {
        EXPECT_EQ(outcome.kind, Outcome::Failed);
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("32767"))) << outcome.message.toStdString();
    }
    EXPECT_EQ(readBytes(data()).size(), tooMany.size());
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_FALSE(QFile::exists(backup()));
}

TEST_F(Protocols, TheGuardTakesEveryWriteBitAndUnguardingGivesTheOwnerOne)
{
    writeBytes(data(), linesOf({Jan}));
    // Gives the owner read and write, plus group and other write, so the listing must clear every
    // write bit.
    ASSERT_EQ(QFile::setPermissions(data(),
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                        | QFileDevice::WriteOther),
              true);
    EXPECT_EQ(list().kind, Outcome::Done);
    EXPECT_TRUE(isReadOnly(data()));

    // An empty file gives NoEntries, and the guard lifted then leaves the owner write access.
    writeGuardedData({});
    EXPECT_EQ(list().kind, Outcome::NoEntries);
    EXPECT_TRUE(isWritable(data()));
}

// A double quote in a name or text is refused by both add and edit, with a message naming the
// quote, and nothing is written.
TEST_F(Protocols, ARecordHoldingAQuoteIsNeverWritten)
{
    // The line format has no escape for it: the line would read back as other records.
    writeGuardedData(linesOf({Jan}));
    const Outcome added = add(makeRecord("Ada \"Bob\"", 1, 1));
    EXPECT_EQ(added.kind, Outcome::Failed);
    EXPECT_TRUE(added.message.contains(QStringLiteral("double quote"))) << added.message.toStdString();
    EXPECT_EQ(edit(1, Jan, makeRecord("Jan", 1, 10, 1980, "\"quoted\"")).kind, Outcome::Failed);
    EXPECT_EQ(readBytes(data()), linesOf({Jan}));
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_FALSE(QFile::exists(backup()));
}

TEST_F(Protocols, DamageIsReportedBeforeAnythingIsWritten)
{
    // A line of only three fields counts as damage, which is reported as Damaged rather than
    // Failed.
    const QByteArray damaged = linesOf({Jan}) + "\"Cut\",3,4\r\n";
    writeGuardedData(damaged);
    // Each command reports Damaged and writes nothing; the listing never calls back, so
    // listedCount stays -1.
    EXPECT_EQ(add(May).kind, Outcome::Damaged);
    EXPECT_EQ(readBytes(data()), damaged);
    EXPECT_FALSE(QFile::exists(backup()));
    EXPECT_EQ(list().kind, Outcome::Damaged);
    EXPECT_EQ(edit(1, Jan, May).kind, Outcome::Damaged);
    EXPECT_EQ(protocols.runDeleteTransaction(1, Jan).kind, Outcome::Damaged);
    EXPECT_EQ(readBytes(data()), damaged);
    EXPECT_EQ(listedCount, -1);
}

// Moving Jan to 11 Nov puts it between May and Dec; the back up holds the file exactly as it was
// before the edit.
TEST_F(Protocols, EditMovesTheRecordInDateOrderAndKeepsTheFileBeforeAsBackup)
{
    const QByteArray before = linesOf({Jan, May, Dec});
    writeGuardedData(before);
    const auto moved = makeRecord("Jan", 11, 1, 1980);
    EXPECT_EQ(edit(1, Jan, moved).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), linesOf({May, moved, Dec}));
    EXPECT_EQ(readBytes(backup()), before);
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_TRUE(isWritable(backup()));
    // An edit never makes the run's first copy, so BackupPending stays -1.
    EXPECT_EQ(store.BackupPending, -1); // the first copy belongs to the command that listed the records
}

// Even an edit that changes nothing rewrites the data file and makes a back up of the same bytes.
TEST_F(Protocols, EditWithoutChangeRewritesOurFileUnchanged)
{
    const QByteArray before = linesOf({Jan, May, Dec});
    writeGuardedData(before);
    EXPECT_EQ(edit(2, May, May).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), before);
    EXPECT_EQ(readBytes(backup()), before);
}

// Two records with equal names and dates: the position decides which is edited or deleted, not the
// first match.
TEST_F(Protocols, TheClickedPositionIsTheOneChangedWhenNamesRepeat)
{
    const auto first = makeRecord("Twin", 4, 1), second = makeRecord("Twin", 4, 1, 0, "Other");
    writeGuardedData(linesOf({first, second}));
    EXPECT_EQ(edit(2, second, makeRecord("Twin", 4, 1, 0, "Changed")).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), linesOf({first, makeRecord("Twin", 4, 1, 0, "Changed")}));

    writeGuardedData(linesOf({first, first}));
    EXPECT_EQ(protocols.runDeleteTransaction(2, first).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), linesOf({first}));
}

// Deleting keeps the other records in their order; deleting the only record leaves an empty but
// guarded file.
TEST_F(Protocols, DeleteKeepsTheOrderAndTheOnlyRecordLeavesAnEmptyGuardedFile)
{
    const QByteArray before = linesOf({Jan, May, Dec});
    writeGuardedData(before);
    EXPECT_EQ(protocols.runDeleteTransaction(2, May).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), linesOf({Jan, Dec}));
    EXPECT_EQ(readBytes(backup()), before);
    EXPECT_TRUE(isWritable(backup()));
    EXPECT_EQ(store.BackupPending, -1);

    writeGuardedData(linesOf({Dec}));
    EXPECT_EQ(protocols.runDeleteTransaction(1, Dec).kind, Outcome::Done);
    EXPECT_EQ(readBytes(data()), QByteArray());
    EXPECT_TRUE(isReadOnly(data()));
    // The following listing sees no entries and lifts the guard.
    EXPECT_EQ(list().kind, Outcome::NoEntries);
    EXPECT_TRUE(isWritable(data()));
}

// Every pick must match the file: position 3 lies past two records, position 2 holds May not Jan,
// and 0 is no position.
TEST_F(Protocols, ChangesRefuseWhenAnotherProgramChangedThePickedRecord)
{
    const QByteArray file = linesOf({Jan, May});
    struct Pick
    {
        int position;
        ReminderRecord record;
    };
    for (const Pick &pick : {Pick {3, Dec}, Pick {2, Jan}, Pick {0, Jan}}) {
        writeGuardedData(file);
        for (const Outcome &outcome :
             {edit(pick.position, pick.record, Dec), protocols.runDeleteTransaction(pick.position, pick.record),
              protocols.runReloadSequence(pick.position, pick.record, [] { FAIL() << "filled"; })}) {
            EXPECT_EQ(outcome.kind, Outcome::ChangedElsewhere);
            EXPECT_TRUE(outcome.message.contains(QStringLiteral("changed by another program")));
        }
        EXPECT_EQ(readBytes(data()), file);
        EXPECT_TRUE(isReadOnly(data()));
        EXPECT_FALSE(QFile::exists(backup()));
    }
}

// Reload refills the form from the file at the picked position, and neither copies the file nor
// changes BackupPending.
TEST_F(Protocols, ReloadFillsFromTheFileAndMakesNoCopy)
{
    writeGuardedData(linesOf({Jan, May}));
    ReminderRecord filled;
    EXPECT_EQ(protocols.runReloadSequence(2, May, [&] { filled = store.RecordTable(2); }).kind, Outcome::Done);
    EXPECT_EQ(filled, May);
    EXPECT_FALSE(QFile::exists(backup()));
    EXPECT_EQ(store.BackupPending, -1);
    EXPECT_TRUE(isReadOnly(data()));
}

TEST_F(Protocols, LeftoversOfAnInterruptedWriteAreRemovedByTheNextChange)
{
    writeGuardedData(linesOf({Jan}));
    // Half-written files under the temporary ".new-" names stand in for a write that stopped part
    // way; the next add removes them.
    writeBytes(data() + ".new-1-1", "half a fi");
    writeBytes(backup() + ".new-1-2", "half a ba");
    EXPECT_EQ(add(May).kind, Outcome::Done);
    EXPECT_EQ(folderNames(), (QStringList {RecordStore::BackupFileName, RecordStore::DataFileName}));
}

class Recovery : public StoreFolder
{
};

// The message offers the back up only when one exists.
TEST_F(Recovery, KeepsTheDamagedFileAsideAndRestoresTheBackup)
{
    const QByteArray damaged = linesOf({Jan}) + "\"Cut\",3";
    writeBytes(data(), damaged);
    writeBytes(backup(), linesOf({Jan, May}));
    EXPECT_TRUE(store.damagedFileMessage().startsWith(
        QStringLiteral("You have a corrupt data file!  No need to worry. I will use the back up file")));

    // Recovery keeps the damaged file as reminder_data.damaged, moves the back up into the data
    // file's place and leaves no back up.
    const auto recovery = store.RestoreBackup();
    EXPECT_TRUE(recovery.restored);
    EXPECT_EQ(recovery.damagedCopy, QStringLiteral("reminder_data.damaged"));
    EXPECT_EQ(readBytes(data()), linesOf({Jan, May}));
    EXPECT_FALSE(QFile::exists(backup()));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("reminder_data.damaged"))), damaged);

    // A second recovery never replaces the first damaged file.
    writeBytes(data(), "\"Again\"");
    writeBytes(backup(), linesOf({May}));
    // With reminder_data.damaged taken, the next damaged file goes to reminder_data.damaged.2 and
    // the first keeps its bytes.
    EXPECT_EQ(store.RestoreBackup().damagedCopy, QStringLiteral("reminder_data.damaged.2"));
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("reminder_data.damaged"))), damaged);
    EXPECT_EQ(readBytes(dir.filePath(QStringLiteral("reminder_data.damaged.2"))), QByteArray("\"Again\""));
}

// A back up whose mode cannot be changed (one another account left) still takes the data file's place: the records
// matter more than their mode.
class PermissionsRefused : public SystemFileLayer
{
public:
    // Throws on every permission change, as when the back up belongs to another account.
    void setPermissions(const QString &path, int) override
    {
        throw StoreError(QStringLiteral("Cannot change the permissions of %1: Operation not permitted.")
                             .arg(QFileInfo(path).fileName()));
    }
};

// Even though its mode cannot be set, the back up still becomes the data file and the back up name
// is gone.
TEST_F(Recovery, ABackupWhoseModeCannotChangeIsRestoredAllTheSame)
{
    writeBytes(data(), linesOf({Jan}) + "\"Cut\",3");
    writeBytes(backup(), linesOf({Jan, May}));
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(backup()).constData(), 0644), 0);
    RecordStore refusing(dir.path(), std::make_shared<PermissionsRefused>());

    const auto recovery = refusing.RestoreBackup();
    EXPECT_TRUE(recovery.restored);
    EXPECT_EQ(readBytes(data()), linesOf({Jan, May}));
    EXPECT_FALSE(QFile::exists(backup()));
}

// Without a back up the message says so, RestoreBackup reports nothing restored, and the damaged
// file stays with no copy made.
TEST_F(Recovery, WithoutABackupNothingIsRestoredAndTheMessageSaysSo)
{
    const QByteArray damaged = "\"Cut\",3";
    writeBytes(data(), damaged);
    const QString message = store.damagedFileMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("You have a corrupt data file!  ")));
    EXPECT_FALSE(message.contains(QStringLiteral("I will use the back up file")));
    EXPECT_TRUE(message.contains(QStringLiteral("no back up file")));

    const auto recovery = store.RestoreBackup();
    EXPECT_FALSE(recovery.restored);
    EXPECT_EQ(readBytes(data()), damaged);
    EXPECT_EQ(folderNames(), QStringList {RecordStore::DataFileName});
}

} // namespace

namespace {

// The back up may be the user's last good copy: bytes that counting cannot read as records never replace it. A
// read command says so first, then shows what it could read; the file is guarded again.
TEST_F(Protocols, AFileThatCannotBeReadToItsEndNeverReplacesTheBackup)
{
    // Seeded with a fixed number, so each run uses the same 64 KiB of random bytes.
    QByteArray garbage(65536, '\0');
    QRandomGenerator random(42);
    for (char &byte : garbage)
        byte = char(random.bounded(256));
    // Each case gives the file, the records that can be read before the bad line, and the words
    // that place that line.
    struct Case
    {
        const char *name;
        QByteArray file;
        std::vector<ReminderRecord> readable;
        const char *where;
    };
    // A month of 99999 makes this line unreadable, unlike the too-short line that counts as
    // damage.
    const QByteArray bad = "\"Bad\",99999,1,0,\"x\",-1,#TRUE#\r\n";
    const Case cases[] = {
        {"random bytes", garbage, {}, "before any record could be read"},
        {"a bad line after one record", linesOf({Jan}) + bad + linesOf({Dec}), {Jan}, "after its first record"},
        {"a bad line after two records",
         linesOf({Jan, May}) + bad + linesOf({Dec}),
         {Jan, May},
         "after its first 2 records"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A first copy is due at the start of each case; the test checks it is still due at the
        // end, because no copy replaced the good back up.
        store.BackupPending = ReminderRecord::True;
        listedCount = -1;
        writeGuardedData(c.file);
        const QByteArray good = linesOf({Jan, May, Dec});
        writeBytes(backup(), good);
        std::vector<ReminderRecord> seen;
        const Outcome outcome = list(&seen);
        const QString notice = QStringLiteral("holds a line that cannot be read %1. ").arg(QLatin1String(c.where));
        EXPECT_TRUE(outcome.message.contains(notice)) << outcome.message.toStdString();
        // Only a file with readable records gets this far for an edit; random bytes fail at the
        // listing already.
        if (!c.readable.empty()) {
            // A change says the same.
            const Outcome refused = edit(1, Jan, Dec);
            EXPECT_EQ(refused.kind, Outcome::Failed);
            EXPECT_TRUE(refused.message.contains(notice)) << refused.message.toStdString();
        }
        // The notice must not be mixed with the no-entries message, since the file is not empty.
        EXPECT_FALSE(outcome.message.contains(DataFileProtocols::NoEntriesMessage));
        if (c.readable.empty()) {
            EXPECT_EQ(outcome.kind, Outcome::Failed);
            EXPECT_EQ(listedCount, -1);
        } else {
            EXPECT_EQ(outcome.kind, Outcome::Done);
            EXPECT_EQ(seen, c.readable);
        }
        EXPECT_EQ(readBytes(backup()), good);
        EXPECT_EQ(store.BackupPending, ReminderRecord::True);
        EXPECT_EQ(readBytes(data()), c.file);
        EXPECT_TRUE(isReadOnly(data()));
    }
}

// All its records can be read, but more than a table holds: the first of them are shown after a notice, the file
// is copied as usual, and the changes refuse.
TEST_F(Protocols, AFileOfMoreRecordsThanTheEditorHoldsIsListedInPartAndRefusesChanges)
{
    QByteArray file;
    // MaxRecords + 1 lines with May first, so the shown part must start at May and stop at
    // MaxRecords records.
    for (int i = 0; i <= RecordStore::MaxRecords; ++i)
        (i == 0 ? May : Jan).appendLine(file);
    writeGuardedData(file);
    std::vector<ReminderRecord> seen;
    const Outcome listed = list(&seen);
    EXPECT_EQ(listed.kind, Outcome::Done);
    EXPECT_TRUE(listed.message.contains(QStringLiteral("more records than the Editor can handle")))
        << listed.message.toStdString();
    ASSERT_EQ(seen.size(), std::size_t(RecordStore::MaxRecords));
    EXPECT_EQ(seen.front(), May);
    // The listing still makes the run's first copy of the whole file.
    EXPECT_EQ(readBytes(backup()), file);
    EXPECT_TRUE(isReadOnly(data()));

    // Each change is refused with the same notice, and the file keeps every line.
    for (const Outcome &refused : {add(Dec), edit(1, May, Dec), protocols.runDeleteTransaction(1, May)}) {
        EXPECT_EQ(refused.kind, Outcome::Failed);
        EXPECT_TRUE(refused.message.contains(QStringLiteral("more records than the Editor can handle")))
            << refused.message.toStdString();
    }
    EXPECT_EQ(readBytes(data()), file);
}

// A folder the user cannot write, or a data file of another owner: neither the protection nor the back up can be
// made. Only the super-user can make such a set-up for real, so this layer stands in for it.
class ReadOnlySetUp : public SystemFileLayer
{
public:
    // Refuses to create any file, as in a folder the user cannot write.
    bool writeNewFile(const QString &path, const QByteArray &, std::optional<Attributes>) override
    {
        throw StoreError(QStringLiteral("Cannot create %1: Permission denied.").arg(QFileInfo(path).fileName()));
    }
    // Refuses to set or lift the guard, as on a data file of another owner.
    void setWritable(const QString &path, bool) override
    {
        throw StoreError(
            QStringLiteral("Cannot change the permissions of %1: permission denied.").arg(QFileInfo(path).fileName()));
    }
};

// With a first copy due, the first listing that shows records reports both the guard and the back
// up it could not make, yet still shows them.
TEST_F(Protocols, ReadingNeedsOnlyReadAccessAndSaysOnceWhatItCouldNotDo)
{
    RecordStore readOnly(dir.path(), std::make_shared<ReadOnlySetUp>());
    readOnly.BackupPending = ReminderRecord::True;
    DataFileProtocols shared(readOnly);
    int shown = 0;
    // "No entries" is said alone; what could not be done is said by the next command that shows records.
    writeGuardedData({});
    const Outcome empty = shared.runReadProtocol([&](int count) { shown = count; });
    EXPECT_EQ(empty.kind, Outcome::NoEntries);
    EXPECT_EQ(empty.message, DataFileProtocols::NoEntriesMessage);

    writeGuardedData(linesOf({Jan, May}));

    const Outcome first = shared.runReadProtocol([&](int count) { shown = count; });
    EXPECT_EQ(first.kind, Outcome::Done);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(first.message.contains(QStringLiteral("permissions of reminder_data.rem")))
        << first.message.toStdString();
    EXPECT_TRUE(first.message.contains(QStringLiteral("reminder_data.bak"))) << first.message.toStdString();
    // The copy stays due, since it was never made.
    EXPECT_EQ(readOnly.BackupPending, ReminderRecord::True);

    shown = 0;
    // The second listing shows the records again without repeating the warning.
    const Outcome second = shared.runReadProtocol([&](int count) { shown = count; });
    EXPECT_EQ(second.kind, Outcome::Done);
    EXPECT_TRUE(second.message.isEmpty()) << second.message.toStdString();
    EXPECT_EQ(shown, 2);
    // A record picked from the list opens too, without the warning again.
    bool filled = false;
    const Outcome reload = shared.runReloadSequence(2, May, [&] { filled = true; });
    EXPECT_EQ(reload.kind, Outcome::Done);
    EXPECT_TRUE(reload.message.isEmpty()) << reload.message.toStdString();
    EXPECT_TRUE(filled);
    EXPECT_FALSE(QFile::exists(backup()));
    EXPECT_EQ(readBytes(data()), linesOf({Jan, May}));
}

// Damage ends the program with the guard lifted, as every command lifts it before it is set again: the damaged file
// stays writable for the user to mend when no back up replaces it, and a guard that cannot be lifted does not keep
// the recovery from running.
TEST_F(Protocols, ADamagedFileIsLeftWritableAndGoesToTheRecoveryWhateverItsGuard)
{
    const QByteArray damaged = linesOf({Jan}) + "\"Cut\",3,4\r\n";
    RecordStore readOnly(dir.path(), std::make_shared<ReadOnlySetUp>());
    DataFileProtocols withoutRights(readOnly);
    const std::pair<const char *, std::function<Outcome(DataFileProtocols &)>> commands[] = {
        {"listing", [](DataFileProtocols &p) { return p.runReadProtocol([](int) {}); }},
        {"reload", [](DataFileProtocols &p) { return p.runReloadSequence(1, Jan, [] {}); }},
        {"add", [](DataFileProtocols &p) { return p.runAddTransaction(Dec); }},
        {"edit", [](DataFileProtocols &p) { return p.runEditTransaction(1, Jan, [] {}); }},
        {"delete", [](DataFileProtocols &p) { return p.runDeleteTransaction(1, Jan); }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        writeGuardedData(damaged);
        // Runs through the fixture's normal layer first, so the damaged file can be checked as
        // writable afterwards.
        EXPECT_EQ(command(protocols).kind, Outcome::Damaged);
        EXPECT_TRUE(isWritable(data()));
        EXPECT_EQ(readBytes(data()), damaged);

        writeGuardedData(damaged);
        // The same command through a layer that cannot lift the guard still reports Damaged and
        // goes to recovery.
        EXPECT_EQ(command(withoutRights).kind, Outcome::Damaged);
    }
    // None of the runs leaves a back up, damaged copy or temporary file behind.
    EXPECT_EQ(folderNames(), QStringList {RecordStore::DataFileName});
}

} // namespace

namespace {

// A change that cannot write says so, and claims the data file still holds the records only when there is one.
TEST_F(Protocols, ARefusedChangeClaimsTheRecordsAreSafeOnlyWhereThereIsAFile)
{
    // Every write refuses here, so the outcome message decides alone whether the records are
    // claimed safe.
    RecordStore readOnly(dir.path(), std::make_shared<ReadOnlySetUp>());
    DataFileProtocols shared(readOnly);
    const auto addJan = [&] { return shared.runAddTransaction(Jan); };

    // With no data file there are no records to call safe, so the words "still holds" must not
    // appear.
    const Outcome withoutFile = addJan();
    EXPECT_EQ(withoutFile.kind, Outcome::Failed);
    EXPECT_FALSE(withoutFile.message.contains(QStringLiteral("still holds"))) << withoutFile.message.toStdString();

    writeGuardedData(linesOf({May}));
    const Outcome withFile = addJan();
    EXPECT_EQ(withFile.kind, Outcome::Failed);
    EXPECT_TRUE(withFile.message.contains(QStringLiteral("still holds your records")))
        << withFile.message.toStdString();
    EXPECT_EQ(readBytes(data()), linesOf({May}));
}

} // namespace

namespace {

// A file system without hard links (vfat, some network shares): the store copies instead.
class NoHardLinks : public SystemFileLayer
{
public:
    // Every hard link reports NotSupported, so the store has to copy.
    LinkResult hardLink(const QString &, const QString &) override { return LinkResult::NotSupported; }
};

// The permission bits of `path`, 0 when there is no file.
int permissionsOf(const QString &path)
{
    struct stat info;
    // Only the permission bits are kept: set-id, sticky and the nine read/write/execute bits.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : 0;
}

// The two files' permission bits, compared as one value so a failure shows both.
struct Modes
{
    int data = 0;
    int backup = 0;
    bool operator==(const Modes &) const = default;
};

// Prints in octal for gtest, matching how the rows are written.
void PrintTo(const Modes &modes, std::ostream *out)
{
    *out << std::oct << "data " << modes.data << ", back up " << modes.backup << std::dec;
}

// A umask for one scope: the cases after this one run in the same process, and an assertion that ends a case
// early must not leave them another umask.
class ScopedUmask
{
public:
    // umask returns the mask in force before, which the destructor puts back.
    explicit ScopedUmask(mode_t mask)
        : m_before(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_before); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_before;
};

// Who may read the records is the user's choice, made with chmod on the files: every file the store writes
// takes the data file's read bits, whatever the umask; only a file that did not exist takes the umask's
// default. The guard takes the write bits, and lifting it gives back the owner's.
TEST(Permissions, EveryFileWrittenKeepsTheReadBitsOfTheDataFile)
{
    // One scenario: the umask, the modes the user set, and the expected modes after each command
    // in turn.
    struct Row
    {
        int umask;
        Modes start; // as the user left them: 0 for no file
        Modes afterListing, afterAdd, afterEdit, afterDelete;
    };
    // Example row four: a 0664 data file has read bits 0444; the guard leaves 0444, and the back
    // up gets those read bits plus owner write, 0644.
    const Row rows[] = {
        {022, {0600, 0600}, {0400, 0600}, {0400, 0600}, {0400, 0600}, {0400, 0600}},
        {022, {0640, 0640}, {0440, 0640}, {0440, 0640}, {0440, 0640}, {0440, 0640}},
        {022, {0644, 0644}, {0444, 0644}, {0444, 0644}, {0444, 0644}, {0444, 0644}},
        {022, {0664, 0664}, {0444, 0644}, {0444, 0644}, {0444, 0644}, {0444, 0644}},
        // Only the data file made private: the back up follows it.
        {022, {0600, 0644}, {0400, 0600}, {0400, 0600}, {0400, 0600}, {0400, 0600}},
        // The umask does not decide for files that exist.
        {077, {0644, 0644}, {0444, 0644}, {0444, 0644}, {0444, 0644}, {0444, 0644}},
        {002, {0600, 0600}, {0400, 0600}, {0400, 0600}, {0400, 0600}, {0400, 0600}},
        // No files yet: the first add makes both with the umask's default.
        {022, {}, {}, {0444, 0644}, {0444, 0644}, {0444, 0644}},
        {077, {}, {}, {0400, 0600}, {0400, 0600}, {0400, 0600}},
    };
    // Each row runs once with hard links and once with the layer that copies, and both must give
    // the same modes.
    for (const bool links : {true, false}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(testing::Message() << std::oct << "umask " << row.umask << ", data " << row.start.data
                                            << ", back up " << row.start.backup << (links ? "" : ", copies"));
            // Set before the folder and files are made, so a new file takes this row's umask.
            const ScopedUmask mask(mode_t(row.umask));
            QTemporaryDir dir;
            RecordStore store(dir.path(), links ? nullptr : std::make_shared<NoHardLinks>());
            store.BackupPending = ReminderRecord::True;
            DataFileProtocols protocols(store);
            const QString data = store.dataFilePath(), backup = store.backupFilePath();
            if (row.start.data != 0) {
                writeBytes(data, linesOf({Jan, May}));
                writeBytes(backup, linesOf({Jan}));
                ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), mode_t(row.start.data)), 0);
                ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), mode_t(row.start.backup)), 0);
            }
            const auto modes = [&] { return Modes {permissionsOf(data), permissionsOf(backup)}; };

            const Outcome listed = protocols.runReadProtocol([](int) {});
            // Without a starting file the listing finds no entries, and the first add makes both
            // files.
            EXPECT_EQ(listed.kind, row.start.data ? Outcome::Done : Outcome::NoEntries) << listed.message.toStdString();
            EXPECT_EQ(modes(), row.afterListing) << "listing";
            const Outcome added = protocols.runAddTransaction(Dec);
            EXPECT_EQ(added.kind, Outcome::Done) << added.message.toStdString();
            EXPECT_EQ(modes(), row.afterAdd) << "add";
            // Edits the record now at position 1 with its current value, so the pick matches the
            // file.
            const ReminderRecord first = store.RecordTable(1);
            const Outcome edited = protocols.runEditTransaction(
                1, first, [&] { store.RecordTable(1) = makeRecord("Edited", first.Month, first.Day); });
            EXPECT_EQ(edited.kind, Outcome::Done) << edited.message.toStdString();
            EXPECT_EQ(modes(), row.afterEdit) << "edit";
            const Outcome deleted = protocols.runDeleteTransaction(1, store.RecordTable(1));
            EXPECT_EQ(deleted.kind, Outcome::Done) << deleted.message.toStdString();
            EXPECT_EQ(modes(), row.afterDelete) << "delete";
        }
    }
}

// The recovery's files hold the records too: the damaged file kept aside and the restored data file take the
// damaged data file's read bits, not the back up's.
TEST(Permissions, TheRecoveryKeepsTheReadBitsOfTheDamagedDataFile)
{
    // The damaged file is 0640 and the back up 0644; both the restored data file and the
    // kept-aside copy must end at 0640.
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "links" : "copies");
        const ScopedUmask mask(022);
        QTemporaryDir dir;
        RecordStore store(dir.path(), links ? nullptr : std::make_shared<NoHardLinks>());
        writeBytes(store.dataFilePath(), linesOf({Jan}) + "\"Cut\",3");
        writeBytes(store.backupFilePath(), linesOf({Jan, May}));
        ASSERT_EQ(::chmod(QFile::encodeName(store.dataFilePath()).constData(), 0640), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(store.backupFilePath()).constData(), 0644), 0);
        const auto recovery = store.RestoreBackup();
        ASSERT_TRUE(recovery.restored);
        EXPECT_EQ(readBytes(store.dataFilePath()), linesOf({Jan, May}));
        EXPECT_EQ(permissionsOf(store.dataFilePath()), 0640);
        EXPECT_EQ(permissionsOf(dir.filePath(recovery.damagedCopy)), 0640);
    }
}

} // namespace
