/*
 * Table-driven tests of RemindOptions::parse. Each accepted argument list must give the expected
 * days, date, notify, stay and ics values. Each refused list must give no options and an error
 * that starts with the program name and contains a fragment saying what was wrong. The program
 * name is prepended to every row, standing where it would in a real command line.
 */
#include "remind/RemindOptions.h"
#include "../support/QtPrinters.h"
#include "ArgumentsPrinter.h"

#include <gtest/gtest.h>

namespace {

// Expected parse results for one argument list; ics defaults to none, so rows without a calendar
// leave it out.
struct Accepted
{
    QStringList arguments;
    std::optional<int> days;
    std::optional<QDate> date;
    bool notify;
    bool stay;
    std::optional<QString> ics = {};
};

// A failing row is named by its command line, printed through printArguments.
void PrintTo(const Accepted &row, std::ostream *out)
{
    printArguments(row.arguments, out);
}

class AcceptedOptions : public ::testing::TestWithParam<Accepted>
{
};

TEST_P(AcceptedOptions, GiveTheirValues)
{
    const Accepted &row = GetParam();
    const auto parsed = RemindOptions::parse(QStringList {QStringLiteral("almanook_remind")} + row.arguments);
    // ASSERT rather than EXPECT, so the dereferences below never run on a refusal; the parser's
    // own message is shown on failure.
    ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
    EXPECT_EQ(parsed.options->days, row.days);
    EXPECT_EQ(parsed.options->date, row.date);
    EXPECT_EQ(parsed.options->notify, row.notify);
    EXPECT_EQ(parsed.options->stay, row.stay);
    EXPECT_EQ(parsed.options->ics, row.ics);
}

// notify is true with no arguments and with --stay alone, and false once --days, --date, --ics or
// --no-notify appears without --stay. Leading zeros are accepted: "007" gives 7.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedOptions,
    ::testing::Values(Accepted {{}, {}, {}, true, false}, Accepted {{"--days", "0"}, 0, {}, false, false},
                      Accepted {{"--days=366"}, 366, {}, false, false},
                      Accepted {{"--days", "007"}, 7, {}, false, false},
                      Accepted {{"--date", "2024-02-29"}, {}, QDate(2024, 2, 29), false, false},
                      Accepted {{"--date", "2026-12-28", "--days", "14"}, 14, QDate(2026, 12, 28), false, false},
                      Accepted {{"--no-notify"}, {}, {}, false, false}, Accepted {{"--stay"}, {}, {}, true, true},
                      Accepted {{"--stay", "--no-notify"}, {}, {}, false, true},
                      // One dash works as two: there are no one-letter options to bundle.
                      Accepted {{"-days", "3"}, 3, {}, false, false},
                      // The calendar alone, written and done: no notification.
                      Accepted {{"--ics", "a.ics"}, {}, {}, false, false, "a.ics"},
                      Accepted {{"--ics=-", "--date", "2026-12-28"}, {}, QDate(2026, 12, 28), false, false, "-"},
                      // Kept by a staying reminder, which still notifies.
                      Accepted {{"--stay", "--ics", "/x y/a.ics"}, {}, {}, true, true, "/x y/a.ics"}));

struct Refused
{
    QStringList arguments;
    // A fragment is matched instead of the whole message, so wording around it can change.
    const char *saying; // a part of the message that tells the user what was wrong
};

void PrintTo(const Refused &row, std::ostream *out)
{
    printArguments(row.arguments, out);
}

class RefusedOptions : public ::testing::TestWithParam<Refused>
{
};

TEST_P(RefusedOptions, SayWhy)
{
    const Refused &row = GetParam();
    const auto parsed = RemindOptions::parse(QStringList {QStringLiteral("almanook_remind")} + row.arguments);
    EXPECT_FALSE(parsed.options);
    // Every refusal begins with the program name and a colon.
    EXPECT_TRUE(parsed.error.startsWith(QStringLiteral("almanook_remind: "))) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.error.contains(QLatin1String(row.saying))) << parsed.error.toStdString();
}

// The range message "0 to 366" covers -1, a leading plus, an empty value and a number too large
// for an int. A well-formed but impossible date is quoted back, while unpadded or dotted dates get
// the format message. --stay refuses --days and --date, --ics refuses --days, and a staying
// reminder cannot write its calendar to "-".
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOptions,
    ::testing::Values(Refused {{"--days", "367"}, "0 to 366"}, Refused {{"--days", "-1"}, "0 to 366"},
                      Refused {{"--days", "+3"}, "0 to 366"}, Refused {{"--days", "three"}, "\"three\""},
                      Refused {{"--days", ""}, "0 to 366"}, Refused {{"--days", "1000000000000"}, "0 to 366"},
                      Refused {{"--days"}, "days"}, Refused {{"--days", "3", "--days", "4"}, "more than once"},
                      Refused {{"--date", "2026-02-29"}, "\"2026-02-29\""},
                      Refused {{"--date", "2026-4-31"}, "YYYY-MM-DD"}, Refused {{"--date", "2026-12-1"}, "YYYY-MM-DD"},
                      Refused {{"--date", "28.12.2026"}, "YYYY-MM-DD"}, Refused {{"--stay", "--days", "3"}, "--stay"},
                      Refused {{"--stay", "--date", "2026-12-28"}, "--stay"}, Refused {{"--bogus"}, "bogus"},
                      Refused {{"--ics", "a.ics", "--days", "3"}, "--days"}, Refused {{"--ics"}, "ics"},
                      Refused {{"--ics", ""}, "file"}, Refused {{"--ics", "a.ics", "--ics", "b.ics"}, "more than once"},
                      Refused {{"--stay", "--ics", "a.ics", "--date", "2026-12-28"}, "--date"},
                      Refused {{"--stay", "--ics", "-"}, "standard output"}, Refused {{"today"}, "\"today\""}));

} // namespace
