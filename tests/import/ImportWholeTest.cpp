// The real almanook_import, copied into a scratch program folder as it is installed, run as a user runs it: the
// data file it leaves (against lines built here from the format alone), the files it must not touch, the question
// on a terminal, the editor's lock, and a kill at any moment.
#include "store/SingleInstance.h"
#include "support/ContactsFixture.h"
#include "support/StoreTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

namespace {

using namespace ContactsFixture;

struct Result
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

QByteArray drain(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

class ImportProgramRun : public ::testing::Test
{
protected:
    ImportProgramRun()
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral(ALMANOOK_IMPORT), program()));
        cards = scratch.filePath(QStringLiteral("contacts.vcf"));
        writeBytes(cards, Contacts);
    }

    QString program() const { return folder.filePath(QStringLiteral("almanook_import")); }
    QString data() const { return folder.filePath(RecordStore::DataFileName); }
    QString backup() const { return folder.filePath(RecordStore::BackupFileName); }

    std::vector<const char *> argv(const std::vector<std::string> &arguments, std::vector<std::string> &keep) const
    {
        keep = arguments;
        keep.insert(keep.begin(), program().toStdString());
        std::vector<const char *> pointers;
        for (const std::string &argument : keep)
            pointers.push_back(argument.c_str());
        pointers.push_back(nullptr);
        return pointers;
    }

    // Starts the program with every standard descriptor on /dev/null, without waiting for it.
    pid_t startQuietly(const std::vector<std::string> &arguments) const
    {
        std::vector<std::string> keep;
        const auto args = argv(arguments, keep);
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(null, fd);
            ::execv(args[0], const_cast<char *const *>(args.data()));
            ::_exit(127);
        }
        return child;
    }

    // Runs the program with `prepare` run in the child before the program starts (to set up its descriptors,
    // which are inherited as they are), its output and errors collected from files.
    Result runWith(const std::vector<std::string> &arguments, const std::function<void()> &prepare,
                   bool collectOutput = true) const
    {
        std::vector<std::string> keep;
        const auto args = argv(arguments, keep);
        QTemporaryDir io;
        const QByteArray out = QFile::encodeName(io.filePath(QStringLiteral("out")));
        const QByteArray err = QFile::encodeName(io.filePath(QStringLiteral("err")));
        const pid_t child = ::fork();
        if (child == 0) {
            if (collectOutput)
                ::dup2(::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            ::dup2(::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            prepare();
            ::execv(args[0], const_cast<char *const *>(args.data()));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                collectOutput ? readBytes(QFile::decodeName(out)) : QByteArray(), readBytes(QFile::decodeName(err))};
    }

    // Runs the program without a terminal, `input` on its standard input.
    Result run(const std::vector<std::string> &arguments, const QByteArray &input = {}) const
    {
        std::vector<std::string> keep;
        const auto args = argv(arguments, keep);
        QTemporaryDir io;
        const QByteArray in = QFile::encodeName(io.filePath(QStringLiteral("in")));
        const QByteArray out = QFile::encodeName(io.filePath(QStringLiteral("out")));
        const QByteArray err = QFile::encodeName(io.filePath(QStringLiteral("err")));
        writeBytes(QFile::decodeName(in), input);
        const pid_t child = ::fork();
        if (child == 0) {
            const int fds[]
                = {::open(in.constData(), O_RDONLY), ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                   ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(fds[fd], fd);
            ::execv(args[0], const_cast<char *const *>(args.data()));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readBytes(QFile::decodeName(out)),
                readBytes(QFile::decodeName(err))};
    }

    // Everything a change could touch: the names in the folder, and the bytes, mode and time of each file.
    QStringList state() const
    {
        QStringList facts;
        for (const QString &name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            struct stat info;
            EXPECT_EQ(::stat(QFile::encodeName(folder.filePath(name)).constData(), &info), 0);
            facts.append(QStringLiteral("%1 %2 %3.%4 %5")
                             .arg(name)
                             .arg(info.st_mode, 0, 8)
                             .arg(info.st_mtim.tv_sec)
                             .arg(info.st_mtim.tv_nsec)
                             .arg(qHash(readBytes(folder.filePath(name)))));
        }
        return facts;
    }

    void writeGuarded(const QByteArray &bytes) const
    {
        writeBytes(data(), bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0444), 0);
        // A time of its own, so that a file written again in the same instant would show.
        const timespec times[2] = {{1577934245, 123456789}, {1577934245, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(data()).constData(), times, 0), 0);
    }

    QTemporaryDir folder;
    QTemporaryDir scratch;
    QString cards;
};

TEST_F(ImportProgramRun, AddsEveryDateSortedKeepsTheFileBeforeAsTheBackUpAndAddsNothingTwice)
{
    writeGuarded(sortedFile(Before));
    const QByteArray before = readBytes(data());

    const Result first = run({"--yes", cards.toStdString()});
    EXPECT_EQ(first.status, 0) << first.err.constData();
    EXPECT_EQ(first.err, QByteArray());
    EXPECT_TRUE(first.out.contains("9 records to add, 2 already there, 1 skipped\n")) << first.out.constData();
    EXPECT_TRUE(first.out.endsWith("Added 9 records to " + QFile::encodeName(data()) + ".\n")) << first.out.constData();

    std::vector<Line> after = Before;
    std::sort(after.begin(), after.end(), [](const Line &a, const Line &b) { return a.month < b.month; });
    after.insert(after.end(), Imported.begin(), Imported.end());
    EXPECT_EQ(readBytes(data()), sortedFile(after));
    EXPECT_EQ(readBytes(backup()), before);
    struct stat mode;
    ASSERT_EQ(::stat(QFile::encodeName(data()).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 07777, 0444u) << "the guard is set again";
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList {QStringLiteral("almanook_import"), RecordStore::BackupFileName, RecordStore::DataFileName}));

    const QStringList written = state();
    const Result second = run({"--yes", cards.toStdString()});
    EXPECT_EQ(second.status, 0) << second.err.constData();
    EXPECT_TRUE(second.out.endsWith("0 records to add, 11 already there, 1 skipped\nNothing to add: "
                                    + QFile::encodeName(data()) + " was left as it was.\n"))
        << second.out.constData();
    EXPECT_EQ(state(), written);
}

