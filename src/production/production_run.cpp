// A work order's production run: starting it, and finishing it with the
// draw of its materials, the receipt of its finished goods and the
// completion of the order in one change.
#include "production/production_run.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "core/numbers.h"
#include "core/text.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::production {

using core::Failure;
using core::MessageKind;
using core::QUANTITY_TOLERANCE;
namespace sf = stock::fields;

namespace {

using core::fail;
using core::key_of;

// A failure after the checks: the run stops with "error while completing".
Failure during_run(const Failure& inner) {
    // The inner failure goes in as a keyed field, so its own key and values stay inside {e}
    // instead of being flattened to plain text here.
    return fail("greska_tokom_zavrsetka", "Error while completing the work order: {e}", {{"e", core::keyed_field(inner)}});
}

// Gives the first non-empty lot array of a stock entry, trying the two keys in turn; an empty
// array under the first does not stop the search. Null means the entry has a booked quantity but
// no lots, and callers choose their path by that. The pointer looks into `entry`, so it must not
// be used after the entry changes.
const Json* lot_list(const Json& entry) {
    for (auto key : {sf::SERIJE, sf::FIFO_SERIES}) {
        const auto it = entry.find(key_of(key));
        if (it != entry.end() && it->is_array() && !it->empty()) return &*it;
    }
    return nullptr;
}

struct PlannedLine {
    std::string naziv;
    std::string sifra;  // the line's own key, may be empty
    // Quantity of the material for one finished unit; multiplied by the run's quantity it gives
    // what is drawn.
    double per_unit = 0.0;
};

// Copies the usable lines out of a BOM. Entries that are not objects are skipped, and a missing or
// malformed material list gives an empty vector, which plan_run turns into a refusal.
std::vector<PlannedLine> lines_of(const Json& bom) {
    std::vector<PlannedLine> out;
    const auto materials = bom.find("materials");
    if (materials == bom.end() || !materials->is_array()) return out;
    for (const auto& line : *materials) {
        if (!line.is_object()) continue;
        const BomLine read = read_line(line);
        out.push_back({read.material, core::text_of(line, "sifra"), read.qty});
    }
    return out;
}

// Scales each line to `qty` units and settles the stock code it is drawn under: 2.5 per unit for 4
// units requires 10. The first needed material without a code refuses the whole run, since it
// could be neither checked nor drawn.
core::Result<std::vector<RunRequirement>> requirements_for(const std::vector<PlannedLine>& lines, double qty,
                                                            const Json& zalihe, const Json& cenovnik) {
    std::vector<RunRequirement> out;
    for (const auto& line : lines) {
        const double required = line.per_unit * qty;
        // Tested before the code lookup, so a line that needs nothing cannot refuse the run for
        // lack of a code. The negated comparison also drops a NaN quantity.
        if (!(required > 0.0)) continue;
        std::string key = line.sifra;
        // The line's own code wins; the name is looked up only when that code is empty.
        if (key.empty()) key = resolve_material_code(line.naziv, zalihe, cenovnik).value_or("");
        if (key.empty())
            return fail("materijal_nema_sifru", "Material '{name}' has no code in the system.", {{"name", line.naziv}});
        // Later messages and the log show the name, so a nameless line falls back to its code.
        out.push_back({key, line.naziv.empty() ? key : line.naziv, required});
    }
    return out;
}

std::vector<Shortage> shortages_of(const std::vector<RunRequirement>& reqs, const Json& zalihe) {
    std::vector<Shortage> out;
    for (const auto& r : reqs) {
        const double available = available_quantity_for_code(r.sifra, zalihe);
        // The tolerance keeps rounding remnants of earlier draws from counting as a shortage. A
        // code that is not in stock has 0 available and so is reported here rather than failing
        // later in the draw.
        if (available + QUANTITY_TOLERANCE < r.kolicina) out.push_back({r.naziv, r.kolicina, available});
    }
    return out;
}

// Units the stock allows: per material name (the later line of a name
// counts) its available quantity over its quantity per unit, the smallest.
long long max_units_of(const std::vector<PlannedLine>& lines, const Json& zalihe, const Json& cenovnik,
                       long long order_qty) {
    std::map<std::string, PlannedLine> by_name;
    std::vector<std::string> order;
    for (const auto& line : lines) {
        if (!by_name.count(line.naziv)) order.push_back(line.naziv);
        by_name[line.naziv] = line;
    }
    std::optional<long long> best;
    for (const auto& name : order) {
        const PlannedLine& line = by_name[name];
        // A line that uses nothing per unit sets no limit, and skipping it also keeps the division
        // below from dividing by zero.
        if (!(line.per_unit > 0.0)) continue;
        std::string key = line.sifra.empty() ? resolve_material_code(name, zalihe, cenovnik).value_or("") : line.sifra;
        // A material whose code cannot be found counts as having no stock, which brings the whole
        // result down to 0 units.
        const double available = key.empty() ? 0.0 : available_quantity_for_code(key, zalihe);
        // Only whole units count: 10 available at 3 per unit allows 3. The tolerance is added
        // before rounding down, so a stock of 6 held as a hair less still gives 3 units at 2 per
        // unit, not 2.
        const auto units = static_cast<long long>(std::floor((available + QUANTITY_TOLERANCE) / line.per_unit));
        best = best ? std::min(*best, units) : units;
    }
    // With no limiting line the result is 0, which offer_of refuses; otherwise it is capped at the
    // order, so stock for 12 units of an order of 10 gives 10.
    return std::min(best.value_or(0), order_qty);
}

// One line per material short, worded where the refusal is shown.
Json shortage_details(const std::vector<Shortage>& shortages) {
    Json lines = Json::array();
    for (const auto& s : shortages)
        lines.push_back(core::keyed_field("nedostaje_stavka", "- {name}: required {potrebno}, available {dostupno}",
                                          {{"name", s.materijal},
                                           {"potrebno", core::format_two_decimals(s.potrebno)},
                                           {"dostupno", core::format_two_decimals(s.dostupno)}}));
    return core::keyed_lines(std::move(lines));
}

// Stores a whole quantity as a JSON integer: 5.0 becomes 5, while 2.5 stays a floating-point
// number. Values within the tolerance of a whole number are rounded to it.
Json whole_if_integral(double x) {
    const double r = std::round(x);
    if (std::fabs(x - r) < QUANTITY_TOLERANCE) return static_cast<long long>(r);
    return x;
}

}  // namespace

