/*
 * Answers product and stock questions from the held data sets and decides whether booked stock
 * covers a bill of materials. Two local searches do the matching: an exact comparison on one
 * field, and a wider one that falls back from code to name to part of a name. The BOM check chains
 * the helpers: the wider search finds a material in the price list, the code found there leads to
 * the stock entry, and the summed needs are then split into covered and missing. No state is kept
 * between calls, and records are handed back as copies.
 */
#include "stock/inventory_logic_standard.h"

#include <iostream>
#include <stdexcept>

#include <QString>

#include "core/json.h"
#include "core/numbers.h"
#include "core/result.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "stock/stock_fields.h"

namespace vlx::stock {

namespace f = fields;

namespace {

using core::key_of;

// The value must be a JSON string equal byte for byte. A code stored as the number 123456 does not
// match the text "123456", and the type test has to come before get_ref, which throws on another
// type.
bool string_field_is(const Json& record, std::string_view key, std::string_view value) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() && it->get_ref<const std::string&>() == value;
}

// List order decides between duplicates: the first match wins. A set that is no array gives
// nothing, and elements that are no objects are passed over.
std::optional<Json> first_where(const Json& list, std::string_view key, std::string_view value) {
    if (!list.is_array()) return std::nullopt;
    for (const auto& record : list)
        if (record.is_object() && string_field_is(record, key, value)) return record;
    return std::nullopt;
}

// Only the search term is trimmed, not the stored code or name, so a record whose name has a
// trailing blank misses the exact passes and can still be found by the partial one.
std::optional<Json> search_in(const Json& list, std::string_view search_term) {
    const std::string term = core::trim_ascii(search_term);
    if (term.empty() || !list.is_array()) return std::nullopt;
    // The passes run one after another over the whole list, so a code match at the end of the list
    // beats a name match at its start.
    for (const auto& record : list)
        if (record.is_object() && string_field_is(record, f::SIFRA_PROIZVODA, term)) {
            std::cout << "✅ Found by code: " << term << std::endl;
            return record;
        }
    for (const auto& record : list)
        if (record.is_object() && string_field_is(record, f::NAZIV, term)) {
            std::cout << "✅ Found by exact name: " << term << std::endl;
            return record;
        }
    const std::string lowered = core::lower_unicode(term);
    // The first record that fits wins, not the closest one. The test works both ways: the term
    // "m8" finds "Vijak M8", and so does the longer term "vijak m8 crni", because the name is
    // contained in it.
    for (const auto& record : list) {
        if (!record.is_object()) continue;
        const std::string name = core::lower_unicode(core::text_of(record, f::NAZIV));
        // An empty name is contained in every term; it names nothing.
        if (name.empty()) continue;
        if (name.find(lowered) != std::string::npos || lowered.find(name) != std::string::npos) {
            std::cout << "✅ Found by partial name: " << term << " → " << core::text_of(record, f::NAZIV) << std::endl;
            return record;
        }
    }
    std::cout << "❌ Product not found: " << term << std::endl;
    return std::nullopt;
}

// Here the stock set is an object keyed by product code, unlike the lists searched above. An
// absent entry, an absent or null quantity and an unreadable one all count as 0; only the
// unreadable one is logged.
double quantity_in(const Json& zalihe, std::string_view product_code) {
    if (!zalihe.is_object()) return 0.0;
    const auto entry = zalihe.find(product_code);
    if (entry == zalihe.end() || !entry->is_object()) return 0.0;
    const auto kolicina = entry->find(f::KOLICINA);
    if (kolicina == entry->end() || kolicina->is_null()) return 0.0;
    if (const auto value = core::number_of(*kolicina)) return *value;
    std::cout << "Error in get_inventory_quantity: kolicina of " << product_code << " is no number" << std::endl;
    return 0.0;
}

// Numbers in the check's messages: whole quantities as integers, others in
// their shortest decimal form.
std::string message_number(double value, bool whole) {
    // The cast drops any fraction, so `whole` may be set only for values known to be integers.
    if (whole) return std::to_string(static_cast<long long>(value));
    return core::quantity_text(value);
}

}  // namespace

std::optional<Json> InventoryStandardLogic::get_product_by_code(const core::LoadedSets& held,
                                                                std::string_view product_code,
                                                                core::DataSetId data_source) {
    return first_where(held.get(data_source), f::SIFRA_PROIZVODA, product_code);
}

