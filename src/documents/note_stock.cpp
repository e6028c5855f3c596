// Drawing and returning a delivery note's lines over the finished goods and
// the material stock, and what a code holds for a note.
#include "documents/note_stock.h"

#include <algorithm>
#include <iostream>
#include <map>

#include "core/numbers.h"
#include "core/text.h"
#include "documents/documents_fields.h"
#include "documents/vlx_pdf.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::documents {
namespace {

namespace sf = stock::fields;
namespace df = documents::fields;
using core::member_at;

// Moves a note's quantities between the note and two stocks: the list of finished-goods records
// and the map of material entries. draw_lines works on copies and hands back what changed, so a
// refusal costs nothing; izvuci_stavke writes that result into the sets, and vrati_stavke adds
// quantities back in place. Availability is measured in two ways: lines_available compares each
// line alone with booked quantities, while draw_lines counts what can be drawn after the earlier
// lines took theirs. An index only narrows the places to look at, and each candidate's code is
// compared again before it is used.
double qty_of(const Json& record) { return core::number_field(record, sf::KOLICINA, 0.0); }

std::string code_of_line(const Json& line) {
    return core::trim_space_tab_newline(core::text_of(line, df::SIFRA_PROIZVODA));
}

// The code a stock entry stands for: its field, else its key.
std::string entry_code(const std::string& key, const Json& entry) {
    // A code of blanks counts as missing: an entry under key M7 with such a code stands for M7.
    const std::string code = core::trim_space_tab_newline(core::text_of(entry, sf::SIFRA_PROIZVODA));
    return code.empty() ? key : code;
}

bool record_has_lots(const Json& record) {
    const auto it = record.find(sf::SERIJE);
    return it != record.end() && it->is_array() && !it->empty();
}

// The texts the owner's indexes find the entries by.
std::optional<std::string> note_number_text(std::string_view, const Json& note) {
    // The number is indexed untrimmed, just as the note lookup by number compares it.
    if (!note.is_object()) return std::nullopt;
    return core::text_of(note, df::BROJ);
}
std::optional<std::string> goods_code_text(std::string_view, const Json& rec) {
    if (!rec.is_object()) return std::nullopt;
    // Trimmed like the comparison in is_record_of; with a different text here, an indexed search
    // would miss records that a full walk finds.
    return core::trim_space_tab_newline(core::text_of(rec, sf::SIFRA_PROIZVODA));
}
std::optional<std::string> stock_code_text(std::string_view key, const Json& entry) {
    const std::string k(key);
    if (!is_stock_entry(k, entry)) return std::nullopt;
    // Goes through entry_code, so an entry known only by its key can be found through the index
    // too.
    return entry_code(k, entry);
}

bool is_record_of(const Json& rec, std::string_view sifra) {
    if (!rec.is_object()) return false;
    // A code stored as text is compared where it lies.
    const auto it = rec.find(sf::SIFRA_PROIZVODA);
    if (it != rec.end() && it->is_string())
        return core::trim_space_tab_newline_view(it->get_ref<const std::string&>()) == sifra;
    return core::trim_space_tab_newline(core::text_of(rec, sf::SIFRA_PROIZVODA)) == sifra;
}

// What the drawing could take from one finished-goods record right now: its
// lots, or its quantity.
double record_drawable(const Json& rec) {
    double held = 0.0;
    if (record_has_lots(rec)) {
        for (const Json& lot : rec[std::string(sf::SERIJE)]) {
            // A lot below 0 counts as 0 and does not eat into what the other lots hold.
            if (lot.is_object()) held += std::max(0.0, lot_remaining(lot));
        }
    }
    // What no lot carries yet gets its opening lot at the draw.
    return std::max(held, qty_of(rec));
}

// What the drawing could take for a code from the material stock: the
// code's lots, plain entries.
double material_drawable(const Json& zalihe, std::string_view sifra, const core::SetIndex* by_code) {
    double total = 0.0;
    if (zalihe.is_object()) {
        for (const std::size_t place : core::places_to_look_at(zalihe, by_code, sifra)) {
            const auto& [key, entry] = member_at(zalihe, place);
            if (!is_stock_entry(key, entry) || entry_code(key, entry) != sifra) continue;
            const auto lots = stock::lots_of_entry(entry, key);
            // An entry with lots is measured by its lots and its `kolicina` is ignored; only an
            // entry without lots counts by `kolicina`. An entry below 0 adds nothing.
            total += std::max(0.0, lots.empty() ? qty_of(entry) : stock::fifo_quantity(lots));
        }
    }
    return total;
}

bool holds_material(const Json& zalihe, std::string_view sifra, const core::SetIndex* by_code) {
    if (!zalihe.is_object()) return false;
    for (const std::size_t place : core::places_to_look_at(zalihe, by_code, sifra)) {
        const auto& [key, entry] = member_at(zalihe, place);
        if (is_stock_entry(key, entry) && entry_code(key, entry) == sifra) return true;
    }
    return false;
}

// `trenutno` is the figure the caller refused on: the booked quantity from lines_available, the
// drawable one from draw_lines.
core::Failure insufficient(const Json& line, double trenutno, double potrebno) {
    return core::Failure{"nema_dovoljno_zaliha_za_proizvod",
                         Json{{"proizvod", core::text_of(line, df::PROIZVOD)},
                              {"trenutno", format_quantity(trenutno)},
                              {"potrebno", format_quantity(potrebno)}},
                         "Insufficient stock for product '{proizvod}'!\nCurrently: {trenutno}, Required: {potrebno}"};
}

// Draws what the finished goods left from the material stock of the code:
// its lots through the engine, else a plain entry without lots. Returns
// what could not be drawn (all of `kolicina`, or 0).
double draw_material(Json& zalihe, std::string_view sifra, double kolicina, std::string_view broj,
                     std::string_view danas, const core::SetIndex* by_code = nullptr) {
    // A quantity within the tolerance counts as already drawn, hence the 0.
    if (!zalihe.is_object() || kolicina <= core::QUANTITY_TOLERANCE) return 0.0;
    const auto places = core::places_to_look_at(zalihe, by_code, sifra);
    for (const std::size_t place : places) {
        // The engine may add to the map: the key is copied, the entry found again.
        const std::string key = member_at(zalihe, place).first;
        const Json& entry = member_at(zalihe, place).second;
        if (!is_stock_entry(key, entry) || entry_code(key, entry) != sifra) continue;
        // Entries without lots wait for the second loop, so they are used only when no entry with
        // lots could supply the quantity.
        if (stock::lots_of_entry(entry, key).empty()) continue;
        auto engine = stock::get_advanced_fifo(zalihe);
        // The whole quantity is asked of one entry and is not split: entries of 3 and 3 do not
        // serve a draw of 5.
        const auto drawn =
                engine.consume_fifo_series_by_code(key, kolicina, std::string("Otpremnica ") + std::string(broj), danas);
        if (drawn.ok()) {
            // The entry is fetched again by key, because the engine may have added to the map
            // since `entry` was bound.
            zalihe[key][std::string(sf::KOLICINA)] = qty_of(zalihe[key]) - kolicina;
            return 0.0;
        }
        // A refusal by one entry is only logged; the next entry of the code may still cover the
        // quantity.
        std::cout << "[WARNING] FIFO: " << drawn.error().text() << std::endl;
    }
    for (const std::size_t place : places) {
        auto& [key, entry] = member_at(zalihe, place);
        if (!is_stock_entry(key, entry) || entry_code(key, entry) != sifra) continue;
        if (!stock::lots_of_entry(entry, key).empty()) continue;
        const double have = qty_of(entry);
        // The tolerance lets through a shortage that comes from rounding alone.
        if (have + core::QUANTITY_TOLERANCE >= kolicina) {
            entry[std::string(sf::KOLICINA)] = have - kolicina;
            return 0.0;
        }
    }
    return kolicina;
}

// A line reduced to what moves stock: a trimmed, non-empty code and a quantity above the
// tolerance. `line` points into the list given to moving_lines, so that list must outlive the
// result and stay unchanged meanwhile.
struct LineQty {
    std::string sifra;
    double kolicina = 0.0;
    const Json* line = nullptr;
};

// The lines that move stock: a code and a quantity above 0.
std::vector<LineQty> moving_lines(const Json& stavke) {
    std::vector<LineQty> out;
    for (const Json& line : stavke) {
        if (!line.is_object()) continue;
        const std::string sifra = code_of_line(line);
        // A quantity that does not read as a number makes the line move nothing; it is no error
        // here.
        const auto q = core::number_of(line.value(std::string(df::KOLICINA), Json()));
        if (sifra.empty() || !q || *q <= core::QUANTITY_TOLERANCE) continue;
        out.push_back({sifra, *q, &line});
    }
    return out;
}

}  // namespace

