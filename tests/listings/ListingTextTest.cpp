/*
 * Checks the rows the listings build from one record. The screen block is a name padded to 30, a
 * date row, an event padded to 25, an age row unless the year is zero, and a separator; the
 * printed block is four lines. Each parameterized case pairs a record and the year the listing
 * runs in with the exact rows expected, so a changed width, blank or age sum fails a named case.
 * Further tests cover the listing model, which stacks blocks per call from copied records, and the
 * month text.
 */
#include "support/StoreTestSupport.h"

#include "listings/ListingModel.h"
#include "listings/ListingText.h"

#include <gtest/gtest.h>

namespace {

// The separator is spelled out in full so the screen cases fail if it changes; its shape is
// checked against ListingText::Separator further down.
const QString Separator = QString::fromUtf8("•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•~•");

// leftJustified pads on the right with blanks up to width and never cuts a longer text, so a field
// already at its full width comes back unchanged, as in WholeFieldsWithTheirBlanks.
QString padded(const char *text, int width)
{
    return QString::fromLatin1(text).leftJustified(width, QLatin1Char(' '));
}

// The label also names the generated test, and currentYear stands in for the year the listing is
// made in.
struct ScreenCase
{
    const char *what;
    ReminderRecord record;
    int currentYear;
    QStringList entries;
};

// Lets gtest report a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const ScreenCase &c, std::ostream *out)
{
    *out << c.what;
}

class ScreenBlock : public ::testing::TestWithParam<ScreenCase>
{
};

TEST_P(ScreenBlock, HoldsTheEntriesInOrder)
{
    const ScreenCase &c = GetParam();
    // The whole list is compared, so an extra or missing age row fails as surely as a wrong text.
    EXPECT_EQ(ListingText::screenBlock(c.record, c.currentYear), c.entries);
}

// The date row is the month text, two blanks, then the day unpadded: month 3, day 14 gives "Mar
// 14". The age is currentYear less the record's year, written after "Age or Anniversary: " with a
// blank before a non-negative number and the minus sign in that place otherwise: 1999 − 1950 gives
// ":  49" and 2024 − 2026 gives ": -2". A year of zero drops the age row, leaving four rows. The
// non-ASCII case pads by characters, not bytes.
INSTANTIATE_TEST_SUITE_P(
    Records, ScreenBlock,
    ::testing::Values(ScreenCase {"YearZeroHasNoAgeLine",
                                  makeRecord("Town fair", 3, 14, 0, "Bake sale"),
                                  1999,
                                  {padded("Town fair", 30), QStringLiteral("Mar  14"), padded("Bake sale", 25),
                                   Separator}},
                      ScreenCase {"AYearGivesTheAgeAfterABlank",
                                  makeRecord("Grandma", 1, 5, 1950),
                                  1999,
                                  {padded("Grandma", 30), QStringLiteral("Jan  5"), padded("Birthday", 25),
                                   QStringLiteral("Age or Anniversary:  49"), Separator}},
                      ScreenCase {"TheCurrentYearIsAgeZero",
                                  makeRecord("Baby", 12, 31, 2024),
                                  2024,
                                  {padded("Baby", 30), QStringLiteral("Dec  31"), padded("Birthday", 25),
                                   QStringLiteral("Age or Anniversary:  0"), Separator}},
                      ScreenCase {"AFutureYearIsANegativeAge",
                                  makeRecord("Wedding", 6, 1, 2026, "Wedding day"),
                                  2024,
                                  {padded("Wedding", 30), QStringLiteral("Jun  1"), padded("Wedding day", 25),
                                   QStringLiteral("Age or Anniversary: -2"), Separator}},
                      ScreenCase {"AMonthAfterDecemberShowsItsNumber",
                                  makeRecord("Odd", 13, 2),
                                  2024,
                                  {padded("Odd", 30), QStringLiteral("13  2"), padded("Birthday", 25), Separator}},
                      ScreenCase {"ANegativeMonthShowsItsNumber",
                                  makeRecord("Odd", -3, 0),
                                  2024,
                                  {padded("Odd", 30), QStringLiteral("-3  0"), padded("Birthday", 25), Separator}},
                      ScreenCase {"AMonthOfZeroShowsItsNumber",
                                  makeRecord("Odd", 0, 9),
                                  2024,
                                  {padded("Odd", 30), QStringLiteral("0  9"), padded("Birthday", 25), Separator}},
                      // The age is counted in full integers: neither end of the 16-bit year wraps.
                      ScreenCase {"TheEarliestYear",
                                  makeRecord("Old", 2, 2, -32768),
                                  2024,
                                  {padded("Old", 30), QStringLiteral("Feb  2"), padded("Birthday", 25),
                                   QStringLiteral("Age or Anniversary:  34792"), Separator}},
                      ScreenCase {"TheLatestYear",
                                  makeRecord("Far", 2, 2, 32767),
                                  2024,
                                  {padded("Far", 30), QStringLiteral("Feb  2"), padded("Birthday", 25),
                                   QStringLiteral("Age or Anniversary: -30743"), Separator}},
                      ScreenCase {"WholeFieldsWithTheirBlanks",
                                  makeRecord("  Thirty characters, every one", 11, 30, 0, "Twenty-five of them, all "),
                                  2024,
                                  {QStringLiteral("  Thirty characters, every one"), QStringLiteral("Nov  30"),
                                   QStringLiteral("Twenty-five of them, all "), Separator}},
                      ScreenCase {"TextInTheFilesCodePage",
                                  makeRecord("Ren\xe9"
                                             "e \x80",
                                             4, 4, 0, "F\xeate"),
                                  2024,
                                  {QString::fromUtf8("Renée €").leftJustified(30), QStringLiteral("Apr  4"),
                                   QString::fromUtf8("Fête").leftJustified(25), Separator}}),
    [](const ::testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.what); });

