#pragma once

#include "duerule/DueRule.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The records as an iCalendar file (RFC 5545), for the calendar programs that subscribe to it: one all-day event a
// record, by the reminder's own due rule, with an alarm at the record's lead. No widgets, no files: the bytes only.
namespace CalendarExport {

struct Calendar
{
    QByteArray text; // UTF-8, CR LF line ends, folded at 75 octets
    QStringList notes; // the reminder's notes: dates in no year left out, a file that needs the editor
};

// The calendar of `file` when today is `today` (whose year decides the one-time records), stamped with `stamp`,
// the data file's modification time, so that an unchanged data file gives the same bytes. `version` goes into the
// PRODID. A file with no records gives a calendar with no event: RFC 5545 asks for at least one component, but
// calendar programs read an empty calendar, and an invented event would show in them.
Calendar calendar(const DueRule::FileRecords &file, QDate today, const QDateTime &stamp, const QString &version);

// The calendar of `folder`'s data file for `today`, stamped with the data file's modification time. Throws
// StoreError, as DueRule::readFolder does, when the data file exists but cannot be read.
Calendar ofFolder(const QString &folder, QDate today, const QString &version);

// The VEVENT of one record, or nothing for a date in no year or one a DATE cannot hold (a year past 9999). `rank`
// counts the identical lines before it, from 1. Folded and with CR LF line ends, as in the calendar.
QByteArray event(const ReminderRecord &record, int rank, QDate today, const QDateTime &stamp);

// A TEXT value with its backslashes, semicolons, commas and line ends escaped.
QByteArray escapedText(const QString &text);
// One content line, CR LF included, folded into lines of at most 75 octets without splitting a UTF-8 character.
void appendFolded(QByteArray &out, QByteArrayView line);

} // namespace CalendarExport
