#include "ui/rows_model.h"

namespace vlx::ui {

RowsModel::RowsModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

void RowsModel::set_rows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const RowsModel::Row* RowsModel::row_at(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

QString RowsModel::key_at(int row) const {
    const Row* r = row_at(row);
    return r ? r->key : QString();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    const Row* r = index.isValid() ? row_at(index.row()) : nullptr;
    if (!r || index.column() < 0 || index.column() >= columnCount()) return {};
    if (role == Qt::UserRole) return r->key;
    if (role == Qt::DisplayRole) return index.column() < r->cells.size() ? r->cells[index.column()] : QString();
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
        return {};
    return headers_[section];
}

}  // namespace vlx::ui
