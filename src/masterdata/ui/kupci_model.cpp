/*
 * Turns the customer records into rows of ready texts, from which data answers without going back
 * to the records. set_customers builds the complete new row list first, then hands it to take_rows
 * with the shown one and two comparisons: whether two rows are equal, and whether they are the
 * same customer. The cells and the headers both follow the order of columns(), so a table column
 * number indexes either.
 */
#include "masterdata/ui/kupci_model.h"

#include <functional>

#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/kupci.h"
#include "masterdata/masterdata_fields.h"

namespace vlx::masterdata {
namespace {

const std::vector<const RecordField*>& columns() {
    static const std::vector<const RecordField*> shown = columns_of(CUSTOMER_FIELDS);
    return shown;
}

}  // namespace

KupciModel::KupciModel(QObject* parent) : FollowingRowsModel(parent) {}

std::optional<int> KupciModel::column_of(std::string_view key) { return masterdata::column_of(CUSTOMER_FIELDS, key); }

void KupciModel::set_customers(const Json& kupci) {
    std::vector<Row> rows;
    // Anything but an array gives no rows, which empties the table.
    if (kupci.is_array()) {
        for (const auto& record : kupci) {
            if (!record.is_object()) continue;
            // The name is kept apart from the cells, so finding a customer does not depend on
            // which fields are columns.
            Row row{core::to_qstring(core::text_of(record, fields::NAZIV)), {}};
            row.cells.reserve(columns().size());
            for (const RecordField* field : columns()) row.cells.push_back(core::to_qstring(core::text_of(record, field->key)));
            rows.push_back(std::move(row));
        }
    }
    // The name alone tells customers apart: a row with another cell changed is still the same
    // customer, while a renamed one counts as a different customer.
    const auto same_customer = [](const Row& a, const Row& b) { return a.naziv == b.naziv; };
    // std::equal_to uses Row's own comparison, which covers the name and every cell, so a change
    // in one cell is enough to make a row differ.
    take_rows(rows_, std::move(rows), std::equal_to<>(), same_customer);
}

int KupciModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int KupciModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QVariant KupciModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Each row got one cell per column when it was built, so the column check above also bounds
    // this index.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return row.cells[static_cast<std::size_t>(index.column())];
    if (role == Qt::UserRole) return row.naziv;
    return {};
}

QVariant KupciModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows have no headers of their own: a vertical header gets an empty value.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        section >= columnCount()) return {};
    const RecordField& field = *columns()[static_cast<std::size_t>(section)];
    return i18n::prevod(field.label_key, field.label_fallback);
}

}  // namespace vlx::masterdata
