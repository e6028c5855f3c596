// Finished goods held in lots, the one engine every movement of finished
// goods goes through: a record's quantity that no lot carries gets an
// opening lot before a movement reads the record, so what a record shows is
// what its lots still hold; and the draw, return and receipt that delivery
// notes and production share. Each works on the list it is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/json.h"
#include "core/result.h"

namespace vlx::production {

// A lot's remaining quantity: `preostala_kolicina`, else `kolicina`, else 0.
double remaining_of(const Json& lot);
// What lots hold: the sum of their remaining quantities above 0.
double lots_remaining(const Json& lots);
// The record's lot list, when it has one.
Json* lots_of(Json& record);
// A record's code: `sifra_proizvoda`, else `sifra`, trimmed.
std::string record_code(const Json& record);

// A record whose `kolicina` its lots do not hold (no lots, or lots that hold
// less) gets an opening lot for the difference, at the record's price and
// dated as the record (undated when it has no date). Every movement that
// reads a record calls this first, so what a record shows is what its lots
// still hold and a draw never loses the part no lot carried. True when a
// lot was added, its id made by `ctx`.
bool open_uncovered_quantity(Json& record, const core::Context& ctx);

// What a draw took from one lot (or from a record without lots).
struct DrawnLot {
    std::string serija_id;  // empty for a record without lots
    double kolicina = 0.0;
    double cena = 0.0;      // the lot's `cena_po_jedinici`; a record without lots: its `cena`
    std::size_t zapis = 0;  // the record's place in the list
};

struct FinishedDraw {
    std::vector<DrawnLot> parts;  // in the order taken
    double kolicina = 0.0;        // taken in all
};

// What the records of a code hold: their lots' remaining quantities and
// the quantities no lot carries yet.
double available_of_code(const Json& gotovi, std::string_view sifra);

// Draws up to `needed` from one finished-goods record, the one at `place`
// of its list: an uncovered quantity first gets its opening lot, then its
// lots give in list order and the record gets the sum of their remaining
// quantities as `kolicina`; a record without lots gives from its
// `kolicina`. What it took is added to `draw`; returns what is still needed.
double draw_from_record(Json& record, std::size_t place, double needed, FinishedDraw& draw,
                        const core::Context& ctx);

// Draws a quantity from the records of a code in list order, all or
// nothing: `nema_dovoljno_gotovih_proizvoda` {sifra, trenutno, potrebno}
// changes nothing.
core::Result<FinishedDraw> draw_finished_goods(Json& gotovi, std::string_view sifra, double kolicina,
                                               const core::Context& ctx);

// Takes a quantity back onto the first record of the code as a lot of its
// own, dated `danas`, at the record's price (after the record's uncovered
// quantity got its opening lot), and raises its `kolicina`. False, with
// nothing changed, when no record has the code. Lot ids come from `ctx`.
bool return_finished_goods(Json& gotovi, std::string_view sifra, double kolicina, std::string_view danas,
                           const core::Context& ctx);

// Receives a quantity as one lot on the first record of the code (its
// `kolicina` raised), or as a new record with unit "kom" when the code has
// none, created at the time of `ctx`.
void receive_finished_goods(Json& gotovi, std::string_view sifra, std::string_view naziv, double kolicina,
                            double cena, std::string_view datum, std::string_view lot_id, const core::Context& ctx);

}  // namespace vlx::production
