#include "ListingFixture.h"

#include "listings/ListingText.h"
#include "platform/LinePrinter.h"
#include "shell/FrmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace {

const QString NewPage = QStringLiteral("<NewPage>");
const QString EndDoc = QStringLiteral("<EndDoc>");
const QStringList TwoEmptyLines = {QString(), QString()};

// What the printed listing sent to its printer, and what the program looked like meanwhile.
struct PrintLog
{
    QStringList operations; // the lines, NewPage and EndDoc, in order
    int failAt = -1; // the operation that fails, counted from 0
    int stallAt = -1; // the operation that waits for `release` before it is taken, counted from 0
    QSemaphore *release = nullptr;
    std::shared_ptr<QSemaphore> closed = std::make_shared<QSemaphore>(); // a release for every printer destroyed
    int afterFailure = 0; // operations asked for after the failure
    bool cursorWasWait = true; // on every operation
    bool writableAtEndDoc = false;
    QString dataFile;
};

class RecordingPrinter : public LinePrinter
{
public:
    explicit RecordingPrinter(PrintLog &log)
        : m_log(log)
    {
    }
    ~RecordingPrinter() override { m_log.closed->release(); }
    bool printLine(const QString &text) override { return record(text); }
    bool NewPage() override { return record(::NewPage); }
    bool EndDoc() override
    {
        m_log.writableAtEndDoc = isWritable(m_log.dataFile);
        return record(::EndDoc);
    }

private:
    bool record(const QString &operation)
    {
        if (m_log.operations.size() == m_log.stallAt)
            m_log.release->acquire();
        if (m_log.failAt >= 0 && m_log.operations.size() > m_log.failAt) {
            ++m_log.afterFailure;
            return false;
        }
        const QCursor *cursor = QGuiApplication::overrideCursor();
        m_log.cursorWasWait = m_log.cursorWasWait && cursor && cursor->shape() == Qt::WaitCursor;
        m_log.operations.append(operation);
        return m_log.operations.size() - 1 != m_log.failAt;
    }
    PrintLog &m_log;
};

class PrintCommand : public ListingFixture
{
protected:
    void SetUp() override
    {
        ListingFixture::SetUp();
        log.dataFile = data();
        systemPrinter = program.windows.frmMain().openPrinter;
        program.windows.frmMain().openPrinter = [this] {
            ++printersOpened;
            messagesBeforePrinting = int(messages.shown.size());
            return std::make_unique<RecordingPrinter>(log);
        };
    }
    void printListing()
    {
        FrmMain &main = program.windows.frmMain();
        clickMenuItem(main.mnuPrint, main.mnuPrintPrinter);
    }
    static QStringList blocks(const QList<ReminderRecord> &records)
    {
        QStringList lines;
        for (const ReminderRecord &record : records)
            lines += ListingText::printedBlock(record, QDate::currentDate().year());
        return lines;
    }

    PrintLog log;
    int printersOpened = 0;
    int messagesBeforePrinting = -1;
    std::function<std::unique_ptr<LinePrinter>()> systemPrinter; // the program's own
};

TEST_F(PrintCommand, PrintsEveryRecordInFileOrderThenGuardsTheFile)
{
    writeGuardedData(linesOf({May, Jan}));
    printListing();
    const QStringList expected = {
        {},
        {},
        QStringLiteral("May    5/5    Party"),
        QStringLiteral("Permanent Record    Remind 2 Wks in Advance"),
        QStringLiteral("Age or Anniversary:  ") + age(1950),
        QStringLiteral("----------------------------------------"),
        QStringLiteral("Jan    1/10    Birthday"),
        QStringLiteral("Temporary Record    Remind 1 Wk in Advance"),
        QStringLiteral("Age or Anniversary:  ") + age(0),
        QStringLiteral("----------------------------------------"),
        EndDoc,
    };
    EXPECT_EQ(log.operations, expected);
    EXPECT_TRUE(messages.shown.isEmpty());
    // The guard comes after the document has ended; the wait cursor only while it is made.
    EXPECT_TRUE(log.writableAtEndDoc);
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_TRUE(log.cursorWasWait);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(readBytes(backup()), linesOf({May, Jan}));
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_TRUE(QTest::qWaitForWindowActive(&program.windows.frmMain()));
}

