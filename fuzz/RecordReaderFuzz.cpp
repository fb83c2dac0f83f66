// Outside bytes into the record reader. Whatever a data file holds, counting and loading, and the one-pass reading,
// must not crash, and must give what a second reading, written out here from the reading rules alone, gives: the
// same status, the same records, the same end of the last record. Every record that can be stored must read back as
// it was written.
#include "store/DataFileReader.h"
#include "store/FieldReader.h"
#include "store/FileLayer.h"
#include "store/RecordStore.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The data file, held in memory: counting and loading only look at it and read it.
class OneFileInMemory : public FileLayer
{
public:
    QByteArray bytes;

    Kind kind(const QString &) override { return Kind::File; }
    QString resolve(const QString &path) override { return path; }
    std::optional<QByteArray> readFile(const QString &) override { return bytes; }
    bool writeNewFile(const QString &, const QByteArray &, std::optional<Attributes>) override { std::abort(); }
    LinkResult hardLink(const QString &, const QString &) override { std::abort(); }
    Facts facts(const QString &) override { std::abort(); }
    void appendToFile(const QString &, const QByteArray &) override { std::abort(); }
    void truncateFile(const QString &, qsizetype) override { std::abort(); }
    void rename(const QString &, const QString &) override { std::abort(); }
    void remove(const QString &) override { std::abort(); }
    bool isWritable(const QString &) override { std::abort(); }
    void setWritable(const QString &, bool) override { std::abort(); }
    void setPermissions(const QString &, int) override { std::abort(); }
    void syncDirectory(const QString &) override { std::abort(); }
    QStringList namesStartingWith(const QString &, const QString &) override { std::abort(); }
};

// The second reading. Its rules:
// - Before each record, blanks (space, tab) and line ends (CR, LF) are passed over. When nothing is left, the
//   file is read to its end. A Ctrl-Z ends the file too when only blanks, line ends and Ctrl-Z follow it; when
//   anything else follows, those bytes are no record and the reading stops there.
// - A record is seven fields in this order: Name, Month, Day, Year, Event, EveryYear, TwoWeeks.
// - A field begins after its leading blanks. When it begins with a double quote, it holds the bytes up to the
//   next double quote (line ends included; the rest of the file when no quote follows), and whatever comes
//   after that quote up to the field's end is passed over. Otherwise it holds the bytes up to its end, without
//   trailing blanks. A field ends at a comma, CR, LF or CR LF, which it takes with it, or at the end of the file.
// - Name and Event are text, padded with blanks or cut to 30 and 25 bytes. Month, Day, Year and EveryYear are
//   16-bit integers: an unquoted field that is empty (0) or a decimal number (optional sign, digits with at most
//   one point, an optional exponent E or D with optional sign and digits) rounded half to even into
//   -32768..32767. TwoWeeks is #TRUE#, #FALSE# or such an integer (non-zero is true), unquoted.
// - Each field is judged as it is read. A field that cannot be read as its kind stops the reading at its record.
//   A field due when no byte is left (every field before it read) means the file ends inside the record: damage.
// - Records after the first 32767 are read on but not kept: when the file reads to its end, it holds too many.
namespace second {

enum class End { Complete, Unreadable, TooMany, Damaged };

struct Reading
{
    std::vector<ReminderRecord> records;
    End end = End::Complete;
    std::size_t endOfRecords = 0;
};

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

bool lineEnd(char c)
{
    return c == '\r' || c == '\n';
}

struct Text
{
    std::string_view bytes;
    bool quoted = false;
};

class Cursor
{
public:
    explicit Cursor(std::string_view file)
        : m_file(file)
    {
    }

    std::size_t at() const { return m_at; }

    // True when a record follows; `unreadable` tells a Ctrl-Z with bytes after it.
    bool recordFollows(bool &unreadable)
    {
        unreadable = false;
        while (m_at < m_file.size() && (blank(m_file[m_at]) || lineEnd(m_file[m_at])))
            ++m_at;
        if (m_at == m_file.size())
            return false;
        if (m_file[m_at] != '\x1a')
            return true;
        for (std::size_t i = m_at; i < m_file.size(); ++i) {
            const char c = m_file[i];
            if (!blank(c) && !lineEnd(c) && c != '\x1a')
                unreadable = true;
        }
        return false;
    }

