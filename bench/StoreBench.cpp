// Speed of the record store against references measured in the same run: the bubble sort that first defined
// the date order, and a plain read of the data file with a flushed copy written out.
#include "BenchFiles.h"
#include "BenchRecords.h"
#include "support/ReferenceBubbleSort.h"

#include "store/DataFileProtocols.h"
#include "store/RecordStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <random>
#include <unistd.h>

namespace {

std::vector<ReminderRecord> randomRecords(int n)
{
    std::mt19937 random(1950);
    std::vector<ReminderRecord> records;
    records.reserve(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        records.push_back(randomBirthday(random, i));
        records.back().TwoWeeks = random() % 2;
    }
    return records;
}

void fillTable(RecordStore &store, const std::vector<ReminderRecord> &records)
{
    store.RecordTable.resize(int(records.size()));
    std::copy(records.begin(), records.end(), store.RecordTable.begin());
}

struct Fixture
{
    explicit Fixture(int n)
        : folder(benchFolder())
        , store(folder.path())
        , records(randomRecords(n))
    {
        writeDurably(store.dataFilePath(), fileOf(records));
    }
    QTemporaryDir folder;
    RecordStore store;
    std::vector<ReminderRecord> records;
};

void BM_CountRecords(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        qint16 count = 0;
        f.store.CountRecords(count);
        benchmark::DoNotOptimize(count);
    }
}

// LoadRecords fills the table from the reading of the count before it, as every command calls them.
void BM_LoadRecords(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    qint16 count = 0;
    f.store.CountRecords(count);
    if (count != state.range(0))
        state.SkipWithError("the count is wrong");
    for (auto _ : state) {
        f.store.RecordTable.resize(int(state.range(0)));
        f.store.LoadRecords();
        benchmark::ClobberMemory();
    }
}

template<typename Sort>
void sortBench(benchmark::State &state, Sort sort)
{
    RecordStore store(QStringLiteral("."));
    const auto records = randomRecords(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        fillTable(store, records);
        state.ResumeTiming();
        sort(store, qint16(state.range(0)));
        benchmark::ClobberMemory();
    }
}

void BM_SortRecordsByDate(benchmark::State &state)
{
    sortBench(state, [](RecordStore &store, qint16 count) { store.SortRecordsByDate(count); });
}

void BM_ReferenceBubbleSort(benchmark::State &state)
{
    sortBench(state, [](RecordStore &store, qint16 count) { referenceBubbleSort(store, count); });
}

void BM_SaveRecords(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    fillTable(f.store, f.records);
    for (auto _ : state)
        f.store.SaveRecords(qint16(state.range(0)));
}

// The whole add: check, append, count, first copy, load, rotation, sort and save of a file that ends with n
// records (n - 1 before the add).
void BM_AddTransaction(benchmark::State &state)
{
    const int n = int(state.range(0));
    Fixture f(n - 1);
    const QByteArray before = fileOf(f.records);
    DataFileProtocols protocols(f.store);
    const auto added = randomRecords(1).front();
    for (auto _ : state) {
        state.PauseTiming();
        writeDurably(f.store.dataFilePath(), before);
        f.store.BackupPending = ReminderRecord::True;
        state.ResumeTiming();
        const auto outcome = protocols.runAddTransaction(added);
        if (outcome.kind != DataFileProtocols::Outcome::Done)
            state.SkipWithError("the add failed");
    }
}

// Read the whole data file and write a copy with plain buffered I/O, flushed to disk as the store flushes.
void BM_RawReadWrite(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    rawReadWrite(state, f.store.dataFilePath(), f.folder.filePath(QStringLiteral("copy")));
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(14)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_CountRecords)->Apply(sizes);
BENCHMARK(BM_LoadRecords)->Apply(sizes);
BENCHMARK(BM_SortRecordsByDate)->Apply(sizes);
BENCHMARK(BM_ReferenceBubbleSort)->Apply(sizes);
BENCHMARK(BM_SaveRecords)->Apply(sizes);
BENCHMARK(BM_AddTransaction)->Apply(sizes);
BENCHMARK(BM_RawReadWrite)->Apply(sizes);
