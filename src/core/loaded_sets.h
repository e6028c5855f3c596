// The one owner of the business data sets while the program runs: the main
// window makes it, pages read through it, and every save goes through the
// store and leaves here what a load would return. A refresh reads again only
// the sets someone wrote since they were read, on any workstation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/context.h"
#include "core/data_sets.h"
#include "core/json.h"
#include "core/log_entry.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/set_index.h"
#include "core/utils_storage.h"

namespace vlx::core {

// What one operation changes: the new value of every set it changed and the
// log entries to store with them, written together or not at all.
struct Change {
    std::vector<std::pair<DataSetId, Json>> sets;
    // New entries of held sets: members of a map (key to value) or elements
    // of a list, added after what the set holds.
    std::vector<std::pair<DataSetId, Json>> appends;
    // New values of entries held sets have, by place: elements of a list, or
    // the values of a keyed map's members (their keys stay).
    std::vector<std::pair<DataSetId, std::vector<std::pair<std::size_t, Json>>>> replaces;
    // Sets the result was computed from without changing them: the commit
    // checks they are still as read, as it checks the changed ones.
    std::vector<DataSetId> reads;
    // Stored rows of list sets taken out by their row ids (LoadedSets::rows
    // gives them), rows that do not read among them; the other rows stay as
    // stored.
    std::vector<std::pair<DataSetId, std::vector<std::int64_t>>> removed_rows;
    std::vector<LogEntry> logs;

    // The set's new value; a later value of the same set replaces it, and
    // the entries appended to it before.
    Change& set(DataSetId id, Json value);
    // `entries` added to the set: to its new value when the change sets one,
    // else to the held value, without copying it. A member whose key the map
    // already holds replaces its value there, as `map[key] = value` does.
    Change& append(DataSetId id, Json entries);
    // The set's entry at `place` (of those it holds before any append)
    // becomes `entry`: in its new value when the change sets one, else in
    // the held value, without copying it.
    Change& replace(DataSetId id, std::size_t place, Json entry);
    Change& read(DataSetId id);
    // The stored rows of those ids out of the set, as the rows were held
    // when the operation read them (LoadedSets::rows): the commit checks the
    // set is still stored as they were read.
    Change& remove_rows(DataSetId id, std::vector<std::int64_t> row_ids);
    // An entry with an empty type is nothing to log and is left out.
    Change& log(LogEntry entry);
    bool changes(DataSetId id) const;
    // The set as it stands after the change over `held`, its value before
    // (what a commit would leave): for tests and checks over literal sets.
    Json applied_to(DataSetId id, const Json& held) const;
    bool empty() const {
        return sets.empty() && appends.empty() && replaces.empty() && removed_rows.empty() && logs.empty();
    }
};

// `entries` added to `value` as Change::append adds them.
void add_entries(Json& value, Json entries);

class LoadedSets;
// An operation as a pure function of its form (captured) and the held sets.
// It may run more than once: what it reports to its page it leaves in
// captured variables, each run overwriting the last.
using Operation = std::function<Result<Change>(const LoadedSets& held)>;

// Why run() stored nothing although the operation itself agreed.
inline constexpr std::string_view SET_NOT_READ_KEY = "skup_nije_procitan";
inline constexpr std::string_view NOT_SAVED_KEY = "podaci_nisu_sacuvani";
inline constexpr std::string_view KEPT_MOVING_KEY = "podaci_menjani_na_drugoj_stanici";
// The commit failed and the file could not be read to tell whether it stands.
inline constexpr std::string_view OUTCOME_UNKNOWN_KEY = "ishod_nije_potvrdjen";
// Started while another operation of the same owner was being computed.
inline constexpr std::string_view BUSY_KEY = "druga_radnja_u_toku";

// The refusal of an operation or check over a set whose last read failed,
// naming the set: "Not saved: the stored data could not be read (zalihe.json)".
Failure set_not_read(DataSetId id);

class LoadedSets {
public:
    // How a set is read when not through the store's marked reads (tests,
    // the older layer's file mode); such reads carry no mark, so every
    // refresh reads again.
    using Loader = std::function<Json(DataSetId id)>;

    // Reads through the store.
    LoadedSets();
    explicit LoadedSets(Loader loader);
    ~LoadedSets();  // waits for reads still running in the background
    LoadedSets(const LoadedSets&) = delete;
    LoadedSets& operator=(const LoadedSets&) = delete;