// Code that walks the stock map asks this first, since the map also holds a history under a
// reserved key that must not be taken for stock.
bool is_stock_entry(const std::string& key, const Json& entry) {
    return key != sf::ISTORIJA_MAPE && entry.is_object();
}

double lot_remaining(const Json& lot) {
    // The presence of the field decides, not its value: a lot of 10 with a remainder of 0 holds 0,
    // not 10.
    if (lot.contains(sf::PREOSTALA_KOLICINA)) return core::number_field(lot, sf::PREOSTALA_KOLICINA, 0.0);
    return qty_of(lot);
}

NoteIndexes note_indexes(const core::LoadedSets& held) {
    // The struct only borrows the indexes. Each text function passed here has to yield the text
    // its lookups compare with, or indexed searches would miss entries.
    return NoteIndexes{&core::index_of(held, core::DataSetId::otpremnice, df::BROJ, note_number_text),
                       &core::index_of(held, core::DataSetId::gotovi_proizvodi, sf::SIFRA_PROIZVODA, goods_code_text),
                       &core::index_of(held, core::DataSetId::zalihe, sf::SIFRA_PROIZVODA, stock_code_text)};
}

double dostupna_kolicina(const Json& gotovi_proizvodi, const Json& zalihe, std::string_view sifra,
                         const NoteIndexes& indexes) {
    double finished = 0.0;
    if (gotovi_proizvodi.is_array()) {
        for (const std::size_t place : core::places_to_look_at(gotovi_proizvodi, indexes.goods_by_code, sifra)) {
            const Json& rec = gotovi_proizvodi[place];
            if (is_record_of(rec, sifra)) finished += qty_of(rec);
        }
    }
    // The two stocks are not added up: with 2 in finished goods and 50 in material the answer is
    // 2.
    if (!core::je_nula(finished, core::QUANTITY_TOLERANCE)) return finished;
    double material = 0.0;
    if (zalihe.is_object()) {
        for (const std::size_t place : core::places_to_look_at(zalihe, indexes.stock_by_code, sifra)) {
            const auto& [key, entry] = member_at(zalihe, place);
            if (is_stock_entry(key, entry) && entry_code(key, entry) == sifra) material += qty_of(entry);
        }
    }
    return material;
}

