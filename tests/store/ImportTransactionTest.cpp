/*
 * Tests the import transaction. It reads the data file, hands the plan callback the number of
 * records it found, and merges the records the plan returns into the file in date order. The
 * previous file becomes the back up, and the data file's read-only mode is kept. When the file
 * cannot be changed without loss, the import refuses and leaves every file as it was. The fixture
 * wraps the call and records the count the plan received, and state() snapshots the folder so a
 * test can prove nothing was touched.
 */
#include "support/StoreTestSupport.h"

#include "store/DataFileProtocols.h"

#include <QFileInfo>

#include <algorithm>
#include <random>

#include <sys/stat.h>

// Named: the sanitizer build compiles a test binary's files as one, where another file's helpers are seen.
namespace import_transaction_test {

using Outcome = DataFileProtocols::Outcome;

class ImportTransaction : public StoreFolder
{
protected:
    // Runs the import with `added` as the plan's answer; `seen` gets the count the plan was given (-1: not asked).
    Outcome import(const std::vector<ReminderRecord> &added, const std::function<void()> &whilePlanning = {})
    {
        // Reset on each run, so a refusal made before planning leaves -1; the refusal cases read
        // this as "the plan was never asked".
        seen = -1;
        DataFileProtocols protocols(store);
        // whilePlanning runs inside the plan, between the transaction's read and its write, which
        // lets a test change the file at exactly that moment.
        return protocols.runImportTransaction([&](int count) {
            seen = count;
            if (whilePlanning)
                whilePlanning();
            return added;
        });
    }

    // What a failure or a plan with nothing to add must leave: the bytes, the mode and the time of every file.
    QStringList state() const
    {
        // One line per file: name, permission bits, modification time in milliseconds and the
        // contents in hex. A rewrite, a changed mode or a changed time all make two snapshots
        // differ.
        QStringList facts;
        for (const QString &name : folderNames()) {
            const QFileInfo info(dir.filePath(name));
            facts.append(QStringLiteral("%1 %2 %3 %4")
                             .arg(name)
                             .arg(int(info.permissions()))
                             .arg(info.lastModified().toMSecsSinceEpoch())
                             .arg(QString::fromLatin1(readBytes(info.filePath()).toHex())));
        }
        return facts;
    }

    int seen = -1;
};

const ReminderRecord Jan = makeRecord("Jan", 1, 5);
const ReminderRecord Jul = makeRecord("Jul", 7, 7, 1980, "Anniversary");
const ReminderRecord Dec = makeRecord("Dec", 12, 1);

TEST_F(ImportTransaction, AddsTheRecordsSortedAndTheBackUpIsTheFileBefore)
{
    // Written by another program: not in order, and private.
    const QByteArray before = linesOf({Dec, Jan});
    writeGuardedData(before);
    // Owner-read-only mode 0400, which must survive the rewrite unchanged.
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0400), 0);
    writeBytes(backup(), "an older back up\r\n");
    const ReminderRecord Jan2 = makeRecord("Jan two", 1, 5, 0, "Other");
    // Worked example: the file holds Dec and Jan, so the plan sees 2 records. Jan2 shares Jan's
    // date of 1/5 and goes after it, Feb and Jul come next, and Dec ends the file.
    const Outcome outcome = import({Jul, Jan2, makeRecord("Feb", 2, 28)});
    EXPECT_EQ(outcome.kind, Outcome::Done) << outcome.message.toStdString();
    EXPECT_EQ(outcome.message, QString());
    EXPECT_EQ(seen, 2);
    // The stable order: the new record of a day goes after the file's.
    EXPECT_EQ(readBytes(data()), linesOf({Jan, Jan2, makeRecord("Feb", 2, 28), Jul, Dec}));
    // The older back up is replaced by the file exactly as it was before the import.
    EXPECT_EQ(readBytes(backup()), before);
    EXPECT_TRUE(isReadOnly(data()));
    struct stat mode;
    ASSERT_EQ(::stat(QFile::encodeName(data()).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0400u) << "the data file's read permissions are the user's choice";
    EXPECT_EQ(store.BackupPending, 0);
    // Only the back up and the data file remain in the folder.
    EXPECT_EQ(folderNames(), (QStringList {RecordStore::BackupFileName, RecordStore::DataFileName}));
}

TEST_F(ImportTransaction, NewRecordsJoinAnOrderedFileAsTheStoresSortOfTheWholeTableWouldPutThem)
{
    // Few days, so that most records share their day with others of the file and of the import; the names tell
    // the records apart, so that an order of equal days that differs shows.
    std::mt19937 random(7);
    const auto someRecords = [&](const char *prefix, int n) {
        std::vector<ReminderRecord> records;
        for (int i = 0; i < n; ++i) {
            const QByteArray name = prefix + QByteArray::number(i);
            // Months and days both range from 1 to 3, so the 30 old records and the new ones share
            // only nine dates.
            records.push_back(makeRecord(name.constData(), int(random() % 3) + 1, int(random() % 3) + 1));
        }
        return records;
    };
    // Forty new records is more than the thirty already in the file.
    for (const int added : {1, 2, 7, 40}) {
        SCOPED_TRACE(added);
        // The file as the editor leaves it: in the store's order.
        RecordStore sorter(dir.path());
        const std::vector<ReminderRecord> file = someRecords("Old ", 30);
        sorter.RecordTable.resize(int(file.size()));
        std::copy(file.begin(), file.end(), sorter.RecordTable.begin());
        // Builds the file as the editor would leave it: the old records in the store's own sort
        // order.
        sorter.SortRecordsByDate(qint16(file.size()));
        QByteArray before;
        for (const ReminderRecord &record : sorter.RecordTable)
            record.appendLine(before);
        writeGuardedData(before);

        // What the store's sort makes of the file's records with the new ones after them.
        const std::vector<ReminderRecord> imported = someRecords("New ", added);
        for (const ReminderRecord &record : imported)
            sorter.RecordTable.append(record);
        // The expected file is what the store's sort gives for the file's records with the new
        // ones appended after them.
        sorter.SortRecordsByDate(qint16(sorter.RecordTable.count()));
        QByteArray expected;
        for (const ReminderRecord &record : sorter.RecordTable)
            record.appendLine(expected);

        EXPECT_EQ(import(imported).kind, Outcome::Done);
        EXPECT_EQ(readBytes(data()), expected);
    }
}

