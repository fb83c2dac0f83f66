/*
 * Turns the text of an entry box into a 16-bit number and applies a record's field rules in a
 * fixed order. TextToInteger strips blanks, then reads either an &H / &O integer through
 * radixInteger or a decimal number through std::from_chars, and rounds it with fitted. CheckFields
 * reads month, day and year this way and finds the first rule that fails. It turns that rule into
 * a FieldCheck naming where the focus goes, with a message and its order only when the rule
 * belongs to the box being left.
 */
#include "maintenance/FieldRules.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Base 8 takes 0 to 7, base 16 also takes a to f in either case, and any other base takes 0 to 9,
// so digits of other scripts never count.
bool isDigit(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (base == 8)
        return u >= '0' && u <= '7';
    if (base == 16)
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    return u >= '0' && u <= '9';
}

std::optional<qint16> fitted(double value)
{
    // Halves go to the even neighbour (the default rounding mode).
    const double rounded = std::nearbyint(value);
    // The range test is written negated. For example, 32767.5 rounds to the even 32768 and is
    // rejected, while -32768.4 rounds to -32768 and fits.
    if (!(rounded >= std::numeric_limits<qint16>::min() && rounded <= std::numeric_limits<qint16>::max()))
        return std::nullopt;
    return qint16(rounded);
}

std::optional<qint16> radixInteger(QStringView digits, int base)
{
    int value = 0;
    for (const QChar c : digits) {
        // The first character that is not a digit of the base ends the number: &H1G reads 1, and
        // &H alone reads 0.
        if (!isDigit(c, base))
            break;
        value = value * base + (c.isDigit() ? c.digitValue() : c.toLower().unicode() - u'a' + 10);
        // This is checked after each digit: &H7FFF reads 32767 and &H8000 is empty, so a 16-bit
        // pattern never turns into a negative value.
        if (value > std::numeric_limits<qint16>::max())
            return std::nullopt;
    }
    return qint16(value);
}

} // namespace

std::optional<qint16> TextToInteger(QStringView text)
{
    QString s;
    s.reserve(text.size());
    // Blanks between digits vanish too, so "1 2" reads as 12.
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            s.append(c);
    }

    // An & followed by anything but H or O falls through to the decimal reading, which finds no
    // digit and gives 0.
    if (s.size() >= 2 && s[0] == u'&') {
        const QChar kind = s[1].toUpper();
        if (kind == u'H')
            return radixInteger(QStringView(s).mid(2), 16);
        if (kind == u'O')
            return radixInteger(QStringView(s).mid(2), 8);
    }

    // The longest leading decimal number, rewritten for std::from_chars, which knows neither a plus sign nor the
    // D exponent and reads the same in every locale.
    std::string number;
    qsizetype i = 0;
    bool negative = false;
    // The sign is kept aside and applied only after from_chars has read the magnitude.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    const qsizetype digitsStart = i;
    while (i < s.size() && isDigit(s[i], 10))
        number += char(s[i++].unicode());
    bool anyDigit = i > digitsStart;
    // A full stop counts only with a digit after it, so "5." reads as 5 and ".5" as 0.5.
    if (i + 1 < s.size() && s[i] == u'.' && isDigit(s[i + 1], 10)) {
        number += '.';
        ++i;
        while (i < s.size() && isDigit(s[i], 10))
            number += char(s[i++].unicode());
        anyDigit = true;
    }
    // "abc", "+" and "." all read as 0, not as empty.
    if (!anyDigit)
        return 0;
    // An exponent letter is taken only with at least one digit after it: "3E" and "3E+" read as 3,
    // and "1D2" reads as 100.
    if (i < s.size() && QStringLiteral("eEdD").contains(s[i])) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
            exponent += char(s[j++].unicode());
        const qsizetype exponentDigits = j;
        while (j < s.size() && isDigit(s[j], 10))
            exponent += char(s[j++].unicode());
        if (j > exponentDigits)
            number += exponent;
    }
    // number holds at least one digit here, so front() is valid; ".5" becomes "0.5".
    if (number.front() == '.')
        number.insert(number.begin(), '0');

    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // For example, "1e-400" reads as 0 and "1e400" is empty.
    if (result.ec == std::errc::result_out_of_range) // too large, or so small that it rounds to 0
        return number.find("e-") != std::string::npos ? std::optional<qint16>(0) : std::nullopt;
    if (result.ec != std::errc())
        return 0;
    // "2.5" gives 2 and "-3.5" gives -4.
    return fitted(negative ? -value : value);
}

