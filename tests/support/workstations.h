// Two workstations on one file, and a process ended in the middle of an
// operation's writes: what the tests of every area check of an operation.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/result.h"

namespace vlx::test {

// What an operation does through an owner that holds the business sets.
using Act = std::function<core::Status(core::SetsOwner& sets)>;

// Runs `act` once to learn how many table writes it makes, then once per
// write in a child process that ends itself (_exit) right after that write,
// before its transaction commits. After each child the sets of `watched` and
// the activity log are as they were before or as after the whole operation,
// never in between; the run without a kill leaves them as after. The store
// is put back to the state before the operation between the runs.
void expect_all_or_nothing(const Act& act, const std::vector<core::DataSetId>& watched);

// Two workstations: two owners of the sets, both loaded from the file before
// either acts. `first` runs on one and is stored; then `second` runs on the
// other, from what it held before that save. Both must succeed.
void expect_both_stored(const Act& first, const Act& second);

// What `then` is handed: the owner that was refused, and each watched set
// as the first operation left it stored.
using AfterRefusal =
        std::function<void(const core::SetsOwner& second, const std::map<core::DataSetId, Json>& after_first)>;

// Two owners as in expect_both_stored, but the second's change no longer
// holds: `second` is refused with `key` (empty: a refusal without a key) and
// writes nothing, each set of `watched` stays as the first left it. `then`,
// when given, checks more after that.
void expect_second_refused(const Act& first, const Act& second, const std::string& key,
                           const std::vector<core::DataSetId>& watched, const AfterRefusal& then = {});

// A row of a two-workstation table whose sides both succeed: what to check
// once both are stored, and how many log entries the store holds then.
struct BothStoredRow {
    const char* name;
    Act first;
    Act second;
    std::function<void()> check;
    std::size_t logs;
};

// Each row from a store put in its starting state by `seed`:
// expect_both_stored, then the row's check and the number of log entries.
void expect_each_both_stored(const std::vector<BothStoredRow>& rows, const std::function<void()>& seed);

// A row of a two-workstation table whose second side is refused with `key`.
struct RefusedRow {
    const char* name;
    Act first;
    Act second;
    std::string key;
};

// Each row from a store put in its starting state by `seed`:
// expect_second_refused over `watched`, with `then` after each.
void expect_each_second_refused(const std::vector<RefusedRow>& rows, const std::function<void()>& seed,
                                const std::vector<core::DataSetId>& watched, const AfterRefusal& then = {});

// The stored value of a set, read by a connection of its own.
Json stored_set(core::DataSetId id);

// The locks this process holds on the file at `path` now, sorted, one line of
// the kernel's list (/proc/locks) per locked range without its number ("POSIX
// ADVISORY READ <pid> <file> <from> <to>"); none where the list cannot be
// read or the file is not there.
std::vector<std::string> locks_held_on(const std::string& path);

// Another workstation in a process of its own, forked when it is made, so
// that nothing after that (a fork neither) closes or reopens this process's
// connections. It holds no connection between calls: each call loads an
// owner of its own, acts or reads, and closes its connections again, as a
// program starting and ending on the same file does.
class OtherDesk {
public:
    // `acts` are what run() may be asked to do there.
    explicit OtherDesk(std::vector<Act> acts);
    ~OtherDesk();
    OtherDesk(const OtherDesk&) = delete;
    OtherDesk& operator=(const OtherDesk&) = delete;

    // Runs acts[i] there; whether it was stored.
    bool run(std::size_t i);
    // The stored value of a set as the other process reads it now; null when
    // it could not be read.
    Json stored(core::DataSetId id);

private:
    int pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

// The set replaced whole by one operation through the owner, as a page
// stores what it changed.
inline core::Status commit_set(core::LoadedSets& sets, core::DataSetId id, Json value) {
    return commit(sets, [&](const core::LoadedSets&) -> core::Result<core::Change> {
        core::Change change;
        change.set(id, value);
        return change;
    });
}

}  // namespace vlx::test
