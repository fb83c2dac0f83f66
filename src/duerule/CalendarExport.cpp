#include "duerule/CalendarExport.h"

#include "duerule/RemindLog.h"
#include "store/DataFileReader.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace CalendarExport {

namespace {

// The first whole year of the Gregorian calendar: a year before it starts a recurring record's events in 1904.
constexpr int FirstGregorianYear = 1583;
// A leap year long past, so that a record without a usable year of its own shows in every year a calendar shows.
constexpr int AnyYear = 1904;
// A DATE has four digits and no sign.
constexpr int LastYear = 9999;

// Writes into memory made ready for it: a full file's calendar is some ten megabytes, written at the speed of a
// copy. Every append would check and grow the array.
class Writer
{
public:
    explicit Writer(char *at)
        : m_at(at)
    {
    }
    char *at() const { return m_at; }

    template<std::size_t N>
    void put(const char (&text)[N])
    {
        std::memcpy(m_at, text, N - 1);
        m_at += N - 1;
    }
    void put(QByteArrayView bytes)
    {
        // An empty view may have no data at all, which memcpy must not be given.
        if (bytes.isEmpty())
            return;
        std::memcpy(m_at, bytes.data(), size_t(bytes.size()));
        m_at += bytes.size();
    }
    void put(char c) { *m_at++ = c; }
    void digits(int value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_at[i] = char('0' + value % 10);
            value /= 10;
        }
        m_at += count;
    }
    void number(int value)
    {
        // Ranks are almost always 1, and years four digits.
        if (value >= 0 && value < 10)
            *m_at++ = char('0' + value);
        else if (value >= 1000 && value <= 9999)
            digits(value, 4);
        else
            m_at = std::to_chars(m_at, m_at + 12, value).ptr;
    }

private:
    char *m_at;
};

struct Day
{
    int year = 0;
    int month = 0;
    int day = 0;

    Day next() const
    {
        if (day < QDate(year, month, 1).daysInMonth())
            return {year, month, day + 1};
        return month < 12 ? Day {year, month + 1, 1} : Day {year + 1, 1, 1};
    }
};

// "00" to "99": a date is four pairs of digits.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs {};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

Q_ALWAYS_INLINE void putDay(Writer &out, Day day)
{
    char text[8];
    std::memcpy(text, &DigitPairs[2 * (day.year / 100)], 2);
    std::memcpy(text + 2, &DigitPairs[2 * (day.year % 100)], 2);
    std::memcpy(text + 4, &DigitPairs[2 * day.month], 2);
    std::memcpy(text + 6, &DigitPairs[2 * day.day], 2);
    out.put(QByteArrayView(text, 8));
}

QByteArray stampText(const QDateTime &stamp)
{
    const QDateTime utc = stamp.toUTC();
    QByteArray text(16, Qt::Uninitialized);
    Writer out(text.data());
    putDay(out, {utc.date().year(), utc.date().month(), utc.date().day()});
    out.put('T');
    out.digits(utc.time().hour(), 2);
    out.digits(utc.time().minute(), 2);
    out.digits(utc.time().second(), 2);
    out.put('Z');
    return text;
}

// The most octets a content line of an event takes, folded: a summary of 55 characters of three octets each, all
// escaped, after "DESCRIPTION:".
constexpr qsizetype LongestValue = 2 * 3 * (ReminderRecord::NameWidth + ReminderRecord::EventWidth) + 3;
constexpr qsizetype LongestLine = (12 + LongestValue) * 76 / 74 + 8;
// The most octets an event takes: its fixed lines, two such lines and a description.
constexpr qsizetype LongestEvent = 400 + 3 * LongestLine;
// What an event of a short name and a year takes, and a little more.
constexpr qsizetype UsualEvent = 384;

template<std::size_t N>
Q_ALWAYS_INLINE void putLine(Writer &out, const char (&name)[N], QByteArrayView value)
{
    // Most lines are short: no folding.
    if (qsizetype(N - 1) + value.size() <= 75) {
        out.put(name);
        out.put(value);
        out.put("\r\n");
        return;
    }
    char line[LongestLine];
    std::memcpy(line, name, N - 1);
    std::memcpy(line + N - 1, value.data(), size_t(value.size()));
    QByteArray folded;
    appendFolded(folded, QByteArrayView(line, qsizetype(N - 1) + value.size()));
    out.put(folded);
}

struct Event
{
    Day start;
    bool recurring = false;
    bool lastOfFebruary = false; // 29 February: the last day of February in every year
};

