#include "store/FieldReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr char CtrlZ = 0x1a;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isFieldEnd(char c)
{
    return c == ',' || isLineEnd(c);
}

} // namespace

FieldReader::Boundary FieldReader::skipToRecord()
{
    while (!atEnd() && (isBlank(peek()) || isLineEnd(peek())))
        ++m_pos;
    if (atEnd())
        return Boundary::EndOfFile;
    if (peek() != CtrlZ)
        return Boundary::RecordFollows;
    for (qsizetype i = m_pos; i < m_bytes.size(); ++i) {
        const char c = m_bytes[i];
        if (!isBlank(c) && !isLineEnd(c) && c != CtrlZ)
            return Boundary::TrailingBytes;
    }
    return Boundary::EndOfFile;
}

bool FieldReader::nextField(Field &field)
{
    // Plain pointers: this loop is most of the time spent reading a large file.
    const char *const begin = m_bytes.data();
    const char *const end = begin + m_bytes.size();
    const char *p = begin + m_pos;
    while (p != end && isBlank(*p))
        ++p;
    if (p == end) {
        m_pos = p - begin;
        return false;
    }

    if (*p == '"') {
        const char *const text = p + 1;
        const auto *close = static_cast<const char *>(std::memchr(text, '"', std::size_t(end - text)));
        if (!close)
            close = end;
        field.text = QByteArrayView(text, close - text);
        field.quoted = true;
        p = close == end ? end : close + 1;
        while (p != end && !isFieldEnd(*p))
            ++p;
    } else {
        const char *const start = p;
        while (p != end && !isFieldEnd(*p))
            ++p;
        const char *last = p;
        while (last != start && isBlank(last[-1]))
            --last;
        field.text = QByteArrayView(start, last - start);
        field.quoted = false;
    }
    if (p != end) {
        const char delimiter = *p++;
        if (delimiter == '\r' && p != end && *p == '\n')
            ++p;
    }
    m_pos = p - begin;
    return true;
}

namespace {

// An optional minus and one to five digits, then a comma: a number as this program writes it. Reads at most seven
// bytes. Inline, as every record's line has four: a call costs a third of the reading.
[[gnu::always_inline]] inline const char *writtenNumber(const char *p, qint16 &value)
{
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    unsigned digit = unsigned(*p - '0');
    if (digit > 9)
        return nullptr;
    int number = int(digit);
    for (int more = 0; more < 4 && (digit = unsigned(*++p - '0')) <= 9; ++more)
        number = number * 10 + int(digit);
    if (digit <= 9)
        ++p;
    if (*p != ',')
        return nullptr;
    number = negative ? -number : number;
    if (number < std::numeric_limits<qint16>::min() || number > std::numeric_limits<qint16>::max())
        return nullptr;
    value = qint16(number);
    return p + 1;
}

// A text of exactly `Width` bytes between quotes, then a comma.
template<int Width>
const char *writtenText(const char *p)
{
    if (p[0] != '"' || p[Width + 1] != '"' || p[Width + 2] != ',')
        return nullptr;
    return std::memchr(p + 1, '"', Width) ? nullptr : p + Width + 3;
}

} // namespace

const char *FieldReader::readWrittenLine(const char *p, ReminderRecord &record)
{
    const char *const name = p + 1;
    if (!(p = writtenText<ReminderRecord::NameWidth>(p)))
        return nullptr;
    qint16 month = 0;
    qint16 day = 0;
    qint16 year = 0;
    if (!(p = writtenNumber(p, month)) || !(p = writtenNumber(p, day)) || !(p = writtenNumber(p, year)))
        return nullptr;
    const char *const event = p + 1;
    qint16 everyYear = 0;
    if (!(p = writtenText<ReminderRecord::EventWidth>(p)) || !(p = writtenNumber(p, everyYear)))
        return nullptr;
    bool twoWeeks = false;
    if (std::memcmp(p, "#TRUE#\r\n", 8) == 0) {
        twoWeeks = true;
        p += 8;
    } else if (std::memcmp(p, "#FALSE#\r\n", 9) == 0) {
        p += 9;
    } else {
        return nullptr;
    }
    std::memcpy(record.Name.data(), name, ReminderRecord::NameWidth);
    record.Month = month;
    record.Day = day;
    record.Year = year;
    std::memcpy(record.Event.data(), event, ReminderRecord::EventWidth);
    record.EveryYear = everyYear;
    record.TwoWeeks = twoWeeks;
    return p;
}

