// Bills of materials over the stored list: the record read in its older
// forms, the form's and the dialog's saves and deletion as changes, the rows
// of the list, and the choice of a BOM for a work order or a production.
#include "production/bom.h"

#include <algorithm>
#include <set>


#include "core/form_text.h"
#include "core/json.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "masterdata/product_refs.h"
#include "production/production_fields.h"
#include "production/production_text.h"

namespace vlx::production {

using core::Failure;
namespace f = fields;

namespace {

using core::fail;
using core::key_of;

// Computes over the stored BOM list held as JSON. A save, edit or deletion takes its own copy
// through bom_list, checks the typed values, alters the copy and returns the whole list as a
// change, or a refusal with a message key; storing is left to the caller. The readers accept
// several keys for one value, so records of different age give the same rows and lines. The last
// part turns records into labels for a choice and finds the record again from the label's text, so
// a label's format and the code that parses it have to change together.
Failure quantity_must_be_positive() { return fail("quantity_must_be_positive", "Quantity must be positive"); }

// The first key that is present and not null decides, even when its text is empty: with the keys
// naziv and product, a record holding an empty naziv gives "", not its product. The fallback
// stands in when no key qualifies or the record is no object.
std::string text_or(const Json& record, std::initializer_list<std::string_view> keys, std::string_view fallback) {
    if (!record.is_object()) return std::string(fallback);
    for (const auto key : keys) {
        const auto it = record.find(key);
        if (it != record.end() && !it->is_null()) return core::text_of(record, key);
    }
    return std::string(fallback);
}

// Both save paths refuse through here. The product named is the one that already holds the code,
// not the one being saved.
Failure code_taken(std::string_view sifra, std::string_view product) {
    return fail("sifra_vec_postoji_za_proizvod", "Product Code '{sifra}' already exists for product '{product}'!",
                {{"sifra", std::string(sifra)}, {"product", std::string(product)}});
}

// A record of another product carrying the code, the record `own_id` aside.
const Json* other_product_with_code(const Json& bom, std::string_view sifra, std::string_view product,
                                    std::string_view own_id) {
    // The pointer returned points into `bom`, so it has to be used before the list is changed or
    // moved.
    for (const auto& r : bom) {
        if (!r.is_object()) continue;
        if (core::text_of(r, f::SIFRA) != sifra) continue;
        // Versions of one product may share its code, so a record of the same product is no clash.
        if (core::text_of(r, f::PRODUCT) == product) continue;
        // Lets a product be renamed while its code stays: the stored record still carries the old
        // name and would otherwise clash with itself. An empty own_id skips nothing, or it would
        // pass over records that have no id.
        if (!own_id.empty() && core::text_of(r, f::ID) == own_id) continue;
        return &r;
    }
    return nullptr;
}

// The list stored whole: saves of the form and the dialog rebuild it from
// bom_list, which also reads older map forms.
core::Change bom_change(Json bom) {
    core::Change change;
    change.set(core::DataSetId::bom, std::move(bom));
    return change;
}

Failure no_bom_to_delete() { return fail("select_bom_to_delete", "Please select a BOM to delete"); }

}  // namespace

Json bom_list(const Json& stored) {
    // The result is a copy, so callers can alter it freely and a refusal leaves the stored set as
    // it was.
    if (stored.is_array()) return stored;
    if (stored.is_object()) {
        const auto items = stored.find(f::ITEMS);
        if (items != stored.end() && items->is_array()) return *items;
        // Reached also when "items" is there but is no array; that value then becomes one entry
        // among the others. The map's keys are dropped.
        Json out = Json::array();
        for (const auto& v : stored) out.push_back(v);
        return out;
    }
    return Json::array();
}

BomLine read_line(const Json& line) {
    BomLine out;
    if (!line.is_object()) return out;
    out.material = text_or(line, {f::MATERIAL, f::LINE_NAZIV, f::LINE_MATERIAL_OLD}, "");
    // The first key found is the one read. If its value is no number, the quantity is 0 and the
    // keys after it are not tried.
    if (const Json* q = core::first_present(line, {f::QTY, f::LINE_QTY_PER_UNIT, f::LINE_QTY_UNIT}))
        out.qty = core::number_of(*q).value_or(0.0);
    return out;
}

std::vector<BomLine> read_lines(const Json& record) {
    std::vector<BomLine> out;
    if (!record.is_object()) return out;
    const auto it = record.find(f::MATERIALS);
    if (it == record.end() || !it->is_array()) return out;
    // An entry that is no object still gives a line, with an empty name and quantity 0, so
    // positions here match those in the stored array.
    for (const auto& line : *it) out.push_back(read_line(line));
    return out;
}

// Writes the current keys. A line read under older keys therefore gets the current ones once
// save_edit rebuilds it from the dialog.
Json make_line(std::string_view material, double qty) {
    return Json{{key_of(f::MATERIAL), std::string(material)}, {key_of(f::QTY), qty}};
}

core::Result<Json> add_line(const Json& lines, std::string_view material_choice, std::string_view qty_text) {
    const std::string choice = core::trim_ascii(material_choice);
    const std::string qty = core::trim_ascii(qty_text);
    if (choice.empty() || qty.empty())
        return fail("please_enter_material_and_quantity", "Please enter material and quantity");
    // The text has to read as a number above zero; the last argument is the refusal given for a
    // quantity that is not positive.
    const auto value = positive_quantity(qty, core::FieldLabel{"qty_per_unit", "Qty/unit"}, quantity_must_be_positive());
    if (!value) return value.error();
    // The line stores the bare name, so "Karton (300012)" is kept as "Karton" and the duplicate
    // check below goes by name, not by code.
    const std::string name = masterdata::split_display(choice).first;
    // The new line goes into a copy, so a refusal leaves the caller's lines alone. Anything that
    // is no array counts as an empty list.
    Json out = lines.is_array() ? lines : Json::array();
    // Compared through read_line, so a line stored under an older key also counts as a duplicate.
    for (const auto& line : out)
        if (read_line(line).material == name)
            return fail("materijal_vec_dodat", "Material '{material}' is already added to Bill of Materials!",
                        {{"material", name}});
    out.push_back(make_line(name, *value));
    return out;
}

core::Result<core::Outcome<BomShown>> save_from_form(const BomForm& typed, const Json& stored, const Json& cenovnik,
                                                     const core::Context& ctx) {
    // clean_lines gets pointers into the form, and `typed` is const, so it works on a copy.
    BomForm form = typed;
    if (auto refused = core::clean_lines({{&form.product_choice, "product", "Product"},
                                          {&form.sifra, "sifra_proizvoda", "Product Code"},
                                          {&form.version, "version", "Version"}}))
        return *refused;
    Json bom = bom_list(stored);
    const std::string product = masterdata::split_display(core::trim_ascii(form.product_choice)).first;
    std::string sifra = core::trim_ascii(form.sifra);
    const std::string version = core::trim_ascii(form.version);
    const std::string qty_text = core::trim_ascii(form.qty);
    const bool has_lines = form.materials.is_array() && !form.materials.empty();
    // The product code is left out of this check on purpose, as an empty one is generated below.
    // An empty quantity is caught here first and gets the message about missing fields, not the
    // one about a positive quantity.
    if (product.empty() || version.empty() || qty_text.empty() || !has_lines)
        return fail("please_fill_all_fields_and_add_material", "Please fill all fields and add material");
    const auto qty = positive_quantity(qty_text, core::FieldLabel{"quantity", "Quantity"}, quantity_must_be_positive());
    if (!qty) return qty.error();

    // The code is generated from the codes in the price list and returned in BomShown, so the page
    // can show it.
    if (sifra.empty()) {
        auto code = masterdata::generate_unique_product_code(masterdata::get_all_product_codes(cenovnik));
        if (!code) return code.error();
        sifra = std::move(*code);
    } else if (const Json* other = other_product_with_code(bom, sifra, product, form.loaded_id)) {
        return code_taken(sifra, core::text_of(*other, f::PRODUCT));
    }

    // The record this save replaces keeps its id, so references to it hold.
    auto same = std::find_if(bom.begin(), bom.end(), [&](const Json& r) {
        // The match goes by product and version, not by the loaded id. Loading "Box A" 1.0, typing
        // version 1.1 and saving finds no match, so a second record is appended and 1.0 stays.
        return r.is_object() && core::text_of(r, f::PRODUCT) == product && core::text_of(r, f::VERSION) == version;
    });
    // A matched record that has no id yet gets a new one with this save.
    const std::string id = same != bom.end() && !core::text_of(*same, f::ID).empty() ? core::text_of(*same, f::ID)
                                                                                      : ctx.new_uuid();
    // Built from nothing, so a replaced record keeps none of its other keys. save_edit differs
    // here: it writes into the existing record.
    Json record = Json::object();
    record[key_of(f::ID)] = id;
    record[key_of(f::PRODUCT)] = product;
    record[key_of(f::SIFRA)] = sifra;
    record[key_of(f::VERSION)] = version;
    record[key_of(f::QTY)] = *qty;
    record[key_of(f::MATERIALS)] = form.materials;
    // The stored form of the time: milliseconds and three zeros.
    record[key_of(f::CREATED)] =
            (ctx.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000")).toStdString();
    // Replacing in place keeps the record's position in the list. `same` is still valid because
    // nothing was added to or removed from `bom` since the search.
    if (same != bom.end())
        *same = std::move(record);
    else
        bom.push_back(std::move(record));
    core::Outcome<BomShown> out;
    out.change.set(core::DataSetId::bom, std::move(bom));
    // Filled in before anything is stored, so the caller can have a code and an id here even when
    // storing fails afterwards.
    out.shown = {sifra, id};
    return out;
}

std::vector<EditLine> edit_lines(const Json& record) {
    std::vector<EditLine> out;
    // save_edit parses these texts again through line_quantity, so the format written here must
    // remain one that it can read.
    for (const auto& line : read_lines(record)) out.push_back({line.material, core::format_two_decimals(line.qty)});
    return out;
}

core::Result<double> line_quantity(std::string_view text) {
    const auto in = core::read_typed_number(text, core::FieldLabel{"qty_per_unit", "Qty/unit"});
    if (!in) return in.error();
    // Covers text that is no number. The sign is not tested: "0" or "-2" comes back as a value, so
    // a stored line whose quantity reads as 0 can be saved again. A caller that needs more than
    // zero checks it itself, as the dialog's add button does.
    if (!in->is_number()) return quantity_must_be_positive();
    return in->value;
}

core::Result<core::Change> save_edit(const BomEdit& typed, const Json& stored) {
    BomEdit edit = typed;
    if (auto refused = core::clean_lines({{&edit.product, "product", "Product"},
                                          {&edit.sifra, "sifra_proizvoda", "Product Code"},
                                          {&edit.version, "version", "Version"}}))
        return *refused;
    Json bom = bom_list(stored);
    const auto qty =
            positive_quantity(core::trim_ascii(edit.qty), core::FieldLabel{"quantity", "Quantity"}, quantity_must_be_positive());
    if (!qty) return qty.error();
    Json lines = Json::array();
    // The first line that is refused ends the save. Nothing is lost by that, because the change is
    // handed out only at the end.
    for (const auto& line : edit.lines) {
        const auto q = line_quantity(line.qty);
        if (!q) return q.error();
        lines.push_back(make_line(line.material, *q));
    }
    const std::string product = core::trim_ascii(edit.product);
    const std::string sifra = core::trim_ascii(edit.sifra);
    auto it = std::find_if(bom.begin(), bom.end(),
                           [&](const Json& r) { return r.is_object() && core::text_of(r, f::ID) == edit.id; });
    // The empty id is tested as well, since it would otherwise match the first record that has
    // none. The iterator may be used only after this test.
    if (edit.id.empty() || it == bom.end()) return fail("bom_nije_pronadjen", "Bill of Materials not found");
    // Passing the id leaves the edited record out of the search, so its own code does not count as
    // taken.
    if (const Json* other = other_product_with_code(bom, sifra, product, edit.id))
        return code_taken(sifra, core::text_of(*other, f::PRODUCT));
    // A reference into the copied list: the five fields below are overwritten and the record's
    // other keys stay as they are.
    Json& record = *it;
    record[key_of(f::PRODUCT)] = product;
    record[key_of(f::SIFRA)] = sifra;
    record[key_of(f::VERSION)] = core::trim_ascii(edit.version);
    record[key_of(f::QTY)] = *qty;
    record[key_of(f::MATERIALS)] = std::move(lines);
    return bom_change(std::move(bom));
}

core::Result<core::Change> delete_bom_by_id(const Json& stored, std::string_view id) {
    Json bom = bom_list(stored);
    auto it = std::find_if(bom.begin(), bom.end(),
                           [&](const Json& r) { return r.is_object() && core::text_of(r, f::ID) == id; });
    // An empty id must not delete the first record without one; delete_bom_record handles such
    // records by their content.
    if (id.empty() || it == bom.end()) return no_bom_to_delete();
    bom.erase(it);
    return bom_change(std::move(bom));
}

core::Result<core::Change> delete_bom_record(const Json& stored, const Json& record) {
    const std::string id = core::text_of(record, f::ID);
    if (!id.empty()) return delete_bom_by_id(stored, id);
    Json left = bom_list(stored);
    // Without an id the whole record is compared, each key and value. If the record was changed in
    // the meantime nothing matches, and the deletion is refused instead of hitting another record.
    const auto it = std::find(left.begin(), left.end(), record);
    if (it == left.end()) return no_bom_to_delete();
    left.erase(it);
    return bom_change(std::move(left));
}

// Gives the save the shape core::commit calls. Both lists come from `held`, so the page passes in
// nothing but its form.
core::Result<core::Outcome<BomShown>> save_bom(const BomForm& form, const core::Held& held, const core::Context& ctx) {
    return save_from_form(form, held.get(core::DataSetId::bom), held.get(core::DataSetId::cenovnik), ctx);
}

// The context stays unused because an edit needs neither a new id nor the time.
core::Result<core::Change> izmeni_bom(const BomEdit& edit, const core::Held& held, const core::Context&) {
    return save_edit(edit, held.get(core::DataSetId::bom));
}

core::Result<core::Change> delete_bom(const BomDeletion& deletion, const core::Held& held, const core::Context&) {
    return delete_bom_record(held.get(core::DataSetId::bom), deletion.record);
}

std::vector<BomRow> list_rows(const Json& bom, std::string_view search_term, std::string_view n_a) {
    std::vector<BomRow> rows;
    const Json list = bom_list(bom);
    // The index counts skipped entries too, and a search does not renumber it, so it remains a
    // position in what bom_list returns.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& r = list[i];
        if (!r.is_object()) continue;
        BomRow row;
        row.index = i;
        row.id = core::text_of(r, f::ID);
        row.product = text_or(r, {f::LINE_NAZIV, f::PRODUCT}, n_a);
        row.sifra = text_or(r, {f::SIFRA_PROIZVODA, f::SIFRA}, n_a);
        row.version = text_or(r, {f::VERSION}, n_a);
        row.qty = text_or(r, {f::QTY}, "0");
        const auto it = r.find(f::MATERIALS);
        if (it != r.end() && it->is_array()) {
            for (const auto& line : *it) {
                if (!row.materials.empty()) row.materials += ", ";
                // A line with neither a name nor a quantity adds "N/A(0)" when `n_a` is "N/A"; an
                // entry that is no object does the same.
                const std::string name = line.is_object() ? text_or(line, {f::MATERIAL}, n_a) : std::string(n_a);
                row.materials += name + "(" + text_or(line, {f::QTY}, "0") + ")";
            }
            // Tells the page whether to show the joined text or its own wording for a BOM without
            // materials.
            row.has_materials = !it->empty();
        }
        if (!search_term.empty()) {
            // Lower-cases the record's text and not the term, so a term with capitals would find
            // nothing. QString is used because it also lower-cases letters outside ASCII.
            const auto has = [&](const std::string& s) {
                return QString::fromStdString(s).toLower().contains(QString::fromUtf8(search_term.data(),
                                                                                      int(search_term.size())));
            };
            // The texts are read again with an empty fallback, so typing "n/a" does not find rows
            // that merely show the placeholder. Materials and quantity are not searched.
            if (!has(text_or(r, {f::LINE_NAZIV, f::PRODUCT}, "")) && !has(text_or(r, {f::SIFRA_PROIZVODA, f::SIFRA}, "")) &&
                !has(text_or(r, {f::VERSION}, "")))
                continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

BomForm form_of_record(const Json& record) {
    BomForm form;
    form.product_choice = core::text_of(record, f::PRODUCT);
    form.sifra = core::text_of(record, f::SIFRA);
    form.version = core::text_of(record, f::VERSION);
    form.qty = text_or(record, {f::QUANTITY, f::QTY}, "1");
    const auto it = record.is_object() ? record.find(f::MATERIALS) : record.end();
    // The lines are taken over unchanged, older keys included; read_line sorts those out wherever
    // the lines are used.
    form.materials = record.is_object() && it != record.end() && it->is_array() ? *it : Json::array();
    // Handed back with the next save, where it keeps the code check from tripping over this same
    // record.
    form.loaded_id = core::text_of(record, f::ID);
    return form;
}

std::vector<std::string> material_choices(const Json& cenovnik) {
    std::vector<std::string> out;
    std::set<std::string> names;
    if (!cenovnik.is_array()) return out;
    for (const auto& item : cenovnik) {
        if (!item.is_object()) continue;
        const std::string naziv = core::text_of(item, f::NAZIV);
        if (naziv.empty()) continue;
        const auto tip = item.find(f::TIP_PROIZVODA);
        // An item without the type key is offered too. Where the key exists, its text has to be
        // one of the three spellings exactly.
        if (tip != item.end()) {
            const std::string t = core::text_of(item, f::TIP_PROIZVODA);
            if (t != "Material" && t != "material" && t != "materijal") continue;
        }
        // A name is noted only after the type test, so a finished product does not hide a material
        // of the same name. The first item of a name supplies the code.
        if (!names.insert(naziv).second) continue;
        out.push_back(naziv + " (" + core::text_of(item, f::SIFRA_PROIZVODA) + ")");
    }
    // Compares bytes, so capital letters sort before small ones.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> edit_material_choices(const Json& cenovnik) {
    std::vector<std::string> out;
    if (!cenovnik.is_array()) return out;
    for (const auto& item : cenovnik) {
        // Bare names without a code, because the dialog puts the chosen text into the line as it
        // is. Types are not filtered and repeated names stay.
        const std::string naziv = core::text_of(item, f::NAZIV);
        if (!naziv.empty()) out.push_back(naziv);
    }
    return out;
}

std::string bom_product(const Json& bom) {
    std::string p = core::text_of(bom, f::PRODUCT);
    // Falls back on an empty text as well as on a missing key, which text_or would not do.
    return p.empty() ? core::text_of(bom, f::NAZIV_PROIZVODA) : p;
}

std::vector<const Json*> boms_of_product(const Json& boms, std::string_view product) {
    std::vector<const Json*> out;
    for (const auto& b : boms)
        if (b.is_object() && bom_product(b) == product) out.push_back(&b);
    return out;
}

const Json* find_bom_by_id(const Json& boms, std::string_view id) {
    for (const auto& b : boms)
        if (b.is_object() && core::text_of(b, f::ID) == id) return &b;
    return nullptr;
}

std::string bom_option_label(const Json& bom) {
    const std::string id = core::text_of(bom, f::ID);
    const std::string version = core::text_of(bom, f::VERSION);
    // bom_id_of_option and chosen_bom_option search for "ID:" and "ID: " in this text, so the
    // wording and the space must stay.
    return version.empty() ? "(ID: " + id + ")" : "v" + version + " (ID: " + id + ")";
}

std::vector<std::string> bom_options(const Json& boms, std::string_view product_field) {
    std::vector<std::string> out;
    if (core::trim_ascii(product_field).empty()) return out;
    // Kept in a variable because the pointers from boms_of_product lead into it during the loop.
    const Json list = bom_list(boms);
    for (const Json* bom : boms_of_product(list, masterdata::split_display(product_field).first))
        out.push_back(bom_option_label(*bom));
    return out;
}

std::string bom_id_of_option(std::string_view option) {
    const auto at = option.find("ID:");
    if (at == std::string_view::npos) return {};
    // For "v1.0 (ID: 7)" the text after "ID:" is " 7)", trimmed to "7)", and the loop then leaves
    // "7". The last trim removes spaces that stood before the bracket.
    std::string id = core::trim_ascii(option.substr(at + 3));
    while (!id.empty() && id.back() == ')') id.pop_back();
    return core::trim_ascii(id);
}

std::optional<std::size_t> chosen_bom_option(const std::vector<std::string>& options, std::string_view bom_id,
                                             std::string_view shown) {
    // An id that no option names is no failure; the rules below then decide.
    if (!bom_id.empty()) {
        const std::string named = "ID: " + std::string(bom_id);
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].find(named) != std::string::npos) return i;
    }
    // A single option is taken even if the order names another id or `shown` differs.
    if (options.size() == 1) return 0;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i] == shown) return i;
    return std::nullopt;
}