// When the record's events fall, by the reminder's due rule; nothing for a date a calendar cannot hold.
std::optional<Event> eventOf(const ReminderRecord &record, int thisYear)
{
    if (DueRule::isImpossibleDate(record))
        return std::nullopt;
    const bool leapDay = record.Month == 2 && record.Day == 29;
    if (!DueRule::isRecurring(record, thisYear)) {
        // The one-time record's own date; a 29 February of a year without one is its 28 February, as reminded.
        const int year = record.Year;
        if (year > LastYear)
            return std::nullopt;
        const int day = DueRule::dayIn(year, record.Month, record.Day);
        return Event {{year, record.Month, day}, false, false};
    }
    // The year's last day must have a next day a DATE can hold.
    const int year = record.Year >= FirstGregorianYear && record.Year <= std::min(thisYear, LastYear - 1)
        ? int(record.Year)
        : AnyYear;
    const int day = DueRule::dayIn(year, record.Month, record.Day);
    return Event {{year, record.Month, day}, true, leapDay};
}

// The summary, escaped: the record's text as the reminder writes it, which its fields' widths keep within a line.
QByteArray summaryOf(const ReminderRecord &record)
{
    const QByteArray text = escapedText(DueRule::recordText(record));
    return text.first(std::min<qsizetype>(LongestValue, text.size()));
}

// A hash of what the record's line says: its name and event bytes and its numbers. The same for an unchanged
// record, whatever spelling of its numbers and flags the file has, and on every machine. Read eight bytes at a
// time where the record holds them, in four lanes so that the multiplications do not wait on each other, then
// mixed: a full file costs little.
Q_ALWAYS_INLINE quint64 lineHash(const ReminderRecord &record)
{
    const char *name = record.Name.data();
    const char *event = record.Event.data();
    static_assert(ReminderRecord::NameWidth == 30 && ReminderRecord::EventWidth == 25);
    // The last word of each text overlaps the one before it.
    const quint64 words[8] = {
        qFromLittleEndian<quint64>(name),
        qFromLittleEndian<quint64>(name + 8),
        qFromLittleEndian<quint64>(name + 16),
        qFromLittleEndian<quint64>(name + 22),
        qFromLittleEndian<quint64>(event),
        qFromLittleEndian<quint64>(event + 8),
        qFromLittleEndian<quint64>(event + 17),
        quint64(quint16(record.Month)) | quint64(quint16(record.Day)) << 16 | quint64(quint16(record.Year)) << 32
            | quint64(quint16(record.EveryYear)) << 48,
    };
    quint64 lanes[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL,
                        record.TwoWeeks ? 0xbf58476d1ce4e5b9ULL : 0x94d049bb133111ebULL};
    for (int i = 0; i < 8; ++i) {
        quint64 &lane = lanes[i % 4];
        lane = (lane ^ words[i]) * 0x100000001b3ULL;
        lane ^= lane >> 29;
    }
    quint64 hash = lanes[0];
    for (int i = 1; i < 4; ++i)
        hash = (hash ^ lanes[i]) * 0x9e3779b97f4a7c15ULL;
    // The finaliser of MurmurHash3: every bit of the input reaches every bit of the hash.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

// "00" to "ff": a hash is eight pairs of hex digits.
constexpr std::array<char, 512> HexPairs = [] {
    constexpr char hex[] = "0123456789abcdef";
    std::array<char, 512> pairs {};
    for (int i = 0; i < 256; ++i) {
        pairs[2 * i] = hex[i >> 4];
        pairs[2 * i + 1] = hex[i & 0xf];
    }
    return pairs;
}();

Q_ALWAYS_INLINE void putUid(Writer &out, quint64 hash, int rank)
{
    char text[20] = {'U', 'I', 'D', ':'};
    for (int i = 7; i >= 0; --i) {
        std::memcpy(text + 4 + 2 * i, &HexPairs[2 * (hash & 0xff)], 2);
        hash >>= 8;
    }
    out.put(QByteArrayView(text, 20));
    out.put('-');
    if (rank < 10)
        out.put(char('0' + rank));
    else
        out.number(rank);
    out.put("@almanook\r\n");
}

// The rank of each record among those of the same hash: identical lines get ranks 1, 2, ... and so UIDs of their
// own. Almost every hash is there once: two small bit sets find the few that may not be, and only those are
// counted one by one, so that a full file's ranks cost no look far into memory.
std::vector<int> ranksOf(const std::vector<quint64> &hashes)
{
    constexpr quint64 Buckets = 1 << 18;
    std::vector<bool> once(Buckets);
    std::vector<bool> again(Buckets);
    for (const quint64 hash : hashes) {
        const quint64 bucket = hash & (Buckets - 1);
        if (once[bucket])
            again[bucket] = true;
        else
            once[bucket] = true;
    }
    std::vector<int> ranks(hashes.size(), 1);
    QHash<quint64, int> seen;
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (again[hashes[i] & (Buckets - 1)])
            ranks[i] = ++seen[hashes[i]];
    }
    return ranks;
}

// Made at first use: the mark is a constant of another file.
const QByteArray &markText()
{
    static const QByteArray mark = DueRule::OneTimeMark.toUtf8();
    return mark;
}