    std::optional<Text> field()
    {
        while (m_at < m_file.size() && blank(m_file[m_at]))
            ++m_at;
        if (m_at == m_file.size())
            return std::nullopt;
        Text text;
        std::size_t stop;
        if (m_file[m_at] == '"') {
            text.quoted = true;
            const std::size_t close = m_file.find('"', m_at + 1);
            const std::size_t last = close == std::string_view::npos ? m_file.size() : close;
            text.bytes = m_file.substr(m_at + 1, last - m_at - 1);
            stop = close == std::string_view::npos ? m_file.size() : close + 1;
            while (stop < m_file.size() && m_file[stop] != ',' && !lineEnd(m_file[stop]))
                ++stop;
        } else {
            stop = m_at;
            while (stop < m_file.size() && m_file[stop] != ',' && !lineEnd(m_file[stop]))
                ++stop;
            std::size_t last = stop;
            while (last > m_at && blank(m_file[last - 1]))
                --last;
            text.bytes = m_file.substr(m_at, last - m_at);
        }
        m_at = stop;
        if (m_at < m_file.size()) {
            const bool cr = m_file[m_at] == '\r';
            ++m_at;
            if (cr && m_at < m_file.size() && m_file[m_at] == '\n')
                ++m_at;
        }
        return text;
    }

private:
    std::string_view m_file;
    std::size_t m_at = 0;
};

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<double> decimal(std::string_view t)
{
    std::size_t i = 0;
    std::string plain;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        plain += t[i++];
    std::size_t digits = 0;
    for (; i < t.size() && digit(t[i]); ++i, ++digits)
        plain += t[i];
    if (i < t.size() && t[i] == '.') {
        plain += t[i++];
        for (; i < t.size() && digit(t[i]); ++i, ++digits)
            plain += t[i];
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        plain += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            plain += t[i++];
        std::size_t exponentDigits = 0;
        for (; i < t.size() && digit(t[i]); ++i, ++exponentDigits)
            plain += t[i];
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // The C locale is in force: the point is the decimal separator.
    const double value = std::strtod(plain.c_str(), nullptr);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint16> integer(const Text &text)
{
    if (text.quoted)
        return std::nullopt;
    if (text.bytes.empty())
        return 0;
    const auto value = decimal(text.bytes);
    if (!value)
        return std::nullopt;
    double whole = std::floor(*value);
    const double rest = *value - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    if (whole < -32768 || whole > 32767)
        return std::nullopt;
    return qint16(whole);
}

std::optional<bool> flag(const Text &text)
{
    if (!text.quoted && text.bytes == "#TRUE#")
        return true;
    if (!text.quoted && text.bytes == "#FALSE#")
        return false;
    const auto value = integer(text);
    if (!value)
        return std::nullopt;
    return *value != 0;
}

Reading read(std::string_view file)
{
    Reading reading;
    Cursor cursor(file);
    bool tooMany = false;
    for (;;) {
        bool unreadable = false;
        if (!cursor.recordFollows(unreadable)) {
            reading.end = unreadable ? End::Unreadable : tooMany ? End::TooMany : End::Complete;
            return reading;
        }
        ReminderRecord record;
        for (int index = 0; index < 7; ++index) {
            const auto text = cursor.field();
            if (!text) {
                reading.end = End::Damaged;
                return reading;
            }
            bool readable = true;
            if (index == 0 || index == 4) {
                const QByteArrayView bytes(text->bytes.data(), qsizetype(text->bytes.size()));
                if (index == 0)
                    record.setNameBytes(bytes);
                else
                    record.setEventBytes(bytes);
            } else if (index == 6) {
                const auto value = flag(*text);
                readable = value.has_value();
                record.TwoWeeks = value.value_or(false);
            } else {
                const auto value = integer(*text);
                readable = value.has_value();
                qint16 *const numbers[] = {&record.Month, &record.Day, &record.Year, nullptr, &record.EveryYear};
                *numbers[index - 1] = value.value_or(0);
            }
            if (!readable) {
                reading.end = End::Unreadable;
                return reading;
            }
        }
        if (reading.records.size() == 32767) {
            tooMany = true;
            continue;
        }
        reading.records.push_back(record);
        reading.endOfRecords = cursor.at();
    }
}

} // namespace second

RecordStore::CountStatus statusOf(second::End end)
{
    switch (end) {
    case second::End::Complete:
        return RecordStore::CountStatus::Complete;
    case second::End::Unreadable:
        return RecordStore::CountStatus::StoppedEarly;
    case second::End::TooMany:
        return RecordStore::CountStatus::TooMany;
    case second::End::Damaged:
        break;
    }
    return RecordStore::CountStatus::Damaged;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *const chars = reinterpret_cast<const char *>(data);
    static const auto file = std::make_shared<OneFileInMemory>();
    static RecordStore store(QStringLiteral("/nowhere"), file);
    // Not a copy: the sanitizer sees a read past the fuzzer's own buffer.
    file->bytes = QByteArray::fromRawData(chars, qsizetype(size));

    const second::Reading expected = second::read(std::string_view(chars, size));

    qint16 count = 0;
    const auto status = store.CountRecords(count);
    check(status == statusOf(expected.end));
    check(count == qsizetype(expected.records.size()));
    check(store.lastCount().records == count);
    check(std::size_t(store.lastCount().endOfRecords) == expected.endOfRecords);

    store.RecordTable.resize(count);
    store.LoadRecords();
    for (int k = 1; k <= count; ++k)
        check(store.RecordTable(k) == expected.records[std::size_t(k - 1)]);

    // The one pass of the programs that only read the data file finds the same.
    const DataFileReader::Reading reading = DataFileReader::readRecords(QByteArrayView(chars, qsizetype(size)));
    check(reading.status == status);
    check(reading.records.count() == count);
    for (int k = 1; k <= count; ++k)
        check(reading.records(k) == expected.records[std::size_t(k - 1)]);

    QByteArray lines;
    bool storable = true;
    for (const ReminderRecord &record : store.RecordTable) {
        storable = storable && RecordStore::storable(record);
        record.appendLine(lines);
    }
    if (storable) {
        qint16 again = 0;
        check(RecordStore::countIn(lines, again).status == RecordStore::CountStatus::Complete && again == count);
        RecordArray back;
        back.resize(again);
        RecordStore::loadFrom(lines, back);
        for (int k = 1; k <= count; ++k)
            check(back(k) == store.RecordTable(k));
    }

    // The plain field syntax, as the settings file reads it.
    FieldReader fields(QByteArrayView(chars, qsizetype(size)));
    FieldReader::Field field;
    while (fields.nextField(field)) {
        (void)FieldReader::toNumber(field.text);
        (void)FieldReader::toFlag(field);
    }
    file->bytes.clear();
    return 0;
}
