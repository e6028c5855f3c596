/*
 * Serves the held stock rows to a Qt table view, with the field description from stock_column
 * deciding what each column shows. set_rows hands new rows to the base class's take_rows; a view
 * then asks data for cells, which passes display requests on to text. Headings are translated
 * once, in the constructor, so a model that already exists keeps them if the language changes.
 */
#include "stock/ui/zalihe_model.h"

#include <functional>

#include "core/numbers.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "stock/ui/table_heading.h"

namespace vlx::stock {

ZaliheModel::ZaliheModel(QObject* parent) : FollowingRowsModel(parent) {
    for (int c = 0; c < ColumnCount; ++c)
        headings_[static_cast<std::size_t>(c)] = i18n::prevod(stock_column(c)->label);
}

void ZaliheModel::set_rows(std::vector<StockRow> rows) {
    // A stock movement changes its entry's row alone.
    const auto same_entry = [](const StockRow& a, const StockRow& b) { return a.kljuc == b.kljuc; };
    take_rows(rows_, std::move(rows), std::equal_to<>(), same_entry);
}

int ZaliheModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ZaliheModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// A row outside the held ones makes at() throw, so data checks its index before it calls this.
QString ZaliheModel::text(int row, Column column) const {
    const StockRow& r = rows_.at(static_cast<std::size_t>(row));
    const StockField* field = stock_column(column);
    if (!field) return {};
    if (field->number_cell) return core::to_qstring(core::format_two_decimals(r.*field->number_cell));
    return core::to_qstring(r.*field->text_cell);
}

QVariant ZaliheModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return text(index.row(), static_cast<Column>(index.column()));
    if (role == Qt::UserRole) return core::to_qstring(rows_[static_cast<std::size_t>(index.row())].kljuc);
    if (role == Qt::TextAlignmentRole && stock_column(index.column())->kind == FieldKind::number)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ZaliheModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return column_heading(headings_, section, orientation, role);
}

}  // namespace vlx::stock
