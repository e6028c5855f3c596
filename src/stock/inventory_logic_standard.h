// Stock lookups over the held data sets, and the check whether the stock
// of materials covers a bill of materials for a production quantity. Every
// operation reads what it needs from the sets the owner holds and writes
// nothing; none throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"

namespace vlx::stock {

// A product choice parsed into name and code.
struct ProductChoice {
    std::string naziv;
    std::string sifra_proizvoda;
};

// One material of a bill of materials, its lines taken together.
struct BomMaterialLine {
    std::string material;     // the name of its first line
    std::string code;         // the product code found, or "NOT_FOUND"
    double required = 0.0;    // quantity per unit x production quantity, summed over its lines
    double available = 0.0;   // booked stock quantity of the code; 0 when not found
    bool covered = false;     // available >= required
    bool required_whole = true;   // printed as a whole number (integer quantities per unit)
    bool available_whole = false; // printed as a whole number (no product found)
};

struct BomCheck {
    bool valid = false;
    // What the check found, a keyed field (core::keyed_field) worded where
    // it is shown: a refusal's reason when not valid.
    Json message;
    // The missing materials when not valid, else the covered ones.
    std::vector<BomMaterialLine> details;

    // {valid, message, details: [{material, code, required, available,
    // surplus | shortage}]}.
    Json to_json() const;
};

class InventoryStandardLogic {
public:
    InventoryStandardLogic() = delete;

    // First record of the list data set whose `sifra_proizvoda` is exactly the code.
    static std::optional<Json> get_product_by_code(const core::LoadedSets& held, std::string_view product_code,
                                                   core::DataSetId data_source = core::DataSetId::cenovnik);
    // First record whose `naziv` is exactly the name (case counts).
    static std::optional<Json> get_product_by_name(const core::LoadedSets& held, std::string_view product_name,
                                                   core::DataSetId data_source = core::DataSetId::cenovnik);
    // The stored `kolicina` of the stock entry under the code; 0 when there
    // is none or it is no number.
    static double get_inventory_quantity(const core::LoadedSets& held, std::string_view product_code);
    // By code, then by exact name, then by a name containing the term or
    // contained in it (lower-cased); an item without a name never matches.
    static std::optional<Json> search_product_universal(const core::LoadedSets& held, std::string_view search_term,
                                                        core::DataSetId data_source = core::DataSetId::cenovnik);
    // "{naziv} ({sifra_proizvoda})" of the product of that code;
    // "{nepoznato} ({code})" when there is none.
    static std::string get_product_display_name(const core::LoadedSets& held, std::string_view product_code,
                                                core::DataSetId data_source = core::DataSetId::cenovnik);
    // "Name (code)" split at the first " ("; other text looked up by the
    // universal search in the price list.
    static ProductChoice parse_dropdown_selection(const core::LoadedSets& held, std::string_view selection);
    // Whether the booked stock covers the BOM's materials for the quantity.
    // Lines of one material are added up before they are compared, since
    // they draw on the same stock.
    static BomCheck validate_bom_materials_inventory(const core::LoadedSets& held, const Json& bom,
                                                     long long production_qty);
};

}  // namespace vlx::stock
