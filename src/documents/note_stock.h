// The stock a delivery note moves: what a product code holds, drawing a
// note's lines and returning them, and what an edit of its lines moves.
//
// Drawing a line, in this order: the finished-goods records of the code and
// their lots in list order (a record's quantity that no lot carries first
// gets its opening lot, so the record keeps all it held); then the material
// lots of the code through the FIFO engine (an outflow lot, and `kolicina`
// lowered with it, so the stock page's refresh keeps the draw); then a plain
// stock entry without lots. A note is drawn only when every line can be
// drawn whole.
//
// Returning a line: a lot on the first finished-goods record of the code
// (after its opening lot), else an inflow lot on the code's stock entry
// through the engine; an entry without lots gets its `kolicina` raised.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "core/set_index.h"
#include "production/gotovi_proizvodi.h"

namespace vlx::documents {

// How an operation finds entries of the held sets without walking them:
// the owner's indexes of the notes by number, and of the finished goods and
// the stock entries by code. None: every entry is looked at.
struct NoteIndexes {
    const core::SetIndex* notes_by_number = nullptr;
    const core::SetIndex* goods_by_code = nullptr;
    const core::SetIndex* stock_by_code = nullptr;
};
NoteIndexes note_indexes(const core::LoadedSets& held);

// A member of the stock map that is a stock entry (not the older history).
bool is_stock_entry(const std::string& key, const Json& entry);
// What a lot still holds: its remainder, else its quantity.
double lot_remaining(const Json& lot);

// Finished goods of the code (booked `kolicina`); only when they hold 0, the
// booked `kolicina` of the code's stock entries.
double dostupna_kolicina(const Json& gotovi_proizvodi, const Json& zalihe, std::string_view sifra,
                         const NoteIndexes& indexes = {});

// Each line alone against what its code holds (dostupna_kolicina): the
// first that asks for more is refused, `nema_dovoljno_zaliha_za_proizvod`
// {proizvod, trenutno, potrebno}.
core::Status lines_available(const Json& gotovi_proizvodi, const Json& zalihe, const Json& stavke,
                             const NoteIndexes& indexes = {});

// What drawing a note's lines took over held sets: of the finished goods
// only the records drawn from, copied, by their places in the list; the
// material stock, copied, only when a line drew from it. Finished goods are
// drawn and returned through production's engine
// (production::draw_from_record, production::return_finished_goods).
struct Drawn {
    std::vector<std::pair<std::size_t, Json>> gotovi_records;
    std::optional<Json> zalihe;
    production::FinishedDraw goods_taken;  // by record, lot, quantity and price
};
// Draws every line whole, or refuses (`nema_dovoljno_zaliha_za_proizvod`
// {proizvod, trenutno, potrebno}) with nothing taken. Lines without a code
// or quantity move nothing.
// Lot ids come from `ctx`.
core::Result<Drawn> draw_lines(const Json& gotovi_proizvodi, const Json& zalihe, const Json& stavke,
                               std::string_view broj, const core::Context& ctx, const NoteIndexes& indexes = {});
// The same on the sets themselves, left as they were on a refusal.
core::Status izvuci_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj,
                           const core::Context& ctx);
// Returns every line (lines without a code or quantity move nothing), as
// lots dated today by `ctx`.
void vrati_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj,
                  const core::Context& ctx);

// What an edit of a note's lines moves, per product code: the lines of what
// was removed (code and quantity) to return, and those of what was added (the
// edited line with the added quantity) to draw.
struct LineMoves {
    Json returned = Json::array();
    Json added = Json::array();
};
LineMoves line_moves(const Json& stored_lines, const Json& edited_lines);

}  // namespace vlx::documents
