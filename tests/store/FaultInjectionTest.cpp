#include "StoreTestSupport.h"

#include "store/DataFileProtocols.h"
#include "store/StoreError.h"
#include "store/SystemFileLayer.h"

#include <QDir>

#include <functional>

namespace {

using Outcome = DataFileProtocols::Outcome;

// The real file layer, but operation number `failAt` fails as a full disk or a file held by another program
// would. Optionally a file system without hard links.
class FaultyFileLayer : public SystemFileLayer
{
public:
    FaultyFileLayer(int failAt, bool linksSupported)
        : m_failAt(failAt)
        , m_linksSupported(linksSupported)
    {
    }

    bool injected() const { return m_injected; }

    std::optional<QByteArray> readFile(const QString &path) override
    {
        step("read", path);
        return SystemFileLayer::readFile(path);
    }
    bool writeNewFile(const QString &path, const QByteArray &bytes) override
    {
        step("write", path);
        return SystemFileLayer::writeNewFile(path, bytes);
    }
    LinkResult hardLink(const QString &existing, const QString &newName) override
    {
        step("link", newName);
        return m_linksSupported ? SystemFileLayer::hardLink(existing, newName) : LinkResult::NotSupported;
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
    void step(const char *what, const QString &path)
    {
        if (++m_steps == m_failAt) {
            m_injected = true;
            throw StoreError(QStringLiteral("Injected failure at %1 of %2.").arg(QLatin1String(what), path));
        }
    }

    int m_steps = 0;
    int m_failAt;
    bool m_linksSupported;
    bool m_injected = false;
};

const ReminderRecord Jan = makeRecord("Jan", 1, 10, 1980);
const ReminderRecord May = makeRecord("May", 5, 5, 1950, "Party", 0, false);
const ReminderRecord Dec = makeRecord("Dec", 12, 24);
const ReminderRecord Old = makeRecord("Only in the backup", 7, 7);
const QByteArray DataBefore = linesOf({Jan, May, Dec});
const QByteArray BackupBefore = linesOf({Old});

using Change = std::function<Outcome(DataFileProtocols &, RecordStore &)>;

struct Scenario
{
    const char *name;
    Change change;
};

void PrintTo(const Scenario &scenario, std::ostream *out)
{
    *out << scenario.name;
}

class FaultInjection : public ::testing::TestWithParam<std::tuple<Scenario, bool>>
{
};

TEST_P(FaultInjection, EveryFailingFileOperationIsReportedAndLosesNoRecord)
{
    const auto &[scenario, linksSupported] = GetParam();
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        QTemporaryDir dir;
        const QString data = dir.filePath(RecordStore::DataFileName);
        const QString backup = dir.filePath(RecordStore::BackupFileName);
        writeBytes(data, DataBefore);
        setWritable(data, false);
        writeBytes(backup, BackupBefore);

        auto files = std::make_shared<FaultyFileLayer>(failAt, linksSupported);
        RecordStore store(dir.path(), files);
        store.BackupPending = ReminderRecord::True;
        DataFileProtocols protocols(store);
        const Outcome outcome = scenario.change(protocols, store);
        if (!files->injected()) {
            EXPECT_EQ(outcome.kind, Outcome::Done) << outcome.message.toStdString();
            break;
        }
        ++failures;
        SCOPED_TRACE(testing::Message() << scenario.name << ", failing operation " << failAt);

        // Both names hold complete files, and every record is in one of them.
        const QByteArray dataAfter = readBytes(data);
        const QByteArray backupAfter = readBytes(backup);
        for (const QByteArray &file : {dataAfter, backupAfter}) {
            qint16 count = 0;
            EXPECT_EQ(RecordStore::countIn(file, count).status, RecordStore::CountStatus::Complete);
        }
        auto kept = recordsIn(dataAfter);
        const auto inBackup = recordsIn(backupAfter);
        kept.insert(kept.end(), inBackup.begin(), inBackup.end());
        for (const auto &record : {Jan, May, Dec})
            EXPECT_NE(std::find(kept.begin(), kept.end(), record), kept.end()) << record.toLine().constData();

        EXPECT_FALSE(outcome.message.isEmpty()) << "failure not reported";
        if (outcome.kind == Outcome::Failed) {
            EXPECT_EQ(dataAfter, DataBefore);
            EXPECT_FALSE(isWritable(data));
        } else {
            EXPECT_EQ(outcome.kind, Outcome::Done);
        }
    }
    EXPECT_GT(failures, 3);
}

const Scenario Scenarios[] = {
    {"add",
     [](DataFileProtocols &p, RecordStore &s) {
         return p.runAddTransaction([&] { s.ScratchRecord = makeRecord("New", 2, 2); });
     }},
    {"edit",
     [](DataFileProtocols &p, RecordStore &s) {
         return p.runEditTransaction(2, May, [&] { s.RecordTable(2) = makeRecord("May", 11, 11); });
     }},
    {"delete", [](DataFileProtocols &p, RecordStore &) { return p.runDeleteTransaction(2, May); }},
    {"first_copy", [](DataFileProtocols &p, RecordStore &) { return p.runReadProtocol([](int) {}); }},
};

INSTANTIATE_TEST_SUITE_P(Changes, FaultInjection, ::testing::Combine(::testing::ValuesIn(Scenarios), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_links" : "_copies");
                         });

TEST(FaultInjectionRecovery, AFailingRecoveryKeepsTheDamagedRecordsAndTheBackup)
{
    const QByteArray damaged = linesOf({Jan, May}) + "\"Cut\",3";
    for (const bool linksSupported : {true, false}) {
        for (int failAt = 1;; ++failAt) {
            QTemporaryDir dir;
            const QString data = dir.filePath(RecordStore::DataFileName);
            writeBytes(data, damaged);
            writeBytes(dir.filePath(RecordStore::BackupFileName), BackupBefore);
            auto files = std::make_shared<FaultyFileLayer>(failAt, linksSupported);
            RecordStore store(dir.path(), files);
            bool reported = false;
            try {
                store.RestoreBackup();
                reported = !store.takeWarnings().isEmpty();
            } catch (const StoreError &) {
                reported = true;
            }
            if (!files->injected())
                break;
            SCOPED_TRACE(testing::Message() << "failing operation " << failAt << (linksSupported ? "" : ", copies"));
            EXPECT_TRUE(reported);
            // The damaged bytes are still under some name, and so is the backup.
            QByteArrayList contents;
            for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
                contents.append(readBytes(dir.filePath(name)));
            EXPECT_TRUE(contents.contains(damaged));
            EXPECT_TRUE(contents.contains(BackupBefore));
        }
    }
}

} // namespace
