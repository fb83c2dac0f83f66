/*
 * Checks DueRule::report against written expectations. Each DueCase gives a today, a window and
 * records. The parameterized test copies those records in file order into a FileRecords table,
 * builds the report, and compares its lines and notes exactly, order included. The cases cover
 * leads of 7 and 14 days, the turn of the year, 29 February, one-time records, impossible dates,
 * explicit day windows, ages, and how names and events are cleaned. The notification tests then
 * feed reports to notificationSummary and notificationBody, checking singular and plural counts,
 * markup escaping, a damaged store status that yields only a note, and the cap of ten lines in the
 * body.
 */
#include "support/StoreTestSupport.h"

#include "duerule/DueRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Yearly and OneTime are EveryYear values passed to makeRecord; the case with an EveryYear of 5
// expects that value to act as one time only as well.
constexpr int Yearly = -1;
constexpr int OneTime = 0;
// The lead flag: OneWeek reminds from 7 days ahead and TwoWeeks from 14, as the boundary cases
// show with days 7 and 14 due and days 8 and 15 not.
constexpr bool OneWeek = false;
constexpr bool TwoWeeks = true;

// Expected at the end of a one-time record's line when its year is 0 or earlier than the year of
// the date reminded of; a one-time record reminded in its own year is shown without it.
const QString Mark = QStringLiteral(" - one time only: delete it in the editor once it has passed");

// One scenario: what names it in failure output, today is the date the report is made on, and
// lines and notes are the exact report expected, in order.
struct DueCase
{
    const char *what;
    QDate today;
    // Left empty ({}), each record uses its own lead; a number of days, as a --days option would
    // give, takes every record due within that many days whatever its lead, and 0 means today
    // only.
    DueRule::Window window;
    // Order matters here: records due on the same date must come out in this order.
    std::vector<ReminderRecord> records;
    QStringList lines;
    QStringList notes;
};

// GoogleTest calls this to print a failing parameter; printing only the description keeps the
// message readable instead of dumping dates and record contents.
void PrintTo(const DueCase &c, std::ostream *out)
{
    *out << c.what;
}

// Appends each record in turn, so the table keeps the vector's order, which the same-date cases
// depend on.
RecordArray tableOf(const std::vector<ReminderRecord> &records)
{
    RecordArray table;
    for (const ReminderRecord &record : records)
        table.append(record);
    return table;
}

class DueCases : public ::testing::TestWithParam<DueCase>
{
};

TEST_P(DueCases, SaysWhatIsDueSoonestFirst)
{
    const DueCase &c = GetParam();
    DueRule::FileRecords file;
    file.records = tableOf(c.records);
    const DueRule::Report report = DueRule::report(file, c.today, c.window);
    // QStringList equality also compares order, so a line out of place fails just as a missing one
    // does.
    EXPECT_EQ(report.lines, c.lines);
    EXPECT_EQ(report.notes, c.notes);
}

