/*
 * Holds the rules for the single company record: what stands in when none is usable, how a form is
 * merged into it, and which warnings follow a save. The write operations only describe a change
 * against the held data; core::commit carries it out. Loading may store the default record, while
 * shown_podaci_firme only reads.
 */
#include "masterdata/podaci_firme.h"

#include <iostream>

#include "core/company_record.h"
#include "core/constants.h"
#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/text.h"

namespace vlx::masterdata {
namespace {

constexpr std::string_view kDefaultLanguage = "srpski";
constexpr auto PODACI_FIRME = core::DataSetId::podaci_firme;

// The default record, only into a store that holds none (also when another
// workstation stored one meanwhile).
struct DefaultIntoEmpty {};
// Tests emptiness again on the data the commit works with, not on what the caller saw earlier. If
// a record has turned up by then, the change stays empty and that record is kept.
core::Result<core::Change> default_into_empty(const DefaultIntoEmpty&, const core::Held& held, const core::Context&) {
    core::Change change;
    const Json& record = held.get(PODACI_FIRME);
    if (!record.is_object() || record.empty()) change.set(PODACI_FIRME, default_podaci_firme());
    return change;
}

}  // namespace

Json default_podaci_firme() { return core::default_company_record(); }

Json load_podaci_firme(core::LoadedSets& sets) {
    constexpr auto id = PODACI_FIRME;
    // Tested before emptiness, because an unreadable record may still hold data that storing the
    // default would overwrite.
    if (!sets.read_ok(id)) {
        std::cout << "Error učitavanju podataka firme: the stored record could not be read" << std::endl;
        return default_podaci_firme();
    }
    const Json& held = sets.get(id);
    if (held.is_object() && !held.empty()) return held;
    const auto stored = core::commit(sets, default_into_empty, DefaultIntoEmpty{});
    if (!stored) std::cout << "Error čuvanju podataka firme: " << stored.error().text() << std::endl;
    // Read back instead of returning the default directly, so a record another workstation stored
    // first is the one returned. If storing failed, this still gives the default.
    return shown_podaci_firme(sets);
}

Json shown_podaci_firme(const core::LoadedSets& sets) {
    constexpr auto id = PODACI_FIRME;
    const Json& held = sets.get(id);
    if (!sets.read_ok(id) || !held.is_object() || held.empty()) return default_podaci_firme();
    return held;
}

core::Result<Json> merge_company_form(const Json& stored, const CompanyForm& typed) {
    // A working copy, since clean_typed gets the entries to alter and the caller's form is const.
    TypedFields entries = typed.entries;
    if (auto refused = clean_typed(COMPANY_FIELDS, entries)) return *refused;
    for (const RecordField& f : COMPANY_FIELDS)
        if (f.required() && core::trim_ascii(entries[f.key]).empty())
            return core::Failure{"obavezno_polje", Json{{"polje", f.key}}, f.blank_refusal};

    // Starting from the stored record keeps the keys the form does not know; anything that is not
    // an object is replaced by an empty one.
    Json record = stored.is_object() ? stored : Json::object();
    for (const RecordField& f : COMPANY_FIELDS) record[std::string(f.key)] = core::trim_ascii(entries[f.key]);
    record[std::string(fields::VALUTA)] = typed.valuta;
    record[std::string(fields::JEZIK)] = typed.jezik;
    // One choice feeds both language keys, so they cannot differ after a save.
    record[std::string(fields::JEZIK_APLIKACIJE)] = typed.jezik;
    return record;
}

// Judges the record about to be stored, not what changed: "english" with "EUR" brings both
// warnings on every save, "srpski" with "RSD" brings none.
SaveWarnings save_warnings(const Json& podaci) {
    SaveWarnings warnings;
    warnings.jezik = core::text_of(podaci, fields::JEZIK) != kDefaultLanguage;
    const std::string valuta = core::text_of(podaci, fields::VALUTA);
    if (valuta != core::DEFAULT_CURRENCY) warnings.valuta = valuta;
    return warnings;
}

core::Result<core::Outcome<SaveWarnings>> sacuvaj_podatke(const CompanyForm& form, const core::Held& held,
                                                         const core::Context&) {
    // Checked first, so a refused form does not look at the record.
    if (auto refused = merge_company_form(Json::object(), form); !refused) return refused.error();
    auto merged = merge_company_form(held.get(PODACI_FIRME), form);
    if (!merged) return merged.error();
    core::Outcome<SaveWarnings> saved;
    // Has to come before the next line, which moves the merged record away.
    saved.shown = save_warnings(*merged);
    saved.change.set(PODACI_FIRME, std::move(*merged));
    return saved;
}

core::Result<core::Change> resetuj_podatke(const CompanyReset&, const core::Held&, const core::Context&) {
    core::Change change;
    // Replaces the whole record, so fields outside the form are lost too, unlike in a save.
    change.set(PODACI_FIRME, default_podaci_firme());
    return change;
}

core::Failure company_not_saved(const core::Failure& store_refusal) {
    // The store's own reason, when it gave one; worded where it is shown.
    Json e = store_refusal.field("e").empty() ? core::keyed_field(store_refusal) : store_refusal.params.at("e");
    std::cout << "Error čuvanju podataka firme: " << core::field_text(e) << std::endl;
    return core::Failure{"greska_cuvanje", Json{{"e", std::move(e)}}, "Error saving data!"};
}

}  // namespace vlx::masterdata
