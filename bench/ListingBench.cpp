// Speed of the listings against the load of the same records, measured in the same run (BM_LoadRecords): the
// texts of every block, the whole listing command up to the window on the screen, and the printed listing
// written to a PDF file.
#include "BenchFiles.h"
#include "listings/FrmPrint.h"
#include "listings/ListingText.h"
#include "listings/PrintedListing.h"
#include "platform/MessageBoxes.h"
#include "platform/QtLinePrinter.h"
#include "shell/FrmMain.h"
#include "shell/Program.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Every record with a year, so every block has its five entries.
RecordArray recordTable(int n)
{
    RecordArray table;
    table.resize(n);
    for (int i = 1; i <= n; ++i) {
        ReminderRecord &record = table(i);
        record.setNameBytes("Person " + QByteArray::number(i));
        record.Month = qint16(i % 12 + 1);
        record.Day = qint16(i % 28 + 1);
        record.Year = qint16(1900 + i % 120);
        record.setEventBytes("Birthday");
        record.EveryYear = -1;
        record.TwoWeeks = i % 2;
    }
    return table;
}

class CountedMessages : public MessageBoxes
{
public:
    Button show(QWidget *, const Request &) override
    {
        ++shown;
        return Button::Ok;
    }
    int shown = 0;
};

void BM_ListingTexts(benchmark::State &state)
{
    const int n = int(state.range(0));
    const RecordArray table = recordTable(n);
    for (auto _ : state) {
        QStringList entries;
        entries.reserve(qsizetype(n) * 5);
        for (const ReminderRecord &record : table)
            ListingText::appendScreenBlock(entries, record, 2024);
        benchmark::DoNotOptimize(entries.data());
    }
}

// The menu command as the user runs it: count, load, texts, fill, the window shown and drawn. OK, untimed, empties
// the list for the next round.
void BM_ListingCommand(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir folder = benchFolder();
    CountedMessages messages;
    Program program(folder.path(), messages);
    program.pause = [](int) {};
    program.endProcess = [] {};
    QFile file(program.store.dataFilePath());
    QByteArray bytes;
    for (const ReminderRecord &record : recordTable(n))
        record.appendLine(bytes);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return state.SkipWithError("the data file could not be written");
    file.close();
    if (!program.start())
        return state.SkipWithError("the program did not start");
    FrmMain &main = program.windows.frmMain();
    QApplication::processEvents();

    for (auto _ : state) {
        main.mnuPrintScreen_Click();
        QApplication::processEvents();
        state.PauseTiming();
        FrmPrint &listing = program.windows.frmPrint();
        if (!listing.isVisible() || listing.List_Print_Bday->model()->rowCount() != n * 5 || messages.shown)
            state.SkipWithError("the listing was not shown whole");
        listing.Com_OK->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_PrintListingToPdf(benchmark::State &state)
{
    const int n = int(state.range(0));
    const RecordArray table = recordTable(n);
    QTemporaryDir folder = benchFolder();
    const QString pdf = folder.filePath(QStringLiteral("listing.pdf"));
    for (auto _ : state) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        QtLinePrinter device(std::move(printer));
        if (!PrintedListing::print(device, table, n, 2024))
            state.SkipWithError("the printer failed");
    }
}

} // namespace

BENCHMARK(BM_ListingTexts)->Arg(14)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListingCommand)->Arg(14)->Arg(32767)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintListingToPdf)->Arg(14)->Arg(32767)->Unit(benchmark::kMicrosecond);
