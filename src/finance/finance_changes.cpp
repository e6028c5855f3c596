/*
 * Turns the finance and bank-account forms into changes that the caller still has to commit; the
 * held sets are read here and not modified. An operation on an existing entry first finds its
 * place by id or account number, then works out the posting from the held accounts, and last puts
 * the entry, the account amendments and, where there is one, the log entry into a core::Change. A
 * refusal returns early and drops whatever was gathered so far. Log entries and shown values are
 * read from a record before it is moved into the change, so those steps can't be swapped.
 */
#include "finance/finance_changes.h"

#include <optional>
#include <string_view>
#include <utility>

#include "core/data_sets.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text_lookup.h"
#include "finance/account_fields.h"
#include "finance/finance_fields.h"
#include "finance/record_fields.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"

namespace vlx::finance {
namespace {

using core::DataSetId;
using core::Failure;

// The held accounts a posting starts from; refused when their read failed,
// so a posting never writes over accounts nobody has seen. Not copied: a
// posting copies the one account it changes.
core::Result<const Json*> accounts_of(const core::Held& held) {
    if (!held.read_ok(DataSetId::bankovni_racuni))
        return Failure{"greska_pri_azuriranju_bankovnog_racuna",
                       Json{{"e", core::set_not_read_reason(DataSetId::bankovni_racuni)}},
                       "Error updating bank account: {e}"};
    // Static, because the caller gets a pointer that must outlive this call. A set that was read
    // but holds no list thus counts as having no accounts, which differs from the failed read
    // refused above.
    static const Json none = Json::array();
    const Json& value = held.get(DataSetId::bankovni_racuni);
    return value.is_array() ? &value : &none;
}

// A record paid in another currency than its account's, against the held
// accounts; accounts that did not read hold nothing against it.
std::optional<Failure> currency_refusal(const core::Held& held, const Json& record) {
    // Unread accounts pass here, unlike in accounts_of: an unsettled record can still be saved
    // without them, while one that moves money is refused later, when its posting asks for the
    // accounts.
    if (!held.read_ok(DataSetId::bankovni_racuni)) return std::nullopt;
    return currency_mismatch(held.get(DataSetId::bankovni_racuni), record);
}

// The text the held records are found by: their id.
std::optional<std::string> record_id_text(std::string_view, const Json& record) {
    // The unnamed first parameter is there only to fit the signature core::index_of expects. An
    // entry that is not an object gives no text.
    if (!record.is_object()) return std::nullopt;
    return core::text_of(record, polja::id);
}

// The held records as a list (none when the set holds no list).
const Json& held_records(const core::Held& held) {
    // Returned by reference, so a caller that wants to alter a record copies it first, as
    // change_status copies one record and delete_record the list.
    static const Json none = Json::array();
    const Json& value = held.get(DataSetId::finansije);
    return value.is_array() ? value : none;
}

// The place of the first held record of the id, found through the owner's
// index of them by id.
std::optional<std::size_t> place_of(const core::Held& held, const std::string& id) {
    const Json& records = held_records(held);
    const core::SetIndex& by_id = core::index_of(held, DataSetId::finansije, polja::id, record_id_text);
    // The id text is compared again on the record itself, so a place counts only on an exact
    // match. If several records carry the id, the first place the index gives wins. Callers use
    // the result as a position in the held list, so it goes with these held sets only.
    for (const std::size_t i : by_id.places(records, id))
        if (core::text_of(records[i], polja::id) == id) return i;
    return std::nullopt;
}

// The field's value; null when the record has none (a record read from the
// store need not carry every field).
Json field(const Json& record, std::string_view key) {
    // Checked before find, so an entry that is not an object gives null like a missing field does.
    if (!record.is_object()) return Json();
    const auto it = record.find(std::string(key));
    return it == record.end() ? Json() : *it;
}

// Shared by delete_account and deposit for a number that matches no held account.
Failure account_gone(const std::string& broj) {
    return Failure{"bankovni_racun_nije_pronadjen", Json{{"broj", broj}}, "Bank account not found"};
}

// Shared by the deletion, status change and edit of a record whose id is no longer held.
Failure not_found(const std::string& id) {
    return Failure{"stavka_sa_id_nije_pronadjena", Json{{"id", id}}, "Item with ID not found: {id}"};
}

// Each account the posting moved amended where it stands.
void post_into(core::Change& change, Posting posting) {
    // Takes the posting by value so its entries can be moved out; callers read what they need from
    // it, such as `moved`, before handing it over.
    for (core::EntryAmend& amend : posting.amended) change.amend(DataSetId::bankovni_racuni, std::move(amend));
}

// The record appended after the held ones, which are not copied, posted on
// its account when settled, and logged.
core::Result<core::Change> record_appended(const core::Held& held, Json record, core::LogEntry log,
                                           const std::string& datum) {
    // A combined record sums its items: each fits, their sum need not.
    struct Sum {
        std::string_view field, key, fallback;
    };
    // The refusal names the first total that does not fit, in the order base amount, VAT, total.
    // Checking here covers single and combined records alike, before anything is posted.
    for (const Sum& sum : {Sum{polja::osnovica, "osnovica", "Base amount"}, Sum{polja::pdv_iznos, "pdv", "VAT"},
                           Sum{polja::ukupan_iznos, "ukupan_iznos", "Total amount"}})
        if (!core::fits_stored_amount(core::number_field(record, sum.field)))
            return core::too_large_number(core::FieldLabel{sum.key, sum.fallback});
    if (auto refused = core::impossible_date(core::text_of(record, polja::datum), core::FieldLabel{"datum", "Date"}))
        return *refused;
    // Checked outside the movement branch below, so an unsettled record in the wrong currency is
    // refused too, not only when it is settled later.
    if (auto refused = currency_refusal(held, record)) return *refused;
    core::Change change;
    if (movement_of(record)) {
        const auto accounts = accounts_of(held);
        if (!accounts) return accounts.error();
        // `datum` is the time text for the posting, not the record's own date. The record is still
        // needed whole here, so it is moved into the change only afterwards.
        auto posted = post_on_addition(**accounts, record, datum);
        if (!posted) return posted.error();
        post_into(change, std::move(*posted));
    }
    // Appending needs a held list to append to; when the set holds none, a new list with this one
    // record takes its place.
    if (held.get(DataSetId::finansije).is_array())
        change.append(DataSetId::finansije, Json::array({std::move(record)}));
    else
        change.set(DataSetId::finansije, Json::array({std::move(record)}));
    change.log(std::move(log));
    return change;
}

}  // namespace

core::LogEntry addition_log(Vrsta vrsta, const Json& r) {
    const bool prihod = vrsta == Vrsta::prihod;
    Json detalji = Json::object();
    // A field is logged under its `logged` name, which may differ from its record key; fields with
    // an empty name, or that this kind of record does not carry, are left out. A carried field the
    // record lacks is logged as null.
    for (const RecordField& f : RECORD_FIELDS)
        if (!f.logged.empty() && carries(f, vrsta)) detalji[f.logged] = field(r, f.key);
    // Written after the loop, so the page name stands even if a field were logged under the same
    // name.
    detalji["tab"] = TAB_FINANSIJE;
    return core::LogEntry{"Dodavanje",
                          i18n::get_prevod(prihod ? "dodat_prihod" : "dodat_rashod") + ": " +
                                  core::text_of(r, polja::opis),
                          std::move(detalji)};
}

// The totals come from the finished record and only the count from the caller: 3 income items give
// "Dodat multi-prihod sa 3 stavki". This title is fixed text, not looked up by language as in
// addition_log.
core::LogEntry multi_item_log(Vrsta vrsta, const Json& r, std::size_t items) {
    const std::string count = std::to_string(items);
    return core::LogEntry{
            "Dodavanje",
            std::string(vrsta == Vrsta::prihod ? "Dodat multi-prihod sa " : "Dodat multi-rashod sa ") + count +
                    " stavki",
            Json{{"transaction_id", field(r, polja::id)},
                 {"opis", "Multi-stavka: " + count + " stavki"},
                 {"osnovica", field(r, polja::osnovica)},
                 {"pdv_iznos", field(r, polja::pdv_iznos)},
                 {"ukupan_iznos", field(r, polja::ukupan_iznos)},
                 {"tab", TAB_FINANSIJE}}};
}

core::Result<core::Outcome<RecordAdded>> add_record(const NewRecordForm& form, const core::Held& held,
                                                    const core::Context& ctx) {
    const bool prihod = form.vrsta == Vrsta::prihod;
    // Passed as a function so the price list is scanned only if build_record asks for a code. It
    // holds `held` by reference, so it must not be kept beyond this call.
    const CodeSource new_code = [&held] {
        return masterdata::generate_product_code(masterdata::get_all_product_codes(held.get(DataSetId::cenovnik)));
    };
    auto record = build_record(form.vrsta, form.polja, ctx.new_id(prihod ? "PRI" : "RAS"), new_code);
    if (!record) return record.error();
    // The id and the log entry are taken now because the record is moved away in the call below.
    RecordAdded shown{core::text_of(*record, polja::id)};
    core::LogEntry log = addition_log(form.vrsta, *record);
    auto change = record_appended(held, std::move(*record), std::move(log), now_text(ctx));
    if (!change) return change.error();
    return core::Outcome<RecordAdded>{std::move(*change), std::move(shown)};
}

core::Result<core::Change> add_multi_item_record(const MultiItemAddition& form, const core::Held& held,
                                                 const core::Context& ctx) {
    // Read once, so the record and its posting carry the same time text even if the clock moves on
    // between the two steps.
    const std::string datum = now_text(ctx);
    Json record = build_multi_record(form.vrsta, form.items, form.polja, ctx.new_id("FIN"), datum);
    core::LogEntry log = multi_item_log(form.vrsta, record, form.items.size());
    return record_appended(held, std::move(record), std::move(log), datum);
}

core::Result<core::Outcome<RecordShown>> delete_record(const RecordChoice& form, const core::Held& held,
                                                       const core::Context& ctx) {
    const auto at = place_of(held, form.id);
    if (!at) return not_found(form.id);
    // The whole list is copied because the change sets it again without the record; change_status
    // and edit_record replace a single place instead.
    Json records = held_records(held);
    const Json& record = records[*at];
    const std::string opis = core::text_of(record, polja::opis);
    core::Change change;
    change.log(core::LogEntry{"Brisanje", "Obrisana finansija: " + opis,
                              Json{{"transaction_id", form.id},
                                   {"tip", core::text_of(record, polja::tip)},
                                   {"opis", opis},
                                   {"iznos",
                                    core::format_two_decimals(core::number_field(record, polja::ukupan_iznos))},
                                   {"tab", TAB_FINANSIJE}}});
    // Stays false for a record with no movement, so the accounts are not even asked for and an
    // unsettled record can be deleted while they are unread.
    bool moved = false;
    if (movement_of(record)) {
        const auto accounts = accounts_of(held);
        if (!accounts) return accounts.error();
        // Unlike the other postings, a reversal has no refusal to check; `moved` tells whether it
        // touched an account.
        auto reversed = reverse_on_deletion(**accounts, record, now_text(ctx));
        moved = reversed.moved;
        post_into(change, std::move(reversed));
    }
    // Must come after the last use of `record`, which refers into this list: erasing shifts the
    // later records down, so it would no longer name the deleted one.
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(*at));
    change.set(DataSetId::finansije, std::move(records));
    return core::Outcome<RecordShown>{std::move(change), RecordShown{moved}};
}

