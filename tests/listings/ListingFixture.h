#pragma once

#include "../shell/ShellFixture.h"
#include "support/StoreTestSupport.h"

#include <QDate>

// A started program on a folder of its own, with the data file written as the program leaves it: read-only.
class ListingFixture : public ShellFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(program.start()); }

    QString data() const { return program.store.dataFilePath(); }
    QString backup() const { return program.store.backupFilePath(); }
    void writeGuardedData(const QByteArray &bytes)
    {
        writeBytes(data(), bytes);
        setWritable(data(), false);
    }
    // Counted from the year the command runs in, as the listings count it.
    static QString age(int year) { return QString::number(QDate::currentDate().year() - year); }

    // A file that ends in a line the editor cannot read, after `first`.
    static QByteArray withUnreadableLine(const QByteArray &first)
    {
        return first + "\"Bad\",99999,1,0,\"x\",-1,#TRUE#\r\n";
    }
    // One record more than the editor holds, all of them with a year.
    static QByteArray tooManyRecords()
    {
        QByteArray bytes;
        const ReminderRecord record = makeRecord("Many", 7, 7, 2000, "Party");
        for (int i = 0; i <= RecordStore::MaxRecords; ++i)
            record.appendLine(bytes);
        return bytes;
    }

    const ReminderRecord May = makeRecord("May", 5, 5, 1950, "Party", -1, true);
    const ReminderRecord Jan = makeRecord("  Jan", 1, 10, 0, "Birthday", 0, false);
};
