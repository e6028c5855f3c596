// The one owner of the business data sets while the program runs: the main
// window holds it, pages read through it, and every save goes through the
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
#include "core/change.h"
#include "core/change_feed.h"
#include "core/fresh_sets.h"
#include "core/log_entry.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/set_index.h"
#include "core/set_lookup.h"
#include "core/utils_storage.h"

namespace vlx::core {

class LoadedSets;
// What an operation sees of the owner: a set's value, its rows, whether it
// read, and the lookups (core/set_lookup.h). Const access gives nothing else.
using Held = LoadedSets;
// An operation as a pure function of its form (captured) and the held sets.
// It may run more than once: what it reports to its page it leaves in
// captured variables, each run overwriting the last.
using Operation = std::function<Result<Change>(const LoadedSets& held)>;

// Why run() stored nothing although the operation itself agreed.
inline constexpr std::string_view SET_NOT_READ_KEY = "skup_nije_procitan";
// The same, naming the set: "the stored data could not be read (Inventory)".
inline constexpr std::string_view NAMED_SET_NOT_READ_KEY = "nije_procitan_skup";
inline constexpr std::string_view NOT_SAVED_KEY = "podaci_nisu_sacuvani";
inline constexpr std::string_view KEPT_MOVING_KEY = "podaci_menjani_na_drugoj_stanici";
// The commit failed and the file could not be read to tell whether it stands.
inline constexpr std::string_view OUTCOME_UNKNOWN_KEY = "ishod_nije_potvrdjen";
// Started while another operation of the same owner was being computed.
inline constexpr std::string_view BUSY_KEY = "druga_radnja_u_toku";

// The refusal of an operation or check over a set whose last read failed,
// naming the set as the user knows it: "Not saved: the stored data could not
// be read (Inventory)".
Failure set_not_read(DataSetId id);
// Its reason alone, as a field of another refusal or message: "the stored
// data could not be read (Inventory)", worded where it is shown.
Json set_not_read_reason(DataSetId id);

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
    // For a caller that needs only whether it was stored.
    operator const Status&() const { return status; }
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
// is computed again on the current sets when another workstation wrote one
// meanwhile, and `shown` is what the computation that was stored reported.
template <class Op>
auto commit(LoadedSets& sets, Op&& operation, int tries = 3)
        -> Committed<typename commit_detail::ShownOf<commit_detail::ComputedBy<Op>>::type>;

// The one shape of a business operation: its form, the held sets and the
// owner's context in, its change out (with what its page shows, when it
// shows something):
//     core::Result<core::Change> dodaj_ulaz_zalihe(const MovementForm&, const core::Held&, const core::Context&);
// and the page stores it with core::commit(sets, stock::dodaj_ulaz_zalihe, form).
template <class Op, class Form>
concept OperationOf = std::is_invocable_v<Op&, const Form&, const Held&, const Context&>;
template <class Form, OperationOf<Form> Op>
auto commit(LoadedSets& sets, Op&& operation, const Form& form, int tries = 3);

// The one owner of the business sets while the program runs, as pages and
// operations see it: what a set holds (get, rows, read_ok, last_good;
// core/set_lookup.h finds an entry without a walk), and core::commit
// (below) to store an operation. Reading the sets from the store, and
// holding what was not stored, are the holder's alone (SetsOwner, the main
// window's): a page asks the window for fresh sets by naming them
// (core/fresh_sets.h). What moved since a view drew it is read through
// core/change_feed.h. Marks, versions and the record of what an operation
// read stay inside.
class LoadedSets {
public:
    LoadedSets();   // reads through the store
    ~LoadedSets();  // waits for reads still running in the background
    LoadedSets(const LoadedSets&) = delete;
    LoadedSets& operator=(const LoadedSets&) = delete;

    // ---- What a set holds

    // The set as last read or stored; its empty shape before any read.
    const Json& get(DataSetId id) const;
    // A list set held row by row with each stored row's id, for a page that
    // works on single rows and keeps the rows that do not read (the log
    // page): read through the store when first asked for, and changed
    // through Change::remove_rows and Change::rewrite_rows. Held apart from
    // get(): the two are read and kept up to date each on its own.
    const RowsResult& rows(DataSetId id) const;
    // Whether the last read of the set succeeded.
    bool read_ok(DataSetId id) const;
    // The value held before the reads that failed since the last good one
    // (the set's empty shape when none was ever held); the held value when
    // the last read succeeded.
    const Json& last_good(DataSetId id) const;

