// The whole import (the lock, the data file read, the cards read, the plan printed, the records added, sorted and
// written with the rotation) of n cards into a file of 2n records, against a plain read of the resulting file
// with a flushed copy written out, measured in the same run.
#include "BenchFiles.h"
#include "BenchRecords.h"
#include "import/CardRules.h"
#include "import/ImportProgram.h"
#include "import/VCardReader.h"
#include "store/RecordStore.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

// `records` records of the data file, each a birthday on a random day, in the order by date in which the editor
// keeps the file.
QByteArray dataFile(int records)
{
    std::mt19937 random(1950);
    std::vector<ReminderRecord> file;
    for (int i = 0; i < records; ++i)
        file.push_back(randomBirthday(random, i));
    std::stable_sort(file.begin(), file.end(),
                     [](const ReminderRecord &a, const ReminderRecord &b) { return a.dateKey() < b.dateKey(); });
    return fileOf(file);
}

// `cards` contacts as an address book exports them, each with a birthday none of the file's records has.
QByteArray vCards(int cards)
{
    std::mt19937 random(2024);
    QByteArray bytes;
    for (int i = 0; i < cards; ++i) {
        const QByteArray name = "Contact " + QByteArray::number(i);
        bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QByteArray::number(i) + ";Contact;;;\r\nFN:" + name
            + "\r\nEMAIL;TYPE=INTERNET:contact" + QByteArray::number(i)
            + "@example.org\r\nTEL;TYPE=CELL:+1 555 0100\r\n" + QByteArray("BDAY:")
            + QByteArray::number(1900 + random() % 120) + '-'
            + QByteArray::number(random() % 12 + 1).rightJustified(2, '0') + '-'
            + QByteArray::number(random() % 28 + 1).rightJustified(2, '0') + "\r\nEND:VCARD\r\n";
    }
    return bytes;
}

struct ImportFixture
{
    explicit ImportFixture(int cards)
        : folder(benchFolder())
        , store(folder.path())
        , before(dataFile(2 * cards))
        , cardsFile(folder.filePath(QStringLiteral("contacts.vcf")))
    {
        QFile file(cardsFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(vCards(cards)) < 0)
            std::abort();
    }
    // Imports the cards into the file as it was before, and gives the file that results.
    QByteArray import(benchmark::State *state)
    {
        if (state)
            state->PauseTiming();
        writeDurably(store.dataFilePath(), before);
        QFile::remove(store.backupFilePath());
        QBuffer in;
        in.open(QIODevice::ReadOnly);
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        ImportProgram::Console console {in, outStream, errStream, false};
        if (state)
            state->ResumeTiming();
        const int status = ImportProgram::run({QStringLiteral("almanook_import"), QStringLiteral("--yes"), cardsFile},
                                              folder.path(), console);
        if (status != ImportProgram::Done)
            std::abort();
        QFile result(store.dataFilePath());
        result.open(QIODevice::ReadOnly);
        return state ? QByteArray() : result.readAll();
    }

    QTemporaryDir folder;
    RecordStore store;
    QByteArray before;
    QString cardsFile;
};

void BM_Import(benchmark::State &state)
{
    ImportFixture f(int(state.range(0)));
    for (auto _ : state)
        f.import(&state);
}

// Read the file the import made and write a copy with plain buffered I/O, flushed to disk as the store flushes.
void BM_ImportedRawReadWrite(benchmark::State &state)
{
    ImportFixture f(int(state.range(0)));
    writeDurably(f.folder.filePath(QStringLiteral("imported")), f.import(nullptr));
    rawReadWrite(state, f.folder.filePath(QStringLiteral("imported")), f.folder.filePath(QStringLiteral("copy")));
}

// n cards into a file of 2n records.
void cards(benchmark::internal::Benchmark *b)
{
    b->Arg(14)->Arg(10000)->Unit(benchmark::kMicrosecond);
}

// Two shapes of hostile input that were once read in time in the square of their size: one value of n
// quoted-printable lines joined at their soft breaks, after a line with no colon folded over n lines, and one card
// of n of Apple's dates, each named by the label of its group. Each size against the smaller one in the same run
// shows whether the time per line stays.
void BM_ReadSoftBreaks(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QByteArray file = "BEGIN:VCARD\r\nNOTE=";
    for (int k = 0; k < lines; ++k)
        file += "\r\n AB=";
    file += "\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    for (int k = 0; k < lines; ++k)
        file += "=41=42=\r\n";
    file += "\r\nEND:VCARD\r\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(VCardReader::read(file));
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_ReadLabelledDates(benchmark::State &state)
{
    const int dates = int(state.range(0));
    QByteArray file = "BEGIN:VCARD\r\nFN:Many\r\n";
    for (int k = 0; k < dates; ++k)
        file += "item" + QByteArray::number(k) + ".X-ABDATE:2000-01-02\r\nitem" + QByteArray::number(k)
            + ".X-ABLabel:Day " + QByteArray::number(k) + "\r\n";
    file += "END:VCARD\r\n";
    const QList<VCard> cards = VCardReader::read(file);
    for (auto _ : state)
        benchmark::DoNotOptimize(CardRules::contactOf(cards.front()));
    state.SetItemsProcessed(state.iterations() * dates);
}

void hostileSizes(benchmark::internal::Benchmark *b)
{
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ReadSoftBreaks)->Apply(hostileSizes);
BENCHMARK(BM_ReadLabelledDates)->Apply(hostileSizes);

BENCHMARK(BM_Import)->Apply(cards);
BENCHMARK(BM_ImportedRawReadWrite)->Apply(cards);
