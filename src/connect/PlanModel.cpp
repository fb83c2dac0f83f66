/*
 * Presents the rows of an import plan as a five-column table, with a check box in the name column
 * of each row that checkable() accepts. m_ticked runs parallel to m_rows, and m_tickedCount is
 * kept in step with it on every change. Each change emits tickedChanged so the page can update its
 * Add button. tickedKeys turns the ticked rows into the plan keys that the add step takes.
 */
#include "connect/PlanModel.h"

namespace {

// Month names are fixed English words and do not follow the locale.
const char *const Months[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

// Example: Day 14 with Month 3 gives "14 March"; a month of 0 or 13 gives empty text instead of
// reading outside the table.
QString dateOf(const ReminderRecord &record)
{
    if (record.Month < 1 || record.Month > 12)
        return {};
    return QStringLiteral("%1 %2").arg(record.Day).arg(QLatin1String(Months[record.Month - 1]));
}

QString stateOf(const ImportPlan::Row &row)
{
    switch (row.state) {
    case ImportPlan::Row::State::ToAdd:
        return row.transliterated ? PlanModel::tr("to add, in the nearest letters") : PlanModel::tr("to add");
    case ImportPlan::Row::State::AlreadyThere:
        return PlanModel::tr("already there");
    case ImportPlan::Row::State::Skipped:
        // Only the last note of a skipped row appears in the cell; the tooltip shows all of its
        // notes.
        return row.notes.isEmpty() ? PlanModel::tr("skipped") : PlanModel::tr("skipped: %1").arg(row.notes.last());
    }
    return {};
}

} // namespace

void PlanModel::setRows(std::vector<ImportPlan::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // A new set of rows starts with every checkable row ticked; the count is rebuilt from zero
    // inside the reset, so the views reload everything at once.
    m_ticked.assign(m_rows.size(), false);
    m_tickedCount = 0;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (checkable(int(row))) {
            m_ticked[row] = true;
            ++m_tickedCount;
        }
    }
    endResetModel();
    // The signal follows the reset, so the page's Add label reflects the new default ticks.
    emit tickedChanged();
}

std::vector<ImportPlan::Key> PlanModel::tickedKeys() const
{
    std::vector<ImportPlan::Key> keys;
    // Keys come out in row order, with one key for each ticked row.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_ticked[row])
            keys.push_back(ImportPlan::keyOf(m_rows[row].record));
    }
    return keys;
}

int PlanModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PlanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant PlanModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ImportPlan::Row &row = m_rows[std::size_t(index.row())];
    // Skipped rows show only their name and state; date, year and event stay blank.
    const bool dated = row.state != ImportPlan::Row::State::Skipped;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return row.name;
        case DateColumn:
            return dated ? dateOf(row.record) : QString();
        case YearColumn:
            // A year of 0 is shown as a blank cell.
            return dated && row.record.Year != 0 ? QString::number(row.record.Year) : QString();
        case EventColumn:
            return dated ? row.record.eventText().trimmed() : QString();
        case StateColumn:
            return stateOf(row);
        }
    }
    if (role == Qt::CheckStateRole && index.column() == NameColumn && checkable(index.row()))
        return m_ticked[std::size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    // A card's own words, never markup.
    if (role == Qt::ToolTipRole && index.column() == StateColumn && !row.notes.isEmpty())
        return QStringLiteral("<p>%1</p>")
            .arg(row.notes.join(QLatin1Char('\n')).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    return {};
}

bool PlanModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only check-state edits on the name column of a checkable row are taken; all other edits are
    // refused.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != NameColumn || !checkable(index.row()))
        return false;
    const bool ticked = value.value<Qt::CheckState>() == Qt::Checked;
    // Setting a row to the state it already has returns true without a signal, so m_tickedCount
    // cannot drift.
    if (m_ticked[std::size_t(index.row())] == ticked)
        return true;
    m_ticked[std::size_t(index.row())] = ticked;
    m_tickedCount += ticked ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit tickedChanged();
    return true;
}

Qt::ItemFlags PlanModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Rows that cannot be ticked show no check box at all, not a disabled one.
    if (index.column() == NameColumn && checkable(index.row()))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant PlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return tr("Name");
    case DateColumn:
        return tr("Date");
    case YearColumn:
        return tr("Year");
    case EventColumn:
        return tr("Event");
    case StateColumn:
        return tr("State");
    }
    return {};
}
