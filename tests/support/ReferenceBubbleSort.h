#pragma once

#include "store/RecordStore.h"

// The sort by date as first defined: a bubble sort with no early exit, exchanging whole entries through
// SwapRecord. Kept as the reference that SortRecordsByDate must match in order and beat in speed.
inline void referenceBubbleSort(RecordStore &store, int count)
{
    auto &table = store.RecordTable;
    for (int i = 1; i <= count - 1; ++i) {
        for (int j = 1; j <= count - i; ++j) {
            if (table(j).dateKey() > table(j + 1).dateKey()) {
                store.SwapRecord = table(j);
                table(j) = table(j + 1);
                table(j + 1) = store.SwapRecord;
            }
        }
    }
}