// Looks through the stock entries first, by exact name, and returns the key of the first match;
// the price list is asked only when no entry matches. An empty code from the price list is treated
// as no code, so a returned value can be used as a key.
std::optional<std::string> resolve_material_code(std::string_view material_name, const Json& zalihe,
                                                 const Json& cenovnik) {
    if (zalihe.is_object())
        for (auto it = zalihe.begin(); it != zalihe.end(); ++it) {
            // The map also holds its own history under a reserved key, which is not a material.
            if (it.key() == sf::ISTORIJA_MAPE || !it->is_object()) continue;
            const auto n = it->find(key_of(sf::NAZIV_MATERIJALA));
            if (n != it->end() && n->is_string() && n->get<std::string>() == material_name) return it.key();
        }
    auto code = masterdata::get_canonical_product_code(material_name, cenovnik);
    if (code && !code->empty()) return code;
    return std::nullopt;
}

// The single measure of stock for both the shortage check and the unit limit, so the two agree on
// what is available. An unknown code or a malformed entry gives 0.
double available_quantity_for_code(std::string_view code, const Json& zalihe) {
    if (!zalihe.is_object()) return 0.0;
    const auto it = zalihe.find(std::string(code));
    if (it == zalihe.end() || !it->is_object()) return 0.0;
    const double booked = core::number_field(*it, sf::KOLICINA);
    const Json* lots = lot_list(*it);
    if (!lots) return booked;
    double remaining = 0.0;
    for (const auto& lot : *lots) {
        if (!lot.is_object()) continue;
        const auto rem = lot.find(key_of(sf::PREOSTALA_KOLICINA));
        // A lot that has no remaining quantity recorded counts with its full quantity; a remaining
        // quantity that is present but not readable as a number counts as 0.
        remaining += rem != lot.end() ? core::number_of(*rem).value_or(0.0) : core::number_field(lot, sf::KOLICINA);
    }
    // Where the lots and the booked quantity disagree, the larger counts: lots with 3 and 4 left
    // against a booked 5 give 7.
    return std::max(remaining, booked);
}

