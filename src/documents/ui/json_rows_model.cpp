/*
 * Keeps a JSON list as cached table rows for Qt views and avoids a full redraw where the list
 * merely grew. Both setters turn records into cells and a key through row_of; postavi compares a
 * whole new list with the cached one, while postavi_held first tries to append the new tail of a
 * set it already shows. The views read rows_ alone, and shown_ remembers which set and version
 * those rows mirror.
 */
#include "documents/ui/json_rows_model.h"

#include <functional>

namespace vlx::documents {

JsonRowsModel::JsonRowsModel(QStringList headings, Cells cells, QString key_field, QObject* parent)
    : FollowingRowsModel(parent), headings_(std::move(headings)), cells_(std::move(cells)),
      key_field_(std::move(key_field)) {}

JsonRowsModel::Row JsonRowsModel::row_of(const Json& row) const {
    return {cells_(row), QString::fromStdString(core::text_of(row, key_field_.toStdString()))};
}

void JsonRowsModel::postavi_held(const core::LoadedSets& sets, core::DataSetId id) {
    const std::uint64_t version = core::version_of(sets, id);
    const Json& rows = sets.get(id);
    if (shown_ && shown_->id == id) {
        if (const auto added = core::appended_since(sets, id, shown_->version); added && rows.is_array()) {
            const std::size_t first = rows.size() - *added;
            // With 10 rows cached and 2 added to make 12, first is 10 and rows 10 to 11 are
            // inserted. Any other count means the cache is not the list's beginning, so the full
            // comparison below runs.
            if (first == rows_.size()) {
                shown_->version = version;
                // beginInsertRows takes an inclusive last row, so an empty range has to leave
                // before it.
                if (*added == 0) return;
                beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(rows.size()) - 1);
                for (std::size_t i = first; i < rows.size(); ++i) rows_.push_back(row_of(rows[i]));
                endInsertRows();
                return;
            }
        }
    }
    postavi(rows);
    // Recorded after postavi, which resets shown_ because a list given to it directly belongs to
    // no held set.
    shown_ = Shown{id, version};
}

void JsonRowsModel::postavi(const Json& rows) {
    shown_.reset();
    std::vector<Row> given;
    if (rows.is_array()) {
        given.reserve(rows.size());
        for (const Json& row : rows) given.push_back(row_of(row));
    }
    // Emptied, the rows are taken out: the views keep their headings as
    // drawn and paint only where the rows were.
    const auto same_key = [](const Row& a, const Row& b) { return a.key == b.key; };
    take_rows(rows_, std::move(given), std::equal_to<>(), same_key);
}

int JsonRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int JsonRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : headings_.size(); }

QVariant JsonRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    // value() gives an empty string when the cells function returned fewer cells than there are
    // headings.
    if (role == Qt::DisplayRole) return rows_[row].cells.value(index.column());
    if (role == Qt::UserRole) return rows_[row].key;
    return {};
}

QVariant JsonRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::ToolTipRole) && section >= 0 &&
        section < headings_.size()) {
        return headings_[section];
    }
    return {};
}

}  // namespace vlx::documents