core::Result<core::Change> change_status(const StatusChange& form, const core::Held& held, const core::Context& ctx) {
    const auto at = place_of(held, form.id);
    if (!at) return not_found(form.id);
    Json record = held_records(held)[*at];
    core::Change change;
    // Tests for an account rather than for a movement, since a record not yet settled has none but
    // may gain one through the new status.
    if (!core::text_of(record, polja::bankovni_racun).empty()) {
        const auto accounts = accounts_of(held);
        if (!accounts) return accounts.error();
        auto posted = post_status_change(**accounts, record, core::text_of(record, polja::status), form.novi_status,
                                         now_text(ctx));
        if (!posted) return posted.error();
        post_into(change, std::move(*posted));
    }
    // Set only after the posting, which needs the old status to compare with the new one.
    record[polja::status] = form.novi_status;
    change.replace(DataSetId::finansije, *at, std::move(record));
    return change;
}

core::Result<core::Outcome<RecordShown>> edit_record(const RecordEdit& form, const core::Held& held,
                                                     const core::Context& ctx) {
    const auto at = place_of(held, form.id);
    if (!at) return not_found(form.id);
    const Json& record = held_records(held)[*at];
    auto edited = apply_edit(record, form.vrsta, form.polja);
    if (!edited) return edited.error();
    if (auto refused = currency_refusal(held, *edited)) return *refused;
    core::Change change;
    bool moved = false;
    // Either side is enough: an edit can take a movement away, as when a paid record becomes
    // unpaid, or bring one to a record that had none. With neither, the accounts are not needed.
    if (movement_of(record) || movement_of(*edited)) {
        const auto accounts = accounts_of(held);
        if (!accounts) return accounts.error();
        auto posted = post_edit(**accounts, record, *edited, now_text(ctx));
        if (!posted) return posted.error();
        moved = posted->moved;
        post_into(change, std::move(*posted));
    }
    // Replaced at its own place, so the order of the records stays. The move comes last because
    // the posting above still reads the edited record.
    change.replace(DataSetId::finansije, *at, std::move(*edited));
    return core::Outcome<RecordShown>{std::move(change), RecordShown{moved}};
}