core::Result<core::Change> zapocni_proizvodnju_over(const Json& orders, std::string_view wo_number,
                                                    const core::Context& ctx) {
    return zapocni_work_order_over(orders, wo_number, ctx, true);
}

core::Result<core::Change> zapocni_proizvodnju(const WorkOrderChoice& choice, const core::Held& held,
                                               const core::Context& ctx) {
    return zapocni_proizvodnju_over(held.get(core::DataSetId::work_orders), choice.wo_number, ctx);
}

namespace {

// What a finish is computed from before anything is drawn: the order, the
// lines of its BOM, the requirements of the whole order and those short.
struct RunPlan {
    // Points into the orders of the RunInput, so the plan must not outlive them.
    const Json* order = nullptr;
    std::string product;
    // Stays empty when the order names its own BOM; complete_order writes a BOM into the order
    // only when this is filled.
    std::string assigned_bom;  // the only BOM of the product, for an order without one
    std::vector<PlannedLine> lines;
    double order_qty = 0.0;
    // Starts as the needs of the whole order; quantity_to_make replaces it for a smaller run,
    // while `shortages` keeps describing the whole order.
    std::vector<RunRequirement> reqs;
    std::vector<Shortage> shortages;
};

// Runs the checks shared by the offer and the finish, so both judge an order the same way. It
// changes nothing, and the first failed check decides the refusal. Short stock is no refusal here:
// it is recorded in `shortages` and left to the caller.
core::Result<RunPlan> plan_run(const RunInput& in) {
    RunPlan plan;
    plan.order = find_order(in.orders, in.wo_number);
    if (!plan.order)
        return core::on_status_line(MessageKind::error, fail("radni_nalog_nije_pronadjen", "Work order not found!"));
    const Json& order = *plan.order;
    if (core::text_of(order, wo::STATUS) != wo::IN_PROGRESS)
        return core::on_status_line(MessageKind::warning, fail("mozete_zavrsiti_samo_u_toku",
                                                               "You can only finish work orders in progress!"));
    plan.product = core::text_of(order, wo::PRODUCT);

    // The BOM: the order's, else the only one of its product.
    std::string bom_id = core::text_of(order, wo::BOM_ID);
    const Json boms = bom_list(in.boms);
    if (bom_id.empty()) {
        // The BOM is chosen for the user only when exactly one fits the product; none or several
        // each give their own refusal.
        const auto of_product = boms_of_product(boms, core::trim_ascii(plan.product));
        if (of_product.empty()) return fail("nema_bom_za_proizvod", "There is no BOM for this product.");
        if (of_product.size() > 1)
            return fail("odaberite_bom_pre_zavrsetka", "Please select BOM before completion");
        // A BOM without an id is identified by its code; the same value is looked up below and
        // later stored in the order.
        bom_id = core::text_of(*of_product.front(), "id");
        if (bom_id.empty()) bom_id = core::text_of(*of_product.front(), "sifra");
        plan.assigned_bom = bom_id;
    }
    // This pointer looks into the local list `boms`, so the lines are copied into the plan before
    // returning.
    const Json* bom = find_bom_by_id(boms, bom_id);
    if (!bom) return fail("bom_nije_pronadjen", "Selected BOM not found!");

    plan.order_qty = core::number_field(order, wo::PRODUCTION_QTY);
    if (!(plan.order_qty > 0.0))
        return core::on_status_line(MessageKind::error,
                                    fail("neispravna_kolicina_u_nalogu", "Invalid quantity in the work order!"));
    plan.lines = lines_of(*bom);
    if (plan.lines.empty()) return fail("bom_nema_materijala", "BOM has no materials");

    auto reqs = requirements_for(plan.lines, plan.order_qty, in.zalihe, in.cenovnik);
    if (!reqs) return reqs.error();
    plan.reqs = std::move(*reqs);
    plan.shortages = shortages_of(plan.reqs, in.zalihe);
    return plan;
}

// The offer of a plan the stock falls short of; refused when not one unit
// can be made.
core::Result<SmallerRunOffer> offer_of(const RunPlan& plan, const RunInput& in) {
    SmallerRunOffer offer;
    // The offer deals in whole units, so an order of 10.5 is offered as at most 10.
    offer.order_qty = static_cast<long long>(std::floor(plan.order_qty));
    offer.max_units = max_units_of(plan.lines, in.zalihe, in.cenovnik, offer.order_qty);
    offer.short_materials = plan.shortages;
    if (offer.max_units <= 0)
        return fail("nedovoljno_zaliha_za_zavrsetak", "Not enough stock to complete the work order.\n\n{detalji}",
                    {{"detalji", shortage_details(plan.shortages)}});
    return offer;
}

}  // namespace

