#include "duerule/DueRule.h"

#include "store/Counted.h"

#include <algorithm>
#include <array>
#include <utility>

namespace DueRule {

namespace {

// The day number of a date that exists, for differences of days.
int dayNumber(int year, int month, int day)
{
    return int(QDate(year, month, day).toJulianDay());
}

// What the due rule needs of "today", worked out once for a whole file.
class Today
{
public:
    explicit Today(QDate today)
        : m_year(today.year())
        , m_day(dayNumber(m_year, today.month(), today.day()))
    {
        for (int month = 1; month <= 12; ++month) {
            m_thisYear[month] = dayNumber(m_year, month, 1) - m_day - 1;
            m_nextYear[month] = dayNumber(m_year + 1, month, 1) - m_day - 1;
        }
    }

    // The days from today to the occurrence; negative when a one-time record's own date has passed. The date
    // must be possible.
    int daysAhead(const ReminderRecord &record) const
    {
        const int month = record.Month;
        const int day = record.Day;
        if (!isRecurring(record, m_year)) {
            if (record.Year == m_year)
                return m_thisYear[month] + dayIn(m_year, month, day);
            return dayNumber(record.Year, month, dayIn(record.Year, month, day)) - m_day;
        }
        const int ahead = m_thisYear[month] + dayIn(m_year, month, day);
        return ahead >= 0 ? ahead : m_nextYear[month] + dayIn(m_year + 1, month, day);
    }

