// The lot engine of finished goods: opening lots for uncovered quantities,
// and the draw, return and receipt over a list of records.
#include "production/finished_lots.h"

#include <algorithm>
#include <iostream>

#include "core/numbers.h"
#include "core/text.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "production/production_fields.h"
#include "production/production_text.h"

namespace vlx::production {

using core::QUANTITY_TOLERANCE;
using core::key_of;
namespace f = fields;

namespace {

// True only for an array with at least one lot. lots_of differs in that it also accepts an empty
// array.
bool has_lots(const Json& record) {
    const auto it = record.find(f::SERIJE);
    return it != record.end() && it->is_array() && !it->empty();
}

// The code as a returned line names it: the field's text without blanks.
std::string stored_code(const Json& record) {
    // Unlike record_code, this has no second field to fall back on, so a record that holds its
    // code only under SIFRA is not found by a return. A text of blanks only gives an empty code.
    const std::string code = core::text_of(record, f::SIFRA_PROIZVODA);
    const auto b = code.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = code.find_last_not_of(" \t\r\n");
    return code.substr(b, e - b + 1);
}

}  // namespace

// A lot without the remaining field counts as untouched, with its full quantity left. A field that
// is present and zero means used up and does not fall back. Anything but an object holds nothing.
double remaining_of(const Json& lot) {
    if (!lot.is_object()) return 0.0;
    if (lot.contains(f::PREOSTALA_KOLICINA)) return core::number_field(lot, f::PREOSTALA_KOLICINA);
    return core::number_field(lot, f::KOLICINA);
}

// A negative remainder counts as zero, so it cannot eat into other lots: 5, -2 and 3 give 8.
double lots_remaining(const Json& lots) {
    double sum = 0.0;
    for (const auto& lot : lots) sum += std::max(0.0, remaining_of(lot));
    return sum;
}

// The pointer leads into the record itself and is null when the field is missing or not an array.
// Fetch it again after the field is replaced.
Json* lots_of(Json& record) {
    const auto it = record.find(f::SERIJE);
    return it != record.end() && it->is_array() ? &*it : nullptr;
}

std::string record_code(const Json& r) {
    std::string code = core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA));
    if (code.empty()) code = core::trim_ascii(masterdata::code_field(r, f::SIFRA));
    return code;
}

// Turns the part of the booked quantity that no lot holds into a lot with the record's own
// creation date and price. A record of 10 whose lots hold 7 gets a lot of 3. A second call finds
// nothing uncovered and returns false, so callers may run it before every movement.
bool open_uncovered_quantity(Json& record, const core::Context& ctx) {
    if (!record.is_object()) return false;
    Json* lots = lots_of(record);
    const double held = lots ? lots_remaining(*lots) : 0.0;
    const double uncovered = core::number_field(record, f::KOLICINA) - held;
    if (!core::vece_od(uncovered, 0.0, QUANTITY_TOLERANCE)) return false;
    if (!lots) {
        record[key_of(f::SERIJE)] = Json::array();
        lots = lots_of(record);
    }
    lots->push_back({{key_of(f::ID), ctx.new_id(f::PREFIKS_PROIZVODNJA)},
                     {key_of(f::DATUM), core::text_of(record, f::DATUM_KREIRANJA)},
                     {key_of(f::KOLICINA), uncovered},
                     {key_of(f::CENA_PO_JEDINICI), core::number_field(record, f::CENA)},
                     {key_of(f::PREOSTALA_KOLICINA), uncovered}});
    return true;
}

double available_of_code(const Json& gotovi, std::string_view sifra) {
    double sum = 0.0;
    if (!gotovi.is_array()) return sum;
    for (const auto& r : gotovi) {
        if (!r.is_object() || record_code(r) != sifra) continue;
        // Its lots, and what its opening lot would add.
        const auto lots = r.find(f::SERIJE);
        const double held = lots != r.end() && lots->is_array() ? lots_remaining(*lots) : 0.0;
        // The larger figure is what a draw can really take. With 10 booked and 7 in lots, opening
        // adds 3 and gives 10; with 5 booked and 7 in lots nothing is opened and the lots give 7.
        sum += std::max(held, core::number_field(r, f::KOLICINA));
    }
    return sum;
}

// Takes what it can from one record, adds the parts to the draw and returns what is still needed.
// Lots of 4 and 6 with 5 needed give 4 and then 1, leave 0 and 5, set the record to 5 and return
// 0. The place goes into each part so that it can be traced to its record.
double draw_from_record(Json& record, std::size_t place, double needed, FinishedDraw& draw,
                        const core::Context& ctx) {
    // The record's lots take over what they did not hold, so setting its
    // quantity to what they hold after the draw loses nothing.
    open_uncovered_quantity(record, ctx);
    if (has_lots(record)) {
        double sum = 0.0;
        // The loop goes on after the need is met, because the sum over the remaining lots becomes
        // the record's new quantity.
        for (Json& lot : record[key_of(f::SERIJE)]) {
            if (!lot.is_object()) continue;
            double remaining = remaining_of(lot);
            if (needed > QUANTITY_TOLERANCE && remaining > QUANTITY_TOLERANCE) {
                const double take = std::min(remaining, needed);
                remaining -= take;
                needed -= take;
                lot[key_of(f::PREOSTALA_KOLICINA)] = remaining;
                // Each part keeps the price of its own lot, so one draw may carry several prices.
                draw.parts.push_back(
                        {core::text_of(lot, f::ID), take, core::number_field(lot, f::CENA_PO_JEDINICI), place});
                draw.kolicina += take;
            }
            sum += remaining;
        }
        record[key_of(f::KOLICINA)] = sum;
        if (needed > QUANTITY_TOLERANCE)
            std::cout << "[WARNING] FIFO: Nedovoljno zaliha u serijama za " << core::text_of(record, f::NAZIV)
                      << std::endl;
        return needed;
    }
    const double have = core::number_field(record, f::KOLICINA);
    if (have <= QUANTITY_TOLERANCE) return needed;
    const double take = std::min(have, needed);
    record[key_of(f::KOLICINA)] = have - take;
    draw.parts.push_back({std::string(), take, core::number_field(record, f::CENA), place});
    draw.kolicina += take;
    return needed - take;
}

