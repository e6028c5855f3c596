/*
 * Works on JSON accounts handed in by the caller and gives back records, places in the list or
 * refusals; it stores no data set and shows no message. ACCOUNT_FIELDS drives opening, display and
 * log details alike, so a field's order, trimming and requirement come from that table.
 * otvori_racun returns a new record without adding it to the list, while uplati changes the given
 * account in place once its checks have passed. Lookups answer with an index, which fits only the
 * list it was found in and only until that list changes.
 */
#include "finance/bank_accounts.h"

#include <cmath>

#include <QDateTime>

#include "core/constants.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "finance/account_fields.h"
#include "finance/finance_fields.h"
#include "i18n/jezici.h"

namespace vlx::finance {


std::string now_text(const core::Context& ctx) { return ctx.now().toString("yyyy-MM-dd HH:mm:ss").toStdString(); }

// A flag that is stored but is not a boolean is passed over, and the program's default decides as
// if there were none.
bool may_go_negative(const Json& account) {
    if (account.is_object() && account.contains(polja::allow_negative_balance)) {
        const Json& flag = account[polja::allow_negative_balance];
        if (flag.is_boolean()) return flag.get<bool>();
    }
    return core::ALLOW_NEGATIVE_BALANCE;
}

// The balance is rounded first and then compared with half the tolerance, not with zero. With a
// tolerance of one cent, -0.004 rounds to zero and is not below, while -0.01 lies under -0.005 and
// is.
bool below_zero(double balance) { return core::round_cents(balance) < -core::AMOUNT_TOLERANCE / 2; }

Json transakcija(std::string_view tip_transakcije, double iznos, std::string_view opis, const std::string& datum,
                 double stanje_nakon) {
    std::string tekst(tip_transakcije);
    tekst += ": ";
    tekst += opis;
    return Json{{polja::datum, datum},
                {polja::opis, tekst},
                {polja::iznos, iznos},
                {polja::tip, std::string(tip_transakcije)},
                {polja::stanje_nakon, stanje_nakon}};
}

// Entries that are not objects are skipped but still counted, so the index addresses the list as
// given. Nothing is trimmed: " 160-1" does not find "160-1".
std::optional<std::size_t> find_account_exact(const Json& accounts, std::string_view broj) {
    if (!accounts.is_array()) return std::nullopt;
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].is_object() && core::text_of(accounts[i], polja::broj) == broj) return i;
    return std::nullopt;
}

std::string broj_iz_reference(std::string_view reference) {
    constexpr std::string_view separator = " - ";
    // Searched from the end because the bank's name may hold the separator too: "Banka - Centar -
    // 160-1" gives "160-1". The hyphen inside the number has no blanks around it and does not
    // match.
    const auto pos = reference.rfind(separator);
    if (pos == std::string_view::npos) return core::trim_ascii(reference);
    return core::trim_ascii(reference.substr(pos + separator.size()));
}

// Trims the stored number as well as the reference, so an account stored as " 160-1" is found
// here, though find_account_exact would need the leading blank.
std::optional<std::size_t> find_account_by_reference(const Json& accounts, std::string_view reference) {
    if (!accounts.is_array()) return std::nullopt;
    const std::string broj = broj_iz_reference(reference);
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].is_object() && core::trim_ascii(core::text_of(accounts[i], polja::broj)) == broj) return i;
    return std::nullopt;
}

std::string account_reference(const Json& account) {
    const std::string banka = core::text_of(account, polja::banka);
    const std::string broj = core::text_of(account, polja::broj);
    if (banka.empty() || broj.empty()) return {};
    return banka + " - " + broj;
}

std::string field_label(const AccountField& field) { return i18n::get_prevod(field.label, field.fallback); }

std::string column_heading(const AccountField& field) {
    return field.heading.empty() ? field_label(field) : i18n::get_prevod(field.heading, field.fallback);
}