std::string bom_choice_label(const Json& bom, std::string_view product) {
    std::string parts;
    const std::string version = core::trim_ascii(core::text_of(bom, f::VERSION));
    const std::string sifra = core::trim_ascii(core::text_of(bom, f::SIFRA));
    if (!version.empty()) parts = "v" + version;
    // With the code but no version the label is "Box A (kod: 200001)"; with neither it is just
    // "Box A".
    if (!sifra.empty()) parts += (parts.empty() ? "kod: " : ", kod: ") + sifra;
    return parts.empty() ? std::string(product) : std::string(product) + " (" + parts + ")";
}

std::vector<std::string> bom_choices_of_product(const Json& boms, std::string_view product) {
    std::vector<std::string> out;
    const std::string name = core::trim_ascii(product);
    // Both names are trimmed for the comparison, but the label carries `product` as it was passed
    // in.
    for (const auto& b : bom_list(boms))
        if (b.is_object() && core::trim_ascii(core::text_of(b, f::PRODUCT)) == name)
            out.push_back(bom_choice_label(b, product));
    return out;
}

std::vector<std::string> bom_choices(const Json& boms) {
    std::vector<std::string> out;
    for (const auto& b : bom_list(boms)) {
        const std::string name = core::trim_ascii(core::text_of(b, f::PRODUCT));
        if (!b.is_object() || name.empty()) continue;
        std::string label = bom_choice_label(b, name);
        // Searches the result itself, which keeps the list's order where a sorted set would not.
        if (std::find(out.begin(), out.end(), label) == out.end()) out.push_back(std::move(label));
    }
    return out;
}

