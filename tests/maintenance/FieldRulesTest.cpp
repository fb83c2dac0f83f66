/*
 * Tests two functions. TextToInteger reads the leading number of a text into a 16-bit value, or
 * none when it does not fit. CheckFields takes the box being left, the five entry texts and the
 * year-box stay counter, and returns the box to focus, the message to show and whether message or
 * focus comes first. A default FieldCheck means nothing is done. The decision table is checked
 * cell by cell, the first-failing-rule order separately, and the edge cases of each rule through a
 * parameterized suite.
 */
#include "maintenance/FieldRules.h"

#include <gtest/gtest.h>

#include <ostream>

// Gives googletest a readable form of FieldCheck for failure messages.
void PrintTo(const FieldCheck &check, std::ostream *out)
{
    *out << "{target " << int(check.target) << ", \"" << check.message.toStdString() << "\", "
         << (check.order == FieldCheck::Order::MessageFirst ? "message first" : "focus first") << "}";
}

namespace {

struct IntegerCase
{
    const char16_t *text;
    // An empty optional means the text reads as no value at all.
    std::optional<int> value;
};

class TextToIntegerCases : public ::testing::TestWithParam<IntegerCase>
{
};

TEST_P(TextToIntegerCases, ReadsTheLeadingNumberRoundedHalfToEven)
{
    const auto &c = GetParam();
    const auto value = TextToInteger(QStringView(c.text));
    const QString text = QString::fromUtf16(c.text);
    if (c.value)
        EXPECT_EQ(value, std::optional<qint16>(qint16(*c.value))) << text.toStdString();
    else
        EXPECT_EQ(value, std::nullopt) << text.toStdString() << " read as " << *value;
}

// Worked numbers: "25e-1" is 2.5 and rounds to 2; "&o8" reads as 0 because 8 is no octal digit;
// "32767.5" rounds to 32768, past 16 bits, so it has no value, while "32767.4" gives 32767.
INSTANTIATE_TEST_SUITE_P(
    Examples, TextToIntegerCases,
    ::testing::Values(
        // Halves go to the even neighbour.
        IntegerCase {u".6", 1}, IntegerCase {u".5", 0}, IntegerCase {u"0.5", 0}, IntegerCase {u"1.5", 2},
        IntegerCase {u"2.5", 2}, IntegerCase {u"3.5", 4}, IntegerCase {u"-0.5", 0}, IntegerCase {u"-1.5", -2},
        // The longest leading number; nothing or a letter first reads as 0.
        IntegerCase {u"12abc", 12}, IntegerCase {u"abc", 0}, IntegerCase {u"", 0}, IntegerCase {u"-", 0},
        IntegerCase {u"1.", 1}, IntegerCase {u"1.2.3", 1}, IntegerCase {u"+7", 7}, IntegerCase {u"e5", 0},
        // Blanks, tabs and line feeds are ignored anywhere.
        IntegerCase {u"  12", 12}, IntegerCase {u"1 2", 12}, IntegerCase {u"\t- 5\n", -5},
        IntegerCase {u"1 9 7 5", 1975},
        // Exponents, E or D, either case.
        IntegerCase {u"1E2", 100}, IntegerCase {u"1d2", 100}, IntegerCase {u"25e-1", 2}, IntegerCase {u"1e", 1},
        IntegerCase {u"1e-400", 0},
        // Hexadecimal and octal.
        IntegerCase {u"&H1F", 31}, IntegerCase {u"&hff", 255}, IntegerCase {u"&O17", 15}, IntegerCase {u"&o8", 0},
        IntegerCase {u"&H", 0}, IntegerCase {u"&H7FFF", 32767},
        // What does not fit 16 bits is no value at all.
        IntegerCase {u"32767", 32767}, IntegerCase {u"-32768", -32768}, IntegerCase {u"32768", {}},
        IntegerCase {u"-32769", {}}, IntegerCase {u"40000", {}}, IntegerCase {u"1E10", {}}, IntegerCase {u"&H8000", {}},
        IntegerCase {u"32767.4", 32767}, IntegerCase {u"32767.5", {}}));

// A record that passes every rule, with the year box already stayed in (the counter past 1).
const EntryTexts Valid = {QStringLiteral("Ada"), QStringLiteral("3"), QStringLiteral("14"), QStringLiteral("1950"),
                          QStringLiteral("Birthday")};
// A counter of 1 sends the focus to the year box from any box; 2 and 0 both let valid texts pass
// untouched.
constexpr qint16 PastFirstStay = 2;

const QString M1 = QStringLiteral("Hey, you need to fill in the name!");
const QString M2 = QStringLiteral("Hey, you need to fill in the Month with a number between [1-12]!");
const QString M3 = QStringLiteral("Hey, you need to fill in the Day with a number between [1-31]!");
const QString M4 = QStringLiteral("To keep track of an age or anniversary fill in the year, else leave it blank!");
const QString M6 = QStringLiteral("Hey, you need to fill in the Event!");

using B = EntryBox;
using O = FieldCheck::Order;

// A bare focus move with an empty message, in the form the table expects.
FieldCheck focus(EntryBox box)
{
    return {box, {}, O::MessageFirst};
}

TEST(CheckFields, FollowsTheDecisionTableForEveryBoxAndRule)
{
    // Each rule made to fail alone, the rules before it passing.
    struct Failing
    {
        EntryTexts texts;
        qint16 count;
    };
    auto with = [](int index, const QString &text) {
        EntryTexts texts = Valid;
        // Indexes 0 to 4 are name, month, day, year and event, in that order.
        texts[std::size_t(index)] = text;
        return texts;
    };
    // Rule 5 keeps every text valid and fails only through the counter at 1.
    const Failing rules[6] = {{with(0, QString()), PastFirstStay},
                              {with(1, QStringLiteral("13")), PastFirstStay},
                              {with(2, QStringLiteral("0")), PastFirstStay},
                              {with(3, QStringLiteral("75")), PastFirstStay},
                              {Valid, 1},
                              {with(4, QString()), PastFirstStay}};
    // The table as written: one row for each box left, one column for each failing rule.
    const FieldCheck table[5][6] = {
        {{B::Text_Name, M1, O::MessageFirst},
         focus(B::Text_Month),
         focus(B::Text_Day),
         focus(B::Text_Age),
         focus(B::Text_Age),
         focus(B::Text_Event)},
        {focus(B::Text_Name),
         {B::Text_Month, M2, O::MessageFirst},
         focus(B::Text_Day),
         focus(B::Text_Age),
         focus(B::Text_Age),
         focus(B::Text_Event)},
        {focus(B::Text_Name),
         focus(B::Text_Month),
         {B::Text_Day, M3, O::FocusFirst},
         focus(B::Text_Age),
         focus(B::Text_Age),
         focus(B::Text_Event)},
        {focus(B::Text_Name),
         focus(B::Text_Month),
         focus(B::Text_Day),
         {B::Text_Age, M4, O::FocusFirst},
         focus(B::Text_Age),
         focus(B::Text_Event)},
        {focus(B::Text_Name),
         focus(B::Text_Month),
         focus(B::Text_Day),
         focus(B::Text_Age),
         focus(B::Text_Age),
         {B::Text_Event, M6, O::MessageFirst}},
    };
    for (int box = 0; box < 5; ++box) {
        for (int rule = 0; rule < 6; ++rule) {
            SCOPED_TRACE(testing::Message() << "box " << box << ", rule " << rule + 1);
            // The casts 0 to 4 assume EntryBox runs in table row order, from Text_Name to
            // Text_Event.
            EXPECT_EQ(CheckFields(EntryBox(box), rules[rule].texts, rules[rule].count), table[box][rule]);
        }
        EXPECT_EQ(CheckFields(EntryBox(box), Valid, PastFirstStay), FieldCheck()) << "box " << box;
        // A counter of 0 passes like one past the first stay.
        EXPECT_EQ(CheckFields(EntryBox(box), Valid, 0), FieldCheck()) << "box " << box;
    }
}

TEST(CheckFields, TheFirstFailingRuleDecides)
{
    // Name and event both empty: the name rule is tried first.
    EntryTexts texts = Valid;
    texts[0].clear();
    texts[4].clear();
    EXPECT_EQ(CheckFields(B::Text_Event, texts, PastFirstStay), focus(B::Text_Name));
    // The first stay in the year box comes before the event rule.
    texts = Valid;
    texts[4].clear();
    EXPECT_EQ(CheckFields(B::Text_Day, texts, 1), focus(B::Text_Age));
}

struct RuleCase
{
    const char *what;
    EntryTexts texts;
    EntryBox leaving;
    FieldCheck expected;
};

class RuleCases : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(RuleCases, DecideAsTheRulesSay)
{
    const auto &c = GetParam();
    EXPECT_EQ(CheckFields(c.leaving, c.texts, PastFirstStay), c.expected) << c.what;
}

// Builds the five texts in box order from UTF-8 literals.
EntryTexts texts(const char *name, const char *month, const char *day, const char *year, const char *event)
{
    return {QString::fromUtf8(name), QString::fromUtf8(month), QString::fromUtf8(day), QString::fromUtf8(year),
            QString::fromUtf8(event)};
}

// The year rule refuses "75", "40000" and "1E10", the last two having no 16-bit value, and passes
// "0", "1975", "  75", letters and "-1000". ".6" rounds to month 1, which allows day 31; ".5"
// rounds to 0 and fails. The day message names each month's own range, such as [1-28] for
// February.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, RuleCases,
    ::testing::Values(
        RuleCase {"a name of blanks passes", texts("   ", "3", "14", "", "Birthday"), B::Text_Name, {}},
        RuleCase {"month 13", texts("A", "13", "14", "", "B"), B::Text_Month, {B::Text_Month, M2, O::MessageFirst}},
        RuleCase {"month 0", texts("A", "0", "14", "", "B"), B::Text_Month, {B::Text_Month, M2, O::MessageFirst}},
        RuleCase {"month -1", texts("A", "-1", "14", "", "B"), B::Text_Month, {B::Text_Month, M2, O::MessageFirst}},
        RuleCase {"empty month", texts("A", "", "14", "", "B"), B::Text_Month, {B::Text_Month, M2, O::MessageFirst}},
        RuleCase {"empty month, name left", texts("A", "", "14", "", "B"), B::Text_Name, focus(B::Text_Month)},
        RuleCase {"month .6 is January", texts("A", ".6", "31", "", "B"), B::Text_Month, {}},
        RuleCase {"month .5 is 0", texts("A", ".5", "1", "", "B"), B::Text_Month, {B::Text_Month, M2, O::MessageFirst}},
        RuleCase {"29 February",
                  texts("A", "2", "29", "", "B"),
                  B::Text_Day,
                  {B::Text_Day, QStringLiteral("Hey, you need to fill in the Day with a number between [1-28]!"),
                   O::FocusFirst}},
        RuleCase {"28 February", texts("A", "2", "28", "", "B"), B::Text_Day, {}},
        RuleCase {"31 April",
                  texts("A", "4", "31", "", "B"),
                  B::Text_Day,
                  {B::Text_Day, QStringLiteral("Hey, you need to fill in the Day with a number between [1-30]!"),
                   O::FocusFirst}},
        RuleCase {"30 April", texts("A", "4", "30", "", "B"), B::Text_Day, {}},
        RuleCase {"day 0 in January", texts("A", "1", "0", "", "B"), B::Text_Day, {B::Text_Day, M3, O::FocusFirst}},
        RuleCase {"empty day in January", texts("A", "1", "", "", "B"), B::Text_Day, {B::Text_Day, M3, O::FocusFirst}},
        RuleCase {"year 75", texts("A", "1", "1", "75", "B"), B::Text_Age, {B::Text_Age, M4, O::FocusFirst}},
        RuleCase {"year 0", texts("A", "1", "1", "0", "B"), B::Text_Age, {}},
        RuleCase {"year 1975", texts("A", "1", "1", "1975", "B"), B::Text_Age, {}},
        RuleCase {"two blanks and 75", texts("A", "1", "1", "  75", "B"), B::Text_Age, {}},
        RuleCase {"letters for a year", texts("A", "1", "1", "abcd", "B"), B::Text_Age, {}},
        RuleCase {"negative and future years", texts("A", "1", "1", "-1000", "B"), B::Text_Age, {}},
        RuleCase {
            "a year past 16 bits", texts("A", "1", "1", "40000", "B"), B::Text_Age, {B::Text_Age, M4, O::FocusFirst}},
        RuleCase {"1E10 in four characters", texts("A", "1", "1", "1E10", "B"), B::Text_Name, focus(B::Text_Age)},
        RuleCase {"empty event", texts("A", "1", "1", "", ""), B::Text_Event, {B::Text_Event, M6, O::MessageFirst}}),
    [](const ::testing::TestParamInfo<RuleCase> &info) {
        std::string name = info.param.what;
        // Test names may hold only letters, digits and underscores; the cast to unsigned char
        // keeps isalnum defined for bytes above 127.
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
