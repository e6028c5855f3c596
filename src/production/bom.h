// Bills of materials: the record, what the page does with it as functions
// over the stored list (each save a change to commit), and how a work order
// or a production chooses one among a product's BOMs. Nothing here shows
// anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "production/operation.h"

namespace vlx::production {

// The list of a stored `bom` set: a list as it stands, a map's list under
// "items", else the map's values; anything else is empty.
Json bom_list(const Json& stored);

// One material line as readers take it: `material`, else the older `naziv`,
// else `Material`; `qty`, else `qty_per_unit`, else `Qty/unit` (0 when none
// reads as a number).
struct BomLine {
    std::string material;
    double qty = 0.0;
};
BomLine read_line(const Json& line);
std::vector<BomLine> read_lines(const Json& record);

// A line as stored.
Json make_line(std::string_view material, double qty);

// Adds a line from the page form to the form's lines. Refusals:
// `please_enter_material_and_quantity`, `quantity_must_be_positive`,
// `materijal_vec_dodat` {material} when a line of that name is there.
core::Result<Json> add_line(const Json& lines, std::string_view material_choice, std::string_view qty_text);

// The page form.
struct BomForm {
    std::string product_choice{};  // "name (code)" or a plain name
    std::string sifra{};
    std::string version{};
    std::string qty{};
    Json materials = Json::array();
    std::string loaded_id{};  // id of the record a row selection loaded, if any
};

// What the page shows of a save once stored.
struct BomShown {
    std::string sifra;  // the code used (a generated one goes into the field)
    std::string id;     // the saved record's id
};

// Save from the form: replaces the first record of the same product and
// version, keeping its `id` (work orders point at it), else appends one with
// a new id; the list is set whole, without a log entry. Refusals:
// `please_fill_all_fields_and_add_material`, `quantity_must_be_positive`,
// `sifra_vec_postoji_za_proizvod` {sifra, product} when another product's
// record carries the typed code, `sve_sifre_zauzete` when no code is free.
// Saved at the time of `ctx`, stored with milliseconds and three zeros.
core::Result<core::Outcome<BomShown>> save_from_form(const BomForm& form, const Json& bom, const Json& cenovnik,
                                                     const core::Context& ctx);

// The edit dialog's line, as its table holds it.
struct EditLine {
    std::string material{};
    std::string qty{};
};
// The dialog's starting lines: older keys read, quantities with two decimals.
std::vector<EditLine> edit_lines(const Json& record);

// A line quantity as the edit dialog's table holds it or its field has it
// typed: any number (read_typed_number: a text that reads two ways or one
// too large to store is refused naming the column); other text
// `quantity_must_be_positive`.
core::Result<double> line_quantity(std::string_view text);

struct BomEdit {
    std::string id{};
    std::string product{};
    std::string sifra{};
    std::string version{};
    std::string qty{};
    std::vector<EditLine> lines{};
};

// Saves the edit dialog into the record of its id; `id` and `created` stay.
// Refusals: `quantity_must_be_positive` (batch or a line quantity),
// `sifra_vec_postoji_za_proizvod`, `bom_nije_pronadjen`.
core::Result<core::Change> save_edit(const BomEdit& edit, const Json& bom);

// Removes the record of an id. Refusal: `select_bom_to_delete`.
core::Result<core::Change> delete_bom_by_id(const Json& bom, std::string_view id);
// Removes the record the user chose: the record of its id, or for a record
// without an id the first one equal to it. Refusal: `select_bom_to_delete`
// when it is no longer there.
core::Result<core::Change> delete_bom_record(const Json& bom, const Json& record);

// The record the user chose to delete, as the list showed it.
struct BomDeletion {
    Json record{};
};

// The page's three saves over the held list (the save's generated code also
// over the held price list), for core::commit.
core::Result<core::Outcome<BomShown>> save_bom(const BomForm& form, const core::Held& held, const core::Context& ctx);
core::Result<core::Change> izmeni_bom(const BomEdit& edit, const core::Held& held, const core::Context& ctx);
core::Result<core::Change> delete_bom(const BomDeletion& deletion, const core::Held& held, const core::Context& ctx);

// A row of the list.
struct BomRow {
    std::size_t index = 0;  // position in the list
    std::string id;
    std::string product;
    std::string sifra;
    std::string version;
    std::string materials;  // "Karton(2.5), Lepak(0.5)", or empty for none
    std::string qty;
    bool has_materials = false;
};
// The rows shown for a search term (already trimmed and lower-cased; empty
// shows all). A material without a name shows `n_a`.
std::vector<BomRow> list_rows(const Json& bom, std::string_view search_term, std::string_view n_a = "N/A");

// The form's starting values for a record a row selection loads.
BomForm form_of_record(const Json& record);

// The material choice: price-list items of a material type, "naziv (code)",
// one per name, sorted.
std::vector<std::string> material_choices(const Json& cenovnik);
// The edit dialog's choice: the naziv of every item, in list order.
std::vector<std::string> edit_material_choices(const Json& cenovnik);

// The product a record is for: `product`, else the older `naziv_proizvoda`.
std::string bom_product(const Json& bom);
// The records of a product (its name exactly, as bom_product reads it) in
// `boms`, a list as bom_list gives it, in list order.
std::vector<const Json*> boms_of_product(const Json& boms, std::string_view product);
// The first record of an id in `boms` (a list as bom_list gives it).
const Json* find_bom_by_id(const Json& boms, std::string_view id);

// A work order's BOM: the option label "v{version} (ID: {id})", or
// "(ID: {id})" for a BOM without version.
std::string bom_option_label(const Json& bom);
// The labels of the BOMs of the product field's name ("name (code)" or a
// plain name), in list order; none for an empty field.
std::vector<std::string> bom_options(const Json& boms, std::string_view product_field);
// The id after "ID:" in an option, trimmed, trailing ")" removed.
std::string bom_id_of_option(std::string_view option);
// The option an order form shows chosen: the first one naming the order's
// BOM id ("ID: {bom_id}" in its text), else the only one, else the one
// equal to `shown` (what the form showed before), else none.
std::optional<std::size_t> chosen_bom_option(const std::vector<std::string>& options, std::string_view bom_id,
                                             std::string_view shown);

// A production's BOM, chosen by its label "Box A (v1.0, kod: 200001)": the
// product name, then the version and the code where the record has them.
std::string bom_choice_label(const Json& bom, std::string_view product);
// The labels of the BOMs of a product (names compared trimmed), in list
// order, named as `product`.
std::vector<std::string> bom_choices_of_product(const Json& boms, std::string_view product);
// The labels of every BOM naming its product, each once, in list order.
std::vector<std::string> bom_choices(const Json& boms);
// Product, version and code read from a label "Box A (v1.0, kod: 123456)".
struct BomChoice {
    std::string product;
    std::string version;
    std::string sifra;
};
BomChoice parse_bom_choice(std::string_view text);
// The BOM with that product, version and code, else the first of the
// product; `boms` a list as bom_list gives it.
const Json* find_bom_for_choice(const Json& boms, std::string_view choice_text);
// The BOM a finished-goods record was made from (its `bom` text "Box A
// (v1.0)" and name); `boms` a list as bom_list gives it.
const Json* find_bom_of_record(const Json& boms, const Json& record);

}  // namespace vlx::production