BomChoice parse_bom_choice(std::string_view text) {
    BomChoice out;
    const std::string t(text);
    const auto open = t.find('(');
    const auto close = open == std::string::npos ? std::string::npos : t.find(')', open);
    // Text without both brackets is a plain product name; version and code stay empty.
    if (open == std::string::npos || t.find(')') == std::string::npos) {
        out.product = core::trim_ascii(t);
        return out;
    }
    out.product = core::trim_ascii(t.substr(0, open));
    // Reached when the only ")" stands before the "(": "a) b (c" gives the product "a) b" and
    // nothing more.
    if (close == std::string::npos) return out;
    const std::string inner = t.substr(open + 1, close - open - 1);
    // For "Box A (v1.0, kod: 200001)" the inner text splits at the comma: "v1.0" without its v
    // gives 1.0, and " kod: 200001" without "kod:" gives 200001 after trimming.
    if (inner.find('v') != std::string::npos && inner.find("kod:") != std::string::npos) {
        const auto comma = inner.find(',');
        out.version = core::trim_ascii(replace_all(inner.substr(0, comma), "v"));
        if (comma != std::string::npos) out.sifra = core::trim_ascii(replace_all(inner.substr(comma + 1), "kod:"));
    }
    return out;
}

const Json* find_bom_for_choice(const Json& boms, std::string_view choice_text) {
    const BomChoice c = parse_bom_choice(choice_text);
    const Json* first_of_product = nullptr;
    for (const auto& b : boms) {
        if (!b.is_object() || core::text_of(b, f::PRODUCT) != c.product) continue;
        // Remembered but not returned yet, since an exact match later in the list goes first. A
        // label whose version or code has changed since still leads to a BOM of its product.
        if (!first_of_product) first_of_product = &b;
        if (core::text_of(b, f::VERSION) == c.version && core::text_of(b, f::SIFRA) == c.sifra) return &b;
    }
    return first_of_product;
}

