/*
 * Turns a record into the lines of its listing block: screenEntryCount and screenEntry give the
 * block on screen entry by entry, so the listing model can make any one row alone, while
 * screenBlock and appendScreenBlock only gather those entries; printedBlock builds the four paper
 * lines directly.
 */
#include "listings/ListingText.h"

#include "store/Blanks.h"

#include <array>

namespace {

const std::array<QString, 12> MonthAbbreviations = {
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
    QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
};

const QString FourBlanks = QStringLiteral("    ");

} // namespace

const QString ListingText::AgeLiteral = QStringLiteral("Age or Anniversary: ");
const QString ListingText::Separator = [] {
    QString separator;
    for (int i = 0; i < 33; ++i)
        separator += QStringLiteral("\u2022~");
    return separator + QChar(0x2022);
}();
const QString ListingText::PrintedSeparator(40, QLatin1Char('-'));

QString ListingText::plainNumber(int number)
{
    return QString::number(number);
}

QString ListingText::signedNumber(int number)
{
    // The blank gives a non-negative number the width of a negative one with the same digits: 5
    // gives " 5", -5 gives "-5".
    return number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
}

QString ListingText::monthText(int month)
{
    if (month >= 1 && month <= 12)
        return MonthAbbreviations[std::size_t(month - 1)];
    // A month of 0 or 13 comes out as "0" or "13".
    return plainNumber(month);
}

QString ListingText::ageLine(int year, int currentYear)
{
    // A year after currentYear gives a negative count: year 2030 with current year 2025 gives "Age
    // or Anniversary: -5".
    return AgeLiteral + signedNumber(currentYear - year);
}

QStringList ListingText::screenBlock(const ReminderRecord &record, int currentYear)
{
    QStringList entries;
    appendScreenBlock(entries, record, currentYear);
    return entries;
}

void ListingText::appendScreenBlock(QStringList &entries, const ReminderRecord &record, int currentYear)
{
    const int count = screenEntryCount(record);
    for (int entry = 0; entry < count; ++entry)
        entries.append(screenEntry(record, entry, currentYear));
}

int ListingText::screenEntryCount(const ReminderRecord &record)
{
    // Must agree with screenEntry: entry 3 is the age line only when Year is nonzero and the
    // separator otherwise, so a block without a year stops after 4 entries.
    return record.Year != 0 ? 5 : 4;
}

QString ListingText::screenEntry(const ReminderRecord &record, int entry, int currentYear)
{
    switch (entry) {
    case 0:
        return record.nameText();
    case 1:
        return monthText(record.Month) + QStringLiteral("  ") + plainNumber(record.Day);
    case 2:
        return record.eventText();
    case 3:
        if (record.Year != 0)
            return ageLine(record.Year, currentYear);
        return Separator;
    // Entry 4, and any entry out of range, is the separator.
    default:
        return Separator;
    }
}

QStringList ListingText::printedBlock(const ReminderRecord &record, int currentYear)
{
    // Month and day are plain numbers here, not a month name: month 3, day 7 gives "3/7".
    return {
        withoutBlanksAround(record.nameText()) + FourBlanks + plainNumber(record.Month) + QLatin1Char('/')
            + plainNumber(record.Day) + FourBlanks + withoutBlanksAround(record.eventText()),
        (record.EveryYear == Flag::True ? QStringLiteral("Permanent Record") : QStringLiteral("Temporary Record"))
            + FourBlanks
            + (record.TwoWeeks ? QStringLiteral("Remind 2 Wks in Advance") : QStringLiteral("Remind 1 Wk in Advance")),
        ageLine(record.Year, currentYear),
        PrintedSeparator,
    };
}
