// The production run of a work order: starting marks a planned order as in
// progress; finishing explodes the order's BOM into material requirements,
// tests the stock (offering a smaller run when it falls short), draws the
// materials through the one stock engine, receives the finished goods as a
// lot of the product's record priced from the price list, and completes the
// order. Finishing returns one change of every set it touches with its log
// entries, committed all or nothing. The question of a smaller run is asked
// before the finish is computed and its answer handed to it, so nothing here
// shows anything and nothing waits for the user while a commit runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "production/gotovi_proizvodi.h"
#include "production/operation.h"
#include "production/work_orders.h"

namespace vlx::production {

// The stock key of a material name: the first stock entry ("istorija"
// aside) whose `naziv_materijala` is exactly the name, else the price-list
// code of that code or name (case ignored), else nothing.
std::optional<std::string> resolve_material_code(std::string_view material_name, const Json& zalihe,
                                                 const Json& cenovnik);

// What the run may count on for a key: 0 without an entry; for an entry
// with lots the larger of its remaining quantities and its booked
// `kolicina`; else its booked `kolicina`.
double available_quantity_for_code(std::string_view code, const Json& zalihe);

// One material the run needs, in BOM order.
struct RunRequirement {
    std::string sifra;  // stock key
    std::string naziv;  // material name (the key when the line has none)
    double kolicina = 0.0;
};

// What the stock allows when it does not cover the whole order.
struct SmallerRunOffer {
    long long order_qty = 0;      // the order's quantity, whole
    long long max_units = 0;      // at most this many can be made now (1 or more)
    std::vector<Shortage> short_materials;
};

// The user's answer to an offer: a quantity from 1 to `max_units`, or
// nothing to stop the run.
using AskSmallerRun = std::function<std::optional<long long>(const SmallerRunOffer&)>;

// The refusal key of a run the user stopped at the offer: nothing to show.
inline constexpr std::string_view RUN_DECLINED = "run_declined";
// The refusal key of a finish whose stock no longer allows what was chosen
// (the whole order, or the smaller run answered) {max_units}.
inline constexpr std::string_view SMALLER_RUN_OUTDATED = "manja_kolicina_vise_ne_odgovara";

// What a finish works over: the page's orders and BOMs, and the stock map,
// price list and finished goods as freshly read.
struct RunInput {
    const Json& orders;
    std::string_view wo_number;
    const Json& boms;
    const Json& zalihe;
    const Json& cenovnik;
    const Json& gotovi;
    // The quantity chosen at a smaller-run offer; nothing: the whole order.
    std::optional<long long> smaller_run = std::nullopt;
};

// What the page hands a finish: the order and the answer to the
// smaller-run offer shown before (nothing: the whole order).
struct FinishForm {
    std::string wo_number{};
    std::optional<long long> smaller_run{};
};

// What the page shows of a finished run: a receipt at 0 warns, naming the
// product and its code.
struct RunShown {
    std::string product;
    std::string sifra_proizvoda;  // of the finished product
    bool price_missing = false;   // received at 0
};

// Start: "Planned" -> "In Progress" at the time of `ctx`, logged.
core::Result<core::Change> zapocni_proizvodnju_over(const Json& orders, std::string_view wo_number,
                                                    const core::Context& ctx);
// The same over the held orders.
core::Result<core::Change> zapocni_proizvodnju(const WorkOrderChoice& choice, const core::Held& held,
                                               const core::Context& ctx);

// The offer to make when the stock does not cover the whole order; nothing
// when it does. Refused as the finish is before its draw, and with
// `nedovoljno_zaliha_za_zavrsetak` {detalji} when not one unit can be made.
core::Result<std::optional<SmallerRunOffer>> smaller_run_offer(const RunInput& input);

// The offer of the input asked through `ask`: the quantity to hand the
// finish (nothing: the whole order). RUN_DECLINED when the user stops or
// answers outside the offer; the offer's own refusals as they are.
core::Result<std::optional<long long>> ask_smaller_run_first(const RunInput& input, const AskSmallerRun& ask);

// Finish of the order carrying the number. Refusals before the draw:
// `radni_nalog_nije_pronadjen`, `mozete_zavrsiti_samo_u_toku`,
// `nema_bom_za_proizvod`, `odaberite_bom_pre_zavrsetka`,
// `bom_nije_pronadjen`, `neispravna_kolicina_u_nalogu`,
// `bom_nema_materijala`, `materijal_nema_sifru` {name},
// `nedovoljno_zaliha_za_zavrsetak` {detalji}, SMALLER_RUN_OUTDATED when the
// stock falls short and the input's smaller run is missing or above what it
// allows. When the stock covers the whole order, the whole order is made
// whatever the input's smaller run. Refusals of the draw and the product
// code come as `greska_tokom_zavrsetka` {e}. A shortage is tested with
// core::QUANTITY_TOLERANCE. Sets zalihe and gotovi_proizvodi, replaces the
// order in work_orders (an order without a BOM is given the only one of its
// product); logs one consumption per requirement and the completion. The
// order keeps its `production_qty`; `completed_qty` is what was made,
// `completed_date` the time of `ctx`.
core::Result<core::Outcome<RunShown>> zavrsi_proizvodnju_over(const RunInput& input, const core::Context& ctx);

// The finish of the form over the held orders, BOMs, stock map, price list
// and finished goods, for core::commit.
core::Result<core::Outcome<RunShown>> zavrsi_proizvodnju(const FinishForm& form, const core::Held& held,
                                                         const core::Context& ctx);

// A finish as the page runs it: the smaller-run offer made from the held
// sets and answered through `ask` while nothing is being computed, then the
// finish committed with the answer. When another workstation's change
// meanwhile leaves the answer outside what the stock allows, the offer is
// made again from the sets as now read. A declined offer is refused with
// RUN_DECLINED and nothing is computed for storing.
core::Committed<RunShown> finish_asking_first(core::LoadedSets& sets, FinishForm form, const AskSmallerRun& ask);

// Where the page shows a refusal of the run, as the refusal says: nothing
// for the user's own declining, the status line in the refusal's kind for
// the ones made on_status_line, an error box for every other (a store's
// failure too).
enum class RunMessage { none, warning, status_error, error_box };
RunMessage run_message_kind(const core::Failure& failure);

}  // namespace vlx::production