core::Status lines_available(const Json& gotovi_proizvodi, const Json& zalihe, const Json& stavke,
                             const NoteIndexes& indexes) {
    for (const Json& line : stavke) {
        if (!line.is_object()) continue;
        const double need = core::number_field(line, df::KOLICINA, 0.0);
        const double available = dostupna_kolicina(gotovi_proizvodi, zalihe, code_of_line(line), indexes);
        // Each line is weighed by itself, so two lines of 3 pass against a stock of 4. It is
        // draw_lines that refuses the second one, as it sees what the first took.
        if (available + core::QUANTITY_TOLERANCE < need) return insufficient(line, available, need);
    }
    return {};
}

core::Result<Drawn> draw_lines(const Json& gotovi_proizvodi, const Json& zalihe, const Json& stavke,
                               std::string_view broj, const core::Context& ctx, const NoteIndexes& indexes) {
    const std::string danas = ctx.now().date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    Drawn out;
    // The records drawn from so far, copied when first drawn from; a later
    // line sees what the earlier ones left.
    std::map<std::size_t, Json> drawn_records;
    // Reads go through this lambda, so a record already drawn from shows its reduced copy and the
    // others show the held value.
    const auto record = [&](std::size_t i) -> const Json& {
        const auto it = drawn_records.find(i);
        return it != drawn_records.end() ? it->second : gotovi_proizvodi[i];
    };
    for (const LineQty& l : moving_lines(stavke)) {
        // Chosen anew for each line: once a line has drawn material, the following ones count from
        // the reduced copy.
        const Json& mapa = out.zalihe ? *out.zalihe : zalihe;
        std::vector<std::size_t> of_code;
        double available = 0.0;
        if (gotovi_proizvodi.is_array())
            for (const std::size_t i : core::places_to_look_at(gotovi_proizvodi, indexes.goods_by_code, l.sifra))
                if (is_record_of(record(i), l.sifra)) {
                    of_code.push_back(i);
                    // Summed before anything is taken for this line, so a refusal reports what the
                    // line found and not what was left after a partial draw.
                    available += record_drawable(record(i));
                }
        available += material_drawable(mapa, l.sifra, indexes.stock_by_code);
        double left = l.kolicina;
        for (const std::size_t i : of_code) {
            if (left <= core::QUANTITY_TOLERANCE) break;
            auto [at, first] = drawn_records.try_emplace(i);
            // Copied only at the first draw; copying again for a later line would undo what the
            // earlier one took.
            if (first) at->second = gotovi_proizvodi[i];
            // The return value is what is still wanted: a line of 10 over records holding 4 and 8
            // goes on with 6 after the first and 0 after the second.
            left = production::draw_from_record(at->second, i, left, out.goods_taken, ctx);
        }
        if (left <= core::QUANTITY_TOLERANCE) left = 0.0;
        // Asking first whether the code has an entry at all avoids copying the whole stock map for
        // nothing.
        if (left > core::QUANTITY_TOLERANCE && holds_material(mapa, l.sifra, indexes.stock_by_code)) {
            if (!out.zalihe) out.zalihe = zalihe;
            left = draw_material(*out.zalihe, l.sifra, left, broj, danas, indexes.stock_by_code);
        }
        // Returning here drops every copy, including the draws of earlier lines, and that is what
        // makes the note all or nothing.
        if (left > core::QUANTITY_TOLERANCE) return insufficient(*l.line, available, l.kolicina);
    }
    // The map is ordered by place, so the records come out in list order.
    for (auto& [place, rec] : drawn_records) out.gotovi_records.emplace_back(place, std::move(rec));
    return out;
}

