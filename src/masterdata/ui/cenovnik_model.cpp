/*
 * Shows a price list as table rows and keeps them in step with a held list while redrawing as
 * little as it can. show_held compares the set with the id and version noted in shown_, then
 * either rebuilds all rows through set_items or touches just the replaced and appended ones.
 * Elements that are no objects get no row, so a row number can differ from a list place; each row
 * therefore carries its place, which CenovnikFilter matches against the search result.
 */
#include "masterdata/ui/cenovnik_model.h"

#include <algorithm>

#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/product_refs.h"

namespace vlx::masterdata {
namespace {

const std::vector<const RecordField*>& columns() {
    static const std::vector<const RecordField*> shown = columns_of(PRICE_LIST_FIELDS);
    return shown;
}

int column_count() { return static_cast<int>(columns().size()); }

}  // namespace

CenovnikModel::CenovnikModel(QObject* parent) : QAbstractTableModel(parent) {}

std::optional<int> CenovnikModel::column_of(std::string_view key) {
    return masterdata::column_of(PRICE_LIST_FIELDS, key);
}

CenovnikModel::Row CenovnikModel::row_of(const Json& item, std::size_t position, bool pad_codes) const {
    // Padding reaches only the shown cells; the key keeps the code as code_field gives it.
    return {position, core::to_qstring(code_field(item, fields::SIFRA_PROIZVODA)), material_row(item, pad_codes)};
}

void CenovnikModel::set_items(const Json& cenovnik, bool pad_codes) {
    beginResetModel();
    // A list given directly has no known set or version, so the next show_held must draw in full.
    // show_held notes its own list after this call for the same reason: noted before, it would be
    // wiped here.
    shown_.reset();
    rows_.clear();
    if (cenovnik.is_array()) {
        for (std::size_t i = 0; i < cenovnik.size(); ++i) {
            const Json& item = cenovnik[i];
            if (item.is_object()) rows_.push_back(row_of(item, i, pad_codes));
        }
    }
    endResetModel();
}

void CenovnikModel::show_held(const core::LoadedSets& sets, core::DataSetId id) {
    if (!sets.read_ok(id)) {
        set_items(sets.last_good(id), true);
        shown_ = Shown{id, core::version_of(sets, id)};
        return;
    }
    const Json& list = sets.get(id);
    // Changes are asked for only when this same set is on show and is an array; in every other
    // case the empty answer leads to the full redraw below.
    const auto changes = shown_ && shown_->id == id && list.is_array() ? core::changed_since(sets, id, shown_->version)
                                                                       : std::nullopt;
    if (!changes) {
        set_items(list, true);
        shown_ = Shown{id, core::version_of(sets, id)};
        return;
    }
    // Rows are in list order: an item's row is found by its place. An item
    // that became a row, or stopped being one, draws the list again.
    const auto row_at = [&](std::size_t place) {
        // Finds the first row whose place is not below the one sought. With rows at places 0, 2
        // and 3, place 2 gives row 1; place 1 gives row 1 too, so callers must compare the
        // position before using it.
        return std::lower_bound(rows_.begin(), rows_.end(), place,
                                [](const Row& r, std::size_t p) { return r.position < p; });
    };
    // All replaced places are checked before a single row is changed, so a full redraw never
    // follows a half-done update.
    for (const std::size_t place : changes->replaced) {
        const auto at = row_at(place);
        const bool had_row = at != rows_.end() && at->position == place;
        if (had_row != list[place].is_object()) {
            set_items(list, true);
            shown_ = Shown{id, core::version_of(sets, id)};
            return;
        }
    }
    for (const std::size_t place : changes->replaced) {
        const auto at = row_at(place);
        // After the check above, a place without a row is an element that was no object and still
        // is none.
        if (at == rows_.end() || at->position != place) continue;
        *at = row_of(list[place], place, true);
        const int r = static_cast<int>(at - rows_.begin());
        emit dataChanged(index(r, 0), index(r, column_count() - 1));
    }
    std::vector<Row> added;
    // Appended places lie beyond those already held, so adding their rows at the end keeps rows_
    // sorted by position, which row_at needs.
    for (std::size_t place = changes->size_before; place < list.size(); ++place)
        if (list[place].is_object()) added.push_back(row_of(list[place], place, true));
    if (!added.empty()) {
        const int first = static_cast<int>(rows_.size());
        // The view must be told the range before the rows go in, and its last row is inclusive: 2
        // rows added to 10 are announced as 10 to 11. With nothing added the range would end
        // before it starts, hence the test above.
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        endInsertRows();
    }
    shown_ = Shown{id, core::version_of(sets, id)};
}

// `row` is a row of this model, so a row of a filter over it must be mapped to the source first.
// One out of range, negative included, throws std::out_of_range.
const MaterialRow& CenovnikModel::material(int row) const { return rows_.at(static_cast<std::size_t>(row)).shown; }

std::size_t CenovnikModel::position(int row) const { return rows_.at(static_cast<std::size_t>(row)).position; }

int CenovnikModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CenovnikModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column_count(); }

QVariant CenovnikModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= column_count()) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return core::to_qstring(r.shown[columns()[static_cast<std::size_t>(index.column())]->key]);
    if (role == Qt::UserRole) return r.key;
    return {};
}

QVariant CenovnikModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        section >= column_count()) return {};
    const RecordField& field = *columns()[static_cast<std::size_t>(section)];
    return i18n::prevod(field.label_key, field.label_fallback);
}

CenovnikFilter::CenovnikFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void CenovnikFilter::show_positions(const std::vector<std::size_t>& positions) {
    // An empty search result still sets shown_ and so hides every row, unlike show_all, which
    // clears it.
    shown_.emplace(positions.begin(), positions.end());
    invalidateRowsFilter();
}

void CenovnikFilter::show_all() {
    if (!shown_) return;  // every row shows already
    shown_.reset();
    invalidateRowsFilter();
}

bool CenovnikFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    if (!shown_) return true;
    const auto* model = qobject_cast<const CenovnikModel*>(sourceModel());
    // Places can be read only from a CenovnikModel; over another source, every row passes.
    if (!model || source_parent.isValid()) return true;
    return shown_->count(model->position(source_row)) > 0;
}

}  // namespace vlx::masterdata
