/*
 * Makes each listing row's text only when a view asks for it: addRecords copies the records and
 * notes, for each, the row its block starts at and its current year; data finds a row's block by
 * binary search and has ListingText write that entry. Each add lands after the rows already there,
 * so m_blocks stays sorted by firstRow, as the search needs.
 */
#include "listings/ListingModel.h"

#include "listings/ListingText.h"

#include <algorithm>

void ListingModel::addRecords(const RecordArray &table, int count, int currentYear)
{
    if (count <= 0)
        return;
    int rows = m_rows;
    std::vector<Block> blocks;
    blocks.reserve(std::size_t(count));
    // With an empty model, a record with a year and then one without gives blocks starting at rows
    // 0 and 5, and 9 rows in all.
    for (int i = 1; i <= count; ++i) {
        blocks.push_back({rows, currentYear});
        rows += ListingText::screenEntryCount(table(i));
    }
    beginInsertRows({}, m_rows, rows - 1);
    m_records.insert(m_records.end(), table.begin(), table.begin() + count);
    m_blocks.insert(m_blocks.end(), blocks.begin(), blocks.end());
    m_rows = rows;
    endInsertRows();
}

void ListingModel::clear()
{
    beginResetModel();
    m_records.clear();
    m_blocks.clear();
    m_rows = 0;
    endResetModel();
}

QModelIndex ListingModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || row >= m_rows || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

int ListingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant ListingModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return {};
    const int row = index.row();
    // The block whose first row is the last at or before the row.
    const auto block = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                        [](int row, const Block &block) { return row < block.firstRow; })
        - 1;
    const auto &record = m_records[std::size_t(block - m_blocks.begin())];
    return ListingText::screenEntry(record, row - block->firstRow, block->currentYear);
}
