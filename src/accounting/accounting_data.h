// The accounting module's nine data sets as the accounting page holds them:
// through the owner of the sets (core::LoadedSets), never as copies of its
// own. Loading, the start-up seeding of classes and base sub-classes, the
// chart normalisation and the keyed restore of a set, each change committed
// through the owner (core::commit) as a named operation with its log
// entries, at the owner's clock. The log of direct entries is handed in, so
// every case can be built in a test's own store.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_sets.h"
#include "core/fresh_sets.h"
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

// Where the calculator and the posting helpers read the accounting sets,
// whole, by id. Nothing writes through it: the page's changes go through
// the owner of the sets.
class AccountingStore {
public:
    virtual ~AccountingStore() = default;
    // The set as the store shapes it; `ok` false (and the empty shape) when
    // it could not be read.
    virtual core::LoadResult load(core::DataSetId id) = 0;
    // Runs `use` over the set as load gives it (its data, ok, error),
    // without a copy where the store holds it: a whole journal is costly to
    // copy.
    using Reader = std::function<void(const Json& data, bool ok, const std::string& error)>;
    virtual void read(core::DataSetId id, const Reader& use) {
        const core::LoadResult set = load(id);
        use(set.data, set.ok, set.error);
    }
};

// The owner of the data sets, each set asked of its holder fresh (`fresh`):
// read again only when its stored mark moved, here or on another
// workstation.
class LoadedSetsAccountingStore : public AccountingStore {
public:
    LoadedSetsAccountingStore(core::LoadedSets& sets, core::FreshSets fresh)
        : sets_(sets), fresh_(std::move(fresh)) {}
    core::LoadResult load(core::DataSetId id) override;
    // Over the held value itself.
    void read(core::DataSetId id, const Reader& use) override;

private:
    core::LoadedSets& sets_;
    core::FreshSets fresh_;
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

// What a failed commit says after a page's own message ("Error during
// import: ..."): the store's reason alone when the store wrote nothing
// ("database is locked"), else the failure's own text.
std::string save_failure_text(const core::Failure& failure);
// The same as a field of the page's own refusal, worded with it.
Json save_failure_field(const core::Failure& failure);

class AccountingData {
public:
    // The time stamps it writes come from the owner's context; the sets are
    // asked of the owner's holder fresh through `fresh`.
    AccountingData(core::LoadedSets& sets, core::FreshSets fresh, ActivityLog log = system_activity_log());
    AccountingData(const AccountingData&) = delete;
    AccountingData& operator=(const AccountingData&) = delete;

    // The owner's sets as last read or committed (not copies): what the page
    // draws, read through the owner each time, so a read inside an
    // operation is recorded as any other. An operation computes from `held`
    // inside core::commit, never from these.
    const Json& knjizenja_data() const { return sets_.get(core::DataSetId::accounting_knjizenja); }
    const Json& kontni_okvir_data() const { return sets_.get(core::DataSetId::accounting_kontni_okvir); }
    const Json& settings_data() const { return sets_.get(core::DataSetId::accounting_settings); }
    const Json& subclasses_data() const { return sets_.get(core::DataSetId::accounting_subclasses); }
    const Json& subjects_data() const { return sets_.get(core::DataSetId::accounting_subjects); }
    const Json& cost_centers_data() const { return sets_.get(core::DataSetId::accounting_cost_centers); }
    const Json& bilans_data() const { return sets_.get(core::DataSetId::accounting_bilans); }
    const Json& uspeh_data() const { return sets_.get(core::DataSetId::accounting_uspeh); }
    // The account mapping is switched off: emptied at every reload, given
    // entries only by a restore, never saved.
    Json mapping_data = Json::object();

    // The set of that id (the mapping for any id not of the nine).
    const Json& data(core::DataSetId id) const;
    core::LoadedSets& sets() { return sets_; }
    // The sets of `ids` as stored now, asked of the owner's holder.
    void read_fresh(const std::vector<core::DataSetId>& ids) const { fresh_(ids); }
    const core::Context& context() const { return sets_.context(); }

    // The start-up: the reload, the canonical defaults, the KAPITAL fix and
    // the chart normalisation. When the reload failed, nothing is seeded or
    // normalised. `progress`, when given, hears the reading as it goes.
    void load_all_accounting_data(const core::Progress& progress = {});
    // Reads again the accounting sets that moved since they were read (the
    // mapping is emptied, not read) and logs "Sistem" / "Accounting data
    // loaded successfully". A set that cannot be read fails the reload:
    // "Greška" / "Error loading accounting data: ..."; it is then held empty
    // and no operation writes it until it reads again. Returns whether every
    // set read. With `progress` the sets are read as work that shows its
    // progress reads them.
    bool load_accounting_data(const core::Progress& progress = {});
    // Whether the last reload read every set.
    bool loaded_ok() const { return loaded_ok_; }

    // Appends the missing canonical classes to the class list and stores the
    // missing base sub-classes, each half committed on its own.
    void ensure_canonical_accounting_defaults();
    // "KAPITAL" becomes "CAPITAL" in the class list, committed when it
    // changed anything. Returns whether it did.
    bool fix_kapital_in_settings();
    // Standardises class names and report types of the chart and commits it
    // when anything changed. A class that is not text stops the pass and
    // nothing is written. Returns whether the chart was stored.
    bool normalize_chart_of_accounts();

    // The keyed save of a restore, committed with the "Sistem" entry "Data
    // saved successfully to {name}": a map is stored as it is; a list is
    // turned into a map first (a record under its `transaction_id`, else
    // "ITEM_" and its position; any other entry as {data, index} under
    // "ITEM_" and its position), with the "Upozorenje" entry that says so;
    // anything else is logged "Greška" as not convertible. True only when it
    // was stored; a failed write is logged "Greška" / "Error saving data to
    // {name}: {e}".
    bool _save_accounting_data(core::DataSetId id, Json data);

private:
    void log(std::string_view tip, std::string_view opis) const;

    core::LoadedSets& sets_;
    core::FreshSets fresh_;
    ActivityLog log_;
    bool loaded_ok_ = false;
};

}  // namespace vlx::accounting
