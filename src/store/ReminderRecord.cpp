#include "store/ReminderRecord.h"

#include "store/Windows1252.h"

#include <algorithm>
#include <charconv>

namespace {

template<std::size_t N>
void assignFixed(std::array<char, N> &field, QByteArrayView bytes)
{
    const auto used = std::min<std::size_t>(N, std::size_t(bytes.size()));
    std::copy_n(bytes.data(), used, field.begin());
    std::fill(field.begin() + used, field.end(), ' ');
}

void appendNumber(QByteArray &out, int value)
{
    char digits[8];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, result.ptr - digits);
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
    const int offset = (month >= 1 && month <= 12) ? offsets[month - 1] : 0;
    return offset + int(Day);
}

void ReminderRecord::appendLine(QByteArray &out) const
{
    out.append('"');
    out.append(Name.data(), NameWidth);
    out.append("\",", 2);
    appendNumber(out, Month);
    out.append(',');
    appendNumber(out, Day);
    out.append(',');
    appendNumber(out, Year);
    out.append(",\"", 2);
    out.append(Event.data(), EventWidth);
    out.append("\",", 2);
    appendNumber(out, EveryYear);
    out.append(TwoWeeks ? ",#TRUE#\r\n" : ",#FALSE#\r\n");
}

QByteArray ReminderRecord::toLine() const
{
    QByteArray line;
    line.reserve(96);
    appendLine(line);
    return line;
}