TEST_F(ImportProgramRun, TheOneWeekOptionAndStandardInput)
{
    const Result result = run({"--one-week", "--yes", "-"}, "BEGIN:VCARD\nFN:Kim\nBDAY:--12-01\nEND:VCARD\n");
    EXPECT_EQ(result.status, 0) << result.err.constData();
    EXPECT_EQ(readBytes(data()), (Line {"Kim", 12, 1, 0, "Birthday", false}.bytes()));
}

TEST_F(ImportProgramRun, ADryRunAndRefusalsLeaveEveryFileAsItWas)
{
    writeGuarded(sortedFile(Before));
    writeBytes(backup(), "the back up\r\n");
    const QStringList before = state();

    const Result dry = run({"--dry-run", cards.toStdString()});
    EXPECT_EQ(dry.status, 0);
    EXPECT_TRUE(dry.out.startsWith("J\xc3\xbcrgen M\xc3\xbcller - Birthday - 9 July 1984\n")) << dry.out.constData();
    EXPECT_EQ(state(), before);

    const Result noTerminal = run({cards.toStdString()}, "y\n");
    EXPECT_EQ(noTerminal.status, 2);
    EXPECT_EQ(noTerminal.err,
              "Nothing was added: there is no terminal to ask on. Add --yes to add these records "
              "without asking.\n");
    EXPECT_EQ(state(), before);

    const Result unreadable = run({"--yes", cards.toStdString(), scratch.filePath("none.vcf").toStdString()});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(state(), before);

    const Result badOption = run({"--yes", "--all", cards.toStdString()});
    EXPECT_EQ(badOption.status, 2);
    EXPECT_EQ(state(), before);
}

