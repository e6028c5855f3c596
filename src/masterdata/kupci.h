// What the customers page does, without widgets: the customer record's
// fields, the next customer code, and the add, edit and delete. Each
// operation returns its change (the customers it appended, replaced or kept,
// and its log entry) with the message the page shows, or the Failure that
// refused it; the page stores it through core::commit. A customer is known
// by its name, compared exactly.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/messages.h"
#include "masterdata/record_fields.h"

namespace vlx::masterdata {

// The fields of a customer as the form, the edit dialog and the table show
// them, in that order; the record stores them trimmed between its code and
// its date, the log details as typed.
inline constexpr auto CUSTOMER_FIELDS = std::to_array<RecordField>({
    {.key = fields::NAZIV, .label_key = "naziv_kupca", .label_fallback = "Customer Name", .chars = 30,
     .column_width = 200, .log_key = fields::KUPAC},
    {.key = fields::ADRESA, .label_key = "adresa_kupca", .label_fallback = "Customer Address", .chars = 40,
     .column_width = 200},
    {.key = fields::TELEFON, .label_key = "telefon_kupca", .label_fallback = "Customer Phone", .chars = 20,
     .column_width = 200},
    {.key = fields::EMAIL, .label_key = "email_kupca", .label_fallback = "Customer Email", .chars = 30,
     .column_width = 200},
    {.key = fields::PIB, .label_key = "pib", .label_fallback = "Tax ID", .chars = 15, .column_width = 120},
    {.key = fields::MATICNI_BROJ, .label_key = "maticni_broj", .label_fallback = "Registration Number", .chars = 15,
     .column_width = 120},
});

// The customer fields of the page's form or of the edit dialog, as typed.
struct CustomerForm : TypedFields {
    using TypedFields::TypedFields;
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

// The edit of the customer called `stari_naziv` to what the dialog holds.
struct CustomerEdit {
    std::string stari_naziv;
    CustomerForm form;
};
// The deletion of every customer called `naziv`.
struct CustomerDeletion {
    std::string naziv;
};

// The operations over the held customers, as core::commit runs them.
// Appends the customer, fields trimmed, with the next code and the day of
// `ctx`. Refused: a field holding a control character (`kontrolni_znak`); an
// empty name (`unesite_naziv_kupca`); a name a customer already has
// (`kupac_vec_postoji`).
core::Result<CustomerOutcome> dodaj_kupca(const CustomerForm& form, const core::Held& held, const core::Context& ctx);
// Replaces the first customer called `stari_naziv` by the dialog's fields,
// trimmed, keeping its code and date. The new name is not tested. Refused
// as the add refuses a field, and with `kupac_nije_pronadjen` when no
// customer has the old name any more.
core::Result<CustomerOutcome> izmeni_kupca(const CustomerEdit& edit, const core::Held& held, const core::Context& ctx);
// Removes every customer of that name (and any element that is no record).
core::Result<CustomerOutcome> obrisi_kupca(const CustomerDeletion& deletion, const core::Held& held,
                                           const core::Context& ctx);

// The same three over a literal list, `datum` the day of an addition.
core::Result<CustomerOutcome> customer_added(const Json& kupci, const CustomerForm& form, std::string_view datum);
core::Result<CustomerOutcome> customer_edited(const Json& kupci, const CustomerEdit& edit);
CustomerOutcome customer_deleted(const Json& kupci, std::string_view naziv);

// The first customer of that name, for the edit dialog; refused with
// `kupac_nije_pronadjen`.
core::Result<Json> pronadji_kupca(const Json& kupci, std::string_view naziv);
// The form of a stored customer: each field's text as stored.
CustomerForm customer_form(const Json& record);

}  // namespace vlx::masterdata
