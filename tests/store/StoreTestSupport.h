#pragma once

#include "../support/QtPrinters.h"
#include "store/RecordStore.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

void PrintTo(const ReminderRecord &record, std::ostream *out);

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);
bool isWritable(const QString &path);
void setWritable(const QString &path, bool writable);

ReminderRecord makeRecord(const char *name, int month, int day, int year = 0, const char *event = "Birthday",
                          int everyYear = -1, bool twoWeeks = true);
QByteArray linesOf(std::initializer_list<ReminderRecord> records);
// Count and load `bytes` as a fresh store would; fails the test on damage.
std::vector<ReminderRecord> recordsIn(const QByteArray &bytes);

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