TEST_F(ImportTransaction, WithoutADataFileMakesOne)
{
    EXPECT_EQ(import({Dec, Jan}).kind, Outcome::Done);
    // With no data file, the plan is given 0 and the new file is written sorted. No back up is
    // made, because there was nothing before.
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(readBytes(data()), linesOf({Jan, Dec}));
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_EQ(folderNames(), QStringList {RecordStore::DataFileName});
}

TEST_F(ImportTransaction, NothingToAddTouchesNothing)
{
    writeGuardedData(linesOf({Jan}));
    writeBytes(backup(), linesOf({Dec}));
    const QStringList before = state();
    EXPECT_EQ(import({}).kind, Outcome::Done);
    // An empty plan is still asked, with the file's one record, but no file is rewritten and no
    // time changes.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(state(), before);
}

TEST_F(ImportTransaction, RefusesAFileItCannotChangeSafelyAndLeavesBothFilesAsTheyWere)
{
    // tooMany holds MaxRecords + 1 lines. full holds MaxRecords - 1, which the message gives as
    // 32766; adding the two planned records would make 32768, one over the 32767 limit.
    QByteArray tooMany;
    for (int i = 0; i <= RecordStore::MaxRecords; ++i)
        Jan.appendLine(tooMany);
    QByteArray full;
    for (int i = 0; i < RecordStore::MaxRecords - 1; ++i)
        Jan.appendLine(full);
    struct Case
    {
        const char *what;
        QByteArray file;
        const char *message;
        // Whether the plan must be called. A damaged, unreadable or over-full file is refused
        // before any planning.
        bool planned;
        std::function<void(const QString &data)> whilePlanning = {};
    };
    const Case cases[] = {
        {"damaged", linesOf({Jan}) + "\"Cut\",1,",
         "The data file reminder_data.rem is damaged: it ends inside a record. Nothing was saved. Please start the "
         "editor, which puts the back up in its place, then import again.",
         false},
        {"unreadable", linesOf({Jan}) + "\"Bad\",x,1,0,\"B\",0,#TRUE#\r\n",
         "The data file reminder_data.rem holds a line that cannot be read after its first record. Nothing was saved, "
         "so that no record is lost. Please check the file with a text editor.",
         false},
        {"too many", tooMany,
         "The data file reminder_data.rem holds more records than the Editor can handle (32767 at most). Nothing was "
         "saved, so that no record is lost.",
         false},
        {"full after the import", full,
         "The data file holds 32766 records, and with the 2 to add it would hold more than the 32767 it can hold. "
         "Nothing was saved.",
         true},
        {"changed while planning", linesOf({Jan}),
         "The data file reminder_data.rem was changed by another program while the import waited. Nothing was saved: "
         "please import again.",
         true,
         [](const QString &data) {
             // The file is rewritten during planning, as another program could do, and left
             // read-only like a guarded file.
             writeBytes(data, linesOf({Jan, Dec}));
             setWritable(data, false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeGuardedData(c.file);
        writeBytes(backup(), "the back up\r\n");
        QStringList before = state();
        const Outcome outcome = import({Jul, Dec}, [&] {
            if (c.whilePlanning) {
                c.whilePlanning(data());
                // The snapshot is retaken after that change, so the check is that the import
                // itself wrote nothing once it saw the file had changed.
                before = state();
            }
        });
        EXPECT_EQ(outcome.kind, Outcome::Failed);
        EXPECT_EQ(outcome.message, QString::fromUtf8(c.message));
        EXPECT_EQ(seen >= 0, c.planned);
        EXPECT_EQ(state(), before);
        // Every refusal leaves the data file read-only.
        EXPECT_TRUE(isReadOnly(data()));
    }
}

TEST_F(ImportTransaction, ARecordHoldingADoubleQuoteIsRefused)
{
    writeGuardedData(linesOf({Jan}));
    const QStringList before = state();
    // The field reader ends quoted text at the next quote, so a name holding one could not be read
    // back whole.
    const Outcome outcome = import({makeRecord("Bob \"B\"", 3, 3)});
    EXPECT_EQ(outcome.kind, Outcome::Failed);
    EXPECT_EQ(outcome.message,
              QStringLiteral("A name or an event cannot hold a double quote (\"). Nothing was saved."));
    EXPECT_EQ(state(), before);
}

} // namespace import_transaction_test
