/*
 * Turns typed income and expense forms into JSON records and works out what a record does to the
 * balance of the bank account it names. A form passes through text cleaning and amount reading
 * before anything is written, and the RECORD_FIELDS table steers that path as well as the edit
 * form, the list columns and the list rows. The posting functions work from movement_of or from
 * the record's total and return a Posting, which lists amendments by account place and leaves the
 * accounts passed in untouched. Balances change when that Posting is applied to the same list of
 * accounts it was computed from. Refusals travel as a Failure with a key and parameters, which
 * poruka turns into the text shown.
 */
#include "finance/finance_records.h"

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <QString>

#include "core/constants.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/xlsx_writer.h"
#include "finance/bank_accounts.h"
#include "finance/finance_fields.h"
#include "finance/record_fields.h"
#include "i18n/jezici.h"

namespace vlx::finance {

using core::Failure;
using i18n::format_valuta;
using i18n::get_prevod;

std::string_view tip_of(Vrsta vrsta) { return vrsta == Vrsta::prihod ? PRIHOD : RASHOD; }
// Any type other than PRIHOD is answered as an expense, here and in unsettled_status. is_settled
// is stricter and wants one of the two known types.
std::string_view settled_status(std::string_view tip) { return tip == PRIHOD ? COLLECTED : PAID; }
std::string_view unsettled_status(std::string_view tip) { return tip == PRIHOD ? NOT_COLLECTED : NOT_PAID; }

// The status counts only together with its own type: an income marked PAID or an expense marked
// COLLECTED is unsettled, and so is a record of an unknown type. The comparison is exact, letter
// case included.
bool is_settled(const Json& record) {
    const std::string tip = core::text_of(record, polja::tip);
    const std::string status = core::text_of(record, polja::status);
    return (tip == PRIHOD && status == COLLECTED) || (tip == RASHOD && status == PAID);
}

std::optional<double> movement_of(const Json& record) {
    if (!is_settled(record) || core::text_of(record, polja::bankovni_racun).empty()) return std::nullopt;
    const double total = core::number_field(record, polja::ukupan_iznos);
    // is_settled has let through just the two known types, so what is not PRIHOD here is an
    // expense: a paid expense of 1200 gives -1200, a collected income of 1200 gives 1200.
    return core::text_of(record, polja::tip) == PRIHOD ? total : -total;
}

namespace {

// One amount of the form as typed, by the reader every amount field uses, a
// decimal point only: "1,000" would store 1000 beside the VAT and total
// computed for "1". Blank text reads as 0 when `blank_is_zero`. The refusal
// names the form's label of the field.
core::Result<double> read_amount(std::string_view typed, std::string_view key, std::string_view fallback,
                                 bool blank_is_zero) {
    const std::string text = core::trim_ascii(typed);
    const core::FieldLabel label{key, fallback};
    const auto in = core::read_typed_number(text, label, core::NumberMarks::point);
    if (!in) return in.error();
    // Tested ahead of is_number, so that a blank field the caller allows becomes 0 instead of
    // being refused as no number.
    if (in->is_empty() && blank_is_zero) return 0.0;
    if (!in->is_number())
        return Failure{"molimo_unesite_ispravne_brojcani_vrednosti",
                       Json{{"polje", core::keyed_field(label)}, {"vrednost", text}},
                       "Please enter valid numeric values!"};
    return in->value;
}

// The amounts of a form, read as the automatic VAT reads them, by their
// fields. The refusal names the first field that does not read, reads two
// ways or is too large to store; what the automatic VAT refuses of the base
// and rate (a VAT or total past what can be stored) is refused first,
// whatever the VAT and total fields hold, since it never filled them for
// that base.
using Amounts = std::array<double, RECORD_FIELDS.size()>;
std::optional<Failure> read_amounts(const FinanceForm& form, bool blank_is_zero, Amounts& amounts) {
    // The computed VAT is thrown away; the call is made for its refusals. It reads a blank base or
    // rate as 0 whatever blank_is_zero says, so blanks are judged by the loop below.
    if (const auto vat = auto_vat(form.osnovica, form.pdv_procenat); !vat) return vat.error();
    // Slot i of `amounts` belongs to RECORD_FIELDS[i], and write_form reads it back by the same
    // index. Slots of fields that are not typed amounts keep the zero the caller filled them with.
    // Amounts are read for both kinds of record, without the carries test the other loops make.
    for (std::size_t i = 0; i < RECORD_FIELDS.size(); ++i) {
        const RecordField& f = RECORD_FIELDS[i];
        if (f.kind != FieldKind::amount || !f.typed) continue;
        const auto value = read_amount(form.*f.typed, f.label, f.fallback, blank_is_zero);
        if (!value) return value.error();
        amounts[i] = *value;
    }
    return std::nullopt;
}

// The form's typed texts as they are stored, its date a day of the calendar.
core::Result<FinanceForm> typed_form(Vrsta vrsta, FinanceForm form) {
    // `form` is this function's own copy, so the caller's form stays as typed. A text the records
    // of this kind do not carry is left uncleaned, which does no harm because write_form skips it
    // by the same carries test. The first text refused ends the loop, before the date is looked
    // at.
    for (const RecordField& f : RECORD_FIELDS) {
        if (f.kind != FieldKind::text || !f.typed || !carries(f, vrsta)) continue;
        auto cleaned = core::one_line_text(form.*f.typed, core::FieldLabel{f.label, f.fallback});
        if (!cleaned) return cleaned.error();
        form.*f.typed = std::move(*cleaned);
    }
    const RecordField& datum = record_field(polja::datum);
    if (auto refused = core::impossible_date(form.datum, core::FieldLabel{datum.label, datum.fallback}))
        return *refused;
    return form;
}

// The form's fields the records of its kind carry written into the record
// in their order, the texts trimmed, the amounts as read; a field the
// record lacked goes after those it has.
void write_form(Json& r, Vrsta vrsta, const FinanceForm& form, const Amounts& amounts) {
    for (std::size_t i = 0; i < RECORD_FIELDS.size(); ++i) {
        const RecordField& f = RECORD_FIELDS[i];
        // Skipped fields are not cleared: whatever the record already holds under their keys
        // stays, which is what lets apply_edit keep members the form does not show.
        if (!f.typed || !carries(f, vrsta)) continue;
        if (f.kind == FieldKind::amount)
            r[f.key] = amounts[i];
        else
            r[f.key] = core::trim_ascii(form.*f.typed);
    }
}

}  // namespace

// The steps run from cheap checks to the one with an outside effect: texts and date, required
// fields, amounts, then the product code. Nothing is written into a record until all of them have
// passed.
core::Result<Json> build_record(Vrsta vrsta, const FinanceForm& typed, const std::string& id,
                                const CodeSource& new_code) {
    const auto cleaned = typed_form(vrsta, typed);
    if (!cleaned) return cleaned.error();
    FinanceForm form = *cleaned;
    // Comes before the amounts are read, so an empty base gets the message about missing fields
    // and not the one about invalid numbers.
    if (core::trim_ascii(form.opis).empty() || core::trim_ascii(form.osnovica).empty())
        return Failure{"molimo_popunite_opis_i_osnovicu", Json::object(),
                       "Please fill in description and base amount!"};
    Amounts amounts{};
    // With false, a VAT or total field left blank is not taken as 0, unlike in apply_edit.
    if (auto refused = read_amounts(form, false, amounts)) return *refused;
    // The code is drawn after the other checks, so a refused form does not use one up. A code of
    // spaces alone counts as empty, and a typed code means new_code is not called.
    if (core::trim_ascii(form.sifra_proizvoda).empty()) {
        auto code = new_code();
        if (!code) return code.error();
        form.sifra_proizvoda = std::move(*code);
    }
    Json r = Json::object();
    // The id and type come from the arguments because the form has no field for either. They are
    // set ahead of write_form, so they stand first in the record.
    r[polja::id] = id;
    r[polja::tip] = std::string(tip_of(vrsta));
    write_form(r, vrsta, form, amounts);
    return r;
}

core::Result<Json> apply_edit(const Json& record, Vrsta vrsta, const FinanceForm& typed) {
    const auto cleaned = typed_form(vrsta, typed);
    if (!cleaned) return cleaned.error();
    Amounts amounts{};
    if (auto refused = read_amounts(*cleaned, true, amounts)) return *refused;
    // Starting from a copy keeps the id, the type and any member without a form field; write_form
    // then overwrites just the fields this kind carries.
    Json r = record;
    write_form(r, vrsta, *cleaned, amounts);
    return r;
}

// The way back from write_form, with the same table and the same skip test, so a field shown in
// the window is also one that is saved. Amounts go through number_text, which keeps the stored
// precision where a two-decimal text would round it on the next save.
FinanceForm edit_form_of(const Json& r, Vrsta vrsta) {
    FinanceForm form;
    for (const RecordField& f : RECORD_FIELDS) {
        if (!f.typed || !carries(f, vrsta)) continue;
        form.*f.typed = f.kind == FieldKind::amount ? number_text(r, f.key) : core::text_of(r, f.key);
    }
    return form;
}

std::string field_label(const RecordField& field) { return get_prevod(field.label, field.fallback); }

std::vector<ListColumn> list_columns() {
    std::vector<ListColumn> columns;
    // Fields are grouped by column number first, because an income field and an expense field may
    // share a column and the heading needs both. Within a group they keep the order of the table,
    // and the first one supplies the width and the shared label.
    std::vector<std::vector<const RecordField*>> fields;
    for (const RecordField& f : RECORD_FIELDS) {
        if (f.column < 0) continue;
        const auto at = static_cast<std::size_t>(f.column);
        // Columns may turn up in any order in the table, so the list grows to the highest number
        // met so far; a number no field uses leaves an empty group.
        if (fields.size() <= at) fields.resize(at + 1);
        fields[at].push_back(&f);
    }
    for (const auto& shared : fields) {
        // An empty group yields no heading, while finance_row still places cells by f.column.
        // Column numbers therefore have to run without holes for headings and cells to line up.
        if (shared.empty()) continue;
        ListColumn column{field_label(*shared.front()), shared.front()->column_width};
        if (shared.size() > 1) {
            // The income's field and the expense's: "Subject (Customer/Supplier)".
            column.heading = get_prevod(shared.front()->column_label) + " (";
            for (std::size_t i = 0; i < shared.size(); ++i)
                column.heading += (i > 0 ? "/" : "") + field_label(*shared[i]);
            column.heading += ")";
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

std::string payment_currency(const Json& record) {
    std::string valuta = core::trim_ascii(core::text_of(record, polja::valuta));
    // The fallback also applies when `valuta` is present but holds only spaces, since it is
    // trimmed before the test.
    if (valuta.empty()) valuta = core::trim_ascii(core::text_of(record, polja::valuta_placanja));
    return valuta;
}

std::optional<Failure> currency_mismatch(const Json& accounts, const Json& record) {
    const std::string valuta = payment_currency(record);
    const std::string reference = core::text_of(record, polja::bankovni_racun);
    if (valuta.empty() || core::trim_ascii(reference).empty()) return std::nullopt;
    const auto i = find_account_by_reference(accounts, reference);
    if (!i) return std::nullopt;
    // The "RSD" default stands in for an account without the member. A currency stored as empty
    // text stays empty and is let through by the next test.
    const std::string valuta_racuna = core::trim_ascii(core::text_of(accounts[*i], polja::valuta, "RSD"));
    if (valuta_racuna.empty() || QString::fromStdString(valuta).compare(QString::fromStdString(valuta_racuna),
                                                                        Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return Failure{"valuta_razlicita_od_racuna",
                   Json{{"valuta", valuta},
                        {"broj", core::text_of(accounts[*i], polja::broj)},
                        {"valuta_racuna", valuta_racuna}},
                   "The payment currency {valuta} differs from the currency of account {broj} ({valuta_racuna}): "
                   "amounts are never converted, nothing was stored."};
}

namespace {

Failure account_missing(std::string_view reference) {
    return Failure{"bankovni_racun_nije_pronadjen", Json{{"broj", broj_iz_reference(reference)}},
                   "Bank account not found"};
}

// Reads nothing but the number and balance of `account`, so post_edit can pass a small object
// holding a balance that is stored nowhere. `total` is the positive sum needed, and both amounts
// stay numbers until poruka formats them.
Failure funds_refusal(const Json& account, double total) {
    return Failure{"nema_dovoljno_sredstava_na_racunu",
                   Json{{"broj", core::text_of(account, polja::broj)},
                        {"potrebno", total},
                        {"dostupno", core::number_field(account, polja::stanje)}},
                   "Insufficient funds on account"};
}

// `would_leave` is the negative balance itself; its size is what gets reported, so -250 is stored
// as 250 and the message text supplies the word negative.
Failure cancel_refusal(double would_leave) {
    return Failure{"otkazivanje_ce_dovesti_do_negativnog_stanja", Json{{"iznos", std::abs(would_leave)}},
                   "Otkazivanje će dovesti do negativnog stanja"};
}

// The refusal of a posting that leaves an account with a balance too large
// to store.
std::optional<Failure> balance_too_large(double stanje) {
    if (core::fits_stored_amount(stanje)) return std::nullopt;
    return core::too_large_number(core::FieldLabel{"stanje", "Balance"});
}

}  // namespace

// The list is taken by value, so the caller's own list is unchanged unless it is moved in. Places
// are plain indexes: the list must have the same accounts in the same order as the one the posting
// was computed from, or another account is amended.
Json Posting::applied_to(Json accounts) const {
    for (const core::EntryAmend& amend : amended) amend.apply_to(accounts[amend.place]);
    return accounts;
}

namespace {

// The posting that moves `amount` on the account at `place`, held as
// `account`: its new balance and the transaction that says so, the rest of
// the account left where it is.
Posting one_moved(std::size_t place, const Json& account, double amount, std::string_view kind,
                  std::string_view opis, const std::string& datum) {
    // With a balance of 500 and an amount of -200, the account is given 300 and the transaction
    // carries both -200 and 300, so the balance and its latest entry agree.
    const double stanje = core::number_field(account, polja::stanje) + amount;
    Posting posting;
    posting.amended.push_back(core::EntryAmend{.place = place,
                                               .members = Json{{polja::stanje, stanje}},
                                               .list = std::string(polja::transakcije),
                                               .items = Json::array({transakcija(kind, amount, opis, datum, stanje)})});
    posting.moved = true;
    return posting;
}

// The same, refused when the balance it leaves is too large to store.
core::Result<Posting> one_moved_checked(std::size_t place, const Json& account, double amount, std::string_view kind,
                                        std::string_view opis, const std::string& datum) {
    // Adds up the same sum as one_moved before anything is built. reverse_on_deletion calls
    // one_moved directly, since it has no way to return a refusal.
    if (auto refused = balance_too_large(core::number_field(account, polja::stanje) + amount)) return *refused;
    return one_moved(place, account, amount, kind, opis, datum);
}

}  // namespace

// The record's status is not read here, so the caller must pass a settled record; an unsettled one
// would move money just the same. An empty list of accounts is answered separately from a list
// that lacks the named account.
core::Result<Posting> post_on_addition(const Json& accounts, const Json& record, const std::string& datum) {
    if (!accounts.is_array() || accounts.empty())
        return Failure{"nema_bankovnih_racuna", Json::object(), "Nema bankovnih računa u sistemu",
                       core::MessageKind::warning};
    const std::string reference = core::text_of(record, polja::bankovni_racun);
    const auto i = find_account_by_reference(accounts, reference);
    if (!i) return account_missing(reference);
    const Json& account = accounts[*i];
    const double total = core::number_field(record, polja::ukupan_iznos);
    const std::string opis = core::text_of(record, polja::opis);
    if (core::text_of(record, polja::tip) == PRIHOD) return one_moved_checked(*i, account, total, PRIHOD, opis, datum);
    // Only the expense branch gets here. With 100 on a guarded account and a total of 150, the
    // result would be -50, so the refusal reports 150 needed and 100 available.
    if (!may_go_negative(account) && below_zero(core::number_field(account, polja::stanje) - total))
        return funds_refusal(account, total);
    return one_moved_checked(*i, account, -total, RASHOD, opis, datum);
}

// The change is judged from the two status arguments, not from the status stored in the record, so
// it does not matter whether the record has already been updated. The account is looked up first,
// so a missing account is reported even for a pair of statuses that would move nothing.
core::Result<Posting> post_status_change(const Json& accounts, const Json& record, std::string_view old_status,
                                         std::string_view new_status, const std::string& datum) {
    const std::string reference = core::text_of(record, polja::bankovni_racun);
    const auto i = find_account_by_reference(accounts, reference);
    // The record is there to change; only its account went: a warning.
    if (!i) return core::shown_as(core::MessageKind::warning, account_missing(reference));
    const Json& held = accounts[*i];
    const std::string tip = core::text_of(record, polja::tip);
    const double total = core::number_field(record, polja::ukupan_iznos);
    const double stanje = core::number_field(held, polja::stanje);
    const bool guarded = !may_go_negative(held);
    const bool settles = (tip == PRIHOD && old_status == NOT_COLLECTED && new_status == COLLECTED) ||
                         (tip == RASHOD && old_status == NOT_PAID && new_status == PAID);
    // Currency is compared only when money is about to be posted. Taking a posting back skips it,
    // so a record can still be unsettled after its currency or its account's has been changed.
    if (settles)
        if (auto refused = currency_mismatch(accounts, record)) return *refused;
    double amount = 0;
    std::string_view kind;
    if (tip == PRIHOD && old_status == NOT_COLLECTED && new_status == COLLECTED) {
        amount = total;
        kind = PRIHOD;
    } else if (tip == PRIHOD && old_status == COLLECTED && new_status == NOT_COLLECTED) {
        // Cancelling an income takes money out, so it needs the guard as an expense does: with 300
        // left of a collected 500, the account would fall to -200 and the change is refused.
        if (guarded && below_zero(stanje - total)) return cancel_refusal(stanje - total);
        amount = -total;
        kind = OTKAZAN_PRIHOD;
    } else if (tip == RASHOD && old_status == NOT_PAID && new_status == PAID) {
        if (guarded && below_zero(stanje - total)) return funds_refusal(held, total);
        amount = -total;
        kind = RASHOD;
    } else if (tip == RASHOD && old_status == PAID && new_status == NOT_PAID) {
        // Money comes back to the account here, so there is no test against a negative balance.
        amount = total;
        kind = OTKAZAN_RASHOD;
    } else {
        // Covers an unchanged status, an unknown status and a pair that belongs to the other type.
        // The result has no amendments and `moved` stays false, which tells it apart from a
        // refusal.
        return Posting{};
    }
    return one_moved_checked(*i, held, amount, kind, core::text_of(record, polja::opis), datum);
}

Posting reverse_on_deletion(const Json& accounts, const Json& record, const std::string& datum) {
    const auto movement = movement_of(record);
    if (!movement) return Posting{};
    const auto i = find_account_by_reference(accounts, core::text_of(record, polja::bankovni_racun));
    if (!i) return Posting{};
    const bool prihod = core::text_of(record, polja::tip) == PRIHOD;
    // The movement is posted with its sign turned: a paid expense of 200 had moved -200, so 200
    // returns to the account. The account may end below zero, because a deletion is not stopped by
    // its balance.
    return one_moved(*i, accounts[*i], -*movement, prihod ? BRISANJE_PRIHODA : BRISANJE_RASHODA,
                     "Brisanje: " + core::text_of(record, polja::opis), datum);
}

core::Result<Posting> post_edit(const Json& accounts, const Json& old_record, const Json& new_record,
                                const std::string& datum) {
    const auto old_move = movement_of(old_record);
    const auto new_move = movement_of(new_record);
    // Accounts are compared by what broj_iz_reference takes from each reference, so two references
    // that differ elsewhere still count as one account.
    const std::string old_broj = broj_iz_reference(core::text_of(old_record, polja::bankovni_racun));
    const std::string new_broj = broj_iz_reference(core::text_of(new_record, polja::bankovni_racun));
    if (!old_move && !new_move) return Posting{};
    // An edit that changes, say, just the description stops here and leaves no cancelling pair of
    // transactions behind. The tolerance keeps rounding noise in the total from counting as a
    // change.
    if (old_move && new_move && old_broj == new_broj && core::isti_iznos(*old_move, *new_move, 1e-9))
        return Posting{};

    // The accounts the edit touches, by place: the balance each had before
    // it, the balance it leaves and the transactions that say so; the rest
    // of each account stays where it stands.
    struct Touched {
        double before = 0;
        double stanje = 0;
        Json items = Json::array();
    };
    // One entry per account, so an edit within a single account yields one amendment holding both
    // transactions. The map is ordered by place, which also fixes the order of the checks and of
    // the amendments.
    std::map<std::size_t, Touched> touched;
    // Raising a paid expense from 200 to 300 on an account at 1000 calls this twice: +200 gives
    // 1200, then -300 gives 900. Both transactions record the balance after their own step, while
    // `before` remains 1000.
    const auto move_on = [&](std::size_t i, double amount, std::string_view kind, std::string_view opis) -> Touched& {
        auto it = touched.find(i);
        if (it == touched.end()) {
            const double stanje = core::number_field(accounts[i], polja::stanje);
            // `before` is set at the first touch and not again, so the later check compares the
            // end of the whole edit with the state ahead of it.
            it = touched.emplace(i, Touched{.before = stanje, .stanje = stanje}).first;
        }
        Touched& account = it->second;
        account.stanje += amount;
        account.items.push_back(transakcija(kind, amount, opis, datum, account.stanje));
        return account;
    };
    std::optional<std::size_t> new_account;
    double balance_before_new = 0;
    // The type of the new record also names the cancellation of the old one, so both records must
    // be of the same type; apply_edit leaves the type as it was.
    const bool prihod = core::text_of(new_record, polja::tip) == PRIHOD;
    if (old_move) {
        // An old account that no longer exists is passed over, as on deletion. The new account
        // must exist, since money is to be posted on it.
        if (const auto i = find_account_by_reference(accounts, old_broj))
            move_on(*i, -*old_move, prihod ? OTKAZAN_PRIHOD : OTKAZAN_RASHOD, core::text_of(old_record, polja::opis));
    }
    if (new_move) {
        const auto i = find_account_by_reference(accounts, new_broj);
        if (!i) return account_missing(new_broj);
        const auto held = touched.find(*i);
        // The balance once the old movement is cancelled is what the new expense can draw on. With
        // 100 on the account and an expense going from 200 to 350, the refusal reports 350 needed
        // and 300 available.
        balance_before_new = held == touched.end() ? core::number_field(accounts[*i], polja::stanje) : held->second.stanje;
        new_account = *i;
        move_on(*i, *new_move, prihod ? PRIHOD : RASHOD, core::text_of(new_record, polja::opis));
    }
    // Tested after both moves, so a balance that dips below zero between the cancellation and the
    // new posting does not refuse the edit. Nothing has been handed out yet, so a refusal on one
    // account drops the changes to the other as well.
    for (const auto& [i, account] : touched) {
        if (auto refused = balance_too_large(account.stanje)) return *refused;
        const Json& held = accounts[i];
        // An account already below zero may stay there if the edit does not lower it: going from
        // -100 to -50 passes, going from -50 to -100 does not.
        if (may_go_negative(held) || !below_zero(account.stanje) || !(account.stanje < account.before)) continue;
        // A shortage caused by the new expense is reported as missing funds; otherwise it comes
        // from income reduced or taken away and is reported as a cancellation. `new_account` is
        // set only when `new_move` holds a value, and an expense's movement is negative, so the
        // minus gives the positive sum needed.
        if (!prihod && new_account && *new_account == i)
            return funds_refusal(Json{{polja::broj, core::text_of(held, polja::broj)}, {polja::stanje, balance_before_new}},
                                 -*new_move);
        return cancel_refusal(account.stanje);
    }
    Posting posting;
    for (auto& [i, account] : touched)
        posting.amended.push_back(core::EntryAmend{.place = i,
                                                   .members = Json{{polja::stanje, account.stanje}},
                                                   .list = std::string(polja::transakcije),
                                                   .items = std::move(account.items)});
    posting.moved = true;
    return posting;
}

// The keys and parameter names here have to match those the refusals are built with: a renamed key
// drops to the general text at the end.
std::string poruka(const Failure& f) {
    const auto param_text = [&](const char* name) { return f.field(name); };
    const auto param_amount = [&](const char* name) { return format_valuta(core::number_field(f.params, name)); };
    const std::string blokirana = get_prevod("transakcija_blokirana", "Transakcija je blokirana.");
    // A failure with this key but without a named field falls through to its own text.
    if (f.key == "molimo_unesite_ispravne_brojcani_vrednosti" && f.params.contains("polje"))
        return get_prevod(f.key, f.fallback) + " " + param_text("polje") + ": " + param_text("vrednost");
    if (f.key == "racun_sa_brojem")
        return get_prevod("racun_sa_brojem") + " " + param_text("broj") + " " + get_prevod("već_postoji");
    if (f.key == "ovo_ce_dovesti_do_negativnog_stanja")
        return get_prevod("ovo_ce_dovesti_do_negativnog_stanja", "Ovo će dovesti do negativnog stanja") + " " +
               param_amount("iznos") + ". " + blokirana;
    if (f.key == "otkazivanje_ce_dovesti_do_negativnog_stanja")
        return get_prevod("otkazivanje_ce_dovesti_do_negativnog_stanja",
                          "Otkazivanje će dovesti do negativnog stanja") +
               " " + param_amount("iznos") + ". " + blokirana;
    if (f.key == "nema_dovoljno_sredstava_na_racunu")
        return get_prevod("nema_dovoljno_sredstava_na_racunu") + ": " + param_text("broj") + "! " +
               get_prevod("potrebno") + ": " + param_amount("potrebno") + " " + get_prevod("dostupno") + ": " +
               param_amount("dostupno") + ". " + blokirana;
    if (f.key == "bankovni_racun_nije_pronadjen")
        return get_prevod("bankovni_racun_nije_pronadjen") + ": " + param_text("broj");
    if (f.key == "nema_bankovnih_racuna") return get_prevod("nema_bankovnih_racuna", "Nema bankovnih računa u sistemu");
    if (f.key == "stavka_sa_id_nije_pronadjena")
        return get_prevod("stavka_sa_id_nije_pronadjena") + ": " + param_text("id");
    if (f.key == "greska_pri_azuriranju_bankovnog_racuna")
        return get_prevod("greska_pri_azuriranju_bankovnog_racuna", "Greška pri ažuriranju bankovnog računa") +
               ": " + param_text("e");
    // The reason is itself a translation key, so it is looked up before it is joined on.
    if (f.key == "neispravni_podaci")
        return get_prevod("neispravni_podaci") + ": " + get_prevod(param_text("razlog"));
    return f.text();
}

// VAT is summed over settled and unsettled records alike, while profit takes settled ones only.
// Incomes of 1000 collected and 500 open with a paid expense of 300 give 500 uncollected and a
// profit of 700. A record of an unknown type adds to nothing.
Pregled finansijski_pregled(const Json& records) {
    Pregled p;
    if (!records.is_array()) return p;
    for (const auto& r : records) {
        const std::string tip = core::text_of(r, polja::tip);
        const std::string status = core::text_of(r, polja::status);
        const double total = core::number_field(r, polja::ukupan_iznos);
        const double pdv = core::number_field(r, polja::pdv_iznos);
        if (tip == PRIHOD) {
            p.ukupni_prihodi += total;
            if (status == COLLECTED) p.naplaceni_prihodi += total;
            p.pdv_na_prihodima += pdv;
        } else if (tip == RASHOD) {
            p.ukupni_rashodi += total;
            if (status == PAID) p.placeni_rashodi += total;
            p.pdv_na_rashodima += pdv;
        }
    }
    // Found by subtraction, so a record with an empty or unknown status counts as unsettled, and
    // the two parts add up to the total.
    p.ne_naplaceni_prihodi = p.ukupni_prihodi - p.naplaceni_prihodi;
    p.ne_placeni_rashodi = p.ukupni_rashodi - p.placeni_rashodi;
    // Negative when the VAT on expenses exceeds the VAT on incomes.
    p.pdv_za_placanje = p.pdv_na_prihodima - p.pdv_na_rashodima;
    p.profit = p.naplaceni_prihodi - p.placeni_rashodi;
    return p;
}

std::vector<std::string> pregled_lines(const Pregled& p) {
    const auto item = [](const char* key, double v) { return "• " + get_prevod(key) + ": " + format_valuta(v); };
    return {get_prevod("finansijski_pregled") + ":",
            "",
            get_prevod("prihodi") + ":",
            item("ukupni_prihodi", p.ukupni_prihodi),
            item("naplaceni_prihodi", p.naplaceni_prihodi),
            item("ne_naplaceni_prihodi", p.ne_naplaceni_prihodi),
            "",
            get_prevod("rashodi") + ":",
            item("ukupni_rashodi", p.ukupni_rashodi),
            item("placeni_rashodi", p.placeni_rashodi),
            item("ne_placeni_rashodi", p.ne_placeni_rashodi),
            "",
            get_prevod("pdv") + ":",
            item("pdv_na_prihodima", p.pdv_na_prihodima),
            item("pdv_na_rashodima", p.pdv_na_rashodima),
            item("pdv_za_placanje", p.pdv_za_placanje),
            "",
            get_prevod("profit") + ":",
            item("trenutni_profit", p.profit)};
}

std::string subjekt_of(const Json& record) {
    const std::string tip = core::text_of(record, polja::tip);
    if (tip == PRIHOD) return core::text_of(record, polja::kupac);
    if (tip == RASHOD) return core::text_of(record, polja::dobavljac);
    return {};
}

// The type test lets an income field and an expense field share a column without overwriting each
// other. Cells no field fills stay empty, and column numbers in the table must stay below
// BROJ_KOLONA because they index a fixed array.
Row finance_row(const Json& r) {
    const std::string tip = core::text_of(r, polja::tip);
    Row row;
    for (const RecordField& f : RECORD_FIELDS) {
        if (f.column < 0) continue;
        // A field of one kind of record only is listed for that kind.
        if (f.of != FieldOf::both && tip != (f.of == FieldOf::income ? PRIHOD : RASHOD)) continue;
        // Two decimals put a separator in the text, so is_whole_number_text turns amounts down and
        // the export writes them as text cells.
        row[static_cast<std::size_t>(f.column)] = f.kind == FieldKind::amount
                                                          ? core::format_two_decimals(core::number_field(r, f.key))
                                                          : core::text_of(r, f.key);
    }
    return row;
}

std::string search_needle(std::string_view text) {
    return core::lower_unicode(core::trim_ascii(text));
}

// `needle` must come from search_needle, because only the record's side is lowered here. An empty
// needle matches any record. The fields are joined with spaces, so a search text can also run from
// the end of one into the start of the next.
bool matches_search(const Json& r, const std::string& needle) {
    const std::string hay = core::text_of(r, polja::tip) + " " + core::text_of(r, polja::opis) + " " +
                            subjekt_of(r) + " " + core::text_of(r, polja::status) + " " +
                            core::text_of(r, polja::sifra_proizvoda);
    return core::lower_unicode(hay).find(needle) != std::string::npos;
}

std::vector<std::string> customer_choices(const Json& kupci) {
    std::vector<std::string> out;
    // The set just remembers what has been seen; the vector keeps the order of the source. Names
    // are compared exactly, so two that differ in letter case are both offered.
    std::set<std::string> seen;
    if (!kupci.is_array()) return out;
    for (const auto& k : kupci) {
        const std::string naziv = core::text_of(k, polja::naziv);
        if (!naziv.empty() && seen.insert(naziv).second) out.push_back(naziv);
    }
    return out;
}

std::vector<std::string> account_choices(const Json& accounts) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    if (!accounts.is_array()) return out;
    for (const auto& a : accounts) {
        const std::string ref = account_reference(a);
        if (!ref.empty() && seen.insert(ref).second) out.push_back(ref);
    }
    return out;
}

core::Result<Vat> auto_vat(std::string_view osnovica, std::string_view procenat) {
    const auto base = read_amount(osnovica, "osnovica", "Base amount", true);
    if (!base) return base.error();
    const auto rate = read_amount(procenat, "pdv_procenat", "VAT %", true);
    if (!rate) return rate.error();
    const double pdv = *base * (*rate / 100.0);
    // The save would refuse what a stored number cannot hold.
    if (!core::fits_stored_amount(pdv)) return core::too_large_number(core::FieldLabel{"pdv", "VAT"});
    if (!core::fits_stored_amount(*base + pdv))
        return core::too_large_number(core::FieldLabel{"ukupan_iznos", "Total amount"});
    // The total is rounded from the unrounded sum, not from the rounded VAT: a base of 10.01 at 20
    // gives 2.002 and 12.012, shown as 2.00 and 12.01.
    return Vat{core::format_two_decimals(pdv), core::format_two_decimals(*base + pdv)};
}

std::string export_file_path(std::string_view chosen) {
    // Both kinds of slash end a folder name, so "reports.v2/march" gets the extension, while
    // "march.xls" keeps the one it has.
    const auto slash = chosen.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    std::string path(chosen);
    if (name.find('.') == std::string_view::npos) path += ".xlsx";
    return path;
}

bool is_whole_number_text(std::string_view text) {
    // Answered first, since the leading zero test below would refuse it. "-0" does not match here
    // and is refused there, once its minus is removed.
    if (text == "0") return true;
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    // A double holds 15 significant digits exactly; a leading zero or a
    // sign of + would not be written back.
    constexpr std::size_t EXACT_DIGITS = 15;
    // The emptiness test must precede front(), and it also turns down a lone minus. The digits are
    // counted without the sign.
    if (text.empty() || text.size() > EXACT_DIGITS || text.front() == '0') return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

core::Status write_export(const std::string& path, const std::vector<Row>& rows, const core::Progress& progress) {
    try {
        core::xlsx::Workbook book(path);
        auto sheet = book.add_sheet("Finansije");
        core::xlsx::CellStyle header;
        header.bold = true;
        // Headings are placed by position, so their order must follow the column numbers
        // finance_row uses. They fill row 0, which is why the data rows are shifted by one.
        for (std::size_t c = 0; c < EXPORT_HEADER.size(); ++c)
            sheet.write_text(0, static_cast<int>(c), EXPORT_HEADER[c], &header);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < BROJ_KOLONA; ++c) {
                const std::string& cell = rows[r][c];
                const int row = static_cast<int>(r) + 1;
                // The text has been checked to be digits with an optional minus, so stod reads all
                // of it.
                if (is_whole_number_text(cell))
                    sheet.write_number(row, static_cast<int>(c), std::stod(cell));
                else
                    sheet.write_text(row, static_cast<int>(c), cell);
            }
            // Progress is reported after a full batch of rows, and the check of the row count
            // comes first so that the callback is not run for the rows between.
            if ((r + 1) % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, r + 1, rows.size()))
                return core::export_canceled();  // the workbook goes unwritten
        }
        // Reports the end for lists that are empty or do not fill a last batch, and is the last
        // chance to cancel before close. A row count that is an exact multiple of the batch is
        // reported twice.
        if (!core::report_progress(progress, rows.size(), rows.size())) return core::export_canceled();
        book.close();
    } catch (const std::exception& e) {
        return Failure{"excel_file_not_written", Json{{"file", path}, {"e", e.what()}},
                       "The Excel file {file} could not be written: {e}"};
    }
    return {};
}

std::string legend_text(const Json& cenovnik, const Json& gotovi_proizvodi) {
    // A missing or null member shows as N/A, while one stored as empty text stays blank.
    const auto field = [](const Json& r, std::string_view key) {
        return r.is_object() && r.contains(key) && !r[key].is_null() ? core::text_of(r, key) : std::string("N/A");
    };
    std::string out = "LEGENDA ŠIFARA PROIZVODA:\n\nMATERIJALI:\n" + std::string(50, '-') + "\n";
    // The price list is filtered to materials; the finished products below are listed without a
    // filter. Input that is not an array leaves its section with the heading alone.
    if (cenovnik.is_array())
        for (const auto& item : cenovnik)
            if (core::is_material(core::text_of(item, polja::tip_proizvoda)))
                out += field(item, polja::sifra_proizvoda) + " - " + field(item, polja::naziv) + "\n";
    out += "\nGOTOVI PROIZVODI:\n" + std::string(50, '-') + "\n";
    if (gotovi_proizvodi.is_array())
        for (const auto& item : gotovi_proizvodi)
            out += field(item, polja::sifra_proizvoda) + " - " + field(item, polja::naziv) + "\n";
    return out;
}

std::string number_text(const Json& record, std::string_view key) {
    if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
    const Json& v = record[key];
    // Floats take their own path so that 1200.0 keeps its decimal part, and strings are returned
    // as they are because dump would put quotes around them. Integers and anything else come out
    // as their JSON text.
    if (v.is_number_float()) return core::format_float(v.get<double>());
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace vlx::finance