// Three outcomes: a refusal when the order cannot be finished at all, an empty optional when the
// stock covers it whole, and an offer when a smaller run of at least one unit is possible.
core::Result<std::optional<SmallerRunOffer>> smaller_run_offer(const RunInput& in) {
    auto plan = plan_run(in);
    if (!plan) return plan.error();
    if (plan->shortages.empty()) return std::optional<SmallerRunOffer>{};
    auto offer = offer_of(*plan, in);
    if (!offer) return offer.error();
    return std::optional<SmallerRunOffer>{std::move(*offer)};
}

// Turns the offer into a question. An empty optional means nothing had to be asked and the whole
// order can be made; a number is the accepted smaller run.
core::Result<std::optional<long long>> ask_smaller_run_first(const RunInput& in, const AskSmallerRun& ask) {
    auto offer = smaller_run_offer(in);
    if (!offer) return offer.error();
    if (!*offer) return std::optional<long long>{};
    const auto chosen = ask ? ask(**offer) : std::nullopt;
    // A missing callback, no answer and a number outside 1 to max_units all count as declining, so
    // a returned number always fits the offer it answered.
    if (!chosen || *chosen < 1 || *chosen > (*offer)->max_units) return Failure{std::string(RUN_DECLINED), {}, ""};
    return chosen;
}

