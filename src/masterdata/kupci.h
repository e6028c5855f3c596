// What the customers page does, without widgets: the next customer code,
// and the add, edit and delete over a list. Each returns its change (the
// customers it appended, replaced or kept, and its log entry) with the
// message the page shows, or the Failure that refused it; the page stores
// the change through core::commit. A customer is known by its name,
// compared exactly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "masterdata/messages.h"

namespace vlx::masterdata {

// The six fields of the page's form or of the edit dialog, as typed.
struct CustomerForm {
    std::string naziv;
    std::string adresa;
    std::string telefon;
    std::string email;
    std::string pib;
    std::string maticni_broj;
};

// The largest sifra_kupca read as a whole number (a record without one
// counts as 0, one that does not read is passed over), plus 1, padded to six
// digits: "000001" for the first customer, "000008" after "000007".
std::string sifra_kupca(const Json& kupci);

// What the page shows once a change is stored: its message box text.
struct CustomerShown {
    std::string message;
};
using CustomerOutcome = core::Outcome<CustomerShown>;

// Appends the customer, fields trimmed, with the next code and `datum`.
// Refused: an empty name (`unesite_naziv_kupca`); a name a customer already
// has (`kupac_vec_postoji`).
core::Result<CustomerOutcome> dodaj_kupca(const Json& kupci, const CustomerForm& form, std::string_view datum);

// The first customer of that name, for the edit dialog; refused with
// `kupac_nije_pronadjen`.
core::Result<Json> pronadji_kupca(const Json& kupci, std::string_view naziv);

// Replaces the first customer named `stari_naziv` by the dialog's fields,
// trimmed, keeping its code and date. The new name is not tested. Refused
// with `kupac_nije_pronadjen` when no customer has the old name any more.
core::Result<CustomerOutcome> izmeni_kupca(const Json& kupci, std::string_view stari_naziv, const CustomerForm& form);

// Removes every customer of that name (and any element that is no record).
CustomerOutcome obrisi_kupca(const Json& kupci, std::string_view naziv);

// The three over the held customers, their form bound, as core::commit
// runs them.
// The day of an addition comes from `ctx`.
using CustomerOperation =
        std::function<core::Result<CustomerOutcome>(const core::LoadedSets& held, const core::Context& ctx)>;
CustomerOperation customer_add_operation(CustomerForm form);
CustomerOperation customer_edit_operation(std::string stari_naziv, CustomerForm form);
CustomerOperation customer_deletion_operation(std::string naziv);

}  // namespace vlx::masterdata