    // The set as last read or saved; its empty shape before any read.
    const Json& get(DataSetId id) const;
    // Grows by one each time the held value is replaced, so a page can tell
    // whether what it shows is still current.
    std::uint64_t version(DataSetId id) const;

    // How many entries the set gained at its end since `version`, when
    // appending them is all that changed (0 at the same version); nothing
    // when it was replaced otherwise, or too long ago to tell.
    std::optional<std::size_t> appended_since(DataSetId id, std::uint64_t version) const;
    // What changed in place since `version`, when entries given new values
    // and entries appended are all that changed: the places of the changed
    // entries among those the set had then (in order), and its size then.
    struct InPlace {
        std::vector<std::size_t> replaced;
        std::size_t size_before = 0;
    };
    std::optional<InPlace> changed_since(DataSetId id, std::uint64_t version) const;

    // The index `name` of the held set, made with `text_of` when first asked
    // for, up to date with the held value: an operation finds entries
    // through it without walking the set. One name, one way of finding.
    const SetIndex& index(DataSetId id, std::string_view name, const SetIndex::TextOf& text_of) const;
    // Whether the held map has a member of `key`, without walking it.
    bool has_key(DataSetId id, std::string_view key) const;
    // The place of the held map's member of `key` (for Change::replace),
    // found the same way.
    std::optional<std::size_t> place_of_key(DataSetId id, std::string_view key) const;

    // Holds `value` as the set (a page that re-read or built it itself).
    void replace(DataSetId id, Json value);

    // Runs one operation: computes it over the held sets and commits every
    // set it changed, with its log entries, in one transaction that first
    // checks each set is still stored as it was read. When another
    // workstation wrote one of them meanwhile, the sets that moved are read
    // again and the operation computed again on them, up to `tries` times
    // in all; its own refusal on current data is the answer then, with
    // nothing written. Refused, with nothing written, when a changed set's
    // last read failed (its held value is then empty, and writing it would
    // replace rows nobody has seen), and also when a set the operation
    // looked at (get, index, has_key) could not be read, whatever it
    // computed, unless it asked read_ok of it: the refusal names the set.
    // When the commit failed and the file could not tell whether it
    // stands, refused with OUTCOME_UNKNOWN_KEY; a commit that stands
    // although its COMMIT failed is a success. On success the held sets
    // are what a load would return. A run started while an operation of
    // this owner is being computed is refused with BUSY_KEY, computing and
    // writing nothing.
    Status run(const Operation& operation, int tries = 3);

    // A list set held row by row with each stored row's id, for a page that
    // works on single rows and keeps the rows that do not read (the log
    // page): read through the store when first asked for, and changed
    // through Change::remove_rows. Held apart from get(): the two are read
    // and kept up to date each on its own.
    const RowsResult& rows(DataSetId id) const;
    // What load_changed_rows did to the held rows.
    struct RowsRead {
        enum class Kind { none, appended, whole };
        Kind kind = Kind::none;
        std::size_t dropped = 0;  // appended: the oldest rows gone from the front (trimmed)
        std::size_t added = 0;    // appended: the rows added at the end
    };
    // Reads the rows again when the set's stored mark moved since they were
    // read: only the rows stored after the last one held, when appends and
    // trims of the oldest rows are all that changed, else every row.
    RowsRead load_changed_rows(DataSetId id);

    // Reads every set of `ids` (all business sets when empty).
    void load(const std::vector<DataSetId>& ids = {});
    // Starts reading the sets of `ids` in the background (through the store
    // only; a loader reads them now). Whoever first asks anything of one of
    // them waits for its read, which is then held as load() holds it; its
    // version already counts the read meanwhile, so asking for the version
    // does not wait. A refresh waits for every read still running.
    // `reshape`, run on the reading thread over each set read, returns the
    // value to hold instead, as replace() holds it, or nothing.
    using Reshape = std::function<std::optional<Json>(DataSetId id, const Json& read)>;
    void load_in_background(const std::vector<DataSetId>& ids, Reshape reshape = {});
    // Reads the sets of `ids` that are not held yet or whose stored mark
    // moved since they were read; returns how many were read. What is held
    // is then what a load would return.
    std::size_t load_changed(const std::vector<DataSetId>& ids);
    // Reads again the held sets whose stored mark moved; returns how many
    // were read. A set that could not be read is held as its empty shape and
    // read again next time.
    std::size_t reload_changed();
    // The same for work that shows its progress: the sets are read each on
    // a thread of its own, each in its own transaction, while this thread
    // tells `progress` the sets read of all of them a few times a second
    // (the answer is not heard: a read is not stopped halfway).
    std::size_t load_changed(const std::vector<DataSetId>& ids, const Progress& progress);
    std::size_t reload_changed(const Progress& progress);
    // Whether the last read of the set succeeded.
    bool read_ok(DataSetId id) const;
    // The value held before the reads that failed since the last good one
    // (the set's empty shape when none was ever held); the held value when
    // the last read succeeded.
    const Json& last_good(DataSetId id) const;

