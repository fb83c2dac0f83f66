#pragma once

#include "store/DataFileReader.h"
#include "store/RecordArray.h"
#include "store/ReminderRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The reminder's core: what the data file holds, what is due on a given day and what is said about it. No
// widgets and no D-Bus, so the program around it only prints and notifies.
namespace DueRule {

// The widest `--days` window: a year ahead, leap day included.
constexpr int MaxDays = 366;
// The leads a record chooses between: one week, or two when its TwoWeeks is set.
constexpr int OneWeek = 7;
constexpr int TwoWeeks = 14;

// What reading the data file gave: the records read and how the reading ended.
struct FileRecords
{
    RecordArray records; // in file order; the complete records before any damage, at most the editor's maximum
    bool missingOrEmpty = true; // no file, or a file without a byte in it
    DataFileReader::CountStatus status = DataFileReader::CountStatus::Complete; // how far the store's reader got
    // Damage, an unreadable remainder or more records than the editor handles.
    bool needsAttention() const { return status != DataFileReader::CountStatus::Complete; }
};

// Reads `folder`'s data file with the store's reader, and nothing else: no write, rename, permission change,
// backup, recovery or lock. Throws StoreError when the file exists but cannot be read at all.
FileRecords readFolder(const QString &folder);
// The same over bytes already read (the whole data file).
FileRecords readBytes(QByteArrayView bytes);

// The date of the record in no year (31 April, month 13, day 0): such a record is never due.
bool isImpossibleDate(const ReminderRecord &record);
// The record's day in `year`: 29 February falls on 28 February in other years.
int dayIn(int year, int month, int day);

// Whether the record comes back each year when this is `year`: a yearly record, and a one-time record without a
// year or with an earlier one (reminded of until it is deleted). Otherwise it falls in its own year only.
bool isRecurring(const ReminderRecord &record, int year);
// A one-time record that recurs: its texts carry OneTimeMark.
bool carriesOneTimeMark(const ReminderRecord &record, int year);
extern const QString OneTimeMark; // "one time only: delete it in the editor once it has passed"
// The record's name and event as the reminder writes them: trimmed, a run of control characters one blank, joined
// by " - " when both are there ("Town fair - Bake sale").
QString recordText(const ReminderRecord &record);

// The record's next occurrence on or after `today`.
struct Occurrence
{
    QDate date;
    int daysAhead = 0; // 0 is today
    bool markedOneTime = false; // a one-time record without a year of its own ahead: it repeats until deleted
};
// None for an impossible date, and for a one-time record whose own date has passed.
std::optional<Occurrence> nextOccurrence(const ReminderRecord &record, QDate today);

// Which records are due: each by its own lead (no value), or all within `days` days from today (0..MaxDays).
using Window = std::optional<int>;

// One due record.
struct Due
{
    int record = 0; // its place in the file, from 1 as RecordArray counts
    int daysAhead = 0; // 0 is today
    QDate date; // the occurrence
    int age = 0; // the age or anniversary reached on that date; 0 when the record has no year or it is not above 0
    bool markedOneTime = false; // see Occurrence
};

// The due records, soonest first and in file order on the same date, and the records left out for their dates.
struct Selection
{
    std::vector<Due> due;
    int impossibleDates = 0;
};
Selection selectDue(const RecordArray &records, QDate today, Window window = {});

// The line of one due record, e.g. "in 3 days, Wednesday 16 December 2026: Anna Smith - Birthday (27)"; a one-time
// record without a year ahead ends in " - one time only: delete it in the editor once it has passed".
QString dueLine(const ReminderRecord &record, const Due &due);
// The lines of every due record, in the selection's order.
QStringList dueLines(const RecordArray &records, const Selection &selection);
// The notes after the lines: the impossible dates left out, and the data file needing the editor's attention.
QStringList noteLines(const Selection &selection, const FileRecords &file);

// Everything the program prints, and what its one notification says.
struct Report
{
    QStringList lines; // one per due reminder
    QStringList notes;
    bool isEmpty() const { return lines.isEmpty() && notes.isEmpty(); } // no output and no notification
};
// Lines and notes of `file` for `today`.
Report report(const FileRecords &file, QDate today, Window window);
// Reads `folder`'s data file and reports on it; throws StoreError as readFolder does.
Report reportFolder(const QString &folder, QDate today, Window window);

// The notification's summary: "Almanook: 1 reminder", "Almanook: 3 reminders", or "Almanook: a note" with notes only.
QString notificationSummary(const Report &report);
// The most lines of due records a notification shows; the rest are counted in one line after them.
constexpr qsizetype NotifiedLines = 10;
// The notification's body: the first lines, a count of the others, then the notes, one a line; escaped when the
// service reads markup.
QString notificationBody(const Report &report, bool markup = false);

} // namespace DueRule
