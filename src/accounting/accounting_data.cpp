// The accounting page's data sets: reload, seeding, normalisation, each
// change committed through the owner of the sets.
#include "accounting/accounting_data.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include <QString>

#include "accounting/accounting_fields.h"
#include "core/app_logger.h"
#include "core/text.h"
#include "system/activity_log.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;

// The fixed part of a seeded sub-class record; with_base_subclasses adds the creation time and the
// active flag when it writes one.
struct BaseSubclass {
    std::string_view name;
    std::string_view class_name;
    std::string_view description;
};
// The name is both what existing records are compared with, letter for letter, and the source of
// the storage key. Changing a spelling here makes the next start-up add a further record beside
// the old one.
constexpr std::array<BaseSubclass, 5> BASE_SUBCLASSES = {{
    {"Salary", EXPENSES, ""},
    {"Inventory", ASSETS, ""},
    {"Income from sales", REVENUE, ""},
    {"Cost of good sold", EXPENSES, ""},
    {"Open/Close", FREEGROUP, "VanBilansna evidencija - ne utiče na bilans"},
}};

// Python-like truth of a flag field: absent counts as set by the caller.
bool is_true(const Json& v) {
    // Text, arrays and objects count by whether they hold anything, so the texts "0" and "false"
    // are true and "" is false. A null is false, which matters to with_base_subclasses: a record
    // whose active flag is null counts as inactive, while one lacking the flag counts as active.
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_null()) return false;
    if (v.is_number_integer() || v.is_number_unsigned()) return v.get<std::int64_t>() != 0;
    if (v.is_number_float()) return std::abs(v.get<double>()) > 0.0;
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    return false;
}

// "Open/Close" -> "OPEN/CLOSE", "Income from sales" -> "INCOME_FROM_SALES".
std::string base_subclass_key(std::string_view name) {
    // The change of case goes through QString, so letters outside ASCII are raised too, which a
    // byte-wise conversion would miss.
    std::string key = core::to_std_string(core::to_qstring(name).toUpper());
    std::replace(key.begin(), key.end(), ' ', '_');
    return key;
}

}  // namespace

// ---- stores -----------------------------------------------------------------

core::LoadResult LoadedSetsAccountingStore::load(DataSetId id) {
    // A set nobody wrote since it was read is taken as held.
    fresh_({id});
    // The value and the flag are both taken after the refresh, so they describe the same state of
    // the set. The value is handed over even when the read failed, so the flag has to be looked at
    // before the value is relied on.
    return {sets_.get(id), sets_.read_ok(id), sets_.read_ok(id) ? std::string() : std::string("read failed")};
}

// Works like load, but passes the set to a callback. The callback runs after a failed read as
// well, with ok false and the reason, so it must test ok itself.
void LoadedSetsAccountingStore::read(DataSetId id, const Reader& use) {
    fresh_({id});
    const bool ok = sets_.read_ok(id);
    use(sets_.get(id), ok, ok ? std::string() : std::string("read failed"));
}

ActivityLog system_activity_log() {
    return [](std::string_view tip, std::string_view opis) { system::add_log_to_system(tip, opis); };
}

// ---- class names ------------------------------------------------------------

std::string standardize_class_name(std::string_view class_name) {
    if (class_name.empty()) return {};
    // The aliases are written in capitals, so the name is raised and trimmed before the
    // comparison: " aktiva " becomes "AKTIVA" and then ASSETS. Text of blanks alone passes the
    // check above and ends as an empty name.
    const std::string name = core::to_std_string(core::to_qstring(class_name).toUpper().trimmed());
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> ALIASES = {{
        {"AKTIVA", ASSETS},
        {"PASIVA", LIABILITIES},
        {"CAPITAL", EQUITY},
        {"PRIHODI", REVENUE},
        {"RASHODI", EXPENSES},
        {"PRIHOD", REVENUE},
        {"RASHOD", EXPENSES},
    }};
    for (const auto& [alias, canonical] : ALIASES)
        if (name == alias) return std::string(canonical);
    // A name without an alias is not refused; it comes back in its trimmed, upper-case form, so
    // "ostalo" gives "OSTALO".
    return name;
}

