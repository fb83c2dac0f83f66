// Outside bytes into the record reader: whatever a data file holds, reading it must not crash, counting and
// loading must agree, and every record that can be stored must read back as it was written.
#include "store/FieldReader.h"
#include "store/RecordStore.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    qint16 count = 0;
    RecordArray table;
    const auto summary = RecordStore::countIn(bytes, count, &table);
    if (table.count() != count || summary.endOfRecords > bytes.size())
        std::abort();

    // The loader reads the same records as the counter.
    FieldReader loader(bytes);
    for (const ReminderRecord &counted : table) {
        ReminderRecord loaded;
        if (loader.readRecord(loaded) != FieldReader::RecordResult::Record || !(loaded == counted))
            std::abort();
    }

    QByteArray lines;
    bool storable = true;
    for (const ReminderRecord &record : table) {
        storable = storable && RecordStore::storable(record);
        record.appendLine(lines);
    }
    if (storable) {
        qint16 again = 0;
        RecordArray back;
        if (RecordStore::countIn(lines, again, &back).status != RecordStore::CountStatus::Complete || again != count)
            std::abort();
        for (int k = 1; k <= count; ++k) {
            if (!(back(k) == table(k)))
                std::abort();
        }
    }

    // The plain field syntax, as the settings file reads it.
    FieldReader fields(bytes);
    FieldReader::Field field;
    while (fields.nextField(field)) {
        (void)FieldReader::toNumber(field.text);
        (void)FieldReader::toFlag(field);
    }
    return 0;
}