// The separator has 67 characters: 34 bullets (U+2022) and 33 tildes, with a bullet at each end.
TEST(ScreenBlock, TheSeparatorAlternatesBulletsAndTildes)
{
    const QString &separator = ListingText::Separator;
    ASSERT_EQ(separator.size(), 67);
    EXPECT_EQ(separator.count(QChar(0x2022)), 34);
    EXPECT_EQ(separator.count(QLatin1Char('~')), 33);
    EXPECT_EQ(separator.front(), QChar(0x2022));
    EXPECT_EQ(separator.back(), QChar(0x2022));
}

// The model of the listing window makes each entry when it is asked for: every row from the right block.
TEST(ListingModel, HoldsTheBlocksOfTheRecordsInOrder)
{
    // The records sit at positions 1 to 3 of the table, and addRecords lists that many from the
    // first.
    RecordArray table;
    table.resize(3);
    table(1) = makeRecord("First", 1, 1, 1990);
    table(2) = makeRecord("Second", 2, 2, 0);
    table(3) = makeRecord("Third", 3, 3, 2000);
    ListingModel model;
    // Each call appends the blocks of the first count records, aged against its year; the second
    // call lists two records against 2025.
    model.addRecords(table, 3, 2024);
    table(1) = makeRecord("Changed later", 4, 4); // a snapshot: what was listed stays
    model.addRecords(table, 2, 2025);

    // First is rebuilt here because table(1) now holds the changed record; the earlier rows must
    // not follow that change, while the second call's rows do.
    QStringList expected = ListingText::screenBlock(makeRecord("First", 1, 1, 1990), 2024);
    expected << ListingText::screenBlock(table(2), 2024) << ListingText::screenBlock(table(3), 2024)
             << ListingText::screenBlock(table(1), 2025) << ListingText::screenBlock(table(2), 2025);
    QStringList rows;
    // The rows are read one at a time through data(), the way a view asks for them.
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(model.index(row).data().toString());
    EXPECT_EQ(rows, expected);

    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

struct PrintedCase
{
    const char *what;
    ReminderRecord record;
    int currentYear;
    QStringList lines;
};

void PrintTo(const PrintedCase &c, std::ostream *out)
{
    *out << c.what;
}

class PrintedBlock : public ::testing::TestWithParam<PrintedCase>
{
};

TEST_P(PrintedBlock, HoldsFourLines)
{
    const PrintedCase &c = GetParam();
    EXPECT_EQ(ListingText::printedBlock(c.record, c.currentYear), c.lines);
}

// Forty hyphens close each printed block in place of the screen separator.
const QString Hyphens = QStringLiteral("----------------------------------------");

// The first line is the trimmed name, four blanks, month/day as plain numbers, four blanks, then
// the trimmed event with its inner blanks kept, so an empty event still leaves the trailing four
// blanks. Permanent Record goes with −1 as makeRecord's sixth argument and Temporary with any
// other value; the seventh gives Remind 2 Wks when true and 1 Wk when false. Unlike on screen, the
// age line stays for year zero: 2024 − 0 gives 2024.
INSTANTIATE_TEST_SUITE_P(
    Records, PrintedBlock,
    ::testing::Values(
        PrintedCase {"TrimmedNameNumbersAndTrimmedEvent",
                     makeRecord("Town fair", 9, 2, 1950, "Bake sale", -1, true),
                     1999,
                     {QStringLiteral("Town fair    9/2    Bake sale"),
                      QStringLiteral("Permanent Record    Remind 2 Wks in Advance"),
                      QStringLiteral("Age or Anniversary:  49"), Hyphens}},
        PrintedCase {"BlanksAroundNameAndEventAreLeftOut",
                     makeRecord("   Aunt May ", 12, 25, 1930, "  Christmas  dinner", 0, false),
                     2024,
                     {QStringLiteral("Aunt May    12/25    Christmas  dinner"),
                      QStringLiteral("Temporary Record    Remind 1 Wk in Advance"),
                      QStringLiteral("Age or Anniversary:  94"), Hyphens}},
        PrintedCase {"AnEventOfBlanksLeavesTheFourBlanksAfterTheDate",
                     makeRecord("Ann", 1, 1, 0, "", -1, false),
                     2024,
                     {QStringLiteral("Ann    1/1    "), QStringLiteral("Permanent Record    Remind 1 Wk in Advance"),
                      QStringLiteral("Age or Anniversary:  2024"), Hyphens}},
        PrintedCase {"AnyEveryYearButMinusOneIsTemporary",
                     makeRecord("Ann", 1, 1, 2000, "x", 1, true),
                     2024,
                     {QStringLiteral("Ann    1/1    x"), QStringLiteral("Temporary Record    Remind 2 Wks in Advance"),
                      QStringLiteral("Age or Anniversary:  24"), Hyphens}},
        PrintedCase {"AFutureYearAndAnOddMonth",
                     makeRecord("Later", 14, -1, 2030, "Due", -1, true),
                     2024,
                     {QStringLiteral("Later    14/-1    Due"),
                      QStringLiteral("Permanent Record    Remind 2 Wks in Advance"),
                      QStringLiteral("Age or Anniversary: -6"), Hyphens}}),
    [](const ::testing::TestParamInfo<PrintedCase> &info) { return std::string(info.param.what); });

} // namespace

namespace {

// Months 1 to 12 give their three-letter names; 0 and 13 are outside that range and come back as
// their decimal number.
TEST(MonthText, NamesTheTwelveMonthsAndShowsAnyOtherNumber)
{
    const QStringList names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(ListingText::monthText(month), names[month - 1]) << month;
    EXPECT_EQ(ListingText::monthText(0), QStringLiteral("0"));
    EXPECT_EQ(ListingText::monthText(13), QStringLiteral("13"));
}

} // namespace
