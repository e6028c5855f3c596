#include "support/workstations.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/utils_storage.h"

namespace vlx::test {
namespace {

struct Snapshot {
    std::map<core::DataSetId, Json> sets;
    Json log;
    bool operator==(const Snapshot&) const = default;
};

Snapshot take(const std::vector<core::DataSetId>& watched) {
    Snapshot s;
    for (const auto id : watched) s.sets[id] = stored_set(id);
    s.log = stored_set(core::DataSetId::logovi);
    return s;
}

// The whole file as it is now, and back to it.
void keep_copy(const std::string& db, const std::string& copy) {
    std::filesystem::remove(copy);
    SQLite::Database from(db, SQLite::OPEN_READWRITE);
    from.exec("VACUUM INTO '" + copy + "'");
}

void put_back(const std::string& db, const std::string& copy) {
    core::reset_storage();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(db + suffix);
    std::filesystem::copy_file(copy, db);
}

}  // namespace

Json stored_set(core::DataSetId id) {
    const core::LoadResult loaded = core::load_set(id);
    EXPECT_TRUE(loaded.ok) << loaded.error;
    return loaded.data;
}

void expect_both_stored(const Act& first, const Act& second) {
    core::LoadedSets a, b;
    a.load();
    b.load();
    const auto done_first = first(a);
    ASSERT_TRUE(done_first.ok()) << done_first.error().text();
    const auto done_second = second(b);
    ASSERT_TRUE(done_second.ok()) << done_second.error().text();
}

void expect_second_refused(const Act& first, const Act& second, const std::string& key,
                           const std::vector<core::DataSetId>& watched, const AfterRefusal& then) {
    core::LoadedSets a, b;
    a.load();
    b.load();
    ASSERT_TRUE(first(a).ok());
    std::map<core::DataSetId, Json> after_first;
    for (const auto id : watched) after_first[id] = stored_set(id);
    const auto refused = second(b);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, key) << refused.error().text();
    for (const auto id : watched) EXPECT_EQ(stored_set(id), after_first[id]) << core::table_name(id);
    if (then) then(b, after_first);
}

void expect_each_both_stored(const std::vector<BothStoredRow>& rows, const std::function<void()>& seed) {
    for (const BothStoredRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(seed());
        ASSERT_NO_FATAL_FAILURE(expect_both_stored(row.first, row.second));
        row.check();
        EXPECT_EQ(stored_set(core::DataSetId::logovi).size(), row.logs);
    }
}

void expect_each_second_refused(const std::vector<RefusedRow>& rows, const std::function<void()>& seed,
                                const std::vector<core::DataSetId>& watched, const AfterRefusal& then) {
    for (const RefusedRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(seed());
        expect_second_refused(row.first, row.second, row.key, watched, then);
    }
}

void expect_all_or_nothing(const Act& act, const std::vector<core::DataSetId>& watched) {
    const std::string db = core::storage().path();
    const std::string copy = db + ".before";
    keep_copy(db, copy);
    const Snapshot before = take(watched);

    int steps = 0;
    core::set_commit_step_hook([&](std::string_view) { ++steps; });
    {
        core::LoadedSets sets;
        sets.load();
        const core::Status done = act(sets);
        ASSERT_TRUE(done) << done.error().text();
    }
    core::set_commit_step_hook(nullptr);
    const Snapshot after = take(watched);
    ASSERT_NE(before, after) << "the operation changed nothing";
    ASSERT_GT(steps, 0);

    for (int stop = 1; stop <= steps; ++stop) {
        SCOPED_TRACE("ended after table write " + std::to_string(stop) + " of " + std::to_string(steps));
        put_back(db, copy);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int seen = 0;
            core::set_commit_step_hook([&](std::string_view) {
                if (++seen == stop) _exit(0);
            });
            core::LoadedSets sets;
            sets.load();
            (void)act(sets);
            _exit(3);  // never reached: the last write ends the child
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        core::reset_storage();
        const Snapshot now = take(watched);
        EXPECT_TRUE(now == before || now == after) << "a part of the operation was stored";
    }
    put_back(db, copy);
    std::filesystem::remove(copy);
}

}  // namespace vlx::test
