/*
 * Tests the almanook_remind program end to end, and its staying reminder in process, against a
 * private D-Bus daemon and a fake notification service. Most tests copy the built program into a
 * temporary folder next to a data file and start it with both bus addresses pointing at the test's
 * bus. They then compare the exit code, standard output and standard error with the calls the fake
 * service recorded. Table-driven suites cover runs that print without notifying and runs that end
 * early, and timing tests bound each run with the BusConnection limits. The StayingInProcess
 * fixture builds the staying reminder directly, with a settable clock and string streams, so dates
 * and sleep signals can be stepped deterministically.
 */
#include "ArgumentsPrinter.h"
#include "PrivateBus.h"
#include "remind/RemindProgram.h"
#include "remind/StayingReminder.h"
#include "remind/desktop/BusConnection.h"
#include "remind/desktop/DesktopNotifier.h"
#include "remind/desktop/SessionWatch.h"
#include "support/StoreTestSupport.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

const QString RemindProgramFile = QStringLiteral(ALMANOOK_REMIND);

ReminderRecord recordOn(const char *name, QDate date, bool twoWeeks = false)
{
    // Only month and day are passed, so a record is due by date within the year. The final flag
    // picks the two-week lead instead of the one-week lead.
    return makeRecord(name, date.month(), date.day(), 0, "Birthday", -1, twoWeeks);
}

// A program folder of the test's own: a copy of the real almanook_remind beside its data file, as installed.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        const QString program = dir.filePath(QStringLiteral("almanook_remind"));
        // When the copy fails, the permissions are left alone and the fixture's SetUp assertion
        // that the program exists fails instead.
        if (QFile::copy(RemindProgramFile, program))
            QFile::setPermissions(program, QFile::permissions(RemindProgramFile));
    }
    QString path() const { return dir.path(); }
    QString program() const { return dir.filePath(QStringLiteral("almanook_remind")); }
    QString dataFile() const { return dir.filePath(RecordStore::DataFileName); }
    // The records are written to the data file's fixed name inside this folder, which the copied
    // program reads because the file lies beside it.
    void writeRecords(std::initializer_list<ReminderRecord> records) const { writeBytes(dataFile(), linesOf(records)); }

private:
    // Removed with all its contents when the folder object is destroyed, so each test gets a fresh
    // installation.
    QTemporaryDir dir;
};

struct ProgramRun
{
    bool finished = false;
    // Stays -1 when the process crashed or was killed, because finish only takes the real code on
    // a normal exit.
    int exitCode = -1;
    QString out;
    QString err;
    // Skips empty parts, so a trailing newline adds no empty line and the count equals the printed
    // reminders.
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Both buses the program might look for are the test's own (or nowhere at all).
QProcessEnvironment environmentWith(const QString &busAddress)
{
    // Starts from the real environment so the program still finds its libraries, then overrides
    // only the bus addresses and locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    // The system bus gets the same address, so any system-bus lookup reaches the test's bus or
    // fails with it, never the machine's real bus.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

void start(QProcess &process, const ProgramFolder &folder, const QStringList &arguments, const QString &busAddress)
{
    process.setProcessEnvironment(environmentWith(busAddress));
    process.start(folder.program(), arguments);
}

ProgramRun finish(QProcess &process, int timeoutMs = 30000)
{
    ProgramRun run;
    run.finished = process.waitForFinished(timeoutMs);
    // A crashed or killed process gets -1, so an expected 0 cannot pass by accident.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    // With merged channels everything already arrived on standard output, so err stays empty.
    if (process.processChannelMode() != QProcess::MergedChannels)
        run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

ProgramRun runProgram(const ProgramFolder &folder, const QStringList &arguments, const QString &busAddress)
{
    QProcess process;
    start(process, folder, arguments, busAddress);
    return finish(process);
}

QString noBusAt(const QTemporaryDir &dir)
{
    // The file "no-bus" is never created in this folder, so connecting to this address fails.
    return QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus"));
}

class RemindDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test needs the private daemon. Asserting here stops the test before a program is
        // started against a dead address.
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        ASSERT_TRUE(QFile::exists(folder.program()));
    }

    // Due relative to the real today, as the program sees it: lead one week, lead two weeks, and one outside both.
    void writeSample() const
    {
        // Worked example: +1 day falls within the one-week lead, +10 days within the two-week
        // lead, and +20 days outside both. A plain run therefore prints exactly two lines, for
        // Anna then Ben.
        folder.writeRecords({recordOn("Anna Smith", today.addDays(1)), recordOn("Ben Jones", today.addDays(10), true),
                             recordOn("Carl Far", today.addDays(20), true)});
    }

    PrivateBus bus;
    ProgramFolder folder;
    QTemporaryDir scratch;
    // Computed once per test from the real date, matching what the program sees when it runs
    // moments later.
    const QDate today = QDate::currentDate();
};

TEST_F(RemindDesktop, DueRecordsGoIntoOneNotificationThatSaysWhatIsPrinted)
{
    NotificationService service(bus);
    ASSERT_TRUE(service.registered());
    writeSample();

    const ProgramRun run = runProgram(folder, {}, bus.address());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QString());
    const QStringList lines = run.lines();
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("Anna Smith")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("Ben Jones")));

    const QList<NotifyCall> calls = service.calls();
    ASSERT_EQ(calls.size(), 1);
    const NotifyCall &call = calls[0];
    EXPECT_EQ(call.appName, QStringLiteral("Almanook"));
    // Zero replaces nothing: this is the first notification the program sends.
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.appIcon, QStringLiteral("almanook-editor"));
    EXPECT_EQ(call.summary, QStringLiteral("Almanook: 2 reminders"));
    // The notification body must be exactly the printed lines, in the same order.
    EXPECT_EQ(call.body, lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(call.actions.isEmpty());
    // -1 leaves the expiry to the notification server.
    EXPECT_EQ(call.expireTimeout, -1);
}

