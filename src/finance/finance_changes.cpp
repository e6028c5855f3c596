#include "finance/finance_changes.h"

#include <optional>
#include <string_view>
#include <utility>

#include "core/data_sets.h"
#include "core/form_text.h"
#include "core/numbers.h"
#include "core/text_lookup.h"
#include "finance/finance_fields.h"
#include "i18n/jezici.h"

namespace vlx::finance {
namespace {

using core::DataSetId;
using core::Failure;

Json list_of(const core::LoadedSets& held, DataSetId id) {
    const Json& value = held.get(id);
    return value.is_array() ? value : Json::array();
}

// The accounts a posting starts from; refused when their read failed, so a
// posting never writes over accounts nobody has seen.
core::Result<Json> accounts_of(const core::LoadedSets& held) {
    if (!held.read_ok(DataSetId::bankovni_racuni))
        return Failure{"greska_pri_azuriranju_bankovnog_racuna",
                       Json{{"e", core::lookup_text(core::SET_NOT_READ_KEY, "the stored data could not be read")}},
                       "Error updating bank account: {e}"};
    return list_of(held, DataSetId::bankovni_racuni);
}

// A record paid in another currency than its account's, against the held
// accounts; accounts that did not read hold nothing against it.
std::optional<Failure> currency_refusal(const core::LoadedSets& held, const Json& record) {
    if (!held.read_ok(DataSetId::bankovni_racuni)) return std::nullopt;
    return currency_mismatch(held.get(DataSetId::bankovni_racuni), record);
}

// The text the held records are found by: their id.
std::optional<std::string> record_id_text(std::string_view, const Json& record) {
    if (!record.is_object()) return std::nullopt;
    return core::text_of(record, polja::id);
}

// The place of the first record of the id among `records` (the held
// records), found through the owner's index of them by id.
std::optional<std::size_t> place_of(const core::LoadedSets& held, const Json& records, const std::string& id) {
    const core::SetIndex& by_id = core::index_of(held, DataSetId::finansije, polja::id, record_id_text);
    for (const std::size_t i : by_id.places(records, id))
        if (core::text_of(records[i], polja::id) == id) return i;
    return std::nullopt;
}

// The field's value; null when the record has none (a record read from the
// store need not carry every field).
Json field(const Json& record, std::string_view key) {
    if (!record.is_object()) return Json();
    const auto it = record.find(std::string(key));
    return it == record.end() ? Json() : *it;
}

Failure account_gone(const std::string& broj) {
    return Failure{"bankovni_racun_nije_pronadjen", Json{{"broj", broj}}, "Bank account not found"};
}

Failure not_found(const std::string& id) {
    return Failure{"stavka_sa_id_nije_pronadjena", Json{{"id", id}}, "Item with ID not found: {id}"};
}

core::Change records_change(Json records, std::optional<Json> accounts, core::LogEntry log = {}) {
    core::Change change;
    if (accounts) change.set(DataSetId::bankovni_racuni, std::move(*accounts));
    change.set(DataSetId::finansije, std::move(records)).log(std::move(log));
    return change;
}

// The record at `place` replaced where it stands: its row alone is written,
// and the held records are not copied.
core::Change record_replaced(std::size_t place, Json record, std::optional<Json> accounts) {
    core::Change change;
    if (accounts) change.set(DataSetId::bankovni_racuni, std::move(*accounts));
    change.replace(DataSetId::finansije, place, std::move(record));
    return change;
}

// The held records as a list (none when the set holds no list).
const Json& held_records(const core::LoadedSets& held) {
    static const Json none = Json::array();
    const Json& value = held.get(DataSetId::finansije);
    return value.is_array() ? value : none;
}

}  // namespace

core::LogEntry addition_log(Vrsta vrsta, const Json& r) {
    const bool prihod = vrsta == Vrsta::prihod;
    Json detalji{{"transaction_id", field(r, polja::id)},
                 {polja::sifra_proizvoda, field(r, polja::sifra_proizvoda)},
                 {"tip", field(r, polja::tip)},
                 {"opis", field(r, polja::opis)}};
    detalji[prihod ? "kupac" : "dobavljac"] = field(r, prihod ? polja::kupac : polja::dobavljac);
    detalji[polja::datum] = field(r, polja::datum);
    detalji["osnovica"] = field(r, polja::osnovica);
    detalji["ukupan_iznos"] = field(r, polja::ukupan_iznos);
    if (!prihod) detalji["kategorija"] = field(r, polja::kategorija);
    detalji["status"] = field(r, polja::status);
    detalji["tab"] = TAB_FINANSIJE;
    return core::LogEntry{"Dodavanje",
                          i18n::get_prevod(prihod ? "dodat_prihod" : "dodat_rashod") + ": " +
                                  core::text_of(r, polja::opis),
                          std::move(detalji)};
}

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

core::Result<core::Change> add_record(const core::LoadedSets& held, const Json& record, core::LogEntry log,
                                      const std::string& datum) {
    // A combined record sums its items: each fits, their sum need not.
    struct Sum {
        std::string_view field, key, fallback;
    };
    for (const Sum& sum : {Sum{polja::osnovica, "osnovica", "Base amount"}, Sum{polja::pdv_iznos, "pdv", "VAT"},
                           Sum{polja::ukupan_iznos, "ukupan_iznos", "Total amount"}})
        if (!core::fits_stored_amount(core::number_field(record, sum.field)))
            return core::too_large_number(core::lookup_text(sum.key, sum.fallback));
    if (auto refused = core::impossible_date(core::text_of(record, polja::datum), core::lookup_text("datum", "Date")))
        return *refused;
    if (auto refused = currency_refusal(held, record)) return *refused;
    std::optional<Json> accounts;
    if (movement_of(record)) {
        auto loaded = accounts_of(held);
        if (!loaded) return loaded.error();
        auto posted = post_on_addition(std::move(*loaded), record, datum);
        if (!posted) return posted.error();
        accounts = std::move(posted->accounts);
    }
    if (!held.get(DataSetId::finansije).is_array())
        return records_change(Json::array({record}), std::move(accounts), std::move(log));
    // The record goes after the held ones, which are not copied.
    core::Change change;
    if (accounts) change.set(DataSetId::bankovni_racuni, std::move(*accounts));
    change.append(DataSetId::finansije, Json::array({record})).log(std::move(log));
    return change;
}

core::Result<core::Outcome<RecordShown>> delete_record(const core::LoadedSets& held, const std::string& id,
                                                       core::LogEntry log, const std::string& datum) {
    Json records = list_of(held, DataSetId::finansije);
    const auto at = place_of(held, held_records(held), id);
    if (!at) return not_found(id);
    std::optional<Json> accounts;
    if (movement_of(records[*at])) {
        auto loaded = accounts_of(held);
        if (!loaded) return loaded.error();
        auto reversed = reverse_on_deletion(std::move(*loaded), records[*at], datum);
        if (reversed.moved) accounts = std::move(reversed.accounts);
    }
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(*at));
    const bool moved = accounts.has_value();
    return core::Outcome<RecordShown>{records_change(std::move(records), std::move(accounts), std::move(log)),
                                      RecordShown{moved}};
}

