// What the company-data page does with the company record, without widgets:
// the fields its form shows, the default record, loading (storing the
// default only when the store holds none), the save of the form into the
// stored record, reset, and which warnings a save brings. Each write is an
// operation the owner of the loaded sets commits.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/record_fields.h"

namespace vlx::masterdata {

// The record's fields the page's form types into, in the form's order;
// stored trimmed. Name, address, tax number and registration number may not
// be blank.
inline constexpr auto COMPANY_FIELDS = std::to_array<RecordField>({
    {.key = fields::NAZIV, .label_key = "company_name", .label_fallback = "Company Name", .chars = 50,
     .blank_refusal = "Naziv firme je obavezan!"},
    {.key = fields::ADRESA, .label_key = "address", .label_fallback = "Address", .chars = 50,
     .blank_refusal = "Adresa firme je obavezna!"},
    {.key = fields::PIB, .label_key = "tax_id", .label_fallback = "Tax ID", .chars = 50,
     .blank_refusal = "PIB je obavezan!"},
    {.key = fields::MATICNI, .label_key = "registration_number", .label_fallback = "Registration Number", .chars = 50,
     .blank_refusal = "Matični broj je obavezan!"},
    {.key = fields::EMAIL, .label_key = "email", .label_fallback = "Email", .chars = 50},
    {.key = fields::TELEFON, .label_key = "phone", .label_fallback = "Phone", .chars = 50},
    {.key = fields::WEBSITE, .label_key = "website", .label_fallback = "Website", .chars = 50},
});

// The record a first start stores and a reset puts back: neutral
// placeholders, no phone, "RSD", "srpski", no jezik_aplikacije.
Json default_podaci_firme();

// The record `sets` holds (its holder reads it first when it has held none
// yet). When the store holds none (an empty map) the default is stored and
// returned; when the record could not be read the default is returned and
// nothing is written.
Json load_podaci_firme(core::LoadedSets& sets);

// What the page shows: the record `sets` holds, the default while it holds
// none or could not read it. Reads and writes nothing.
Json shown_podaci_firme(const core::LoadedSets& sets);

// What the page's form holds: its entries (COMPANY_FIELDS) as typed, and the
// currency and language chosen.
struct CompanyForm {
    TypedFields entries;
    std::string valuta;
    std::string jezik;
};

// `stored` with the form's fields put in (texts trimmed) and
// jezik_aplikacije = jezik; fields the form does not show (grad,
// postanski_broj, drzava, default_valuta, ...) stay. Refused with
// `kontrolni_znak` when an entry holds a control character, and with
// `obavezno_polje` {polje} when a field that may not be blank is, tested in
// the form's order.
core::Result<Json> merge_company_form(const Json& stored, const CompanyForm& form);

// The warnings that follow every save: the language one while the language
// is not "srpski" (`upozorenje_jezik`), the currency one while the currency
// is not "RSD" (`upozorenje_valuta` with the code as {valuta}).
struct SaveWarnings {
    bool jezik = false;
    std::optional<std::string> valuta;
};
SaveWarnings save_warnings(const Json& podaci);

// The operations over the held record, as core::commit runs them.
// The form merged into the record as held (so the fields the form does not
// show keep another workstation's values), with the warnings of what it
// stores. Refused by the form (see merge_company_form) before the record is
// looked at.
core::Result<core::Outcome<SaveWarnings>> sacuvaj_podatke(const CompanyForm& form, const core::Held& held,
                                                         const core::Context& ctx);
// The default record stored in place of whatever is held.
struct CompanyReset {};
core::Result<core::Change> resetuj_podatke(const CompanyReset&, const core::Held& held, const core::Context& ctx);

// How a page says that the store did not take the record: `greska_cuvanje`,
// the store's own words in {e}.
core::Failure company_not_saved(const core::Failure& store_refusal);

}  // namespace vlx::masterdata
