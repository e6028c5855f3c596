// Builders for the production tests: the bill of materials of Box A, the
// stock of its two materials, and records of Box A made from them.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "support/stock_builders.h"

namespace vlx::test {

// Box A (200001) from 2 Karton and 0.5 Lepak a piece.
inline Json karton_lepak_bom() {
    return Json::array({Json{{"id", "b1"},
                             {"product", "Box A"},
                             {"sifra", "200001"},
                             {"version", "1.0"},
                             {"qty", 1},
                             {"materials", Json::array({Json{{"material", "Karton"}, {"qty", 2}},
                                                        Json{{"material", "Lepak"}, {"qty", 0.5}}})}}});
}

// Karton (100001): booked 10, lots remaining 4 and 6 at 3.00; Lepak
// (100002): 5 at 8.00.
inline Json karton_lepak_stock() {
    return make_stock({EntrySpec("100001", {LotSpec(4, 3.0, "2024-01-01"), LotSpec(6, 3.0, "2024-02-01")},
                                 std::nullopt, 3.0, "Karton"),
                       EntrySpec("100002", {LotSpec(5, 8.0, "2024-01-01")}, std::nullopt, 8.0, "Lepak")});
}

// Box A made from its bill of materials (PROD_1), `kolicina` on hand
// without lots; the quantity is stored as given, an integer as an integer.
inline Json produced_record(const Json& kolicina) {
    return Json{{"transaction_id", "PROD_1"},
                {"sifra_proizvoda", "200001"},
                {"naziv", "Box A"},
                {"kolicina", kolicina},
                {"cena", 12.5},
                {"materijali", Json::array({Json{{"materijal", "Karton"}, {"kolicina", 2}},
                                            Json{{"materijal", "Lepak"}, {"kolicina", 0.5}}})},
                {"serije", Json::array()}};
}

// BOMs work orders choose among: Box A's one (b1, with Karton), Box B's of
// the older product field (b2, no materials), Box C's two (b3, b4).
inline Json work_order_boms() {
    return Json::array({Json{{"id", "b1"}, {"product", "Box A"}, {"version", "1.0"},
                             {"materials", Json::array({Json{{"material", "Karton"}, {"qty", 2}}})}},
                        Json{{"id", "b2"}, {"naziv_proizvoda", "Box B"}, {"materials", Json::array()}},
                        Json{{"id", "b3"}, {"product", "Box C"}, {"version", "1"}},
                        Json{{"id", "b4"}, {"product", "Box C"}, {"version", "2"}}});
}

// Box A (200001) holding `remaining` in one lot of the same id, dated
// `datum`, at 10.00.
inline Json record_with_lot(const std::string& id, double remaining, const std::string& datum) {
    return Json{{"transaction_id", id},
                {"sifra_proizvoda", "200001"},
                {"naziv", "Box A"},
                {"kolicina", remaining},
                {"serije", Json::array({Json{{"id", id}, {"datum", datum}, {"kolicina", remaining},
                                             {"cena_po_jedinici", 10.0}, {"preostala_kolicina", remaining}}})}};
}

}  // namespace vlx::test