TEST_F(RemindDesktop, AServiceThatReadsMarkupGetsTheNamesEscaped)
{
    // Advertising body-markup is what makes the program escape names in the body.
    NotificationService service(bus, {QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(service.registered());
    folder.writeRecords({recordOn("Tom & Jerry <3", today)});

    const ProgramRun run = runProgram(folder, {}, bus.address());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // The terminal line keeps the name raw; only the notification body is escaped.
    EXPECT_TRUE(run.out.contains(QLatin1String("Tom & Jerry <3"))) << run.out.toStdString();
    ASSERT_EQ(service.calls().size(), 1);
    const QString body = service.calls()[0].body;
    EXPECT_TRUE(body.contains(QLatin1String("Tom &amp; Jerry &lt;3"))) << body.toStdString();
    // Guards against a body that holds both the escaped and the raw name.
    EXPECT_FALSE(body.contains(QLatin1String("Jerry <3"))) << body.toStdString();
}

TEST_F(RemindDesktop, NothingDueNoOutputAndNoNotification)
{
    NotificationService service(bus);
    ASSERT_TRUE(service.registered());
    // No data file at all, then one whose records are all further ahead than their leads.
    for (bool withFile : {false, true}) {
        if (withFile)
            folder.writeRecords({recordOn("Ben Jones", today.addDays(8)), recordOn("Carl Far", today.addDays(15), true),
                                 recordOn("Dora Past", today.addDays(-1), true)});
        const ProgramRun run = runProgram(folder, {}, bus.address());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, QString()) << "with file: " << withFile;
        EXPECT_EQ(run.err, QString()) << "with file: " << withFile;
    }
    // Checked after both passes, so neither run may have notified.
    EXPECT_EQ(service.calls().size(), 0);
}

// Runs that print and never notify, whatever is on the bus.
enum class BusState { FakeService, NoService, NoBus };
struct PrintOnly
{
    const char *name;
    QStringList arguments;
    BusState bus;
    // Worked example: with --days 30, Carl at +20 days is listed although his two-week lead does
    // not cover him.
    bool listsTheFarRecord; // --days 30 lists every record within 30 days, whatever its lead
};

void PrintTo(const PrintOnly &row, std::ostream *out)
{
    // Shows only the arguments when gtest prints a failing parameter.
    printArguments(row.arguments, out);
}

class RemindPrintOnly
    : public RemindDesktop
    , public ::testing::WithParamInterface<PrintOnly>
{
};

TEST_P(RemindPrintOnly, PrintsWithExitStatusZeroAndNoNotification)
{
    const PrintOnly &row = GetParam();
    std::optional<NotificationService> service;
    if (row.bus == BusState::FakeService) {
        // The other bus states register no service, so there are no calls to count afterwards.
        service.emplace(bus);
        ASSERT_TRUE(service->registered());
    }
    writeSample();
    QStringList arguments = row.arguments;
    // The table is fixed before any test runs, so the placeholder TODAY is swapped for the
    // fixture's date in ISO form here.
    arguments.replaceInStrings(QStringLiteral("TODAY"), today.toString(Qt::ISODate));

    // For NoBus the address names a socket that does not exist; NoService uses the live bus with
    // no service registered on it.
    const ProgramRun run = runProgram(folder, arguments, row.bus == BusState::NoBus ? noBusAt(scratch) : bus.address());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QString());
    EXPECT_TRUE(run.out.contains(QLatin1String("Anna Smith"))) << run.out.toStdString();
    // Carl must appear exactly when the row says so: only the --days 30 row lists him.
    EXPECT_EQ(run.out.contains(QLatin1String("Carl Far")), row.listsTheFarRecord) << run.out.toStdString();
    if (service) {
        EXPECT_EQ(service->calls().size(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RemindPrintOnly,
                         ::testing::Values(PrintOnly {"NoServiceOnTheBus", {}, BusState::NoService, false},
                                           PrintOnly {"NoBusAtAll", {}, BusState::NoBus, false},
                                           PrintOnly {"NoNotify", {"--no-notify"}, BusState::FakeService, false},
                                           PrintOnly {"Days", {"--days", "30"}, BusState::FakeService, true},
                                           PrintOnly {"Date", {"--date", "TODAY"}, BusState::FakeService, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Runs that end before reminding: the help, the version, and what the program refuses.
struct EarlyEnd
{
    const char *name;
    QStringList arguments;
    bool dataFileIsAFolder;
    int exitStatus;
    // An empty string means the stream must be empty; otherwise the text only has to be contained
    // in it.
    const char *out; // a part of standard output, or nothing when there must be none
    const char *err; // the same for standard error
};

void PrintTo(const EarlyEnd &row, std::ostream *out)
{
    printArguments(row.arguments, out);
}

class RemindEarlyEnd
    : public RemindDesktop
    , public ::testing::WithParamInterface<EarlyEnd>
{
};

TEST_P(RemindEarlyEnd, EndsWithItsStatusAndNoNotification)
{
    const EarlyEnd &row = GetParam();
    NotificationService service(bus);
    ASSERT_TRUE(service.registered());
    if (row.dataFileIsAFolder)
        ASSERT_TRUE(QDir().mkdir(folder.dataFile()));
    else
        writeSample();

    const ProgramRun run = runProgram(folder, row.arguments, bus.address());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, row.exitStatus);
    // Pairs each captured stream with its expected fragment, so one loop checks both.
    for (const auto &[text, expected] : {std::pair {run.out, row.out}, std::pair {run.err, row.err}}) {
        // Tests the first character, so an empty expectation selects the must-be-empty branch.
        if (*expected) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << text.toStdString();
        } else {
            EXPECT_EQ(text, QString());
        }
    }
    // No row may reach a notification, however it ends.
    EXPECT_EQ(service.calls().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemindEarlyEnd,
    ::testing::Values(EarlyEnd {"Help", {"--help"}, false, 0, "--days <N>", ""},
                      EarlyEnd {"Version", {"--version"}, false, 0, "almanook_remind 3.2\n", ""},
                      EarlyEnd {"UnknownOption", {"--soon"}, false, 2, "", "soon"},
                      EarlyEnd {"DaysOutOfRange", {"--days", "367"}, false, 2, "", "--days"},
                      EarlyEnd {"ImpossibleDate", {"--date", "2027-02-29"}, false, 2, "", "2027-02-29"},
                      EarlyEnd {"StayWithDays", {"--stay", "--days", "3"}, false, 2, "", "--stay"},
                      EarlyEnd {"UnreadableDataFile", {}, true, 1, "", "reminder_data.rem"},
                      EarlyEnd {"UnreadableDataFileWithDays", {"--days", "3"}, true, 1, "", "reminder_data.rem"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RemindDesktop, OneStayingReminderPerFolderAndAKilledOneIsTakenOver)
{
    NotificationService service(bus);
    ASSERT_TRUE(service.registered());
    writeSample();

    QProcess first;
    // Left running in the background; waiting for the first call proves it reached the reminding
    // stage.
    start(first, folder, {QStringLiteral("--stay")}, bus.address());
    ASSERT_TRUE(service.waitForCalls(1)) << first.readAllStandardError().toStdString();
    EXPECT_EQ(service.calls()[0].summary, QStringLiteral("Almanook: 2 reminders"));

    const ProgramRun second = runProgram(folder, {QStringLiteral("--stay")}, bus.address());
    ASSERT_TRUE(second.finished);
    // The refused second instance ends with status 3 and must neither print nor notify.
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_TRUE(second.err.contains(QLatin1String("already runs"))) << second.err.toStdString();
    EXPECT_EQ(second.out, QString());
    // The refusal must leave the first instance alive.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(service.calls().size(), 1);

    // A folder of its own is another installation: its staying reminder runs beside.
    ProgramFolder other;
    other.writeRecords({recordOn("Anna Smith", today)});
    QProcess beside;
    start(beside, other, {QStringLiteral("--stay")}, bus.address());
    // A second call within the wait proves the other folder's instance was not refused by the
    // first folder's lock.
    EXPECT_TRUE(service.waitForCalls(2)) << beside.readAllStandardError().toStdString();
    beside.kill();
    beside.waitForFinished();

    // Killed, its lock stays behind, and the next staying reminder takes it over.
    first.kill();
    first.waitForFinished();
    QProcess third;
    start(third, folder, {QStringLiteral("--stay")}, bus.address());
    // A third call shows the new instance took over the stale lock instead of ending with status
    // 3.
    EXPECT_TRUE(service.waitForCalls(3)) << third.readAllStandardError().toStdString();
    third.kill();
    third.waitForFinished();
}

TEST_F(RemindDesktop, AStayingReminderEndsWithItsSessionBusSoTheNextLoginsIsAccepted)
{
    std::optional<NotificationService> service(std::in_place, bus);
    ASSERT_TRUE(service->registered());
    writeSample();
    QProcess first;
    start(first, folder, {QStringLiteral("--stay")}, bus.address());
    ASSERT_TRUE(service->waitForCalls(1)) << first.readAllStandardError().toStdString();

    // The fake service goes before the daemon is killed, so the only thing the reminder loses is
    // its bus.
    service.reset();
    ASSERT_TRUE(bus.kill());
    const ProgramRun ended = finish(first, 10000);
    // A process still running after the wait is killed, so the QProcess is not destroyed while it
    // runs and the assertion below can report.
    if (!ended.finished) {
        first.kill();
        first.waitForFinished();
    }
    ASSERT_TRUE(ended.finished) << "still running after its session bus went away";
    // Losing the session bus counts as a normal end, with status 0.
    EXPECT_EQ(ended.exitCode, 0) << ended.err.toStdString();

    PrivateBus nextSession;
    ASSERT_TRUE(nextSession.running());
    NotificationService nextService(nextSession);
    ASSERT_TRUE(nextService.registered());
    QProcess next;
    // Same folder, new bus: the earlier instance must have let go of the folder, or this start
    // would end with status 3.
    start(next, folder, {QStringLiteral("--stay")}, nextSession.address());
    EXPECT_TRUE(nextService.waitForCalls(1)) << next.readAllStandardError().toStdString();
    // Still running after notifying shows it was accepted and not refused.
    EXPECT_EQ(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished();
}

TEST_F(RemindDesktop, ARefusedNotificationIsSaidOnStandardErrorWithStatusZero)
{
    NotificationService service(bus);
    ASSERT_TRUE(service.registered());
    // Every notification is refused with this reason from now on.
    service.refuseWith(QStringLiteral("too many notifications"));
    writeSample();

    const ProgramRun run = runProgram(folder, {}, bus.address());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // The refusal does not stop the terminal output: both lines are still printed.
    EXPECT_EQ(run.lines().size(), 2) << run.out.toStdString();
    // Ends with status 0 and exactly one line naming the reason.
    EXPECT_EQ(run.err, QStringLiteral("almanook_remind: the notification was not shown: too many notifications\n"));
}

// Asked for, the reminder's log says where it stands with each bus; merged with the output, it shows what came
// first.
void startLogged(QProcess &process, const ProgramFolder &folder, const QStringList &arguments,
                 const QString &busAddress)
{
    QProcessEnvironment environment = environmentWith(busAddress);
    // Turns on the program's own logging category, so it reports how things stand with each bus.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("almanook.remind.info=true"));
    process.setProcessEnvironment(environment);
    // Merged into one stream, the log lines fall between the printed reminders in the order they
    // happened.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(folder.program(), arguments);
}

// Reads the running program's output into `out` until it holds `text`; false when it does not by the deadline.
bool readUntil(QProcess &process, QString &out, const QString &text, QDeadlineTimer deadline)
{
    while (!out.contains(text)) {
        // A program that has ended can add no more output, so waiting longer is pointless.
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        // Clamped to at least 1 ms, so a negative remaining time, as a forever deadline gives,
        // never becomes an unlimited wait.
        process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        // Output is appended piece by piece, because text can arrive split across several reads.
        out += QString::fromUtf8(process.readAll());
    }
    return true;
}

// Converted once to milliseconds for comparisons with the elapsed clocks and deadlines below.
constexpr qint64 AnswerLimitMs = BusConnection::AnswerLimit.count();
constexpr qint64 CallLimitMs = BusConnection::CallLimit.count();
// For the time a loaded machine takes to start the program and read the file.
constexpr qint64 MarginMs = 3000;

TEST_F(RemindDesktop, ABusThatNeverAnswersHoldsBackNeitherTheOutputNorTheEnd)
{
    // Accepts connections but never answers, so every bus call runs into its limit.
    SilentBus silent;
    ASSERT_TRUE(silent.listening());
    writeSample();

    QProcess process;
    QElapsedTimer clock;
    clock.start();
    startLogged(process, folder, {}, silent.address());
    // The 30-second wait is only a safety net; the real bound is checked against took below.
    const ProgramRun run = finish(process, 30000);
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // Worked example: with a session-bus answer limit A, the whole run must end before A + 3000
    // ms.
    EXPECT_LT(took, AnswerLimitMs + MarginMs);
    // The lines first, then the bus given up.
    const QStringList lines = run.lines();
    // At least three lines: two reminders, then the log line about the session bus.
    ASSERT_GE(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("Anna Smith"))) << run.out.toStdString();
    EXPECT_TRUE(lines[1].contains(QLatin1String("Ben Jones"))) << run.out.toStdString();
    // The give-up comes after both reminders, so a silent bus never delays the printed output.
    EXPECT_TRUE(lines[2].contains(QLatin1String("session bus")) && lines[2].contains(QLatin1String("did not answer")))
        << run.out.toStdString();
}

TEST_F(RemindDesktop, AStayingReminderRemindsFirstAndStaysWhenItsBusesNeverAnswer)
{
    SilentBus silent;
    ASSERT_TRUE(silent.listening());
    writeSample();

    QProcess staying;
    QString out;
    startLogged(staying, folder, {QStringLiteral("--stay")}, silent.address());
    // The reminders must print within one answer limit, before any bus wait runs out.
    const bool reminded = readUntil(staying, out, QStringLiteral("Ben Jones"), QDeadlineTimer(AnswerLimitMs));
    // Both buses given up, one limit each, and still reminding in the terminal.
    const bool gaveUp = reminded
        && readUntil(staying, out, QStringLiteral("looked at each minute only"),
                     QDeadlineTimer(2 * AnswerLimitMs + MarginMs));
    // A short pause so a process about to exit after giving up is caught as not running.
    NotificationService::runEventsFor(200);
    // Read before the kill, which would otherwise always end the process.
    const QProcess::ProcessState state = staying.state();
    staying.kill();
    staying.waitForFinished();
    // Collects whatever was printed after the last read, so failure messages show everything.
    out += QString::fromUtf8(staying.readAll());
    ASSERT_TRUE(reminded) << "the first reminder came late: " << out.toStdString();
    ASSERT_TRUE(gaveUp) << out.toStdString();
    EXPECT_EQ(state, QProcess::Running) << out.toStdString();
    const qsizetype session = out.indexOf(QLatin1String("the session bus at"));
    const qsizetype system = out.indexOf(QLatin1String("the system bus at"));
    // Order: the reminder, then the session bus given up, then the system bus given up.
    EXPECT_LT(out.indexOf(QLatin1String("Ben Jones")), session) << out.toStdString();
    EXPECT_LT(session, system) << out.toStdString();
}

TEST_F(RemindDesktop, ANotificationServiceThatNeverAnswersIsGivenUpAfterTheCallLimit)
{
    NotificationService service(bus);
    ASSERT_TRUE(service.registered());
    // The service receives the call but never replies, so the program's own call limit has to end
    // the wait.
    service.neverAnswer();
    writeSample();

    QElapsedTimer clock;
    clock.start();
    const ProgramRun run = runProgram(folder, {}, bus.address());
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // Worked example: with call limit C, the run must end before C + 3000 ms.
    EXPECT_LT(took, CallLimitMs + MarginMs);
    EXPECT_EQ(run.lines().size(), 2) << run.out.toStdString();
    EXPECT_EQ(run.err,
              QStringLiteral("almanook_remind: the notification was not shown: the notification service did "
                             "not answer in time\n"));
}

// GCC says so with its own macros, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ALMANOOK_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Any of these sanitizers sets the flag; otherwise it is defined as 0 below.
#define ALMANOOK_SHADOW_MEMORY 1
#endif
#endif
#ifndef ALMANOOK_SHADOW_MEMORY
#define ALMANOOK_SHADOW_MEMORY 0
#endif

TEST_F(RemindDesktop, AStayingReminderOutlivesAFileTooBigForItsMemory)
{
#if ALMANOOK_SHADOW_MEMORY
    // Skipped under a sanitizer, because its shadow memory needs more address space than the limit
    // leaves.
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
#endif
    NotificationService service(bus);
    ASSERT_TRUE(service.registered());
    // Sparse: 3 GiB to read into a program allowed 1 GB of address space.
    QFile data(folder.dataFile());
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // 3 << 30 bytes is 3221225472, more than the 1000000000-byte address-space limit set on the
    // child. resize makes the file sparse, so it takes little disk.
    ASSERT_TRUE(data.resize(qint64(3) << 30));
    data.close();

    QProcess staying;
    // Runs in the child before the program starts, so only the reminder is limited and the test
    // process is not.
    staying.setChildProcessModifier([] {
        const rlimit limit {1000000000, 1000000000};
        setrlimit(RLIMIT_AS, &limit);
    });
    start(staying, folder, {QStringLiteral("--stay")}, bus.address());
    ASSERT_TRUE(service.waitForCalls(1)) << staying.readAllStandardError().toStdString();
    // The failed read is reported in the notification itself, instead of the program dying.
    EXPECT_TRUE(service.calls()[0].body.contains(QLatin1String("could not be read")))
        << service.calls()[0].body.toStdString();
    NotificationService::runEventsFor(300);
    // Still running after the failed read shows it survived the memory shortfall.
    EXPECT_EQ(staying.state(), QProcess::Running);
    staying.kill();
    // The kill makes exitCode -1, so only standard error is checked.
    const ProgramRun run = finish(staying);
    EXPECT_TRUE(run.err.contains(QLatin1String("reminder_data.rem could not be read"))) << run.err.toStdString();
}

class TestClock : public Clock
{
public:
    // Returns whatever the test last set, so the reminder sees the date change only when a test
    // moves it.
    QDate today() const override { return date; }
    QDate date;
};

// The staying reminder in this process, on the test's clock: the real reading, due rule and notifier.
class StayingInProcess : public RemindDesktop
{
protected:
    void SetUp() override
    {
        // The base SetUp checks the bus first; the service is then registered on it.
        RemindDesktop::SetUp();
        service.emplace(bus);
        ASSERT_TRUE(service->registered());
    }

    std::unique_ptr<StayingReminder> stayingReminder(std::chrono::milliseconds interval)
    {
        return RemindProgram::stayingReminder(clock, reminding, interval);
    }

    // Optional so a test can start without a service and add one later, or drop it.
    std::optional<NotificationService> service;
    // Declared after the base class members, so the bus it connects through already exists.
    DesktopNotifier notifier {bus.connect(QStringLiteral("reminder-under-test"))};
    QString out;
    QString err;
    QTextStream outStream {&out};
    QTextStream errStream {&err};
    // Members are built in declaration order, so the streams and notifier this refers to already
    // exist. folder.path() is where the reminder reads the data file.
    RemindProgram::Reminding reminding {folder.path(), outStream, errStream, &notifier};
    TestClock clock;
};

TEST_F(StayingInProcess, NotifiesAgainWhenTheDateChangesAndOnlyThen)
{
    clock.date = QDate(2027, 3, 1);
    folder.writeRecords({recordOn("Anna Smith", QDate(2027, 3, 3))});
    // A 20 ms interval makes the reminder check many times within each wait below.
    auto staying = stayingReminder(std::chrono::milliseconds(20));
    staying->start();
    ASSERT_TRUE(service->waitForCalls(1));
    EXPECT_TRUE(service->calls()[0].body.contains(QLatin1String("Anna Smith")));

    // Checked many times on the same date: no second notification, even though the file changed meanwhile.
    folder.writeRecords({recordOn("Carl New", QDate(2027, 3, 2)), recordOn("Anna Smith", QDate(2027, 3, 3))});
    NotificationService::runEventsFor(400);
    // About twenty checks happened on the same date, yet there is still one call: the file is read
    // again only when the date changes.
    EXPECT_EQ(service->calls().size(), 1);

    // The next day it reads the file afresh and replaces yesterday's notification.
    clock.date = QDate(2027, 3, 2);
    ASSERT_TRUE(service->waitForCalls(2));
    const NotifyCall second = service->calls()[1];
    // The first notification got id 1 from the service, and the new one replaces it.
    EXPECT_EQ(second.replacesId, 1u);
    // Carl is due the next day and Anna the day after, so there are two reminders.
    EXPECT_EQ(second.summary, QStringLiteral("Almanook: 2 reminders"));
    EXPECT_TRUE(second.body.contains(QLatin1String("Carl New")));
    EXPECT_TRUE(second.body.contains(QLatin1String("Anna Smith")));
    EXPECT_NE(second.body, service->calls()[0].body);

    NotificationService::runEventsFor(200);
    EXPECT_EQ(service->calls().size(), 2);
    // Printed once per date: two dates give two lines naming Anna.
    EXPECT_EQ(out.count(QLatin1String("Anna Smith")), 2) << out.toStdString();
    EXPECT_EQ(err, QString());
}

TEST_F(StayingInProcess, AServiceThatStartsLaterGetsWhatWasNotShownOnce)
{
    // Starts with no service on the bus, so the first attempt to notify has nowhere to go.
    service.reset();
    clock.date = QDate(2027, 3, 1);
    folder.writeRecords({recordOn("Anna Smith", QDate(2027, 3, 3))});
    auto staying = stayingReminder(std::chrono::milliseconds(20));
    staying->start();
    NotificationService::runEventsFor(200);
    // The terminal line appears once, even with no service.
    EXPECT_EQ(out.count(QLatin1String("Anna Smith")), 1) << out.toStdString();

    service.emplace(bus);
    ASSERT_TRUE(service->registered());
    // Once the service appears, the notification that was not shown arrives without a date change.
    ASSERT_TRUE(service->waitForCalls(1));
    EXPECT_TRUE(service->calls()[0].body.contains(QLatin1String("Anna Smith")));
    NotificationService::runEventsFor(300);
    EXPECT_EQ(service->calls().size(), 1);
    // Delivering it late does not print the reminder a second time.
    EXPECT_EQ(out.count(QLatin1String("Anna Smith")), 1) << out.toStdString();
}

TEST_F(StayingInProcess, WakingFromSleepLooksAtTheDateAtOnce)
{
    clock.date = QDate(2026, 12, 31);
    folder.writeRecords({recordOn("Anna Smith", QDate(2027, 1, 1))});
    // logind's signal on the test's own bus, from a connection that owns logind's name.
    QDBusConnection login = bus.connect(QStringLiteral("fake-login1"));
    ASSERT_TRUE(login.registerService(QStringLiteral("org.freedesktop.login1")));
    auto sleepSignal = [&login](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        return login.send(signal);
    };
    // A check interval far longer than the test: only the wake can bring the second notification.
    auto staying = stayingReminder(std::chrono::hours(1));
    SessionWatch session;
    // Each wake-up makes the reminder check the date at once.
    QObject::connect(&session, &SessionWatch::woke, staying.get(), &StayingReminder::check);
    // Sleep signals are watched on a separate connection standing in for the system bus, through
    // which the fake logind's signals arrive.
    ASSERT_TRUE(session.watchSleep(bus.connect(QStringLiteral("fake-system-bus"))));
    staying->start();
    ASSERT_TRUE(service->waitForCalls(1)) << out.toStdString() << err.toStdString();

    clock.date = QDate(2027, 1, 1);
    // true announces going to sleep; the date has moved, but no check may follow yet.
    ASSERT_TRUE(sleepSignal(true));
    NotificationService::runEventsFor(300);
    EXPECT_EQ(service->calls().size(), 1);
    // false announces waking, which triggers the check and the second notification.
    ASSERT_TRUE(sleepSignal(false));
    ASSERT_TRUE(service->waitForCalls(2));
    EXPECT_TRUE(service->calls()[1].body.contains(QLatin1String("Anna Smith")));
    // Same record, but a new date changes its wording, so the body differs.
    EXPECT_NE(service->calls()[1].body, service->calls()[0].body); // "Tomorrow", then "Today"

    // Woken again on the same date: nothing new.
    ASSERT_TRUE(sleepSignal(false));
    NotificationService::runEventsFor(300);
    EXPECT_EQ(service->calls().size(), 2);
}

TEST_F(StayingInProcess, ARefusedNotificationIsSaidOnceADayThoughItIsTriedAgain)
{
    service->refuseWith(QStringLiteral("too many notifications"));
    clock.date = QDate(2027, 3, 1);
    folder.writeRecords({recordOn("Anna Smith", QDate(2027, 3, 3))});
    auto staying = stayingReminder(std::chrono::milliseconds(20));
    staying->start();
    // About fifteen retries at 20 ms, yet the refusal is written only once for this date.
    NotificationService::runEventsFor(300);
    const QString said = QStringLiteral("the notification was not shown: too many notifications");
    EXPECT_EQ(err.count(said), 1) << err.toStdString();

    clock.date = QDate(2027, 3, 2);
    NotificationService::runEventsFor(300);
    // A new date allows one more message about the refusal.
    EXPECT_EQ(err.count(said), 2) << err.toStdString();

    // Once the service takes it, the waiting notification is shown.
    service->refuseWith(QString());
    ASSERT_TRUE(service->waitForCalls(1));
    // The clock is one day before Anna's date, so the body starts with Tomorrow. calls() counts
    // only accepted notifications, so this is index 0.
    EXPECT_TRUE(service->calls()[0].body.startsWith(QLatin1String("Tomorrow")));
}

TEST_F(StayingInProcess, ANewDayWithNothingToSayClosesTheEarlierDaysNotification)
{
    clock.date = QDate(2027, 3, 1);
    // Due on the starting day itself, so the next day has nothing left to remind about.
    folder.writeRecords({recordOn("Anna Smith", QDate(2027, 3, 1))});
    auto staying = stayingReminder(std::chrono::milliseconds(20));
    staying->start();
    ASSERT_TRUE(service->waitForCalls(1));

    clock.date = QDate(2027, 3, 2);
    const QDeadlineTimer deadline(10000);
    // Polls in 20 ms steps for up to ten seconds until the service records a close.
    while (service->closed().isEmpty() && !deadline.hasExpired())
        NotificationService::runEventsFor(20);
    // Exactly the first notification's id, 1, is closed.
    EXPECT_EQ(service->closed(), QList<uint>({1u}));

    // Closed once: another quiet day has nothing left to close.
    clock.date = QDate(2027, 3, 3);
    NotificationService::runEventsFor(300);
    // A second quiet day sends no new notification and closes nothing more.
    EXPECT_EQ(service->closed().size(), 1);
    EXPECT_EQ(service->calls().size(), 1);
}

} // namespace
