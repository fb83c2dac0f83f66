/*
 * Runs each change (add, edit, delete, first copy, import) through a file layer that fails one
 * chosen operation, or two. Each file operation is numbered in call order, so raising the failing
 * number step by step makes every operation of a change fail once. A loop ends when a run reaches
 * no failing number, and that run must succeed. After each injected failure, the tests check that
 * the data file and backup are still complete record lines that keep every record, and that the
 * failure is reported or logged. They also check that a Failed outcome leaves the files byte for
 * byte as before, and that a failing backup restore loses neither the damaged data nor the backup.
 */
#include "support/StoreTestSupport.h"

#include "store/DataFileProtocols.h"
#include "store/StoreError.h"
#include "store/SystemFileLayer.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <functional>

// Named: the sanitizer build compiles a test binary's files as one, where another file's helpers are seen.
namespace fault_injection_test {

using Outcome = DataFileProtocols::Outcome;

// The real file layer, but the operations whose numbers are in `failAt` fail as a full disk or a file held by
// another program would. Optionally a file system without hard links.
class FaultyFileLayer : public SystemFileLayer
{
public:
    // failAt holds 1-based operation numbers to fail. linksSupported false makes hardLink answer
    // NotSupported without touching the disk, though the call is still counted.
    FaultyFileLayer(std::vector<int> failAt, bool linksSupported)
        : m_failAt(std::move(failAt))
        , m_linksSupported(linksSupported)
    {
    }

    // The messages of the failures injected so far, in order.
    const QStringList &injected() const { return m_injected; }
    // Counts again from here, the operations whose numbers are in `failAt` failing.
    void arm(std::vector<int> failAt)
    {
        m_steps = 0;
        m_failAt = std::move(failAt);
        m_injected.clear();
    }

    std::optional<QByteArray> readFile(const QString &path) override
    {
        step("read", path);
        return SystemFileLayer::readFile(path);
    }
    bool writeNewFile(const QString &path, const QByteArray &bytes, std::optional<Attributes> attributes) override
    {
        step("write", path);
        return SystemFileLayer::writeNewFile(path, bytes, attributes);
    }
    LinkResult hardLink(const QString &existing, const QString &newName) override
    {
        step("link", newName);
        return m_linksSupported ? SystemFileLayer::hardLink(existing, newName) : LinkResult::NotSupported;
    }
    Facts facts(const QString &path) override
    {
        step("stat", path);
        return SystemFileLayer::facts(path);
    }
    void appendToFile(const QString &path, const QByteArray &bytes) override
    {
        step("append", path);
        SystemFileLayer::appendToFile(path, bytes);
    }
    void truncateFile(const QString &path, qsizetype size) override
    {
        step("truncate", path);
        SystemFileLayer::truncateFile(path, size);
    }
    void rename(const QString &from, const QString &to) override
    {
        step("rename", to);
        SystemFileLayer::rename(from, to);
    }
    void remove(const QString &path) override
    {
        step("remove", path);
        SystemFileLayer::remove(path);
    }
    void setWritable(const QString &path, bool writable) override
    {
        step("chmod", path);
        SystemFileLayer::setWritable(path, writable);
    }
    void setPermissions(const QString &path, int permissions) override
    {
        step("chmod", path);
        SystemFileLayer::setPermissions(path, permissions);
    }
    void syncDirectory(const QString &dir) override
    {
        step("sync", dir);
        SystemFileLayer::syncDirectory(dir);
    }
    QStringList namesStartingWith(const QString &dir, const QString &prefix) override
    {
        step("list", dir);
        return SystemFileLayer::namesStartingWith(dir, prefix);
    }

private:
    // Counts every operation before running it. A chosen operation throws StoreError before the
    // real call, so it changes nothing on disk. Its message names the step number, the kind of
    // operation and the file name.
    void step(const char *what, const QString &path)
    {
        ++m_steps;
        if (std::find(m_failAt.begin(), m_failAt.end(), m_steps) != m_failAt.end()) {
            m_injected.append(QStringLiteral("Injected failure %1 at %2 of %3.")
                                  .arg(QString::number(m_steps), QLatin1String(what), QFileInfo(path).fileName()));
            throw StoreError(m_injected.back());
        }
    }