// The comparison is exact, so the class must already have gone through standardize_class_name. An
// empty answer means a class with no known report, and normalized_chart then leaves the account's
// report type alone.
std::string_view report_type_for_class(std::string_view c) {
    if (c == FREEGROUP) return OFF_BALANCE;
    if (c == ASSETS || c == LIABILITIES || c == EQUITY) return BALANCE_SHEET;
    if (c == REVENUE || c == EXPENSES) return INCOME_STATEMENT;
    return {};
}

// Reads the class list in either stored form, one text with a class per line or an array, and
// keeps the stored order. Settings that are no object, or that lack the list, give no names.
std::vector<std::string> class_list_of(const Json& settings) {
    std::vector<std::string> names;
    if (!settings.is_object()) return names;
    const auto it = settings.find(settings::lista_klasa);
    if (it == settings.end()) return names;
    auto add = [&](std::string_view raw) {
        std::string name = core::trim_unicode(raw);
        // Blank entries are dropped, so doubled or trailing line breaks do not produce nameless
        // classes.
        if (!name.empty()) names.push_back(std::move(name));
    };
    if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        std::size_t start = 0;
        // With "A\nB" the first pass finds the break at 1, adds "A" and sets start to 2; the
        // second finds none, adds "B" and leaves the loop. After a trailing break start equals the
        // size, which substr still accepts, giving an empty piece that add drops.
        while (start <= text.size()) {
            const auto end = text.find('\n', start);
            add(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    } else if (it->is_array()) {
        // Entries that are not text are turned into text, but a null is skipped so that it cannot
        // become a class name.
        for (const auto& entry : *it)
            if (!entry.is_null()) add(core::value_text(entry));
    }
    return names;
}

// ---- payload helpers --------------------------------------------------------

Json _merge_dicts_from_list(const Json& list) {
    Json merged = Json::object();
    if (!list.is_array()) return merged;
    for (const auto& entry : list) {
        if (!entry.is_object()) continue;
        // A later entry overwrites an earlier one under the same key: {"a":1} followed by
        // {"a":2,"b":3} merges to {"a":2,"b":3}. Entries that are no objects have no keys and are
        // passed over.
        for (auto it = entry.begin(); it != entry.end(); ++it) merged[it.key()] = it.value();
    }
    return merged;
}

// Brings whatever was stored to one object: an object stays as it is, [{"x":1}] gives {"x":1}, a
// longer array is merged, and an array without objects, plain text or null ends as an empty
// object.
Json _normalize_storage_payload(const Json& data) {
    if (data.is_object()) return data;
    if (data.is_array()) {
        if (data.size() == 1 && data.front().is_object()) return data.front();
        return _merge_dicts_from_list(data);
    }
    return Json::object();
}

// Works in place and returns the chart it was given. Afterwards each account record has all three
// fields as trimmed upper-case text, with a missing or null one set to "". Aliases are not
// resolved here; that happens in normalized_chart.
Json& _normalize_chart_dict(Json& chart) {
    if (!chart.is_object()) return chart;
    for (auto& [key, account] : chart.items()) {
        (void)key;
        if (!account.is_object()) continue;
        for (const auto field : {account::tip_izvestaja, account::klasa, account::podklasa}) {
            const auto it = account.find(field);
            const std::string raw = it == account.end() || it->is_null() ? std::string() : core::value_text(*it);
            account[std::string(field)] = core::to_std_string(core::to_qstring(raw).trimmed().toUpper());
        }
    }
    return chart;
}

std::string save_failure_text(const core::Failure& failure) {
    // A failure with this key wraps the store's own reason in its field "e", so the reason is
    // taken out and shown in place of the wrapper's text.
    if (failure.key == core::NOT_SAVED_KEY) return failure.field("e");
    return failure.text();
}

// Makes the same choice as save_failure_text, but a reason that is itself an object is kept whole,
// where the other function reduces it to text.
Json save_failure_field(const core::Failure& failure) {
    if (failure.key != core::NOT_SAVED_KEY) return core::keyed_field(failure);
    // The store's reason: a keyed field as it is, else its text.
    const auto reason = failure.params.is_object() ? failure.params.find("e") : failure.params.end();
    // The end test comes first, because params may be no object or may lack "e", and the iterator
    // must not be read then.
    if (reason != failure.params.end() && reason->is_object()) return *reason;
    return failure.field("e");
}

// The default sets start as empty maps. The canonical classes and the base sub-classes are put in
// by ensure_canonical_accounting_defaults, which also completes sets that already hold data.
Json get_default_settings() { return Json::object(); }
Json get_default_cost_centers() { return Json::object(); }
Json get_default_subjects() { return Json::object(); }
Json get_default_subclasses() { return Json::object(); }

// ---- what the start-up and a restore change --------------------------------------

namespace {

// A set in its keyed form, or nothing; `notes` gets what the log says of it.
std::optional<Json> keyed_set_value(DataSetId id, Json value, std::vector<core::LogEntry>& notes) {
    // An object passes through without a note. Notes are collected here and not logged, because
    // _save_accounting_data decides whether they travel with the stored change or are logged
    // directly.
    if (value.is_object()) return value;
    const std::string name(core::table_name(id));
    notes.push_back({"Upozorenje", "Warning: Data for " + name + " is not a dictionary", Json::object()});
    if (!value.is_array()) {
        notes.push_back({"Greška", "Error: Cannot convert data for " + name + " to dictionary", Json::object()});
        // A single value offers nothing to build keys from, so the save ends here and the stored
        // set stays as it was.
        return std::nullopt;
    }
    Json map = Json::object();
    for (std::size_t i = 0; i < value.size(); ++i) {
        Json& entry = value[i];
        const std::string item = "ITEM_" + std::to_string(i);
        if (!entry.is_object()) {
            // An entry that is no object is wrapped so that the map holds records only, and its
            // position is kept: the array ["x"] becomes {"ITEM_0":{"data":"x","index":0}}.
            map[item] = Json{{"data", std::move(entry)}, {"index", i}};
            continue;
        }
        const auto tid = entry.find(line::transaction_id);
        // The key has to be built before the entry is moved in the next step, since tid points
        // into that entry. A record with the transaction id T7 followed by one without an id gives
        // the keys T7 and ITEM_1; records sharing an id share a key, and the last one stays.
        const std::string key = tid != entry.end() && !tid->is_null() ? core::value_text(*tid) : item;
        map[key] = std::move(entry);
    }
    return map;
}

// The settings with every missing canonical class appended to the class
// list; nothing when none is missing.
std::optional<Json> with_canonical_classes(const Json& stored) {
    Json settings = stored.is_object() ? stored : Json::object();
    std::vector<std::string> names = class_list_of(settings);
    bool added = false;
    for (const auto canonical : CANONICAL_CLASSES) {
        // The match is exact on the trimmed name. Existing names keep their place and any further
        // classes stay in the list; missing ones go to the end.
        if (std::find(names.begin(), names.end(), canonical) != names.end()) continue;
        names.emplace_back(canonical);
        added = true;
    }
    // Returning nothing keeps the start-up from rewriting settings that are already complete, so a
    // repeated run changes nothing.
    if (!added) return std::nullopt;
    std::string joined;
    // The list is written back as one text with a line break between names and none at the end,
    // even when it was stored as an array. class_list_of reads both forms.
    for (std::size_t i = 0; i < names.size(); ++i) joined += (i ? "\n" : "") + names[i];
    settings[std::string(settings::lista_klasa)] = joined;
    return settings;
}

// The sub-classes with every base sub-class that no active record names;
// nothing when none is missing.
std::optional<Json> with_base_subclasses(const Json& stored, const std::string& now) {
    Json subclasses = stored.is_object() ? stored : Json::object();
    std::vector<std::string> active_names;
    for (const auto& [key, record] : subclasses.items()) {
        (void)key;
        if (!record.is_object()) continue;
        const auto active = record.find(subclass::active);
        // An inactive record does not count as naming its sub-class, so a base sub-class that
        // exists only as inactive is treated as missing and added below.
        if (active != record.end() && !is_true(*active)) continue;
        const std::string name = core::text_of(record, subclass::name);
        if (!name.empty()) active_names.push_back(name);
    }
    bool added = false;
    for (const auto& base : BASE_SUBCLASSES) {
        if (std::find(active_names.begin(), active_names.end(), base.name) != active_names.end()) continue;
        // The key comes from the name, so "Income from sales" goes under INCOME_FROM_SALES. A
        // record already at that key, for instance an inactive one, is replaced by the new active
        // record.
        subclasses[base_subclass_key(base.name)] = Json{{subclass::name, base.name},
                                                        {subclass::class_, base.class_name},
                                                        {subclass::description, base.description},
                                                        {subclass::created_date, now},
                                                        {subclass::active, true}};
        added = true;
    }
    if (!added) return std::nullopt;
    return subclasses;
}

// The settings with "KAPITAL" turned into "CAPITAL" in the class list;
// nothing when there was none.
std::optional<Json> with_capital(const Json& stored) {
    if (!stored.is_object()) return std::nullopt;
    const auto it = stored.find(settings::lista_klasa);
    if (it == stored.end()) return std::nullopt;
    Json list = *it;
    bool changed = false;
    if (list.is_string()) {
        std::string text = list.get<std::string>();
        constexpr std::string_view from = "KAPITAL";
        constexpr std::string_view to = "CAPITAL";
        // The search resumes behind the word just put in, so each occurrence is visited once: in
        // "KAPITAL\nKAPITAL" the matches are at 0 and then at 8.
        for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
            text.replace(pos, from.size(), to);
            changed = true;
        }
        list = text;
    } else if (list.is_array()) {
        for (auto& entry : list) {
            // In an array an entry must be exactly this word in capitals, and the type test keeps
            // get_ref from throwing on an entry that is not text.
            if (entry.is_string() && entry.get_ref<const std::string&>() == "KAPITAL") {
                entry = "CAPITAL";
                changed = true;
            }
        }
    }
    if (!changed) return std::nullopt;
    Json settings = stored;
    settings[std::string(settings::lista_klasa)] = std::move(list);
    return settings;
}

// The chart with class names and report types standardised; nothing when
// it is already. A class that is not text refuses the whole pass.
core::Result<std::optional<Json>> normalized_chart(const Json& stored) {
    if (!stored.is_object()) return std::optional<Json>();
    // The pass edits a copy, so a refusal halfway through leaves the held chart untouched,
    // including the accounts already gone through.
    Json chart = stored;
    bool changed = false;
    for (auto& [key, acc] : chart.items()) {
        if (!acc.is_object()) continue;
        // Only a missing number is filled in, from the account's key in the map; one that is
        // present stays even if it differs from the key.
        if (!acc.contains(account::broj)) {
            acc[std::string(account::broj)] = key;
            changed = true;
        }
        std::string klasa;
        if (const auto k = acc.find(account::klasa); k != acc.end() && !k->is_null()) {
            if (!k->is_string())
                return core::fail("klasa_konta_nije_tekst", "class of account {konto} is not text", Json{{"konto", key}});
            klasa = k->get<std::string>();
            const std::string standard = standardize_class_name(klasa);
            // The flag is raised only on a real difference, so a chart already in standard form
            // causes no store. An account with the class "aktiva" gets ASSETS here and
            // BALANCE_SHEET as its report type below.
            if (standard != klasa) {
                *k = standard;
                changed = true;
            }
            klasa = standard;
        }
        const std::string_view type = report_type_for_class(klasa);
        // A missing or unknown class gives no report type, and the stored one is then kept instead
        // of being blanked.
        if (type.empty()) continue;
        const auto t = acc.find(account::tip_izvestaja);
        if (t == acc.end() || !t->is_string() || t->get_ref<const std::string&>() != type) {
            acc[std::string(account::tip_izvestaja)] = type;
            changed = true;
        }
    }
    if (!changed) return std::optional<Json>();
    return std::optional<Json>(std::move(chart));
}

// One set's new value as a change; no change when there is none.
core::Change change_of(DataSetId id, std::optional<Json> value) {
    // With no value the change stays empty, so each start-up step returns the same kind of result
    // whether or not it found something to fix.
    core::Change change;
    if (value) change.set(id, std::move(*value));
    return change;
}

// The start-up's seeding and fixes take nothing from the user: each works on
// what is stored.
struct StartUp {};

// The held settings with the missing canonical classes appended.
core::Result<core::Change> add_canonical_classes(const StartUp&, const core::Held& held, const core::Context&) {
    // The settings are read from the held sets that the commit hands in, not from a copy taken
    // earlier, so the addition is worked out on the state the commit is made against.
    return change_of(DataSetId::accounting_settings, with_canonical_classes(held.get(DataSetId::accounting_settings)));
}

// The held sub-classes with the missing base ones, created now.
core::Result<core::Change> add_base_subclasses(const StartUp&, const core::Held& held, const core::Context& ctx) {
    return change_of(DataSetId::accounting_subclasses,
                     with_base_subclasses(held.get(DataSetId::accounting_subclasses), system::readable_time(ctx.now())));
}

// The held settings with KAPITAL turned into CAPITAL; shows whether there
// was any.
core::Result<core::Outcome<bool>> capital_in_class_list(const StartUp&, const core::Held& held, const core::Context&) {
    std::optional<Json> fixed = with_capital(held.get(DataSetId::accounting_settings));
    const bool changed = fixed.has_value();
    // The flag leaves the commit beside the change, and fix_kapital_in_settings goes by it to tell
    // "nothing to do" from "fixed".
    return core::Outcome<bool>{.change = change_of(DataSetId::accounting_settings, std::move(fixed)),
                               .shown = changed};
}

// The held chart with its class names and report types standardised;
// shows whether anything changed. Refused by a class that is not text.
core::Result<core::Outcome<bool>> standard_chart(const StartUp&, const core::Held& held, const core::Context&) {
    auto chart = normalized_chart(held.get(DataSetId::accounting_kontni_okvir));
    // The refusal is passed on unchanged, so normalize_chart_of_accounts can print which account's
    // class is not text.
    if (!chart) return chart.error();
    const bool changed = chart->has_value();
    return core::Outcome<bool>{.change = change_of(DataSetId::accounting_kontni_okvir, std::move(*chart)),
                               .shown = changed};
}

// A restore's set in its keyed form, with what the log says of its shape.
struct KeyedSet {
    // The value and the notes are references to locals of _save_accounting_data, so a KeyedSet
    // must not outlive the commit it is made for.
    DataSetId id;
    const Json& value;
    const std::vector<core::LogEntry>& notes;
};

// The set stored over the held one, with the notes and "Data saved
// successfully to {name}".
core::Result<core::Change> store_keyed_set(const KeyedSet& keyed, const core::Held&, const core::Context&) {
    core::Change change;
    // The value is copied into the change and the notes are only read, so the caller still has its
    // notes to log if the commit fails.
    change.set(keyed.id, keyed.value);
    // The notes about the shape go in ahead of the success message, so the log tells the
    // conversion before the save.
    for (const auto& note : keyed.notes) change.log(note);
    change.log({"Sistem", "Data saved successfully to " + std::string(core::table_name(keyed.id)), Json::object()});
    return change;
}

}  // namespace

