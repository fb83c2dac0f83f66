/*
 * Converts one reminder between its fixed-width Windows-1252 fields and text, gives it a
 * day-of-year sort key, and formats it as a data-file line. The byte setters pad or cut to the
 * field width, and the text setters encode first and then use them. writeLine fills a caller's
 * buffer, which appendLine wraps with a stack array and toLine with a fresh QByteArray.
 */
#include "store/ReminderRecord.h"

#include "store/Windows1252.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

template<std::size_t N>
void assignFixed(std::array<char, N> &field, QByteArrayView bytes)
{
    // For a 30-byte field, 40 bytes are cut to 30, while 5 bytes are copied and followed by 25
    // blanks.
    const auto used = std::min<std::size_t>(N, std::size_t(bytes.size()));
    std::copy_n(bytes.data(), used, field.begin());
    std::fill(field.begin() + used, field.end(), ' ');
}

} // namespace

void ReminderRecord::setNameBytes(QByteArrayView bytes)
{
    assignFixed(Name, bytes);
}

void ReminderRecord::setEventBytes(QByteArrayView bytes)
{
    assignFixed(Event, bytes);
}

QString ReminderRecord::nameText() const
{
    return Windows1252::decode(nameBytes());
}

QString ReminderRecord::eventText() const
{
    return Windows1252::decode(eventBytes());
}

bool ReminderRecord::setNameText(QStringView text)
{
    const auto bytes = Windows1252::encode(text);
    // No value comes back when a character has no Windows-1252 byte, so the field keeps its old
    // bytes.
    if (!bytes)
        return false;
    setNameBytes(*bytes);
    return true;
}

bool ReminderRecord::setEventText(QStringView text)
{
    const auto bytes = Windows1252::encode(text);
    if (!bytes)
        return false;
    setEventBytes(*bytes);
    return true;
}

int ReminderRecord::dateKey() const
{
    static constexpr int offsets[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 335};
    const int month = Month;
    // March 1 gives 59 + 1 = 60. The offsets have no leap day.
    const int offset = (month >= 1 && month <= 12) ? offsets[month - 1] : 0;
    return offset + int(Day);
}

char *ReminderRecord::writeLine(char *p) const
{
    const auto put = [&p](const char *text, std::size_t size) {
        std::memcpy(p, text, size);
        p += size;
    };
    // Each number gets six bytes, which MaxLineLength counts and which fits any qint16 such as
    // -32768.
    const auto number = [&p](int value) { p = std::to_chars(p, p + 6, value).ptr; };
    *p++ = '"';
    put(Name.data(), NameWidth);
    put("\",", 2);
    number(Month);
    *p++ = ',';
    number(Day);
    *p++ = ',';
    number(Year);
    put(",\"", 2);
    put(Event.data(), EventWidth);
    put("\",", 2);
    number(EveryYear);
    // The flag is the literal #TRUE# or #FALSE#, and the lengths 9 and 10 include the comma and CR
    // LF.
    if (TwoWeeks)
        put(",#TRUE#\r\n", 9);
    else
        put(",#FALSE#\r\n", 10);
    return p;
}

void ReminderRecord::appendLine(QByteArray &out) const
{
    // The buffer is as long as the longest line, so writeLine stays within it.
    char line[MaxLineLength];
    out.append(line, writeLine(line) - line);
}

QByteArray ReminderRecord::toLine() const
{
    QByteArray line;
    line.reserve(96);
    appendLine(line);
    return line;
}
