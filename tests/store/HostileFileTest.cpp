#include "support/StoreTestSupport.h"

#include "store/DataFileProtocols.h"
#include "store/StoreError.h"
#include "store/SystemFileLayer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Named: the sanitizer build compiles a test binary's files as one, where another file's helpers are seen.
namespace hostile_file_test {

using Outcome = DataFileProtocols::Outcome;

const QByteArray Ada = makeRecord("Ada", 3, 14, 1950).toLine();
const QByteArray Bob = makeRecord("Bob", 5, 5).toLine();

QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 7919 + 13) & 0xff));
    return bytes;
}

struct Hostile
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const Hostile &hostile, std::ostream *out)
{
    *out << hostile.name;
}

class HostileFiles
    : public StoreFolder
    , public ::testing::WithParamInterface<Hostile>
{
};

// Whatever the file holds, reading it never crashes, and a change either keeps every record it could read or
// writes nothing and says why.
TEST_P(HostileFiles, AreReadSafelyAndNeverLoseARecordOnChange)
{
    const QByteArray &bytes = GetParam().bytes;
    writeGuardedData(bytes);

    qint16 count = 0;
    const auto status = store.CountRecords(count);
    store.RecordTable.resize(count);
    store.LoadRecords();
    const std::vector<ReminderRecord> before(store.RecordTable.begin(), store.RecordTable.end());

    DataFileProtocols protocols(store);
    const auto added = makeRecord("Added", 6, 1);
    const Outcome outcome = protocols.runAddTransaction(added);

    switch (outcome.kind) {
    case Outcome::Done: {
        EXPECT_EQ(status, RecordStore::CountStatus::Complete);
        auto after = recordsIn(readBytes(data()));
        ASSERT_EQ(after.size(), before.size() + 1);
        for (const auto &record : before) {
            const auto found = std::find(after.begin(), after.end(), record);
            ASSERT_NE(found, after.end()) << "lost a record";
            after.erase(found);
        }
        EXPECT_EQ(after.front(), added);
        break;
    }
    case Outcome::Failed:
        EXPECT_FALSE(outcome.message.isEmpty());
        EXPECT_EQ(readBytes(data()), bytes);
        EXPECT_TRUE(isReadOnly(data()));
        break;
    case Outcome::Damaged:
        EXPECT_EQ(status, RecordStore::CountStatus::Damaged);
        EXPECT_EQ(readBytes(data()), bytes);
        break;
    case Outcome::NoEntries:
    case Outcome::ChangedElsewhere:
        ADD_FAILURE() << "an add picks no record and always finds entries";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostileFiles,
    ::testing::Values(
        Hostile {"binary", binaryBytes()}, Hostile {"binary_after_records", Ada + binaryBytes()},
        Hostile {"megabyte_line", Ada + QByteArray(1 << 20, 'x') + "\r\n" + Bob},
        Hostile {"megabyte_quoted_name", "\"" + QByteArray(1 << 20, 'n') + "\",1,1,0,\"e\",-1,#TRUE#\r\n"},
        Hostile {"cr_only", QByteArray(Ada).replace("\r\n", "\r") + QByteArray(Bob).replace("\r\n", "\r")},
        Hostile {"lf_only", QByteArray(Ada).replace("\r\n", "\n") + QByteArray(Bob).replace("\r\n", "\n")},
        Hostile {"number_out_of_range", Ada + QByteArray(Bob).replace(",5,5,", ",5,99999,")},
        Hostile {"missing_closing_quote_last", Ada + "\"Bob,5,5,0,\"Party\",-1,#TRUE#\r\n"},
        Hostile {"missing_closing_quote_middle", "\"Ada,3,14,1950,\"Birthday\",-1,#TRUE#\r\n" + Bob},
        Hostile {"quote_inside_field", "\"Ada \"the\" Brown\",3,14,0,\"Birthday\",-1,#TRUE#\r\n" + Bob},
        Hostile {"empty_line_between_records", Ada + "\r\n\r\n" + Bob},
        Hostile {"nul_bytes", Ada + QByteArray(64, '\0') + Bob}),
    [](const ::testing::TestParamInfo<Hostile> &info) { return std::string(info.param.name); });

// Every command of the editor on the data file, each saying what came of it.
std::vector<std::pair<const char *, Outcome>> everyCommand(RecordStore &store)
{
    DataFileProtocols protocols(store);
    const ReminderRecord ada = makeRecord("Ada", 3, 14, 1950);
    return {
        {"listing", protocols.runReadProtocol([](int) {})},
        {"reload", protocols.runReloadSequence(1, ada, [] {})},
        {"add", protocols.runAddTransaction(makeRecord("Added", 6, 1))},
        {"edit", protocols.runEditTransaction(1, ada, [] {})},
        {"delete", protocols.runDeleteTransaction(1, ada)},
    };
}

// The reminder reads with the file layer's read: its failure is what the reminder says.
QString reminderReading(const QString &folder)
{
    try {
        SystemFileLayer().readFile(QDir(folder).filePath(RecordStore::DataFileName));
    } catch (const StoreError &error) {
        return error.message();
    }
    return QStringLiteral("(read)");
}

// A terabyte, sparse: reading it would ask for more memory than there is, and the program would end. Every
// command says the file cannot be read and why, and touches nothing.
TEST_F(StoreFolder, AFileTooLargeToBeADataFileIsRefusedWithItsReason)
{
    writeBytes(data(), {});
    if (::truncate(QFile::encodeName(data()).constData(), off_t(1) << 40) != 0)
        GTEST_SKIP() << "no sparse terabyte here: " << std::strerror(errno);
    for (const auto &[command, outcome] : everyCommand(store)) {
        SCOPED_TRACE(command);
        EXPECT_EQ(outcome.kind, Outcome::Failed);
        EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("reminder_data.rem could not be read: it is too large")))
            << outcome.message.toStdString();
    }
    EXPECT_TRUE(reminderReading(dir.path()).startsWith(QStringLiteral("reminder_data.rem could not be read")))
        << reminderReading(dir.path()).toStdString();
    EXPECT_EQ(QFileInfo(data()).size(), qint64(1) << 40);
    EXPECT_EQ(folderNames(), QStringList {RecordStore::DataFileName});
}