core::Result<core::Change> change_status(const core::LoadedSets& held, const std::string& id,
                                         const std::string& novi_status, const std::string& datum) {
    const Json& records = held_records(held);
    const auto at = place_of(held, records, id);
    if (!at) return not_found(id);
    Json record = records[*at];
    std::optional<Json> accounts;
    if (!core::text_of(record, polja::bankovni_racun).empty()) {
        auto loaded = accounts_of(held);
        if (!loaded) return loaded.error();
        auto posted = post_status_change(std::move(*loaded), record, core::text_of(record, polja::status),
                                         novi_status, datum);
        if (!posted) return posted.error();
        if (posted->moved) accounts = std::move(posted->accounts);
    }
    record[polja::status] = novi_status;
    return record_replaced(*at, std::move(record), std::move(accounts));
}

core::Result<core::Outcome<RecordShown>> edit_record(const core::LoadedSets& held, const std::string& id,
                                                     Vrsta vrsta, const FinanceForm& form, const std::string& datum) {
    const Json& records = held_records(held);
    const auto at = place_of(held, records, id);
    if (!at) return not_found(id);
    auto edited = apply_edit(records[*at], vrsta, form);
    if (!edited) return edited.error();
    if (auto refused = currency_refusal(held, *edited)) return *refused;
    std::optional<Json> accounts;
    if (movement_of(records[*at]) || movement_of(*edited)) {
        auto loaded = accounts_of(held);
        if (!loaded) return loaded.error();
        auto posted = post_edit(std::move(*loaded), records[*at], *edited, datum);
        if (!posted) return posted.error();
        if (posted->moved) accounts = std::move(posted->accounts);
    }
    const bool moved = accounts.has_value();
    return core::Outcome<RecordShown>{record_replaced(*at, std::move(*edited), std::move(accounts)),
                                      RecordShown{moved}};
}

