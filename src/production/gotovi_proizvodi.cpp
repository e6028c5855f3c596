// Production of finished goods from a bill of materials: the form checked,
// the materials drawn through the stock engine, the record received with
// its first lot; with the catalog price a production falls back on and what
// the page's status line shows.
#include "production/gotovi_proizvodi.h"

#include <algorithm>

#include "core/constants.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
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

// The codes a derived product code must avoid: the price list's and the
// finished goods'.
std::vector<std::string> codes_of(const Json& cenovnik, const Json& gotovi) {
    // Blank codes are skipped, and a list that is not an array adds nothing. A code present in
    // both lists appears twice, which does no harm to a list of codes to avoid.
    std::vector<std::string> taken;
    for (const Json* list : {&cenovnik, &gotovi}) {
        if (!list->is_array()) continue;
        for (const auto& r : *list) {
            const std::string c = core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA));
            if (!c.empty()) taken.push_back(c);
        }
    }
    return taken;
}

}  // namespace

// Looks for the code first and for the name only when no finished product has that code. The first
// match decides: a code found with price 0 returns 0 and the name is not tried. Without a match
// the result is 0, which the caller treats as no price.
double get_price_from_catalog(const Json& cenovnik, std::string_view naziv, std::string_view sifra_proizvoda) {
    if (!cenovnik.is_array()) return 0.0;
    // The price may be stored as a number or as text; text that cannot be parsed counts as 0.
    const auto price = [](const Json& item) {
        if (auto n = core::number_of(item.value(key_of(f::CENA), Json()))) return *n;
        return core::parse_decimal(core::text_of(item, f::CENA)).value_or(0.0);
    };
    const auto finished = [](const Json& item) {
        return item.is_object() && core::is_finished_product(core::text_of(item, f::TIP_PROIZVODA));
    };
    if (!sifra_proizvoda.empty())
        for (const auto& item : cenovnik)
            if (finished(item) && masterdata::code_field(item, f::SIFRA_PROIZVODA) == sifra_proizvoda)
                return price(item);
    if (!naziv.empty())
        for (const auto& item : cenovnik)
            if (finished(item) && core::text_of(item, f::NAZIV) == naziv) return price(item);
    return 0.0;
}