TEST_F(ImportProgramRun, AnEditorHoldingTheFolderRefusesTheImport)
{
    writeGuarded(sortedFile(Before));
    SingleInstance editor(folder.path());
    ASSERT_TRUE(editor.claim());
    const QStringList before = state();
    const Result result = run({"--yes", cards.toStdString()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "The editor is open on this folder: close it, then import again.\n");
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_EQ(state(), before);
    // A dry run writes nothing, so it may look.
    EXPECT_EQ(run({"--dry-run", cards.toStdString()}).status, 0);
    editor.release();
    EXPECT_EQ(run({"--yes", cards.toStdString()}).status, 0);
}

TEST_F(ImportProgramRun, ADamagedDataFileIsRefusedAndNotRecovered)
{
    writeGuarded(sortedFile(Before) + "\"Cut short\",1,");
    writeBytes(backup(), sortedFile(Before));
    const QStringList before = state();
    const Result result = run({"--yes", cards.toStdString()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "The data file reminder_data.rem is damaged: it ends inside a record. Nothing was saved. "
              "Please start the editor, which puts the back up in its place, then import again.\n");
    EXPECT_EQ(state(), before);
}

// Standard input is read to its end, or the import ends with the reason: a closed descriptor, a terminal that went
// (EIO), and a pipe left non-blocking by whoever started the program, whose cards come a moment later.
TEST_F(ImportProgramRun, StandardInputIsReadToItsEndOrItsErrorIsSaid)
{
    writeGuarded(sortedFile(Before));
    const QStringList before = state();
    const Result closed = runWith({"--yes", "-"}, [] { ::close(STDIN_FILENO); });
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.err, "almanook_import: cannot read standard input: Bad file descriptor\n");

    // Started in the background of a terminal that stops no reader (SIGTTIN ignored): its reads give EIO.
    const Result background = runWith({"--yes", "-"}, [] {
        int master = -1, terminal = -1;
        if (::setsid() < 0 || ::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0
            || ::ioctl(terminal, TIOCSCTTY, 0) != 0)
            ::_exit(126);
        const pid_t reader = ::fork();
        if (reader > 0) {
            int status = 0;
            ::waitpid(reader, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
        }
        ::setpgid(0, 0);
        ::signal(SIGTTIN, SIG_IGN);
        ::dup2(terminal, STDIN_FILENO);
    });
    EXPECT_EQ(background.status, 2);
    EXPECT_EQ(background.err, "almanook_import: cannot read standard input: Input/output error\n");
    EXPECT_EQ(state(), before);

    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(pipe[0]);
        ::usleep(300000);
        const QByteArray late = "BEGIN:VCARD\nFN:Late\nBDAY:--1201\nEND:VCARD\n";
        [[maybe_unused]] const auto written = ::write(pipe[1], late.constData(), std::size_t(late.size()));
        ::_exit(0);
    }
    // The writer holds the only write end: the import sees the end of the cards when the writer is done.
    ::close(pipe[1]);
    const Result nonBlocking = runWith({"--yes", "-"}, [&] { ::dup2(pipe[0], STDIN_FILENO); });
    ::close(pipe[0]);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(nonBlocking.status, 0) << nonBlocking.err.constData();
    EXPECT_TRUE(nonBlocking.out.startsWith("Late - Birthday - 1 December\n")) << nonBlocking.out.constData();
}

// An input without end or of a terabyte is refused before its memory is taken: a device, a sparse file and a pipe
// that never ends.
TEST_F(ImportProgramRun, InputsLargerThanTheStoreReadsAreRefused)
{
    writeGuarded(sortedFile(Before));
    const QStringList before = state();
    const QString sparse = scratch.filePath(QStringLiteral("sparse.vcf"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 40));
    }
    const char *const tooLarge = "it is too large (an input is at most 64 MiB)\n";
    for (const QString &input : {QStringLiteral("/dev/zero"), sparse}) {
        const Result result = run({"--yes", input.toStdString()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "almanook_import: cannot read " + QFile::encodeName(input) + ": " + tooLarge);
    }
    const Result endless = runWith({"--yes", "-"}, [] {
        int pipe[2];
        if (::pipe(pipe) != 0)
            ::_exit(126);
        if (::fork() == 0) {
            ::close(pipe[0]);
            const QByteArray line(4096, 'y');
            while (::write(pipe[1], line.constData(), std::size_t(line.size())) > 0) { }
            ::_exit(0);
        }
        ::dup2(pipe[0], STDIN_FILENO);
        ::close(pipe[0]);
        ::close(pipe[1]);
    });
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.err, QByteArray("almanook_import: cannot read standard input: ") + tooLarge);
    EXPECT_EQ(state(), before);
}