namespace {

// The quantity the run makes: the whole order when the stock covers it,
// else the smaller run answered, while the stock still allows it; the plan's
// requirements are those of that quantity.
core::Result<double> quantity_to_make(RunPlan& plan, const RunInput& in) {
    // Covered stock settles the quantity before `smaller_run` is looked at, so an earlier answer
    // is ignored once the whole order can be made.
    if (plan.shortages.empty()) return plan.order_qty;
    const auto offer = offer_of(plan, in);
    if (!offer) return offer.error();
    // The answer was given against an earlier reading of the stock. If 8 was accepted and only 6
    // can be made now, the run is refused under this key, on which finish_asking_first asks again.
    if (!in.smaller_run || *in.smaller_run < 1 || *in.smaller_run > offer->max_units)
        return fail(SMALLER_RUN_OUTDATED, "The stock changed meanwhile: at most {max_units} pcs can be finished now.",
                    {{"max_units", std::to_string(offer->max_units)}});
    const auto qty = static_cast<double>(*in.smaller_run);
    auto reqs = requirements_for(plan.lines, qty, in.zalihe, in.cenovnik);
    if (!reqs) return reqs.error();
    // draw_materials draws exactly what stands in `reqs`; leaving the whole order's needs here
    // would draw too much for the smaller run.
    plan.reqs = std::move(*reqs);
    return qty;
}

// The order's product code, else the stock key of its product name.
core::Result<std::string> finished_product_code(const RunPlan& plan, const RunInput& in) {
    std::string sifra_gp = core::text_of(*plan.order, wo::SIFRA_PROIZVODA);
    if (sifra_gp.empty()) sifra_gp = resolve_material_code(plan.product, in.zalihe, in.cenovnik).value_or("");
    if (sifra_gp.empty())
        return during_run(fail("nema_sifre_gotovog_proizvoda",
                               "The work order has no finished-product code; add the code to the price list or the "
                               "work order"));
    return sifra_gp;
}

// What one draw records: the note of the run, the day, and the context its
// history ids come from.
struct DrawNote {
    std::string napomena;
    std::string danas;
    // Held by reference, so the note must not outlive the context it was built with.
    const core::Context& ctx;
};

// One requirement drawn from the run's stock map through the engine: from
// the entry's lots, else from its stored quantity, which is recorded in the
// entry's history and revalued at its price. Whether the entry had lots;
// the refusals fail the run.
core::Result<bool> draw_requirement(stock::AdvancedFIFO& engine, Json& zalihe, const RunRequirement& r,
                                    const DrawNote& note) {
    const auto it = zalihe.find(r.sifra);
    if (it == zalihe.end() || !it->is_object())
        return during_run(fail("materijal_nije_pronadjen_u_zalihama", "Material {name} ({code}) not found in stock",
                               {{"name", r.naziv}, {"code", r.sifra}}));
    // Read before the draw, because drawing from a stored quantity opens a lot and the entry would
    // then look as if it had had lots all along.
    const bool had_lots = lot_list(*it) != nullptr;
    const double booked = core::number_field(*it, sf::KOLICINA);
    const double cena = core::number_field(*it, sf::CENA);
    // Only an entry without lots is checked here against its booked quantity; for one with lots,
    // the engine's own refusal is passed on below.
    if (!had_lots && booked + QUANTITY_TOLERANCE < r.kolicina)
        return during_run(fail("nedovoljno_zaliha_za_materijal",
                               "Not enough stock for {name}: required {potrebno}, available {dostupno}",
                               {{"name", r.naziv},
                                {"potrebno", quantity_text(r.kolicina)},
                                {"dostupno", quantity_text(booked)}}));
    // The stored quantity opens a lot, so the draw reaches the ledger.
    auto drawn = had_lots ? engine.consume_fifo_series_by_code(r.sifra, r.kolicina, note.napomena, note.danas)
                          : engine.issue_fifo_series_by_code(r.sifra, r.kolicina, cena, note.danas, note.napomena);
    if (!drawn)
        return during_run(fail("fifo_potrosnja_neuspesna", "FIFO consumption failed for {name}: {poruka}",
                               {{"name", r.naziv}, {"poruka", core::keyed_field(drawn.error())}}));
    // Looked up again by key, since the engine has worked on the map in between and the iterator
    // from before the draw is not relied on.
    Json& entry = zalihe[r.sifra];
    // Worked out from the quantity read before the draw, so the draw is subtracted once. With 10
    // booked, 4 drawn and a price of 2.5, an entry without lots is left with 6, worth 15.
    const double left = booked - r.kolicina;
    entry[key_of(sf::KOLICINA)] = left;
    if (!had_lots) {
        append_material_history(entry, {r.naziv, sf::TIP_IZLAZ, r.kolicina, note.napomena, cena, r.sifra, note.danas},
                                note.ctx);
        if (!core::je_nula(cena, QUANTITY_TOLERANCE)) entry["ukupna_vrednost"] = left * cena;
    }
    return had_lots;
}

// The code in the details is the material's; the finished product's code appears only in the text.
// The order number is added to the details only for a draw from an entry without lots.
core::LogEntry consumption_entry(const RunRequirement& r, bool had_lots, const std::string& product,
                                 const std::string& sifra_gp, const std::string& wo_number) {
    Json detalji = {{"materijal", r.naziv}, {sf::SIFRA_PROIZVODA, r.sifra}, {sf::KOLICINA, r.kolicina}};
    if (!had_lots) detalji["wo_number"] = wo_number;
    detalji["tab"] = std::string(wo::TAB);
    return {"Potrošnja BOM",
            "Potrošeno " + quantity_text(r.kolicina) + " " + r.naziv + " za proizvod: " + product + " (" + sifra_gp +
                    ")",
            std::move(detalji)};
}

// Every requirement drawn, in order, over the run's copy of the stock map,
// each logged into `change`: the map as drawn, or the first refusal (the
// copy is then dropped).
core::Result<Json> draw_materials(const RunPlan& plan, const RunInput& in, const std::string& sifra_gp,
                                  const core::Context& ctx, core::Change& change) {
    // The engine and every draw below work on this one copy, so a later requirement sees what
    // earlier ones took, and a refusal halfway leaves the loaded stock as it was.
    Json zalihe = in.zalihe.is_object() ? in.zalihe : Json::object();
    auto engine = stock::get_advanced_fifo(zalihe);
    const std::string wo_number(in.wo_number);
    const DrawNote note{"Potrošnja BOM za proizvod: " + plan.product + " (RN: " + wo_number + ")", day_of(ctx), ctx};
    for (const auto& r : plan.reqs) {
        const auto had_lots = draw_requirement(engine, zalihe, r, note);
        if (!had_lots) return had_lots.error();
        change.log(consumption_entry(r, *had_lots, plan.product, sifra_gp, wo_number));
    }
    return zalihe;
}

// The finished goods with the run's receipt, priced from the price list
// (at 0, noted in `run`, when it has no price).
Json receive_run(const RunPlan& plan, const RunInput& in, double qty, const core::Context& ctx, RunShown& run) {
    const std::string danas = day_of(ctx);
    const double cena = get_price_from_catalog(in.cenovnik, plan.product, run.sifra_proizvoda);
    // A zero, negative or NaN price counts as missing. The run still goes through, and the flag
    // travels back in the result so the caller can tell the user.
    run.price_missing = !(cena > 0.0);
    if (run.price_missing)
        std::cout << "[WARNING] Cena nije pronađena u cenovniku za " << plan.product << " (" << run.sifra_proizvoda
                  << ")\n";
    // Works on a copy of the finished goods; anything other than a list is replaced by an empty
    // one.
    Json gotovi = in.gotovi.is_array() ? in.gotovi : Json::array();
    receive_finished_goods(gotovi, run.sifra_proizvoda, plan.product, qty, run.price_missing ? 0.0 : cena, danas,
                           ctx.new_id("PROD"), ctx);
    return gotovi;
}

// The order completed, with what was really made, and the completion logged.
void complete_order(const RunPlan& plan, const RunInput& in, double qty, const core::Context& ctx,
                    core::Change& change) {
    for (std::size_t i = 0; i < in.orders.size(); ++i) {
        const Json& stored = in.orders[i];
        if (!stored.is_object() || core::text_of(stored, wo::WO_NUMBER) != in.wo_number) continue;
        // The stored order is copied and only the completion fields are changed, so its other
        // fields survive the replacement at position `i`.
        Json o = stored;
        o[key_of(wo::STATUS)] = std::string(wo::COMPLETED);
        o[key_of(wo::COMPLETED_DATE)] = iso_now(ctx);
        // Records what was made, not what was ordered: a run of 6 on an order of 10 completes the
        // order with 6.
        o[key_of(wo::COMPLETED_QTY)] = whole_if_integral(qty);
        if (!plan.assigned_bom.empty()) o[key_of(wo::BOM_ID)] = plan.assigned_bom;
        change.replace(core::DataSetId::work_orders, i, std::move(o));
        break;
    }
    const std::string wo_number(in.wo_number);
    change.log({std::string(wo::LOG_PROMENA_STATUSA), "Završena proizvodnja: " + wo_number,
                Json{{"wo_number", wo_number},
                     {"stari_status", std::string(wo::IN_PROGRESS)},
                     {"novi_status", std::string(wo::COMPLETED)},
                     {"tab", std::string(wo::TAB)}}});
}

}  // namespace

