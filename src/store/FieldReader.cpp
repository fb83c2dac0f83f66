#include "store/FieldReader.h"

#include <charconv>
#include <cmath>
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

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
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

void FieldReader::skipDelimiter()
{
    if (atEnd())
        return;
    const char c = peek();
    ++m_pos;
    if (c == '\r' && !atEnd() && peek() == '\n')
        ++m_pos;
}

std::optional<FieldReader::Field> FieldReader::nextField()
{
    while (!atEnd() && isBlank(peek()))
        ++m_pos;
    if (atEnd())
        return std::nullopt;

    Field field;
    if (peek() == '"') {
        const qsizetype start = m_pos + 1;
        qsizetype close = m_bytes.indexOf('"', start);
        if (close < 0)
            close = m_bytes.size();
        field.text = m_bytes.sliced(start, close - start);
        field.quoted = true;
        m_pos = std::min(close + 1, m_bytes.size());
        while (!atEnd() && !isFieldEnd(peek()))
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (!atEnd() && !isFieldEnd(peek()))
            ++m_pos;
        field.text = trimmed(m_bytes.sliced(start, m_pos - start));
    }
    skipDelimiter();
    return field;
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

    std::optional<Field> fields[7];
    for (auto &field : fields) {
        field = nextField();
        if (!field)
            return RecordResult::Damaged;
    }

    const auto month = toInteger(*fields[1]);
    const auto day = toInteger(*fields[2]);
    const auto year = toInteger(*fields[3]);
    const auto everyYear = toInteger(*fields[5]);
    const auto twoWeeks = toFlag(*fields[6]);
    if (!month || !day || !year || !everyYear || !twoWeeks)
        return RecordResult::Unreadable;

    record.setNameBytes(fields[0]->text);
    record.Month = *month;
    record.Day = *day;
    record.Year = *year;
    record.setEventBytes(fields[4]->text);
    record.EveryYear = *everyYear;
    record.TwoWeeks = *twoWeeks;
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