// A plan that cannot be shown adds nothing, and a run whose output cannot be written does not end as if it could.
TEST_F(ImportProgramRun, OutputThatCannotBeWrittenEndsWithAnErrorAndAddsNothing)
{
    writeGuarded(sortedFile(Before));
    const QStringList before = state();
    for (const char *option : {"--yes", "--dry-run"}) {
        SCOPED_TRACE(option);
        const Result full = runWith(
            {option, cards.toStdString()}, [] { ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO); }, false);
        EXPECT_EQ(full.status, 2);
        EXPECT_EQ(full.err,
                  "almanook_import: standard output could not be written: No space left on device. Nothing was "
                  "added.\n");
        const Result closedPipe = runWith(
            {option, cards.toStdString()},
            [] {
                int pipe[2];
                if (::pipe(pipe) != 0)
                    ::_exit(126);
                ::close(pipe[0]);
                ::dup2(pipe[1], STDOUT_FILENO);
            },
            false);
        EXPECT_EQ(closedPipe.status, 2);
        EXPECT_TRUE(closedPipe.err.contains("standard output could not be written: Broken pipe"))
            << closedPipe.err.constData();
    }
    EXPECT_EQ(state(), before);
    const Result help = runWith(
        {"--help"}, [] { ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO); }, false);
    EXPECT_EQ(help.status, 2);
    EXPECT_EQ(help.err, "almanook_import: standard output could not be written: No space left on device.\n");
}

// The inputs are read before the folder's lock is taken: an import that waits on a named pipe shuts nobody out.
TEST_F(ImportProgramRun, AnImportWaitingForItsInputHoldsNoLock)
{
    const QString fifo = scratch.filePath(QStringLiteral("cards.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const pid_t child = startQuietly({"--yes", fifo.toStdString()});
    ::usleep(300000);
    {
        SingleInstance editor(folder.path());
        EXPECT_TRUE(editor.claim()) << "the waiting import holds the folder";
    }
    QFile pipe(fifo);
    ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
    pipe.write("BEGIN:VCARD\nFN:Kim\nBDAY:--12-01\nEND:VCARD\n");
    pipe.close();
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(data()), (Line {"Kim", 12, 1, 0, "Birthday"}.bytes()));
}

// Run by the super-user (through sudo, say), the import writes the records for their owner: the data file and the
// back up keep the owner, group and mode they had, so that the user can still change them.
TEST_F(ImportProgramRun, TheSuperUserKeepsTheRecordsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the super-user";
    const uid_t user = 65534;
    const gid_t group = 65534;
    writeGuarded(sortedFile(Before));
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0440), 0);
    for (const QString &path : {folder.path(), data()})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
    const Result result = run({"--yes", cards.toStdString()});
    ASSERT_EQ(result.status, 0) << result.err.constData();
    // The data file guarded again, the back up writable by its owner, as always.
    for (const auto &[path, mode] : {std::pair {data(), 0440u}, std::pair {backup(), 0640u}}) {
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, user) << path.toStdString();
        EXPECT_EQ(info.st_gid, group) << path.toStdString();
        EXPECT_EQ(info.st_mode & 0777, mode) << path.toStdString();
    }
}

// On a terminal: the plan, then the question; the program waits for the answer with the folder's lock held, so
// an editor started meanwhile is refused.
class ImportOnATerminal : public ImportProgramRun
{
protected:
    // Starts the program on a new terminal and reads until the question.
    void start(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> keep;
        const auto args = argv(arguments, keep);
        child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execv(args[0], const_cast<char *const *>(args.data()));
            ::_exit(127);
        }
        ASSERT_TRUE(readUntil(terminal, "? [y/N] ", shown)) << "no question: " << shown.constData();
    }

    int answer(const QByteArray &typed)
    {
        EXPECT_EQ(::write(terminal, typed.constData(), std::size_t(typed.size())), typed.size());
        // The terminal's end gives EIO once the program has ended.
        shown += drain(terminal);
        ::close(terminal);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t child = -1;
    int terminal = -1;
    QByteArray shown;
};

TEST_F(ImportOnATerminal, AnyAnswerButYLeavesEveryFileAsItWas)
{
    writeGuarded(sortedFile(Before));
    const QStringList before = state();
    start({cards.toStdString()});
    EXPECT_TRUE(shown.contains("Add 9 records to " + QFile::encodeName(data()) + "? [y/N] ")) << shown.constData();
    EXPECT_FALSE(SingleInstance(folder.path()).claim()) << "an editor could start while the import waits";
    EXPECT_EQ(answer("n\r"), 0);
    EXPECT_TRUE(shown.contains("Nothing was added.")) << shown.constData();
    EXPECT_EQ(state(), before);
}