    int m_steps = 0;
    std::vector<int> m_failAt;
    bool m_linksSupported;
    QStringList m_injected;
};

// Jan, May and Dec start in the data file, and Old only in the backup, so a lost record or a
// swapped file shows up.
const ReminderRecord Jan = makeRecord("Jan", 1, 10, 1980);
const ReminderRecord May = makeRecord("May", 5, 5, 1950, "Party", 0, false);
const ReminderRecord Dec = makeRecord("Dec", 12, 24);
const ReminderRecord Old = makeRecord("Only in the backup", 7, 7);
const QByteArray DataBefore = linesOf({Jan, May, Dec});
const QByteArray BackupBefore = linesOf({Old});

using Change = std::function<Outcome(DataFileProtocols &, RecordStore &)>;

// A named change run against a store; the name is printed by gtest and used in test names.
struct Scenario
{
    const char *name;
    Change change;
};

void PrintTo(const Scenario &scenario, std::ostream *out)
{
    *out << scenario.name;
}

// One change in a fresh folder: a guarded data file of three records and a backup of another.
struct FaultyRun
{
    // dir is declared before files and outcome, so the temporary folder exists before the body
    // writes into it. files is shared so its injected list can still be read after store and
    // protocols are gone.
    FaultyRun(const Scenario &scenario, std::vector<int> failAt, bool linksSupported)
        : files(std::make_shared<FaultyFileLayer>(std::move(failAt), linksSupported))
    {
        writeBytes(data(), DataBefore);
        setWritable(data(), false);
        writeBytes(backup(), BackupBefore);
        RecordStore store(dir.path(), files);
        // A pending backup makes the change also handle the backup file.
        store.BackupPending = ReminderRecord::True;
        DataFileProtocols protocols(store);
        outcome = scenario.change(protocols, store);
    }
    QString data() const { return dir.filePath(RecordStore::DataFileName); }
    QString backup() const { return dir.filePath(RecordStore::BackupFileName); }

    QTemporaryDir dir;
    std::shared_ptr<FaultyFileLayer> files;
    Outcome outcome;
};

class FaultInjection : public ::testing::TestWithParam<std::tuple<Scenario, bool>>
{
};

TEST_P(FaultInjection, EveryFailingFileOperationIsReportedAndLosesNoRecord)
{
    const auto &[scenario, linksSupported] = GetParam();
    int failures = 0;
    // Each pass fails one later operation. The first pass with nothing injected means the change
    // used fewer operations, and it must then end Done.
    for (int failAt = 1;; ++failAt) {
        const FaultyRun run(scenario, {failAt}, linksSupported);
        const Outcome &outcome = run.outcome;
        if (run.files->injected().isEmpty()) {
            EXPECT_EQ(outcome.kind, Outcome::Done) << outcome.message.toStdString();
            break;
        }
        ++failures;
        SCOPED_TRACE(testing::Message() << scenario.name << ", failing operation " << failAt);

        // Both names hold complete files, and every record is in one of them.
        const QByteArray dataAfter = readBytes(run.data());
        const auto dataLines = writtenLines(dataAfter);
        const auto backupLines = writtenLines(readBytes(run.backup()));
        ASSERT_TRUE(dataLines && backupLines) << "a file is not made of complete record lines";
        for (const auto &record : {Jan, May, Dec})
            EXPECT_TRUE(dataLines->contains(record.toLine()) || backupLines->contains(record.toLine()))
                << record.toLine().constData();

        EXPECT_FALSE(outcome.message.isEmpty()) << "failure not reported";
        // Failed must leave both files byte for byte as before, with the data file still
        // read-only. Any other outcome must be Done, with its message carrying the report.
        if (outcome.kind == Outcome::Failed) {
            EXPECT_EQ(dataAfter, DataBefore);
            EXPECT_EQ(readBytes(run.backup()), BackupBefore);
            EXPECT_TRUE(isReadOnly(run.data()));
        } else {
            EXPECT_EQ(outcome.kind, Outcome::Done);
        }
    }
    // More than three injected failures shows the loop really went through the change's
    // operations.
    EXPECT_GT(failures, 3);
}

// What the store logs while it lives, with its category switched on as QT_LOGGING_RULES would.
class StoreLog
{
public:
    StoreLog()
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("almanook.store.info=true"));
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (QLatin1String(context.category) == QLatin1String("almanook.store"))
                lines().append(text);
        });
    }
    ~StoreLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList &lines()
    {
        static QStringList logged;
        return logged;
    }