    using RowsRead = core::RowsRead;

    // The clock and id maker every operation committed through this owner
    // is handed (the system's unless its holder set another).
    const Context& context() const { return context_; }

protected:
    // ---- Reading from the store: the holder's (SetsOwner)

    // Reads every set of `ids` (all business sets when empty).
    void load(const std::vector<DataSetId>& ids = {});
    // Starts reading the sets of `ids` in the background. Whoever first asks
    // anything of one of them waits for its read, which is then held as
    // load() holds it; its version already counts the read meanwhile, so
    // asking for the version does not wait. A refresh waits for every read
    // still running. `reshape`, run on the reading thread over each set
    // read, returns the value to hold instead, as replace() holds it, or
    // nothing.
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
    // Reads the rows again when the set's stored mark moved since they were
    // read: only the rows stored after the last one held, when appends and
    // trims of the oldest rows are all that changed, else every row.
    RowsRead load_changed_rows(DataSetId id);
    // Holds `value` as the set, not stored: the window's older stock form
    // turned into the current one after a read.
    void replace(DataSetId id, Json value);
    void set_context(Context context) { context_ = std::move(context); }

private:
    template <class Op>
    friend auto commit(LoadedSets& sets, Op&& operation, int tries)
            -> Committed<typename commit_detail::ShownOf<commit_detail::ComputedBy<Op>>::type>;
    friend std::uint64_t version_of(const LoadedSets& sets, DataSetId id);
    friend std::optional<InPlace> changed_since(const LoadedSets& sets, DataSetId id, std::uint64_t version);
    friend const SetIndex& index_of(const LoadedSets& sets, DataSetId id, std::string_view name,
                                    const SetIndex::TextOf& text_of);

    const SetIndex& index(DataSetId id, std::string_view name, const SetIndex::TextOf& text_of) const;

    // Runs one operation for core::commit: computes it over the held sets
    // and commits every set it changed, with its log entries, in one
    // transaction that first checks each set is still stored as it was
    // read. When another workstation wrote one of them meanwhile, the sets
    // that moved are read again and the operation computed again on them,
    // up to `tries` times in all; its own refusal on current data is the
    // answer then, with nothing written. Refused, with nothing written, when
    // a changed set's last read failed (its held value is then empty, and
    // writing it would replace rows nobody has seen), and also when a set
    // the operation looked at (get, index, has_key) could not be read,
    // whatever it computed, unless it asked read_ok of it: the refusal names
    // the set. A set the computation used (or asked read_ok of) whose last
    // read failed is first read again, once, and the operation computed
    // again on what it reads, so it is refused only when that read fails
    // too. When the commit failed and the file could not tell whether
    // it stands, refused with OUTCOME_UNKNOWN_KEY; a commit that stands
    // although its COMMIT failed is a success. Nothing held changes before
    // the store took the change; on success the held sets are what a load
    // would return. A run started while an operation of this owner is being
    // computed is refused with BUSY_KEY, computing and writing nothing.
    Status run(const Operation& operation, int tries);
    std::uint64_t version(DataSetId id) const;
    std::optional<InPlace> changed_since(DataSetId id, std::uint64_t version) const;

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
    // The stored changes of a set changed entry by entry made in the held
    // value itself, held at `mark`.
    void take_entries(DataSetId id, EntryChanges changes, const SetMark& mark);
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
    // Reads again the sets the computation looked at, asked about or
    // changed whose last read failed (whole, or row by row as it used
    // them); whether there was any.
    bool read_unread_sets_again(const SetsUsed& read_now, const Result<Change>& computed);
    // One commit of a computed change (operation_run.cpp).
    struct Attempt;
    std::size_t read(const std::vector<DataSetId>& ids, bool only_changed, const Progress& progress = {});

    // A set read in the background is held when it is first asked for, also
    // through const access: the value was decided when the read began.
    mutable std::array<Slot, DATA_SETS.size()> slots_;
    mutable std::array<std::optional<Pending>, DATA_SETS.size()> pending_;
    std::vector<std::thread> readers_;
    mutable SetsUsed* read_by_operation_ = nullptr;
    mutable std::array<std::optional<RowSlot>, DATA_SETS.size()> row_slots_;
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

template <class Form, OperationOf<Form> Op>
auto commit(LoadedSets& sets, Op&& operation, const Form& form, int tries) {
    return commit(
            sets, [&](const Held& held, const Context& ctx) { return std::invoke(operation, form, held, ctx); }, tries);
}

}  // namespace vlx::core