// In the first case today is 28 December 2026. Eve on 31 December is 3 days away and 2026 − 1999 =
// 27 years old. Anna on 2 January is 5 days away, within a one-week lead, and shows next year's
// age, 2027 − 2000 = 27. Ben on 5 January is 8 days away and drops out. Cara's two-week lead
// reaches 10 January at 13 days. Dan on 12 January, at 15 days, does not make it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DueCases,
    ::testing::Values(
        DueCase {"the last days of December remind of early January, with the age of the next year",
                 QDate(2026, 12, 28),
                 {},
                 {makeRecord("Anna Smith", 1, 2, 2000, "Birthday", Yearly, OneWeek),
                  makeRecord("Ben", 1, 5, 0, "Birthday", Yearly, OneWeek),
                  makeRecord("Cara", 1, 10, 1990, "Wedding", Yearly, TwoWeeks),
                  makeRecord("Dan", 1, 12, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Eve", 12, 31, 1999, "Birthday", Yearly, OneWeek)},
                 {"in 3 days, Thursday 31 December 2026: Eve - Birthday (27)",
                  "in 5 days, Saturday 2 January 2027: Anna Smith - Birthday (27)",
                  "in 13 days, Sunday 10 January 2027: Cara - Wedding (37)"},
                 {}},
        DueCase {"today itself and tomorrow; yesterday waits for next year",
                 QDate(2026, 12, 14),
                 {},
                 {makeRecord("Fay", 12, 15, 0, "Birthday", Yearly, OneWeek),
                  makeRecord("Gus", 12, 14, 1980, "Anniversary", Yearly, OneWeek),
                  makeRecord("Hal", 12, 13, 0, "Birthday", Yearly, TwoWeeks)},
                 {"Today, Monday 14 December 2026: Gus - Anniversary (46)",
                  "Tomorrow, Tuesday 15 December 2026: Fay - Birthday"},
                 {}},
        DueCase {"29 February in a leap year",
                 QDate(2028, 2, 25),
                 {},
                 {makeRecord("Leap", 2, 29, 1992, "Birthday", Yearly, OneWeek),
                  makeRecord("March", 3, 1, 0, "Fair", Yearly, OneWeek)},
                 {"in 4 days, Tuesday 29 February 2028: Leap - Birthday (36)",
                  "in 5 days, Wednesday 1 March 2028: March - Fair"},
                 {}},
        DueCase {"29 February falls on 28 February in other years, before a 28 February later in the file",
                 QDate(2027, 2, 25),
                 {},
                 {makeRecord("Leap", 2, 29, 1992, "Birthday", Yearly, OneWeek),
                  makeRecord("Last", 2, 28, 0, "Birthday", Yearly, OneWeek),
                  makeRecord("March", 3, 1, 0, "Fair", Yearly, OneWeek)},
                 {"in 3 days, Sunday 28 February 2027: Leap - Birthday (35)",
                  "in 3 days, Sunday 28 February 2027: Last - Birthday",
                  "in 4 days, Monday 1 March 2027: March - Fair"},
                 {}},
        DueCase {"29 February seen from just after it: next year's 28 February, beyond any lead",
                 QDate(2028, 3, 1),
                 366,
                 {makeRecord("Leap", 2, 29, 1992, "Birthday", Yearly, OneWeek)},
                 {"in 364 days, Wednesday 28 February 2029: Leap - Birthday (37)"},
                 {}},
        DueCase {"one week ahead: day 7 is due, day 8 is not",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("Day eight", 6, 9, 0, "Birthday", Yearly, OneWeek),
                  makeRecord("Day seven", 6, 8, 0, "Birthday", Yearly, OneWeek)},
                 {"in 7 days, Monday 8 June 2026: Day seven - Birthday"},
                 {}},
        DueCase {"two weeks ahead: day 14 is due, day 15 is not",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("Day fifteen", 6, 16, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Day fourteen", 6, 15, 0, "Birthday", Yearly, TwoWeeks)},
                 {"in 14 days, Monday 15 June 2026: Day fourteen - Birthday"},
                 {}},
        DueCase {"a one-time record of a past year repeats, marked, with its age",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("Past", 6, 3, 1990, "Wedding", OneTime, OneWeek)},
                 {"in 2 days, Wednesday 3 June 2026: Past - Wedding (36)" + Mark},
                 {}},
        DueCase {"a one-time record of this year: that date only, unmarked",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("This year", 6, 5, 2026, "Fair", OneTime, OneWeek)},
                 {"in 4 days, Friday 5 June 2026: This year - Fair"},
                 {}},
        DueCase {"a one-time record of this year whose date has passed is not due again this year; from next year "
                 "it is reminded, marked",
                 QDate(2026, 12, 28),
                 {},
                 {makeRecord("Passed", 1, 2, 2026, "Fair", OneTime, OneWeek),
                  makeRecord("Yearly", 1, 2, 0, "Fair", Yearly, OneWeek)},
                 {"in 5 days, Saturday 2 January 2027: Yearly - Fair"},
                 {}},
        DueCase {"a one-time record on 29 February of a year that has none falls on its 28 February",
                 QDate(2029, 2, 22),
                 {},
                 {makeRecord("No leap", 2, 29, 2029, "Fair", OneTime, OneWeek)},
                 {"in 6 days, Wednesday 28 February 2029: No leap - Fair"},
                 {}},
        DueCase {"on 29 February itself, yearly and one-time of that year",
                 QDate(2028, 2, 29),
                 {},
                 {makeRecord("Leap", 2, 29, 1992, "Birthday", Yearly, OneWeek),
                  makeRecord("Leap fair", 2, 29, 2028, "Fair", OneTime, OneWeek)},
                 {"Today, Tuesday 29 February 2028: Leap - Birthday (36)",
                  "Today, Tuesday 29 February 2028: Leap fair - Fair"},
                 {}},
        DueCase {"a one-time record of next year is not due this year, but is from late December",
                 QDate(2026, 12, 28),
                 {},
                 {makeRecord("Next December", 12, 30, 2027, "Fair", OneTime, TwoWeeks),
                  makeRecord("Next January", 1, 2, 2027, "Fair", OneTime, OneWeek)},
                 {"in 5 days, Saturday 2 January 2027: Next January - Fair"},
                 {}},
        DueCase {"a one-time record without a year repeats, marked, with no age",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("Town fair", 6, 4, 0, "Bake sale", OneTime, OneWeek)},
                 {"in 3 days, Thursday 4 June 2026: Town fair - Bake sale" + Mark},
                 {}},
        DueCase {"an EveryYear of 5 is one time only",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("Every five", 6, 6, 0, "Meeting", 5, OneWeek),
                  makeRecord("Five ahead", 6, 6, 2027, "Meeting", 5, OneWeek)},
                 {"in 5 days, Saturday 6 June 2026: Every five - Meeting" + Mark},
                 {}},
        DueCase {"two records on one date stay in file order, after a sooner date later in the file",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("Later", 6, 5, 0, "Birthday", Yearly, OneWeek),
                  makeRecord("Zed", 6, 3, 0, "Birthday", Yearly, OneWeek),
                  makeRecord("Amy", 6, 3, 0, "Birthday", Yearly, OneWeek)},
                 {"in 2 days, Wednesday 3 June 2026: Zed - Birthday",
                  "in 2 days, Wednesday 3 June 2026: Amy - Birthday",
                  "in 4 days, Friday 5 June 2026: Later - Birthday"},
                 {}},
        DueCase {"impossible dates are left out and counted",
                 QDate(2026, 4, 28),
                 {},
                 {makeRecord("April", 4, 31, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Thirteen", 13, 1, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Zero", 5, 0, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Thirtieth", 2, 30, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Negative", -1, 1, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Fine", 4, 30, 0, "Birthday", Yearly, OneWeek)},
                 {"in 2 days, Thursday 30 April 2026: Fine - Birthday"},
                 {"5 records have a date that exists in no year and are left out."}},
        DueCase {"one impossible date alone is a note without lines",
                 QDate(2026, 4, 28),
                 {},
                 {makeRecord("April", 4, 31, 0, "Birthday", Yearly, TwoWeeks)},
                 {},
                 {"1 record has a date that exists in no year and is left out."}},
        DueCase {"--days 0 is today only",
                 QDate(2026, 6, 1),
                 0,
                 {makeRecord("Tomorrow", 6, 2, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Today", 6, 1, 0, "Birthday", Yearly, OneWeek)},
                 {"Today, Monday 1 June 2026: Today - Birthday"},
                 {}},
        DueCase {"--days takes every record in its reach whatever its lead",
                 QDate(2026, 6, 1),
                 30,
                 {makeRecord("Far", 6, 20, 0, "Birthday", Yearly, OneWeek),
                  makeRecord("Too far", 7, 2, 0, "Birthday", Yearly, TwoWeeks),
                  makeRecord("Next year", 6, 20, 2027, "Fair", OneTime, TwoWeeks)},
                 {"in 19 days, Saturday 20 June 2026: Far - Birthday"},
                 {}},
        DueCase {"an age of zero or less is not shown",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("Zero", 6, 2, 2026, "Opening", Yearly, OneWeek),
                  makeRecord("Future", 6, 3, 2030, "Plan", Yearly, OneWeek)},
                 {"Tomorrow, Tuesday 2 June 2026: Zero - Opening", "in 2 days, Wednesday 3 June 2026: Future - Plan"},
                 {}},
        DueCase {"name and event are trimmed and read as Windows-1252; an empty event leaves the name alone",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("  Jos\xe9  ", 6, 2, 0, " Caf\xe9 \x80 ", Yearly, OneWeek),
                  makeRecord("Nameless event", 6, 2, 0, "", Yearly, OneWeek)},
                 {QString::fromUtf8("Tomorrow, Tuesday 2 June 2026: José - Café €"),
                  "Tomorrow, Tuesday 2 June 2026: Nameless event"},
                 {}},
        DueCase {"control characters in name and event become one blank each run: no forged lines or escapes",
                 QDate(2026, 6, 1),
                 {},
                 {makeRecord("A\r\nB\x1b[31m", 6, 2, 0,
                             "\tParty \x81\x7f x\x9d"
                             "2J\n",
                             Yearly, OneWeek)},
                 {"Tomorrow, Tuesday 2 June 2026: A B [31m - Party x 2J"},
                 {}}));

