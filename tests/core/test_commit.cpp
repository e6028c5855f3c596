// One operation, one commit: two owners on one file (two workstations) keep
// each other's changes, a change that no longer holds is refused with
// nothing written, and a process ended in the middle of a commit leaves all
// of it or none of it.
#include "core/loaded_sets.h"

#include <sys/wait.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/utils_storage.h"
#include "support/workdir.h"

namespace vlx::core {
namespace {

class CommitTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        storage();
    }
    static Json stored(DataSetId id) { return load_set(id).data; }
    static std::size_t log_size() { return load_data("logovi").size(); }
};

// A receipt: the quantity under `code` grows by `qty`.
Operation receipt(const std::string& code, double qty, const std::string& opis = "ulaz") {
    return [=](const LoadedSets& held) -> Result<Change> {
        Json zalihe = held.get(DataSetId::zalihe);
        Json& entry = zalihe[code];
        entry["kolicina"] = (entry.is_object() ? entry.value("kolicina", 0.0) : 0.0) + qty;
        Change change;
        change.set(DataSetId::zalihe, std::move(zalihe)).log({"Dodavanje", opis, Json::object()});
        return change;
    };
}

// An issue of `qty` from `code`, refused when the stock does not cover it;
// the note it writes goes into `otpremnice`.
Operation issue_with_note(const std::string& code, double qty, const std::string& broj) {
    return [=](const LoadedSets& held) -> Result<Change> {
        Json zalihe = held.get(DataSetId::zalihe);
        const double on_hand = zalihe.contains(code) ? zalihe[code].value("kolicina", 0.0) : 0.0;
        if (on_hand < qty) return Failure{"nedovoljno", Json::object(), "Insufficient stock"};
        zalihe[code]["kolicina"] = on_hand - qty;
        Json notes = held.get(DataSetId::otpremnice);
        notes.push_back(Json{{"broj_otpremnice", broj}, {"kolicina", qty}});
        Change change;
        change.set(DataSetId::zalihe, std::move(zalihe))
            .set(DataSetId::otpremnice, std::move(notes))
            .log({"Dodavanje", "otpremnica " + broj, Json::object()});
        return change;
    };
}

TEST_F(CommitTest, TwoWorkstationsActingFromWhatTheyHeldKeepBothChanges) {
    LoadedSets a, b;
    a.load();
    b.load();  // both read before either saves
    ASSERT_TRUE(a.run(receipt("000001", 5)));
    ASSERT_TRUE(b.run(receipt("000002", 3)));
    // B's change was computed again on A's stored map.
    const Json zalihe = stored(DataSetId::zalihe);
    EXPECT_EQ(zalihe["000001"]["kolicina"], 5.0);
    EXPECT_EQ(zalihe["000002"]["kolicina"], 3.0);
    EXPECT_EQ(b.get(DataSetId::zalihe), zalihe);
    EXPECT_EQ(log_size(), 2u);

    // A still holds its own map; its next operation is computed on both.
    ASSERT_TRUE(a.run(receipt("000001", 1)));
    EXPECT_EQ(stored(DataSetId::zalihe)["000002"]["kolicina"], 3.0);
    EXPECT_EQ(stored(DataSetId::zalihe)["000001"]["kolicina"], 6.0);
}

TEST_F(CommitTest, AChangeThatNoLongerHoldsIsRefusedWithNothingWritten) {
    LoadedSets a, b;
    ASSERT_TRUE(save_data(Json{{"000001", {{"kolicina", 4.0}}}}, "zalihe"));
    a.load();
    b.load();
    ASSERT_TRUE(a.run(issue_with_note("000001", 3, "OTP-0001")));
    const Json zalihe_before = stored(DataSetId::zalihe);
    const std::size_t logs_before = log_size();

    // B held 4 on hand; on the current 1 its note of 2 does not hold.
    const Status refused = b.run(issue_with_note("000001", 2, "OTP-0002"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().key, "nedovoljno");
    EXPECT_EQ(stored(DataSetId::zalihe), zalihe_before);
    EXPECT_EQ(stored(DataSetId::otpremnice).size(), 1u);
    EXPECT_EQ(log_size(), logs_before);
    // What B holds now is the current data.
    EXPECT_EQ(b.get(DataSetId::zalihe), zalihe_before);
}

TEST_F(CommitTest, ASetWrittenElsewhereUnderItsOldRowIdIsStillSeen) {
    LoadedSets a;
    ASSERT_TRUE(save_data(Json{{"000001", {{"kolicina", 1.0}}}}, "zalihe"));
    a.load();
    // The one row rewritten in place: same id, same count, same schema.
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        db.exec(R"(UPDATE zalihe SET json = '{"000001": {"kolicina": 9.0}}')");
        rows::raise_writes(db, "zalihe");
        tx.commit();
    }
    EXPECT_EQ(a.reload_changed(), 1u);
    EXPECT_EQ(a.get(DataSetId::zalihe)["000001"]["kolicina"], 9.0);
}

