#include "store/DataFileReader.h"

#include "store/FieldReader.h"
#include "store/SystemFileLayer.h"

#include <QDir>

#include <algorithm>
#include <vector>

const QString DataFileReader::DataFileName = QStringLiteral("reminder_data.rem");

namespace {

// The shortest line the editor writes: both texts blank-padded, one-digit numbers, #FALSE#; another writer's may be
// shorter, and the table then grows as it must.
constexpr qsizetype ShortestLine
    = 1 + ReminderRecord::NameWidth + 2 + 3 * 2 + 1 + ReminderRecord::EventWidth + 2 + 2 + 7 + 2;

// The rule every reading follows: records up to the end of the file, the first field that cannot be read, or
// damage; `keep` takes each record while there is `room`, and the ones after it are read on but not kept.
template<typename Keep>
DataFileReader::CountSummary readBy(QByteArrayView bytes, int room, Keep &&keep)
{
    using CountStatus = DataFileReader::CountStatus;
    FieldReader reader(bytes);
    ReminderRecord record;
    DataFileReader::CountSummary summary;
    bool tooMany = false;
    for (;;) {
        switch (reader.readRecord(record)) {
        case FieldReader::RecordResult::Record:
            if (summary.records >= room) {
                tooMany = true;
                break;
            }
            keep(record);
            ++summary.records;
            summary.endOfRecords = reader.position();
            break;
        case FieldReader::RecordResult::EndOfFile:
            summary.status = tooMany ? CountStatus::TooMany : CountStatus::Complete;
            return summary;
        case FieldReader::RecordResult::Unreadable:
            summary.status = CountStatus::StoppedEarly;
            return summary;
        case FieldReader::RecordResult::Damaged:
            summary.status = CountStatus::Damaged;
            return summary;
        }
    }
}

} // namespace

DataFileReader::CountSummary DataFileReader::countIn(QByteArrayView bytes, qint16 &count)
{
    const int room = std::max(0, MaxRecords - int(count));
    const CountSummary summary = readBy(bytes, room, [](const ReminderRecord &) {});
    count = qint16(count + summary.records);
    return summary;
}

void DataFileReader::loadFrom(QByteArrayView bytes, RecordArray &table)
{
    FieldReader reader(bytes);
    for (ReminderRecord &record : table) {
        if (reader.readRecord(record) != FieldReader::RecordResult::Record)
            return;
    }
}

DataFileReader::Reading DataFileReader::readRecords(QByteArrayView bytes)
{
    // One pass where the editor counts and then loads: the reminder reads the whole file at every start and every
    // new day.
    std::vector<ReminderRecord> records;
    records.reserve(std::size_t(std::min<qsizetype>(bytes.size() / ShortestLine + 1, MaxRecords)));
    Reading reading;
    reading.status = readBy(bytes, MaxRecords, [&](const ReminderRecord &record) { records.push_back(record); }).status;
    reading.records.swap(records);
    reading.size = bytes.size();
    return reading;
}

DataFileReader::Reading DataFileReader::readFolder(const QString &folder)
{
    // The file layer's read only opens and reads: the store object, with its writes, recovery and lock, stays out
    // of it.
    SystemFileLayer files;
    const std::optional<QByteArray> bytes = files.readFile(QDir(folder).filePath(DataFileName));
    if (!bytes)
        return {};
    return readRecords(*bytes);
}
