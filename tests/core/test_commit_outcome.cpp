// A disk that fails in the middle of a commit: the operation is told what the
// file really holds afterwards. Each case opens the store through the failing
// VFS, makes one write, sync or delete of the database's files fail during a
// receipt, and then reads the file over a plain connection.
#include "core/loaded_sets.h"

#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/utils_storage.h"
#include "support/fault_vfs.h"
#include "support/workdir.h"

namespace vlx::core {
namespace {

using test::Fault;
using test::FaultFile;
using test::FaultStep;

constexpr const char* CODE = "000123";

enum class Journal { write_ahead, rollback };

class CommitOutcomeTest : public vlx::test::WorkdirTest {
protected:
    // The file made first in its journal mode; in rollback mode the store
    // runs as in a shared folder.
    void open_store(Journal journal) {
        {
            SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec(journal == Journal::write_ahead ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
        }
        if (journal == Journal::rollback) workdir_->write("config.ini", "[DATABASE]\nshare_folder_mode = true\n");
        test::register_fault_vfs();
        set_store_vfs(test::FAULT_VFS_NAME);
        storage();
    }
    void TearDown() override {
        test::clear_faults();
        set_store_vfs(nullptr);
        WorkdirTest::TearDown();
    }

    // What the file holds, over a connection of the default VFS.
    struct Held {
        double kolicina = 0.0;
        int log_entries = 0;
    };
    static Held in_file() {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        Held held;
        SQLite::Statement stock(db, "SELECT json FROM zalihe ORDER BY id DESC LIMIT 1");
        if (stock.executeStep()) {
            const Json zalihe = Json::parse(stock.getColumn(0).getString());
            if (zalihe.contains(CODE)) held.kolicina = zalihe[CODE]["kolicina"].get<double>();
        }
        held.log_entries = db.execAndGet("SELECT count(*) FROM logovi WHERE json LIKE '%ulaz 8%'").getInt();
        return held;
    }
};

// A receipt of `units`, logged with the commit as "ulaz <units>".
Status receive(LoadedSets& sets, int units) {
    return commit(sets, [units](const LoadedSets& held) -> Result<Change> {
        Json zalihe = held.get(DataSetId::zalihe);
        Json& entry = zalihe[CODE];
        entry["kolicina"] = (entry.is_object() ? entry.value("kolicina", 0.0) : 0.0) + units;
        Change change;
        change.set(DataSetId::zalihe, std::move(zalihe)).log({"Dodavanje", "ulaz " + std::to_string(units), Json::object()});
        return change;
    });
}

Status receive_eight(LoadedSets& sets) { return receive(sets, 8); }

// Another workstation's receipt of 3 units, made on a thread of its own
// while this one waits.
void receipt_elsewhere() {
    std::thread([] {
        LoadedSets elsewhere;
        elsewhere.load({DataSetId::zalihe});
        EXPECT_TRUE(receive(elsewhere, 3));
    }).join();
}

struct FailedCommit {
    const char* name;
    Journal journal;
    std::vector<Fault> faults;
    bool stored;  // what the file holds afterwards
    // What the user is told when it is not stored.
    const char* told = "Not saved: the disk could not be read or written";
};

const std::vector<FailedCommit> FAILED_COMMITS = {
    // The log's sync fails at the commit, but its frames are written; the
    // close's checkpoint fails too, so the log stays and the next
    // connection takes the commit in.
    {"write-ahead log synced in vain, checkpoint failing",
     Journal::write_ahead,
     {{FaultFile::wal, FaultStep::sync, 1, 1, SQLITE_IOERR_FSYNC},
      {FaultFile::database, FaultStep::write, 1, 1, SQLITE_IOERR_WRITE}},
     true},
    // The same, but the close checkpoints what was committed before and
    // drops the log with the frames that never counted.
    {"write-ahead log synced in vain", Journal::write_ahead,
     {{FaultFile::wal, FaultStep::sync, 1, 1, SQLITE_IOERR_FSYNC}}, false},
    {"write-ahead log full", Journal::write_ahead, {{FaultFile::wal, FaultStep::write, 1, 1, SQLITE_FULL}}, false,
     "Not saved: the disk is full"},
    {"journal not synced", Journal::rollback, {{FaultFile::journal, FaultStep::sync, 1, 1, SQLITE_IOERR_FSYNC}},
     false},
    // The database's pages fail after the journal holds the old ones: the
    // journal puts them back.
    {"database write failing at the commit", Journal::rollback,
     {{FaultFile::database, FaultStep::write, 1, 1, SQLITE_IOERR_WRITE}}, false},
    // The journal is gone, so the commit stands, but its delete reports an
    // error (a share whose answer was lost).
    {"journal deleted, the answer lost", Journal::rollback,
     {{FaultFile::journal, FaultStep::delete_done, 1, 1, SQLITE_IOERR_DELETE}}, true},
};

// Each failure alone, and with another workstation's receipt to the same
// stock between the failed COMMIT and the look at the file: what others
// commit meanwhile never makes the outcome unknown.
TEST_F(CommitOutcomeTest, AFailedCommitIsReportedAsWhatTheFileHolds) {
    for (const auto& c : FAILED_COMMITS)
        for (const bool other_commits : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (other_commits ? ", another workstation committing meanwhile" : ""));
            TearDown();
            SetUp();
            open_store(c.journal);
            LoadedSets sets;
            sets.load();
            for (const auto& fault : c.faults) test::arm_fault(fault);
            if (other_commits) test::at_next_open(receipt_elsewhere);
            const Status st = receive_eight(sets);
            EXPECT_EQ(test::faults_made(), static_cast<int>(c.faults.size()));
            test::clear_faults();
            const double other = other_commits ? 3.0 : 0.0;

            const Held held = in_file();
            if (c.stored) {
                ASSERT_TRUE(st) << st.error().text();
                EXPECT_DOUBLE_EQ(held.kolicina, 8.0 + other);
                EXPECT_EQ(held.log_entries, 1);
                // The held sets took the new values and their marks: the next
                // operation is computed on them, or on what the other
                // workstation left, and stored.
                EXPECT_EQ(sets.get(DataSetId::zalihe)[CODE]["kolicina"], 8.0);
                ASSERT_TRUE(receive_eight(sets));
                EXPECT_DOUBLE_EQ(in_file().kolicina, 16.0 + other);
                continue;
            }
            ASSERT_FALSE(st);
            EXPECT_EQ(st.error().key, NOT_SAVED_KEY);
            EXPECT_EQ(st.error().text(), c.told);
            EXPECT_DOUBLE_EQ(held.kolicina, other);
            EXPECT_EQ(held.log_entries, 0);
            EXPECT_TRUE(sets.get(DataSetId::zalihe).empty());
            // Entered again, it is stored once.
            ASSERT_TRUE(receive_eight(sets));
            EXPECT_DOUBLE_EQ(in_file().kolicina, 8.0 + other);
            EXPECT_EQ(in_file().log_entries, 1);
        }
}

TEST_F(CommitOutcomeTest, AnOutcomeThatCannotBeReadIsNeverCalledNotSaved) {
    for (const Journal journal : {Journal::write_ahead, Journal::rollback}) {
        SCOPED_TRACE(journal == Journal::write_ahead ? "write-ahead" : "rollback");
        TearDown();
        SetUp();
        open_store(journal);
        LoadedSets sets;
        sets.load();
        // Once the rows are written, the commit's sync fails and from then
        // on the database cannot be read: neither can the outcome.
        const FaultFile synced = journal == Journal::write_ahead ? FaultFile::wal : FaultFile::journal;
        set_commit_step_hook([synced](std::string_view table) {
            if (table != "logovi") return;
            test::arm_fault({synced, FaultStep::sync, 1, 1, SQLITE_IOERR_FSYNC});
            test::arm_fault({FaultFile::database, FaultStep::read, 1, 1000, SQLITE_IOERR_READ});
            test::arm_fault({FaultFile::wal, FaultStep::read, 1, 1000, SQLITE_IOERR_READ});
        });
        const Status st = receive_eight(sets);
        set_commit_step_hook({});
        test::clear_faults();
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().key, OUTCOME_UNKNOWN_KEY);
        EXPECT_NE(st.error().text().find("before entering it again"), std::string::npos) << st.error().text();

        // Once the disk works, the file holds all of it or none of it (in
        // write-ahead mode the log kept the frames: all), and the held sets
        // go on from what it holds.
        const Held looked = in_file();
        const bool all = looked.log_entries == 1;
        EXPECT_TRUE(all || looked.log_entries == 0);
        EXPECT_DOUBLE_EQ(looked.kolicina, all ? 8.0 : 0.0);
        ASSERT_TRUE(receive_eight(sets));
        EXPECT_DOUBLE_EQ(in_file().kolicina, looked.kolicina + 8.0);
        EXPECT_EQ(in_file().log_entries, looked.log_entries + 1);
    }
}

}  // namespace
}  // namespace vlx::core
