/*
 * Serves rows of texts to Qt views as a read-only table. The headings are fixed at construction
 * and set the column count, while set_rows replaces all rows at once.
 */
#include "finance/ui/rows_model.h"

namespace vlx::finance {

RowsModel::RowsModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

// The swap must stay between the two reset calls, so views drop their old indexes before reading
// again.
void RowsModel::set_rows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QString RowsModel::key_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    return rows_[static_cast<std::size_t>(row)].key;
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : headers_.size(); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()) || index.column() >= headers_.size())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // A row with fewer cells than headings shows blanks in the rest.
    if (role == Qt::DisplayRole) return index.column() < row.cells.size() ? row.cells[index.column()] : QString();
    if (role == Qt::UserRole) return row.key;
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= headers_.size())
        return {};
    return headers_[section];
}

}  // namespace vlx::finance
