#include "store/FieldReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

    // One field at a time, each taken as it is read; the whole record is read before a field that cannot be
    // read counts, so a record cut short is damage whatever it holds.
    Field field;
    QByteArrayView name;
    QByteArrayView event;
    qint16 numbers[4] = {};
    bool twoWeeks = false;
    bool readable = true;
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
            readable = readable && flag;
            twoWeeks = flag.value_or(false);
            break;
        }
        default: {
            const auto number = toInteger(field);
            readable = readable && number;
            numbers[index < 4 ? index - 1 : 3] = number.value_or(0);
        }
        }
    }
    if (!readable)
        return RecordResult::Unreadable;

    record.setNameBytes(name);
    record.Month = numbers[0];
    record.Day = numbers[1];
    record.Year = numbers[2];
    record.setEventBytes(event);
    record.EveryYear = numbers[3];
    record.TwoWeeks = twoWeeks;
    return RecordResult::Record;
}

std::optional<double> FieldReader::toNumber(QByteArrayView text)
{
    // std::from_chars knows neither a plus sign nor the D exponent, and is free of the locale.
    char buffer[64];
    qsizetype length = 0;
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
                if (length + 2 >= qsizetype(sizeof buffer))
                    return std::nullopt;
                buffer[length++] = c;
                c = text[++i];
            }
        } else {
            return std::nullopt;
        }
        if (length + 1 >= qsizetype(sizeof buffer))
            return std::nullopt;
        buffer[length++] = c;
    }
    if (digits == 0)
        return std::nullopt;

    double value = 0;
    const auto result = std::from_chars(buffer, buffer + length, value);
    if (result.ec != std::errc() || result.ptr != buffer + length || !std::isfinite(value))
        return std::nullopt;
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