TEST_F(ImportOnATerminal, ASecondImportIsToldThatAnImportRuns)
{
    start({cards.toStdString()});
    const Result second = run({"--yes", cards.toStdString()});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "Another import is running on this folder: wait for it to end, then import again.\n");
    EXPECT_EQ(answer("n\r"), 0);
}

TEST_F(ImportOnATerminal, YAddsTheRecords)
{
    start({cards.toStdString()});
    EXPECT_EQ(answer("y\r"), 0);
    EXPECT_TRUE(shown.contains("Added 10 records")) << shown.constData();
    std::vector<Line> all = Imported;
    all.insert(all.begin() + 1, Before[1]);
    EXPECT_EQ(readBytes(data()), sortedFile(all));
}

// Imports killed at random moments: the data file is always the old or the new complete file, never a mix, and
// the back up always a complete file.
TEST_F(ImportProgramRun, KilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    std::vector<Line> lines = Before;
    writeGuarded(sortedFile(lines));
    std::mt19937 random(11);
    int landed = 0; // killed, but after the new file took its name
    int kept = 0;
    qint64 whole = 0; // microseconds
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Cards of their own each round, so that every import adds.
        QByteArray roundCards;
        std::vector<Line> added;
        for (int k = 0; k < 20; ++k) {
            const int month = int(random() % 12) + 1, day = int(random() % 28) + 1;
            const std::string name = "R" + std::to_string(round) + "-" + std::to_string(k);
            roundCards += QStringLiteral("BEGIN:VCARD\r\nFN:%1\r\nBDAY:--%2%3\r\nEND:VCARD\r\n")
                              .arg(QString::fromStdString(name))
                              .arg(month, 2, 10, QLatin1Char('0'))
                              .arg(day, 2, 10, QLatin1Char('0'))
                              .toLatin1();
            added.push_back({name, month, day, 0, "Birthday"});
        }
        writeBytes(cards, roundCards);
        const QByteArray old = readBytes(data());
        std::vector<Line> next = lines;
        std::stable_sort(next.begin(), next.end(),
                         [](const Line &a, const Line &b) { return a.month * 100 + a.day < b.month * 100 + b.day; });
        next.insert(next.end(), added.begin(), added.end());
        const QByteArray expected = sortedFile(next);

        const bool ranToEnd = round % 10 == 0;
        if (ranToEnd) {
            // A kill between making the lock file and writing its owner into it leaves one that names nobody,
            // which the next import, a while later, takes over. Made that much older here.
            const QByteArray lock = QFile::encodeName(SingleInstance::lockPath(folder.path()));
            struct stat info
            {
            };
            if (::stat(lock.constData(), &info) == 0) {
                const utimbuf times {info.st_atime, info.st_mtime - 60};
                ASSERT_EQ(::utime(lock.constData(), &times), 0);
            }
        }
        const pid_t child = startQuietly({"--yes", cards.toStdString()});
        ASSERT_GE(child, 0);
        int status = 0;
        if (ranToEnd) {
            // Every tenth runs to its end, to time a whole import on this machine and build as its load changes.
            QElapsedTimer timer;
            timer.start();
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            whole = std::max<qint64>(whole, std::max<qint64>(timer.nsecsElapsed() / 1000, 1000));
        } else {
            ::usleep(useconds_t(random() % std::uint64_t(whole * 3 / 2)));
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        const QByteArray now = readBytes(data());
        if (now == expected) {
            landed += ranToEnd ? 0 : 1;
            lines = next;
        } else {
            ASSERT_FALSE(ranToEnd) << "an import that ran to its end did not write";
            ASSERT_EQ(now, old) << "the data file is neither the old nor the new file";
            ++kept;
        }
        ASSERT_TRUE(writtenLines(readBytes(backup()))) << "the back up is not made of complete record lines";
    }
    // Both outcomes were seen: the kills fell before and after the write.
    EXPECT_GT(landed, 0);
    EXPECT_GT(kept, 0);
}

} // namespace
