// The accounting module's nine data sets as the accounting page holds them:
// loading, the start-up seeding of classes and base sub-classes, the chart
// normalisation and the keyed save. The store, the clock and the activity
// log are handed in, so every case can be built from literal maps.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "core/utils_storage.h"
#include "system/backup_env.h"

namespace vlx::accounting {

// The nine sets, in the order a full reload reads them.
inline constexpr std::array<core::DataSetId, 9> ACCOUNTING_SETS = {
    core::DataSetId::accounting_knjizenja,    core::DataSetId::accounting_kontni_okvir,
    core::DataSetId::accounting_mapping,      core::DataSetId::accounting_bilans,
    core::DataSetId::accounting_uspeh,        core::DataSetId::accounting_settings,
    core::DataSetId::accounting_cost_centers, core::DataSetId::accounting_subjects,
    core::DataSetId::accounting_subclasses};

// Where the accounting sets are read and written, whole, by id.
class AccountingStore {
public:
    virtual ~AccountingStore() = default;
    // The set as the store shapes it; `ok` false (and the empty shape) when
    // it could not be read.
    virtual core::LoadResult load(core::DataSetId id) = 0;
    // Replaces the set; on failure the stored rows stay.
    virtual core::Status save(core::DataSetId id, Json& value) = 0;
};

// The process's data store (core::load_set / core::save_set).
class StorageAccountingStore : public AccountingStore {
public:
    core::LoadResult load(core::DataSetId id) override;
    core::Status save(core::DataSetId id, Json& value) override;
};
StorageAccountingStore& storage_accounting_store();

// The main window's owner of the data sets: reads go through it (a set is
// read again only when its stored mark moved, here or on another
// workstation) and a save leaves there what a load returns.
class LoadedSetsAccountingStore : public AccountingStore {
public:
    explicit LoadedSetsAccountingStore(core::LoadedSets& sets) : sets_(sets) {}
    core::LoadResult load(core::DataSetId id) override;
    core::Status save(core::DataSetId id, Json& value) override;

private:
    core::LoadedSets& sets_;
};

// Appends one entry to the activity log: type and description, user "Sistem".
using ActivityLog = std::function<void(std::string_view tip_operacije, std::string_view opis)>;
// system::add_log_to_system.
ActivityLog system_activity_log();

// Class names as stored: trimmed, upper-cased (Serbian letters too), with
// AKTIVA, PASIVA, CAPITAL, PRIHOD(I) and RASHOD(I) turned into the canonical
// names; every other name only upper-cased.
std::string standardize_class_name(std::string_view class_name);
// The report type that belongs to a class ("Balance Sheet", "Income
// Statement", "Vanbilansna evidencija"); empty for a user class.
std::string_view report_type_for_class(std::string_view standardized_class);

// The class names of a settings record's `lista_klasa` (text split at line
// breaks, or a list), trimmed, empty ones dropped.
std::vector<std::string> class_list_of(const Json& settings);

// A payload read from the store as one map: a map as it is; a list of one
// record that record; any other list its records merged in order (later
// fields win); anything else an empty map.
Json _normalize_storage_payload(const Json& data);
// The records of a list merged into one map, in order; other entries skipped.
Json _merge_dicts_from_list(const Json& list);
// Sets tip_izvestaja, klasa and podklasa of every account record of the map
// to their text, trimmed and upper-cased (absent: empty); other values are
// left untouched. Returns the same map.
Json& _normalize_chart_dict(Json& chart);

// There are no built-in settings, cost centres, subjects or sub-classes
// beyond the start-up seeding: each is an empty map.
Json get_default_settings();
Json get_default_cost_centers();
Json get_default_subjects();
Json get_default_subclasses();

class AccountingData {
public:
    explicit AccountingData(AccountingStore& store, ActivityLog log = system_activity_log(),
                            const system::Clock& clock = system::system_clock());

    // The page's copies of the nine sets.
    Json knjizenja_data = Json::object();
    Json kontni_okvir_data = Json::object();
    Json settings_data = Json::object();
    Json subclasses_data = Json::object();
    Json subjects_data = Json::object();
    Json cost_centers_data = Json::object();
    Json mapping_data = Json::object();
    Json bilans_data = Json::object();
    Json uspeh_data = Json::object();

    // The copy that holds a set (the mapping for any id not of the nine).
    Json& data(core::DataSetId id);
    const Json& data(core::DataSetId id) const;

    // The start-up: the full reload, the canonical defaults, the KAPITAL fix
    // and the chart normalisation. When the reload failed, nothing is seeded
    // or normalised, so no stored set is written over unread.
    void load_all_accounting_data();
    // Reloads all nine sets (the mapping is emptied, not read) and logs
    // "Sistem" / "Accounting data loaded successfully". A set that cannot be
    // read fails the reload: "Greška" / "Error loading accounting data: ..."
    // and all nine copies empty. Returns whether it read.
    bool load_accounting_data();
    // Whether the last reload read every set.
    bool loaded_ok() const { return loaded_ok_; }

    // Appends the missing canonical classes to the class list and stores the
    // missing base sub-classes; saves what changed.
    void ensure_canonical_accounting_defaults();
    // "KAPITAL" becomes "CAPITAL" in the class list; saves the settings when
    // it changed anything. Returns whether it did.
    bool fix_kapital_in_settings();
    // Standardises class names and report types of the chart and saves it
    // when anything changed. A class that is not text stops the pass and
    // nothing is saved. Returns whether the chart was saved.
    bool normalize_chart_of_accounts();

    // Saves the copy of one set whole; the failure as the store gives it.
    core::Status save(core::DataSetId id);
    // The keyed save of a restore: a map is saved as it is, a list is turned
    // into a map first (by transaction_id, else "ITEM_" and its position);
    // logs the outcome. True only when the store took the data.
    bool _save_accounting_data(core::DataSetId id, Json data);

private:
    void clear_all();
    std::string now_text() const;
    void log(std::string_view tip, std::string_view opis) const;

    AccountingStore& store_;
    ActivityLog log_;
    const system::Clock& clock_;
    bool loaded_ok_ = false;
};

}  // namespace vlx::accounting
