#pragma once

#include "import/ImportPlan.h"

#include <QAbstractTableModel>

#include <vector>

// The import's plan as a table: a row for each record to add (with a box, ticked at first), each already there,
// and each card whose dates were skipped. A view asks only for the rows it shows, so that a plan of many thousand
// cards shows at once.
class PlanModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, DateColumn, YearColumn, EventColumn, StateColumn, Columns };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<ImportPlan::Row> rows);
    void clear() { setRows({}); }
    int ticked() const { return m_tickedCount; }
    // The keys of the ticked records, in the plan's order.
    std::vector<ImportPlan::Key> tickedKeys() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void tickedChanged();

private:
    bool checkable(int row) const { return m_rows[std::size_t(row)].state == ImportPlan::Row::State::ToAdd; }

    std::vector<ImportPlan::Row> m_rows;
    std::vector<bool> m_ticked;
    int m_tickedCount = 0;
};
