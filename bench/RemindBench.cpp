// Speed of the reminder against the store's load of the same number of records, measured in the same run: the
// reminder reads the whole file at every start and every new day, so its own work should stay near the load's.
#include "BenchFiles.h"
#include "BenchRecords.h"
#include "duerule/CalendarExport.h"
#include "duerule/DueRule.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <random>

namespace {

// Spread over the whole year, both leads, a few one-time records: about one in twenty is due.
RecordArray spreadRecords(int n)
{
    std::mt19937 random(1950);
    RecordArray records;
    for (int i = 0; i < n; ++i) {
        ReminderRecord record = randomBirthday(random, i);
        record.EveryYear = random() % 10 == 0 ? 0 : -1;
        record.TwoWeeks = random() % 2;
        records.append(record);
    }
    return records;
}

// Late December, so that the due records cross into the next year.
const QDate Today(2026, 12, 24);

// The due selection and the lines of what is due, over records already read.
void BM_Remind(benchmark::State &state)
{
    const RecordArray records = spreadRecords(int(state.range(0)));
    qsizetype lines = 0;
    for (auto _ : state) {
        const DueRule::Selection selection = DueRule::selectDue(records, Today);
        const QStringList texts = DueRule::dueLines(records, selection);
        lines = texts.size();
        benchmark::DoNotOptimize(texts);
    }
    // About 800 at 32767; none would leave the texts unmeasured.
    if (state.range(0) > 1000 && lines == 0)
        state.SkipWithError("nothing is due");
}

// The whole of a start without the desktop: the data file read, counted and loaded, then the lines and notes.
void BM_RemindFromFile(benchmark::State &state)
{
    const QTemporaryDir folder = benchFolder();
    writeDurably(folder.filePath(DataFileReader::DataFileName), fileOf(spreadRecords(int(state.range(0)))));
    for (auto _ : state) {
        const DueRule::Report report = DueRule::reportFolder(folder.path(), Today, {});
        benchmark::DoNotOptimize(report);
    }
}

const QDateTime Stamp(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);

// The calendar of every record, as `almanook_remind --ics` makes it from the records read: one event a record,
// some ten megabytes at 32767.
void BM_ExportCalendar(benchmark::State &state)
{
    DueRule::FileRecords file;
    file.records = spreadRecords(int(state.range(0)));
    for (auto _ : state) {
        const CalendarExport::Calendar calendar = CalendarExport::calendar(file, Today, Stamp, QStringLiteral("1"));
        benchmark::DoNotOptimize(calendar);
    }
}

// The same from the data file: read, counted and loaded, then the calendar made.
void BM_ExportCalendarFromFile(benchmark::State &state)
{
    const QTemporaryDir folder = benchFolder();
    writeDurably(folder.filePath(DataFileReader::DataFileName), fileOf(spreadRecords(int(state.range(0)))));
    for (auto _ : state) {
        const CalendarExport::Calendar calendar
            = CalendarExport::calendar(DueRule::readFolder(folder.path()), Today, Stamp, QStringLiteral("1"));
        benchmark::DoNotOptimize(calendar);
    }
}

} // namespace

BENCHMARK(BM_ExportCalendar)->Arg(14)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportCalendarFromFile)->Arg(14)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Remind)->Arg(14)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemindFromFile)->Arg(14)->Arg(32767)->Unit(benchmark::kMicrosecond);
