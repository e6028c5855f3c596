// What the price-list page does, without widgets: reading a typed price,
// the add with its checks, the rows as the table shows them, the search,
// the edit and the delete, the three code tools, and the activity-log
// entries. Each operation takes a list and returns its change (the items it
// appended, replaced or kept, and its log entry) with what the page shows,
// or the Failure that refused it; the page stores the change through
// core::commit.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "masterdata/messages.h"

namespace vlx::masterdata {

// A price as text. Blank text gives 0.0; a number is read by the decimal rule
// of the program ("12,50" is 12.5, "1,250" is 1250.0); any other text is
// refused with `error_price_must_be_number`, never read as 0.0; a price too large
// to store is refused with `broj_prevelik`. The add and the edit read what is
// typed by the reader of every typed amount, which refuses a text that reads
// two ways ("2,350") with `broj_dvosmislen`.
core::Result<double> safe_float_convert(std::string_view price_str);

// --- Types and rows -------------------------------------------------------

// The type stored for one chosen in a type field: "Finished goods" for
// exactly that, "Material" for anything else. A type field holds stored
// values (its items' data), never a label to compare.
std::string stored_type(std::string_view chosen);
// The text the table shows for an item's type: the label of "Material" (also
// for an item without a type) and of "Finished goods", any other value as
// stored.
std::string type_label(const Json& item);

// An item as a table row shows it.
struct MaterialRow {
    std::string sifra;     // "N/A" without a code; an all-digit code padded to six unless asked not to
    std::string naziv;
    std::string cena;      // two decimals; a stored value that is no number as it stands
    std::string jedinica;
    std::string tip;       // type_label
    std::string datum;
    std::string stored_tip;  // the type as stored; "Material" without one
};
MaterialRow material_row(const Json& item, bool pad_code = true);

// Places in `cenovnik` of the items the search shows: those where the term,
// trimmed and lower-cased, is part of the code as stored, the name, the
// price in its shortest form ("12.5", "1200.0"), the unit or the shown type,
// all lower-cased. An empty term shows every item.
std::vector<std::size_t> filter_table(const Json& cenovnik, std::string_view search);

// --- Add ------------------------------------------------------------------

// The form of the page or of the edit dialog, as typed.
struct MaterialForm {
    std::string naziv;
    std::string sifra;  // not read by the edit
    std::string cena;
    std::string jedinica;
    std::string tip;    // the stored type the type field holds (its item's data)
};

struct MaterialCheck {
    bool valid = true;
    std::string message;
};
// The advisory check of the add: an empty name or unit, a price not above 0,
// or a name already in `cenovnik` in any letter case is not valid.
MaterialCheck validate_material_before_add(std::string_view naziv, double cena, std::string_view jedinica,
                                           const Json& cenovnik);

// The next code for an add without one (_generate_unique_code_local).
using CodeSource = std::function<std::string()>;

// What the page shows once a change is stored: the status-line message, and
// the advisory check's message when an add failed it.
struct MaterialShown {
    std::string message;  // "{material} '{NAME}' {successfully_added}" (updated, deleted)
    std::optional<std::string> warning;
};
using MaterialOutcome = core::Outcome<MaterialShown>;

// The item appended to the list, with its log entry. Refused: a missing
// name, price or unit; a price that does not read or is negative; a code
// that loosely matches an item's code.
core::Result<MaterialOutcome> dodaj_materijal(const MaterialForm& form, const Json& cenovnik,
                                              const CodeSource& next_code, std::string_view datum,
                                              std::string_view transaction_id);

// --- Edit and delete ------------------------------------------------------

// Gives the first item whose code loosely matches the row's its new name,
// price, unit and type, in its place. While the type field still holds the
// item's stored type that type stays ("Gotov proizvod", "Usluga" from older
// versions); else stored_type of the one chosen. Refused: a missing name, price or unit; a price that does not
// read or is negative; no item with the row's code.
core::Result<MaterialOutcome> izmeni_materijal(const Json& cenovnik, const MaterialRow& row, const MaterialForm& form);

// Removes every item whose code loosely matches the row's.
MaterialOutcome obrisi_materijal(const Json& cenovnik, const MaterialRow& row);

// The three over the held list, their form bound, as core::commit runs
// them. The add's next code keeps clear of the held price list and
// finished goods.
// The day and the transaction id of an addition come from `ctx`.
using MaterialOperation =
        std::function<core::Result<MaterialOutcome>(const core::LoadedSets& held, const core::Context& ctx)>;
MaterialOperation material_add_operation(MaterialForm form);
MaterialOperation material_edit_operation(MaterialRow row, MaterialForm form);
MaterialOperation material_deletion_operation(MaterialRow row);

// --- Code tools -----------------------------------------------------------

// What the page shows of a code tool: its status-line message, and whether
// it changed the list (which the page then draws again).
struct ToolShown {
    StatusMessage message;
    bool changed = false;
};
// The tools over the stored list: each sets the list anew when it changed
// anything, and says what it did.
// Gives every item without a code the lowest free one.
core::Outcome<ToolShown> azuriraj_sifre_proizvoda(const Json& stored);
// Keeps the first item of each code (sifra_proizvoda, else sifra, compared
// exactly as stored) and every item without one.
core::Outcome<ToolShown> ocisti_duplikate(const Json& stored);
// Pads every all-digit sifra_proizvoda to six, as text.
core::Outcome<ToolShown> formatiraj_sifre(const Json& stored);

enum class CodeTool { azuriraj_sifre_proizvoda, ocisti_duplikate, formatiraj_sifre };
core::Outcome<ToolShown> apply_code_tool(CodeTool tool, const Json& stored);
// Applies the tool to the list `sets` holds (its holder reads it first when
// it moved) and commits the list through `sets` when it changed (applied again to the
// current list when another workstation stored one meanwhile); `sets` then
// holds the stored list. A list that cannot be read is left alone; a read
// or save that fails gives the tool's error message, not changed.
ToolShown run_code_tool(CodeTool tool, core::LoadedSets& sets);

// --- Generate code --------------------------------------------------------

struct GeneratedCode {
    std::string code;
    std::string message;  // "{generated_unique_code}: {CODE}"
};
// Refused with `warning_enter_product_name` while the name is blank.
core::Result<GeneratedCode> generate_product_code_auto(std::string_view naziv, const CodeSource& next_code);

}  // namespace vlx::masterdata
