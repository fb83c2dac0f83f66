/*
 * Tests that counting and loading the data file agree on which records it holds. CountRecords and
 * countIn add the complete records they find to the caller's count. They return a status telling
 * whether the bytes ended cleanly (Complete), ended inside a record (Damaged), hit an unreadable
 * field (StoppedEarly), or held more than a 16-bit count allows (TooMany). LoadRecords then fills
 * the 1-based RecordTable from the bytes that were counted, up to the table's size. Further tests
 * cover spellings from other writers, padding and cutting of texts, and a save, count and load
 * round trip.
 */
#include "support/StoreTestSupport.h"

#include "store/StoreError.h"

#include <QDir>

namespace {

using CountStatus = RecordStore::CountStatus;

// Complete record lines used to build test files; Bob's line ends in "#FALSE#" followed by CR LF,
// which several cases below replace or cut.
const QByteArray Ada = makeRecord("Ada Brown", 3, 14, 1950).toLine();
const QByteArray Bob = makeRecord("Bob", 5, 5, 1990, "Party", 0, false).toLine();
const QByteArray Cy = makeRecord("Cy", 12, 31).toLine();

// Uses StoreFolder's temporary folder, its store and its data-file helpers.
class Counting : public StoreFolder
{
};

TEST_F(Counting, AddsToTheCallersCount)
{
    writeGuardedData(Ada + Bob + Cy);
    // Counting adds to the value passed in rather than replacing it: 5 plus three records gives 8.
    qint16 count = 5;
    EXPECT_EQ(store.CountRecords(count), CountStatus::Complete);
    EXPECT_EQ(count, 8);
}

TEST_F(Counting, MissingFileLeavesTheCountAndEmptyFileHoldsNone)
{
    // A missing data file counts as Complete with nothing added, and counting must not create the
    // file.
    qint16 count = 4;
    EXPECT_EQ(store.CountRecords(count), CountStatus::Complete);
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(QFile::exists(data()));

    writeBytes(data(), {});
    count = 0;
    EXPECT_EQ(store.CountRecords(count), CountStatus::Complete);
    EXPECT_EQ(count, 0);
}

// One byte string to count: a label shown on failure, the expected number of records, and the
// expected reason for stopping.
struct CountCase
{
    const char *what;
    QByteArray bytes;
    int records;
    CountStatus status;
};

class CountCases : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(CountCases, CountsCompleteRecordsAndTellsWhyItStopped)
{
    const auto &c = GetParam();
    qint16 count = 0;
    // countIn counts bytes with no file. With count starting at 0, both the caller's count and the
    // summary's own tally must equal the expected records.
    const auto summary = RecordStore::countIn(c.bytes, count);
    EXPECT_EQ(summary.status, c.status) << c.what;
    EXPECT_EQ(count, c.records) << c.what;
    EXPECT_EQ(summary.records, c.records) << c.what;
}

// Damaged cases end inside a record after complete ones. StoppedEarly cases contain a field that
// cannot be read, or bytes after a Ctrl-Z. Trailing blank lines, blanks and a final Ctrl-Z still
// count as Complete, and a last line without CR LF still counts.
INSTANTIATE_TEST_SUITE_P(
    Files, CountCases,
    ::testing::Values(
        CountCase {"cut after the third field with its line end", Ada + "\"Cy\",12,31\r\n", 1, CountStatus::Damaged},
        CountCase {"cut after the third field without a line end", Ada + "\"Cy\",12,31", 1, CountStatus::Damaged},
        CountCase {"cut inside the name", Ada + "\"Cy   ", 1, CountStatus::Damaged},
        CountCase {"cut after a comma", Ada + "\"Cy\",12,", 1, CountStatus::Damaged},
        CountCase {"cut inside the event", Ada + "\"Cy\",12,31,0,\"Part", 1, CountStatus::Damaged},
        // A field that cannot be read ends the count even where the file also ends inside its record.
        CountCase {"unreadable month, then cut", Ada + "\"B\",99999,1", 1, CountStatus::StoppedEarly},
        CountCase {"unreadable month at the very end", Ada + "\"B\",99999", 1, CountStatus::StoppedEarly},
        CountCase {"quoted day, then cut", Ada + "\"B\",5,\"5\",0", 1, CountStatus::StoppedEarly},
        CountCase {"unknown seventh field at the end", Ada + QByteArray(Bob).replace("#FALSE#\r\n", "#FALS"), 1,
                   CountStatus::StoppedEarly},
        CountCase {"last line without its line end", Ada + Bob.chopped(2), 2, CountStatus::Complete},
        CountCase {"month out of range", Ada + QByteArray(Bob).replace(",5,5,", ",70000,5,") + Cy, 1,
                   CountStatus::StoppedEarly},
        CountCase {"letters in the day", Ada + QByteArray(Bob).replace(",5,5,", ",5,x,") + Cy, 1,
                   CountStatus::StoppedEarly},
        CountCase {"unknown seventh field", Ada + QByteArray(Bob).replace("#FALSE#", "#MAYBE#") + Cy, 1,
                   CountStatus::StoppedEarly},
        CountCase {"integer seventh field", Ada + QByteArray(Bob).replace("#FALSE#", "0") + Cy, 3,
                   CountStatus::Complete},
        CountCase {"blank lines, blanks and Ctrl-Z at the end", Ada + "\r\n\r\n   \t\r\n\x1a", 1,
                   CountStatus::Complete},
        CountCase {"Ctrl-Z followed by more bytes", Ada + "\x1a" + Bob, 1, CountStatus::StoppedEarly},
        CountCase {"only blank lines", "\r\n\r\n", 0, CountStatus::Complete}));

// Appends MaxRecords copies of Ada so the count is full. Each tail is then judged: only blanks and
// Ctrl-Z give Complete, more readable records give TooMany, and an unreadable field or a cut
// record gives StoppedEarly or Damaged, even behind further records.
TEST_F(Counting, StopsAtTheMostA16BitCountHoldsAndTellsWhatFollows)
{
    QByteArray full;
    for (int i = 0; i < RecordStore::MaxRecords; ++i)
        full.append(Ada);
    struct After
    {
        QByteArray bytes;
        CountStatus status;
    };
    // What follows the last record that can be counted is read to the end, so that more records are told from a
    // line that cannot be read or a file cut short, even far behind.
    const QByteArray bad = QByteArray(Bob).replace(",5,5,", ",5,x,");
    for (const After &after :
         {After {"\r\n\x1a", CountStatus::Complete}, After {Bob, CountStatus::TooMany},
          After {Bob + Bob + Bob, CountStatus::TooMany}, After {bad, CountStatus::StoppedEarly},
          After {Bob + Bob + bad + Bob, CountStatus::StoppedEarly}, After {"\"Cut\",1", CountStatus::Damaged},
          After {Bob + Bob + "\"Cut\",1", CountStatus::Damaged}}) {
        qint16 count = 0;
        const auto summary = RecordStore::countIn(full + after.bytes, count);
        EXPECT_EQ(summary.status, after.status) << after.bytes.constData();
        EXPECT_EQ(count, RecordStore::MaxRecords);
        EXPECT_EQ(summary.records, RecordStore::MaxRecords);
        // endOfRecords is the byte offset just past the last record counted, which here is the
        // length of the full block.
        EXPECT_EQ(summary.endOfRecords, full.size());
    }

    // The count never passes what 16 bits hold, whatever it started from.
    qint16 count = RecordStore::MaxRecords - 1;
    EXPECT_EQ(RecordStore::countIn(Ada + Bob, count).status, CountStatus::TooMany);
    EXPECT_EQ(count, RecordStore::MaxRecords);
}

TEST_F(Counting, AFileThatCannotBeReadIsAnErrorNotAnEmptyFile)
{
    // A folder under the data file's name makes the read fail. CountRecords must throw StoreError
    // instead of treating it like a missing file, and FileExistsInAppDir must not report the
    // folder as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(RecordStore::DataFileName));
    qint16 count = 0;
    EXPECT_THROW(store.CountRecords(count), StoreError);
    EXPECT_FALSE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.rem")));
}

TEST_F(Counting, FileExistsInAppDirIgnoresTheReadOnlyMark)
{
    EXPECT_FALSE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.rem")));
    // The guarded data file still counts as existing. The name is accepted with or without a
    // leading backslash.
    writeGuardedData(Ada);
    EXPECT_TRUE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.rem")));
    EXPECT_TRUE(store.FileExistsInAppDir(QStringLiteral("reminder_data.rem")));
    EXPECT_FALSE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.bak")));
}

TEST_F(Counting, LoadFillsTheTableInFileOrderFromTheFileAsCounted)
{
    // The seventh field as an integer is read alike by counting and loading.
    writeGuardedData(Ada + QByteArray(Bob).replace("#FALSE#", "3") + Cy);
    qint16 count = 0;
    ASSERT_EQ(store.CountRecords(count), CountStatus::Complete);
    ASSERT_EQ(count, 3);
    // Loading reads the bytes that were counted: a file changed in between cannot fill the table with records
    // the count did not see.
    writeGuardedData(Cy);
    store.RecordTable.resize(count);
    store.LoadRecords();
    EXPECT_EQ(store.RecordTable(1), makeRecord("Ada Brown", 3, 14, 1950));
    EXPECT_EQ(store.RecordTable(2), makeRecord("Bob", 5, 5, 1990, "Party", 0, true));
    EXPECT_EQ(store.RecordTable(3), makeRecord("Cy", 12, 31));
    // RecordTable is indexed from 1 to its size; 0 and size plus 1 throw std::out_of_range.
    EXPECT_THROW(store.RecordTable(4), std::out_of_range);
    EXPECT_THROW(store.RecordTable(0), std::out_of_range);
}

TEST_F(Counting, LoadStopsWhenTheTableIsFullOrTheRecordsEnd)
{
    // Cy's day becomes "x", so counting stops early after Ada and Bob.
    writeGuardedData(Ada + Bob + QByteArray(Cy).replace(",12,31,", ",12,x,"));
    qint16 count = 0;
    ASSERT_EQ(store.CountRecords(count), CountStatus::StoppedEarly);
    // With a table of one slot, only Ada is loaded, even though two records were counted.
    store.RecordTable.resize(1);
    store.LoadRecords();
    EXPECT_EQ(store.RecordTable(1), makeRecord("Ada Brown", 3, 14, 1950));

    // A table larger than the count keeps fresh records past the last record read.
    store.RecordTable.resize(3);
    store.LoadRecords();
    EXPECT_EQ(store.RecordTable(2), makeRecord("Bob", 5, 5, 1990, "Party", 0, false));
    // Only two records could be read, so the third slot keeps a default-constructed record.
    EXPECT_EQ(store.RecordTable(3), ReminderRecord());
}

TEST_F(Counting, ShortAndLongTextFromOtherWritersIsPaddedOrCut)
{
    // Texts from another writer: a name shorter than the field, an event longer than it, and an
    // unquoted name with a trailing blank before its comma.
    writeGuardedData("\"Al\",1,2,0,\"An event text that is far too long\",-1,#TRUE#\r\n"
                     "Unquoted name ,1,3,0,Tea,-1,#TRUE#\r\n");
    qint16 count = 0;
    ASSERT_EQ(store.CountRecords(count), CountStatus::Complete);
    ASSERT_EQ(count, 2);
    store.RecordTable.resize(count);
    store.LoadRecords();
    EXPECT_EQ(store.RecordTable(1).nameBytes(), QByteArrayView("Al                            "));
    // The event is cut to its first 25 bytes, and names are padded with blanks to the full name
    // width.
    EXPECT_EQ(store.RecordTable(1).eventBytes(), QByteArrayView("An event text that is far"));
    EXPECT_EQ(store.RecordTable(2).nameBytes(), QByteArrayView("Unquoted name                 "));
}

// One record line in another writer's spelling, with a label for failure messages.
struct Spelling
{
    const char *what;
    QByteArray line;
};

class OtherSpellings : public ::testing::TestWithParam<Spelling>
{
};

// Other writers spell the same record in other ways; each reads as the line this program writes.
TEST_P(OtherSpellings, ReadAsTheRecordTheyHold)
{
    // Cy follows each spelling to check that the reader finds the next record after it. Exactly
    // two records must come out.
    const auto records = recordsIn(GetParam().line + Cy);
    ASSERT_EQ(records.size(), 2u) << GetParam().what;
    EXPECT_EQ(records[0], makeRecord("Bob", 5, 5, 1990, "Party", 0, false)) << GetParam().what;
    EXPECT_EQ(records[1], makeRecord("Cy", 12, 31)) << GetParam().what;
}

// Each line must read as Bob's record. Examples: "199D1" is 199 times 10 to the 1, giving 1990;
// "-0" and an empty field read as 0; a comma instead of a line end closes the record before Cy.
INSTANTIATE_TEST_SUITE_P(
    Lines, OtherSpellings,
    ::testing::Values(Spelling {"as written", Bob},
                      Spelling {"short texts", "\"Bob\",5,5,1990,\"Party\",0,#FALSE#\r\n"},
                      Spelling {"line feed only", QByteArray(Bob).replace("\r\n", "\n")},
                      Spelling {"blanks around the fields", " \"Bob\" , 5 ,5,\t1990 ,  \"Party\",0 ,#FALSE#  \r\n"},
                      Spelling {"numbers with sign, point and exponent",
                                "\"Bob\",+5,5.0,199D1,\"Party\",-0,#FALSE#\r\n"},
                      Spelling {"leading zeros",
                                "\"Bob\",0005,000000000000000000000000000000000000000000000000000000000000000"
                                "0000000005,01990,\"Party\",00,#FALSE#\r\n"},
                      Spelling {"seventh field as an integer", "\"Bob\",5,5,1990,\"Party\",0,0\r\n"},
                      Spelling {"no line end before the next", "\"Bob\",5,5,1990,\"Party\",0,#FALSE#,"},
                      Spelling {"unquoted texts and an empty field for 0", "Bob,5,5,1990,Party,,#FALSE#\r\n"}));

// Covers a name with leading blanks, one exactly thirty characters long, and a negative year.
TEST_F(Counting, SaveThenCountAndLoadGivesTheSameRecords)
{
    const std::vector<ReminderRecord> records
        = {makeRecord("Ada Brown", 3, 14, 1950), makeRecord("  Lead blanks", 2, 28, 0, "", 0, false),
           makeRecord("Exactly thirty characters long", 7, 4, -5)};
    store.RecordTable.resize(3);
    for (int k = 1; k <= 3; ++k)
        store.RecordTable(k) = records[std::size_t(k - 1)];
    store.SaveRecords(3);

    // Emptying the table first means every loaded value comes from the saved file.
    store.RecordTable.resize(0);
    qint16 count = 0;
    ASSERT_EQ(store.CountRecords(count), CountStatus::Complete);
    ASSERT_EQ(count, 3);
    store.RecordTable.resize(count);
    store.LoadRecords();
    EXPECT_EQ(std::vector<ReminderRecord>(store.RecordTable.begin(), store.RecordTable.end()), records);
}

} // namespace
