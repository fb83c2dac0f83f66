/*
 * Tests the calendar export, which turns reminder records into iCalendar text.
 * CalendarExport::event writes one record as an event; each parameterised case compares its lines,
 * without the BEGIN, END and UID lines, against an expected list, and eventLines also checks that
 * every line ends in CR LF. CalendarExport::calendar wraps a file's records in a whole calendar,
 * whose UIDs, header, line lengths, notes and summary text the plain tests check. The record,
 * fileOf and uids helpers build the inputs and read the outputs, and every test shares Today and
 * Stamp.
 */
#include "support/StoreTestSupport.h"

#include "duerule/CalendarExport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <set>
#include <vector>

// Named: the sanitizer build compiles a test binary's files as one, where another file's helpers are seen.
namespace calendar_export_test {

// Values for record's everyYear argument, kept in EveryYear: these cases use -1 for a yearly
// reminder and 0 for a one-time one. The two booleans set TwoWeeks, which the expected TRIGGER
// lines show as a lead of seven or fourteen days.
constexpr int Yearly = -1;
constexpr int OneTime = 0;
constexpr bool OneWeek = false;
constexpr bool TwoWeeks = true;

// The day of export decides what a one-time record becomes: with Today in 2026, a record from 2020
// turns yearly with a mark, while one in 2026 or 2027 stays on that single date.
const QDate Today(2026, 5, 1);
// 12:34:56 at two hours east of UTC: the stamp is written in UTC.
const QDateTime Stamp(QDate(2026, 3, 4), QTime(12, 34, 56), QTimeZone(2 * 3600));

// The setters' results are checked so that a name or event the record refuses fails the test. The
// numbers are narrowed to qint16 unchecked, so year 10000 still fits (the limit is 32767).
ReminderRecord record(const QString &name, int month, int day, int year, const QString &event, int everyYear,
                      bool twoWeeks)
{
    ReminderRecord r;
    EXPECT_TRUE(r.setNameText(name));
    EXPECT_TRUE(r.setEventText(event));
    r.Month = qint16(month);
    r.Day = qint16(day);
    r.Year = qint16(year);
    r.EveryYear = qint16(everyYear);
    r.TwoWeeks = twoWeeks;
    return r;
}

// The lines between BEGIN:VEVENT and END:VEVENT as written, folded lines apart; the UID, a hash, has tests of its
// own.
QByteArrayList eventLines(const QByteArray &event)
{
    // Text that ends in a line end splits into one last empty piece, and takeLast checks for it. A
    // folded line's continuation stays a separate entry that keeps its leading blank, which is why
    // the expected lists write " passed" and " îmes" on their own.
    QByteArrayList lines = event.split('\n');
    EXPECT_EQ(lines.takeLast(), QByteArray()) << "the event does not end in a line end";
    QByteArrayList kept;
    for (QByteArray &line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        line.chop(1);
        if (!line.startsWith("UID:") && line != "BEGIN:VEVENT" && line != "END:VEVENT")
            kept.append(line);
    }
    return kept;
}

// The lines every event ends with: its alarm at the record's lead.
QByteArrayList alarm(const QByteArray &trigger, const QByteArray &summary)
{
    // The trigger is a negative duration before the day, such as "-P7D", and the alarm's
    // description repeats the summary.
    return {"BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:" + trigger, "DESCRIPTION:" + summary, "END:VALARM"};
}

// One case of the event test; "what" names it in the output through PrintTo.
struct EventCase
{
    const char *what;
    ReminderRecord record;
    QByteArrayList lines; // empty: no event
};

// Googletest finds this overload by argument-dependent lookup in this namespace, so a failing case
// prints its description rather than the struct's bytes.
void PrintTo(const EventCase &c, std::ostream *out)
{
    *out << c.what;
}

class CalendarEvent : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(CalendarEvent, FollowsTheRemindersDueRule)
{
    const EventCase &c = GetParam();
    // Event number 1 only affects the UID, which eventLines drops.
    EXPECT_EQ(eventLines(CalendarExport::event(c.record, 1, Today, Stamp)), c.lines);
}

// The second DESCRIPTION line of a one-time record that is still reminded every year. After a year
// it is joined by the escaped line break "\n", written here as "\\n".
const QByteArray Mark = "one time only: delete it in the editor once it has passed";

// Joins the parts in order, so that a case can write its own lines followed by alarm(...).
QByteArrayList lines(std::initializer_list<QByteArrayList> parts)
{
    QByteArrayList all;
    for (const QByteArrayList &part : parts)
        all += part;
    return all;
}

// Stamp is 12:34:56 at UTC+2, so every DTSTAMP reads 103456Z. DTEND is always the day after
// DTSTART. A yearly record without a year, or with a year before 1904 or after Today, starts in
// 1904. For example, 29 February yearly from 1950, which is not a leap year, starts on 28 February
// 1950 with BYMONTHDAY=-1, the last day of February in every year. Commas, semicolons and
// backslashes are escaped with a backslash, and the tab becomes a blank.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CalendarEvent,
    ::testing::Values(
        EventCase {"yearly with a year: every year from that year on",
                   record("Anna Smith", 1, 2, 1950, "Birthday", Yearly, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19500102", "DTEND;VALUE=DATE:19500103",
                           "RRULE:FREQ=YEARLY", "SUMMARY:Anna Smith - Birthday", "DESCRIPTION:Year: 1950"},
                          alarm("-P7D", "Anna Smith - Birthday")})},
        EventCase {"yearly without a year: from 1904, with a two weeks' lead",
                   record("Dan", 12, 31, 0, "Birthday", Yearly, TwoWeeks),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19041231", "DTEND;VALUE=DATE:19050101",
                           "RRULE:FREQ=YEARLY", "SUMMARY:Dan - Birthday"},
                          alarm("-P14D", "Dan - Birthday")})},
        EventCase {"yearly with a year before the Gregorian calendar: from 1904, the year said",
                   record("Old town", 6, 1, 1200, "Founded", Yearly, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19040601", "DTEND;VALUE=DATE:19040602",
                           "RRULE:FREQ=YEARLY", "SUMMARY:Old town - Founded", "DESCRIPTION:Year: 1200"},
                          alarm("-P7D", "Old town - Founded")})},
        EventCase {"yearly with a year ahead: reminded every year all the same, so from 1904",
                   record("Bea", 6, 1, 2030, "Wedding", Yearly, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19040601", "DTEND;VALUE=DATE:19040602",
                           "RRULE:FREQ=YEARLY", "SUMMARY:Bea - Wedding", "DESCRIPTION:Year: 2030"},
                          alarm("-P7D", "Bea - Wedding")})},
        EventCase {"one time in a past year: yearly until deleted, marked",
                   record("Old fair", 7, 4, 2020, "Fair", OneTime, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:20200704", "DTEND;VALUE=DATE:20200705",
                           "RRULE:FREQ=YEARLY", "SUMMARY:Old fair - Fair",
                           // Folded at 75 octets.
                           "DESCRIPTION:Year: 2020\\none time only: delete it in the editor once it has ", " passed"},
                          alarm("-P7D", "Old fair - Fair")})},
        EventCase {"one time without a year: yearly until deleted, marked",
                   record("Town fair", 12, 29, 0, "Bake sale", OneTime, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19041229", "DTEND;VALUE=DATE:19041230",
                           "RRULE:FREQ=YEARLY", "SUMMARY:Town fair - Bake sale", "DESCRIPTION:" + Mark},
                          alarm("-P7D", "Town fair - Bake sale")})},
        EventCase {"one time this year, its date passed: that date only",
                   record("Spring fair", 3, 1, 2026, "Fair", OneTime, TwoWeeks),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:20260301", "DTEND;VALUE=DATE:20260302",
                           "SUMMARY:Spring fair - Fair", "DESCRIPTION:Year: 2026"},
                          alarm("-P14D", "Spring fair - Fair")})},
        EventCase {"one time next year: that date only", record("Next fair", 1, 2, 2027, "Fair", 5, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:20270102", "DTEND;VALUE=DATE:20270103",
                           "SUMMARY:Next fair - Fair", "DESCRIPTION:Year: 2027"},
                          alarm("-P7D", "Next fair - Fair")})},
        EventCase {
            "29 February, yearly from a year without one: the last day of February from its 28th",
            record("Leap", 2, 29, 1950, "Birthday", Yearly, OneWeek),
            lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19500228", "DTEND;VALUE=DATE:19500301",
                    "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", "SUMMARY:Leap - Birthday", "DESCRIPTION:Year: 1950"},
                   alarm("-P7D", "Leap - Birthday")})},
        EventCase {"29 February, yearly without a year: from 29 February 1904",
                   record("Leap", 2, 29, 0, "", Yearly, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19040229", "DTEND;VALUE=DATE:19040301",
                           "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1", "SUMMARY:Leap"},
                          alarm("-P7D", "Leap")})},
        EventCase {"29 February, one time in a year without one: its 28 February",
                   record("Leap fair", 2, 29, 2027, "Fair", OneTime, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:20270228", "DTEND;VALUE=DATE:20270301",
                           "SUMMARY:Leap fair - Fair", "DESCRIPTION:Year: 2027"},
                          alarm("-P7D", "Leap fair - Fair")})},
        EventCase {"29 February, one time in a leap year: that day",
                   record("Leap fair", 2, 29, 2028, "Fair", OneTime, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:20280229", "DTEND;VALUE=DATE:20280301",
                           "SUMMARY:Leap fair - Fair", "DESCRIPTION:Year: 2028"},
                          alarm("-P7D", "Leap fair - Fair")})},
        // 80 octets once escaped: the cut at 75 would fall inside the "î", so the first line has 74 octets and
        // the next starts with it. The tab is a blank.
        EventCase {
            "a long text: escaped, folded between characters",
            record(QStringLiteral("Léa, Zoé; Chloé\tAndré\\ René"), 8, 15, 0,
                   QStringLiteral("Fête, été; soirée à Nîmes"), Yearly, OneWeek),
            lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:19040815", "DTEND;VALUE=DATE:19040816",
                    "RRULE:FREQ=YEARLY", "SUMMARY:Léa\\, Zoé\\; Chloé André\\\\ René - Fête\\, été\\; soirée à N",
                    " îmes", "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-P7D",
                    "DESCRIPTION:Léa\\, Zoé\\; Chloé André\\\\ René - Fête\\, été\\; soirée ", " à Nîmes",
                    "END:VALARM"}})},
        EventCase {"31 April: no event", record("April", 4, 31, 0, "Birthday", Yearly, OneWeek), {}},
        EventCase {"month 13: no event", record("Thirteen", 13, 1, 0, "Birthday", Yearly, OneWeek), {}},
        EventCase {"one time on 31 December 9999: a day long without an end, as its next day has no DATE",
                   record("Last", 12, 31, 9999, "Fair", OneTime, OneWeek),
                   lines({{"DTSTAMP:20260304T103456Z", "DTSTART;VALUE=DATE:99991231", "SUMMARY:Last - Fair",
                           "DESCRIPTION:Year: 9999"},
                          alarm("-P7D", "Last - Fair")})},
        EventCase {"one time in year 10000: no date a calendar can hold",
                   record("Far", 1, 1, 10000, "Fair", OneTime, OneWeek),
                   {}}));

