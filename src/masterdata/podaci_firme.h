// What the company-data page does with the company record, without widgets:
// the default record, loading (storing the default only when the store
// holds none), saving the form into the stored record, reset, and which
// warnings a save brings. Reads and writes go through the owner of the
// loaded sets, each write one commit, so it holds what is stored.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "core/result.h"

namespace vlx::core {
class LoadedSets;
}

namespace vlx::masterdata {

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

// Stores the record whole through `sets`. Refused with `greska_cuvanje` (the
// reason in {e}) when the store could not write it; the stored record and
// the one `sets` holds stay.
core::Status save_podaci_firme(core::LoadedSets& sets, const Json& podaci);

// The fields the page's form shows, as typed or chosen.
struct CompanyForm {
    std::string naziv;
    std::string adresa;
    std::string pib;
    std::string maticni;
    std::string email;
    std::string telefon;
    std::string website;
    std::string valuta;
    std::string jezik;
};

// `stored` with the form's fields put in (texts trimmed) and
// jezik_aplikacije = jezik; fields the form does not show (grad,
// postanski_broj, drzava, default_valuta, ...) stay. Refused with
// `obavezno_polje` when naziv, adresa, pib or maticni, tested in that order,
// is blank.
core::Result<Json> merge_company_form(const Json& stored, const CompanyForm& form);

// The warnings that follow every save: the language one while the language
// is not "srpski" (`upozorenje_jezik`), the currency one while the currency
// is not "RSD" (`upozorenje_valuta` with the code as {valuta}).
struct SaveWarnings {
    bool jezik = false;
    std::optional<std::string> valuta;
};
SaveWarnings save_warnings(const Json& podaci);

struct SavedCompany {
    Json podaci;
    SaveWarnings warnings;
};
// Merges the form into the stored record (its holder reads it first when it
// moved) and commits it (merged again into the current record when another
// workstation stored one meanwhile). Refused
// by the form (see merge_company_form), or with `greska_cuvanje` when the
// stored record cannot be read (it is never written over) or the save fails.
core::Result<SavedCompany> sacuvaj_podatke(core::LoadedSets& sets, const CompanyForm& form);

// Stores the default record; refused with `greska_cuvanje` when it cannot.
core::Result<Json> resetuj_podatke(core::LoadedSets& sets);

}  // namespace vlx::masterdata
