#pragma once

#include "store/RecordArray.h"

#include <QByteArrayView>
#include <QString>

// The reading side of the store: the data file's name, its most records, and the one rule by which every program
// reads it, which tells what a reading found. It writes nothing, so a program that only reads the data file needs
// no more of the store than this.
class DataFileReader
{
public:
    static constexpr qint16 MaxRecords = 32767;
    static const QString DataFileName; // "reminder_data.rem"

    enum class CountStatus {
        Complete, // every byte read: records and nothing but blanks after them
        StoppedEarly, // a field that cannot be read as its kind, or bytes after the records that are no record
        TooMany, // every byte read as records, but more of them than a count can hold
        Damaged, // the file ends inside a record
    };
    struct CountSummary
    {
        CountStatus status = CountStatus::Complete;
        int records = 0; // the complete records read, all of them before the place where counting stopped
        qsizetype endOfRecords = 0; // the byte after the last complete record and its line end
    };

    // Counts the records of `bytes` onto `count`, which never goes past MaxRecords: records after that are read
    // on, so that damage or an unreadable field anywhere is told as such.
    static CountSummary countIn(QByteArrayView bytes, qint16 &count);
    // Fills `table` as far as it reaches from the records of `bytes`, the load after a count.
    static void loadFrom(QByteArrayView bytes, RecordArray &table);

    // What a reading gave: the records the count would count, in file order, and what it found.
    struct Reading
    {
        RecordArray records;
        CountStatus status = CountStatus::Complete;
        qsizetype size = 0; // the bytes read; none when there is no data file
    };
    // The count and the load in one pass, by the count's rule.
    static Reading readRecords(QByteArrayView bytes);
    // Reads `folder`'s data file, and nothing else: it opens and reads it, no more. A missing file reads as no
    // records. Throws StoreError when the file exists but cannot be read.
    static Reading readFolder(const QString &folder);
};