private:
    QtMessageHandler m_previous;
};

// A failure often brings a second one, while the first is being cleaned up: the user hears of the first, which
// is what went wrong; a second one left unsaid is logged.
TEST_P(FaultInjection, WithTwoFailuresInOneChangeTheFirstIsReported)
{
    const auto &[scenario, linksSupported] = GetParam();
    const StoreLog log;
    int pairs = 0;
    // For each first operation, second runs from the next one until fewer than two failures are
    // injected. The outer loop ends once even the first is never reached.
    for (int first = 1;; ++first) {
        bool firstInjected = false;
        for (int second = first + 1;; ++second) {
            const FaultyRun run(scenario, {first, second}, linksSupported);
            const QStringList &injected = run.files->injected();
            firstInjected = !injected.isEmpty();
            if (injected.size() < 2)
                break;
            ++pairs;
            SCOPED_TRACE(testing::Message() << scenario.name << ", failing operations " << first << " and " << second);
            const QString &message = run.outcome.message;
            // The first failure must be in the message. The second must come after it, or else be
            // found in the store's log.
            const qsizetype firstAt = message.indexOf(injected[0]);
            const qsizetype secondAt = message.indexOf(injected[1]);
            EXPECT_GE(firstAt, 0) << message.toStdString();
            if (secondAt >= 0) {
                EXPECT_LT(firstAt, secondAt) << message.toStdString();
            } else {
                EXPECT_TRUE(StoreLog::lines().join(QLatin1Char('\n')).contains(injected[1]))
                    << "neither shown nor logged: " << injected[1].toStdString();
            }
            // Cleared so a later pair cannot be matched against this run's log.
            StoreLog::lines().clear();
            EXPECT_TRUE(writtenLines(readBytes(run.data())) && writtenLines(readBytes(run.backup())));
        }
        if (!firstInjected)
            break;
    }
    EXPECT_GT(pairs, 3);
}

// Edit and delete work on position 2, May. first_copy runs only the read protocol with a backup
// pending, and import brings in two new records.
const Scenario Scenarios[] = {
    {"add", [](DataFileProtocols &p, RecordStore &) { return p.runAddTransaction(makeRecord("New", 2, 2)); }},
    {"edit",
     [](DataFileProtocols &p, RecordStore &s) {
         return p.runEditTransaction(2, May, [&] { s.RecordTable(2) = makeRecord("May", 11, 11); });
     }},
    {"delete", [](DataFileProtocols &p, RecordStore &) { return p.runDeleteTransaction(2, May); }},
    {"first_copy", [](DataFileProtocols &p, RecordStore &) { return p.runReadProtocol([](int) {}); }},
    {"import",
     [](DataFileProtocols &p, RecordStore &) {
         return p.runImportTransaction([](int) {
             return std::vector {makeRecord("New", 2, 2), makeRecord("Nov", 11, 1)};
         });
     }},
};

// Every scenario runs with and without hard links; the suffix names which.
INSTANTIATE_TEST_SUITE_P(Changes, FaultInjection, ::testing::Combine(::testing::ValuesIn(Scenarios), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_links" : "_copies");
                         });

// The second change of a run rotates a back up that the run made itself: wherever that change fails, the data
// file and the back up are the ones before, byte for byte, and nothing is left beside them.
class FaultInSecondChange : public ::testing::TestWithParam<std::tuple<Scenario, bool>>
{
};

