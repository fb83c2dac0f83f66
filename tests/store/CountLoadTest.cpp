#include "StoreTestSupport.h"

#include "store/StoreError.h"

#include <QDir>

namespace {

using CountStatus = RecordStore::CountStatus;

const QByteArray Ada = makeRecord("Ada Brown", 3, 14, 1950).toLine();
const QByteArray Bob = makeRecord("Bob", 5, 5, 1990, "Party", 0, false).toLine();
const QByteArray Cy = makeRecord("Cy", 12, 31).toLine();

class Counting : public StoreFolder
{
};

TEST_F(Counting, AddsToTheCallersCount)
{
    writeGuardedData(Ada + Bob + Cy);
    qint16 count = 5;
    EXPECT_EQ(store.CountRecords(count), CountStatus::Complete);
    EXPECT_EQ(count, 8);
}

TEST_F(Counting, MissingFileLeavesTheCountAndEmptyFileHoldsNone)
{
    qint16 count = 4;
    EXPECT_EQ(store.CountRecords(count), CountStatus::Complete);
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(QFile::exists(data()));

    writeBytes(data(), {});
    count = 0;
    EXPECT_EQ(store.CountRecords(count), CountStatus::Complete);
    EXPECT_EQ(count, 0);
}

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
    EXPECT_EQ(RecordStore::countIn(c.bytes, count).status, c.status) << c.what;
    EXPECT_EQ(count, c.records) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CountCases,
    ::testing::Values(
        CountCase {"cut after the third field with its line end", Ada + "\"Cy\",12,31\r\n", 1, CountStatus::Damaged},
        CountCase {"cut after the third field without a line end", Ada + "\"Cy\",12,31", 1, CountStatus::Damaged},
        CountCase {"cut inside the name", Ada + "\"Cy   ", 1, CountStatus::Damaged},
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

TEST_F(Counting, StopsAtTheMostA16BitCountHolds)
{
    QByteArray bytes;
    for (int i = 0; i < RecordStore::MaxRecords; ++i)
        bytes.append(Ada);
    qint16 count = 0;
    EXPECT_EQ(RecordStore::countIn(bytes, count).status, CountStatus::Complete);
    EXPECT_EQ(count, RecordStore::MaxRecords);

    bytes.append(Bob);
    count = 0;
    EXPECT_EQ(RecordStore::countIn(bytes, count).status, CountStatus::StoppedEarly);
    EXPECT_EQ(count, RecordStore::MaxRecords);
}

TEST_F(Counting, AFileThatCannotBeReadIsAnErrorNotAnEmptyFile)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(RecordStore::DataFileName));
    qint16 count = 0;
    EXPECT_THROW(store.CountRecords(count), StoreError);
    EXPECT_FALSE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.rem")));
}

TEST_F(Counting, FileExistsInAppDirIgnoresTheReadOnlyMark)
{
    EXPECT_FALSE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.rem")));
    writeGuardedData(Ada);
    EXPECT_TRUE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.rem")));
    EXPECT_TRUE(store.FileExistsInAppDir(QStringLiteral("reminder_data.rem")));
    EXPECT_FALSE(store.FileExistsInAppDir(QStringLiteral("\\reminder_data.bak")));
}

TEST_F(Counting, LoadFillsTheTableInFileOrderAndBothReadersAgree)
{
    // The seventh field as an integer is read alike by counting and loading.
    writeGuardedData(Ada + QByteArray(Bob).replace("#FALSE#", "3") + Cy);
    qint16 count = 0;
    ASSERT_EQ(store.CountRecords(count), CountStatus::Complete);
    ASSERT_EQ(count, 3);
    store.RecordTable.resize(count);
    store.LoadRecords();
    EXPECT_EQ(store.RecordTable(1), makeRecord("Ada Brown", 3, 14, 1950));
    EXPECT_EQ(store.RecordTable(2), makeRecord("Bob", 5, 5, 1990, "Party", 0, true));
    EXPECT_EQ(store.RecordTable(3), makeRecord("Cy", 12, 31));
    EXPECT_THROW(store.RecordTable(4), std::out_of_range);
    EXPECT_THROW(store.RecordTable(0), std::out_of_range);
}

TEST_F(Counting, ShortAndLongTextFromOtherWritersIsPaddedOrCut)
{
    writeGuardedData("\"Al\",1,2,0,\"An event text that is far too long\",-1,#TRUE#\r\n"
                     "Unquoted name ,1,3,0,Tea,-1,#TRUE#\r\n");
    store.RecordTable.resize(2);
    store.LoadRecords();
    EXPECT_EQ(store.RecordTable(1).nameBytes(), QByteArrayView("Al                            "));
    EXPECT_EQ(store.RecordTable(1).eventBytes(), QByteArrayView("An event text that is far"));
    EXPECT_EQ(store.RecordTable(2).nameBytes(), QByteArrayView("Unquoted name                 "));
}

TEST_F(Counting, SaveThenCountAndLoadGivesTheSameRecords)
{
    const std::vector<ReminderRecord> records
        = {makeRecord("Ada Brown", 3, 14, 1950), makeRecord("  Lead blanks", 2, 28, 0, "", 0, false),
           makeRecord("Exactly thirty characters long", 7, 4, -5)};
    store.RecordTable.resize(3);
    for (int k = 1; k <= 3; ++k)
        store.RecordTable(k) = records[std::size_t(k - 1)];
    store.SaveRecords(3);

    store.RecordTable.resize(0);
    qint16 count = 0;
    ASSERT_EQ(store.CountRecords(count), CountStatus::Complete);
    ASSERT_EQ(count, 3);
    store.RecordTable.resize(count);
    store.LoadRecords();
    EXPECT_EQ(std::vector<ReminderRecord>(store.RecordTable.begin(), store.RecordTable.end()), records);
}

} // namespace