// 14 records a page, counted by records: also after the last one when the count is a multiple of 14.
TEST_F(PrintCommand, EveryFourteenthRecordEndsItsPage)
{
    QList<ReminderRecord> records;
    for (int i = 0; i < 28; ++i)
        records.append(i % 2 ? May : Jan);
    QByteArray bytes;
    for (const auto &record : records)
        record.appendLine(bytes);
    writeGuardedData(bytes);
    printListing();
    const QStringList expected = QStringList(TwoEmptyLines)
        << blocks(records.mid(0, 14)) << NewPage << TwoEmptyLines << blocks(records.mid(14)) << NewPage << TwoEmptyLines
        << EndDoc;
    EXPECT_EQ(log.operations, expected);
}

TEST_F(PrintCommand, NoDefaultPrinterSaysSoAndGuardsTheFile)
{
    // The program's own printer when this machine has no default printer, else a stand-in for none.
    if (QPrinterInfo::defaultPrinter().isNull())
        program.windows.frmMain().openPrinter = systemPrinter;
    else
        program.windows.frmMain().openPrinter = [] { return std::unique_ptr<LinePrinter>(); };
    writeGuardedData(linesOf({May}));
    printListing();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
    EXPECT_EQ(messages.shown[0].icon, MessageBoxes::Icon::Exclamation);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("no default printer")))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
}

// A failure on a line, on a new page or at the end of the document: nothing more is sent to the printer.
TEST_F(PrintCommand, APrinterFailureStopsThePrintingAndSaysSo)
{
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        May.appendLine(bytes);
    writeGuardedData(bytes);
    const int line = 2 + 4 + 1, newPage = 2 + 14 * 4, endDoc = 2 + 20 * 4 + 3;
    for (const int failAt : {line, newPage, endDoc}) {
        SCOPED_TRACE(failAt);
        log = PrintLog {};
        log.dataFile = data();
        log.failAt = failAt;
        messages.shown.clear();
        printListing();
        EXPECT_EQ(log.operations.size(), failAt + 1);
        EXPECT_EQ(log.afterFailure, 0);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("printer failed")))
            << messages.shown[0].text.toStdString();
        EXPECT_TRUE(isReadOnly(data()));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(log.operations.last(), EndDoc);
}

// A print server that does not answer while the printer is looked up, in the middle of the document or when it is
// handed over: the job is given up after the time limit, the windows take no input meanwhile, and the step that
// waited, when it ends at last, is the last one.
TEST_F(PrintCommand, AStepThatWaitsTooLongIsGivenUpAndTheWindowsTakeNoInputMeanwhile)
{
    using namespace std::chrono_literals;
    writeGuardedData(linesOf({May}));
    FrmMain &main = program.windows.frmMain();
    main.printTimeLimit = 300ms;
    constexpr int lookUp = -1, aLine = 3, endDoc = 2 + 4;
    for (const int stallAt : {lookUp, aLine, endDoc}) {
        SCOPED_TRACE(stallAt);
        QSemaphore release;
        log.operations.clear();
        log.stallAt = stallAt;
        log.release = &release;
        messages.shown.clear();
        // Input while the job runs: F1 would open the help, the close box would end the program. The job's first
        // step waits until the window thread has handled it.
        main.openPrinter = [this, &release, &main, stallAt] {
            // Shared: a call handled after the wait gave up must not reach a semaphore that is gone.
            const auto handled = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(&main, [&main, handled] {
                QTest::keyClick(&main, Qt::Key_F1);
                QCloseEvent close;
                QSpontaneKeyEvent::setSpontaneous(&close);
                QApplication::instance()->notify(&main, &close);
                handled->release();
            });
            handled->tryAcquire(1, 5000);
            if (stallAt == lookUp)
                release.acquire();
            return std::make_unique<RecordingPrinter>(log);
        };
        QElapsedTimer clock;
        clock.start();
        printListing();
        const qint64 waited = clock.elapsed();
        EXPECT_GE(waited, 300);
        EXPECT_LT(waited, 2000);
        ASSERT_EQ(messages.shown.size(), 1) << ::testing::PrintToString(messages.shown);
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("WHOA!!!"));
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("The print server does not answer, so the records were not printed. Please check "
                                 "the printer and print again."));
        EXPECT_TRUE(isReadOnly(data()));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});

        const qsizetype sent = log.operations.size();
        release.release();
        ASSERT_TRUE(log.closed->tryAcquire(1, 5000)) << "the job did not end once its step did";
        EXPECT_EQ(log.operations.size(), stallAt == lookUp ? 0 : sent + 1);
        if (stallAt == aLine) {
            EXPECT_FALSE(log.operations.contains(EndDoc));
        }
    }
    // The windows take input again: the next print goes through.
    main.openPrinter = [this] { return std::make_unique<RecordingPrinter>(log); };
    log.operations.clear();
    log.stallAt = -1;
    messages.shown.clear();
    printListing();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(log.operations.last(), EndDoc);
}