    // The clock and id maker every operation committed through this owner
    // is handed (the system's unless set).
    const Context& context() const { return context_; }
    void set_context(Context context) { context_ = std::move(context); }

private:
    Context context_;
    struct Slot {
        Json value;
        Json before_failure;  // what `value` was before the failing reads
        std::uint64_t version = 0;
        bool held = false;
        bool ok = true;
        std::optional<SetMark> mark;
        std::uint64_t epoch = 0;
        // Earlier versions the value came from by changes in place alone,
        // each with its size then and the places given new values; the
        // latest few.
        struct Step {
            std::uint64_t version = 0;
            std::size_t size = 0;
            std::vector<std::size_t> replaced;
        };
        std::vector<Step> changed_from;
        std::vector<std::pair<std::string, std::shared_ptr<SetIndex>>> indexes;
    };
    // A read running in the background, and the marks' epoch it began in.
    struct BackgroundRead {
        SqlStorage::MarkedRead read;
        std::optional<Json> reshaped;
    };
    struct Pending {
        std::future<BackgroundRead> read;
        std::uint64_t epoch = 0;
    };
    Slot& slot(DataSetId id) const {
        settle(id);
        return slots_[static_cast<std::size_t>(id)];
    }
    // Holds the set's background read, if one is running, once it is done.
    void settle(DataSetId id) const;
    void settle_all() const;
    void hold(DataSetId id, Json value, bool ok, std::optional<SetMark> mark) const;
    // While run() computes an operation: the sets it looked at, and those
    // whose read it asked about.
    struct SetsUsed {
        std::vector<DataSetId> looked_at;
        std::vector<DataSetId> checked;
        std::vector<DataSetId> rows_looked_at;
    };
    // A set held row by row (rows()).
    struct RowSlot {
        RowsResult held;
        bool read = false;
        bool current = false;  // held.mark is the mark the rows were read at
        std::uint64_t epoch = 0;
    };
    RowSlot& row_slot(DataSetId id) const;
    void read_rows(RowSlot& slot, DataSetId id) const;
    void note_read(DataSetId id) const;
    static void note_in(std::vector<DataSetId>& ids, DataSetId id);
    // The steps of run(). The operation computed over the held sets, noting
    // in `read_now` the sets it looks at and those whose read it asks about.
    Result<Change> compute(const Operation& operation, SetsUsed& read_now);
    // The refusal naming a set the operation looked at that did not read,
    // unless it asked whether that set read.
    std::optional<Failure> unread_set_used(const SetsUsed& read_now) const;
    // One commit of a computed change (loaded_sets.cpp).
    struct Attempt;
    std::size_t read(const std::vector<DataSetId>& ids, bool only_changed, const Progress& progress = {});

    Loader loader_;
    // A set read in the background is held when it is first asked for, also
    // through const access: the value was decided when the read began.
    mutable std::array<Slot, DATA_SETS.size()> slots_;
    mutable std::array<std::optional<Pending>, DATA_SETS.size()> pending_;
    std::vector<std::thread> readers_;
    mutable SetsUsed* read_by_operation_ = nullptr;
    mutable std::array<std::optional<RowSlot>, DATA_SETS.size()> row_slots_;
};

// What an operation computed: the change to store, and what its page shows
// of it once stored (the code it used, the number it gave, its message key).
template <class Shown>
struct Outcome {
    Change change;
    Shown shown{};
};

// How one operation through the owner ended: stored, or why not, and what
// the stored computation reported.
template <class Shown>
struct Committed {
    Status status;
    // The failure is the operation's own refusal, computed on the sets as
    // they are stored now; else the store's (nothing written, or unknown).
    bool refused = false;
    Shown shown{};  // meaningful once stored