core::Result<core::Change> open_account(const core::LoadedSets& held, const NewAccountForm& form) {
    auto loaded = accounts_of(held);
    if (!loaded) return loaded.error();
    Json accounts = std::move(*loaded);
    auto record = otvori_racun(accounts, form);
    if (!record) return record.error();
    const Json& r = *record;
    core::LogEntry log{"Dodavanje", i18n::get_prevod("dodat_bankovni_racun") + ": " + form.broj,
                       Json{{"broj_racuna", form.broj},
                            {"banka", field(r, polja::banka)},
                            {"naziv", field(r, polja::naziv)},
                            {"stanje", field(r, polja::stanje)},
                            {"valuta", field(r, polja::valuta)},
                            {"tab", TAB_BANKOVNI_RACUN}}};
    accounts.push_back(std::move(*record));
    core::Change change;
    change.set(DataSetId::bankovni_racuni, std::move(accounts)).log(std::move(log));
    return change;
}

core::Result<core::Change> delete_account(const core::LoadedSets& held, const std::string& broj) {
    auto loaded = accounts_of(held);
    if (!loaded) return loaded.error();
    const auto at = find_account_exact(*loaded, broj);
    if (!at) return account_gone(broj);
    const Json& account = (*loaded)[*at];
    const std::size_t count = account.contains(polja::transakcije) && account[polja::transakcije].is_array()
                                      ? account[polja::transakcije].size()
                                      : 0;
    core::LogEntry log{"Brisanje", i18n::get_prevod("obrisan_bankovni_racun") + ": " + broj,
                       Json{{"broj_racuna", broj},
                            {"banka", core::text_of(account, polja::banka)},
                            {"naziv", core::text_of(account, polja::naziv)},
                            {"broj_transakcija", count},
                            {"tab", TAB_BANKOVNI_RACUN}}};
    Json accounts = Json::array();
    for (const auto& a : *loaded)
        if (core::text_of(a, polja::broj) != broj) accounts.push_back(a);
    core::Change change;
    change.set(DataSetId::bankovni_racuni, std::move(accounts)).log(std::move(log));
    return change;
}

core::Result<core::Outcome<Uplata>> deposit(const core::LoadedSets& held, const std::string& broj, double iznos,
                                            const std::string& datum) {
    auto loaded = accounts_of(held);
    if (!loaded) return loaded.error();
    Json accounts = std::move(*loaded);
    const auto at = find_account_exact(accounts, broj);
    if (!at) return account_gone(broj);
    Json& account = accounts[*at];
    const auto paid = uplati(account, iznos, datum);
    if (!paid) return paid.error();
    core::LogEntry log{"Dodavanje", i18n::get_prevod("dodat_novac_na_racun") + ": " + broj,
                       Json{{"broj_racuna", broj},
                            {"banka", core::text_of(account, polja::banka)},
                            {"staro_stanje", paid->staro_stanje},
                            {"novo_stanje", paid->novo_stanje},
                            {"dodato", iznos},
                            {"valuta", core::text_of(account, polja::valuta, "RSD")},
                            {"tab", TAB_BANKOVNI_RACUN}}};
    core::Outcome<Uplata> out{core::Change{}, *paid};
    out.change.set(DataSetId::bankovni_racuni, std::move(accounts)).log(std::move(log));
    return out;
}

}  // namespace vlx::finance