// missingOrEmpty is true only when there are no records; status keeps its default unless a test
// sets it.
DueRule::FileRecords fileOf(std::initializer_list<ReminderRecord> records)
{
    DueRule::FileRecords file;
    for (const ReminderRecord &r : records)
        file.records.append(r);
    file.missingOrEmpty = file.records.count() == 0;
    return file;
}

// Takes the text after "UID:" on each line, and trimmed() removes the CR left by splitting on
// '\n'.
QByteArrayList uids(const QByteArray &calendar)
{
    QByteArrayList found;
    for (const QByteArray &line : calendar.split('\n')) {
        if (line.startsWith("UID:"))
            found.append(line.mid(4).trimmed());
    }
    return found;
}

// Every calendar that subscribed to the file knows its events by these: a change of the hash would show each of a
// user's records twice. Written out as the programs have always made them.
TEST(Calendar, AFixedRecordHasItsFixedUid)
{
    // The same record twice gets one hash with the suffixes -1 and -2, so the hash follows the
    // record's content and the suffix tells copies apart.
    const ReminderRecord anna = record("Anna Smith", 1, 2, 2000, "Birthday", Yearly, OneWeek);
    EXPECT_EQ(uids(CalendarExport::calendar(fileOf({anna, anna}), Today, Stamp, "1").text),
              (QByteArrayList {"26a028fe09f03577-1@almanook", "26a028fe09f03577-2@almanook"}));
}

