/*
 * Checks that killing the program in the middle of a change leaves the data file as complete
 * record lines, holding either the old or the new contents. Each round forks a child that lists
 * the records and then adds, edits or deletes one, in a loop, until the parent kills it after a
 * random delay. Before and after each change the child writes "B ..." and "E" over a pipe. The
 * parent replays those lines onto a name-to-event model and compares it with the data file. All
 * rounds share one folder, so each round starts from the files the previous kill left.
 */
#include "support/StoreTestSupport.h"

#include "store/DataFileProtocols.h"

#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Outcome = DataFileProtocols::Outcome;

// Month and day come from the name's hash, so one name always gives the same record. A hash of 30
// gives month 30 % 12 + 1 = 7 and day 30 / 12 % 28 + 1 = 3.
ReminderRecord crashRecord(const QByteArray &name, const QByteArray &event)
{
    const auto hash = qHash(name);
    return makeRecord(name.constData(), int(hash % 12) + 1, int(hash / 12 % 28) + 1, 0, event.constData());
}

void say(int out, const QByteArray &line)
{
    // A short write ends the child with status 4. The parent then fails, because it expects the
    // child to die only from its signal.
    if (::write(out, line.constData(), std::size_t(line.size())) != line.size())
        ::_exit(4);
}

// The child: one run of the program after another, each listing the records and then changing one, and
// telling the parent over a pipe when a change begins ("B ...") and when it has finished ("E").
[[noreturn]] void runChanges(const QString &folder, int out, unsigned seed)
{
    std::mt19937 random(seed);
    RecordStore store(folder);
    store.BackupPending = ReminderRecord::True;
    DataFileProtocols protocols(store);
    for (int serial = 0;; ++serial) {
        std::vector<ReminderRecord> listed;
        protocols.runReadProtocol([&](int) { listed.assign(store.RecordTable.begin(), store.RecordTable.end()); });
        // While fewer than 8 records are listed, the child only adds, so edits and deletes always
        // have records to pick from; position is 1-based.
        const int choice = listed.size() < 8 ? 0 : int(random() % 3);
        const int position = listed.empty() ? 0 : int(random() % listed.size()) + 1;
        QByteArray line;
        Outcome outcome;
        if (choice == 0) {
            const QByteArray name = "C" + QByteArray::number(seed) + "-" + QByteArray::number(serial);
            line = "B add " + name + " new\n";
            // The "B" line goes out before the transaction starts, so the parent knows which
            // change may have been cut off.
            say(out, line);
            outcome = protocols.runAddTransaction(crashRecord(name, "new"));
        } else {
            const ReminderRecord picked = listed[std::size_t(position - 1)];
            const QByteArray name = picked.nameBytes().trimmed().toByteArray();
            if (choice == 1) {
                const QByteArray event = "e" + QByteArray::number(serial);
                line = "B edit " + name + " " + event + "\n";
                say(out, line);
                outcome = protocols.runEditTransaction(position, picked,
                                                       [&] { store.RecordTable(position) = crashRecord(name, event); });
            } else {
                line = "B delete " + name + "\n";
                say(out, line);
                outcome = protocols.runDeleteTransaction(position, picked);
            }
        }
        // Any outcome other than Done ends the child with status 3, which the parent reports as
        // stopping by itself.
        if (outcome.kind != Outcome::Done)
            ::_exit(3);
        say(out, "E\n");
    }
}

using Model = std::map<QByteArray, QByteArray>; // name -> event

// words is a split "B add name event" line: index 1 is the action, 2 the name, 3 the event. An
// empty list changes nothing.
void applyChange(Model &model, const QList<QByteArray> &words)
{
    if (words.value(1) == "add" || words.value(1) == "edit")
        model[words.value(2)] = words.value(3);
    else if (words.value(1) == "delete")
        model.erase(words.value(2));
}

// The records of a file made of complete lines only (a pattern of the line format judges it, not the reader
// under test); nothing for any other file.
std::optional<Model> modelOf(const QByteArray &file)
{
    const auto lines = writtenLines(file);
    if (!lines)
        return std::nullopt;
    Model model;
    for (const QByteArray &line : *lines) {
        // "name",month,day,year,"event",...: the texts hold no quote.
        const QList<QByteArray> parts = line.split('"');
        const QByteArray name = parts.value(1).trimmed();
        const QByteArray event = parts.value(3).trimmed();
        // Every line must be exactly what crashRecord writes for its name and event, and no name
        // may appear twice.
        EXPECT_EQ(line, crashRecord(name, event).toLine());
        EXPECT_TRUE(model.emplace(name, event).second) << "twice: " << name.constData();
    }
    return model;
}

TEST(CrashSafety, KilledChangesLeaveCompleteFilesAndKeepEveryFinishedChange)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(RecordStore::DataFileName);
    const QString backup = dir.filePath(RecordStore::BackupFileName);
    Model model;
    QByteArray start;
    // Twelve start records, S0 to S11, in a read-only data file.
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = "S" + QByteArray::number(i);
        model[name] = "start";
        crashRecord(name, "start").appendLine(start);
    }
    writeBytes(data, start);
    setWritable(data, false);

    // A fixed seed makes the kill delays the same on every test run.
    std::mt19937 random(7);
    constexpr int Rounds = 200;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            runChanges(dir.path(), fds[1], unsigned(round));
        }
        ::close(fds[1]);
        ::usleep(useconds_t(random() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;

        QByteArray said;
        char buffer[4096];
        // Reads until end of file: both write ends are closed once the child is dead.
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        ::close(fds[0]);

        QList<QByteArray> inFlight;
        // Each "E" applies the preceding "B" change. A "B" with no "E" stays in inFlight as the
        // change that was cut off.
        for (const QByteArray &line : said.split('\n')) {
            if (line.startsWith("B "))
                inFlight = line.split(' ');
            else if (line == "E") {
                applyChange(model, inFlight);
                inFlight.clear();
            }
        }

        const auto found = modelOf(readBytes(data));
        ASSERT_TRUE(found) << "the data file is not made of complete record lines";
        if (QFile::exists(backup)) {
            ASSERT_TRUE(modelOf(readBytes(backup))) << "the backup is not made of complete record lines";
        }
        // The only other state allowed is the model with the cut-off change applied, which is then
        // kept for later rounds.
        if (*found != model) {
            // The change that was cut short may have landed: then it counts as finished.
            Model landed = model;
            applyChange(landed, inFlight);
            ASSERT_TRUE(*found == landed) << "the data file is neither the old nor the new contents";
            model = landed;
        }
    }
}

} // namespace
