#pragma once

#include "store/RecordArray.h"

#include <QAbstractListModel>
#include <vector>

// The entries of the listing on screen, made from the records when a view asks for them: a full file is 163,835
// entries, of which a window shows a few dozen. The records are copied in: the listing is a snapshot.
class ListingModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Adds the blocks of records 1..count of `table` after the entries there are, their ages counted from
    // `currentYear`.
    void addRecords(const RecordArray &table, int count, int currentYear);
    void clear();

    // The view asks for an index of every row as it lays them out: no more than the bounds are checked.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Block
    {
        int firstRow;
        int currentYear;
    };
    std::vector<ReminderRecord> m_records;
    std::vector<Block> m_blocks; // one for each record, in the same order
    int m_rows = 0;
};