TEST(Calendar, IdenticalRecordsGetUidsOfTheirOwnThatStayWhenOtherRecordsChange)
{
    const ReminderRecord ann = record("Ann", 6, 2, 0, "Birthday", Yearly, OneWeek);
    const ReminderRecord bob = record("Bob", 6, 3, 0, "Birthday", Yearly, OneWeek);
    // Ann appears twice, so two of the three UIDs share a hash and differ only in their suffix.
    const QByteArrayList first = uids(CalendarExport::calendar(fileOf({ann, bob, ann}), Today, Stamp, "1").text);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(std::set<QByteArray>(first.begin(), first.end()).size(), 3u) << first.join(' ').toStdString();
    for (const QByteArray &uid : first)
        EXPECT_TRUE(uid.endsWith("@almanook")) << uid.toStdString();
    // Another record before them, another day: each record keeps its UID.
    const ReminderRecord cara = record("Cara", 1, 1, 0, "Birthday", Yearly, OneWeek);
    // Cara is put in front and the day is moved 40 days on; later.mid(1) must still equal first,
    // so the UIDs depend neither on a record's place in the file nor on the day. The copy suffix
    // counts identical records, not positions.
    const QByteArrayList later
        = uids(CalendarExport::calendar(fileOf({cara, ann, bob, ann}), Today.addDays(40), Stamp, "1").text);
    EXPECT_EQ(later.mid(1), first);
    // A changed record is another event.
    ReminderRecord moved = bob;
    moved.Day = 4;
    // Moving Bob from the 3rd to the 4th must give a new hash. value(0) returns an empty array
    // instead of failing if no event comes out.
    EXPECT_NE(uids(CalendarExport::calendar(fileOf({moved}), Today, Stamp, "1").text).value(0), first[1]);
}