    bool carriesOneTimeMark(const ReminderRecord &record) const { return DueRule::carriesOneTimeMark(record, m_year); }

private:
    int m_year;
    int m_day;
    std::array<int, 13> m_thisYear {}; // the days ahead of the day before the 1st of each month, this year
    std::array<int, 13> m_nextYear {}; // and next year
};

int ageOn(const ReminderRecord &record, QDate date)
{
    if (record.Year == 0)
        return 0;
    return std::max(0, date.year() - int(record.Year));
}

QString daysText(int daysAhead)
{
    if (daysAhead == 0)
        return QStringLiteral("Today");
    if (daysAhead == 1)
        return QStringLiteral("Tomorrow");
    return QStringLiteral("in %1 days").arg(daysAhead);
}

// "in 3 days, Wednesday 16 December 2026: ", the same for every record of a date. In the language of the line,
// whatever the user's locale: the locale's own form mixed two languages in a line, and gave some a year of two
// digits or a day and month that read either way round.
QString datePrefix(const Due &due)
{
    return daysText(due.daysAhead) + QStringLiteral(", ")
        + QLocale::c().toString(due.date, QStringLiteral("dddd d MMMM yyyy")) + QStringLiteral(": ");
}

// A quoted field may hold any byte, and Windows-1252 keeps the control characters: a CR, LF or ESC would forge
// lines or terminal sequences in the output and the notification. Each run of them becomes one blank.
bool isControl(QChar c)
{
    // The control characters (C0, DEL, C1) are these two ranges; the separators break lines too.
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

QString printable(const QString &text)
{
    // Almost every text has none: it costs one look at each character.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text.trimmed();
    QString result;
    result.reserve(text.size());
    bool replaced = false; // the last character put is a control character's blank
    for (const QChar c : text) {
        if (isControl(c)) {
            if (!result.endsWith(QLatin1Char(' ')))
                result += QLatin1Char(' ');
            replaced = true;
            continue;
        }
        if (c == QLatin1Char(' ') && replaced)
            continue;
        result += c;
        replaced = false;
    }
    return result.trimmed();
}

QString lineAfterPrefix(const ReminderRecord &record, const Due &due)
{
    QString line = recordText(record);
    if (due.age > 0)
        line += QStringLiteral(" (%1)").arg(due.age);
    if (due.markedOneTime)
        line += QStringLiteral(" - ") + OneTimeMark;
    return line;
}

} // namespace

const QString OneTimeMark = QStringLiteral("one time only: delete it in the editor once it has passed");

QString recordText(const ReminderRecord &record)
{
    const QString name = printable(record.nameText());
    const QString event = printable(record.eventText());
    QString line = name;
    if (!name.isEmpty() && !event.isEmpty())
        line += QStringLiteral(" - ");
    line += event;
    return line;
}

bool isRecurring(const ReminderRecord &record, int year)
{
    return record.EveryYear == -1 || record.Year < year;
}

bool carriesOneTimeMark(const ReminderRecord &record, int year)
{
    return record.EveryYear != -1 && record.Year < year;
}

namespace {

FileRecords fileRecords(DataFileReader::Reading &&reading)
{
    FileRecords file;
    file.records = std::move(reading.records);
    file.missingOrEmpty = reading.size == 0;
    file.status = reading.status;
    return file;
}

} // namespace

FileRecords readBytes(QByteArrayView bytes)
{
    return fileRecords(DataFileReader::readRecords(bytes));
}

FileRecords readFolder(const QString &folder)
{
    return fileRecords(DataFileReader::readFolder(folder));
}

bool isImpossibleDate(const ReminderRecord &record)
{
    // 29 February exists, in the leap year 2000.
    return !QDate(2000, record.Month, record.Day).isValid();
}

int dayIn(int year, int month, int day)
{
    return month == 2 && day == 29 && !QDate::isLeapYear(year) ? 28 : day;
}

std::optional<Occurrence> nextOccurrence(const ReminderRecord &record, QDate today)
{
    if (isImpossibleDate(record) || !today.isValid())
        return std::nullopt;
    const Today rule(today);
    const int ahead = rule.daysAhead(record);
    if (ahead < 0)
        return std::nullopt;
    return Occurrence {today.addDays(ahead), ahead, rule.carriesOneTimeMark(record)};
}

Selection selectDue(const RecordArray &records, QDate today, Window window)
{
    Selection selection;
    if (!today.isValid())
        return selection;
    const Today rule(today);
    const int days = window ? std::clamp(*window, 0, MaxDays) : 0;
    int k = 0;
    for (const ReminderRecord &record : records) {
        ++k;
        if (isImpossibleDate(record)) {
            ++selection.impossibleDates;
            continue;
        }
        const int ahead = rule.daysAhead(record);
        const int lead = window ? days : record.TwoWeeks ? TwoWeeks : OneWeek;
        if (ahead < 0 || ahead > lead)
            continue;
        selection.due.push_back(Due {k, ahead, {}, 0, rule.carriesOneTimeMark(record)});
    }
    // Records come in file order, so a stable sort keeps it on each date.
    std::stable_sort(selection.due.begin(), selection.due.end(),
                     [](const Due &a, const Due &b) { return a.daysAhead < b.daysAhead; });
    for (Due &due : selection.due) {
        due.date = today.addDays(due.daysAhead);
        due.age = ageOn(records(due.record), due.date);
    }
    return selection;
}

QString dueLine(const ReminderRecord &record, const Due &due)
{
    return datePrefix(due) + lineAfterPrefix(record, due);
}

QStringList dueLines(const RecordArray &records, const Selection &selection)
{
    QStringList lines;
    lines.reserve(qsizetype(selection.due.size()));
    // The date's text once per date: a full file has many records on each.
    int prefixDays = -1;
    QString prefix;
    for (const Due &due : selection.due) {
        if (due.daysAhead != prefixDays) {
            prefix = datePrefix(due);
            prefixDays = due.daysAhead;
        }
        lines.append(prefix + lineAfterPrefix(records(due.record), due));
    }
    return lines;
}

QStringList noteLines(const Selection &selection, const FileRecords &file)
{
    QStringList notes;
    if (selection.impossibleDates > 0)
        notes.append(counted(selection.impossibleDates,
                             QStringLiteral("record has a date that exists in no year and is left out."),
                             QStringLiteral("records have a date that exists in no year and are left out.")));
    if (file.status == DataFileReader::CountStatus::TooMany)
        notes.append(QStringLiteral("%1 needs the editor's attention: it holds more than %2 records, and only the "
                                    "first %2 are reminded of.")
                         .arg(DataFileReader::DataFileName)
                         .arg(DataFileReader::MaxRecords));
    else if (file.needsAttention())
        notes.append(QStringLiteral("%1 needs the editor's attention: it could not be read to its end, and only "
                                    "the records before that point are reminded of.")
                         .arg(DataFileReader::DataFileName));
    return notes;
}

Report report(const FileRecords &file, QDate today, Window window)
{
    const Selection selection = selectDue(file.records, today, window);
    return Report {dueLines(file.records, selection), noteLines(selection, file)};
}

Report reportFolder(const QString &folder, QDate today, Window window)
{
    return report(readFolder(folder), today, window);
}

QString notificationSummary(const Report &report)
{
    const qsizetype count = report.lines.size();
    if (count == 0)
        return QStringLiteral("Almanook: a note");
    return QStringLiteral("Almanook: ") + counted(count, QStringLiteral("reminder"), QStringLiteral("reminders"));
}

QString notificationBody(const Report &report, bool markup)
{
    // A full file can have hundreds of lines due: more than a notification can show.
    QStringList all = report.lines.mid(0, NotifiedLines);
    if (report.lines.size() > NotifiedLines)
        all.append(QStringLiteral("\u2026 and %1 more: run almanook_remind in a terminal to see them all")
                       .arg(report.lines.size() - NotifiedLines));
    all += report.notes;
    if (markup) {
        for (QString &line : all)
            line = line.toHtmlEscaped();
    }
    return all.join(QLatin1Char('\n'));
}

} // namespace DueRule