void putEvent(Writer &out, const ReminderRecord &record, quint64 hash, int rank, const Event &event,
              QByteArrayView stamp, int thisYear)
{
    const QByteArray summary = summaryOf(record);
    out.put("BEGIN:VEVENT\r\n");
    putUid(out, hash, rank);
    out.put("DTSTAMP:");
    out.put(stamp);
    out.put("\r\nDTSTART;VALUE=DATE:");
    putDay(out, event.start);
    out.put("\r\n");
    // 31 December 9999 has no next day a DATE can hold; a DATE start without an end lasts that one day.
    if (!(event.start.year == LastYear && event.start.month == 12 && event.start.day == 31)) {
        out.put("DTEND;VALUE=DATE:");
        putDay(out, event.start.next());
        out.put("\r\n");
    }
    if (event.lastOfFebruary)
        out.put("RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n");
    else if (event.recurring)
        out.put("RRULE:FREQ=YEARLY\r\n");
    putLine(out, "SUMMARY:", summary);
    const bool marked = DueRule::carriesOneTimeMark(record, thisYear);
    if (record.Year != 0 || marked) {
        char descriptionBuffer[128];
        Writer description(descriptionBuffer);
        if (record.Year != 0) {
            description.put("Year: ");
            description.number(record.Year);
            if (marked)
                description.put("\\n");
        }
        if (marked)
            description.put(markText());
        putLine(out, "DESCRIPTION:", QByteArrayView(descriptionBuffer, description.at() - descriptionBuffer));
    }
    out.put("BEGIN:VALARM\r\nACTION:DISPLAY\r\n");
    if (record.TwoWeeks)
        out.put("TRIGGER:-P14D\r\n");
    else
        out.put("TRIGGER:-P7D\r\n");
    putLine(out, "DESCRIPTION:", summary);
    out.put("END:VALARM\r\nEND:VEVENT\r\n");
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
    QByteArray text(LongestEvent, Qt::Uninitialized);
    Writer out(text.data());
    putEvent(out, record, lineHash(record), rank, *when, stampText(stamp), today.year());
    text.resize(out.at() - text.data());
    return text;
}

Calendar calendar(const DueRule::FileRecords &file, QDate today, const QDateTime &stamp, const QString &version)
{
    Calendar result;
    QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    appendFolded(head, "PRODID:-//Almanook//Almanook " + version.toUtf8() + "//EN");
    // No METHOD: a published calendar with one would need an organizer.
    head += "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:Almanook\r\n";
    const QByteArrayView tail = "END:VCALENDAR\r\n";
    // Room for events of a usual length, made more when a longest one might not fit: the memory is made ready
    // once, and a calendar made again gets the same from the allocator without the system's help.
    QByteArray &text = result.text;
    text.resize(head.size() + qsizetype(file.records.count()) * UsualEvent + LongestEvent + tail.size());
    Writer out(text.data());
    out.put(head);
    const QByteArray stampBytes = stampText(stamp);
    const int thisYear = today.year();
    DueRule::Selection selection; // only its count of dates in no year, for the reminder's notes
    std::vector<quint64> hashes;
    hashes.reserve(size_t(file.records.count()));
    for (const ReminderRecord &record : file.records)
        hashes.push_back(lineHash(record));
    const std::vector<int> ranks = ranksOf(hashes);
    size_t k = 0;
    for (const ReminderRecord &record : file.records) {
        const size_t index = k++;
        if (DueRule::isImpossibleDate(record)) {
            ++selection.impossibleDates;
            continue;
        }
        const std::optional<Event> when = eventOf(record, thisYear);
        if (!when) {
            qCInfo(lcRemind) << "a one-time record of the year" << record.Year
                             << "is left out of the calendar: its date has no four-digit year";
            continue;
        }
        if (text.data() + text.size() - out.at() < LongestEvent + tail.size()) {
            const qsizetype used = out.at() - text.data();
            text.resize(text.size() + text.size() / 2 + LongestEvent);
            out = Writer(text.data() + used);
        }
        putEvent(out, record, hashes[index], ranks[index], *when, stampBytes, thisYear);
    }
    out.put(tail);
    text.resize(out.at() - text.data());
    result.notes = DueRule::noteLines(selection, file);
    return result;
}

Calendar ofFolder(const QString &folder, QDate today, const QString &version)
{
    const QString data = QDir(folder).filePath(DataFileReader::DataFileName);
    // Looked at before the reading: a file replaced in between gives the older time, and the next look a new
    // calendar.
    QDateTime stamp = QFileInfo(data).lastModified();
    // A data file made between the look and the reading: stamped now, and made again at the next look.
    if (!stamp.isValid())
        stamp = QDateTime::currentDateTimeUtc();
    return calendar(DueRule::readFolder(folder), today, stamp, version);
}

} // namespace CalendarExport
