// Deletion of a finished-goods record: the guards that keep a record other
// documents use, and the return of its materials to stock as inflow lots.
#include "production/gotovi_proizvodi.h"

#include <optional>

#include "core/text.h"
#include "core/text_lookup.h"
#include "masterdata/product_refs.h"
#include "production/production_fields.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"

namespace vlx::production {

using core::DataSetId;
using core::fail;
using core::key_of;
namespace f = fields;
namespace sf = stock::fields;

namespace {

// Shared by the lookup in plan_deletion and by the index check before the erase, so both report a
// missing record in the same way.
core::Failure record_not_found() { return fail("proizvod_nije_pronadjen_tx", "Product not found (check code/tx id)."); }

}  // namespace

// Finds the record first, then asks the delivery notes and the work orders, and only then works
// out the returns. The order decides which message the user sees when several reasons apply.
// Nothing is changed here; the plan carries only the record's position, its quantity and the
// materials to give back.
core::Result<DeletionPlan> plan_deletion(const DeletionRow& row, const Json& gotovi, const core::LoadResult& otpremnice,
                                         const core::LoadResult& work_orders) {
    const std::string code = core::trim_ascii(row.sifra);
    const std::string name = core::lower_unicode(core::trim_ascii(row.naziv));
    static const Json none = Json::array();
    const Json& list = gotovi.is_array() ? gotovi : none;
    std::optional<std::size_t> found;
    // The first record that matches on any one of code, name or identity wins, and the search
    // stops there. An empty code, name or identity is left out of the match, since otherwise it
    // would equal every record that lacks that field.
    for (std::size_t i = 0; i < list.size() && !found; ++i) {
        const Json& r = list[i];
        if (!r.is_object()) continue;
        const bool by_code =
                !code.empty() && (core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA)) == code ||
                                  core::trim_ascii(masterdata::code_field(r, f::SIFRA)) == code);
        const std::string naziv = core::text_of(r, f::NAZIV);
        // The row may show the name without the marker the record carries, so both forms are
        // compared. The marker goes before the trim: "Sto (gotov proizvod)" becomes "Sto " and
        // then "sto", which matches a row named "Sto".
        const bool by_name = !name.empty() &&
                             (core::lower_unicode(core::trim_ascii(naziv)) == name ||
                              core::lower_unicode(core::trim_ascii(replace_all(replace_all(naziv, "(gotov proizvod)"),
                                                                 "(Gotov proizvod)"))) == name);
        const bool by_id = !row.identity.empty() && (core::text_of(r, f::TRANSACTION_ID) == row.identity ||
                                                     core::text_of(r, f::ID) == row.identity);
        if (by_code || by_name || by_id) found = i;
    }
    if (!found) return record_not_found();

    // A guard that cannot read its data counts as "in use".
    const auto used_in_notes = fail("proizvod_se_koristi_u_otpremnici_ne_moze_brisanje",
                                    "Product is used in delivery note, cannot delete");
    if (!otpremnice.ok) return used_in_notes;
    if (otpremnice.data.is_array())
        for (const auto& note : otpremnice.data) {
            if (!note.is_object()) continue;
            const auto stavke = note.find(sf::STAVKE);
            if (stavke == note.end() || !stavke->is_array()) continue;
            for (const auto& s : *stavke)
                if (s.is_object() && masterdata::code_field(s, f::SIFRA_PROIZVODA) == row.sifra) return used_in_notes;
        }
    const auto used_in_wo =
            fail("proizvod_se_koristi_u_wo_ne_moze_brisanje", "Product is used in work order, cannot delete");
    if (!work_orders.ok) return used_in_wo;
    if (work_orders.data.is_array())
        for (const auto& wo : work_orders.data)
            if (wo.is_object() && masterdata::code_field(wo, f::SIFRA_PROIZVODA) == row.sifra) return used_in_wo;

    const Json& record = list[*found];
    const auto lines = record.find(f::MATERIJALI);
    // A record without material lines is refused, so a plan that is handed out has at least one
    // return.
    if (lines == record.end() || !lines->is_array() || lines->empty())
        return fail("proizvod_nema_materijale", "Product has no materials");
    DeletionPlan plan;
    plan.index = *found;
    plan.kolicina = core::number_field(record, f::KOLICINA, 1.0);
    // Line quantities are per unit of product, so they are multiplied by the record's quantity: a
    // line of 2.5 on a record of 4 gives back 10.
    for (const auto& line : *lines)
        plan.returns.push_back({core::text_of(line, f::MATERIJAL), core::number_field(line, f::KOLICINA) * plan.kolicina});
    return plan;
}

