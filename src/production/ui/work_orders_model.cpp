/*
 * Lays work orders out as text rows for a table, replacing all rows on each set_orders call; a
 * list that is no array empties the table.
 */
#include "production/ui/work_orders_model.h"

#include "i18n/jezici.h"
#include "production/work_orders.h"

namespace vlx::production {

using vlx::i18n::prevod;

WorkOrdersModel::WorkOrdersModel(QObject* parent)
    : RowsModel({prevod("broj_naloga"), prevod("proizvod"), prevod("verzija"), prevod("kolicina"),
                 prevod("datum_pocetka"), prevod("rok_zavrsetka"), prevod("prioritet"), prevod("status"),
                 prevod("napomene")},
                parent) {}

void WorkOrdersModel::set_orders(const Json& orders) {
    std::vector<Row> rows;
    if (orders.is_array()) {
        for (const auto& order : orders) {
            if (!order.is_object()) continue;
            // Nine cells are added for each order, in the sequence of the headings and of Kolona.
            QStringList cells;
            for (auto field : {wo::WO_NUMBER, wo::PRODUCT, wo::VERSION, wo::PRODUCTION_QTY, wo::START_DATE,
                               wo::DUE_DATE, wo::PRIORITY, wo::STATUS, wo::NOTES})
                cells << QString::fromStdString(core::text_of(order, field));
            // Copied before the cells are moved into the row, and right only while the order
            // number stays first in the field list.
            const QString key = cells.front();
            rows.push_back(Row{std::move(cells), key});
        }
    }
    set_rows(std::move(rows));
}

}  // namespace vlx::production