TEST(Calendar, HasItsHeaderEveryLineShortWithCrLfAndTheNotesOfTheReminder)
{
    // The 60-character event pushes SUMMARY past 75 octets, so folding is tested. 31 April and 30
    // February exist in no year, so they are left out and counted in a single note, and only Ann's
    // event remains.
    const DueRule::FileRecords file = fileOf(
        {record(QStringLiteral("Ann"), 6, 2, 0, QString(60, QLatin1Char('x')), Yearly, OneWeek),
         record("April", 4, 31, 0, "Birthday", Yearly, OneWeek), record("Feb", 2, 30, 0, "Birthday", Yearly, OneWeek)});
    const CalendarExport::Calendar calendar = CalendarExport::calendar(file, Today, Stamp, "2.5");
    const QByteArray &text = calendar.text;
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Almanook//Almanook 2.5//EN\r\n"
                                "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:Almanook\r\nBEGIN:VEVENT\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("END:VEVENT\r\nEND:VCALENDAR\r\n"));
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 1);
    EXPECT_FALSE(text.contains("METHOD"));
    // Every line feed must be part of a CR LF pair; no bare LF may appear.
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LE(line.size(), 76) << line.toStdString(); // 75 and the CR
    EXPECT_EQ(calendar.notes,
              QStringList {QStringLiteral("2 records have a date that exists in no year and are left out.")});

    // With TooMany the calendar's notes must equal the reminder's noteLines for the same file, so
    // both programs say the same thing.
    DueRule::FileRecords tooMany = fileOf({record("Ann", 6, 2, 0, "Birthday", Yearly, OneWeek)});
    tooMany.status = DataFileReader::CountStatus::TooMany;
    EXPECT_EQ(CalendarExport::calendar(tooMany, Today, Stamp, "2.5").notes, DueRule::noteLines({}, tooMany));
}

// Whatever the bytes, the summary says what the reminder writes: each byte inside a name, at its edges, and in an
// event, among blanks.
TEST(Calendar, SummaryIsTheRemindersTextForEveryByte)
{
    // Tries every byte value 0 to 255 at the edges of a name, inside it, and among the blanks of
    // an event. setNameBytes and setEventBytes put the raw bytes in place, and the text setters
    // are not used.
    for (int b = 0; b < 256; ++b) {
        const QByteArray c(1, char(b));
        // Short fields and long ones.
        for (const auto &[name, event] :
             {std::pair {"Ann" + c + "Lee", QByteArray("x")}, std::pair {c + "Ann", "x" + c},
              std::pair {"  " + c, c + c + " Fair"}, std::pair {c, QByteArray()},
              std::pair {"Annabel Lee-Smith " + c, QByteArray("Birthday party")},
              std::pair {"Annabel" + c + "Lee Smith jr.", "Birthday party, " + c},
              std::pair {QByteArray("Annabel Lee-Smith"), "Birthday " + c + " party"}}) {
            ReminderRecord r = record("", 6, 2, 0, "", Yearly, OneWeek);
            r.setNameBytes(name);
            r.setEventBytes(event);
            QByteArray text = CalendarExport::event(r, 1, Today, Stamp);
            // Removing CR LF followed by a blank undoes the folding, so a summary folded across
            // lines compares as one line.
            text.replace("\r\n ", "");
            // 10 is the length of "\r\nSUMMARY:", so the summary value starts here and runs to the
            // next CR LF. It must equal the reminder's own recordText, escaped.
            const qsizetype at = text.indexOf("\r\nSUMMARY:") + 10;
            EXPECT_EQ(text.mid(at, text.indexOf("\r\n", at) - at), CalendarExport::escapedText(DueRule::recordText(r)))
                << "byte " << b << " in \"" << name.toStdString() << "\" and \"" << event.toStdString() << "\"";
        }
    }
}

TEST(Calendar, NoRecordsGiveACalendarWithoutEvents)
{
    // A null stamp is passed; the expected text holds no event and so no DTSTAMP. An empty file
    // gives just the header and END:VCALENDAR, with no notes.
    const CalendarExport::Calendar calendar = CalendarExport::calendar(fileOf({}), Today, QDateTime(), "2.5");
    EXPECT_EQ(calendar.text,
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Almanook//Almanook 2.5//EN\r\n"
              "CALSCALE:GREGORIAN\r\nX-WR-CALNAME:Almanook\r\nEND:VCALENDAR\r\n");
    EXPECT_TRUE(calendar.notes.isEmpty());
}

} // namespace calendar_export_test