std::optional<Json> InventoryStandardLogic::get_product_by_name(const core::LoadedSets& held,
                                                                std::string_view product_name,
                                                                core::DataSetId data_source) {
    return first_where(held.get(data_source), f::NAZIV, product_name);
}

double InventoryStandardLogic::get_inventory_quantity(const core::LoadedSets& held, std::string_view product_code) {
    return quantity_in(held.get(core::DataSetId::zalihe), product_code);
}

std::optional<Json> InventoryStandardLogic::search_product_universal(const core::LoadedSets& held,
                                                                     std::string_view search_term,
                                                                     core::DataSetId data_source) {
    // A blank term is answered before the data set is fetched.
    if (core::trim_ascii(search_term).empty()) return std::nullopt;
    return search_in(held.get(data_source), search_term);
}

std::string InventoryStandardLogic::get_product_display_name(const core::LoadedSets& held,
                                                             std::string_view product_code,
                                                             core::DataSetId data_source) {
    const std::string code(product_code);
    const auto record = get_product_by_code(held, product_code, data_source);
    // An unknown product still shows its code, so the user can tell which one is meant. The "name
    // (code)" shape is the one parse_dropdown_selection takes apart again.
    if (!record) return core::lookup_text("nepoznato", "Unknown") + " (" + code + ")";
    return core::text_of(*record, f::NAZIV, core::lookup_text("nepoznato", "Unknown")) + " (" +
           core::text_of(*record, f::SIFRA_PROIZVODA, code) + ")";
}

// Text such as "Vijak (123456)" gives the name "Vijak" and the code "123456" without a lookup, so
// the code need not exist in the price list. Other text goes through the wider search.
ProductChoice InventoryStandardLogic::parse_dropdown_selection(const core::LoadedSets& held,
                                                              std::string_view selection) {
    const std::string text = core::trim_ascii(selection);
    if (text.empty()) return {};
    const auto open = text.find(" (");
    if (open != std::string::npos && text.back() == ')') {
        ProductChoice choice;
        choice.naziv = core::trim_ascii(std::string_view(text).substr(0, open));
        std::string rest = text.substr(open + 2);
        // Anything from a second " (" onwards is cut off, and the loop below then removes the
        // closing brackets from what remains.
        const auto next = rest.find(" (");
        if (next != std::string::npos) rest.resize(next);
        std::string code;
        for (const char c : rest)
            if (c != ')') code.push_back(c);
        choice.sifra_proizvoda = core::trim_ascii(code);
        return choice;
    }
    const auto record = search_in(held.get(core::DataSetId::cenovnik), text);
    // Unmatched text is kept as the name with an empty code, so an empty `sifra_proizvoda` tells
    // the caller that no product was found.
    if (!record) return {text, {}};
    return {core::text_of(*record, f::NAZIV, text), core::text_of(*record, f::SIFRA_PROIZVODA)};
}

Json BomCheck::to_json() const {
    Json lines = Json::array();
    for (const auto& line : details) {
        Json row = Json::object();
        row[key_of(f::BOM_MATERIAL)] = line.material;
        row["code"] = line.code;
        row["required"] = line.required;
        row["available"] = line.available;
        // The flag picks the key, not the sign of the difference. A missing line with 100 required
        // and 80 available gets a shortage of 20 and no surplus key.
        if (line.covered) row["surplus"] = line.available - line.required;
        else row["shortage"] = line.required - line.available;
        lines.push_back(std::move(row));
    }
    return Json{{"valid", valid}, {"message", core::field_text(message)}, {"details", std::move(lines)}};
}

