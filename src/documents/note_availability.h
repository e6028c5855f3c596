// What the delivery-note form shows for a picked product: where its stock
// is (finished goods, the material's FIFO ledger, plain stock entries), how
// much, at what price, and the rows the lot picker offers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vlx::documents {

struct Availability {
    enum class Kind { empty, finished_goods, material_ledger, stock_rows, not_found };
    Kind kind = Kind::empty;
    std::string sifra;          // the code found (empty when none)
    std::string naziv;          // the display name, the lot picker's title
    std::string jedinica = "kom";
    Json rows = Json::array();  // lot-picker rows {id, kolicina, cena, datum}
    double ukupna_kolicina = 0.0;
    double ukupna_cena = 0.0;   // cost of the rows; the average price for a material ledger
    double cena = 0.0;          // the price-list price, shown when the stock rows hold nothing
    std::size_t serije = 0;     // material lots still holding stock
};

// The availability of the product text (name and code in parentheses, or a
// name alone): finished-goods records holding stock first, then the
// material's FIFO ledger, then the stock entries of the code.
Availability availability_of(std::string_view text, const Json& gotovi_proizvodi, const Json& cenovnik,
                             const Json& zalihe);

}  // namespace vlx::documents