const Json* find_bom_of_record(const Json& boms, const Json& record) {
    // The name from the record serves when its BOM text has no version in brackets; otherwise the
    // name in that text replaces it below.
    std::string name = replace_all(core::text_of(record, f::NAZIV), f::GOTOV_PROIZVOD_SUFFIX);
    std::string version;
    const std::string bom_text = core::text_of(record, f::BOM);
    const auto open = bom_text.find('(');
    if (open != std::string::npos && bom_text.find(')') != std::string::npos &&
        bom_text.find('v') != std::string::npos) {
        const auto close = bom_text.find(')', open);
        // "Box A (v1.0)" gives version 1.0 and the name "Box A". If no bracket closes after the
        // opening one, the version stays empty and the name is still taken.
        if (close != std::string::npos)
            version = core::trim_ascii(replace_all(bom_text.substr(open + 1, close - open - 1), "v"));
        name = core::trim_ascii(bom_text.substr(0, open));
    }
    for (const auto& b : boms) {
        if (!b.is_object() || core::text_of(b, f::PRODUCT) != name) continue;
        // Without a version the product's first record will do. With one it has to match, and
        // there is no falling back to another version as in find_bom_for_choice.
        if (version.empty() || core::text_of(b, f::VERSION) == version) return &b;
    }
    return nullptr;
}

}  // namespace vlx::production
