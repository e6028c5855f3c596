// The fields of a bank account, described once: the opening writes them
// from the page's form in this order, the page lays out its entries and its
// list's columns, and the opening's log names its details, each from this
// one table. A new text field is one line here, a member of NewAccountForm
// and its label in the language tables.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/json.h"
#include "finance/bank_accounts.h"
#include "finance/finance_fields.h"
#include "finance/record_fields.h"

namespace vlx::finance {

struct AccountField {
    std::string_view key;  // its name in the stored account
    std::string_view label;  // its label's key in the language tables
    std::string_view fallback;  // the label when no table has it
    std::string NewAccountForm::*typed = nullptr;  // the form's field it is typed into
    FieldKind kind = FieldKind::text;
    // Refused when left blank ("popunite_sva_polja").
    bool required = false;
    // Stored as typed, blanks and all (" 160-1" is another account than
    // "160-1"); the others are stored trimmed.
    bool as_typed = false;
    // The row of its entry on the page's form, entries left to right in this
    // order; 0: no entry (the page asks for it on its own).
    int form_row = 0;
    int width = 0;  // characters its entry takes
    int column_width = 0;  // pixels its column in the list takes
    // The heading of its column when not its label.
    std::string_view heading = {};
    // What an account that stores none holds, and what its entry starts
    // with (kept after an opening, where the other entries are cleared).
    std::string_view standard = {};
    std::string_view logged = {};  // the name of its detail in the log; empty: not logged
};

inline constexpr std::array<AccountField, 5> ACCOUNT_FIELDS = {{
    {.key = polja::broj, .label = "broj_racuna", .fallback = "Account number", .typed = &NewAccountForm::broj,
     .as_typed = true, .column_width = 150, .logged = "broj_racuna"},
    {.key = polja::banka, .label = "banka", .fallback = "Bank", .typed = &NewAccountForm::banka, .required = true,
     .form_row = 1, .width = 20, .column_width = 120, .logged = "banka"},
    {.key = polja::naziv, .label = "naziv_racuna", .fallback = "Account name", .typed = &NewAccountForm::naziv,
     .required = true, .form_row = 2, .width = 25, .column_width = 200, .heading = "naziv", .logged = "naziv"},
    {.key = polja::stanje, .label = "stanje", .fallback = "Balance", .typed = &NewAccountForm::stanje,
     .kind = FieldKind::amount, .required = true, .form_row = 1, .width = 15, .column_width = 100,
     .logged = "stanje"},
    {.key = polja::valuta, .label = "value_date", .fallback = "Currency", .typed = &NewAccountForm::valuta,
     .form_row = 1, .width = 10, .column_width = 80, .standard = "RSD", .logged = "valuta"},
}};

// The field of the key; the first field when there is none (a key of the
// table is asked for).
constexpr const AccountField& account_field(std::string_view key) {
    for (const AccountField& field : ACCOUNT_FIELDS)
        if (field.key == key) return field;
    return ACCOUNT_FIELDS.front();
}

// The label of the field in the current language.
std::string field_label(const AccountField& field);
// The heading of its column in the list, in the current language.
std::string column_heading(const AccountField& field);

// What the list shows of the account's field: a text as stored (its
// standard when it stores none), an amount with two decimals.
std::string shown_value(const Json& account, const AccountField& field);

// The log details of an account: each logged field's stored value.
Json logged_details(const Json& account);

}  // namespace vlx::finance
