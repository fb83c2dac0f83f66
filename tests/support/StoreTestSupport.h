#pragma once

#include "store/RecordStore.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>

void PrintTo(const ReminderRecord &record, std::ostream *out);

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);
// The permission bits as the system has them: writable by its owner, or guarded (no write bit at all).
bool isWritable(const QString &path);
bool isReadOnly(const QString &path);
void setWritable(const QString &path, bool writable);

ReminderRecord makeRecord(const char *name, int month, int day, int year = 0, const char *event = "Birthday",
                          int everyYear = -1, bool twoWeeks = true);
QByteArray linesOf(std::initializer_list<ReminderRecord> records);
// Count and load `bytes` as a fresh store would; fails the test on damage.
std::vector<ReminderRecord> recordsIn(const QByteArray &bytes);

// Runs `work` in a child process (to change what only a child may: its user, its mounts) and gives back what it
// returned; empty when there was no child.
QByteArray inChildProcess(const std::function<QByteArray()> &work);
// Reads from `fd` (a program's terminal, say) into `shown` until it holds `text`; false when nothing came for 20
// seconds or the other end closed first.
bool readUntil(int fd, const QByteArray &text, QByteArray &shown);
// The lines of `bytes` when it is nothing but record lines in the exact form the program writes, judged by a
// pattern of that form rather than by the store's reader; nothing when it holds anything else.
std::optional<QByteArrayList> writtenLines(const QByteArray &bytes);

// A fresh program folder with a store on it, as at the start of a run after the splash window.
class StoreFolder : public ::testing::Test
{
protected:
    StoreFolder();
    QString data() const { return store.dataFilePath(); }
    QString backup() const { return store.backupFilePath(); }
    // Writes the data file as the program leaves it between commands: read-only.
    void writeGuardedData(const QByteArray &bytes);
    QStringList folderNames() const;

    QTemporaryDir dir;
    RecordStore store;
};