// ---- the data object --------------------------------------------------------

AccountingData::AccountingData(core::LoadedSets& sets, core::FreshSets fresh, ActivityLog log)
    : sets_(sets), fresh_(std::move(fresh)), log_(std::move(log)) {}

const Json& AccountingData::data(DataSetId id) const {
    // The mapping lives in this object and not among the loaded sets, and it is what the default
    // branch returns. A newly added set has to be listed here, or asking for it would yield the
    // mapping.
    switch (id) {
        case DataSetId::accounting_knjizenja:
        case DataSetId::accounting_kontni_okvir:
        case DataSetId::accounting_settings:
        case DataSetId::accounting_subclasses:
        case DataSetId::accounting_subjects:
        case DataSetId::accounting_cost_centers:
        case DataSetId::accounting_bilans:
        case DataSetId::accounting_uspeh: return sets_.get(id);
        default: return mapping_data;
    }
}

void AccountingData::log(std::string_view tip, std::string_view opis) const {
    if (log_) log_(tip, opis);
}

void AccountingData::load_all_accounting_data(const core::Progress& progress) {
    // The fixes below compute new values from what is held and commit them, so they run only when
    // all the sets were read. Otherwise a set that failed to read could be stored over with seeds
    // alone.
    if (!load_accounting_data(progress)) return;
    std::cout << "[DATA] Accounting: " << knjizenja_data().size() << " journal lines, " << kontni_okvir_data().size()
              << " accounts" << std::endl;
    ensure_canonical_accounting_defaults();
    fix_kapital_in_settings();
    normalize_chart_of_accounts();
}

