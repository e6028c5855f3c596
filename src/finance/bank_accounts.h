// Bank accounts and their transaction lists: opening an account, deposits
// and withdrawals, the negative-balance rule and finding an account by the
// reference a finance record holds. Plain functions over the account list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/context.h"
#include "core/json.h"
#include "core/result.h"

namespace vlx::finance {

// The context's local time as "%Y-%m-%d %H:%M:%S".
std::string now_text(const core::Context& ctx);

// Whether the account may fall below zero: its own flag, else the program's
// default.
bool may_go_negative(const Json& account);

// Below zero in whole cents, so float dust of an exact payment never counts.
bool below_zero(double balance);

// One transaction as an account's list holds it: the date, "tip: opis", the
// signed amount, tip and the balance it leaves.
Json transakcija(std::string_view tip_transakcije, double iznos, std::string_view opis, const std::string& datum,
                 double stanje_nakon);

// Place of the first account whose number equals `broj` exactly.
std::optional<std::size_t> find_account_exact(const Json& accounts, std::string_view broj);

// The account number a finance record's reference names: the text after
// the last " - " (else the whole reference), trimmed. A bank name may itself
// hold " - "; the number never does.
std::string broj_iz_reference(std::string_view reference);

// Place of the first account whose trimmed number equals the reference's.
std::optional<std::size_t> find_account_by_reference(const Json& accounts, std::string_view reference);

// The reference of an account as the forms offer it: "banka - broj"; empty
// when either part is missing.
std::string account_reference(const Json& account);

// What the page's entries hold for a new account, one member for each
// field of ACCOUNT_FIELDS (account_fields.h).
struct NewAccountForm {
    std::string broj;  // as typed
    std::string banka, naziv, stanje, valuta;
    bool allow_negative_balance = true;
};

// The record for a new account, its fields as ACCOUNT_FIELDS describes them,
// or why it is refused (the page asks for the number itself and ends
// silently when none is given).
core::Result<Json> otvori_racun(const Json& accounts, const NewAccountForm& form);

// What a deposit or withdrawal did.
struct Uplata {
    double staro_stanje = 0;
    double novo_stanje = 0;
};

// A deposit (amount >= 0) or withdrawal on the account, with its
// transaction; refused when the amount or the balance it leaves is too large
// to store, or the account may not go negative and would end below zero
// (nothing changes then).
core::Result<Uplata> uplati(Json& account, double iznos, const std::string& datum);

// The smallest amount the amount dialog takes for the account: none when
// it may go negative, else one cent.
std::optional<double> najmanji_iznos(const Json& account);

// (balance >= needed, balance) of the account with exactly that number;
// (false, 0) when there is none.
std::pair<bool, double> proveri_dostupnost_sredstava(const Json& accounts, std::string_view broj_racuna,
                                                     double potrebni_iznos);

}  // namespace vlx::finance