// Notification text comes from a report: the summary counts the lines, in the singular for one and
// as a note when only notes exist; the body joins the lines and then the notes with newlines,
// escaping markup only when asked.
TEST(ReminderNotification, HoldsEveryLineThenTheNotes)
{
    DueRule::FileRecords file;
    file.records = tableOf({makeRecord("Tom & Jerry", 6, 2, 0, "<Party>", Yearly, OneWeek),
                            makeRecord("Ann", 6, 3, 0, "Birthday", Yearly, OneWeek),
                            makeRecord("Bad", 4, 31, 0, "Birthday", Yearly, OneWeek)});
    // The 31 April record gives no line, only the note that ends the body; the summary still
    // counts two, so notes are not counted as reminders.
    const DueRule::Report report = DueRule::report(file, QDate(2026, 6, 1), {});
    EXPECT_EQ(DueRule::notificationSummary(report), "Almanook: 2 reminders");
    EXPECT_EQ(DueRule::notificationBody(report),
              "Tomorrow, Tuesday 2 June 2026: Tom & Jerry - <Party>\n"
              "in 2 days, Wednesday 3 June 2026: Ann - Birthday\n"
              "1 record has a date that exists in no year and is left out.");
    // A service that reads markup would take the name's "&" and the event's "<" as markup of its own.
    EXPECT_TRUE(DueRule::notificationBody(report, true)
                    .startsWith("Tomorrow, Tuesday 2 June 2026: Tom &amp; Jerry - &lt;Party&gt;\n"));

    file.records = tableOf({makeRecord("Ann", 6, 3, 0, "Birthday", Yearly, OneWeek)});
    EXPECT_EQ(DueRule::notificationSummary(DueRule::report(file, QDate(2026, 6, 1), {})), "Almanook: 1 reminder");
    // A September date is far outside a one-week lead from 1 June, so this report has no lines;
    // the Damaged status alone gives it a note.
    file.records = tableOf({makeRecord("Ann", 9, 3, 0, "Birthday", Yearly, OneWeek)});
    file.status = RecordStore::CountStatus::Damaged;
    const DueRule::Report notesOnly = DueRule::report(file, QDate(2026, 6, 1), {});
    EXPECT_EQ(DueRule::notificationSummary(notesOnly), "Almanook: a note");
    // A report with notes but no lines still counts as something to show.
    EXPECT_FALSE(notesOnly.isEmpty());

    // With the same out-of-reach record and a Complete status there is neither line nor note, so
    // the report is empty.
    file.status = RecordStore::CountStatus::Complete;
    EXPECT_TRUE(DueRule::report(file, QDate(2026, 6, 1), {}).isEmpty());
}

