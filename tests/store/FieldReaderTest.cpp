/*
 * Tests the byte-level field reader on its own, without any data file. toInteger turns a field
 * into a 16-bit value, rounding halves to even and refusing quoted, out-of-range or malformed
 * text. toFlag takes the exact upper-case #TRUE# and #FALSE#, or any integer, where nonzero means
 * true. nextField splits bytes into fields at commas and at each kind of line end; unquoted fields
 * are trimmed, and quoted ones run to the next quote.
 */
#include "support/StoreTestSupport.h"

#include "store/FieldReader.h"

#include <optional>

namespace {

// One row of the integer table: the field's text, whether it was quoted, and the 16-bit value
// expected, or none where the reader must refuse the field.
struct IntegerCase
{
    const char *text;
    bool quoted;
    std::optional<int> expected;
};

class FieldIntegers : public ::testing::TestWithParam<IntegerCase>
{
};

TEST_P(FieldIntegers, ReadAsSixteenBitsRoundedHalfToEven)
{
    const auto &c = GetParam();
    const auto value = FieldReader::toInteger({QByteArrayView(c.text), c.quoted});
    if (c.expected)
        EXPECT_EQ(value, std::optional<qint16>(qint16(*c.expected))) << c.text;
    else
        EXPECT_FALSE(value.has_value()) << c.text << " read as " << *value;
}

// Worked cases: "2.5" and "25E-1" both come to 2.5 and round to 2, "3.5" rounds to 4 and "-0.5" to
// 0. The bounds 32767 and -32768 pass, while one past either fails. An empty field reads as 0, and
// a quoted "3" is refused.
INSTANTIATE_TEST_SUITE_P(Cases, FieldIntegers,
                         ::testing::Values(IntegerCase {"3", false, 3}, IntegerCase {"-1", false, -1},
                                           IntegerCase {"+7", false, 7}, IntegerCase {"", false, 0},
                                           IntegerCase {"2.5", false, 2}, IntegerCase {"3.5", false, 4},
                                           IntegerCase {"-0.5", false, 0}, IntegerCase {".6", false, 1},
                                           IntegerCase {"1e2", false, 100}, IntegerCase {"1D2", false, 100},
                                           IntegerCase {"25E-1", false, 2}, IntegerCase {"32767", false, 32767},
                                           IntegerCase {"-32768", false, -32768}, IntegerCase {"32768", false, {}},
                                           IntegerCase {"-32769", false, {}}, IntegerCase {"1e400", false, {}},
                                           IntegerCase {"abc", false, {}}, IntegerCase {"12abc", false, {}},
                                           IntegerCase {"1.2.3", false, {}}, IntegerCase {"-", false, {}},
                                           IntegerCase {"e5", false, {}}, IntegerCase {"3", true, {}}));

TEST(FieldFlags, TrueFalseOrAnInteger)
{
    using F = FieldReader::Field;
    EXPECT_EQ(FieldReader::toFlag(F {"#TRUE#", false}), std::optional<bool>(true));
    EXPECT_EQ(FieldReader::toFlag(F {"#FALSE#", false}), std::optional<bool>(false));
    EXPECT_EQ(FieldReader::toFlag(F {"-1", false}), std::optional<bool>(true));
    EXPECT_EQ(FieldReader::toFlag(F {"5", false}), std::optional<bool>(true));
    EXPECT_EQ(FieldReader::toFlag(F {"0", false}), std::optional<bool>(false));
    EXPECT_FALSE(FieldReader::toFlag(F {"#true#", false}));
    // A quoted #TRUE# is text, not a flag.
    EXPECT_FALSE(FieldReader::toFlag(F {"#TRUE#", true}));
    EXPECT_FALSE(FieldReader::toFlag(F {"yes", false}));
}

std::vector<std::pair<QByteArray, bool>> fieldsOf(QByteArrayView bytes)
{
    FieldReader reader(bytes);
    std::vector<std::pair<QByteArray, bool>> fields;
    // One Field is reused: each call of nextField overwrites it, and the loop ends when nextField
    // returns false.
    FieldReader::Field field;
    while (reader.nextField(field))
        fields.emplace_back(field.text.toByteArray(), field.quoted);
    return fields;
}

TEST(FieldSplitting, CommasAndEveryKindOfLineEndEndAField)
{
    using V = std::vector<std::pair<QByteArray, bool>>;
    // "\r\n" counts as a single line end, so no empty field appears between b and c.
    EXPECT_EQ(fieldsOf("a,b\r\nc\rd\ne"), (V {{"a", false}, {"b", false}, {"c", false}, {"d", false}, {"e", false}}));
    // Spaces and tabs go from both ends of an unquoted field; those inside it stay.
    EXPECT_EQ(fieldsOf("  padded text \t,x"), (V {{"padded text", false}, {"x", false}}));
    // Two commas in a row still give a field, an empty one.
    EXPECT_EQ(fieldsOf("1,,2"), (V {{"1", false}, {"", false}, {"2", false}}));
}

TEST(FieldSplitting, QuotedTextRunsToTheNextQuote)
{
    using V = std::vector<std::pair<QByteArray, bool>>;
    // Inside quotes, commas, spaces and line ends belong to the field.
    EXPECT_EQ(fieldsOf("\" a, b \",1"), (V {{" a, b ", true}, {"1", false}}));
    EXPECT_EQ(fieldsOf("\"two\r\nlines\",1"), (V {{"two\r\nlines", true}, {"1", false}}));
    // What follows the closing quote up to the delimiter is passed over.
    EXPECT_EQ(fieldsOf("\"Ada \"Bob\" Brown\",1"), (V {{"Ada ", true}, {"1", false}}));
    // A quote that never closes takes the rest of the file.
    EXPECT_EQ(fieldsOf("\"open,1\r\n"), (V {{"open,1\r\n", true}}));
}

} // namespace
