/*
 * Turns the stored pallet list into text rows for a table, rebuilt whole on each postavi call and
 * handed to the shared model at once.
 */
#include "production/ui/palete_model.h"

#include "core/numbers.h"
#include "i18n/jezici.h"
#include "production/production_fields.h"

namespace vlx::production {

using vlx::i18n::prevod;

// The headings, Kolona and the cells pushed in postavi share one order, so a column moved in one
// must move in the others.
PaleteModel::PaleteModel(QObject* parent)
    : RowsModel({prevod("sifra_proizvoda"), prevod("broj_palete"), prevod("subjekt"), prevod("proizvod"),
                 prevod("kolicina"), prevod("datum"), prevod("napomena")},
                parent) {}

void PaleteModel::postavi(const Json& palete) {
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    std::vector<Row> rows;
    if (palete.is_array()) {
        for (const Json& p : palete) {
            // Skipped entries make row numbers drift from list positions, so a row is tied to its
            // pallet by the key.
            if (!p.is_object()) continue;
            const QString broj = q(core::text_of(p, "broj_palete"));
            // A missing or null quantity leaves the cell blank, while a stored 0 is still shown as
            // a number.
            const bool has_qty = p.contains(fields::KOLICINA) && !p[fields::KOLICINA].is_null();
            rows.push_back(Row{{q(core::text_of(p, fields::SIFRA_PROIZVODA)), broj, q(core::text_of(p, "subjekt")),
                                q(core::text_of(p, "proizvod")),
                                has_qty ? q(core::format_two_decimals(core::number_field(p, fields::KOLICINA))) : QString(),
                                q(core::text_of(p, fields::DATUM)), q(core::text_of(p, "napomena"))},
                               broj});
        }
    }
    set_rows(std::move(rows));
}

}  // namespace vlx::production