core::Result<core::Change> open_account(const NewAccountForm& form, const core::Held& held, const core::Context&) {
    const auto accounts = accounts_of(held);
    if (!accounts) return accounts.error();
    auto record = otvori_racun(**accounts, form);
    if (!record) return record.error();
    // Taken from the built record before it is moved into the change.
    Json details = logged_details(*record);
    details["tab"] = TAB_BANKOVNI_RACUN;
    core::LogEntry log{"Dodavanje", i18n::get_prevod("dodat_bankovni_racun") + ": " + form.broj, std::move(details)};
    core::Change change;
    if (held.get(DataSetId::bankovni_racuni).is_array())
        change.append(DataSetId::bankovni_racuni, Json::array({std::move(*record)}));
    else
        change.set(DataSetId::bankovni_racuni, Json::array({std::move(*record)}));
    change.log(std::move(log));
    return change;
}

core::Result<core::Change> delete_account(const AccountChoice& form, const core::Held& held, const core::Context&) {
    const auto loaded = accounts_of(held);
    if (!loaded) return loaded.error();
    const Json& held_accounts = **loaded;
    const auto at = find_account_exact(held_accounts, form.broj);
    if (!at) return account_gone(form.broj);
    const Json& account = held_accounts[*at];
    // A missing or malformed transaction list counts as 0, so the account can still be deleted and
    // logged.
    const std::size_t count = account.contains(polja::transakcije) && account[polja::transakcije].is_array()
                                      ? account[polja::transakcije].size()
                                      : 0;
    core::LogEntry log{"Brisanje", i18n::get_prevod("obrisan_bankovni_racun") + ": " + form.broj,
                       Json{{"broj_racuna", form.broj},
                            {"banka", core::text_of(account, polja::banka)},
                            {"naziv", core::text_of(account, polja::naziv)},
                            {"broj_transakcija", count},
                            {"tab", TAB_BANKOVNI_RACUN}}};
    Json accounts = Json::array();
    // Filters by number rather than by place, so entries sharing the number go together: of
    // accounts 1, 2, 1, deleting 1 leaves only 2. The rest keep their order.
    for (const auto& a : held_accounts)
        if (core::text_of(a, polja::broj) != form.broj) accounts.push_back(a);
    core::Change change;
    change.set(DataSetId::bankovni_racuni, std::move(accounts)).log(std::move(log));
    return change;
}

