#include "masterdata/podaci_firme.h"

#include <iostream>

#include "core/company_record.h"
#include "core/constants.h"
#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/form_text.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "masterdata/masterdata_fields.h"

namespace vlx::masterdata {
namespace {

constexpr std::string_view kDefaultLanguage = "srpski";

core::Failure save_failure(const std::string& error) {
    return core::Failure{"greska_cuvanje", Json{{"e", error}}, "Error saving data!"};
}

// Why the owner stored nothing: the store's own words when it gave them.
std::string reason_of(const core::Failure& refused) {
    const std::string e = refused.field("e");
    return e.empty() ? refused.text() : e;
}

}  // namespace

Json default_podaci_firme() { return core::default_company_record(); }

Json load_podaci_firme(core::LoadedSets& sets) {
    constexpr auto id = core::DataSetId::podaci_firme;
    if (!sets.read_ok(id)) {
        std::cout << "Error učitavanju podataka firme: the stored record could not be read" << std::endl;
        return default_podaci_firme();
    }
    const Json& held = sets.get(id);
    if (held.is_object() && !held.empty()) return held;
    // Only into a store that holds none, also when another workstation
    // stored one meanwhile.
    const auto stored = core::commit(sets, [](const core::LoadedSets& now) -> core::Result<core::Change> {
        core::Change change;
        const Json& record = now.get(id);
        if (!record.is_object() || record.empty()) change.set(id, default_podaci_firme());
        return change;
    });
    if (!stored) std::cout << "Error čuvanju podataka firme: " << stored.error().text() << std::endl;
    return shown_podaci_firme(sets);
}

Json shown_podaci_firme(const core::LoadedSets& sets) {
    constexpr auto id = core::DataSetId::podaci_firme;
    const Json& held = sets.get(id);
    if (!sets.read_ok(id) || !held.is_object() || held.empty()) return default_podaci_firme();
    return held;
}

core::Status save_podaci_firme(core::LoadedSets& sets, const Json& podaci) {
    auto saved = core::commit(sets, [&](const core::LoadedSets&) -> core::Result<core::Change> {
        core::Change change;
        change.set(core::DataSetId::podaci_firme, podaci);
        return change;
    });
    if (saved) return saved.status;
    const std::string error = reason_of(saved.error());
    std::cout << "Error čuvanju podataka firme: " << error << std::endl;
    return save_failure(error);
}

core::Result<Json> merge_company_form(const Json& stored, const CompanyForm& typed) {
    CompanyForm form = typed;
    if (auto refused = core::clean_lines({{&form.naziv, "company_name", "Company Name"},
                                          {&form.adresa, "address", "Address"},
                                          {&form.pib, "tax_id", "Tax ID"},
                                          {&form.maticni, "registration_number", "Registration Number"},
                                          {&form.email, "email", "Email"},
                                          {&form.telefon, "phone", "Phone"},
                                          {&form.website, "website", "Website:"}}))
        return *refused;
    struct Required {
        std::string_view field;
        const std::string& value;
        const char* fallback;
    };
    const Required required[] = {
        {fields::NAZIV, form.naziv, "Naziv firme je obavezan!"},
        {fields::ADRESA, form.adresa, "Adresa firme je obavezna!"},
        {fields::PIB, form.pib, "PIB je obavezan!"},
        {fields::MATICNI, form.maticni, "Matični broj je obavezan!"},
    };
    for (const auto& r : required)
        if (core::trim_ascii(r.value).empty())
            return core::Failure{"obavezno_polje", Json{{"polje", r.field}}, r.fallback};

    Json record = stored.is_object() ? stored : Json::object();
    const auto put = [&](std::string_view field, const std::string& value) { record[std::string(field)] = value; };
    put(fields::NAZIV, core::trim_ascii(form.naziv));
    put(fields::ADRESA, core::trim_ascii(form.adresa));
    put(fields::PIB, core::trim_ascii(form.pib));
    put(fields::MATICNI, core::trim_ascii(form.maticni));
    put(fields::EMAIL, core::trim_ascii(form.email));
    put(fields::TELEFON, core::trim_ascii(form.telefon));
    put(fields::WEBSITE, core::trim_ascii(form.website));
    put(fields::VALUTA, form.valuta);
    put(fields::JEZIK, form.jezik);
    put(fields::JEZIK_APLIKACIJE, form.jezik);
    return record;
}

SaveWarnings save_warnings(const Json& podaci) {
    SaveWarnings warnings;
    warnings.jezik = core::text_of(podaci, fields::JEZIK) != kDefaultLanguage;
    const std::string valuta = core::text_of(podaci, fields::VALUTA);
    if (valuta != core::DEFAULT_CURRENCY) warnings.valuta = valuta;
    return warnings;
}

core::Result<SavedCompany> sacuvaj_podatke(core::LoadedSets& sets, const CompanyForm& form) {
    constexpr auto id = core::DataSetId::podaci_firme;
    // Checked before the read, so a refused form touches nothing.
    if (auto refused = merge_company_form(Json::object(), form); !refused) return refused.error();
    if (!sets.read_ok(id))
        return save_failure(core::lookup_text("skup_nije_procitan", "the stored data could not be read"));
    // Merged into the record as stored when the operation is committed, so
    // the fields the form does not show keep another workstation's values.
    const auto saved = core::commit(sets, [&](const core::LoadedSets& held) -> core::Result<core::Change> {
        auto merged = merge_company_form(held.get(id), form);
        if (!merged) return merged.error();
        core::Change change;
        change.set(id, std::move(*merged));
        return change;
    });
    if (!saved) {
        const std::string error = reason_of(saved.error());
        std::cout << "Error čuvanju podataka firme: " << error << std::endl;
        return save_failure(error);
    }
    SavedCompany result{sets.get(id), {}};
    result.warnings = save_warnings(result.podaci);
    return result;
}

core::Result<Json> resetuj_podatke(core::LoadedSets& sets) {
    const Json record = default_podaci_firme();
    if (auto saved = save_podaci_firme(sets, record); !saved) return saved.error();
    return sets.get(core::DataSetId::podaci_firme);
}

}  // namespace vlx::masterdata
