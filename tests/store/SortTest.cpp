/*
 * Tests ReminderRecord::dateKey and RecordStore::SortRecordsByDate, which orders the first count
 * entries of the store's table by that key. Each sort runs on a fresh store whose table is filled
 * from a vector and copied back out. On random tables the result must match referenceBubbleSort
 * entry for entry, ties included.
 */
#include "support/StoreTestSupport.h"

#include "support/ReferenceBubbleSort.h"

#include <QDir>

#include <random>

namespace {

std::vector<ReminderRecord> sorted(std::vector<ReminderRecord> records, int count, bool reference)
{
    RecordStore store(QDir::tempPath());
    // The table is indexed from 1, so vector entry i goes to slot i + 1.
    store.RecordTable.resize(int(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
        store.RecordTable(int(i) + 1) = records[i];
    if (reference)
        referenceBubbleSort(store, count);
    else
        store.SortRecordsByDate(qint16(count));
    return {store.RecordTable.begin(), store.RecordTable.end()};
}

TEST(SortByDate, KeyIsTheDayOfA365DayYear)
{
    EXPECT_EQ(makeRecord("a", 1, 31).dateKey(), 31);
    // The key adds the days of the months before to the day: February 1 gives 31 + 1 = 32.
    EXPECT_EQ(makeRecord("a", 2, 1).dateKey(), 32);
    EXPECT_EQ(makeRecord("a", 2, 28).dateKey(), 59);
    EXPECT_EQ(makeRecord("a", 3, 1).dateKey(), 60);
    EXPECT_EQ(makeRecord("a", 12, 31).dateKey(), 366);
    // A month outside 1..12 adds nothing, so the key is the day alone.
    EXPECT_EQ(makeRecord("a", 13, 5).dateKey(), 5);
    EXPECT_EQ(makeRecord("a", -1, 5).dateKey(), 5);
    EXPECT_EQ(makeRecord("a", 12, 32767).dateKey(), 335 + 32767); // no 16-bit overflow
}

TEST(SortByDate, AscendingAndStable)
{
    const auto march = makeRecord("March", 3, 1), february = makeRecord("February", 2, 28),
               january = makeRecord("January", 1, 31);
    EXPECT_EQ(sorted({march, february, january}, 3, false), (std::vector {january, february, march}));

    const auto older = makeRecord("Same", 5, 5, 1950), younger = makeRecord("Same", 5, 5, 1990);
    // Both Same records tie on May 5, and the younger one stays ahead because it came first.
    EXPECT_EQ(sorted({younger, march, older}, 3, false), (std::vector {march, younger, older}));
}

TEST(SortByDate, OnlyTheFirstCountEntriesMove)
{
    const auto a = makeRecord("A", 9, 9), b = makeRecord("B", 1, 1), c = makeRecord("C", 2, 2);
    // With count 2 only A and B are ordered; a count of 1 or 0 leaves the table as it was.
    EXPECT_EQ(sorted({a, b, c}, 2, false), (std::vector {b, a, c}));
    EXPECT_EQ(sorted({a, b, c}, 1, false), (std::vector {a, b, c}));
    EXPECT_EQ(sorted({a, b, c}, 0, false), (std::vector {a, b, c}));
}

TEST(SortByDate, SameOrderAsTheBubbleSortOnRandomTables)
{
    // A fixed seed makes every run see the same tables.
    std::mt19937 random(20261213);
    const auto randomRecord = [&](int serial) {
        // Few distinct dates, so that many records tie; months outside 1..12 now and then.
        auto record = makeRecord("", int(random() % 14), int(random() % 4) + 1);
        record.setNameBytes(QByteArray::number(serial));
        return record;
    };
    for (int round = 0; round < 60; ++round) {
        std::vector<ReminderRecord> records;
        // Every fifth round a table may hold up to 2999 records, the others up to 199; an empty
        // table is possible too.
        const int size = int(random() % (round % 5 == 0 ? 3000 : 200));
        for (int i = 0; i < size; ++i)
            records.push_back(randomRecord(i));
        // Tables as the changes leave them too, which take shorter ways: in order, then one record added at the
        // end (an add) or one changed in place (an edit).
        if (round % 3 != 0 && size > 0) {
            records = sorted(records, size, true);
            if (round % 3 == 1)
                records.push_back(randomRecord(size));
            else
                records[random() % records.size()] = randomRecord(size);
        }
        const int count = int(records.size());
        EXPECT_EQ(sorted(records, count, false), sorted(records, count, true)) << "round " << round;
    }
}

} // namespace
