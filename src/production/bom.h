// Bills of materials: the record, and what the page does with it, as
// functions over the stored list, and those as the owner of the loaded
// sets runs them. Nothing here shows anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"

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
    std::string product_choice;  // "name (code)" or a plain name
    std::string sifra;
    std::string version;
    std::string qty;
    Json materials = Json::array();
    std::string loaded_id;  // id of the record a row selection loaded, if any
};

struct BomSave {
    Json bom;           // the whole list to store
    std::string sifra;  // the code used (a generated one goes into the field)
    std::string id;     // the saved record's id
};

// Save from the form: replaces the first record of the same product and
// version, keeping its `id` (work orders point at it), else appends one with
// a new id. Refusals: `please_fill_all_fields_and_add_material`,
// `quantity_must_be_positive`, `sifra_vec_postoji_za_proizvod` {sifra,
// product} when another product's record carries the typed code,
// `sve_sifre_zauzete` when no code is free.
core::Result<BomSave> save_from_form(const BomForm& form, Json bom, const Json& cenovnik, std::string_view now);

// The edit dialog's line, as its table holds it.
struct EditLine {
    std::string material;
    std::string qty;
};
// The dialog's starting lines: older keys read, quantities with two decimals.
std::vector<EditLine> edit_lines(const Json& record);

struct BomEdit {
    std::string id;
    std::string product;
    std::string sifra;
    std::string version;
    std::string qty;
    std::vector<EditLine> lines;
};

// Saves the edit dialog into the record of its id; `id` and `created` stay.
// Refusals: `quantity_must_be_positive` (batch or a line quantity),
// `sifra_vec_postoji_za_proizvod`, `bom_nije_pronadjen`.
core::Result<Json> save_edit(const BomEdit& edit, Json bom);

// Removes the record of an id. Refusal: `select_bom_to_delete`.
core::Result<Json> delete_bom(Json bom, std::string_view id);

// The page's three saves as the owner runs them (core::LoadedSets::run):
// each computed over the held list (the save's generated code also over the
// held price list) and computed again over the current list when another
// workstation stored one meanwhile. No log entries. `done` gets the save of
// the last computation without its list (code and id).
core::Operation bom_save_operation(BomForm form, std::string now, BomSave* done);
core::Operation bom_edit_operation(BomEdit edit);
// Removes the record the user chose: the record of its id, or for a record
// without an id the first one equal to it. Refusal: `select_bom_to_delete`
// when it is no longer there.
core::Operation bom_deletion_operation(Json record);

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

// A fresh record id.
std::string new_bom_id();

}  // namespace vlx::production
