// The file records the format its tables are in: a file of an earlier
// layout is brought to ours once, however many workstations start on it at
// the same moment; a file a newer version wrote is refused, and nothing is
// written to it.
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/database_check.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

namespace vlx::core {
namespace {

// The tables as an earlier version left them: the documents alone, without
// their time stamps and indexes, and write counters without stamps; a
// customer stored.
void make_earlier_layout(const std::string& path) {
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Transaction tx(db);
    for (const auto table : DATA_SET_TABLES)
        db.exec("CREATE TABLE \"" + std::string(table) + "\" (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL)");
    db.exec("CREATE TABLE set_writes (name TEXT PRIMARY KEY NOT NULL, writes INTEGER NOT NULL DEFAULT 0)");
    db.exec("INSERT INTO kupci (json) VALUES ('{\"naziv\": \"Ana\"}')");
    db.exec("INSERT INTO set_writes (name, writes) VALUES ('kupci', 3)");
    tx.commit();
}

int format_of(const std::string& path) {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version").getInt();
}

int schema_version_of(const std::string& path) {
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA schema_version").getInt();
}

class StoreFormatTest : public test::WorkdirTest {
protected:
    std::string path(const char* name = "velmora.db") const { return workdir_->file(name); }
};

TEST_F(StoreFormatTest, AnEarlierLayoutIsUpdatedAndMarkedAndANewFileMarked) {
    make_earlier_layout(path());
    ASSERT_EQ(format_of(path()), 0);
    SqlStorage store(path(), true);
    EXPECT_EQ(format_of(path()), STORE_FORMAT);
    EXPECT_EQ(store.load_checked("kupci").data, Json::array({Json{{"naziv", "Ana"}}}));
    SQLite::Database db(path(), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM pragma_table_info('set_writes') WHERE name = 'stamp'").getInt(), 1);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM pragma_table_info('kupci') WHERE name = 'updated_at'").getInt(), 1);
    EXPECT_EQ(db.execAndGet("SELECT writes FROM set_writes WHERE name = 'kupci'").getInt(), 3);

    // A start over a marked file changes nothing in it.
    const int schema = schema_version_of(path());
    SqlStorage again(path(), true);
    EXPECT_EQ(schema_version_of(path()), schema);

    ASSERT_FALSE(create_database_file(path("new.db")).has_value());
    EXPECT_EQ(format_of(path("new.db")), STORE_FORMAT);
}

// Workstations started together on a file of the earlier layout: the first
// to take the write lock updates it, the others wait for it and find the
// work done. None is refused, and the file is changed exactly as one start
// alone changes it.
TEST_F(StoreFormatTest, WorkstationsStartingTogetherOnAnEarlierLayoutAllStartAndUpdateItOnce) {
    make_earlier_layout(path("alone.db"));
    { SqlStorage alone(path("alone.db"), true); }
    const int schema_after_one = schema_version_of(path("alone.db"));

    for (const int desks : {2, 3}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::to_string(desks) + " workstations, round " + std::to_string(round));
            const std::string file = path(("together-" + std::to_string(desks) + "-" + std::to_string(round) + ".db").c_str());
            make_earlier_layout(file);
            std::latch go(desks);
            std::vector<std::optional<std::string>> refused(static_cast<std::size_t>(desks));
            std::vector<std::thread> starts;
            for (int d = 0; d < desks; ++d)
                starts.emplace_back([&, d] {
                    go.arrive_and_wait();
                    try {
                        SqlStorage store(file, true);
                    } catch (const std::exception& e) {
                        refused[static_cast<std::size_t>(d)] = store_open_problem(file, e).text();
                    }
                });
            for (auto& start : starts) start.join();
            for (const auto& why : refused) EXPECT_FALSE(why.has_value()) << *why;
            EXPECT_EQ(format_of(file), STORE_FORMAT);
            EXPECT_EQ(schema_version_of(file), schema_after_one) << "the layout was changed more than once";
        }
    }
}

// A start that meets the write lock held past its busy timeout is refused
// in the words of a locked file, and the file stays as it was.
TEST_F(StoreFormatTest, AStartThatMeetsAHeldLockIsToldTheFileIsLocked) {
    make_earlier_layout(path());
    SQLite::Database holder(path(), SQLite::OPEN_READWRITE);
    holder.exec("BEGIN IMMEDIATE");
    std::optional<FileProblem> problem;
    try {
        SqlStorage store(path(), true, 50);
    } catch (const std::exception& e) {
        problem = store_open_problem(path(), e);
    }
    holder.exec("ROLLBACK");
    ASSERT_TRUE(problem.has_value()) << "started although the lock was held";
    EXPECT_EQ(problem->key, "database_in_use");
    const std::string text = problem->text();
    EXPECT_NE(text.find("is locked by another program or workstation"), std::string::npos) << text;
    EXPECT_NE(text.find("Try again in a moment."), std::string::npos) << text;
    EXPECT_EQ(format_of(path()), 0);
}

TEST_F(StoreFormatTest, AFileOfANewerFormatIsRefusedWithNothingWritten) {
    {
        SQLite::Database db(path(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        rows::create_tables(db);
        db.exec("INSERT INTO kupci (json) VALUES ('{\"naziv\": \"Ana\"}')");
        db.exec("PRAGMA user_version = " + std::to_string(STORE_FORMAT + 1));
    }
    const auto before = workdir_->snapshot();
    const std::string newer = std::to_string(STORE_FORMAT + 1), ours = std::to_string(STORE_FORMAT);

    const auto check = check_database_file(path());
    ASSERT_EQ(check.state, DatabaseFileState::refused);
    EXPECT_EQ(check.problem->key, "database_newer_format");
    const std::string text = check.problem->text();
    for (const std::string& part :
         {"was written by a newer version of Velmora (file format " + newer + "; this version knows format " + ours,
          std::string("nothing was written to it"), std::string("Every workstation that works on one shared file"),
          std::string("updated at the same time")})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    std::optional<FileProblem> opened;
    try {
        SqlStorage store(path(), true);
    } catch (const std::exception& e) {
        opened = store_open_problem(path(), e);
    }
    ASSERT_TRUE(opened.has_value()) << "the store opened a newer file";
    EXPECT_EQ(opened->key, "database_newer_format");
    EXPECT_EQ(opened->params.at("found"), newer);
    EXPECT_EQ(workdir_->snapshot(), before);
}

}  // namespace
}  // namespace vlx::core
