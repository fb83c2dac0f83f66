#include "remind/CalendarExport.h"

#include "remind/RemindLog.h"

#include <QCryptographicHash>
#include <QHash>

namespace CalendarExport {

namespace {

// The first whole year of the Gregorian calendar: a year before it starts a recurring record's events in 1904.
constexpr int FirstGregorianYear = 1583;
// A leap year long past, so that a record without a usable year of its own shows in every year a calendar shows.
constexpr int AnyYear = 1904;
// A DATE has four digits and no sign.
constexpr int LastYear = 9999;

void appendNumber(QByteArray &out, int value, int digits)
{
    char text[8];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(text, digits);
}

void appendDate(QByteArray &out, QDate date)
{
    appendNumber(out, date.year(), 4);
    appendNumber(out, date.month(), 2);
    appendNumber(out, date.day(), 2);
}

QByteArray stampText(const QDateTime &stamp)
{
    const QDateTime utc = stamp.toUTC();
    QByteArray text;
    appendDate(text, utc.date());
    text += 'T';
    appendNumber(text, utc.time().hour(), 2);
    appendNumber(text, utc.time().minute(), 2);
    appendNumber(text, utc.time().second(), 2);
    text += 'Z';
    return text;
}

void appendLine(QByteArray &out, QByteArrayView name, QByteArrayView value)
{
    // Most lines are short: one copy, no folding.
    if (name.size() + value.size() <= 75) {
        out += name;
        out += value;
        out += "\r\n";
        return;
    }
    QByteArray line;
    line.reserve(name.size() + value.size());
    line += name;
    line += value;
    appendFolded(out, line);
}

struct Event
{
    QDate start;
    bool recurring = false;
    bool lastOfFebruary = false; // 29 February: the last day of February in every year
};

// When the record's events fall, by the reminder's due rule; nothing for a date a calendar cannot hold.
std::optional<Event> eventOf(const ReminderRecord &record, int thisYear)
{
    if (Reminders::isImpossibleDate(record))
        return std::nullopt;
    const bool leapDay = record.Month == 2 && record.Day == 29;
    if (!Reminders::isRecurring(record, thisYear)) {
        // The one-time record's own date; a 29 February of a year without one is its 28 February, as reminded.
        const int year = record.Year;
        if (year > LastYear || (year == LastYear && record.Month == 12 && record.Day == 31))
            return std::nullopt;
        const int day = leapDay && !QDate::isLeapYear(year) ? 28 : record.Day;
        return Event {QDate(year, record.Month, day), false, false};
    }
    const int year = record.Year >= FirstGregorianYear && record.Year <= thisYear ? int(record.Year) : AnyYear;
    const int day = leapDay && !QDate::isLeapYear(year) ? 28 : record.Day;
    return Event {QDate(year, record.Month, day), true, leapDay};
}

// `line` is the record as the editor writes it: the same bytes for an unchanged record, whatever spelling of its
// flags the file has.
QByteArray uid(QByteArrayView line, int rank)
{
    return QCryptographicHash::hash(line, QCryptographicHash::Sha1).toHex() + '-' + QByteArray::number(rank)
        + "@almanook";
}

void appendEvent(QByteArray &out, const ReminderRecord &record, QByteArrayView uid, const Event &event,
                 QByteArrayView stamp, int thisYear)
{
    const QByteArray summary = escapedText(Reminders::recordText(record));
    QStringList description;
    if (record.Year != 0)
        description << QStringLiteral("Year: %1").arg(record.Year);
    if (Reminders::oneTimeMark(record, thisYear))
        description << Reminders::OneTimeMark;

    out += "BEGIN:VEVENT\r\n";
    appendLine(out, "UID:", uid);
    appendLine(out, "DTSTAMP:", stamp);
    QByteArray date;
    appendDate(date, event.start);
    appendLine(out, "DTSTART;VALUE=DATE:", date);
    date.clear();
    appendDate(date, event.start.addDays(1));
    appendLine(out, "DTEND;VALUE=DATE:", date);
    if (event.lastOfFebruary)
        out += "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n";
    else if (event.recurring)
        out += "RRULE:FREQ=YEARLY\r\n";
    appendLine(out, "SUMMARY:", summary);
    if (!description.isEmpty())
        appendLine(out, "DESCRIPTION:", escapedText(description.join(QLatin1Char('\n'))));
    out += "BEGIN:VALARM\r\nACTION:DISPLAY\r\n";
    out += record.TwoWeeks ? "TRIGGER:-P14D\r\n" : "TRIGGER:-P7D\r\n";
    appendLine(out, "DESCRIPTION:", summary);
    out += "END:VALARM\r\nEND:VEVENT\r\n";
}

} // namespace

QByteArray escapedText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size() + 8);
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case ';':
            escaped += "\\;";
            break;
        case ',':
            escaped += "\\,";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

void appendFolded(QByteArray &out, QByteArrayView line)
{
    // Each line holds at most 75 octets, the blank that starts a continuation included; a cut never falls before
    // a UTF-8 continuation byte.
    qsizetype start = 0;
    qsizetype room = 75;
    while (line.size() - start > room) {
        qsizetype cut = start + room;
        while (cut > start && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut;
        out += line.sliced(start, cut - start);
        out += "\r\n ";
        start = cut;
        room = 74;
    }
    out += line.sliced(start);
    out += "\r\n";
}

QByteArray event(const ReminderRecord &record, int rank, QDate today, const QDateTime &stamp)
{
    const std::optional<Event> when = eventOf(record, today.year());
    if (!when)
        return {};
    QByteArray out;
    appendEvent(out, record, uid(record.toLine(), rank), *when, stampText(stamp), today.year());
    return out;
}

Calendar calendar(const Reminders::FileRecords &file, QDate today, const QDateTime &stamp, const QString &version)
{
    Calendar result;
    QByteArray &out = result.text;
    out.reserve(qsizetype(file.records.count()) * 420 + 200);
    out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    appendLine(out, "PRODID:", "-//Almanook//Almanook " + version.toUtf8() + "//EN");
    // No METHOD: a published calendar with one would need an organizer.
    out += "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:Almanook\r\n";
    const QByteArray stampBytes = stampText(stamp);
    const int thisYear = today.year();
    Reminders::Selection selection; // only its count of dates in no year, for the reminder's notes
    QHash<QByteArray, int> seen; // the identical lines so far, so that each gets a UID of its own
    seen.reserve(file.records.count());
    for (const ReminderRecord &record : file.records) {
        if (Reminders::isImpossibleDate(record)) {
            ++selection.impossibleDates;
            continue;
        }
        const std::optional<Event> when = eventOf(record, thisYear);
        if (!when) {
            qCInfo(lcRemind) << "a one-time record of the year" << record.Year
                             << "is left out of the calendar: its date has no four-digit year";
            continue;
        }
        const QByteArray line = record.toLine();
        const int rank = ++seen[line];
        appendEvent(out, record, uid(line, rank), *when, stampBytes, thisYear);
    }
    out += "END:VCALENDAR\r\n";
    result.notes = Reminders::noteLines(selection, file);
    return result;
}

} // namespace CalendarExport
