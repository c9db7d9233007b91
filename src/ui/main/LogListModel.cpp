/*
 * Serves a list of log rows to Qt views as a flat table of kColumns columns. setRows swaps the
 * whole list inside a model reset. rowCount, data and headerData read that list when a view asks.
 * An index with a valid parent gets no rows or columns, so views see a flat list and never a tree.
 */
#include "ui/main/LogListModel.h"

#include "core/NumberText.h"

namespace {
const char* const kHeaders[LogListModel::kColumns] = {"ID", "Start", "Finish", "Description", "Pages"};
} // namespace

LogListModel::LogListModel(QObject* parent) : QAbstractTableModel(parent) {}

void LogListModel::setRows(std::vector<Row> rows)
{
    // The reset around the swap makes attached views drop their cached rows before m_rows changes
    // and query again afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    // An index whose row lies past the current list gets an empty value instead of reading out of
    // range.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    // Only the ID column is centred. The other columns get an empty variant here, which leaves the
    // view's own alignment.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(int(Qt::AlignHCenter | Qt::AlignVCenter)) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case 0:
        return row.reportId;
    case 1:
        return row.start;
    case 2:
        return row.finish;
    case 3:
        return row.description;
    case 4:
        // A count of 0 or less shows nothing.
        return NumberText::leadingNumber(row.pages) > 0 ? row.pages : QString();
    default:
        return {};
    }
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display text comes from kHeaders. Vertical headers, other roles and sections
    // out of range fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return QString::fromLatin1(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}