std::string shown_value(const Json& account, const AccountField& field) {
    if (field.kind == FieldKind::text) return core::text_of(account, field.key, field.standard);
    // An amount in the account's own currency, so two decimals without the
    // company currency's symbol; none stored is nothing in it.
    const auto it = account.is_object() ? account.find(field.key) : account.end();
    if (!account.is_object() || it == account.end()) return core::format_two_decimals(0);
    if (it->is_number()) return core::format_two_decimals(it->get<double>());
    // A stored text is shown unchanged and any other kind as its JSON text, so a damaged balance
    // stays visible instead of passing for zero.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

Json logged_details(const Json& account) {
    Json details = Json::object();
    for (const AccountField& field : ACCOUNT_FIELDS) {
        if (field.logged.empty()) continue;
        const auto it = account.is_object() ? account.find(field.key) : account.end();
        // A logged field the account lacks is entered as null, so the details have the same keys
        // for every account.
        details[field.logged] = account.is_object() && it != account.end() ? *it : Json();
    }
    return details;
}

namespace {

// The amount typed into the field, trimmed: refused when too large to
// store, or when it is no number.
core::Result<double> typed_amount(const NewAccountForm& form, const AccountField& field) {
    const auto read =
            core::read_typed_number(core::trim_ascii(form.*field.typed), core::FieldLabel{field.label, field.fallback});
    if (!read) return read.error();
    if (!read->is_number()) return core::Failure{"stanje_mora_biti_broj", Json::object(), "Balance must be a number!"};
    return read->value;
}

}  // namespace

core::Result<Json> otvori_racun(const Json& accounts, const NewAccountForm& typed) {
    // clean_lines is given the addresses of the texts, so it works on a copy and the caller's form
    // stays as it was. The steps below read this copy.
    NewAccountForm form = typed;
    for (const AccountField& field : ACCOUNT_FIELDS)
        if (field.kind == FieldKind::text)
            if (auto refused = core::clean_lines({{&(form.*field.typed), field.label, field.fallback}}))
                return *refused;
    // An entry of blanks alone counts as empty. This runs before the amount is read, so a blank
    // balance is reported as a missing field and not as a bad number.
    for (const AccountField& field : ACCOUNT_FIELDS)
        if (field.required && core::trim_ascii(form.*field.typed).empty())
            return core::Failure{"popunite_sva_polja", Json::object(), "Please fill in all fields!"};
    Json account = Json::object();
    for (const AccountField& field : ACCOUNT_FIELDS) {
        const std::string& text = form.*field.typed;
        if (field.kind == FieldKind::text) {
            account[field.key] = field.as_typed ? text : core::trim_ascii(text);
            continue;
        }
        const auto amount = typed_amount(form, field);
        if (!amount) return amount.error();
        account[field.key] = *amount;
    }
    // Either permission is enough: an opening balance of -50 is refused only when both the form's
    // choice and the program's default forbid it.
    if (core::number_field(account, polja::stanje) < 0 && !form.allow_negative_balance && !core::ALLOW_NEGATIVE_BALANCE)
        return core::Failure{"stanje_ne_moze_biti_negativno", Json::object(),
                             "Stanje ne može biti negativno pri kreiranju računa"};
    if (find_account_exact(accounts, form.broj))
        return core::Failure{"racun_sa_brojem", Json{{"broj", form.broj}}, "Account with number"};
    // Stored for each new account, so may_go_negative follows the account's own choice even if the
    // program's default changes later.
    account[polja::allow_negative_balance] = form.allow_negative_balance;
    account[polja::transakcije] = Json::array();
    return account;
}

// Every refusal comes before the first write to the account, which is what leaves it unchanged on
// failure. Keep new checks above the line that stores the balance.
core::Result<Uplata> uplati(Json& account, double iznos, const std::string& datum) {
    Uplata u;
    u.staro_stanje = core::number_field(account, polja::stanje);
    u.novo_stanje = u.staro_stanje + iznos;
    if (!core::fits_stored_amount(iznos)) return core::too_large_number(core::FieldLabel{"iznos", "Amount"});
    if (!core::fits_stored_amount(u.novo_stanje)) return core::too_large_number(core::FieldLabel{"stanje", "Balance"});
    // Looks at the resulting balance, not at the sign of the amount: adding 30 to an account at
    // -100 that may not go negative leaves -70 and is refused, with 70 reported. A withdrawal down
    // to exactly zero passes.
    if (!may_go_negative(account) && below_zero(u.novo_stanje))
        return core::Failure{"ovo_ce_dovesti_do_negativnog_stanja", Json{{"iznos", std::abs(u.novo_stanje)}},
                             "Ovo će dovesti do negativnog stanja"};
    account[polja::stanje] = u.novo_stanje;
    const bool deposit = iznos >= 0;
    // The texts of the entry are stored in the language of the moment, as
    // the account list always kept them.
    const std::string tip = deposit ? i18n::get_prevod("dodavanje", "Addition") : i18n::get_prevod("oduzimanje", "Oduzimanje");
    const std::string opis = deposit ? i18n::get_prevod("dodavanje_novca_za_likvidnost", "Adding money for liquidity")
                                     : i18n::get_prevod("oduzimanje_novca", "Oduzimanje novca");
    if (!account.contains(polja::transakcije) || !account[polja::transakcije].is_array())
        account[polja::transakcije] = Json::array();
    // The description stands alone here, without the "tip: " prefix that transakcija() puts before
    // it. The balance entered is the one just stored, so the last entry and the account agree.
    account[polja::transakcije].push_back(Json{{polja::datum, datum},
                                               {polja::opis, opis},
                                               {polja::iznos, iznos},
                                               {polja::tip, tip},
                                               {polja::stanje_nakon, u.novo_stanje}});
    return u;
}

std::optional<double> najmanji_iznos(const Json& account) {
    if (may_go_negative(account)) return std::nullopt;
    return core::AMOUNT_TOLERANCE;
}

// The balance comes back even when it falls short: 80 held and 100 needed gives (false, 80). The
// comparison is not rounded, and an exact match is enough.
std::pair<bool, double> proveri_dostupnost_sredstava(const Json& accounts, std::string_view broj_racuna,
                                                     double potrebni_iznos) {
    const auto i = find_account_exact(accounts, broj_racuna);
    if (!i) return {false, 0.0};
    const double stanje = core::number_field(accounts[*i], polja::stanje);
    return {stanje >= potrebni_iznos, stanje};
}

}  // namespace vlx::finance