BomCheck InventoryStandardLogic::validate_bom_materials_inventory(const core::LoadedSets& held, const Json& bom,
                                                                  long long production_qty) {
    BomCheck check;
    const Json* materials = bom.is_object() ? core::first_present(bom, {f::BOM_MATERIALS}) : nullptr;
    // A BOM that is no object, has no material list or has an empty one passes as valid, with a
    // message and no details.
    if (!materials || !materials->is_array() || materials->empty()) {
        check.valid = true;
        check.message = core::keyed_field("bom_bez_materijala", "No materials in BOM");
        return check;
    }
    try {
        const Json& cenovnik = held.get(core::DataSetId::cenovnik);
        const Json& zalihe = held.get(core::DataSetId::zalihe);
        std::vector<BomMaterialLine> lines;
        for (const auto& line : *materials) {
            // One malformed line ends the whole check through the handler below, since a partial
            // sum could pass for full coverage.
            if (!line.is_object()) throw std::runtime_error("a BOM line is no record");
            std::string material;
            if (const Json* name = core::first_present(line, {f::BOM_MATERIAL_OLD, f::BOM_MATERIAL}))
                material = name->is_string() ? name->get<std::string>() : name->dump();
            const Json* qty = core::first_present(line, {f::BOM_QTY, f::BOM_QTY_PER_UNIT, f::BOM_QTY_UNIT});
            double per_unit = 0.0;
            bool whole = true;
            // A line without a quantity needs 0 and counts as whole. One that is present but
            // unreadable is an error, so it is never taken for 0.
            if (qty) {
                const auto value = core::number_of(*qty);
                if (!value) throw std::runtime_error("quantity per unit of " + material + " is no number");
                per_unit = *value;
                whole = qty->is_number_integer();
            }
            const auto product = search_in(cenovnik, material);
            const std::string code = product ? core::text_of(*product, f::SIFRA_PROIZVODA) : std::string(f::NOT_FOUND);
            const double required = per_unit * production_qty;
            // Lines of one product draw on the same stock.
            auto same = lines.end();
            // Unmatched materials all share the code NOT_FOUND, so they are told apart by name;
            // comparing codes alone would merge unrelated ones. Merging as it goes leaves at most
            // one entry to find. Two lines of one product, at 2 and 3 per unit for 10 units,
            // become one entry requiring 50.
            for (auto it = lines.begin(); it != lines.end(); ++it)
                if (product ? it->code == code : (it->code == f::NOT_FOUND && it->material == material)) same = it;
            if (same != lines.end()) {
                same->required += required;
                // One fractional quantity makes the whole sum print as a decimal.
                same->required_whole = same->required_whole && whole;
                continue;
            }
            BomMaterialLine entry;
            entry.material = material;
            entry.code = code;
            entry.required = required;
            entry.required_whole = whole;
            entry.available = product ? quantity_in(zalihe, code) : 0.0;
            // Without a product the available amount is exactly 0, so it can be printed as an
            // integer.
            entry.available_whole = !product;
            lines.push_back(std::move(entry));
        }
        std::vector<BomMaterialLine> missing, covered;
        for (auto& line : lines) {
            // Coverage is judged after all lines are merged, because two lines may each fit the
            // stock while their sum does not. A material without a product is never covered, even
            // when it needs 0.
            line.covered = line.code != f::NOT_FOUND &&
                           !core::vece_od(line.required, line.available, core::QUANTITY_TOLERANCE);
            (line.covered ? covered : missing).push_back(line);
        }
        if (!missing.empty()) {
            check.valid = false;
            Json short_lines = Json::array();
            // The message names at most three materials to stay short, while `details` carries
            // them all: with five missing, three are worded and five returned.
            for (std::size_t i = 0; i < missing.size() && i < 3; ++i)
                short_lines.push_back(core::keyed_field(
                        "bom_materijal_nedostaje", "{material}: potrebno {required}, dostupno {available}",
                        {{"material", missing[i].material},
                         {"required", message_number(missing[i].required, missing[i].required_whole)},
                         {"available", message_number(missing[i].available, missing[i].available_whole)}}));
            check.message = core::keyed_field("nedovoljno_materijala", "Nedovoljno materijala:\n{stavke}",
                                              {{"stavke", core::keyed_lines(std::move(short_lines))}});
            check.details = std::move(missing);
        } else {
            check.valid = true;
            check.message = core::keyed_field("dovoljno_materijala_za_proizvodnju",
                                              "Dovoljno materijala za proizvodnju {kolicina} kom",
                                              {{"kolicina", std::to_string(production_qty)}});
            check.details = std::move(covered);
        }
    } catch (const std::exception& e) {
        std::cout << "Error in validate_bom_materials_inventory: " << e.what() << std::endl;
        // Starting afresh drops whatever was filled in before the failure, so an error reads as
        // not valid with no details, and the message carries the reason.
        check = BomCheck{};
        check.message = core::keyed_field("greska_pri_validaciji", "Greška pri validaciji: {e}", {{"e", std::string(e.what())}});
    }
    return check;
}

}  // namespace vlx::stock
