// Materials of finished goods in the stock map: finding entries by name,
// summing what BOM lines need, the shortages and their message, and the
// history entry of a material's draw or return.
#include "production/material_stock.h"

#include <algorithm>

#include "core/numbers.h"
#include "core/text.h"
#include "core/utils.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
#include "production/production_fields.h"
#include "production/production_text.h"
#include "stock/stock_fields.h"

namespace vlx::production {

using core::QUANTITY_TOLERANCE;
using core::key_of;
namespace f = fields;
namespace sf = stock::fields;

namespace {

// One line per material, each a text of its own key with its fields,
// worded where the refusal is shown.
Json shortage_lines(const std::vector<Shortage>& shortages) {
    Json lines = Json::array();
    for (const auto& s : shortages)
        lines.push_back(core::keyed_field("manjak_materijala", "• {materijal}: Required: {potrebno}, Available: {dostupno}",
                                          {{"materijal", s.materijal},
                                           {"potrebno", core::format_two_decimals(s.potrebno)},
                                           {"dostupno", core::format_two_decimals(s.dostupno)}}));
    return core::keyed_lines(std::move(lines));
}

// Product names by price-list code, the first item of a code winning.
Json price_list_names(const Json& cenovnik) {
    Json names = Json::object();
    if (!cenovnik.is_array()) return names;
    for (const auto& item : cenovnik) {
        const std::string code = masterdata::code_field(item, f::SIFRA_PROIZVODA);
        const std::string naziv = core::text_of(item, f::NAZIV);
        // Items without a code or a name are passed over before the code is claimed, so a nameless
        // first item for A1 does not keep a later named A1 from giving the name.
        if (!code.empty() && !naziv.empty() && !names.contains(code)) names[code] = naziv;
    }
    return names;
}

}  // namespace

std::optional<std::string> stock_key_by_name(const Json& zalihe, std::string_view naziv) {
    if (!zalihe.is_object()) return std::nullopt;
    for (auto it = zalihe.begin(); it != zalihe.end(); ++it) {
        // ISTORIJA_MAPE is a key of the map that is no material entry, so it is passed over even
        // when its value is an object.
        if (it.key() == sf::ISTORIJA_MAPE || !it->is_object()) continue;
        if (core::text_of(*it, sf::NAZIV_MATERIJALA) == naziv) return it.key();
    }
    return std::nullopt;
}

std::optional<std::string> stock_key_for(const Json& zalihe, std::string_view naziv) {
    // An entry that carries the name beats one whose key is the name; the keys are tried once no
    // entry is named so.
    if (auto key = stock_key_by_name(zalihe, naziv)) return key;
    if (!zalihe.is_object()) return std::nullopt;
    const auto is_entry = [&](const std::string& k) {
        const auto it = zalihe.find(k);
        return k != sf::ISTORIJA_MAPE && it != zalihe.end() && it->is_object();
    };
    const std::string name(naziv);
    if (is_entry(name)) return name;
    // The suffix is tried both ways: "Lepak" finds the key "Lepak (Materijal)", and "Lepak
    // (Materijal)" finds the key "Lepak".
    if (is_entry(name + std::string(f::MATERIJAL_SUFFIX))) return name + std::string(f::MATERIJAL_SUFFIX);
    if (name.ends_with(f::MATERIJAL_SUFFIX)) {
        const std::string plain = name.substr(0, name.size() - f::MATERIJAL_SUFFIX.size());
        if (is_entry(plain)) return plain;
    }
    return std::nullopt;
}

std::vector<Requirement> requirements(const std::vector<std::pair<std::string, double>>& lines, const Json& zalihe) {
    std::vector<Requirement> out;
    for (const auto& [materijal, potrebno] : lines) {
        const auto key = stock_key_for(zalihe, materijal);
        // Keys are compared, not names: lines of 3 and 4 that lead to the same entry become one
        // requirement of 7 under the first line's name. Checked apart, both would pass against a
        // stock of 5 that does not cover them together. A line without a key is not merged, even
        // with another of the same name.
        auto same = key ? std::find_if(out.begin(), out.end(), [&](const Requirement& r) { return r.key == key; })
                        : out.end();
        if (same != out.end())
            same->potrebno += potrebno;
        else
            out.push_back({key, materijal, potrebno});
    }
    return out;
}

std::vector<Shortage> shortages_of(const std::vector<Requirement>& reqs, const Json& zalihe, bool missing_is_short) {
    std::vector<Shortage> out;
    for (const auto& r : reqs) {
        // `reqs` must come from requirements() over this same map, since at() expects the key to
        // be there.
        const double dostupno = r.key ? core::number_field(zalihe.at(*r.key), sf::KOLICINA) : 0.0;
        if ((missing_is_short && !r.key) || core::vece_od(r.potrebno, dostupno, QUANTITY_TOLERANCE))
            out.push_back({r.materijal, r.potrebno, dostupno});
    }
    return out;
}

core::Failure shortage_failure(const std::vector<Shortage>& shortages) {
    return core::fail("nema_dovoljno_zaliha_za_materijale",
                      "Insufficient stock for the following materials:\n\n{stavke}",
                      {{"stavke", shortage_lines(shortages)}});
}

std::pair<bool, std::vector<Shortage>> proveri_zalihe_za_izmenu(std::string_view stari_proizvod, double povecanje,
                                                                const Json& gotovi, const Json& boms_in,
                                                                const Json& zalihe_in, const Json& cenovnik) {
    const Json boms = bom_list(boms_in);
    const Json* bom = nullptr;
    const Json* record = nullptr;
    if (gotovi.is_array()) {
        const auto found = std::find_if(gotovi.begin(), gotovi.end(), [&](const Json& r) {
            return r.is_object() && core::text_of(r, f::NAZIV) == stari_proizvod;
        });
        if (found != gotovi.end()) record = &*found;
    }
    if (record) {
        bom = find_bom_of_record(boms, *record);
    } else {
        // Without a record, the product name minus its suffix stands in as a record of one field,
        // so a BOM can still be looked for.
        const std::string name = replace_all(std::string(stari_proizvod), f::GOTOV_PROIZVOD_SUFFIX);
        bom = find_bom_of_record(boms, Json{{key_of(f::NAZIV), name}});
    }
    if (!bom) return {true, {}};
    static const Json no_stock = Json::object();
    // The empty map is static so that the reference stays valid; with it every material counts as
    // having 0 available.
    const Json& zalihe = zalihe_in.is_object() ? zalihe_in : no_stock;
    const Json names = price_list_names(cenovnik);
    std::vector<std::pair<std::string, double>> lines;
    for (const auto& line : read_lines(*bom)) {
        // A line's material is tried as a price-list code and turned into its name, because the
        // stock is searched by name; text that is no known code is used as it is. A line quantity
        // of 2.5 with an increase of 4 needs 10.
        const auto named = names.find(line.material);
        lines.emplace_back(named != names.end() ? named->get<std::string>() : line.material, line.qty * povecanje);
    }
    auto shortages = shortages_of(requirements(lines, zalihe), zalihe, false);
    // empty() is evaluated before the pair takes over the vector, so the flag tells of the full
    // list.
    return {shortages.empty(), std::move(shortages)};
}

void append_material_history(Json& entry, const MaterialHistory& h, const core::Context& ctx) {
    Json line = Json::object();
    line[key_of(f::ID)] = ctx.new_id(f::PREFIKS_BOM);
    // The date is the caller's and the time the context's, so a movement dated to another day
    // still carries the time it was booked.
    line[key_of(f::DATUM)] = std::string(h.datum);
    line[key_of(f::VREME)] = time_of_day(ctx);
    line[key_of(f::MATERIJAL)] = std::string(h.materijal);
    line[key_of(f::TIP)] = std::string(h.tip);
    line[key_of(f::KOLICINA)] = h.kolicina;
    line[key_of(f::NAPOMENA)] = std::string(h.napomena);
    line[key_of(f::CENA_PO_JEDINICI)] = h.cena;
    line[key_of(f::SIFRA_PROIZVODA)] = std::string(h.sifra);
    auto it = entry.find(sf::ISTORIJA);
    // A missing history, or one that is no list, is replaced by an empty list. The push below
    // looks the list up again by key, because `it` may be the end iterator here.
    if (it == entry.end() || !it->is_array()) entry[key_of(sf::ISTORIJA)] = Json::array();
    entry[key_of(sf::ISTORIJA)].push_back(std::move(line));
}

}  // namespace vlx::production
