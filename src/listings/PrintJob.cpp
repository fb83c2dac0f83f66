#include "listings/PrintJob.h"

#include "listings/ListingsLog.h"
#include "listings/PrintedListing.h"
#include "platform/LinePrinter.h"
#include "store/RecordArray.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// What the job's thread and the waiting thread share; it outlives whichever of them ends first.
struct JobState
{
    std::mutex mutex;
    bool done = false; // under the mutex
    PrintJob::Outcome outcome; // under the mutex, once done
    // The job was given up: set under the mutex, and read by the job's thread before every step.
    std::atomic<bool> givenUp {false};
    std::atomic<Clock::rep> lastProgress {Clock::now().time_since_epoch().count()};

    void progressed() { lastProgress = Clock::now().time_since_epoch().count(); }
    Clock::duration silence() const { return Clock::now() - Clock::time_point(Clock::duration(lastProgress.load())); }
};

// Each step of the printer counts as progress; once the job has been given up, no step is taken.
class WatchedPrinter : public LinePrinter
{
public:
    WatchedPrinter(LinePrinter &printer, JobState &state)
        : m_printer(printer)
        , m_state(state)
    {
    }
    bool printLine(const QString &text) override
    {
        return step([&] { return m_printer.printLine(text); });
    }
    bool NewPage() override
    {
        return step([&] { return m_printer.NewPage(); });
    }
    bool EndDoc() override
    {
        return step([&] { return m_printer.EndDoc(); });
    }

    bool cutShort = false; // a step was not taken because the job had been given up

private:
    template<typename Step>
    bool step(Step &&operation)
    {
        if (m_state.givenUp) {
            cutShort = true;
            return false;
        }
        const bool done = operation();
        m_state.progressed();
        return done;
    }
    LinePrinter &m_printer;
    JobState &m_state;
};

void work(const std::shared_ptr<JobState> &state, const PrintJob::OpenPrinter &openPrinter, const RecordArray &table,
          int count, int currentYear)
{
    PrintJob::Outcome outcome;
    bool cutShort = false;
    // The time limit is the print server's, not the scheduler's: it counts from the job's first step.
    state->progressed();
    std::unique_ptr<LinePrinter> printer = openPrinter();
    state->progressed();
    if (!printer) {
        outcome.result = PrintJob::Result::NoPrinter;
    } else {
        WatchedPrinter watched(*printer, *state);
        if (!PrintedListing::print(watched, table, count, currentYear)) {
            outcome.reason = printer->refusal();
            outcome.printer = printer->name();
            outcome.result = outcome.reason.isEmpty() ? PrintJob::Result::Failed : PrintJob::Result::Refused;
        }
        cutShort = watched.cutShort;
    }
    // An unfinished document is dropped here, on the thread that made it.
    printer.reset();

    const std::lock_guard lock(state->mutex);
    state->done = true;
    state->outcome = outcome;
    if (!state->givenUp)
        return;
    QString end = PrintJob::problem(outcome);
    if (cutShort)
        end = QStringLiteral("the document was dropped.");
    else if (outcome.result == PrintJob::Result::Printed)
        end = QStringLiteral("the records were printed after all.");
    qCInfo(lcListings).noquote() << "A print job given up for want of an answer has ended:" << end;
}

// Input of every kind, and the window system's requests to close a window, are dropped while the job runs.
class InputBlocker : public QObject
{
public:
    InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::NativeGesture:
            return true;
        case QEvent::Close:
            return event->spontaneous();
        default:
            return false;
        }
    }
};

} // namespace

PrintJob::Outcome PrintJob::run(const OpenPrinter &openPrinter, const RecordArray &table, int count, int currentYear,
                                std::chrono::milliseconds timeLimit)
{
    auto state = std::make_shared<JobState>();
    // The job's own copies: a job given up may still be running when the next command changes the table.
    try {
        std::thread(work, state, openPrinter, table, count, currentYear).detach();
    } catch (const std::system_error &error) {
        qCInfo(lcListings) << "No thread for the print job, which runs without a time limit:" << error.what();
        work(state, openPrinter, table, count, currentYear);
    }

    const auto finished = [&] {
        const std::lock_guard lock(state->mutex);
        if (state->done)
            return true;
        if (state->silence() <= timeLimit)
            return false;
        state->givenUp = true;
        return true;
    };
    {
        const InputBlocker blocker;
        QEventLoop loop;
        QTimer check;
        check.setInterval(10);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (finished())
                loop.quit();
        });
        check.start();
        if (!finished())
            loop.exec();
    }

    const std::lock_guard lock(state->mutex);
    if (state->givenUp)
        return {Result::NoAnswer, {}, {}};
    return state->outcome;
}

QString PrintJob::problem(const Outcome &outcome)
{
    switch (outcome.result) {
    case Result::Printed:
        return {};
    case Result::NoPrinter:
        return QStringLiteral("There is no default printer, so nothing was printed. Please choose a default printer "
                              "in the system's printer settings and print again.");
    case Result::Failed:
        return QStringLiteral("The printer failed, so the records were not printed. Please check the printer and "
                              "print again.");
    case Result::Refused: {
        QString reason = outcome.reason;
        if (!reason.endsWith(QLatin1Char('.')) && !reason.endsWith(QLatin1Char('!'))
            && !reason.endsWith(QLatin1Char('?')))
            reason += QLatin1Char('.');
        return QStringLiteral("The printer \"%1\" refused the records, so they were not printed. The print server "
                              "says: %2 Please check the printer and print again.")
            .arg(outcome.printer, reason);
    }
    case Result::NoAnswer:
        return QStringLiteral("The print server does not answer, so the records were not printed. Please check the "
                              "printer and print again.");
    }
    return {};
}
