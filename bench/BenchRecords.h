#pragma once

#include "store/ReminderRecord.h"

#include <QByteArray>

#include <random>

// The records the benchmarks' files hold: person `i`'s birthday on a random day of a random year from 1900 to
// 2019, every year, two weeks ahead; a benchmark changes what it needs otherwise.
inline ReminderRecord randomBirthday(std::mt19937 &random, int i)
{
    ReminderRecord record;
    record.setNameBytes("Person " + QByteArray::number(i));
    record.Month = qint16(random() % 12 + 1);
    record.Day = qint16(random() % 28 + 1);
    record.Year = qint16(1900 + random() % 120);
    record.setEventBytes("Birthday");
    record.EveryYear = -1;
    record.TwoWeeks = true;
    return record;
}

// The records' lines as the data file holds them, in the given order.
template<typename Records>
QByteArray fileOf(const Records &records)
{
    QByteArray bytes;
    for (const ReminderRecord &record : records)
        record.appendLine(bytes);
    return bytes;
}