// Computes the whole finish into one Outcome and stores nothing itself. Each failure returns
// before the Outcome does, so a caller never receives a half-built change. The quantity must be
// settled before the draw, because that step may replace the requirements being drawn.
core::Result<core::Outcome<RunShown>> zavrsi_proizvodnju_over(const RunInput& in, const core::Context& ctx) {
    auto plan = plan_run(in);
    if (!plan) return plan.error();
    if (!plan->assigned_bom.empty())
        std::cout << "[AUTO-BOM] Automatski dodeljen BOM " << plan->assigned_bom << " za proizvod " << plan->product
                  << "\n";
    const auto qty = quantity_to_make(*plan, in);
    if (!qty) return qty.error();
    const auto sifra_gp = finished_product_code(*plan, in);
    if (!sifra_gp) return sifra_gp.error();

    core::Outcome<RunShown> out;
    out.shown.product = plan->product;
    // Must be set before receive_run, which reads the code from here.
    out.shown.sifra_proizvoda = *sifra_gp;
    auto zalihe = draw_materials(*plan, in, *sifra_gp, ctx, out.change);
    if (!zalihe) return zalihe.error();
    Json gotovi = receive_run(*plan, in, *qty, ctx, out.shown);
    out.change.set(core::DataSetId::zalihe, std::move(*zalihe));
    out.change.set(core::DataSetId::gotovi_proizvodi, std::move(gotovi));
    complete_order(*plan, in, *qty, ctx, out.change);
    return out;
}

