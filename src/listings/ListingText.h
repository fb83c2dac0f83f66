#pragma once

#include "store/ReminderRecord.h"

#include <QString>
#include <QStringList>

// The texts of a record in the listings, on screen and on paper. No widgets: the listing window and the printer
// only place them. The current year is given, so that a listing built around New Year is one year throughout.
class ListingText
{
public:
    static const QString AgeLiteral; // "Age or Anniversary: "
    static const QString Separator; // bullets and tildes, 67 characters, between the blocks on screen
    static const QString PrintedSeparator; // 40 hyphens, the last line of a printed block

    // The digits, with a minus sign in front when negative.
    static QString plainNumber(int number);
    // A blank in front of the digits when zero or positive, a minus sign when negative.
    static QString signedNumber(int number);
    // "Jan" to "Dec" for 1 to 12, the plain number otherwise (a file from elsewhere may hold any month).
    static QString monthText(int month);
    // The age or the anniversary counted from `year`; for year 0 that is the current year itself.
    static QString ageLine(int year, int currentYear);

    // The record's entries on screen: the whole name, the date, the whole event, the age line only when there is a
    // year, the separator.
    static QStringList screenBlock(const ReminderRecord &record, int currentYear);
    static void appendScreenBlock(QStringList &entries, const ReminderRecord &record, int currentYear);
    // How many entries the record's block has on screen (5 with a year, 4 without), and entry `entry` of them,
    // counted from 0.
    static int screenEntryCount(const ReminderRecord &record);
    static QString screenEntry(const ReminderRecord &record, int entry, int currentYear);
    // The record's four printed lines: trimmed name, date and trimmed event; how often and how early it reminds;
    // the age line, always; the hyphens.
    static QStringList printedBlock(const ReminderRecord &record, int currentYear);
};