FieldReader::RecordResult FieldReader::readRecord(ReminderRecord &record)
{
    switch (skipToRecord()) {
    case Boundary::EndOfFile:
        return RecordResult::EndOfFile;
    case Boundary::TrailingBytes:
        return RecordResult::Unreadable;
    case Boundary::RecordFollows:
        break;
    }

    // Nearly every line of a large file is one this program wrote: read those in one pass. The last line or two
    // go the general way, which never reads past the end.
    const char *const begin = m_bytes.data();
    if (m_bytes.size() - m_pos >= ReminderRecord::MaxLineLength) {
        if (const char *next = readWrittenLine(begin + m_pos, record)) {
            m_pos = next - begin;
            return RecordResult::Record;
        }
    }

    // Each field is judged as it is read: a field that cannot be read ends the count there, even in a record
    // that the end of the file also cuts short. Only a record whose fields all read so far is damaged when the
    // file ends inside it.
    Field field;
    QByteArrayView name;
    QByteArrayView event;
    qint16 numbers[4] = {};
    bool twoWeeks = false;
    for (int index = 0; index < 7; ++index) {
        if (!nextField(field))
            return RecordResult::Damaged;
        switch (index) {
        case 0:
            name = field.text;
            break;
        case 4:
            event = field.text;
            break;
        case 6: {
            const auto flag = toFlag(field);
            if (!flag)
                return RecordResult::Unreadable;
            twoWeeks = *flag;
            break;
        }
        default: {
            const auto number = toInteger(field);
            if (!number)
                return RecordResult::Unreadable;
            numbers[index < 4 ? index - 1 : 3] = *number;
        }
        }
    }

    record.setNameBytes(name);
    record.Month = numbers[0];
    record.Day = numbers[1];
    record.Year = numbers[2];
    record.setEventBytes(event);
    record.EveryYear = numbers[3];
    record.TwoWeeks = twoWeeks;
    return RecordResult::Record;
}

namespace {

// Whether a number that a double cannot hold is too small for one rather than too large: its magnitude, the
// place of its first significant digit moved by the exponent, lies below one.
bool belowOne(std::string_view number)
{
    const auto e = number.find('e');
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+'))
            ++i;
        for (; i < number.size(); ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        exponent = negative ? -exponent : exponent;
    }
    const auto point = std::min(mantissa.find('.'), mantissa.size());
    const auto first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return true;
    const long long place = first < point ? (long long)(point - first) : -(long long)(first - point - 1);
    return place + exponent <= 0;
}

} // namespace

std::optional<double> FieldReader::toNumber(QByteArrayView text)
{
    // std::from_chars knows neither a plus sign nor the D exponent, and is free of the locale. No limit on the
    // length: zeros in front of a number do not make it unreadable.
    std::string buffer;
    buffer.reserve(std::size_t(text.size()));
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int digits = 0;
    bool exponent = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += exponent ? 0 : 1;
        } else if (c == '.' && !exponent) {
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && !exponent && digits > 0) {
            exponent = true;
            c = 'e';
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
                buffer.push_back(c);
                c = text[++i];
            }
        } else {
            return std::nullopt;
        }
        buffer.push_back(c);
    }
    if (digits == 0)
        return std::nullopt;

    double value = 0;
    const char *const first = buffer.data();
    const char *const last = first + buffer.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ptr != last)
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Too small for a double is nearer to zero than to any other integer; too large is no 16-bit number.
        if (!belowOne(buffer))
            return std::nullopt;
        value = 0;
    } else if (result.ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<qint16> FieldReader::toInteger(const Field &field)
{
    if (field.quoted)
        return std::nullopt;
    if (field.text.isEmpty())
        return 0;
    // Plain decimal integers are nearly every field a file holds: read them without the general number syntax.
    const QByteArrayView text = field.text;
    const qsizetype sign = text.front() == '-' ? 1 : 0;
    if (text.size() > sign && text.size() - sign <= 5) {
        int plain = 0;
        qsizetype i = sign;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            plain = plain * 10 + (text[i] - '0');
        if (i == text.size()) {
            plain = sign ? -plain : plain;
            if (plain < std::numeric_limits<qint16>::min() || plain > std::numeric_limits<qint16>::max())
                return std::nullopt;
            return qint16(plain);
        }
    }
    const auto value = toNumber(text);
    if (!value)
        return std::nullopt;
    // Halves go to the even neighbour, as every number of the program is rounded.
    const double rounded = std::nearbyint(*value);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(rounded);
}

std::optional<bool> FieldReader::toFlag(const Field &field)
{
    if (!field.quoted && field.text == "#TRUE#")
        return true;
    if (!field.quoted && field.text == "#FALSE#")
        return false;
    const auto value = toInteger(field);
    if (!value)
        return std::nullopt;
    return *value != 0;
}
