/*
 * Resizes the record table, replacing every entry with a fresh record.
 */
#include "store/RecordArray.h"

#include <algorithm>

void RecordArray::resize(int n)
{
    // A negative n becomes zero first, so the unsigned cast cannot wrap.
    m_records.assign(std::size_t(std::max(n, 0)), ReminderRecord());
}
