/*
 * Helpers shared by the store tests: reading and writing files while managing their write bits,
 * building records field by field, and turning records into lines and back. It also provides a
 * StoreFolder fixture whose store lives in a scratch folder.
 */
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>

// Lets GoogleTest show a record as its file line when an expectation fails.
void PrintTo(const ReminderRecord &record, std::ostream *out)
{
    PrintTo(record.toLine(), out);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // An existing file may have lost its write bits, so the owner's bit is restored before the
    // file is truncated.
    if (QFile::exists(path))
        setWritable(path, true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool isWritable(const QString &path)
{
    // True when any of owner, group or other may write.
    return QFile::permissions(path) & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

void setWritable(const QString &path, bool writable)
{
    auto permissions = QFile::permissions(path);
    // Granting adds the owner's write bit only, while refusing clears every write bit.
    if (writable)
        permissions |= QFileDevice::WriteOwner;
    else
        permissions
            &= ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    QFile::setPermissions(path, permissions);
}

ReminderRecord makeRecord(const char *name, int month, int day, int year, const char *event, int everyYear,
                          bool twoWeeks)
{
    ReminderRecord record;
    record.setNameBytes(name);
    // The ints are narrowed to qint16, so values outside its range do not keep their value.
    record.Month = qint16(month);
    record.Day = qint16(day);
    record.Year = qint16(year);
    record.setEventBytes(event);
    record.EveryYear = qint16(everyYear);
    record.TwoWeeks = twoWeeks;
    return record;
}

QByteArray linesOf(std::initializer_list<ReminderRecord> records)
{
    QByteArray out;
    for (const auto &record : records)
        record.appendLine(out);
    return out;
}

std::vector<ReminderRecord> recordsIn(const QByteArray &bytes)
{
    RecordArray table;
    qint16 count = 0;
    // The count found is dropped and only the parsed table is kept; a Damaged status fails the
    // calling test.
    EXPECT_NE(RecordStore::countIn(bytes, count, &table).status, RecordStore::CountStatus::Damaged);
    return {table.begin(), table.end()};
}

StoreFolder::StoreFolder()
    : store(dir.path())
{
    store.BackupPending = ReminderRecord::True;
}

void StoreFolder::writeGuardedData(const QByteArray &bytes)
{
    writeBytes(data(), bytes);
    // The data file ends without write bits, as a file the user cannot change.
    setWritable(data(), false);
}

QStringList StoreFolder::folderNames() const
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}