TEST_P(FaultInSecondChange, LeavesBothFilesAsTheyWere)
{
    const auto &[scenario, linksSupported] = GetParam();
    int failed = 0;
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(testing::Message() << scenario.name << ", failing operation " << failAt);
        QTemporaryDir dir;
        const QString data = dir.filePath(RecordStore::DataFileName),
                      backup = dir.filePath(RecordStore::BackupFileName);
        writeBytes(data, DataBefore);
        setWritable(data, false);
        writeBytes(backup, BackupBefore);
        const auto files = std::make_shared<FaultyFileLayer>(std::vector<int> {}, linksSupported);
        RecordStore store(dir.path(), files);
        store.BackupPending = ReminderRecord::True;
        DataFileProtocols protocols(store);
        // A read and an add run without failures first. Failures are armed only afterwards, so
        // they hit the second change.
        ASSERT_EQ(protocols.runReadProtocol([](int) {}).kind, Outcome::Done);
        // Sorted in before the last record, so that the back up differs from the data file; May stays second.
        ASSERT_EQ(protocols.runAddTransaction(makeRecord("Summer", 8, 8)).kind, Outcome::Done);
        const QByteArray dataBefore = readBytes(data), backupBefore = readBytes(backup);
        ASSERT_NE(dataBefore, backupBefore);

        files->arm({failAt});
        const Outcome outcome = scenario.change(protocols, store);
        if (files->injected().isEmpty()) {
            EXPECT_EQ(outcome.kind, Outcome::Done) << outcome.message.toStdString();
            break;
        }
        // Only Failed outcomes are checked byte for byte. A Done outcome after a failure goes on
        // to the next operation.
        if (outcome.kind != Outcome::Failed)
            continue;
        ++failed;
        EXPECT_EQ(readBytes(data), dataBefore);
        EXPECT_EQ(readBytes(backup), backupBefore);
        EXPECT_TRUE(isReadOnly(data));
        // Hidden files are listed too, so any temporary file left beside the two names fails the
        // check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList {RecordStore::BackupFileName, RecordStore::DataFileName}));
    }
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, FaultInSecondChange,
                         ::testing::Combine(::testing::ValuesIn(Scenarios), ::testing::Bool()), [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_links" : "_copies");
                         });

TEST(FaultInjectionRecovery, AFailingRecoveryKeepsTheDamagedRecordsAndTheBackup)
{
    // The data file ends inside a record ("Cut",3), and it is not made read-only here.
    const QByteArray damaged = linesOf({Jan, May}) + "\"Cut\",3";
    for (const bool linksSupported : {true, false}) {
        for (int failAt = 1;; ++failAt) {
            QTemporaryDir dir;
            const QString data = dir.filePath(RecordStore::DataFileName);
            writeBytes(data, damaged);
            writeBytes(dir.filePath(RecordStore::BackupFileName), BackupBefore);
            auto files = std::make_shared<FaultyFileLayer>(std::vector {failAt}, linksSupported);
            RecordStore store(dir.path(), files);
            bool reported = false;
            // A failure counts as reported either as a thrown StoreError or as warnings left in
            // the store.
            try {
                store.RestoreBackup();
                reported = !store.takeWarnings().isEmpty();
            } catch (const StoreError &) {
                reported = true;
            }
            if (files->injected().isEmpty())
                break;
            SCOPED_TRACE(testing::Message() << "failing operation " << failAt << (linksSupported ? "" : ", copies"));
            EXPECT_TRUE(reported);
            // The damaged bytes are still under some name, and so is the backup.
            QByteArrayList contents;
            // Files may have been renamed, so every file in the folder is searched for the damaged
            // bytes and for the backup.
            for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
                contents.append(readBytes(dir.filePath(name)));
            EXPECT_TRUE(contents.contains(damaged));
            EXPECT_TRUE(contents.contains(BackupBefore));
        }
    }
}

} // namespace fault_injection_test