TEST(ReminderNotification, ShowsTheFirstTenLinesAndCountsTheRestBeforeTheNotes)
{
    DueRule::FileRecords file;
    std::vector<ReminderRecord> records;
    // Days 2 + i % 3 spread the twelve records over 2, 3 and 4 June, all within a week of 1 June.
    for (int i = 0; i < 12; ++i)
        records.push_back(makeRecord(QByteArray::number(i).constData(), 6, 2 + i % 3, 0, "Birthday", Yearly, OneWeek));
    // One impossible date, so the body must end with its note after the overflow line.
    records.push_back(makeRecord("Bad", 4, 31, 0, "Birthday", Yearly, OneWeek));
    file.records = tableOf(records);
    const DueRule::Report report = DueRule::report(file, QDate(2026, 6, 1), {});
    ASSERT_EQ(report.lines.size(), 12);
    EXPECT_EQ(DueRule::notificationSummary(report), "Almanook: 12 reminders");
    const QStringList body = DueRule::notificationBody(report).split(QLatin1Char('\n'));
    // Ten lines, one overflow line and one note make 12 parts; the remaining 12 − 10 = 2 lines are
    // only counted.
    ASSERT_EQ(body.size(), 12);
    // The body keeps the report's sorted order, not file order, for the lines it shows.
    EXPECT_EQ(body.mid(0, 10), report.lines.mid(0, 10));
    EXPECT_EQ(body[10], QString::fromUtf8("… and 2 more: run almanook_remind in a terminal to see them all"));
    EXPECT_EQ(body[11], report.notes.value(0));

    // Ten lines exactly: all of them, and no count.
    file.records = tableOf({records.begin(), records.begin() + 10});
    // The first ten records leave out the bad one, so there is no note and the body is the ten
    // lines alone.
    const DueRule::Report ten = DueRule::report(file, QDate(2026, 6, 1), {});
    EXPECT_EQ(DueRule::notificationBody(ten), ten.lines.join(QLatin1Char('\n')));
}

} // namespace