bool AccountingData::load_accounting_data(const core::Progress& progress) {
    // The mapping is switched off: emptied at every reload, never read.
    mapping_data = Json::object();
    std::vector<DataSetId> ids;
    // The mapping is left out of the refresh and of the check below, so its state in the store
    // cannot fail the load.
    for (const auto id : ACCOUNTING_SETS)
        if (id != DataSetId::accounting_mapping) ids.push_back(id);
    fresh_(ids, progress);
    for (const auto id : ids) {
        // The first set that was not read ends the check, so the log names that one only, and
        // loaded_ok_ stays false until a later load succeeds.
        if (sets_.read_ok(id)) continue;
        loaded_ok_ = false;
        log("Greška", "Error loading accounting data: " + std::string(core::table_name(id)) + ": read failed");
        return false;
    }
    loaded_ok_ = true;
    log("Sistem", "Accounting data loaded successfully");
    return true;
}

// Classes and sub-classes are two commits, each with its own try block, so a failure of the first
// does not keep the second from running. Failures are printed and not passed on, and the start-up
// goes on with the sets as they are.
void AccountingData::ensure_canonical_accounting_defaults() {
    try {
        const auto ran = core::commit(sets_, add_canonical_classes, StartUp{});
        if (!ran)
            std::cout << "[WARN] ensure_canonical_accounting_defaults: classes: " << save_failure_text(ran.error())
                      << std::endl;
    } catch (const std::exception& e) {
        std::cout << "[WARN] ensure_canonical_accounting_defaults: classes: " << e.what() << std::endl;
    }

    try {
        const auto ran = core::commit(sets_, add_base_subclasses, StartUp{});
        if (!ran)
            std::cout << "[WARN] ensure_canonical_accounting_defaults: subclasses: " << save_failure_text(ran.error())
                      << std::endl;
    } catch (const std::exception& e) {
        std::cout << "[WARN] ensure_canonical_accounting_defaults: subclasses: " << e.what() << std::endl;
    }
}