TEST_F(PrintCommand, NoEntriesPrintsNothingAndLeavesAnEmptyFileWritable)
{
    writeGuardedData({});
    printListing();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("There are no entries on file!"));
    EXPECT_EQ(printersOpened, 0);
    EXPECT_TRUE(isWritable(data()));
}

TEST_F(PrintCommand, ADamagedFileGoesToTheRecoveryAndPrintsNothing)
{
    writeGuardedData(linesOf({May}) + "\"Cut\",3");
    writeBytes(backup(), linesOf({May, Jan}));
    printListing();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Fix in Progress!!!"));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(printersOpened, 0);
    EXPECT_TRUE(visibleWindows().isEmpty());
}

// The notice comes first, then the records before the unreadable line are printed.
TEST_F(PrintCommand, AnUnreadableLineIsNoticedAndTheRecordsBeforeItArePrinted)
{
    writeGuardedData(withUnreadableLine(linesOf({May})));
    writeBytes(backup(), linesOf({May, Jan}));
    printListing();
    EXPECT_EQ(log.operations, QStringList(TwoEmptyLines) << blocks({May}) << EndDoc);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("cannot be read after its first record")));
    EXPECT_EQ(messagesBeforePrinting, 1) << "the notice comes before the printout";
    EXPECT_EQ(readBytes(backup()), linesOf({May, Jan}));
    EXPECT_TRUE(isReadOnly(data()));
}

TEST_F(PrintCommand, MoreRecordsThanTheEditorHoldsAreNoticedAndPrintedInPart)
{
    writeGuardedData(tooManyRecords());
    printListing();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("more records than the Editor can handle")));
    EXPECT_EQ(messagesBeforePrinting, 1) << "the notice comes before the printout";
    EXPECT_EQ(log.operations.count(QStringLiteral("----------------------------------------")),
              RecordStore::MaxRecords);
    EXPECT_EQ(log.operations.count(NewPage), RecordStore::MaxRecords / 14);
    EXPECT_EQ(log.operations.last(), EndDoc);
}

// The print dialog with Selection and Pages both offered, Selection chosen; Cancel ends the command in silence.
TEST_F(PrintCommand, SetUpShowsThePrintDialogAndCancelSaysNothing)
{
    writeGuardedData(linesOf({May}));
    bool seen = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        closer.stop();
        seen = true;
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_EQ(dialog->printRange(), QAbstractPrintDialog::Selection);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    closer.start();
    FrmMain &main = program.windows.frmMain();
    clickMenuItem(main.mnuPrint, main.mnuPrintSetUp);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(printersOpened, 0);
    EXPECT_EQ(visibleWindows(), QStringList {QStringLiteral("FrmMain")});
    EXPECT_TRUE(isReadOnly(data()));
}

} // namespace
