#pragma once

#include "store/ReminderRecord.h"

#include <vector>

// The in-memory table of records, indexed from 1 as the rest of the program counts them. A working copy only:
// every command resizes it (discarding what it held) and reloads it from the data file.
class RecordArray
{
public:
    // The table becomes 1..n, every entry a fresh record.
    void resize(int n);
    // For filling while reading: the memory of the last load is used again.
    void clear() { m_records.clear(); }
    void append(const ReminderRecord &record) { m_records.push_back(record); }
    // Exchanges the entries with `records` whole: a sort hands its result over without copying it.
    void swap(std::vector<ReminderRecord> &records) { m_records.swap(records); }
    int count() const { return int(m_records.size()); }

    // Throws std::out_of_range outside 1..count.
    ReminderRecord &operator()(int k) { return m_records.at(std::size_t(k - 1)); }
    const ReminderRecord &operator()(int k) const { return m_records.at(std::size_t(k - 1)); }

    std::vector<ReminderRecord>::iterator begin() { return m_records.begin(); }
    std::vector<ReminderRecord>::iterator end() { return m_records.end(); }
    std::vector<ReminderRecord>::const_iterator begin() const { return m_records.begin(); }
    std::vector<ReminderRecord>::const_iterator end() const { return m_records.end(); }

private:
    std::vector<ReminderRecord> m_records;
};