// Checks the form, draws the bill's materials from a copy of the stock, then builds the new
// record, the changed stock and the log entries as one outcome. The lists passed in stay
// untouched, so a failure at any step, even halfway through the draws, leaves nothing partly done.
core::Result<core::Outcome<ProductionShown>> dodaj_gotov_proizvod_over(const ProductionForm& typed, const Json& gotovi,
                                                                       const Json& zalihe_in, const Json& boms_in,
                                                                       const Json& cenovnik, const core::Context& ctx) {
    ProductionForm form = typed;
    if (auto refused = core::clean_lines({{&form.proizvod, "proizvod", "Product"},
                                          {&form.sifra, "sifra_proizvoda", "Product Code"},
                                          {&form.jedinica, "jedinica", "Unit"}}))
        return *refused;
    const std::string proizvod = core::trim_ascii(form.proizvod);
    std::string sifra = core::trim_ascii(form.sifra);
    std::string cena_text = core::trim_ascii(form.cena);
    const std::string jedinica = core::trim_ascii(form.jedinica);
    const std::string bom_text = core::trim_ascii(form.bom);
    const std::string kolicina_text = core::trim_ascii(form.kolicina);

    // An empty or zero price asks for the catalog price, put back as text with two decimals (12.5
    // becomes "12.50") so that it passes the same checks as a typed one. If the catalog has none,
    // the text stays as it was and is judged below. The lookup sees the code as typed, since a
    // missing code is derived only later.
    if (cena_text.empty() || cena_text == "0" || cena_text == "0.00") {
        const double catalog = get_price_from_catalog(cenovnik, proizvod, sifra);
        if (catalog > 0.0) cena_text = core::format_two_decimals(catalog);
    }
    if (proizvod.empty() || kolicina_text.empty() || cena_text.empty() || jedinica.empty())
        return fail("molimo_popunite_sva_obavezna_polja", "Please fill in all required fields");
    if (bom_text.empty()) return fail("molimo_izaberite_bom", "Please select Bill of Materials!");
    const core::Failure not_positive = fail("neispravni_podaci_pozitivni",
                                      "Invalid data: Quantity, price, and material quantity must be positive numbers");
    const auto kolicina = positive_quantity(kolicina_text, core::FieldLabel{"kolicina", "Quantity"}, not_positive);
    if (!kolicina) return kolicina.error();
    const auto cena = positive_quantity(cena_text, core::FieldLabel{"cena", "Price"}, not_positive);
    if (!cena) return cena.error();

    // The code is derived once the form's fields have passed, against the codes already in use in
    // both lists.
    if (sifra.empty()) {
        auto code = masterdata::get_or_create_product_code(proizvod, codes_of(cenovnik, gotovi));
        if (!code) return code.error();
        sifra = std::move(*code);
    }

    // `bom` points into this list, so the list must stay alive and unchanged as long as `bom` is
    // used.
    const Json boms = bom_list(boms_in);
    const Json* bom = find_bom_for_choice(boms, bom_text);
    if (!bom) return fail("izabrani_bom_nije_pronadjen", "Selected Bill of Materials not found!!");
    const BomChoice choice = parse_bom_choice(bom_text);

    // The draws work on this copy. `zalihe_in` keeps the stock as it was and is read again for the
    // log, after the copy has been moved away.
    Json zalihe = zalihe_in.is_object() ? zalihe_in : Json::object();
    std::vector<std::pair<std::string, double>> lines;
    const Json bom_lines = bom->contains(f::MATERIALS) && (*bom)[key_of(f::MATERIALS)].is_array()
                                   ? (*bom)[key_of(f::MATERIALS)]
                                   : Json::array();
    // The bill states quantities per unit: 2.5 of a material for 4 pieces needs 10.
    for (const auto& line : bom_lines) {
        const std::string m = core::text_of(line, f::MATERIAL);
        lines.emplace_back(m, core::number_field(line, f::QTY) * *kolicina);
    }
    // All requirements are checked before the first draw. The code below dereferences the stock
    // keys without testing them, so a material without a key must not get past this point.
    const auto reqs = requirements(lines, zalihe);
    if (const auto shortages = shortages_of(reqs, zalihe, true); !shortages.empty())
        return shortage_failure(shortages);

    const std::string napomena = "Potrošnja kroz BOM za proizvod: " + choice.product + " (količina: " +
                                 quantity_text(*kolicina) + ")";
    const std::string danas = day_of(ctx);
    // Requirements drive the draws, while the bill's own lines drive the history and the log.
    for (const auto& r : reqs) {
        Json& entry = zalihe[*r.key];
        const double entry_cena = core::number_field(entry, sf::CENA);
        auto fifo = stock::get_advanced_fifo(zalihe);
        auto drawn = fifo.issue_fifo_series_by_code(*r.key, r.potrebno, entry_cena, danas, napomena);
        if (!drawn)
            return fail("greska_pri_umanjenju_zaliha", "Error reducing inventory: {e}",
                        {{"e", core::keyed_field(drawn.error())}});
        // The entry is looked up again because the issue worked on the same stock object. The
        // lower bound of 0 keeps a rounding remainder from being stored as a negative quantity.
        Json& after = zalihe[*r.key];
        after[key_of(sf::KOLICINA)] = std::max(0.0, core::number_field(after, sf::KOLICINA) - r.potrebno);
    }
    // One history entry per BOM line, under the key its material was drawn from.
    for (const auto& [materijal, potrebno] : lines) {
        // This runs after all draws, so the price in each history entry is the one the stock entry
        // has once they are done.
        const auto key = stock_key_for(zalihe, materijal);
        Json& entry = zalihe[*key];
        append_material_history(entry, {materijal, f::TIP_IZLAZ, potrebno, napomena,
                                        core::number_field(entry, sf::CENA), *key, danas}, ctx);
    }

    // One id ties the production together: it is the record's transaction id, the id of its first
    // lot and the `proizvod_id` of the log entries.
    const std::string id = ctx.new_id(f::PREFIKS_PROIZVODNJA);
    // The record keeps the quantities per unit as the bill states them, not the amounts drawn.
    Json materijali = Json::array();
    for (const auto& line : bom_lines)
        materijali.push_back({{key_of(f::MATERIJAL), core::text_of(line, f::MATERIAL)},
                              {key_of(f::KOLICINA), core::number_field(line, f::QTY)}});
    const std::string bom_naziv = choice.product + " (v" + choice.version + ")";
    Json record = Json::object();
    record[key_of(f::TRANSACTION_ID)] = id;
    record[key_of(f::SIFRA_PROIZVODA)] = sifra;
    record[key_of(f::NAZIV)] = proizvod;
    record[key_of(f::KOLICINA)] = *kolicina;
    record[key_of(f::CENA)] = *cena;
    record[key_of(f::JEDINICA)] = jedinica;
    record[key_of(f::MATERIJALI)] = materijali;
    record[key_of(f::BOM)] = bom_naziv;
    record[key_of(f::DATUM_KREIRANJA)] = danas;
    record[key_of(f::VREME_KREIRANJA)] = time_of_day(ctx);
    // The first lot carries the full quantity at the record's price, so no part is left uncovered
    // and a later movement need not open a lot for it.
    record[key_of(f::SERIJE)] = Json::array({Json{{key_of(f::ID), id},
                                                  {key_of(f::DATUM), danas},
                                                  {key_of(f::KOLICINA), *kolicina},
                                                  {key_of(f::CENA_PO_JEDINICI), *cena},
                                                  {key_of(f::PREOSTALA_KOLICINA), *kolicina}}});

    core::Outcome<ProductionShown> out;
    // The code and price are returned as finally used, which may differ from the typed ones when
    // the code was derived or the price came from the catalog.
    out.shown = {sifra, *cena};
    core::Change& change = out.change;
    // A production is added as a record of its own; no existing record with the same code is
    // looked for here.
    append_to_list(change, DataSetId::gotovi_proizvodi, gotovi, std::move(record));
    change.set(DataSetId::zalihe, std::move(zalihe));
    change.log({std::string(f::LOG_DODAVANJE),
                core::lookup_text("dodat_gotov_proizvod", "Finished product added") + ": " + proizvod,
                {{"proizvod_id", id}, {"proizvod", proizvod}, {f::KOLICINA, *kolicina},
                 {f::CENA, *cena},     {"jedinica", jedinica}, {"materijali", materijali},
                 {f::DATUM, danas},    {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}}});
    for (const auto& [materijal, potrebno] : lines) {
        // The original stock is searched because `zalihe` has already been moved into the change.
        // A material not found by name is logged with a null code.
        const auto by_name = stock_key_by_name(zalihe_in, materijal);
        change.log({std::string(f::LOG_POTROSNJA_BOM),
                    "Potrošeno " + quantity_text(potrebno) + " " + materijal + " za proizvod: " + proizvod,
                    {{"proizvod_id", id},
                     {"proizvod", proizvod},
                     {"materijal", materijal},
                     {f::SIFRA_PROIZVODA, by_name ? Json(*by_name) : Json()},
                     {f::KOLICINA, potrebno},
                     {"bom", bom_naziv},
                     {f::DATUM, danas},
                     {"tip_operacije", std::string(f::DETALJ_POTROSNJA)},
                     {"tab", std::string(f::TAB_GOTOVI_PROIZVODI)}}});
    }
    return out;
}

// Takes the four lists from `held` and leaves the work to the function above, which can also be
// called with lists from elsewhere.
core::Result<core::Outcome<ProductionShown>> dodaj_gotov_proizvod(const ProductionForm& form, const core::Held& held,
                                                                  const core::Context& ctx) {
    return dodaj_gotov_proizvod_over(form, held.get(DataSetId::gotovi_proizvodi), held.get(DataSetId::zalihe),
                                     held.get(DataSetId::bom), held.get(DataSetId::cenovnik), ctx);
}

// Other kinds of message are left out of the status line.
bool status_line_shows(core::MessageKind kind) {
    return kind == core::MessageKind::error || kind == core::MessageKind::warning;
}

}  // namespace vlx::production
