/*
 * Turns what a user does with the price list into a change of the stored list, a log entry and a
 * message. Adding, editing and deleting work on the held data and return an outcome without saving
 * it; run_code_tool is the one that commits, after passing the held list to one of three code
 * tools. PRICE_LIST_FIELDS steers the checks, the table rows, the stored items and the log
 * details, so these stay in step when a field is added. Codes are compared loosely when adding,
 * editing or deleting, but exactly when duplicates are cleaned.
 */
#include "masterdata/cenovnik.h"

#include <iostream>
#include <set>

#include "core/data_sets.h"
#include "core/form_text.h"
#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/product_refs.h"
#include "masterdata/record_helpers.h"

namespace vlx::masterdata {
namespace {

using core::all_ascii_digits;
using core::MessageKind;
using detail::has_field;
using core::lower_unicode;

constexpr auto CENOVNIK = core::DataSetId::cenovnik;
// A named object, so ocisti_duplikate can bind a reference to either it or the stored list without
// copying the list.
const Json EMPTY_LIST = Json::array();

// The labels are functions, not constants, so the text is looked up at each use and follows a
// change of language.
std::string material_label() { return core::lookup_text("material", "Material"); }
std::string finished_label() { return core::lookup_text("finished_product", "Finished Product"); }
std::string page_name() { return core::lookup_text("price_list", "Price List"); }

// "{material} '{NAME}' {done}"
std::string material_message(std::string_view name, const std::string& done) {
    return material_label() + " '" + std::string(name) + "' " + done;
}

// An item with a code that loosely matches `code`; an item without a code
// matches nothing.
bool has_code_like(const Json& item, std::string_view code) {
    // One test decides which item an add collides with, an edit changes and a delete removes, so
    // changing it changes all three.
    return has_field(item, fields::SIFRA_PROIZVODA) && codes_match_loose(code_field(item, fields::SIFRA_PROIZVODA), code);
}

core::Failure price_not_a_number(std::string_view price_str) {
    return core::Failure{"error_price_must_be_number", Json{{"value", std::string(price_str)}}, "Price must be a number"};
}

// A price as the form and the edit dialog read it: a blank one is 0.0, a
// text that reads two ways or a price too large to store is refused naming
// the field, any other text that is no number as safe_float_convert refuses it.
core::Result<double> typed_price(std::string_view price_str) {
    // A failure here is a refusal by the reader itself and passes through unchanged. An empty or
    // an invalid text is a successful read that still has to be sorted out below.
    const auto input = core::read_typed_number(price_str, core::FieldLabel{"price", "Price"});
    if (!input) return input.error();
    if (input->is_empty()) return 0.0;
    if (input->is_invalid()) return price_not_a_number(price_str);
    return input->value;
}

// The typed fields the add and the edit both read, as stored: each text
// field cleaned and trimmed, each number read as a typed price; refused as
// the add says. `price_refusal` words the refusal of a price.
core::Result<Json> checked_fields(MaterialForm form,
                                  const std::function<core::Failure(const core::Failure&)>& price_refusal) {
    // Works on its own copy of the form, so the caller's texts stay as typed.
    if (auto refused = clean_typed(PRICE_LIST_FIELDS, form)) return *refused;
    // All required fields are checked before a number is read, so a blank field is reported ahead
    // of a bad price. With several blank ones, the first in field order gives the refusal.
    for (const RecordField& f : PRICE_LIST_FIELDS)
        if (f.required() && core::trim_ascii(form[f.key]).empty())
            return core::Failure{"error_fill_required_fields", Json::object(), f.blank_refusal};
    Json checked = Json::object();
    for (const RecordField& f : PRICE_LIST_FIELDS) {
        if (!f.typed()) continue;
        const std::string text = core::trim_ascii(form[f.key]);
        if (f.kind == FieldKind::text) {
            checked[std::string(f.key)] = text;
            continue;
        }
        auto price = typed_price(text);
        // These two name their field already.
        if (!price && (price.error().key == "broj_prevelik" || price.error().key == "broj_dvosmislen"))
            return price.error();
        // The caller chooses the wording: for "abc" the add wraps the cause as "Invalid price:
        // ...", while the edit passes it on as it is.
        if (!price) return price_refusal(price.error());
        // Zero passes, so a blank price read as 0.0 gets through here; the add then gives a
        // warning for it.
        if (*price < 0.0)
            return price_refusal(
                    core::Failure{"error_price_must_be_positive", Json::object(), "Price must be positive"});
        checked[std::string(f.key)] = *price;
    }
    return checked;
}

// The typed fields of `checked` for the log details, with `extra` after.
Json typed_details(const Json& checked, Json extra) {
    // at() throws when a typed field is missing from `checked`, so callers put in the code and the
    // type before they log.
    Json details = Json::object();
    for (const RecordField& f : PRICE_LIST_FIELDS)
        if (f.typed()) details[std::string(f.key)] = checked.at(std::string(f.key));
    for (auto& [key, value] : extra.items()) details[key] = std::move(value);
    return details;
}

// The tool's refusal, the refusal behind it in {e}, worded where it is shown.
core::Failure tool_failure(CodeTool tool, const core::Failure& cause) {
    const Json e{{"e", core::keyed_field(cause)}};
    // The formatting tool leaves the switch for the last return. Without a default, a compiler can
    // warn when a tool is added to the enum and not handled here.
    switch (tool) {
        case CodeTool::azuriraj_sifre_proizvoda:
            return core::Failure{"error_updating_codes", e, "Error updating codes: {e}"};
        case CodeTool::ocisti_duplikate:
            return core::Failure{"error_cleaning_duplicates", e, "Error cleaning duplicates: {e}"};
        case CodeTool::formatiraj_sifre:
            break;
    }
    return core::Failure{"error_formatting_codes", e, "Error formatting codes: {e}"};
}

// A tool's outcome: the list set anew when it gives one, and its message.
core::Outcome<ToolShown> tool_shown(StatusMessage message, std::optional<Json> list = std::nullopt) {
    core::Outcome<ToolShown> outcome;
    // Whether a list was given is noted before the list is moved out below. Without one the change
    // stays empty, so a tool that found nothing to do rewrites nothing.
    outcome.shown = {std::move(message), list.has_value()};
    if (list) outcome.change.set(CENOVNIK, std::move(*list));
    return outcome;
}

}  // namespace

// Blank gives 0.0. The size limit is tested last, because the value means something only once the
// text has proved to be a number.
core::Result<double> safe_float_convert(std::string_view price_str) {
    const auto input = core::read_decimal(price_str);
    if (input.is_empty()) return 0.0;
    if (input.is_invalid()) return price_not_a_number(price_str);
    if (!core::fits_stored_amount(input.value)) return core::too_large_number(core::FieldLabel{"price", "Price"});
    return input.value;
}

// Everything except finished goods becomes material, including an empty or unknown type. An edit
// that must keep an unknown type therefore has to go round this function.
std::string stored_type(std::string_view chosen) {
    if (chosen == fields::TIP_FINISHED_GOODS) return std::string(fields::TIP_FINISHED_GOODS);
    return std::string(fields::TIP_MATERIAL);
}

// An item without a type is labelled as material, and a type that is neither of the two is shown
// as stored.
std::string type_label(const Json& item) {
    const std::string tip = core::text_of(item, fields::TIP_PROIZVODA, fields::TIP_MATERIAL);
    if (tip == fields::TIP_MATERIAL) return material_label();
    if (tip == fields::TIP_FINISHED_GOODS) return finished_label();
    return tip;
}

// Makes the texts of one table row. A missing number shows as 0.00, but a numeric field that holds
// something other than a number shows its stored text, so a bad price stays visible.
MaterialRow material_row(const Json& item, bool pad_code_text) {
    MaterialRow row;
    row.shown.reserve(PRICE_LIST_FIELDS.size());
    for (const RecordField& f : PRICE_LIST_FIELDS) {
        std::string shown;
        if (f.key == fields::SIFRA_PROIZVODA) {
            // Padding touches codes made of digits alone: "123" is shown as "000123", while
            // "AB-12" stays as it is.
            shown = has_field(item, f.key) ? code_field(item, f.key) : std::string("N/A");
            if (pad_code_text && all_ascii_digits(shown)) shown = pad_code(shown);
        } else if (f.key == fields::TIP_PROIZVODA) {
            shown = type_label(item);
        } else if (const Json* number = core::first_present(item, {f.key});
                   f.kind == FieldKind::numeric && (!number || number->is_number())) {
            shown = core::format_two_decimals(number ? number->get<double>() : 0.0);
        } else {
            shown = core::text_of(item, f.key);
        }
        row.shown.set(f.key, std::move(shown));
    }
    // The type cell above holds a translated label. The stored value is kept beside it, because
    // the edit compares and saves stored types, not labels.
    row.stored_tip = core::text_of(item, fields::TIP_PROIZVODA, fields::TIP_MATERIAL);
    return row;
}

MaterialForm material_form(const MaterialRow& row) {
    MaterialForm form;
    for (const RecordField& f : PRICE_LIST_FIELDS)
        if (f.typed()) form.set(f.key, row[f.key]);
    // Set after the loop, so that the stored type replaces any label copied from the row.
    form.set(fields::TIP_PROIZVODA, row.stored_tip);
    return form;
}

// Returns positions in the stored list, not rows. Entries that are not objects are skipped, so
// with an object, a null and an object an empty search gives 0 and 2.
std::vector<std::size_t> filter_table(const Json& cenovnik, std::string_view search) {
    std::vector<std::size_t> shown;
    if (!cenovnik.is_array()) return shown;
    const std::string term = lower_unicode(core::trim_ascii(search));
    for (std::size_t i = 0; i < cenovnik.size(); ++i) {
        const Json& item = cenovnik[i];
        if (!item.is_object()) continue;
        if (term.empty()) {
            shown.push_back(i);
            continue;
        }
        const Json* cena = core::first_present(item, {fields::CENA});
        // The price is searched as format_float writes it, while the table cell comes from
        // format_two_decimals, so the two texts can differ.
        const std::string price = cena && cena->is_number() ? core::format_float(cena->get<double>())
                                                            : core::text_of(item, fields::CENA);
        // The type is matched by its label, so the user can search for the word shown in the
        // table.
        for (const std::string& text : {code_field(item, fields::SIFRA_PROIZVODA), core::text_of(item, fields::NAZIV),
                                        price, core::text_of(item, fields::JEDINICA), type_label(item)}) {
            if (lower_unicode(text).find(term) != std::string::npos) {
                shown.push_back(i);
                // One matching field is enough; without the break an item could be listed several
                // times.
                break;
            }
        }
    }
    return shown;
}

// Gives the first objection in this order: blank fields, price, name already present. The add
// treats the result as a warning, not as a refusal.
MaterialCheck validate_material_before_add(std::string_view naziv, double cena, std::string_view jedinica,
                                           const Json& cenovnik) {
    if (naziv.empty() || jedinica.empty())
        return {false, core::lookup_text("error_all_fields_are_required", "All fields are required")};
    // Written as a negation so that a NaN, which fails every comparison, is caught too.
    if (!(cena > 0.0)) return {false, core::lookup_text("error_price_must_be_positive", "Price must be positive")};
    if (cenovnik.is_array()) {
        // Names are compared without regard to case but are not trimmed here; the add passes a
        // name that is trimmed already.
        const std::string wanted = lower_unicode(naziv);
        for (const auto& item : cenovnik) {
            if (item.is_object() && lower_unicode(core::text_of(item, fields::NAZIV)) == wanted)
                return {false, core::lookup_text("error_material", "Material") + " '" + std::string(naziv) + "' " +
                                   core::lookup_text("already_exists_in_price_list", "already exists in the price list")};
        }
    }
    return {true, core::lookup_text("validation_successful", "Validation successful")};
}

// Checks the fields, settles the code, then builds the item and its log entry. A refusal returns
// before any change exists.
core::Result<MaterialOutcome> material_added(const MaterialForm& form, const Json& cenovnik,
                                             const CodeSource& next_code, std::string_view datum,
                                             std::string_view transaction_id) {
    // The type is chosen, not typed: it is stored as one of the two.
    MaterialForm typed = form;
    typed.set(fields::TIP_PROIZVODA, {});
    auto checked = checked_fields(std::move(typed), [](const core::Failure& why) {
        return core::Failure{"error_invalid_price", Json{{"e", core::keyed_field(why)}}, "Invalid price: {e}"};
    });
    if (!checked) return checked.error();
    Json& values = *checked;
    const std::string naziv = values.at(std::string(fields::NAZIV));
    // Read from the original form, since the working copy had its type blanked and was moved away.
    values[std::string(fields::TIP_PROIZVODA)] = stored_type(form[fields::TIP_PROIZVODA]);

    std::string sifra = values.at(std::string(fields::SIFRA_PROIZVODA));
    // A new code is asked for when none was typed, and not before the other fields have passed.
    if (sifra.empty()) sifra = next_code();
    // Padded before the comparison and before storing, so a typed "123" is checked and saved as
    // "000123". A generated code goes through the same check.
    sifra = pad_code(sifra);
    if (cenovnik.is_array()) {
        for (const auto& item : cenovnik) {
            if (has_code_like(item, sifra))
                return core::Failure{"error_product_code_exists", Json{{"sifra", sifra}},
                                     "Product code '{sifra}' already exists"};
        }
    }
    values[std::string(fields::SIFRA_PROIZVODA)] = sifra;

    MaterialOutcome added;
    const auto check = validate_material_before_add(naziv, values.at(std::string(fields::CENA)).get<double>(),
                                                    values.at(std::string(fields::JEDINICA)).get<std::string>(),
                                                    cenovnik);
    // The add goes on: a price of zero or a name already in the list is stored, and the user sees
    // the warning next to the success message.
    if (!check.valid) added.shown.warning = check.message;
    Json item = Json::object();
    for (const RecordField& f : PRICE_LIST_FIELDS) {
        if (f.typed()) item[std::string(f.key)] = values.at(std::string(f.key));
        if (f.key == fields::DATUM_DODAVANJA) item[std::string(f.key)] = datum;
    }
    item[std::string(fields::TRANSACTION_ID)] = transaction_id;
    // Appending needs a list to append to. If the stored value is not an array, a new list with
    // this one item takes its place.
    if (cenovnik.is_array()) {
        added.change.append(CENOVNIK, Json::array({std::move(item)}));
    } else {
        added.change.set(CENOVNIK, Json::array({std::move(item)}));
    }
    added.change.log(LogEntry{core::lookup_text("add", "Add"),
                              core::lookup_text("material_added_to_price_list", "Material added to price list") +
                                  ": " + naziv,
                              typed_details(values, Json{{fields::TRANSACTION_ID, transaction_id},
                                                         {fields::TAB, page_name()}})});
    added.shown.message = material_message(naziv, core::lookup_text("successfully_added", "successfully added"));
    return added;
}

// Changes the first item whose code matches the row's. The form supplies everything but the code,
// which cannot be changed here.
core::Result<MaterialOutcome> material_edited(const Json& cenovnik, const MaterialEdit& edit) {
    const MaterialRow& row = edit.row;
    // The code is the row's, and the type is chosen, not typed.
    MaterialForm typed = edit.form;
    // Code and type are blanked so that the field checks do not judge them; both are filled in
    // again below.
    typed.set(fields::SIFRA_PROIZVODA, {});
    typed.set(fields::TIP_PROIZVODA, {});
    auto checked = checked_fields(std::move(typed), [](const core::Failure& why) { return why; });
    if (!checked) return checked.error();
    Json& values = *checked;
    // This is for the log details. The item itself is left with the code it has, which may be
    // written differently from the one in the row.
    values[std::string(fields::SIFRA_PROIZVODA)] = row[fields::SIFRA_PROIZVODA];

    // The search stops at the first match, and the position counts only when `found` is set.
    std::size_t place = 0;
    const Json* found = nullptr;
    if (cenovnik.is_array())
        for (std::size_t i = 0; i < cenovnik.size() && !found; ++i)
            if (has_code_like(cenovnik[i], row[fields::SIFRA_PROIZVODA])) {
                place = i;
                found = &cenovnik[i];
            }
    if (!found)
        return core::Failure{"error_material_not_found", Json{{"sifra", row[fields::SIFRA_PROIZVODA]}},
                             "Material not found: {sifra}"};
    // Only the item is copied: the list itself is changed where it is held.
    Json item = *found;

    // A type the list does not offer ("Gotov proizvod", "Usluga") is held
    // as stored; saving the dialog without touching it keeps it.
    const std::string& chosen = edit.form[fields::TIP_PROIZVODA];
    // An item with no type field counts as touched, so saving gives it one of the two types. A
    // stored "Usluga" survives only if the form still says "Usluga".
    const bool type_untouched =
            has_field(item, fields::TIP_PROIZVODA) && chosen == core::text_of(item, fields::TIP_PROIZVODA);
    values[std::string(fields::TIP_PROIZVODA)] = type_untouched ? chosen : stored_type(chosen);
    // The item keeps its own code, as stored.
    for (const RecordField& f : PRICE_LIST_FIELDS)
        if (f.typed() && f.key != fields::SIFRA_PROIZVODA) item[std::string(f.key)] = values.at(std::string(f.key));

    const std::string naziv = values.at(std::string(fields::NAZIV));
    MaterialOutcome edited;
    // Replaces the one item at its position in the list given here, so the change belongs to that
    // same list. Fields the form does not cover, such as the transaction id, survive because the
    // item began as a copy.
    edited.change.replace(CENOVNIK, place, std::move(item))
            .log(LogEntry{core::lookup_text("edit", "Edit"),
                          core::lookup_text("material_updated", "Material updated") + ": " + naziv,
                          typed_details(values, Json{{fields::TAB, page_name()}})});
    edited.shown.message = material_message(naziv, core::lookup_text("successfully_updated", "successfully updated"));
    return edited;
}

MaterialOutcome material_deleted(const Json& cenovnik, const MaterialRow& row) {
    // Unlike the edit, which stops at the first match, this drops each item whose code matches.
    // Items without a code stay.
    Json kept = Json::array();
    if (cenovnik.is_array())
        for (const auto& item : cenovnik)
            if (!has_code_like(item, row[fields::SIFRA_PROIZVODA])) kept.push_back(item);
    // The log details are the typed fields as the row shows them.
    Json shown = Json::object();
    for (const RecordField& f : PRICE_LIST_FIELDS)
        if (f.typed()) shown[std::string(f.key)] = row[f.key];
    const std::string& naziv = row[fields::NAZIV];
    MaterialOutcome deleted;
    deleted.change.set(CENOVNIK, std::move(kept))
            .log(LogEntry{core::lookup_text("delete", "Delete"),
                          core::lookup_text("material_deleted_from_price_list", "Material deleted from price list") +
                              ": " + naziv,
                          typed_details(shown, Json{{fields::TAB, page_name()}})});
    deleted.shown.message = material_message(naziv, core::lookup_text("successfully_deleted", "successfully deleted"));
    return deleted;
}

core::Result<core::Outcome<ToolShown>> azuriraj_sifre_proizvoda(const Json& stored) {
    auto update = update_product_codes_in_cenovnik(stored);
    if (!update) return update.error();
    // Nothing was assigned, so no list is passed on and the stored one is not written again.
    if (update->assigned == 0)
        return tool_shown({core::lookup_text("all_products_have_codes", "All products already have codes")});
    return tool_shown({core::lookup_text("product_codes_updated", "Product codes updated")},
                      std::move(update->cenovnik));
}

// Keeps the first item of each code and drops later ones. Codes "A", "B", "A" leave two items, and
// the message reports 1 removed, 3 before and 2 after. Items without any code are all kept, since
// nothing shows that they are the same.
core::Outcome<ToolShown> ocisti_duplikate(const Json& stored) {
    const Json& list = stored.is_array() ? stored : EMPTY_LIST;
    Json kept = Json::array();
    std::set<std::string> seen;
    for (const auto& item : list) {
        const Json* code = core::first_present(item, {fields::SIFRA_PROIZVODA});
        // An empty text counts as no code, so the second code field gets its turn; if that is
        // empty too, the item has no code.
        if (code && code->is_string() && code->get_ref<const std::string&>().empty()) code = nullptr;
        if (!code) code = core::first_present(item, {fields::SIFRA});
        if (code && code->is_string() && code->get_ref<const std::string&>().empty()) code = nullptr;
        // Exactly as stored: "123", "000123" and the number 123 are three codes.
        if (code && !seen.insert(core::to_stored_text(*code)).second) continue;
        kept.push_back(item);
    }
    // Cannot wrap below zero, because `kept` holds nothing that is not in `list`.
    const std::size_t removed = list.size() - kept.size();
    if (removed == 0) return tool_shown({core::lookup_text("no_duplicates_found", "No duplicates found.")});
    // The counts are taken here, before `kept` is moved into the outcome.
    StatusMessage message{detail::format_text("cleaned_duplicates",
                                              "Cleaned {uklonjeno} duplicate(s). Before: {broj_pre}, After: {broj_nakon}",
                                              Json{{"uklonjeno", removed}, {"broj_pre", list.size()},
                                                   {"broj_nakon", kept.size()}}),
                          MessageKind::success};
    return tool_shown(std::move(message), std::move(kept));
}

core::Outcome<ToolShown> formatiraj_sifre(const Json& stored) {
    // A copy is changed, so the held list stays as it was if the outcome is not committed.
    Json list = stored.is_array() ? stored : Json::array();
    std::size_t formatted = 0;
    for (auto& item : list) {
        // Also guards the [] below, which would add an empty code to an item that has none.
        if (!has_field(item, fields::SIFRA_PROIZVODA)) continue;
        Json& code = item[std::string(fields::SIFRA_PROIZVODA)];
        const std::string text = code_text(code);
        if (!all_ascii_digits(text)) continue;
        const std::string padded = pad_code(text);
        // A code stored as a number is rewritten even when no zeros are missing: the number 123456
        // becomes the text "123456" and is counted.
        if (code.is_string() && padded == text) continue;
        std::cout << "[TOOL] Formatirana šifra: " << text << " → " << padded << std::endl;
        code = padded;
        ++formatted;
    }
    if (formatted == 0)
        return tool_shown({core::lookup_text("codes_already_formatted",
                                             "All product codes are already in correct format.")});
    return tool_shown({detail::format_text("formatted_codes",
                                           "Formatted {formatirane_sifre} product code(s) to 6-digit format.",
                                           Json{{"formatirane_sifre", formatted}}),
                       MessageKind::success},
                      std::move(list));
}

// Has the form core::commit calls: the tool, the held sets and a context, which none of the tools
// needs.
core::Result<core::Outcome<ToolShown>> apply_code_tool(const CodeTool& tool, const core::Held& held,
                                                       const core::Context&) {
    const Json& stored = held.get(CENOVNIK);
    switch (tool) {
        case CodeTool::azuriraj_sifre_proizvoda:
            return azuriraj_sifre_proizvoda(stored);
        case CodeTool::ocisti_duplikate:
            return ocisti_duplikate(stored);
        case CodeTool::formatiraj_sifre:
            break;
    }
    return formatiraj_sifre(stored);
}

core::Result<ToolShown> run_code_tool(CodeTool tool, core::LoadedSets& sets) {
    // Checked first, so that no tool works out a new list from one that could not be read.
    if (!sets.read_ok(CENOVNIK)) return tool_failure(tool, core::set_not_read(CENOVNIK));
    const auto committed = core::commit(sets, apply_code_tool, tool);
    // A refusal by the tool itself, such as one from assigning codes, also comes back here and is
    // worded as that tool's failure.
    if (!committed) return tool_failure(tool, committed.error());
    return committed.shown;
}

// The name must not be blank but has no influence on the code, which comes from next_code alone.
core::Result<GeneratedCode> generate_product_code_auto(std::string_view naziv, const CodeSource& next_code) {
    if (core::trim_ascii(naziv).empty())
        return core::Failure{"warning_enter_product_name", Json::object(), "Please enter product name"};
    GeneratedCode generated{next_code(), {}};
    generated.message = core::lookup_text("generated_unique_code", "Generated unique code") + ": " + generated.code;
    return generated;
}


// Connects the add to the held sets. New codes are worked out from the price list and the finished
// products together.
core::Result<MaterialOutcome> dodaj_materijal(const MaterialForm& form, const core::Held& held,
                                              const core::Context& ctx) {
    const Json& cenovnik = held.get(CENOVNIK);
    const Json& gotovi = held.get(core::DataSetId::gotovi_proizvodi);
    return material_added(
            form, cenovnik, [&] { return _generate_unique_code_local(cenovnik, gotovi); }, detail::day_of(ctx),
            ctx.new_id("CEN"));
}

core::Result<MaterialOutcome> izmeni_materijal(const MaterialEdit& edit, const core::Held& held, const core::Context&) {
    return material_edited(held.get(CENOVNIK), edit);
}

core::Result<MaterialOutcome> obrisi_materijal(const MaterialDeletion& deletion, const core::Held& held,
                                               const core::Context&) {
    // Just the row's code selects what is deleted; its other cells go into the log and the
    // message.
    return material_deleted(held.get(CENOVNIK), deletion.row);
}

}  // namespace vlx::masterdata