    bool ok() const { return status.ok(); }
    explicit operator bool() const { return status.ok(); }
    const Failure& error() const { return status.error(); }
};

namespace commit_detail {
template <class R>
struct ShownOf {
    using type = std::monostate;
};
template <class Shown>
struct ShownOf<Result<Outcome<Shown>>> {
    using type = Shown;
};
// An operation takes the held sets, or the held sets and the owner's
// context.
template <class Op>
constexpr bool takes_context = std::is_invocable_v<Op&, const LoadedSets&, const Context&>;
template <class Op>
using ComputedBy = typename std::conditional_t<takes_context<Op>,
                                               std::invoke_result<Op&, const LoadedSets&, const Context&>,
                                               std::invoke_result<Op&, const LoadedSets&>>::type;
}  // namespace commit_detail

// The one way a page stores an operation: `operation` is a pure function of
// the held sets (its form captured), and of the owner's context when it
// takes one as a second argument, returning Result<Change>, or
// Result<Outcome<Shown>> when the page shows something of what it did. It
// runs through LoadedSets::run, so it is computed again on the current sets
// when another workstation wrote one meanwhile, and `shown` is what the
// computation that was stored reported.
template <class Op>
auto commit(LoadedSets& sets, Op&& operation, int tries = 3)
        -> Committed<typename commit_detail::ShownOf<commit_detail::ComputedBy<Op>>::type>;

// What a view built from some sets remembers of them, to build again only
// when one of them was replaced since.
class SetVersions {
public:
    explicit SetVersions(std::vector<DataSetId> ids) : ids_(std::move(ids)) {}

    // True on the first call and whenever one of the sets was replaced since
    // the last call that answered true; remembers the versions it saw.
    bool moved(const LoadedSets& sets);
    // The next `moved` answers true (the view was emptied or rebuilt apart).
    void forget() { seen_.clear(); }

private:
    std::vector<DataSetId> ids_;
    std::vector<std::uint64_t> seen_;
};

// What a list shows of one held set: the places of its entries, read at one
// version of it. Places stay valid while the set changes only in place
// (LoadedSets::changed_since tells how).
struct ShownPlaces {
    DataSetId id;
    std::vector<std::size_t> places;
    std::uint64_t version = 0;
    bool whole = false;  // the places are the whole set, in order
};

// A page's view of one held set, taken again only after the set was
// replaced. A set whose read failed shows what was held before, so a page
// never draws or writes over what it could not read. Nothing is copied: the
// view reads the owner's value.
class HeldCopy {
public:
    explicit HeldCopy(DataSetId id);  // the set's empty shape until taken

    // Takes the held set when it was replaced since the last take; true
    // when it did.
    bool take(const LoadedSets& sets);
    const Json& get() const;
    // The page's own result of a change it saved through the owner, shown
    // until the next take of a replacement.
    void set(Json value) { own_ = std::move(value); }

private:
    DataSetId id_;
    const LoadedSets* sets_ = nullptr;
    std::optional<Json> own_;
    std::uint64_t seen_ = 0;  // the version taken (0: none yet)
};

template <class Op>
auto commit(LoadedSets& sets, Op&& operation, int tries)
        -> Committed<typename commit_detail::ShownOf<commit_detail::ComputedBy<Op>>::type> {
    using Computed = commit_detail::ComputedBy<Op>;
    using Shown = typename commit_detail::ShownOf<Computed>::type;
    Committed<Shown> done;
    // The last computation's own refusal: run() may still answer with the
    // store's (a set the operation looked at did not read).
    std::optional<Failure> own;
    done.status = sets.run(
            [&](const LoadedSets& held) -> Result<Change> {
                Computed computed = [&] {
                    if constexpr (commit_detail::takes_context<Op>)
                        return operation(held, sets.context());
                    else
                        return operation(held);
                }();
                own.reset();
                if (!computed) {
                    own = computed.error();
                    return computed.error();
                }
                if constexpr (std::is_same_v<Computed, Result<Change>>) {
                    return std::move(computed.value());
                } else {
                    done.shown = std::move(computed->shown);
                    return std::move(computed->change);
                }
            },
            tries);
    done.refused = !done.status.ok() && own && own->key == done.error().key && own->params == done.error().params;
    return done;
}

}  // namespace vlx::core
