// What the customers page does, without widgets: the next customer code,
// and the add, edit and delete over a list. Each returns the new list with
// what to log and show, or the Failure that refused it; the operations
// below hand them to the owner of the loaded sets, which stores the list
// and its log entry together. A customer is known by its name, compared
// exactly.
#pragma once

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

struct CustomerChange {
    Json kupci;
    LogEntry log;
    std::string message;
};

// Appends the customer, fields trimmed, with the next code and `datum`.
// Refused: an empty name (`unesite_naziv_kupca`); a name a customer already
// has (`kupac_vec_postoji`).
core::Result<CustomerChange> dodaj_kupca(const Json& kupci, const CustomerForm& form, std::string_view datum);
// Dated today.
core::Result<CustomerChange> dodaj_kupca(const Json& kupci, const CustomerForm& form);

// The first customer of that name, for the edit dialog; refused with
// `kupac_nije_pronadjen`.
core::Result<Json> pronadji_kupca(const Json& kupci, std::string_view naziv);

// Replaces the first customer named `stari_naziv` by the dialog's fields,
// trimmed, keeping its code and date. The new name is not tested. Refused
// with `kupac_nije_pronadjen` when no customer has the old name any more.
core::Result<CustomerChange> izmeni_kupca(const Json& kupci, std::string_view stari_naziv, const CustomerForm& form);

// Removes every customer of that name.
CustomerChange obrisi_kupca(const Json& kupci, std::string_view naziv);

// The three as the owner runs them (core::LoadedSets::run): computed over
// the held list, the list and its log entry one change. `done` gets the
// outcome of the last computation (its list moved out): the message.
core::Operation customer_add_operation(CustomerForm form, CustomerChange* done);
core::Operation customer_edit_operation(std::string stari_naziv, CustomerForm form, CustomerChange* done);
core::Operation customer_deletion_operation(std::string naziv, CustomerChange* done);

}  // namespace vlx::masterdata
