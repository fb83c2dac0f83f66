#include "support/StoreTestSupport.h"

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
    const QByteArray report = inChildProcess([&] {
        const QByteArray path = QFile::encodeName(folder);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64k") != 0)
            return QByteArray();
        writeBytes(QDir(folder).filePath(RecordStore::DataFileName), data);
        RecordStore store(folder);
        DataFileProtocols protocols(store);
        store.BackupPending = ReminderRecord::True;
        const Outcome outcome = protocols.runAddTransaction(makeRecord("New", 2, 2));
        const bool unchanged = readBytes(store.dataFilePath()) == data;
        return QByteArray(unchanged ? "1" : "0") + outcome.message.toUtf8();
    });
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