core::Result<core::Outcome<Uplata>> deposit(const DepositForm& form, const core::Held& held, const core::Context& ctx) {
    const auto accounts = accounts_of(held);
    if (!accounts) return accounts.error();
    const auto at = find_account_exact(**accounts, form.broj);
    if (!at) return account_gone(form.broj);
    // The deposit worked out on the account without its transactions, which
    // it only appends to; the held account is amended with what it did.
    Json account = Json::object();
    for (const auto& [key, value] : (**accounts)[*at].items())
        if (key != polja::transakcije) account[key] = value;
    // Changes the local `account`, including the transaction it adds, so a refusal leaves the held
    // account as it was.
    const auto paid = uplati(account, form.iznos, now_text(ctx));
    if (!paid) return paid.error();
    // `dodato` keeps the sign of the form: withdrawing 50 from 200 logs 200 before, 150 after and
    // -50 added.
    core::LogEntry log{"Dodavanje", i18n::get_prevod("dodat_novac_na_racun") + ": " + form.broj,
                       Json{{"broj_racuna", form.broj},
                            {"banka", core::text_of(account, polja::banka)},
                            {"staro_stanje", paid->staro_stanje},
                            {"novo_stanje", paid->novo_stanje},
                            {"dodato", form.iznos},
                            {"valuta", core::text_of(account, polja::valuta, "RSD")},
                            {"tab", TAB_BANKOVNI_RACUN}}};
    core::Outcome<Uplata> out{core::Change{}, *paid};
    // Only the new balance and the new transactions are sent. Since `account` started without its
    // list, `items` holds just what this deposit added; including the old transactions would
    // append them a second time.
    out.change
            .amend(DataSetId::bankovni_racuni,
                   core::EntryAmend{.place = *at,
                                    .members = Json{{polja::stanje, paid->novo_stanje}},
                                    .list = std::string(polja::transakcije),
                                    .items = std::move(account[polja::transakcije])})
            .log(std::move(log));
    return out;
}

}  // namespace vlx::finance
