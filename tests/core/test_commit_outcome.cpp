// A disk that fails in the middle of a commit: the operation is told what the
// file really holds afterwards, and the held sets are left as it holds them.
// Each case opens the store through the failing VFS, makes one write, sync or
// delete of the database's files fail during a receipt (or a change made
// entry by entry), and then reads the file over a plain connection.
#include "core/loaded_sets.h"
#include "core/sets_owner.h"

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

Status receive_eight(SetsOwner& sets) { return receive(sets, 8); }

// Another workstation's receipt of 3 units, made on a thread of its own
// while this one waits.
void receipt_elsewhere() {
    std::thread([] {
        SetsOwner elsewhere;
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
            SetsOwner sets;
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

// The same failures under a change made entry by entry in sets of every
// layout (a price list, delivery notes, the journal, the one-row stock
// map), after a load and after a write of its own (the store then knows
// the rows it wrote): when the file holds the commit, the held sets are
// what a load returns, at the commit's marks; when it does not, they are
// as they were, at the same versions. Either way the next change is stored
// on them.
TEST_F(CommitOutcomeTest, EntriesOfACommitThatFailedAreHeldAsTheFileHoldsThem) {
    constexpr DataSetId P = DataSetId::cenovnik, O = DataSetId::otpremnice, J = DataSetId::accounting_knjizenja,
                        Z = DataSetId::zalihe;
    const std::vector<DataSetId> ids = {P, O, J, Z};
    const auto entries = [](int n) {
        return [n](const LoadedSets&) -> Result<Change> {
            const std::string k = std::to_string(n);
            Change change;
            change.replace(P, 1, {{"sifra", "P1"}, {"cena", k + ",5"}})
                .replace(P, 1, {{"sifra", "P1"}, {"cena", n}})
                .append(P, Json::array({{{"sifra", "N" + k}, {"cena", k + ",25"}}}))
                .replace(O, 0, {{"broj_otpremnice", "OTP-0"}, {"stavke", "[{\"kolicina\": " + k + "}]"}})
                .append(O, Json::array({{{"broj_otpremnice", "OTP-N" + k}, {"stavke", 5}}}))
                .replace(J, 1, {{"duguje", n}})
                .append(J, Json{{"TX-N" + k, {{"datum", "2025-05-0" + k}}}})
                .replace(Z, 0, {{"kolicina", n}})
                .append(Z, Json{{"N" + k, {{"kolicina", 1.5}}}})
                .log({"Izmena", "ulaz " + k, Json::object()});
            return change;
        };
    };
    for (const auto& c : FAILED_COMMITS)
        for (const bool after_own_write : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (after_own_write ? ", after a write of its own" : ", after a load"));
            TearDown();
            SetUp();
            open_store(c.journal);
            Json prices = Json::array({{{"sifra", "P0"}, {"cena", 1.0}}, {{"sifra", "P1"}, {"cena", 2.0}}});
            Json notes = Json::array({{{"broj_otpremnice", "OTP-0"}, {"stavke", Json::array()}}});
            Json journal = {{"TX-0", {{"transaction_id", "TX-0"}}}, {"TX-1", {{"transaction_id", "TX-1"}}}};
            Json stock = {{"S0", {{"kolicina", 1.0}}}, {"S1", {{"kolicina", 2.0}}}};
            ASSERT_TRUE(save_set(P, prices));
            ASSERT_TRUE(save_set(O, notes));
            ASSERT_TRUE(save_set(J, journal));
            ASSERT_TRUE(save_set(Z, stock));
            SetsOwner sets;
            sets.load(ids);
            if (after_own_write) {
                ASSERT_TRUE(commit(sets, entries(1)));
            }
            std::vector<Json> before;
            std::vector<std::uint64_t> versions;
            for (const DataSetId id : ids) {
                before.push_back(sets.get(id));
                versions.push_back(version_of(sets, id));
            }
            for (const auto& fault : c.faults) test::arm_fault(fault);
            const Status st = commit(sets, entries(2));
            EXPECT_EQ(test::faults_made(), static_cast<int>(c.faults.size()));
            test::clear_faults();
            ASSERT_EQ(st.ok(), c.stored) << (st.ok() ? "" : st.error().text());
            SetsOwner fresh;
            fresh.load(ids);
            for (std::size_t i = 0; i < ids.size(); ++i) {
                SCOPED_TRACE(table_name(ids[i]));
                if (c.stored) {
                    EXPECT_EQ(sets.get(ids[i]).dump(), fresh.get(ids[i]).dump()) << "what the file holds";
                } else {
                    EXPECT_EQ(sets.get(ids[i]).dump(), before[i].dump());
                    EXPECT_EQ(fresh.get(ids[i]).dump(), before[i].dump());
                    EXPECT_EQ(version_of(sets, ids[i]), versions[i]);
                }
            }
            if (c.stored) {
                EXPECT_EQ(sets.reload_changed(), 0u) << "held at the commit's marks";
            }

            int runs = 0;
            ASSERT_TRUE(commit(sets, [&](const LoadedSets& held) {
                ++runs;
                return entries(3)(held);
            }));
            EXPECT_EQ(runs, 1) << "computed once, on sets held as stored";
            SetsOwner after;
            after.load(ids);
            for (const DataSetId id : ids) EXPECT_EQ(sets.get(id).dump(), after.get(id).dump()) << table_name(id);
        }
}

TEST_F(CommitOutcomeTest, AnOutcomeThatCannotBeReadIsNeverCalledNotSaved) {
    for (const Journal journal : {Journal::write_ahead, Journal::rollback}) {
        SCOPED_TRACE(journal == Journal::write_ahead ? "write-ahead" : "rollback");
        TearDown();
        SetUp();
        open_store(journal);
        SetsOwner sets;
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