core::Status izvuci_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj,
                           const core::Context& ctx) {
    auto drawn = draw_lines(gotovi_proizvodi, zalihe, stavke, broj, ctx);
    // This return has to come before the two writes below, which are the only places where the
    // caller's sets change.
    if (!drawn) return drawn.error();
    for (auto& [place, rec] : drawn->gotovi_records) gotovi_proizvodi[place] = std::move(rec);
    if (drawn->zalihe) zalihe = std::move(*drawn->zalihe);
    return {};
}

void vrati_stavke(Json& gotovi_proizvodi, Json& zalihe, const Json& stavke, std::string_view broj,
                  const core::Context& ctx) {
    const std::string danas = ctx.now().date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    for (const LineQty& l : moving_lines(stavke)) {
        // Finished goods get the first chance to take the quantity back; the material stock is
        // tried only when they do not accept it.
        if (production::return_finished_goods(gotovi_proizvodi, l.sifra, l.kolicina, danas, ctx)) continue;
        if (!zalihe.is_object()) continue;
        for (auto& [key, entry] : zalihe.items()) {
            if (!is_stock_entry(key, entry) || entry_code(key, entry) != l.sifra) continue;
            if (!stock::lots_of_entry(entry, key).empty()) {
                auto engine = stock::get_advanced_fifo(zalihe);
                // The returned lot is priced at the entry's own CENA, or 0 when it has none; the
                // note line's price is not consulted.
                engine.add_fifo_series_by_code(key, "", l.kolicina, core::number_field(entry, sf::CENA, 0.0), danas,
                                               sf::ULAZ, std::string("Povrat otpremnice ") + std::string(broj));
            }
            // Raised with or without lots, mirroring the draw, which lowers `kolicina` in both
            // cases.
            zalihe[key][std::string(sf::KOLICINA)] = qty_of(zalihe[key]) + l.kolicina;
            // Only the first entry of the code is credited; going on would return the quantity
            // once for each entry that shares the code.
            break;
        }
    }
}

LineMoves line_moves(const Json& stored_lines, const Json& edited_lines) {
    // Per code, the stored quantity against the edited one.
    std::map<std::string, double> delta;
    std::map<std::string, Json> line_of;
    // Stored quantities count down and edited ones up, so a code stored with 5 and edited to 3
    // ends at -2, and 2 are returned. Several lines of one code are netted together, and an
    // unchanged quantity moves nothing.
    for (const LineQty& l : moving_lines(stored_lines)) delta[l.sifra] -= l.kolicina;
    for (const LineQty& l : moving_lines(edited_lines)) {
        delta[l.sifra] += l.kolicina;
        // `emplace` keeps the first edited line of a code, and later lines of that code add only
        // their quantity.
        line_of.emplace(l.sifra, *l.line);
    }
    LineMoves moves;
    for (const auto& [sifra, d] : delta) {
        if (d < -core::QUANTITY_TOLERANCE)
            moves.returned.push_back(Json{{df::SIFRA_PROIZVODA, sifra}, {df::KOLICINA, -d}});
        if (d > core::QUANTITY_TOLERANCE) {
            // The entry is sure to exist: only an edited line can raise a delta above 0, and each
            // edited line left its code in `line_of`.
            Json line = line_of[sifra];
            line[std::string(df::KOLICINA)] = d;
            moves.added.push_back(line);
        }
    }
    return moves;
}

}  // namespace vlx::documents