TEST_F(CommitTest, RefusalsAndFailuresWriteNothing) {
    LoadedSets sets;
    sets.load();
    const std::size_t logs_before = log_size();
    struct Case {
        const char* name;
        Operation op;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"refused by the operation",
         [](const LoadedSets&) -> Result<Change> { return Failure{"odbijeno", Json::object(), "no"}; }, "odbijeno"},
        {"a value without a stored form",
         [](const LoadedSets& held) -> Result<Change> {
             Change change;
             change.set(DataSetId::kupci, Json::array({Json{{"naziv", "K"}}}))
                 .set(DataSetId::cenovnik, Json::array({Json{{"cena", std::nan("")}}}))
                 .log({"Dodavanje", "x", Json::object()});
             (void)held;
             return change;
         },
         std::string(NOT_SAVED_KEY)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Status st = sets.run(c.op);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().key, c.key);
        EXPECT_EQ(stored(DataSetId::kupci), Json::array());
        EXPECT_EQ(log_size(), logs_before);
    }
}

TEST_F(CommitTest, ASetWhoseReadFailedIsNeverWrittenOver) {
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO kupci (json) VALUES ('not json')");
    }
    LoadedSets sets;
    sets.load();
    ASSERT_FALSE(sets.read_ok(DataSetId::kupci));
    const Status st = sets.run([](const LoadedSets&) -> Result<Change> {
        Change change;
        change.set(DataSetId::kupci, Json::array({Json{{"naziv", "K"}}}));
        return change;
    });
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().key, NOT_SAVED_KEY);
    SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT json FROM kupci").getString(), "not json");
}

TEST_F(CommitTest, AWorkstationThatKeepsLosingTheRaceIsToldSo) {
    LoadedSets sets;
    sets.load();
    int runs = 0;
    const Status st = sets.run([&](const LoadedSets& held) -> Result<Change> {
        ++runs;
        // Another workstation writes between every computation and commit.
        Json other = Json::array({Json{{"naziv", "drugi " + std::to_string(runs)}}});
        EXPECT_TRUE(save_data(other, "kupci"));
        Json kupci = held.get(DataSetId::kupci);
        kupci.push_back(Json{{"naziv", "moj"}});
        Change change;
        change.set(DataSetId::kupci, std::move(kupci));
        return change;
    });
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().key, KEPT_MOVING_KEY);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(stored(DataSetId::kupci), Json::array({Json{{"naziv", "drugi 3"}}}));
}

// A child process runs the operation and ends itself right after the commit
// wrote `after_table`; the parent then finds all of it or none of it.
class KilledCommitTest : public CommitTest {};

TEST_F(KilledCommitTest, EndedInTheMiddleEverySetAndTheLogHoldAllOrNothing) {
    ASSERT_TRUE(save_data(Json{{"000001", {{"kolicina", 10.0}}}}, "zalihe"));
    const Json zalihe_before = stored(DataSetId::zalihe);
    struct Case {
        const char* after_table;
        bool stored;
    };
    for (const Case c : {Case{"zalihe", false}, Case{"otpremnice", false}, Case{"logovi", false}, Case{"", true}}) {
        SCOPED_TRACE(c.after_table);
        ASSERT_TRUE(save_data(zalihe_before, "zalihe"));
        ASSERT_TRUE(save_data(Json::array(), "otpremnice"));
        ASSERT_TRUE(save_data(Json::array(), "logovi"));
        reset_storage();  // the child opens the file for itself
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string stop = c.after_table;
            set_commit_step_hook([stop](std::string_view table) {
                if (table == stop) _exit(0);
            });
            LoadedSets sets;
            sets.load({DataSetId::zalihe, DataSetId::otpremnice});
            const bool ok = static_cast<bool>(sets.run(issue_with_note("000001", 4, "OTP-0001")));
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        reset_storage();
        const Json zalihe = stored(DataSetId::zalihe);
        const Json notes = stored(DataSetId::otpremnice);
        const std::size_t logs = log_size();
        if (c.stored) {
            EXPECT_EQ(zalihe["000001"]["kolicina"], 6.0);
            EXPECT_EQ(notes.size(), 1u);
            EXPECT_EQ(logs, 1u);
        } else {
            EXPECT_EQ(zalihe, zalihe_before);
            EXPECT_EQ(notes, Json::array());
            EXPECT_EQ(logs, 0u);
        }
    }
}

}  // namespace
}  // namespace vlx::core