// The real file layer, but the data file becomes a named pipe between its check and its opening, as another
// program could make it.
class PipeInBetween : public SystemFileLayer
{
public:
    std::optional<QByteArray> readFile(const QString &path) override
    {
        m_reading = true;
        return SystemFileLayer::readFile(path);
    }
    Kind kind(const QString &path) override
    {
        const Kind found = SystemFileLayer::kind(path);
        if (m_reading && found == Kind::File) {
            m_reading = false;
            const QByteArray name = QFile::encodeName(path);
            EXPECT_EQ(::unlink(name.constData()), 0);
            EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
        }
        return found;
    }

private:
    bool m_reading = false;
};

// Runs `read` on a thread of its own: true when it ended within a few seconds. Otherwise the pipe at `fifo` gets
// a writer, so that the read ends and the test can.
bool endsWithoutWaiting(const QString &fifo, const std::function<void()> &read)
{
    auto reading = std::async(std::launch::async, read);
    if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    reading.wait();
    return false;
}

TEST_F(StoreFolder, APipeSwappedInBeforeTheOpeningNeitherHangsTheEditorNorTheReminder)
{
    writeGuardedData(Ada);
    QString failure;
    ASSERT_TRUE(endsWithoutWaiting(data(), [&] {
        try {
            PipeInBetween().readFile(data());
        } catch (const StoreError &error) {
            failure = error.message();
        }
    })) << "the reminder's read waited on a named pipe";
    EXPECT_EQ(failure, QStringLiteral("Cannot read reminder_data.rem: it is not a plain file."));

    ASSERT_EQ(::unlink(QFile::encodeName(data()).constData()), 0);
    writeGuardedData(Ada);
    RecordStore swapped(dir.path(), std::make_shared<PipeInBetween>());
    Outcome listed;
    ASSERT_TRUE(endsWithoutWaiting(data(), [&] { listed = DataFileProtocols(swapped).runReadProtocol([](int) {}); }))
        << "the listing waited on a named pipe";
    EXPECT_EQ(listed.kind, Outcome::Failed);
    EXPECT_TRUE(listed.message.contains(QStringLiteral("not a plain file"))) << listed.message.toStdString();
}

// Runs `work` as a user whom the permission bits bind: this one, or "nobody" in a child process when the tests
// run as the super-user, who may enter any folder. What `work` gives comes back as text.
QString withoutPrivileges(const std::function<QString()> &work)
{
    if (::geteuid() != 0)
        return work();
    const QByteArray report = inChildProcess([&] {
        const gid_t nobody = 65534;
        if (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0)
            return work().toUtf8();
        return QByteArray("(cannot become nobody)");
    });
    return QString::fromUtf8(report);
}

// A data file that is a link into a folder the user cannot enter: the reason is the permission, not the file's
// kind, for the editor and the reminder alike.
TEST(UnreadableFiles, ALinkIntoAFolderThatCannotBeEnteredSaysPermissionDenied)
{
    QTemporaryDir folder, locked;
    // The program folder may be read by anyone, the folder the link leads into by nobody but the super-user.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    writeBytes(locked.filePath(QStringLiteral("data.rem")), Ada);
    ASSERT_TRUE(QFile::link(locked.filePath(QStringLiteral("data.rem")),
                            QDir(folder.path()).filePath(RecordStore::DataFileName)));
    ASSERT_EQ(::chmod(QFile::encodeName(locked.path()).constData(), 0), 0);

    const QString said = withoutPrivileges([&] {
        RecordStore store(folder.path());
        return DataFileProtocols(store).runReadProtocol([](int) {}).message + QLatin1Char('\n')
            + reminderReading(folder.path());
    });
    ASSERT_EQ(::chmod(QFile::encodeName(locked.path()).constData(), 0700), 0);
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    const QStringList messages = said.split(QLatin1Char('\n'));
    ASSERT_EQ(messages.size(), 2) << said.toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("Cannot read reminder_data.rem: %1. The records were not read.").arg(denied));
    EXPECT_EQ(messages[1], QStringLiteral("Cannot read reminder_data.rem: %1.").arg(denied));
}

} // namespace hostile_file_test