core::Result<FinishedDraw> draw_finished_goods(Json& gotovi, std::string_view sifra, double kolicina,
                                               const core::Context& ctx) {
    // The total is checked before any record is touched, so a refusal leaves the list unchanged.
    const double available = available_of_code(gotovi, sifra);
    if (core::vece_od(kolicina, available, QUANTITY_TOLERANCE))
        return core::fail("nema_dovoljno_gotovih_proizvoda",
                          "Not enough finished goods of {sifra}: available {trenutno}, required {potrebno}",
                          {{"sifra", std::string(sifra)},
                           {"trenutno", core::format_two_decimals(available)},
                           {"potrebno", core::format_two_decimals(kolicina)}});
    FinishedDraw out;
    if (!gotovi.is_array()) return out;
    double left = kolicina;
    // Several records may share a code and are emptied in list order. With records of 3 and 8 and
    // a draw of 5, the first gives 3 and the second 2, leaving 6.
    for (std::size_t i = 0; i < gotovi.size() && left > QUANTITY_TOLERANCE; ++i) {
        Json& r = gotovi[i];
        if (r.is_object() && record_code(r) == sifra) left = draw_from_record(r, i, left, out, ctx);
    }
    return out;
}

// Books the return on the first record with this code. False means that none was found and nothing
// was changed.
bool return_finished_goods(Json& gotovi, std::string_view sifra, double kolicina, std::string_view danas,
                           const core::Context& ctx) {
    if (!gotovi.is_array()) return false;
    for (Json& rec : gotovi) {
        if (!rec.is_object() || stored_code(rec) != sifra) continue;
        // The returned quantity comes back as a lot of its own, after the
        // record's uncovered quantity got its opening lot.
        open_uncovered_quantity(rec, ctx);
        if (!has_lots(rec)) rec[key_of(f::SERIJE)] = Json::array();
        rec[key_of(f::SERIJE)].push_back(Json{{key_of(f::ID), ctx.new_id(f::PREFIKS_PROIZVODNJA)},
                                              {key_of(f::DATUM), std::string(danas)},
                                              {key_of(f::KOLICINA), kolicina},
                                              {key_of(f::CENA_PO_JEDINICI), core::number_field(rec, f::CENA)},
                                              {key_of(f::PREOSTALA_KOLICINA), kolicina}});
        // Raised only after the opening lot was made. A record of 4 without lots that gets 2 back
        // ends with lots of 4 and 2 and a quantity of 6; raised earlier, the opening lot would
        // have been 6 and the lots would total 8.
        rec[key_of(f::KOLICINA)] = core::number_field(rec, f::KOLICINA) + kolicina;
        return true;
    }
    return false;
}

// Adds the receipt as a lot to the first record with this code, or creates a record when there is
// none.
void receive_finished_goods(Json& gotovi, std::string_view sifra, std::string_view naziv, double kolicina,
                            double cena, std::string_view datum, std::string_view lot_id, const core::Context& ctx) {
    if (!gotovi.is_array()) gotovi = Json::array();
    Json lot = {{key_of(f::ID), std::string(lot_id)},
                {key_of(f::DATUM), std::string(datum)},
                {key_of(f::KOLICINA), kolicina},
                {key_of(f::CENA_PO_JEDINICI), cena},
                {key_of(f::PREOSTALA_KOLICINA), kolicina}};
    for (auto& r : gotovi) {
        if (!r.is_object() || record_code(r) != sifra) continue;
        if (!lots_of(r)) r[key_of(f::SERIJE)] = Json::array();
        r[key_of(f::SERIJE)].push_back(std::move(lot));
        // Lot and quantity grow by the same amount, so whatever was uncovered before stays
        // uncovered and gets its lot at the next draw or return.
        r[key_of(f::KOLICINA)] = core::number_field(r, f::KOLICINA) + kolicina;
        return;
    }
    Json record = Json::object();
    // The lot's id also serves as the new record's transaction id, one of the values plan_deletion
    // can find it by.
    record[key_of(f::TRANSACTION_ID)] = std::string(lot_id);
    record[key_of(f::SIFRA_PROIZVODA)] = std::string(sifra);
    record[key_of(f::NAZIV)] = std::string(naziv);
    record[key_of(f::KOLICINA)] = kolicina;
    record[key_of(f::CENA)] = cena;
    record[key_of(f::JEDINICA)] = "kom";
    // A received record has no material lines, so plan_deletion refuses it for as long as the list
    // stays empty.
    record[key_of(f::MATERIJALI)] = Json::array();
    record[key_of(f::BOM)] = std::string(naziv);
    record[key_of(f::DATUM_KREIRANJA)] = std::string(datum);
    record[key_of(f::VREME_KREIRANJA)] = time_of_day(ctx);
    // The single lot holds the full quantity, so the new record starts with nothing uncovered.
    record[key_of(f::SERIJE)] = Json::array({std::move(lot)});
    gotovi.push_back(std::move(record));
}

}  // namespace vlx::production
