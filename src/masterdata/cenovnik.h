// What the price-list page does, without widgets: the price-list item's
// fields, reading a typed price, the add with its checks, the rows as the
// table shows them, the search, the edit and the delete, the three code
// tools, and the activity-log entries. Each operation returns its change
// (the items it appended, replaced or kept, and its log entry) with what the
// page shows, or the Failure that refused it; the page stores it through
// core::commit.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/messages.h"
#include "masterdata/record_fields.h"

namespace vlx::masterdata {

// The fields of a price-list item as the table shows them, in column order;
// the form and the edit dialog show the typed ones. An item stores them in
// this order, the day it was added in datum_dodavanja, then its transaction
// id; the log details carry the typed ones. The price is read as a number,
// the others as trimmed texts, and name, price and unit may not be blank.
inline constexpr const char* FILL_REQUIRED_FIELDS = "Please fill all required fields";
inline constexpr auto PRICE_LIST_FIELDS = std::to_array<RecordField>({
    {.key = fields::SIFRA_PROIZVODA, .label_key = "product_code_6_digits", .label_fallback = "Product Code (6 digits)",
     .chars = 30, .column_width = 200},
    {.key = fields::NAZIV, .label_key = "name", .label_fallback = "Name", .chars = 40, .column_width = 250,
     .blank_refusal = FILL_REQUIRED_FIELDS},
    {.key = fields::CENA, .label_key = "price", .label_fallback = "Price", .chars = 30, .column_width = 130,
     .kind = FieldKind::numeric, .blank_refusal = FILL_REQUIRED_FIELDS},
    {.key = fields::JEDINICA, .label_key = "unit", .label_fallback = "Unit", .chars = 15, .column_width = 100,
     .blank_refusal = FILL_REQUIRED_FIELDS},
    {.key = fields::TIP_PROIZVODA, .label_key = "tip_proizvoda", .label_fallback = "Product Type", .chars = 20,
     .column_width = 200},
    {.key = fields::DATUM_DODAVANJA, .label_key = "date", .label_fallback = "Date", .column_width = 130},
});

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

// An item as a table row shows it: the text of each field of
// PRICE_LIST_FIELDS as stored, but the code "N/A" without one and an
// all-digit code padded to six unless asked not to, the price with two
// decimals (a stored value that is no number as it stands), the type its
// type_label.
struct MaterialRow {
    TypedFields shown;
    std::string stored_tip;  // the type as stored; "Material" without one

    const std::string& operator[](std::string_view key) const { return shown[key]; }
};
MaterialRow material_row(const Json& item, bool pad_code = true);

// Places in `cenovnik` of the items the search shows: those where the term,
// trimmed and lower-cased, is part of the code as stored, the name, the
// price in its shortest form ("12.5", "1200.0"), the unit or the shown type,
// all lower-cased. An empty term shows every item.
std::vector<std::size_t> filter_table(const Json& cenovnik, std::string_view search);

// --- Add ------------------------------------------------------------------

// The typed fields of the page's form or of the edit dialog, as typed; the
// type is the stored type the type field holds (its item's data). The edit
// does not read the code.
struct MaterialForm : TypedFields {
    using TypedFields::TypedFields;
};
// The form the edit dialog opens with: the row's typed fields as it shows
// them, the type as stored.
MaterialForm material_form(const MaterialRow& row);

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

// The item appended to the held list, with its log entry; without a code,
// the next one clear of the held price list and finished goods; its day and
// transaction id ("CEN") from `ctx`. Refused: a text field holding a control
// character (`kontrolni_znak`); a missing name, price or unit
// (`error_fill_required_fields`); a price that does not read or is negative
// (`error_invalid_price` {e}, but `broj_prevelik` and `broj_dvosmislen` as
// the reader of typed amounts words them); a code that loosely matches an
// item's code (`error_product_code_exists` {sifra}).
core::Result<MaterialOutcome> dodaj_materijal(const MaterialForm& form, const core::Held& held,
                                              const core::Context& ctx);
// The same over a literal list, its next code from `next_code`.
core::Result<MaterialOutcome> material_added(const MaterialForm& form, const Json& cenovnik,
                                             const CodeSource& next_code, std::string_view datum,
                                             std::string_view transaction_id);

// --- Edit and delete ------------------------------------------------------

// The edit of the item of a row to what the dialog holds.
struct MaterialEdit {
    MaterialRow row;
    MaterialForm form;
};
// Gives the first held item whose code loosely matches the row's its new
// name, price, unit and type, in its place. While the type field still
// holds the item's stored type that type stays ("Gotov proizvod", "Usluga"
// from older versions); else stored_type of the one chosen. Refused as the
// add refuses its fields (a price as the reader words it), and with
// `error_material_not_found` {sifra} when no item has the row's code.
core::Result<MaterialOutcome> izmeni_materijal(const MaterialEdit& edit, const core::Held& held,
                                               const core::Context& ctx);
core::Result<MaterialOutcome> material_edited(const Json& cenovnik, const MaterialEdit& edit);

// The deletion of the items of a row's code.
struct MaterialDeletion {
    MaterialRow row;
};
// Removes every held item whose code loosely matches the row's.
core::Result<MaterialOutcome> obrisi_materijal(const MaterialDeletion& deletion, const core::Held& held,
                                               const core::Context& ctx);
MaterialOutcome material_deleted(const Json& cenovnik, const MaterialRow& row);

// --- Code tools -----------------------------------------------------------

// What the page shows of a code tool: its status-line message, and whether
// it changed the list (which the page then draws again).
struct ToolShown {
    StatusMessage message;
    bool changed = false;
};
// The tools over the stored list: each sets the list anew when it changed
// anything, and says what it did.
// Gives every item without a code the lowest free one; refused with
// `all_product_codes_used` when none is free.
core::Result<core::Outcome<ToolShown>> azuriraj_sifre_proizvoda(const Json& stored);
// Keeps the first item of each code (sifra_proizvoda, else sifra, compared
// exactly as stored) and every item without one.
core::Outcome<ToolShown> ocisti_duplikate(const Json& stored);
// Pads every all-digit sifra_proizvoda to six, as text.
core::Outcome<ToolShown> formatiraj_sifre(const Json& stored);

enum class CodeTool { azuriraj_sifre_proizvoda, ocisti_duplikate, formatiraj_sifre };
// The tool over the held list, as core::commit runs it. Refused with
// `all_product_codes_used` when codes are to be given and none is free.
core::Result<core::Outcome<ToolShown>> apply_code_tool(const CodeTool& tool, const core::Held& held,
                                                       const core::Context& ctx);
// Applies the tool to the list `sets` holds (its holder reads it first when
// it moved) and commits the list through `sets` when it changed (applied
// again to the current list when another workstation stored one meanwhile);
// `sets` then holds the stored list. A list that cannot be read is left alone. Refused,
// not changed, when the tool or the store refuses: with the tool's own key
// (`error_updating_codes`, `error_cleaning_duplicates`,
// `error_formatting_codes`), the reason in {e}.
core::Result<ToolShown> run_code_tool(CodeTool tool, core::LoadedSets& sets);

// --- Generate code --------------------------------------------------------

struct GeneratedCode {
    std::string code;
    std::string message;  // "{generated_unique_code}: {CODE}"
};
// Refused with `warning_enter_product_name` while the name is blank.
core::Result<GeneratedCode> generate_product_code_auto(std::string_view naziv, const CodeSource& next_code);

}  // namespace vlx::masterdata
