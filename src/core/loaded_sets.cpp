// The owner's held sets: each set's value as last read or stored, with the
// mark it was read at, read from the store whole or in the background, and
// given the entries a commit stored in place.
#include "core/loaded_sets.h"

#include "core/app_logger.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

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

namespace {

// Room for `more` elements after those `list` holds, growing it by half at
// least: a set appended to one entry at a time is not moved whole for each.
template <class List>
void make_room(List& list, std::size_t more) {
    const std::size_t needed = list.size() + more;
    if (needed > list.capacity()) list.reserve(std::max(needed, list.capacity() + list.capacity() / 2));
}

// `entries` added after what `held` holds (the commit found they fit);
// how many were added.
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

}  // namespace

void LoadedSets::take_entries(DataSetId id, EntryChanges changes, const SetMark& mark) {
    Slot& s = slot(id);
    std::vector<std::size_t> places;
    places.reserve(changes.replaced.size());
    for (auto& [place, entry] : changes.replaced) {
        *entry_at_place(s.value, place) = std::move(entry);
        places.push_back(place);
    }
    // Amended where they are: the rest of each entry is neither copied nor
    // given up.
    for (EntryAmend& amend : changes.amended) {
        amend.move_into(*entry_at_place(s.value, amend.place));
        places.push_back(amend.place);
    }
    if (!changes.amended.empty()) std::sort(places.begin(), places.end());
    const std::size_t size_before = s.value.size();
    if (!changes.appended.is_null()) append_in_place(s.value, changes.appended);
    // A view drawn at an earlier version redraws only these entries.
    if (s.changed_from.size() >= 8) s.changed_from.erase(s.changed_from.begin());
    s.changed_from.push_back({s.version, size_before, std::move(places)});
    s.mark = mark;
    s.epoch = set_marks_epoch();
    ++s.version;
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


}  // namespace vlx::core