bool AccountingData::fix_kapital_in_settings() {
    const auto ran = core::commit(sets_, capital_in_class_list, StartUp{});
    // What the last computation found, stored or not.
    if (!ran.shown) return false;
    std::cout << "[FIX] Updated KAPITAL to CAPITAL in settings" << std::endl;
    if (!ran)
        qCWarning(lcAccounting).noquote().nospace()
                << "KAPITAL fix not saved: " << core::to_qstring(save_failure_text(ran.error()));
    // True means that KAPITAL was found, not that the corrected list was stored; a failed save is
    // reported by the warning above alone.
    return true;
}

bool AccountingData::normalize_chart_of_accounts() {
    const auto ran = core::commit(sets_, standard_chart, StartUp{});
    // The outcome of the commit is tested before the flag, so here, unlike in
    // fix_kapital_in_settings, true means changed and stored. A class that is not text ends in
    // this branch too.
    if (!ran) {
        std::cout << "[WARNING] normalize_chart_of_accounts failed: " << save_failure_text(ran.error()) << std::endl;
        return false;
    }
    if (!ran.shown) return false;
    std::cout << "[OK] Kontni okvir normalized and saved to DB" << std::endl;
    return true;
}

bool AccountingData::_save_accounting_data(DataSetId id, Json value) {
    std::vector<core::LogEntry> notes;
    std::optional<Json> keyed = keyed_set_value(id, std::move(value), notes);
    if (!keyed) {
        // Without a keyed set there is no change to carry the notes, so they are logged directly.
        for (const auto& note : notes) log(note.tip_operacije, note.opis);
        return false;
    }
    const auto ran = core::commit(sets_, store_keyed_set, KeyedSet{.id = id, .value = *keyed, .notes = notes});
    if (!ran) {
        // The notes were part of the change that did not go through, so they are logged here,
        // followed by the reason. After a successful commit they must not be logged again, since
        // store_keyed_set has already put them into the change.
        for (const auto& note : notes) log(note.tip_operacije, note.opis);
        log("Greška", "Error saving data to " + std::string(core::table_name(id)) + ": " +
                              save_failure_text(ran.error()));
        return false;
    }
    return true;
}

}  // namespace vlx::accounting