// The rules run in tab order, whichever box is being left: name, month, day, year, then the year
// box's focus count, then event. The first rule that fails ends the chain.
FieldCheck CheckFields(EntryBox leaving, const EntryTexts &texts, qint16 AgeFocusCount)
{
    const QString &name = texts[0];
    const QString &yearText = texts[3];
    const QString &event = texts[4];
    // All three numbers are read every time, whichever box was left.
    const auto month = TextToInteger(texts[1]);
    const auto day = TextToInteger(texts[2]);
    const auto year = TextToInteger(yearText);

    struct Failure
    {
        EntryBox box; // the rule's own box; None for the first stay in the year box
        EntryBox target;
        QString message;
        FieldCheck::Order order;
    };
    using Order = FieldCheck::Order;
    std::optional<Failure> failure;

    if (name.isEmpty()) {
        failure = Failure {EntryBox::Text_Name, EntryBox::Text_Name,
                           QStringLiteral("Hey, you need to fill in the name!"), Order::MessageFirst};
    } else if (!month || *month < 1 || *month > 12) {
        failure = Failure {EntryBox::Text_Month, EntryBox::Text_Month,
                           QStringLiteral("Hey, you need to fill in the Month with a number between [1-12]!"),
                           Order::MessageFirst};
    } else {
        // February always allows 28 days, and the message's range text follows the same month
        // choice.
        int lastDay = 31;
        QString range = QStringLiteral(" with a number between [1-31]!");
        if (*month == 2) {
            lastDay = 28;
            range = QStringLiteral(" with a number between [1-28]!");
        } else if (*month == 4 || *month == 6 || *month == 9 || *month == 11) {
            lastDay = 30;
            range = QStringLiteral(" with a number between [1-30]!");
        }
        // A day of 31 in April fails here. In the next rule, a nonzero year needs at least four
        // characters of raw text: "85" fails, "1985" passes, and a blank year reads 0 and passes.
        if (!day || *day < 1 || *day > lastDay) {
            failure = Failure {EntryBox::Text_Day, EntryBox::Text_Day,
                               QStringLiteral("Hey, you need to fill in the Day") + range, Order::FocusFirst};
        } else if (!year || (*year != 0 && yearText.size() < 4)) {
            // A year that does not fit 16 bits fails here too: it could only be stored wrapped.
            failure = Failure {
                EntryBox::Text_Age, EntryBox::Text_Age,
                QStringLiteral("To keep track of an age or anniversary fill in the year, else leave it blank!"),
                Order::FocusFirst};
        } else if (AgeFocusCount == 1) {
            // A focus count of 1 sends the focus back to the year box with no message, since a
            // rule with box None never matches `leaving`.
            failure = Failure {EntryBox::None, EntryBox::Text_Age, {}, Order::FocusFirst};
        } else if (event.isEmpty()) {
            failure = Failure {EntryBox::Text_Event, EntryBox::Text_Event,
                               QStringLiteral("Hey, you need to fill in the Event!"), Order::MessageFirst};
        }
    }

    // A default FieldCheck: target None, no message.
    if (!failure)
        return {};
    FieldCheck check;
    check.target = failure->target;
    // Only the failing rule's own box gets the message and order. For example, leaving the day box
    // while the name is empty moves the focus to the name box silently.
    if (failure->box == leaving && leaving != EntryBox::None) {
        check.message = failure->message;
        check.order = failure->order;
    }
    return check;
}