namespace {

// The offer and the finish both take their input from here, so they read the same data sets and
// differ only in when they read them.
RunInput input_of(const core::Held& held, const FinishForm& form) {
    using core::DataSetId;
    return RunInput{.orders = held.get(DataSetId::work_orders),
                    .wo_number = form.wo_number,
                    .boms = held.get(DataSetId::bom),
                    .zalihe = held.get(DataSetId::zalihe),
                    .cenovnik = held.get(DataSetId::cenovnik),
                    .gotovi = held.get(DataSetId::gotovi_proizvodi),
                    .smaller_run = form.smaller_run};
}

}  // namespace

// The shape core::commit is given in finish_asking_first: form, held sets, context. The rules
// themselves stay in zavrsi_proizvodnju_over.
core::Result<core::Outcome<RunShown>> zavrsi_proizvodnju(const FinishForm& form, const core::Held& held,
                                                         const core::Context& ctx) {
    return zavrsi_proizvodnju_over(input_of(held, form), ctx);
}

// Asks, commits, and asks again as long as the commit finds the answer outdated. The loop ends on
// a stored finish, on a different failure, or when the user declines. The form is taken by value
// because each round overwrites its `smaller_run`.
core::Committed<RunShown> finish_asking_first(core::LoadedSets& sets, FinishForm form, const AskSmallerRun& ask) {
    while (true) {
        const auto answer = ask_smaller_run_first(input_of(sets, form), ask);
        // A declined run never reaches the commit; it is handed back as a refusal whose key
        // run_message_kind recognises.
        if (!answer && answer.error().key == RUN_DECLINED) {
            core::Committed<RunShown> declined;
            declined.status = answer.error();
            declined.refused = true;
            return declined;
        }
        // Any other refusal of the offer the finish gives itself, checked
        // against the sets that could not be read.
        form.smaller_run = answer ? *answer : std::nullopt;
        auto done = core::commit(sets, zavrsi_proizvodnju, form);
        // Only a refusal with this key starts another round, with an offer computed afresh; a
        // failure that is not a refusal is returned as it is.
        if (!done.refused || done.error().key != SMALLER_RUN_OUTDATED) return done;
    }
}

// The decline is recognised by key before anything else. The failure's kind matters only for those
// marked for the status line: an order not in progress gives a warning there, an order not found a
// status error.
RunMessage run_message_kind(const core::Failure& failure) {
    if (failure.key == RUN_DECLINED) return RunMessage::none;  // the user's own answer: nothing to tell
    if (!failure.on_status_line) return RunMessage::error_box;
    return failure.kind == MessageKind::warning ? RunMessage::warning : RunMessage::status_error;
}

}  // namespace vlx::production
