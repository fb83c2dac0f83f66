#include "StoreTestSupport.h"

#include "store/DataFileProtocols.h"

#include <QDir>

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Outcome = DataFileProtocols::Outcome;

// What a change on a really full disk says: the add runs in a child process that has a small file system of
// its own (a private mount namespace, so nothing outside the test sees it). Making one needs the right to mount.
struct FullDiskRun
{
    bool possible = false;
    QString message;
    bool dataUnchanged = false;
};

FullDiskRun addOnAFullDisk(const QString &folder, const QByteArray &data)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray report;
        const QByteArray path = QFile::encodeName(folder);
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") == 0) {
            writeBytes(QDir(folder).filePath(RecordStore::DataFileName), data);
            RecordStore store(folder);
            DataFileProtocols protocols(store);
            store.BackupPending = ReminderRecord::True;
            const Outcome outcome = protocols.runAddTransaction(makeRecord("New", 2, 2));
            const bool unchanged = readBytes(store.dataFilePath()) == data;
            report = QByteArray(unchanged ? "1" : "0") + outcome.message.toUtf8();
        }
        [[maybe_unused]] const auto sent = ::write(channel[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, got);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    if (report.isEmpty())
        return {};
    return {true, QString::fromUtf8(report.mid(1)), report.startsWith('1')};
}

TEST(FullDisk, AChangeSaysThatTheDiskIsFullAndHowMuchRoomItNeeds)
{
    QTemporaryDir dir;
    // About 40 KB of records: they fit, but not twice more beside them.
    QByteArray data;
    for (int i = 0; i < 500; ++i)
        makeRecord("Somebody", 1 + i % 12, 1 + i % 28).appendLine(data);
    const FullDiskRun run = addOnAFullDisk(dir.path(), data);
    if (!run.possible)
        GTEST_SKIP() << "no right to mount a small file system here";
    EXPECT_TRUE(run.message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << run.message.toStdString();
    EXPECT_TRUE(run.message.contains(QStringLiteral("twice the data file"))) << run.message.toStdString();
    EXPECT_TRUE(run.dataUnchanged);
}

} // namespace
