#include "core/loaded_sets.h"

#include "core/app_logger.h"
#include "core/text_lookup.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include <sqlite3.h>

namespace vlx::core {
namespace {

// One set read whole on this thread's connection; a failure is a failed
// read, since no exception may leave a reading thread.
SqlStorage::MarkedRead read_whole(SqlStorage& store, DataSetId id, std::optional<SetMark> known = std::nullopt) {
    try {
        return std::move(store.read_changed({id}, {known}).front());
    } catch (const std::exception& e) {
        return {true, {empty_value(id), false, e.what()}, SetMark{}};
    }
}

// The sets read each on a thread of its own (a set whose mark is `known`
// is not read again), while this thread tells `progress` the sets read of
// all of them as each ends, and at least every STILL_RUNNING_EVERY.
std::vector<SqlStorage::MarkedRead> read_telling(SqlStorage& store, const std::vector<DataSetId>& ids,
                                                 const std::vector<std::optional<SetMark>>& known,
                                                 const Progress& progress) {
    std::vector<SqlStorage::MarkedRead> reads(ids.size());
    const std::size_t workers =
        std::min<std::size_t>(ids.size(), std::max(2u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::mutex guard;
    std::condition_variable one_ended;
    std::size_t ended = 0;
    auto work = [&] {
        for (std::size_t i = next++; i < ids.size(); i = next++) {
            reads[i] = read_whole(store, ids[i], known[i]);
            const std::lock_guard<std::mutex> lock(guard);
            ++ended;
            one_ended.notify_one();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(guard);
        std::size_t told = 0;
        report_progress(progress, 0, ids.size());
        // Told at least once more, with every set read, however fast the
        // reads ended.
        while (told < ids.size()) {
            one_ended.wait_for(lock, STILL_RUNNING_EVERY, [&] { return ended != told; });
            told = ended;
            lock.unlock();
            report_progress(progress, told, ids.size());
            lock.lock();
        }
    }
    for (auto& thread : threads) thread.join();
    return reads;
}

// A whole read of several sets, each on its own connection and thread: the
// parse of one large set no longer waits for the others. Each set is read
// in its own transaction, as separate loads always were.
std::vector<SqlStorage::MarkedRead> read_in_parallel(SqlStorage& store, const std::vector<DataSetId>& ids) {
    std::vector<SqlStorage::MarkedRead> reads(ids.size());
    const std::size_t workers =
        std::min<std::size_t>(ids.size(), std::max(2u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < ids.size(); i = next++) reads[i] = read_whole(store, ids[i]);
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (auto& thread : threads) thread.join();
    return reads;
}

}  // namespace

LoadedSets::LoadedSets() {
    for (const auto& set : DATA_SETS) slot(set.id).value = empty_value(set.id);
}

LoadedSets::~LoadedSets() {
    for (auto& reader : readers_) reader.join();
}

const Json& LoadedSets::get(DataSetId id) const {
    note_read(id);
    return slot(id).value;
}

void LoadedSets::note_read(DataSetId id) const {
    if (read_by_operation_) note_in(read_by_operation_->looked_at, id);
}

void LoadedSets::note_in(std::vector<DataSetId>& ids, DataSetId id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

std::uint64_t LoadedSets::version(DataSetId id) const {
    const auto at = static_cast<std::size_t>(id);
    // The read running will replace the value once: it already counts.
    return slots_[at].version + (pending_[at] ? 1 : 0);
}

std::optional<InPlace> LoadedSets::changed_since(DataSetId id, std::uint64_t version) const {
    const Slot& s = slot(id);
    if (version == s.version) return InPlace{{}, s.value.size()};
    const auto from = std::find_if(s.changed_from.begin(), s.changed_from.end(),
                                   [version](const Slot::Step& step) { return step.version == version; });
    if (from == s.changed_from.end() || from->size > s.value.size()) return std::nullopt;
    InPlace changes{{}, from->size};
    for (auto step = from; step != s.changed_from.end(); ++step)
        for (const std::size_t place : step->replaced)
            if (place < from->size) changes.replaced.push_back(place);
    std::sort(changes.replaced.begin(), changes.replaced.end());
    changes.replaced.erase(std::unique(changes.replaced.begin(), changes.replaced.end()), changes.replaced.end());
    return changes;
}

const SetIndex& LoadedSets::index(DataSetId id, std::string_view name, const SetIndex::TextOf& text_of) const {
    note_read(id);
    Slot& s = slot(id);
    auto it = std::find_if(s.indexes.begin(), s.indexes.end(), [&](const auto& kept) { return kept.first == name; });
    if (it == s.indexes.end()) {
        s.indexes.emplace_back(std::string(name), std::make_shared<SetIndex>(text_of));
        it = std::prev(s.indexes.end());
        it->second->build(s.value);
        it->second->version = s.version;
    }
    SetIndex& index = *it->second;
    if (index.version != s.version) {
        if (const auto changes = changed_since(id, index.version))
            index.update(s.value, changes->replaced, changes->size_before);
        else
            index.build(s.value);
        index.version = s.version;
    }
    return index;
}

const SetIndex& index_of(const LoadedSets& sets, DataSetId id, std::string_view name,
                         const SetIndex::TextOf& text_of) {
    return sets.index(id, name, text_of);
}

bool has_key(const LoadedSets& sets, DataSetId id, std::string_view key) { return place_of_key(sets, id, key).has_value(); }

std::optional<std::size_t> place_of_key(const LoadedSets& sets, DataSetId id, std::string_view key) {
    const Json& value = sets.get(id);
    if (!value.is_object()) return std::nullopt;
    static const SetIndex::TextOf by_key = [](std::string_view k, const Json&) { return std::string(k); };
    for (const std::size_t place : index_of(sets, id, "key", by_key).places(value, key))
        if (member_at(value, place).first == key) return place;
    return std::nullopt;
}

std::uint64_t version_of(const LoadedSets& sets, DataSetId id) { return sets.version(id); }

std::optional<InPlace> changed_since(const LoadedSets& sets, DataSetId id, std::uint64_t version) {
    return sets.changed_since(id, version);
}

std::optional<std::size_t> appended_since(const LoadedSets& sets, DataSetId id, std::uint64_t version) {
    const auto changes = changed_since(sets, id, version);
    if (!changes || !changes->replaced.empty()) return std::nullopt;
    return sets.get(id).size() - changes->size_before;
}

void LoadedSets::load_in_background(const std::vector<DataSetId>& ids, Reshape reshape) {
    struct Job {
        DataSetId id;
        std::promise<BackgroundRead> done;
    };
    auto jobs = std::make_shared<std::vector<Job>>();
    jobs->reserve(ids.size());
    for (const DataSetId id : ids) {
        settle(id);  // one read at a time per set
        jobs->push_back({id, {}});
        pending_[static_cast<std::size_t>(id)] = Pending{jobs->back().done.get_future(), set_marks_epoch()};
    }
    if (jobs->empty()) return;
    // The window builds its pages meanwhile on the thread that called.
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8) - 1;
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    // Counted once: the list is not looked at again here once a reader runs.
    const std::size_t count = jobs->size();
    for (std::size_t t = 0; t < std::min(workers, count); ++t)
        readers_.emplace_back([jobs, next, reshape, count] {
            parse_on_this_thread_only(true);  // the readers already take the cores the window leaves
            for (std::size_t i = (*next)++; i < count; i = (*next)++) {
                Job& job = (*jobs)[i];
                BackgroundRead done;
                try {
                    done.read = read_whole(storage(), job.id);
                    if (reshape && done.read.result.ok) done.reshaped = reshape(job.id, done.read.result.data);
                } catch (const std::exception& e) {  // no exception may leave a thread
                    done = {{true, {empty_value(job.id), false, e.what()}, SetMark{}}, std::nullopt};
                }
                job.done.set_value(std::move(done));
            }
        });
}

void LoadedSets::settle(DataSetId id) const {
    auto& pending = pending_[static_cast<std::size_t>(id)];
    if (!pending) return;
    Pending running = std::move(*pending);
    pending.reset();
    BackgroundRead done = running.read.get();
    SqlStorage::MarkedRead& r = done.read;
    const bool ok = r.result.ok;
    if (done.reshaped)  // held apart from what is stored, as replace() holds it
        hold(id, std::move(*done.reshaped), true, std::nullopt);
    else
        hold(id, std::move(r.result.data), ok, ok ? std::optional<SetMark>(r.mark) : std::nullopt);
    // Read before a restore or reset that came meanwhile: the next refresh
    // cannot vouch for it and reads it again.
    slots_[static_cast<std::size_t>(id)].epoch = running.epoch;
}

void LoadedSets::settle_all() const {
    for (const auto& set : DATA_SETS) settle(set.id);
}

bool LoadedSets::read_ok(DataSetId id) const {
    // An operation that asks answers a failed read with its own refusal.
    if (read_by_operation_) note_in(read_by_operation_->checked, id);
    return slot(id).ok;
}

const Json& LoadedSets::last_good(DataSetId id) const {
    const Slot& s = slot(id);
    return s.ok ? s.value : s.before_failure;
}

void LoadedSets::hold(DataSetId id, Json value, bool ok, std::optional<SetMark> mark) const {
    Slot& s = slot(id);
    if (!ok && s.ok) s.before_failure = s.held ? std::move(s.value) : empty_value(id);
    if (ok) s.before_failure = Json();
    s.value = std::move(value);
    s.held = true;
    s.ok = ok;
    s.mark = mark;
    s.epoch = set_marks_epoch();
    s.changed_from.clear();
    ++s.version;
}

void LoadedSets::replace(DataSetId id, Json value) { hold(id, std::move(value), true, std::nullopt); }

void add_entries(Json& value, Json entries) {
    if (value.is_null()) {
        value = std::move(entries);
    } else if (value.is_object() && entries.is_object()) {
        for (auto& [key, entry] : entries.get_ref<Json::object_t&>()) value[key] = std::move(entry);
    } else if (value.is_array() && entries.is_array()) {
        for (auto& entry : entries) value.push_back(std::move(entry));
    } else {
        throw std::invalid_argument(std::string("entries of another shape than the set (") + entries.type_name() +
                                    " onto " + value.type_name() + ")");
    }
}

namespace {

// Whether `entries` can go after what `held` holds without a copy: the same
// shape, and no member's key held already (`holds_key`; the change is then
// made on a copy, as a new value).
bool appends_in_place(const Json& held, const Json& entries, const std::function<bool(std::string_view)>& holds_key) {
    if (held.is_array() && entries.is_array()) return true;
    if (!held.is_object() || !entries.is_object()) return false;
    for (const auto& [key, entry] : entries.get_ref<const Json::object_t&>())
        if (holds_key(key)) return false;
    return true;
}

// Room for `more` elements after those `list` holds, growing it by half at
// least: a set appended to one entry at a time is not moved whole for each.
template <class List>
void make_room(List& list, std::size_t more) {
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity()) list.reserve(std::max(needed, list.capacity() + list.capacity() / 2));
}

// `entries` added after what `held` holds (appends_in_place said so); how
// many were added.
std::size_t append_in_place(Json& held, Json& entries) {
    if (held.is_object()) {
        auto& map = held.get_ref<Json::object_t&>();
        auto& added = entries.get_ref<Json::object_t&>();
        make_room(static_cast<Json::object_t::Container&>(map), added.size());
        for (auto& [key, entry] : added) map.Container::emplace_back(key, std::move(entry));
        return added.size();
    }
    auto& list = held.get_ref<Json::array_t&>();
    make_room(list, entries.size());
    for (auto& entry : entries) list.push_back(std::move(entry));
    return entries.size();
}

// The entry at `place` of a list or a map (its value); null outside them.
const Json* entry_at(const Json& value, std::size_t place) {
    if (value.is_array() && place < value.size()) return &value[place];
    if (value.is_object() && place < value.size()) return &member_at(value, place).second;
    return nullptr;
}
Json* entry_at(Json& value, std::size_t place) { return const_cast<Json*>(entry_at(std::as_const(value), place)); }

// New values put at their places of `value`.
void replace_entries(Json& value, std::vector<std::pair<std::size_t, Json>>& entries) {
    for (auto& [place, entry] : entries) {
        Json* at = entry_at(value, place);
        if (!at)
            throw std::invalid_argument("no entry " + std::to_string(place) + " in the set (" + value.type_name() +
                                        " of " + std::to_string(value.size()) + ")");
        *at = std::move(entry);
    }
}

}  // namespace

void LoadedSets::take_entries(DataSetId id, EntryChanges changes, const SetMark& mark) {
    Slot& s = slot(id);
    std::vector<std::size_t> places;
    places.reserve(changes.replaced.size());
    for (auto& [place, entry] : changes.replaced) {
        *entry_at(s.value, place) = std::move(entry);
        places.push_back(place);
    }
    const std::size_t size_before = s.value.size();
    if (!changes.appended.is_null()) append_in_place(s.value, changes.appended);
    // A view drawn at an earlier version redraws only these entries.
    if (s.changed_from.size() >= 8) s.changed_from.erase(s.changed_from.begin());
    s.changed_from.push_back({s.version, size_before, std::move(places)});
    s.mark = mark;
    s.epoch = set_marks_epoch();
    ++s.version;
}

Change& Change::append(DataSetId id, Json entries) {
    for (auto& [held, v] : sets)
        if (held == id) {
            add_entries(v, std::move(entries));
            return *this;
        }
    for (auto& [held, v] : appends)
        if (held == id) {
            add_entries(v, std::move(entries));
            return *this;
        }
    appends.emplace_back(id, std::move(entries));
    return *this;
}

Change& Change::replace(DataSetId id, std::size_t place, Json entry) {
    for (auto& [held, v] : sets)
        if (held == id)
            if (Json* at = entry_at(v, place)) {
                *at = std::move(entry);
                return *this;
            }
    for (auto& [held, entries] : replaces)
        if (held == id) {
            entries.emplace_back(place, std::move(entry));
            return *this;
        }
    replaces.emplace_back(id, std::vector<std::pair<std::size_t, Json>>{});
    replaces.back().second.emplace_back(place, std::move(entry));
    return *this;
}

Change& Change::set(DataSetId id, Json value) {
    std::erase_if(appends, [id](const auto& a) { return a.first == id; });
    std::erase_if(replaces, [id](const auto& r) { return r.first == id; });
    for (auto& [held, v] : sets)
        if (held == id) {
            v = std::move(value);
            return *this;
        }
    sets.emplace_back(id, std::move(value));
    return *this;
}

Change& Change::read(DataSetId id) {
    if (std::find(reads.begin(), reads.end(), id) == reads.end()) reads.push_back(id);
    return *this;
}

Change& Change::log(LogEntry entry) {
    if (!entry.tip_operacije.empty()) logs.push_back(std::move(entry));
    return *this;
}

Change& Change::remove_rows(DataSetId id, std::vector<std::int64_t> row_ids) {
    for (auto& [held, ids] : removed_rows)
        if (held == id) {
            ids.insert(ids.end(), row_ids.begin(), row_ids.end());
            return *this;
        }
    removed_rows.emplace_back(id, std::move(row_ids));
    return *this;
}

Change& Change::rewrite_rows(DataSetId id, std::vector<std::pair<std::int64_t, Json>> rows) {
    for (auto& [held, documents] : rewritten_rows)
        if (held == id) {
            for (auto& row : rows) documents.push_back(std::move(row));
            return *this;
        }
    rewritten_rows.emplace_back(id, std::move(rows));
    return *this;
}

bool Change::changes(DataSetId id) const {
    auto of = [id](const auto& s) { return s.first == id; };
    return std::any_of(sets.begin(), sets.end(), of) || std::any_of(appends.begin(), appends.end(), of) ||
           std::any_of(replaces.begin(), replaces.end(), of) ||
           std::any_of(removed_rows.begin(), removed_rows.end(), of) ||
           std::any_of(rewritten_rows.begin(), rewritten_rows.end(), of);
}

Json Change::applied_to(DataSetId id, const Json& held) const {
    Json value = held;
    for (const auto& [changed, v] : sets)
        if (changed == id) value = v;
    for (const auto& [changed, entries] : replaces)
        if (changed == id)
            for (const auto& [place, entry] : entries)
                if (Json* at = entry_at(value, place)) *at = entry;
    for (const auto& [changed, entries] : appends)
        if (changed == id) add_entries(value, entries);
    return value;
}

Failure set_not_read(DataSetId id) {
    return Failure{std::string(NOT_SAVED_KEY),
                   Json{{"e", lookup_text(SET_NOT_READ_KEY, "the stored data could not be read") + " (" +
                                      shown_name(id) + ")"}},
                   "Not saved: {e}"};
}

namespace {

// A change the store did not take, with the reason.
Failure not_saved(const std::string& why) {
    return Failure{std::string(NOT_SAVED_KEY), Json{{"e", why}}, "Not saved: {e}"};
}

// Why the store failed, in the window's language: the database's own
// words ("database or disk is full") are English only.
std::string store_reason(const CommitResult& done) {
    switch (done.code & 0xff) {
        case SQLITE_FULL: return lookup_text("baza_disk_pun", "the disk is full");
        case SQLITE_IOERR: return lookup_text("baza_greska_diska", "the disk could not be read or written");
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return lookup_text("baza_zauzeta", "the database is in use on another workstation");
        case SQLITE_READONLY:
        case SQLITE_PERM: return lookup_text("baza_samo_za_citanje", "the database cannot be written");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return lookup_text("baza_ostecena", "the database file is damaged");
        case SQLITE_CANTOPEN: return lookup_text("baza_nije_otvorena", "the database file could not be opened");
        default: return done.error;
    }
}

// The refusal a commit that stored nothing ends in, or nothing when the
// sets that moved are to be read again and the operation computed anew.
// Nothing broke when the outcome is unknown or others kept writing: the
// user looks, or tries again, so those two are warnings.
std::optional<Failure> refusal_after(const CommitResult& done, int attempt, int tries) {
    if (done.unconfirmed)
        return Failure{std::string(OUTCOME_UNKNOWN_KEY), Json{{"e", store_reason(done)}},
                       "Whether this was saved could not be confirmed ({e}). Look at the stored data before "
                       "entering it again.",
                       MessageKind::warning};
    if (done.moved.empty()) return not_saved(store_reason(done));
    if (attempt >= tries)
        return Failure{std::string(KEPT_MOVING_KEY), Json::object(),
                       "Another workstation kept changing the same data; nothing was saved. Please try again.",
                       MessageKind::warning};
    return std::nullopt;
}

}  // namespace

// One pass of run() over a change the operation computed: its entries
// gathered by the set they belong to, the writes planned and, after a
// commit that holds, the held sets given what it stored. Nothing held is
// changed before that, so a refused or failed commit leaves the held sets
// as they were. Neither copied nor moved: the writes point into it.
struct LoadedSets::Attempt {
    Attempt(LoadedSets& owner, Change computed) : sets(owner), change(std::move(computed)) {}
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;

    // Refused when a set the change appends to or gives new entries did not
    // read; the new entries of a set the change sets whole go into that value.
    std::optional<Failure> fold_entries();
    // The entries appended to each held set and its entries given new
    // values, as one EntryChanges where they fit the held set; else the held
    // set copied with them joins change.sets. A set given no entry at all is
    // only read. Refused when an entry does not fit its set.
    std::optional<Failure> gather_entries();
    // The writes of the commit, each set with the mark it was read at, and
    // the sets only read. Refused when a set to write did not read.
    std::optional<Failure> plan_writes();
    // After a commit that holds: the written sets held as a load returns
    // them, with their new marks.
    void take_outcome(const CommitResult& done);

    LoadedSets& sets;
    Change change;
    // Per set changed entry by entry, its changes (reserved: writes point in).
    std::vector<std::pair<DataSetId, EntryChanges>> entries;
    std::vector<SetWrite> writes;
};

std::optional<Failure> LoadedSets::Attempt::fold_entries() {
    for (const auto& [id, added] : change.appends)
        if (!sets.slot(id).ok) return set_not_read(id);
    for (const auto& [id, changed] : change.replaces)
        if (!sets.slot(id).ok) return set_not_read(id);
    // New values of entries of a set the change sets whole go into that value.
    for (auto& [id, changed] : change.replaces)
        for (auto& [set_id, value] : change.sets)
            if (set_id == id) {
                try {
                    replace_entries(value, changed);
                } catch (const std::invalid_argument& e) {
                    return not_saved(e.what());
                }
                changed.clear();
            }
    std::erase_if(change.replaces, [](const auto& r) { return r.second.empty(); });
    return std::nullopt;
}

namespace {

// New values by place, ascending, the last one given for a place kept.
std::vector<std::pair<std::size_t, Json>> by_place(std::vector<std::pair<std::size_t, Json>> changed) {
    std::stable_sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::size_t, Json>> kept;
    kept.reserve(changed.size());
    for (auto& entry : changed) {
        if (!kept.empty() && kept.back().first == entry.first)
            kept.back().second = std::move(entry.second);
        else
            kept.push_back(std::move(entry));
    }
    return kept;
}

}  // namespace

std::optional<Failure> LoadedSets::Attempt::gather_entries() {
    std::vector<DataSetId> changed_ids;
    for (const auto& [id, changed] : change.replaces) changed_ids.push_back(id);
    for (const auto& [id, added] : change.appends)
        if (std::find(changed_ids.begin(), changed_ids.end(), id) == changed_ids.end()) changed_ids.push_back(id);
    entries.reserve(changed_ids.size());
    for (const DataSetId id : changed_ids) {
        const Json& held = sets.slots_[static_cast<std::size_t>(id)].value;
        const auto of = [id](const auto& e) { return e.first == id; };
        const auto r = std::find_if(change.replaces.begin(), change.replaces.end(), of);
        const auto a = std::find_if(change.appends.begin(), change.appends.end(), of);
        auto* new_values = r != change.replaces.end() ? &r->second : nullptr;
        Json* added = a != change.appends.end() ? &a->second : nullptr;
        const bool fits =
            (!new_values || std::all_of(new_values->begin(), new_values->end(),
                                        [&](const auto& e) { return entry_at(held, e.first) != nullptr; })) &&
            (!added || appends_in_place(held, *added, [&](std::string_view key) { return has_key(sets, id, key); }));
        if (fits) {
            EntryChanges changes;
            if (new_values) changes.replaced = by_place(std::move(*new_values));
            if (added && !added->empty()) changes.appended = std::move(*added);
            // Nothing to write: its mark is checked as a set read, and no
            // other workstation is made to read it again.
            if (changes.replaced.empty() && changes.appended.is_null())
                change.read(id);
            else
                entries.emplace_back(id, std::move(changes));
            continue;
        }
        Json copy = held;
        try {
            if (new_values) replace_entries(copy, *new_values);
            if (added) add_entries(copy, std::move(*added));
        } catch (const std::invalid_argument& e) {
            return not_saved(e.what());
        }
        change.sets.emplace_back(id, std::move(copy));
    }
    change.appends.clear();
    change.replaces.clear();
    return std::nullopt;
}

std::optional<Failure> LoadedSets::Attempt::plan_writes() {
    // Reserved whole: the writes by row id are found again by pointer.
    writes.reserve(change.sets.size() + entries.size() + change.removed_rows.size() + change.rewritten_rows.size() +
                   change.reads.size());
    const std::uint64_t epoch = set_marks_epoch();
    // A set never read, or read before our own restore or reset, cannot be
    // vouched for: it counts as moved.
    const auto vouched = [epoch](const Slot& s) { return s.held && s.ok && s.mark && s.epoch == epoch; };
    for (auto& [id, value] : change.sets) {
        const Slot& s = sets.slot(id);
        if (!s.ok) return set_not_read(id);
        // What is held lets the store write only the rows that differ from it.
        SetWrite write{id, &value, SetMark{}, nullptr};
        if (vouched(s)) {
            write.expected = s.mark;
            write.held = &s.value;
        }
        writes.push_back(std::move(write));
    }
    for (auto& [id, changes] : entries) {
        const Slot& s = sets.slot(id);
        SetWrite write{id, nullptr, vouched(s) ? s.mark : SetMark{}, &s.value};
        write.entries = &changes;
        writes.push_back(std::move(write));
    }
    // Rows taken out or rewritten by id are checked against the mark they
    // were read at; one write per set.
    const auto by_row_id = [&](DataSetId id) -> std::variant<SetWrite*, Failure> {
        for (auto& write : writes)
            if (write.id == id && write.by_row_id()) return &write;
        const RowSlot& r = sets.row_slot(id);
        if (!r.read || !r.held.ok) return set_not_read(id);
        writes.push_back(SetWrite{id, nullptr, r.current && r.epoch == epoch ? r.held.mark : SetMark{}, nullptr});
        return &writes.back();
    };
    for (auto& [id, row_ids] : change.removed_rows) {
        auto write = by_row_id(id);
        if (auto* refused = std::get_if<Failure>(&write)) return *refused;
        auto& removed = std::get<SetWrite*>(write)->removed_rows;
        removed.insert(removed.end(), row_ids.begin(), row_ids.end());
    }
    for (auto& [id, rows] : change.rewritten_rows) {
        auto write = by_row_id(id);
        if (auto* refused = std::get_if<Failure>(&write)) return *refused;
        auto& rewritten = std::get<SetWrite*>(write)->rewritten_rows;
        for (auto& row : rows) rewritten.push_back(std::move(row));
    }
    for (const DataSetId id : change.reads) {
        if (change.changes(id)) continue;
        const Slot& s = sets.slot(id);
        writes.push_back(SetWrite{id, nullptr, vouched(s) ? s.mark : SetMark{}, nullptr});
    }
    return std::nullopt;
}

void LoadedSets::Attempt::take_outcome(const CommitResult& done) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SetWrite& write = writes[i];
        if (write.by_row_id()) {
            // The rows taken out go and the rewritten ones take their new
            // documents; what the commit appended to the set beside them is
            // read at the next load_changed_rows.
            RowSlot& r = sets.row_slot(write.id);
            const auto& gone = write.removed_rows;
            std::erase_if(r.held.rows, [&](const StoredRow& row) {
                return std::find(gone.begin(), gone.end(), row.row_id) != gone.end();
            });
            for (auto& [row_id, document] : write.rewritten_rows) {
                const auto at = std::lower_bound(r.held.rows.begin(), r.held.rows.end(), row_id,
                                                 [](const StoredRow& row, std::int64_t id) { return row.row_id < id; });
                if (at != r.held.rows.end() && at->row_id == row_id) at->document = std::move(document);
            }
            r.current = false;
            continue;
        }
        if (write.value) {
            sets.hold(write.id, std::move(*write.value), true, done.marks[i]);
        } else if (write.entries) {
            if (write.entries->whole)
                sets.hold(write.id, std::move(*write.entries->whole), true, done.marks[i]);
            else
                sets.take_entries(write.id, std::move(*write.entries), done.marks[i]);
        }
    }
}

Result<Change> LoadedSets::compute(const Operation& operation, SetsUsed& read_now) {
    struct Watch {
        const LoadedSets& sets;
        ~Watch() { sets.read_by_operation_ = nullptr; }
    } watch{*this};
    read_by_operation_ = &read_now;
    return operation(*this);
}

std::optional<Failure> LoadedSets::unread_set_used(const SetsUsed& read_now) const {
    for (const DataSetId id : read_now.looked_at)
        if (!slot(id).ok && std::find(read_now.checked.begin(), read_now.checked.end(), id) == read_now.checked.end())
            return set_not_read(id);
    return std::nullopt;
}

bool LoadedSets::read_unread_sets_again(const SetsUsed& read_now, const Result<Change>& computed) {
    std::vector<DataSetId> whole;
    const auto note_if_unread = [&](DataSetId id) {
        if (!slot(id).ok) note_in(whole, id);
    };
    for (const DataSetId id : read_now.looked_at) note_if_unread(id);
    for (const DataSetId id : read_now.checked) note_if_unread(id);
    std::vector<DataSetId> by_rows;
    const auto note_rows_if_unread = [&](DataSetId id) {
        const RowSlot& r = row_slot(id);
        if (r.read && !r.held.ok) note_in(by_rows, id);
    };
    for (const DataSetId id : read_now.rows_looked_at) note_rows_if_unread(id);
    if (computed) {
        const Change& change = computed.value();
        for (const auto& [id, value] : change.sets) note_if_unread(id);
        for (const auto& [id, entries] : change.appends) note_if_unread(id);
        for (const auto& [id, entries] : change.replaces) note_if_unread(id);
        for (const auto& [id, row_ids] : change.removed_rows) note_rows_if_unread(id);
        for (const auto& [id, rows] : change.rewritten_rows) note_rows_if_unread(id);
    }
    if (whole.empty() && by_rows.empty()) return false;
    read(whole, false);
    for (const DataSetId id : by_rows) load_changed_rows(id);
    return true;
}

Status LoadedSets::run(const Operation& operation, int tries) {
    // Nested inside a computation it would end the first one's record of
    // what it read, and commit before the first had decided anything.
    if (read_by_operation_)
        return Failure{std::string(BUSY_KEY), Json::object(),
                       "Another operation is still being computed; this one was not started. Please try again."};
    SetsUsed read_now;
    Result<Change> computed = compute(operation, read_now);
    // A set whose last read failed (a share that dropped, a disk fault
    // during a refresh) is read again once and the operation computed on
    // what it reads; only a set that still does not read refuses it.
    if (read_unread_sets_again(read_now, computed)) computed = compute(operation, read_now = SetsUsed{});
    for (int attempt = 1;; ++attempt) {
        if (auto refused = unread_set_used(read_now)) return *refused;
        if (!computed) return computed.error();
        if (computed.value().empty()) return {};
        Attempt pass(*this, std::move(computed.value()));
        // The entries carry the time of the context the operation was given.
        for (LogEntry& entry : pass.change.logs)
            if (entry.datum_vreme.empty())
                entry.datum_vreme = context_.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        if (auto refused = pass.fold_entries()) return *refused;
        if (auto refused = pass.gather_entries()) return *refused;
        if (auto refused = pass.plan_writes()) return *refused;
        CommitResult done = commit_sets(pass.writes, pass.change.logs);
        if (done.ok) {
            pass.take_outcome(done);
            return {};
        }
        if (auto refused = refusal_after(done, attempt, tries)) return *refused;
        // Of the sets that moved, those held row by row for this operation
        // are read row by row, the others whole.
        std::vector<DataSetId> stale;
        for (const DataSetId id : done.moved) {
            const bool by_rows = std::any_of(pass.writes.begin(), pass.writes.end(), [id](const SetWrite& w) {
                return w.id == id && w.by_row_id();
            });
            if (by_rows)
                load_changed_rows(id);
            else
                stale.push_back(id);
        }
        // The sets it looked at that were read before the marks were
        // dropped (the file was replaced, or restored) are read with them.
        for (const DataSetId id : read_now.looked_at) {
            const Slot& s = slots_[static_cast<std::size_t>(id)];
            if (s.held && s.mark && s.epoch != set_marks_epoch()) note_in(stale, id);
        }
        read(stale, false);
        computed = compute(operation, read_now = SetsUsed{});
    }
}

void LoadedSets::load(const std::vector<DataSetId>& ids) {
    read(ids.empty() ? std::vector<DataSetId>(BUSINESS_SETS.begin(), BUSINESS_SETS.end()) : ids, false);
}

std::size_t LoadedSets::load_changed(const std::vector<DataSetId>& ids) { return read(ids, true); }

std::size_t LoadedSets::load_changed(const std::vector<DataSetId>& ids, const Progress& progress) {
    return read(ids, true, progress);
}

std::size_t LoadedSets::reload_changed() { return reload_changed(Progress{}); }

std::size_t LoadedSets::reload_changed(const Progress& progress) {
    settle_all();
    std::vector<DataSetId> held;
    for (const auto& set : DATA_SETS)
        if (slot(set.id).held) held.push_back(set.id);
    return read(held, true, progress);
}

std::size_t LoadedSets::read(const std::vector<DataSetId>& ids, bool only_changed, const Progress& progress) {
    if (ids.empty()) return 0;
    const std::uint64_t epoch = set_marks_epoch();
    std::vector<std::optional<SetMark>> known;
    known.reserve(ids.size());
    for (DataSetId id : ids) {
        const Slot& s = slot(id);
        known.push_back(only_changed && s.ok && s.epoch == epoch ? s.mark : std::nullopt);
    }
    std::vector<SqlStorage::MarkedRead> reads;
    try {
        if (progress)
            reads = read_telling(storage(), ids, known, progress);
        else
            reads = only_changed ? storage().read_changed(ids, known) : read_in_parallel(storage(), ids);
    } catch (const std::exception& e) {
        // The store itself could not be made (start-up refuses that earlier).
        qCWarning(lcCore).noquote() << "The store could not be opened: " + QString::fromUtf8(e.what());
        for (DataSetId id : ids) hold(id, empty_value(id), false, std::nullopt);
        return ids.size();
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto& r = reads[i];
        if (!r.read) {
            slot(ids[i]).mark = r.mark;
            continue;
        }
        ++count;
        const bool ok = r.result.ok;
        hold(ids[i], std::move(r.result.data), ok, ok ? std::optional<SetMark>(r.mark) : std::nullopt);
    }
    return count;
}

bool SetVersions::moved(const LoadedSets& sets) {
    std::vector<std::uint64_t> now;
    now.reserve(ids_.size());
    for (const DataSetId id : ids_) now.push_back(version_of(sets, id));
    if (now == seen_) return false;
    seen_ = std::move(now);
    return true;
}

HeldCopy::HeldCopy(DataSetId id) : id_(id), own_(empty_value(id)) {}

bool HeldCopy::take(const LoadedSets& sets) {
    if (version_of(sets, id_) == seen_ || !sets.read_ok(id_)) return false;
    sets_ = &sets;
    own_.reset();
    seen_ = version_of(sets, id_);
    return true;
}

const Json& HeldCopy::get() const {
    if (own_ || !sets_) return *own_;
    return sets_->last_good(id_);
}

}  // namespace vlx::core
