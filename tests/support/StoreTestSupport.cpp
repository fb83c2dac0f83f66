/*
 * Shared helpers for the store tests: raw file reads and writes that get past the read-only guard,
 * permission checks, records built field by field with their written lines, a fixture holding a
 * fresh folder and store, and process and terminal plumbing. Failures go through GoogleTest
 * assertions, so callers carry on with whatever came back.
 */
#include "support/StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void PrintTo(const ReminderRecord &record, std::ostream *out)
{
    PrintTo(record.toLine(), out);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // A guarded file has no owner write bit, so it is made writable first; otherwise opening it
    // for writing would fail and a guarded data file could not be rewritten.
    if (QFile::exists(path))
        setWritable(path, true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info;
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode;
}

} // namespace

bool isWritable(const QString &path)
{
    return modeOf(path) & S_IWUSR;
}

bool isReadOnly(const QString &path)
{
    // Stricter than isWritable, which looks only at the owner's bit: a file with mode 0464 is
    // neither writable nor read-only.
    return (modeOf(path) & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void setWritable(const QString &path, bool writable)
{
    const mode_t mode = modeOf(path) & 07777;
    // Other bits are kept: making 0444 writable gives 0644, while guarding 0664 clears every write
    // bit and gives 0444.
    const mode_t changed = writable ? mode | S_IWUSR : mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), changed), 0) << path.toStdString();
}

ReminderRecord makeRecord(const char *name, int month, int day, int year, const char *event, int everyYear,
                          bool twoWeeks)
{
    ReminderRecord record;
    record.setNameBytes(name);
    record.Month = qint16(month);
    record.Day = qint16(day);
    record.Year = qint16(year);
    record.setEventBytes(event);
    record.EveryYear = qint16(everyYear);
    record.TwoWeeks = twoWeeks;
    return record;
}

QByteArray linesOf(std::initializer_list<ReminderRecord> records)
{
    QByteArray out;
    for (const auto &record : records)
        record.appendLine(out);
    return out;
}

std::vector<ReminderRecord> recordsIn(const QByteArray &bytes)
{
    qint16 count = 0;
    // The count sizes the table before loadFrom fills it.
    EXPECT_NE(RecordStore::countIn(bytes, count).status, RecordStore::CountStatus::Damaged);
    RecordArray table;
    table.resize(count);
    RecordStore::loadFrom(bytes, table);
    return {table.begin(), table.end()};
}

std::optional<QByteArrayList> writtenLines(const QByteArray &bytes)
{
    // Latin-1 keeps one character for each byte, so the widths below count bytes.
    static const QRegularExpression line(
        QStringLiteral(R"("[^"]{30}",(0|-?[1-9][0-9]{0,4}),(0|-?[1-9][0-9]{0,4}),(0|-?[1-9][0-9]{0,4}),)"
                       R"("[^"]{25}",(0|-?[1-9][0-9]{0,4}),#(TRUE|FALSE)#\r\n)"));
    const QString text = QString::fromLatin1(bytes);
    QByteArrayList lines;
    qsizetype at = 0;
    while (at < text.size()) {
        const auto match
            = line.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        lines.append(bytes.mid(at, match.capturedLength()));
        at += match.capturedLength();
    }
    return lines;
}

StoreFolder::StoreFolder()
    : store(dir.path())
{
    store.BackupPending = ReminderRecord::True;
}

void StoreFolder::writeGuardedData(const QByteArray &bytes)
{
    writeBytes(data(), bytes);
    setWritable(data(), false);
}

QStringList StoreFolder::folderNames() const
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray inChildProcess(const std::function<QByteArray()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The child runs the work, sends its report in a single write and leaves with _exit, so no
        // exit handlers of the copied test process run.
        const QByteArray report = work();
        [[maybe_unused]] const auto sent = ::write(channel[1], report.constData(), size_t(report.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    // The parent has closed its write end, so read returns zero once the child exits; when fork
    // failed, the loop is skipped and the result is empty.
    for (ssize_t got; child > 0 && (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, got);
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return report;
}

bool readUntil(int fd, const QByteArray &text, QByteArray &shown)
{
    while (!shown.contains(text)) {
        pollfd wait {fd, POLLIN, 0};
        // Waits at most 20 seconds for each chunk. Text already in shown returns at once, and
        // because bytes accumulate in shown, a caller can wait for successive texts.
        if (::poll(&wait, 1, 20000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        shown.append(buffer, n);
    }
    return true;
}