// Works on copies of both lists and hands them back in the Change, so a failure halfway through
// the returns leaves the caller's data as it was. The plan must come from the same list that is
// passed in, because the record is found again by position alone.
core::Result<core::Change> obrisi_gotov_proizvod_over(const DeletionPlan& plan, const DeletionRow& row,
                                                      const Json& gotovi, const Json& zalihe_in,
                                                      const std::vector<std::string>& taken_codes,
                                                      const core::Context& ctx) {
    Json list = gotovi.is_array() ? gotovi : Json::array();
    // Guards the erase below, which needs a position inside the list.
    if (plan.index >= list.size()) return record_not_found();
    Json zalihe = zalihe_in.is_object() ? zalihe_in : Json::object();
    const std::string danas = day_of(ctx);
    const std::string napomena_lota =
            "Vraćeno iz brisanog proizvoda: " + row.naziv + " (količina: " + quantity_text(plan.kolicina) + ")";
    const std::string napomena_istorije =
            core::lookup_text("vraceno_iz_brisanog_products", "Returned from deleted product") + ": " + row.naziv + " (" +
            core::lookup_text("kolicina", "Quantity") + ": " + quantity_text(plan.kolicina) + ")";

    Json vraceni = Json::array();
    for (const auto& r : plan.returns) {
        std::string key;
        double stara = 0.0;
        double cena = 0.0;
        // Quantity and price are read from the working copy, so two lines of the same material add
        // up. With 10 in stock and returns of 4 and 6, the first line writes 14 and the second
        // starts from 14 and writes 20.
        if (const auto found = stock_key_by_name(zalihe, r.materijal)) {
            key = *found;
            stara = core::number_field(zalihe[key], sf::KOLICINA);
            cena = core::number_field(zalihe[key], sf::CENA);
        } else if (!r.materijal.empty()) {
            // A material no longer in stock gets a new entry under a fresh code. The keys of the
            // working copy join the price list's codes on each pass, so entries created earlier in
            // this loop count as taken too and two new materials cannot share a code.
            std::vector<std::string> taken = taken_codes;
            for (auto it = zalihe.begin(); it != zalihe.end(); ++it) taken.push_back(it.key());
            auto code = masterdata::generate_product_code(taken);
            if (!code) return code.error();
            key = std::move(*code);
            Json entry = Json::object();
            entry[key_of(sf::NAZIV_MATERIJALA)] = r.materijal;
            // The entry starts at zero because the returned quantity is added below, by the same
            // steps as for a material already in stock.
            entry[key_of(sf::KOLICINA)] = 0.0;
            entry[key_of(sf::JEDINICA)] = "kom";
            entry[key_of(sf::CENA)] = 0.0;
            entry[key_of(sf::ISTORIJA)] = Json::array();
            entry[key_of(sf::SERIJE)] = Json::array();
            zalihe[key] = std::move(entry);
        } else {
            // Without a stock match or a name there is nothing to book the line under, so it is
            // left out of stock, history and log.
            continue;
        }
        // A zero return opens no lot, yet it still gets its history entry and its place in the
        // log.
        if (r.vraceno > 0.0) {
            // The engine first opens an entry without lots with its booked
            // quantity, so the booked quantity is raised after the lot.
            auto fifo = stock::get_advanced_fifo(zalihe);
            fifo.add_fifo_series_by_code(key, r.materijal, r.vraceno, cena, danas, sf::ULAZ, napomena_lota);
        }
        Json& entry = zalihe[key];
        // The total is set from the quantity read before the lot was added, not from what the
        // entry holds now, so the result does not depend on what the engine did to the booked
        // figure.
        entry[key_of(sf::KOLICINA)] = stara + r.vraceno;
        append_material_history(entry, {r.materijal, f::TIP_ULAZ, r.vraceno, napomena_istorije, cena, key, danas}, ctx);
        // Kept for the activity log, which is written only after all returns have succeeded.
        vraceni.push_back({{"materijal", r.materijal},
                           {"sifra", key},
                           {"stara", stara},
                           {"nova", stara + r.vraceno},
                           {"vraceno", r.vraceno}});
    }
    // Later records move up by one place, so a plan serves for one deletion only.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(plan.index));

    core::Change change;
    // Stock is part of the change only if some line was booked; otherwise the data set is left out
    // rather than rewritten unchanged.
    if (!vraceni.empty()) change.set(DataSetId::zalihe, std::move(zalihe));
    change.set(DataSetId::gotovi_proizvodi, std::move(list));
    change.log({std::string(f::LOG_BRISANJE),
                core::lookup_text("obrisan_gotov_proizvod", "Finished product deleted") + ": " + row.naziv,
                {{"proizvod", row.naziv},
                 {"kolicina_products", plan.kolicina},
                 {"vraceni_materijali", vraceni},
                 {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}}});
    // One log entry per returned material follows the entry for the product, with the quantities
    // before and after taken from the list gathered above.
    for (const auto& v : vraceni)
        change.log({std::string(f::LOG_VRACANJE_BOM),
                    "Vraćeno " + quantity_text(v["vraceno"].get<double>()) + " " + v["materijal"].get<std::string>() +
                            " iz brisanog proizvoda: " + row.naziv,
                    {{"proizvod", row.naziv},
                     {"materijal", v["materijal"]},
                     {f::SIFRA_PROIZVODA, v["sifra"]},
                     {f::KOLICINA, v["vraceno"]},
                     {"stara_kolicina", v["stara"]},
                     {"nova_kolicina", v["nova"]},
                     {f::DATUM, danas},
                     {"tip_operacije", std::string(f::DETALJ_VRACANJE)},
                     {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}}});
    return change;
}

core::Result<core::Change> obrisi_gotov_proizvod(const DeletionRow& row, const core::Held& held,
                                                 const core::Context& ctx) {
    // Passes the read status along with the data, so a set that failed to load reaches the guards
    // as a failure and blocks the deletion instead of looking like an empty list.
    const auto read = [&](DataSetId id) { return core::LoadResult{held.get(id), held.read_ok(id), {}}; };
    const Json& gotovi = held.get(DataSetId::gotovi_proizvodi);
    const auto plan = plan_deletion(row, gotovi, read(DataSetId::otpremnice), read(DataSetId::work_orders));
    if (!plan) return plan.error();
    // The same gotovi reference goes to both steps, which keeps the planned position valid.
    return obrisi_gotov_proizvod_over(*plan, row, gotovi, held.get(DataSetId::zalihe),
                                      masterdata::get_all_product_codes(held.get(DataSetId::cenovnik)), ctx);
}

}  // namespace vlx::production
