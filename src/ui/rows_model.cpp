/*
 * Serves table rows to views in one of two modes: ready rows with their cells filled in, or rows
 * that start with just a key and get their cells from a maker when row_at first reads them. While
 * a maker is set, made_ holds one flag per row, so inserts and removals must shift both vectors
 * together. Changes to the number of rows are bracketed by the begin and end calls that views rely
 * on.
 */
#include "ui/rows_model.h"

#include <functional>

namespace vlx::ui {

RowsModel::RowsModel(QStringList headers, QObject* parent)
    : FollowingRowsModel(parent), headers_(std::move(headers)) {}

void RowsModel::set_rows(std::vector<Row> rows) {
    // Emptied, the rows are taken out: the views keep their headings as
    // drawn and paint only where the rows were.
    if (rows.empty()) {
        remove_rows(0, static_cast<int>(rows_.size()));
        // The maker goes after the removal, so a view that reads a row while being told of the
        // removal can still get its cells.
        make_ = nullptr;
        made_.clear();
        return;
    }
    // Ready rows replacing ready rows: the views hear of the rows that
    // differ, so a one-row change redraws that row and keeps the selection
    // and the scroll position. Rows made by a maker, or a middle whose rows
    // are other records, are a new list.
    const auto same_record = [](const Row& a, const Row& b) { return a.key == b.key; };
    // With equal rows A, B, C held and A, X, B, C given, the head is 1 and the tail 2, so one row
    // is inserted at 1. Under a maker the held cells may still be empty, so comparing them would
    // say nothing.
    if (!make_ && follow(rows_, rows, std::equal_to<>(), same_record)) return;
    beginResetModel();
    rows_ = std::move(rows);
    make_ = nullptr;
    made_.clear();
    endResetModel();
}

void RowsModel::set_rows_made(std::vector<QString> keys, CellsMaker make) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(keys.size());
    for (auto& key : keys) rows_.push_back({QStringList(), std::move(key)});
    made_.assign(rows_.size(), false);
    make_ = std::move(make);
    endResetModel();
}

void RowsModel::append_rows_made(std::vector<QString> keys) {
    if (keys.empty()) return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(keys.size()) - 1);
    for (auto& key : keys) rows_.push_back({QStringList(), std::move(key)});
    // Only the new rows get false; rows already made keep their cells.
    made_.resize(rows_.size(), false);
    endInsertRows();
}

void RowsModel::insert_rows_made(int row, std::vector<QString> keys, const std::function<void()>& between) {
    if (keys.empty() || row < 0 || static_cast<std::size_t>(row) > rows_.size()) return;
    beginInsertRows(QModelIndex(), row, row + static_cast<int>(keys.size()) - 1);
    if (between) between();
    std::vector<Row> added;
    added.reserve(keys.size());
    for (auto& key : keys) added.push_back({QStringList(), std::move(key)});
    rows_.insert(rows_.begin() + row, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    if (make_) made_.insert(made_.begin() + row, added.size(), false);
    endInsertRows();
}

void RowsModel::remake_row(int row, QString key) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
    const auto r = static_cast<std::size_t>(row);
    rows_[r].key = std::move(key);
    // Ready rows have no maker to fill them again, so their cells stay.
    if (make_) {
        rows_[r].cells.clear();
        made_[r] = false;
    }
    // The whole row is told, since the key is the Qt::UserRole of each of its cells.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RowsModel::remove_rows(int row, int count, const std::function<void()>& between) {
    // Added as size_t, so a large row plus count cannot overflow int. With 5 rows, row 3 and count
    // 3 give 6, and nothing is removed.
    if (row < 0 || count <= 0 || static_cast<std::size_t>(row) + static_cast<std::size_t>(count) > rows_.size())
        return;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    if (between) between();
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    if (!made_.empty()) made_.erase(made_.begin() + row, made_.begin() + row + count);
    endRemoveRows();
}

const RowsModel::Row* RowsModel::row_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    const auto r = static_cast<std::size_t>(row);
    if (make_ && !made_[r]) {
        // The maker gets the row's present place, which moves when rows are inserted or removed
        // before it.
        rows_[r].cells = make_(r);
        // An empty answer leaves the flag false, so the next read asks the maker again.
        made_[r] = !rows_[r].cells.isEmpty();
    }
    return &rows_[r];
}

const std::vector<RowsModel::Row>& RowsModel::rows() const {
    if (make_)
        for (std::size_t r = 0; r < rows_.size(); ++r) row_at(static_cast<int>(r));
    return rows_;
}

QString RowsModel::key_at(int row) const {
    // The key alone: no cells are made for it.
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? rows_[static_cast<std::size_t>(row)].key : QString();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() < 0 || index.column() >= columnCount()) return {};
    if (role == Qt::UserRole) return key_at(index.row());
    if (role != Qt::DisplayRole) return {};
    const Row* r = row_at(index.row());
    // A row with fewer cells than headings shows blanks in the rest.
    return index.column() < r->cells.size() ? r->cells[index.column()] : QString();
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        section >= headers_.size())
        return {};
    return headers_[section];
}

}  // namespace vlx::ui
