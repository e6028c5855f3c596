// One operation, one commit: two owners on one file (two workstations) keep
// each other's changes, a change that no longer holds is refused with
// nothing written, a process ended in the middle of a commit leaves all of
// it or none of it, and a commit that writes only the rows that changed
// leaves exactly what a whole-set save leaves.
#include "core/loaded_sets.h"
#include "core/sets_owner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/set_index.h"
#include "core/utils_storage.h"
#include "support/fixed_context.h"
#include "support/json_signature.h"
#include "support/workdir.h"
#include "support/workstations.h"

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
    SetsOwner a, b;
    a.load();
    b.load();  // both read before either saves
    ASSERT_TRUE(commit(a, receipt("000001", 5)));
    ASSERT_TRUE(commit(b, receipt("000002", 3)));
    // B's change was computed again on A's stored map.
    const Json zalihe = stored(DataSetId::zalihe);
    EXPECT_EQ(zalihe["000001"]["kolicina"], 5.0);
    EXPECT_EQ(zalihe["000002"]["kolicina"], 3.0);
    EXPECT_EQ(b.get(DataSetId::zalihe), zalihe);
    EXPECT_EQ(log_size(), 2u);

    // A still holds its own map; its next operation is computed on both.
    ASSERT_TRUE(commit(a, receipt("000001", 1)));
    EXPECT_EQ(stored(DataSetId::zalihe)["000002"]["kolicina"], 3.0);
    EXPECT_EQ(stored(DataSetId::zalihe)["000001"]["kolicina"], 6.0);
}

// An operation that takes a context is handed its owner's, again when it
// is computed a second time over what another workstation stored.
// An operation in the one shape: a new lot of the form's quantity under a
// new id, counting its runs in the form.
struct LotForm {
    double kolicina = 0.0;
    int* runs = nullptr;
};
Result<Change> add_lot(const LotForm& form, const Held& held, const Context& ctx) {
    ++*form.runs;
    Json zalihe = held.get(DataSetId::zalihe);
    zalihe[ctx.new_id("MAT")] = Json{{"kolicina", form.kolicina}};
    Change change;
    change.set(DataSetId::zalihe, std::move(zalihe)).log({"Dodavanje", "ulaz", Json::object()});
    return change;
}

TEST_F(CommitTest, AnOperationIsHandedItsFormTheHeldSetsAndTheOwnersContext) {
    test::FixedContext fixed(QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0)));
    SetsOwner sets;
    sets.set_context(fixed);
    sets.load({DataSetId::zalihe});
    SetsOwner other;
    other.load({DataSetId::zalihe});
    ASSERT_TRUE(commit(other, receipt("100001", 4)));

    int runs = 0;
    const auto done = commit(sets, add_lot, LotForm{.kolicina = 1.0, .runs = &runs});
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_EQ(runs, 2) << "computed again over the other workstation's receipt";
    EXPECT_EQ(stored(DataSetId::zalihe),
              (Json{{"100001", {{"kolicina", 4.0}}}, {"MAT_20240229_120000_00000002", {{"kolicina", 1.0}}}}));
    const Json log = stored(DataSetId::logovi);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["opis"], "ulaz");
    EXPECT_EQ(log.back()["datum_vreme"], "2024-02-29 12:00:00") << "the log entry's time is the context's too";
}

TEST_F(CommitTest, AChangeThatNoLongerHoldsIsRefusedWithNothingWritten) {
    SetsOwner a, b;
    ASSERT_TRUE(save_data(Json{{"000001", {{"kolicina", 4.0}}}}, "zalihe"));
    a.load();
    b.load();
    ASSERT_TRUE(commit(a, issue_with_note("000001", 3, "OTP-0001")));
    const Json zalihe_before = stored(DataSetId::zalihe);
    const std::size_t logs_before = log_size();

    // B held 4 on hand; on the current 1 its note of 2 does not hold.
    const Status refused = commit(b, issue_with_note("000001", 2, "OTP-0002"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().key, "nedovoljno");
    EXPECT_EQ(stored(DataSetId::zalihe), zalihe_before);
    EXPECT_EQ(stored(DataSetId::otpremnice).size(), 1u);
    EXPECT_EQ(log_size(), logs_before);
    // What B holds now is the current data.
    EXPECT_EQ(b.get(DataSetId::zalihe), zalihe_before);
}

// What the page shows comes from the computation that was stored, and a
// failure says whether the operation refused or the store did.
TEST_F(CommitTest, CommitShowsTheStoredComputationAndTellsARefusalFromAStoreFailure) {
    struct Shown {
        double on_hand = 0.0;
    };
    const auto receipt_shown = [](double qty) {
        return [qty](const LoadedSets& held) -> Result<Outcome<Shown>> {
            Json zalihe = held.get(DataSetId::zalihe);
            const double now = (zalihe.contains("000001") ? zalihe["000001"].value("kolicina", 0.0) : 0.0) + qty;
            if (now < 0.0) return Failure{"nedovoljno", Json::object(), "Insufficient stock"};
            zalihe["000001"]["kolicina"] = now;
            Outcome<Shown> out;
            out.change.set(DataSetId::zalihe, std::move(zalihe)).log({"Dodavanje", "ulaz", Json::object()});
            out.shown.on_hand = now;
            return out;
        };
    };
    SetsOwner a, b;
    a.load();
    b.load();
    ASSERT_TRUE(commit(a, receipt_shown(5)));
    // B computed 3 on what it held, then 8 on what A stored: 8 is shown.
    const auto second = commit(b, receipt_shown(3));
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second.shown.on_hand, 8.0);

    const auto refused = commit(b, receipt_shown(-20));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.error().key, "nedovoljno");

    const auto not_stored = commit(b, [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.set(DataSetId::cenovnik, Json::array({Json{{"cena", std::nan("")}}}));
        return change;
    });
    ASSERT_FALSE(not_stored);
    EXPECT_FALSE(not_stored.refused);
    EXPECT_EQ(not_stored.error().key, NOT_SAVED_KEY);
    EXPECT_EQ(stored(DataSetId::zalihe)["000001"]["kolicina"], 8.0);
    EXPECT_EQ(log_size(), 2u);

    // A refusal computed over a set that did not read is the store's answer.
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO kupci (json) VALUES ('not json')");
    }
    SetsOwner c;
    c.load();
    const auto unread = commit(c, [](const LoadedSets& held) -> Result<Change> {
        if (held.get(DataSetId::kupci).empty()) return Failure{"nema_kupca", Json::object(), "No customer"};
        return Change{};
    });
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error().key, NOT_SAVED_KEY);
    EXPECT_FALSE(unread.refused);
}

// A customer's name set and a note appended to its list of notes.
EntryAmend note(std::size_t place, const char* naziv, const char* napomena) {
    return EntryAmend{.place = place,
                      .members = Json{{"naziv", naziv}},
                      .list = "napomene",
                      .items = Json::array({Json{{"tekst", napomena}}})};
}

// A change read over literal sets gives what its commit leaves stored and
// held.
TEST_F(CommitTest, AChangeAppliedToTheHeldSetsIsWhatItsCommitLeaves) {
    ASSERT_TRUE(save_data(Json::array({Json{{"naziv", "A"}}, Json{{"naziv", "B"}}}), "kupci"));
    ASSERT_TRUE(save_data(Json{{"000001", {{"kolicina", 1.0}}}}, "zalihe"));
    struct Case {
        const char* name;
        std::function<void(Change&)> make;
    };
    const std::vector<Case> cases = {
        {"an entry replaced and one appended",
         [](Change& c) {
             c.replace(DataSetId::kupci, 1, Json{{"naziv", "B2"}}).append(DataSetId::kupci,
                                                                          Json::array({Json{{"naziv", "C"}}}));
         }},
        {"a set replaced whole, then an entry of it replaced",
         [](Change& c) {
             c.set(DataSetId::kupci, Json::array({Json{{"naziv", "X"}}})).replace(DataSetId::kupci, 0,
                                                                                 Json{{"naziv", "Y"}});
         }},
        {"a map member added and one given a new value",
         [](Change& c) {
             c.append(DataSetId::zalihe, Json{{"000002", {{"kolicina", 2.0}}}, {"000001", {{"kolicina", 5.0}}}});
         }},
        {"an entry amended and one appended",
         [](Change& c) {
             c.amend(DataSetId::kupci, note(1, "B", "prva"))
                     .append(DataSetId::kupci, Json::array({Json{{"naziv", "C"}}}));
         }},
        {"one entry amended twice, another once",
         [](Change& c) {
             c.amend(DataSetId::kupci, note(0, "A2", "prva"))
                     .amend(DataSetId::kupci, note(1, "B2", "x"))
                     .amend(DataSetId::kupci, note(0, "A3", "druga"));
         }},
        {"an entry given a new value, then amended",
         [](Change& c) {
             c.replace(DataSetId::kupci, 1, Json{{"naziv", "B2"}}).amend(DataSetId::kupci, note(1, "B3", "n"));
         }},
        {"an entry amended, then given a new value",
         [](Change& c) {
             c.amend(DataSetId::kupci, note(1, "B3", "n")).replace(DataSetId::kupci, 1, Json{{"naziv", "B2"}});
         }},
        {"a set replaced whole, then an entry of it amended",
         [](Change& c) {
             c.set(DataSetId::kupci, Json::array({Json{{"naziv", "X"}}})).amend(DataSetId::kupci, note(0, "Y", "n"));
         }},
        {"an entry amended, then the set replaced whole",
         [](Change& c) {
             c.amend(DataSetId::kupci, note(0, "Y", "n")).set(DataSetId::kupci, Json::array({Json{{"naziv", "X"}}}));
         }},
        {"a map's entry amended",
         [](Change& c) {
             c.amend(DataSetId::zalihe, EntryAmend{.place = 0,
                                                   .members = Json{{"kolicina", 3.0}},
                                                   .list = "serije",
                                                   .items = Json::array({Json{{"id", "L2"}, {"kolicina", 2.0}}})});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetsOwner sets;
        sets.load();
        Change change;
        c.make(change);
        const Json kupci = change.applied_to(DataSetId::kupci, sets.get(DataSetId::kupci));
        const Json zalihe = change.applied_to(DataSetId::zalihe, sets.get(DataSetId::zalihe));
        const Json kupci_before = sets.get(DataSetId::kupci), zalihe_before = sets.get(DataSetId::zalihe);
        ASSERT_TRUE(commit(sets, [&](const LoadedSets&) -> Result<Change> { return change; }));
        EXPECT_EQ(stored(DataSetId::kupci), kupci);
        EXPECT_EQ(stored(DataSetId::zalihe), zalihe);
        EXPECT_EQ(sets.get(DataSetId::kupci), kupci);
        EXPECT_EQ(sets.get(DataSetId::zalihe), zalihe);
        ASSERT_TRUE(save_data(kupci_before, "kupci"));
        ASSERT_TRUE(save_data(zalihe_before, "zalihe"));
    }
}

// Rows taken out by id: the others stay as stored, a row that does not
// read among them; an operation computed from rows another workstation
// changed meanwhile is computed again on the rows as they are now.
TEST_F(CommitTest, RowsTakenOutByIdLeaveTheRestAndAreComputedAgainWhenTheRowsMoved) {
    ASSERT_TRUE(save_data(Json::array({{{"opis", "a"}}, {{"opis", "b"}}, {{"opis", "c"}}}), "logovi"));
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO logovi (json) VALUES ('{\"opis\": ')");
        db.exec("INSERT INTO logovi (json) VALUES ('{\"opis\": \"d\"}')");
    }
    const auto opisi = [] {
        std::vector<std::string> out;
        for (const auto& row : load_rows("logovi").rows) out.push_back(row.document.value("opis", ""));
        return out;
    };
    // Takes out the held rows of `ids`, counting those that were there.
    int runs = 0;
    std::size_t taken = 0;
    const auto take_out = [&](std::vector<std::int64_t> ids) {
        return [&runs, &taken, ids](const LoadedSets& held) -> Result<Change> {
            ++runs;
            taken = 0;
            for (const auto& row : held.rows(DataSetId::logovi).rows)
                taken += std::count(ids.begin(), ids.end(), row.row_id);
            Change change;
            change.remove_rows(DataSetId::logovi, ids).log({"Brisanje", "izabrani", Json::object()});
            return change;
        };
    };
    SetsOwner here, there;
    ASSERT_EQ(here.rows(DataSetId::logovi).rows.size(), 4u);
    ASSERT_EQ(there.rows(DataSetId::logovi).unreadable, 1u);

    ASSERT_TRUE(commit(there, take_out({2, 42})));
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(opisi(), (std::vector<std::string>{"a", "c", "d", "izabrani"}));

    // Here still holds row 2: the store moved, so the rows are read again.
    runs = 0;
    ASSERT_TRUE(commit(here, take_out({1, 2})));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(opisi(), (std::vector<std::string>{"c", "d", "izabrani", "izabrani"}));
    EXPECT_EQ(load_rows("logovi").unreadable, 1u) << "the row that does not read stays";
    const auto read = here.load_changed_rows(DataSetId::logovi);
    EXPECT_NE(read.kind, LoadedSets::RowsRead::Kind::none);
    EXPECT_EQ(here.rows(DataSetId::logovi).rows.size(), 4u);
    EXPECT_EQ(here.load_changed_rows(DataSetId::logovi).kind, LoadedSets::RowsRead::Kind::none);

    // A set that is not held row by row refuses, and nothing is written.
    const std::size_t logs_before = log_size();
    const Status refused = commit(here, [](const LoadedSets& held) -> Result<Change> {
        (void)held.rows(DataSetId::zalihe);
        Change change;
        change.remove_rows(DataSetId::zalihe, {1}).log({"Brisanje", "x", Json::object()});
        return change;
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().key, NOT_SAVED_KEY);
    EXPECT_EQ(log_size(), logs_before);
}

// Appends and trims of the oldest rows are taken in without reading the
// rows held already; anything else reads every row.
TEST_F(CommitTest, HeldRowsTakeInAppendsAndReadWholeAfterAnyOtherChange) {
    ASSERT_TRUE(save_data(Json::array({{{"opis", "a"}}, {{"opis", "b"}}}), "logovi"));
    SetsOwner sets;
    ASSERT_EQ(sets.rows(DataSetId::logovi).rows.size(), 2u);
    EXPECT_EQ(sets.load_changed_rows(DataSetId::logovi).kind, LoadedSets::RowsRead::Kind::none);
    ASSERT_TRUE(store_log_entries({LogEntry{"Dodavanje", "c", Json::object()}}).ok);
    auto read = sets.load_changed_rows(DataSetId::logovi);
    EXPECT_EQ(read.kind, LoadedSets::RowsRead::Kind::appended);
    EXPECT_EQ(read.added, 1u);
    EXPECT_EQ(read.dropped, 0u);
    EXPECT_EQ(sets.rows(DataSetId::logovi).rows.back().document["opis"], "c");
    ASSERT_TRUE(save_data(Json::array({{{"opis", "x"}}}), "logovi"));
    read = sets.load_changed_rows(DataSetId::logovi);
    EXPECT_EQ(read.kind, LoadedSets::RowsRead::Kind::whole);
    ASSERT_EQ(sets.rows(DataSetId::logovi).rows.size(), 1u);
    EXPECT_EQ(sets.rows(DataSetId::logovi).rows[0].document["opis"], "x");
}

TEST_F(CommitTest, ASetWrittenElsewhereUnderItsOldRowIdIsStillSeen) {
    SetsOwner a;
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
    SetsOwner sets;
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
        const Status st = commit(sets, c.op);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().key, c.key);
        EXPECT_EQ(stored(DataSetId::kupci), Json::array());
        EXPECT_EQ(log_size(), logs_before);
    }
}

// A commit that fails after its sets were written (here the log refuses its
// entry, in the same transaction) leaves every held set as it was: the
// same value in the same place, at the same version, so nothing needs
// giving back and no view redraws. Once the store takes the same change,
// the held sets are what a load returns.
TEST_F(CommitTest, AFailedCommitLeavesTheHeldSetsAsTheyWere) {
    constexpr DataSetId P = DataSetId::cenovnik, J = DataSetId::accounting_knjizenja, Z = DataSetId::zalihe;
    Json prices = Json::array(), lines = Json::object(), stock = Json::object();
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        prices.push_back({{"sifra_proizvoda", "00000" + n}, {"naziv", "Kutija " + n}, {"cena", 10.0 + i}});
        lines["TX-" + n] = {{"transaction_id", "TX-" + n}, {"duguje", 1.0 + i}};
        stock["00000" + n] = {{"kolicina", 5.0 + i}, {"serije", Json::array()}};
    }
    ASSERT_TRUE(save_set(P, prices));
    ASSERT_TRUE(save_set(J, lines));
    ASSERT_TRUE(save_set(Z, stock));
    {
        // Before the sets are read: a new trigger moves every set's mark.
        SQLite::Database db(storage().path(), SQLite::OPEN_READWRITE);
        db.exec("CREATE TRIGGER refuse_log BEFORE INSERT ON logovi BEGIN SELECT RAISE(ABORT, 'log refused'); END");
    }
    SetsOwner sets;
    sets.load({P, J, Z});
    const std::vector<DataSetId> ids = {P, J, Z};
    std::vector<Json> before;
    std::vector<std::uint64_t> versions;
    std::vector<const Json*> first_entries;
    for (const DataSetId id : ids) {
        before.push_back(sets.get(id));
        versions.push_back(version_of(sets, id));
        first_entries.push_back(sets.get(id).is_array() ? &sets.get(id)[0] : &sets.get(id).begin().value());
    }
    const Operation edit = [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.replace(P, 1, {{"sifra_proizvoda", "000001"}, {"naziv", "Kutija 1"}, {"cena", 99.0}})
            .append(P, Json::array({{{"sifra_proizvoda", "000009"}, {"naziv", "Nova"}, {"cena", 1.0}}}))
            .replace(J, 0, {{"transaction_id", "TX-0"}, {"duguje", 7.0}})
            .append(J, Json{{"TX-9", {{"transaction_id", "TX-9"}, {"duguje", 2.0}}}})
            .replace(Z, 2, {{"kolicina", 0.0}, {"serije", Json::array()}})
            .append(Z, Json{{"000009", {{"kolicina", 1.0}, {"serije", Json::array()}}}})
            .log({"Izmena", "sve odjednom", Json::object()});
        return change;
    };
    const Status failed = commit(sets, edit);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().key, NOT_SAVED_KEY);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(table_name(ids[i]));
        EXPECT_EQ(stored(ids[i]), before[i]) << "nothing of the commit stands";
        EXPECT_EQ(sets.get(ids[i]), before[i]);
        EXPECT_EQ(version_of(sets, ids[i]), versions[i]);
        const Json& held = sets.get(ids[i]);
        EXPECT_EQ(held.is_array() ? &held[0] : &held.begin().value(), first_entries[i]) << "not copied or moved";
    }

    {
        SQLite::Database db(storage().path(), SQLite::OPEN_READWRITE);
        db.exec("DROP TRIGGER refuse_log");
    }
    ASSERT_TRUE(commit(sets, edit)) << "read again after the trigger went, and computed again";
    for (const DataSetId id : ids) {
        SCOPED_TRACE(table_name(id));
        EXPECT_EQ(sets.get(id), stored(id));
        EXPECT_EQ(sets.get(id).size(), 4u);
    }
    EXPECT_DOUBLE_EQ(sets.get(P)[1]["cena"].get<double>(), 99.0);
    EXPECT_DOUBLE_EQ(sets.get(J)["TX-0"]["duguje"].get<double>(), 7.0);
    EXPECT_DOUBLE_EQ(sets.get(Z)["000002"]["kolicina"].get<double>(), 0.0);
}

TEST_F(CommitTest, ASetWhoseReadFailedIsNeverWrittenOver) {
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO kupci (json) VALUES ('not json')");
    }
    SetsOwner sets;
    sets.load();
    ASSERT_FALSE(sets.read_ok(DataSetId::kupci));
    const Status st = commit(sets, [](const LoadedSets&) -> Result<Change> {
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
    SetsOwner sets;
    sets.load();
    int runs = 0;
    const Status st = commit(sets, [&](const LoadedSets& held) -> Result<Change> {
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

// A commit started from inside a computation (a dialog's event loop runs a
// second page action) is refused and stores nothing; the first one goes on
// and still answers for every set it looked at after that.
TEST_F(CommitTest, ACommitStartedWhileAnotherComputesIsRefused) {
    SetsOwner sets;
    sets.load();
    const std::size_t logs_before = log_size();
    Committed<std::monostate> nested;
    const Status outer = commit(sets, [&](const LoadedSets& held) -> Result<Change> {
        nested = commit(sets, receipt("000002", 5.0, "nested"));
        return receipt("000001", 2.0)(held);
    });
    ASSERT_TRUE(outer) << outer.error().key;
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error().key, BUSY_KEY);
    EXPECT_FALSE(nested.refused) << "the owner's refusal, not the operation's";
    EXPECT_FALSE(stored(DataSetId::zalihe).contains("000002"));
    EXPECT_EQ(stored(DataSetId::zalihe)["000001"]["kolicina"], 2.0);
    EXPECT_EQ(log_size(), logs_before + 1) << "only the first operation's entry";

    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO kupci (json) VALUES ('not json')");
    }
    sets.load({DataSetId::kupci});
    ASSERT_FALSE(sets.read_ok(DataSetId::kupci));
    const Status looked_after = commit(sets, [&](const LoadedSets& held) -> Result<Change> {
        (void)commit(sets, receipt("000002", 5.0, "nested"));
        const bool has_customers = !held.get(DataSetId::kupci).empty();
        return receipt("000001", has_customers ? 1.0 : 3.0)(held);
    });
    ASSERT_FALSE(looked_after);
    EXPECT_EQ(looked_after.error().key, NOT_SAVED_KEY) << "the unread customers still count after the nested call";
    EXPECT_EQ(stored(DataSetId::zalihe)["000001"]["kolicina"], 2.0);
}

// ---- row-level writes -------------------------------------------------------

// The rows of a table as stored: ids and texts in row order.
struct StoredRows {
    std::vector<std::int64_t> ids;
    std::vector<std::string> texts;
};

StoredRows stored_rows(DataSetId id) {
    SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT id, json FROM \"" + std::string(table_name(id)) + "\" ORDER BY id");
    StoredRows rows;
    while (q.executeStep()) {
        rows.ids.push_back(q.getColumn(0).getInt64());
        rows.texts.emplace_back(q.getColumn(1).getText());
    }
    return rows;
}

using vlx::test::signature;

Json price_list() {
    Json list = Json::array();
    for (int i = 0; i < 10; ++i)
        list.push_back({{"sifra", "00000" + std::to_string(i)}, {"naziv", "Kutija " + std::to_string(i)},
                        {"cena", 100.0 + i}, {"kolicina", 1.0}});
    return list;
}

Json delivery_notes() {
    Json list = Json::array();
    for (int i = 0; i < 10; ++i)
        list.push_back({{"broj_otpremnice", "OTP-" + std::to_string(i)}, {"kupac", "Kupac"},
                        {"stavke", Json::array({{{"sifra", "000001"}, {"kolicina", 2.0}, {"cena", 10.5}}})}});
    return list;
}

Json journal() {
    Json map = Json::object();
    for (int i = 0; i < 10; ++i) {
        const std::string id = "TX-" + std::to_string(i);
        map[id] = {{"transaction_id", id}, {"datum", "2025-03-14"},
                   {"stavke", Json::array({{{"konto", "2410"}, {"duguje", 100.0}}, {{"konto", "6040"}, {"potrazuje", 100.0}}})}};
    }
    return map;
}

Json chart() {
    Json map = Json::object();
    for (int i = 0; i < 10; ++i) {
        const std::string broj = std::to_string(200 + i);
        map[broj] = {{"broj", broj}, {"naziv", "Konto " + broj}};
    }
    return map;
}

Json stock() {
    Json map = Json::object();
    for (int i = 0; i < 10; ++i)
        map["50000" + std::to_string(i)] = {{"kolicina", 30.0}, {"serije", Json::array({{{"id", "L" + std::to_string(i)}, {"kolicina", 30.0}}})}};
    return map;
}

template <typename F>
std::function<void(Json&)> on(F f) {
    return f;
}

void erase_at(Json& list, std::size_t at) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(at)); }

void erase_key(Json& map, const std::string& key) { map.erase(key); }

// A map with its entries in the given order.
Json reordered(const Json& map, const std::vector<std::string>& keys) {
    Json out = Json::object();
    for (const auto& k : keys) out[k] = map.at(k);
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
    return out;
}

struct RowCase {
    const char* name;
    DataSetId id;
    Json base;                           // saved whole first, unless raw rows are given
    std::vector<std::string> raw_rows;   // rows as another program left them
    std::function<void(Json&)> change;   // applied to the set as held
    bool in_place;                       // rows that stay keep their ids
    Json appended = Json();              // entries the change appends to the held set
    std::vector<std::pair<std::size_t, Json>> replaced = {};  // entries it gives new values in place
};

// A held set's entries at their places given new values, as Change::replace
// gives them.
void put_entries(Json& set, const std::vector<std::pair<std::size_t, Json>>& entries) {
    for (const auto& [place, entry] : entries) {
        if (set.is_array())
            set[place] = entry;
        else
            (set.get_ref<Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(place))->second = entry;
    }
}

void nothing(Json&) {}

TEST_F(CommitTest, ARowLevelCommitLeavesWhatAWholeSetSaveLeaves) {
    const std::vector<RowCase> cases = {
        {"list: one item edited", DataSetId::cenovnik, price_list(), {}, on([](Json& v) { v[4]["cena"] = 99.5; }), true},
        {"list: items appended", DataSetId::cenovnik, price_list(), {},
         on([](Json& v) {
             v.push_back({{"sifra", "000010"}, {"cena", 7}});
             v.push_back({{"sifra", "000011"}, {"cena", "8,5"}});
         }),
         true},
        {"list: an item deleted in the middle", DataSetId::cenovnik, price_list(), {}, on([](Json& v) { erase_at(v, 4); }), true},
        {"list: the last item deleted", DataSetId::cenovnik, price_list(), {}, on([](Json& v) { erase_at(v, 9); }), true},
        {"list: an item put first", DataSetId::cenovnik, price_list(), {},
         on([](Json& v) { v.insert(v.begin(), Json{{"sifra", "NEW"}}); }), false},
        {"list: two items swapped", DataSetId::cenovnik, price_list(), {}, on([](Json& v) { std::swap(v[0], v[9]); }), true},
        {"list: order reversed", DataSetId::cenovnik, price_list(), {},
         on([](Json& v) { std::reverse(v.begin(), v.end()); }), false},
        {"list: edit, deletion and the rest kept", DataSetId::cenovnik, price_list(), {},
         on([](Json& v) {
             v[2]["naziv"] = "Kutija dva";
             erase_at(v, 8);
         }),
         true},
        {"list: edit and append", DataSetId::cenovnik, price_list(), {},
         on([](Json& v) {
             v[3]["kolicina"] = 4;
             v.push_back({{"sifra", "000012"}});
         }),
         true},
        {"list: most items edited", DataSetId::cenovnik, price_list(), {},
         on([](Json& v) {
             for (std::size_t i = 0; i < 8; ++i) v[i]["kolicina"] = 2.0;
         }),
         false},
        {"list: edit, deletion and append", DataSetId::cenovnik, price_list(), {},
         on([](Json& v) {
             v[1]["cena"] = 1.0;
             erase_at(v, 5);
             v.push_back({{"sifra", "000013"}});
         }),
         false},
        {"list: rows of an older version with whole numbers", DataSetId::cenovnik, Json(),
         {R"({"sifra": "A", "cena": 5})", R"({"sifra":"B",  "cena":6.0})", R"({"sifra": "C", "cena": 7.0})",
          R"({"sifra": "D", "cena": 8.0})", R"({"sifra": "E", "cena": 9.0})"},
         on([](Json& v) { v[4]["naziv"] = "E"; }), true},
        {"documents: a line added to one", DataSetId::otpremnice, delivery_notes(), {},
         on([](Json& v) { v[3]["stavke"].push_back({{"sifra", "000002"}, {"kolicina", 1.0}}); }), true},
        {"documents: a note appended", DataSetId::otpremnice, delivery_notes(), {},
         on([](Json& v) { v.push_back({{"broj_otpremnice", "OTP-10"}, {"stavke", "[]"}}); }), true},
        {"documents: a note deleted", DataSetId::otpremnice, delivery_notes(), {}, on([](Json& v) { erase_at(v, 0); }), true},
        {"documents: lines stored as text by an older version", DataSetId::otpremnice, Json(),
         {R"({"broj_otpremnice": "A", "stavke": "[{\"sifra\": \"1\"}]"})", R"({"broj_otpremnice": "B", "stavke": 5})",
          R"({"broj_otpremnice": "C", "stavke": []})"},
         on([](Json& v) { v[2]["kupac"] = "K"; }), true},
        {"keyed map: an entry edited", DataSetId::accounting_knjizenja, journal(), {},
         on([](Json& v) { v["TX-5"]["datum"] = "2025-03-15"; }), true},
        {"keyed map: entries added", DataSetId::accounting_knjizenja, journal(), {},
         on([](Json& v) {
             v["TX-10"] = {{"transaction_id", "TX-10"}};
             v["TX-11"] = {{"datum", "2025-03-16"}};  // its key goes in with its row
         }),
         true},
        {"keyed map: an entry deleted", DataSetId::accounting_knjizenja, journal(), {},
         on([](Json& v) { erase_key(v, "TX-3"); }), true},
        {"keyed map: an entry without its key field", DataSetId::accounting_knjizenja, journal(), {},
         on([](Json& v) { v["TX-2"].erase("transaction_id"); }), true},
        {"keyed map: an entry whose record names another key", DataSetId::accounting_knjizenja, journal(), {},
         on([](Json& v) { v["TX-2"]["transaction_id"] = "TX-9"; }), false},
        {"keyed map: order reversed", DataSetId::accounting_knjizenja, journal(), {},
         on([](Json& v) {
             std::vector<std::string> keys;
             for (int i = 9; i >= 0; --i) keys.push_back("TX-" + std::to_string(i));
             v = reordered(v, keys);
         }),
         false},
        {"keyed map: rows stored without their keys", DataSetId::accounting_knjizenja, Json(),
         {R"({"opis": "a"})", R"({"transaction_id": "B", "opis": "b"})", R"({"opis": "c"})"},
         on([](Json& v) { erase_key(v, "0"); }), false},
        {"keyed map: the whole map in one row", DataSetId::accounting_knjizenja, Json(),
         {R"({"A": {"transaction_id": "A", "s": {"x": 1}}})"},
         on([](Json& v) { v["B"] = {{"transaction_id", "B"}}; }), false},
        {"keyed map: an account renumbered in place", DataSetId::accounting_kontni_okvir, chart(), {},
         on([](Json& v) {
             Json out = Json::object();
             for (auto it = v.begin(); it != v.end(); ++it) {
                 if (it.key() == "204")
                     out["2040"] = {{"broj", "2040"}, {"naziv", "Konto 2040"}};
                 else
                     out[it.key()] = it.value();
             }
             v = out;
         }),
         true},
        {"keyed map: an account added", DataSetId::accounting_kontni_okvir, chart(), {},
         on([](Json& v) { v["300"] = {{"broj", "300"}}; }), true},
        {"one-row map: a receipt on one entry", DataSetId::zalihe, stock(), {},
         on([](Json& v) { v["500003"]["kolicina"] = 35.0; }), true},
        {"one-row map: an entry added", DataSetId::zalihe, stock(), {},
         on([](Json& v) { v["600000"] = {{"kolicina", 1}}; }), true},
        {"one-row map: an entry removed", DataSetId::zalihe, stock(), {},
         on([](Json& v) { erase_key(v, "500000"); }), true},
        {"one-row map: entries reordered", DataSetId::zalihe, stock(), {},
         on([](Json& v) { v = reordered(v, {"500009", "500001"}); }), true},
        {"one-row map: nothing changed", DataSetId::zalihe, stock(), {}, on([](Json&) {}), true},
        {"one-row map: stored in two rows", DataSetId::zalihe, Json(),
         {R"({"1": {"kolicina": 1.0}})", R"({"2": {"kolicina": 2.0}})"},
         on([](Json& v) { v["2"]["kolicina"] = 3.0; }), false},
        {"one-row map: the company record", DataSetId::podaci_firme, Json{{"naziv", "Firma"}, {"pib", "1"}}, {},
         on([](Json& v) { v["naziv"] = "Firma d.o.o."; }), true},
        {"appended: price items, one priced as text", DataSetId::cenovnik, price_list(), {}, nothing, true,
         Json::array({{{"sifra", "000010"}, {"cena", 7}}, {{"sifra", "000011"}, {"cena", "8,5"}}})},
        {"appended: onto rows of an older version with whole numbers", DataSetId::cenovnik, Json(),
         {R"({"sifra": "A", "cena": 5})", R"({"sifra": "B", "cena": 6.0})", R"({"sifra": "C", "cena": 7.0})"}, nothing,
         false, Json::array({{{"sifra", "D"}, {"cena", 8.0}}})},
        {"appended: a delivery note with its lines as text", DataSetId::otpremnice, delivery_notes(), {}, nothing, true,
         Json::array({{{"broj_otpremnice", "OTP-10"}, {"stavke", "[{\"sifra\": \"1\"}]"}}})},
        {"appended: journal lines, one without its key field", DataSetId::accounting_knjizenja, journal(), {}, nothing,
         true, Json{{"TX-10", {{"transaction_id", "TX-10"}}}, {"TX-11", {{"datum", "2025-03-16"}}}}},
        {"appended: a journal line under a key the journal holds", DataSetId::accounting_knjizenja, journal(), {},
         nothing, true, Json{{"TX-4", {{"transaction_id", "TX-4"}, {"datum", "2025-04-01"}}}}},
        {"appended: a journal line whose record names another key", DataSetId::accounting_knjizenja, journal(), {},
         nothing, false, Json{{"TX-10", {{"transaction_id", "TX-3"}}}}},
        {"appended: onto journal rows stored without their keys", DataSetId::accounting_knjizenja, Json(),
         {R"({"opis": "a"})", R"({"transaction_id": "B", "opis": "b"})"}, nothing, false,
         Json{{"C", {{"transaction_id", "C"}}}}},
        {"appended: onto the whole map in one row", DataSetId::accounting_knjizenja, Json(),
         {R"({"A": {"transaction_id": "A", "s": {"x": 1}}})"}, nothing, false, Json{{"B", {{"transaction_id", "B"}}}}},
        {"appended: an account", DataSetId::accounting_kontni_okvir, chart(), {}, nothing, true,
         Json{{"300", {{"broj", "300"}}}}},
        {"appended: a stock entry to the one-row map", DataSetId::zalihe, stock(), {}, nothing, false,
         Json{{"600000", {{"kolicina", 1}}}}},
        {"replaced: a price item, priced as text", DataSetId::cenovnik, price_list(), {}, nothing, true, Json(),
         {{4, {{"sifra", "000004"}, {"naziv", "Kutija 4"}, {"cena", "9,5"}}}}},
        {"replaced: two items, and one appended", DataSetId::cenovnik, price_list(), {}, nothing, true,
         Json::array({{{"sifra", "000010"}}}), {{7, {{"sifra", "000007"}, {"cena", 1.0}}}, {2, {{"sifra", "X"}}}}},
        {"replaced: an item among rows of an older version with whole numbers", DataSetId::cenovnik, Json(),
         {R"({"sifra": "A", "cena": 5})", R"({"sifra": "B", "cena": 6.0})", R"({"sifra": "C", "cena": 7.0})"}, nothing,
         false, Json(), {{1, {{"sifra", "B"}, {"cena", 6.5}}}}},
        {"replaced: a delivery note with its lines as text", DataSetId::otpremnice, delivery_notes(), {}, nothing, true,
         Json(), {{2, {{"broj_otpremnice", "OTP-2"}, {"stavke", "[{\"sifra\": \"1\"}]"}}}}},
        {"replaced: a journal line, and one appended", DataSetId::accounting_knjizenja, journal(), {}, nothing, true,
         Json{{"TX-10", {{"transaction_id", "TX-10"}}}}, {{3, {{"datum", "2025-04-01"}}}}},
        {"replaced: a journal line whose record names another key", DataSetId::accounting_knjizenja, journal(), {},
         nothing, false, Json(), {{3, {{"transaction_id", "TX-9"}}}}},
        {"replaced: a stock entry of the one-row map", DataSetId::zalihe, stock(), {}, nothing, false, Json(),
         {{3, {{"kolicina", 35.0}, {"serije", Json::array()}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json empty = empty_value(c.id);
        ASSERT_TRUE(save_set(c.id, empty));
        if (c.raw_rows.empty()) {
            Json base = c.base;
            ASSERT_TRUE(save_set(c.id, base));
        } else {
            SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
            for (const auto& row : c.raw_rows)
                db.exec("INSERT INTO \"" + std::string(table_name(c.id)) + "\" (json) VALUES ('" + row + "')");
        }
        SetsOwner sets, other;
        sets.load({c.id});
        other.load({c.id});
        const Json before = sets.get(c.id);
        const StoredRows rows_before = stored_rows(c.id);

        ASSERT_TRUE(commit(sets, [&](const LoadedSets& held) -> Result<Change> {
            Change change;
            for (const auto& [place, entry] : c.replaced) change.replace(c.id, place, entry);
            if (!c.appended.is_null()) change.append(c.id, c.appended);
            if (!change.empty()) return change;
            Json value = held.get(c.id);
            c.change(value);
            change.set(c.id, std::move(value));
            return change;
        }));
        const Json after = load_set(c.id).data;
        const StoredRows rows_after = stored_rows(c.id);
        EXPECT_EQ(sets.get(c.id), after) << "what the owner holds is what a load returns";
        const bool kept_some =
            std::any_of(rows_after.ids.begin(), rows_after.ids.end(), [&](std::int64_t id) {
                return std::find(rows_before.ids.begin(), rows_before.ids.end(), id) != rows_before.ids.end();
            });
        EXPECT_EQ(kept_some, c.in_place);
        // Another workstation notices the write, and only a write.
        EXPECT_EQ(other.reload_changed(), signature(after) == signature(before) ? 0u : 1u);
        EXPECT_EQ(other.get(c.id), after);

        // The same change saved whole.
        Json whole = before;
        c.change(whole);
        put_entries(whole, c.replaced);
        if (!c.appended.is_null()) add_entries(whole, c.appended);
        ASSERT_TRUE(save_set(c.id, whole));
        const Json reference = load_set(c.id).data;
        EXPECT_EQ(signature(after), signature(reference));
        // Rows another version wrote keep their texts until they change.
        if (c.raw_rows.empty()) {
            EXPECT_EQ(rows_after.texts, stored_rows(c.id).texts);
        }
    }
}

// Entries appended go onto the held set itself, and new values of its
// entries into it; they must come out again whenever the commit does not
// hold, or the next computation starts from lines that were never stored.
TEST_F(CommitTest, EntriesChangedInPlaceReachTheHeldSetOnlyOnceStored) {
    constexpr DataSetId J = DataSetId::accounting_knjizenja, C = DataSetId::accounting_kontni_okvir;
    Json lines = journal(), accounts = chart();
    ASSERT_TRUE(save_set(J, lines));
    ASSERT_TRUE(save_set(C, accounts));
    SetsOwner sets, other;
    sets.load({J, C});
    other.load({J, C});
    const Json before = sets.get(J);
    const std::uint64_t version = version_of(sets, J);

    const Status unwritable = commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        return change.append(J, Json{{"TX-20", {{"transaction_id", "TX-20"}, {"duguje", std::nan("")}}}});
    });
    EXPECT_FALSE(unwritable);
    const Status misshapen = commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        return change.append(J, Json::array({{{"transaction_id", "TX-21"}}}));
    });
    EXPECT_FALSE(misshapen);
    const Status unwritable_line = commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.replace(J, 1, {{"transaction_id", "TX-1"}, {"opis", "nova"}});
        return change.replace(J, 1, {{"transaction_id", "TX-1"}, {"duguje", std::nan("")}});
    });
    EXPECT_FALSE(unwritable_line);
    const Status nowhere = commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.replace(J, 2, {{"transaction_id", "TX-2"}});
        return change.replace(J, 10, {{"transaction_id", "TX-10"}});
    });
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().key, NOT_SAVED_KEY);
    EXPECT_EQ(sets.get(J), before);
    EXPECT_EQ(version_of(sets, J), version) << "nothing held moved: a view drawn before stays as drawn";

    // The chart moves on the other workstation; the journal does not, so it
    // is not read again before the second computation.
    ASSERT_TRUE(commit(other, [](const LoadedSets& held) -> Result<Change> {
        Json chart = held.get(C);
        chart["300"] = {{"broj", "300"}, {"naziv", "Druga stanica"}};
        Change change;
        return change.set(C, std::move(chart));
    }));
    int runs = 0;
    ASSERT_TRUE(commit(sets, [&](const LoadedSets& held) -> Result<Change> {
        ++runs;
        Json chart = held.get(C);
        chart["301"] = {{"broj", "301"}};
        const std::string id = "TX-" + std::to_string(held.get(J).size() + static_cast<std::size_t>(runs) * 100);
        Change change;
        change.set(C, std::move(chart)).append(J, Json{{id, {{"transaction_id", id}}}});
        return change;
    }));
    EXPECT_EQ(runs, 2);
    const Json stored_journal = load_set(J).data;
    EXPECT_EQ(sets.get(J), stored_journal);
    EXPECT_EQ(stored_journal.size(), before.size() + 1);
    EXPECT_TRUE(stored_journal.contains("TX-210")) << "computed again over the journal as stored";
    EXPECT_TRUE(load_set(C).data.contains("300")) << "the other workstation's account stays";

    // A view drawn before two postings adds their lines alone.
    const std::uint64_t drawn = version_of(sets, J);
    for (const char* id : {"TX-300", "TX-301"})
        ASSERT_TRUE(commit(sets, [id](const LoadedSets&) -> Result<Change> {
            Change change;
            return change.append(J, Json{{id, {{"transaction_id", id}}}});
        }));
    EXPECT_EQ(appended_since(sets, J, drawn), 2u);
    EXPECT_EQ(appended_since(sets, J, version_of(sets, J)), 0u);
    EXPECT_EQ(sets.get(J), load_set(J).data);

    // A line edited after them: a view redraws its row, and adds the two.
    ASSERT_TRUE(commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        return change.replace(J, 4, {{"transaction_id", "TX-4"}, {"opis", "ispravka"}});
    }));
    EXPECT_FALSE(appended_since(sets, J, drawn));
    const auto changed = changed_since(sets, J, drawn);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->replaced, std::vector<std::size_t>{4});
    EXPECT_EQ(changed->size_before, sets.get(J).size() - 2);
    EXPECT_EQ(sets.get(J), load_set(J).data);
    EXPECT_EQ(load_set(J).data["TX-4"]["opis"], "ispravka");
    sets.replace(J, load_set(J).data);
    EXPECT_FALSE(changed_since(sets, J, drawn));
}

// Two desks edit two prices of one list at once, each changing its item
// where it holds the list: the second commit finds the list moved, reads
// it again and puts its item into the current list, so both edits stay.
TEST_F(CommitTest, TwoWorkstationsEditingItemsInPlaceKeepBothEdits) {
    constexpr DataSetId P = DataSetId::cenovnik;
    Json list = price_list();
    ASSERT_TRUE(save_set(P, list));
    SetsOwner first, second;
    first.load({P});
    second.load({P});
    const auto edit = [](std::size_t place, double cena) {
        return [place, cena](const LoadedSets& held) -> Result<Change> {
            Json item = held.get(P)[place];
            item["cena"] = cena;
            Change change;
            return change.replace(P, place, std::move(item));
        };
    };
    ASSERT_TRUE(commit(first, edit(2, 12.5)));
    int runs = 0;
    ASSERT_TRUE(commit(second, [&](const LoadedSets& held) {
        ++runs;
        return edit(7, 17.5)(held);
    }));
    EXPECT_EQ(runs, 2) << "computed again over the list as stored";
    const Json stored_list = load_set(P).data;
    EXPECT_EQ(stored_list[2]["cena"], 12.5);
    EXPECT_EQ(stored_list[7]["cena"], 17.5);
    EXPECT_EQ(second.get(P), stored_list);
    first.reload_changed();
    EXPECT_EQ(first.get(P), stored_list);
}

// A price taken from the price list into a note: the list is only read, but
// a note priced from a list another workstation changed is computed again.
TEST_F(CommitTest, ASetOnlyReadIsCheckedAtTheCommitLikeTheChangedOnes) {
    Json list = price_list(), notes = delivery_notes();
    ASSERT_TRUE(save_set(DataSetId::cenovnik, list));
    ASSERT_TRUE(save_set(DataSetId::otpremnice, notes));
    SetsOwner sets, other;
    sets.load({DataSetId::cenovnik, DataSetId::otpremnice});
    other.load({DataSetId::cenovnik});
    Json changed = other.get(DataSetId::cenovnik);
    changed[0]["cena"] = 555.0;
    ASSERT_TRUE(vlx::test::commit_set(other, DataSetId::cenovnik, std::move(changed)));
    const auto writes_before = read_set_mark(DataSetId::cenovnik)->writes;

    std::vector<double> prices;
    ASSERT_TRUE(commit(sets, [&](const LoadedSets& held) -> Result<Change> {
        const double price = held.get(DataSetId::cenovnik)[0]["cena"].get<double>();
        prices.push_back(price);
        Change change;
        change.append(DataSetId::otpremnice, Json::array({{{"broj_otpremnice", "OTP-X"}, {"cena", price}}}))
            .read(DataSetId::cenovnik);
        return change;
    }));
    EXPECT_EQ(prices, (std::vector<double>{100.0, 555.0}));
    EXPECT_EQ(load_set(DataSetId::otpremnice).data.back()["cena"], 555.0);
    EXPECT_EQ(read_set_mark(DataSetId::cenovnik)->writes, writes_before) << "a set only read is not written";
    EXPECT_EQ(sets.get(DataSetId::cenovnik), load_set(DataSetId::cenovnik).data);
}

TEST_F(CommitTest, SuccessiveCommitsOnOneHolderStayAsAWholeSaveLeavesThem) {
    SetsOwner sets, other;
    sets.load();
    other.load();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(commit(sets, receipt("00000" + std::to_string(i % 3), 1.5)));
        ASSERT_TRUE(commit(sets, [&](const LoadedSets& held) -> Result<Change> {
            Json list = held.get(DataSetId::cenovnik);
            if (i % 2 == 0)
                list.push_back({{"sifra", std::to_string(i)}, {"cena", i}});
            else
                list[0]["cena"] = i * 2;
            Change change;
            change.set(DataSetId::cenovnik, std::move(list));
            return change;
        }));
    }
    // The other workstation's change goes onto what the first one wrote.
    ASSERT_TRUE(commit(other, receipt("000001", 10)));
    const Json zalihe = load_set(DataSetId::zalihe).data;
    EXPECT_EQ(zalihe["000001"]["kolicina"], 11.5);
    const Json cenovnik = load_set(DataSetId::cenovnik).data;
    const StoredRows stock_rows = stored_rows(DataSetId::zalihe), price_rows = stored_rows(DataSetId::cenovnik);
    Json a = zalihe, b = cenovnik;
    ASSERT_TRUE(save_set(DataSetId::zalihe, a));
    ASSERT_TRUE(save_set(DataSetId::cenovnik, b));
    EXPECT_EQ(stock_rows.texts, stored_rows(DataSetId::zalihe).texts);
    EXPECT_EQ(price_rows.texts, stored_rows(DataSetId::cenovnik).texts);
    EXPECT_EQ(signature(load_set(DataSetId::cenovnik).data), signature(cenovnik));
}

// The connection keeps the marks it read; a write of another connection in
// between, even one that raises no write counter, is still seen at the
// commit, and the operation is computed again on what is stored.
TEST_F(CommitTest, AnotherConnectionsWriteBetweenTheReadAndTheCommitIsSeen) {
    SetsOwner a;
    a.load();
    ASSERT_EQ(a.reload_changed(), 0u);
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        db.exec(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Drugi"}'))");
    }
    int runs = 0;
    ASSERT_TRUE(commit(a, [&](const LoadedSets&) -> Result<Change> {
        ++runs;
        Change change;
        change.append(DataSetId::kupci, Json::array({Json{{"naziv", "Prvi"}}}));
        return change;
    }));
    EXPECT_EQ(runs, 2) << "computed again on the stored customers";
    const Json stored_now = load_set(DataSetId::kupci).data;
    EXPECT_EQ(stored_now, Json::array({Json{{"naziv", "Drugi"}}, Json{{"naziv", "Prvi"}}}));
    EXPECT_EQ(a.get(DataSetId::kupci), stored_now);
    EXPECT_EQ(a.reload_changed(), 0u) << "the commit's own marks hold";
}

// Many appends in a row, each a commit of its own, and then edits in place
// near the start and the end: every edit lands on its own row.
TEST_F(CommitTest, EditsAfterManyAppendsLandOnTheirOwnRows) {
    SetsOwner sets;
    sets.load();
    const auto append = [&](int from, int count) {
        return commit(sets, [from, count](const LoadedSets&) -> Result<Change> {
            Json more = Json::array();
            for (int i = from; i < from + count; ++i) more.push_back({{"sifra", std::to_string(i)}, {"cena", i}});
            Change change;
            change.append(DataSetId::cenovnik, std::move(more));
            return change;
        });
    };
    for (int round = 0; round < 6; ++round) ASSERT_TRUE(append(round * 1500, 1500)) << round;
    ASSERT_TRUE(commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        for (const std::size_t place : {std::size_t{3}, std::size_t{4500}, std::size_t{8999}})
            change.replace(DataSetId::cenovnik, place, Json{{"sifra", "izmenjen"}, {"cena", static_cast<int>(place)}});
        return change;
    }));
    const Json stored = load_set(DataSetId::cenovnik).data;
    ASSERT_EQ(stored.size(), 9000u);
    EXPECT_EQ(stored, sets.get(DataSetId::cenovnik));
    for (const std::size_t place : {std::size_t{3}, std::size_t{4500}, std::size_t{8999}})
        EXPECT_EQ(stored[place]["sifra"], "izmenjen") << place;
    EXPECT_EQ(stored[4499]["sifra"], "4499");
}

// The stock map is one row: changed entry by entry in place, its row is put
// together from what the last write left and each changed entry's text,
// and stays what one text of the whole map would be.
TEST_F(CommitTest, AOneRowMapChangedEntryByEntryStaysAsItsWholeText) {
    constexpr DataSetId Z = DataSetId::zalihe;
    Json map = stock();
    ASSERT_TRUE(save_set(Z, map));
    SetsOwner sets;
    sets.load({Z});
    const auto lot = [](const std::string& id, double kolicina) {
        return Json{{"kolicina", kolicina}, {"serije", Json::array({{{"id", id}, {"kolicina", kolicina}}})}};
    };
    struct Step {
        const char* behaviour;
        std::vector<std::pair<std::size_t, Json>> replaced;
        Json appended;
    };
    const std::vector<Step> steps = {
        {"the first entry longer", {{0, lot("L0-longer-than-it-was", 31.5)}}, Json()},
        {"the last entry shorter", {{9, {{"kolicina", 1}}}}, Json()},
        {"two entries side by side", {{3, lot("L3b", 2.0)}, {4, lot("L4b", 3.0)}}, Json()},
        {"an entry appended", {}, Json{{"600000", lot("N", 5.0)}}},
        {"the appended one and one before", {{10, lot("N-2", 6.0)}, {1, {{"kolicina", 0.0}}}}, Json()},
        {"an entry changed and two appended", {{5, lot("L5c", 7.25)}},
         Json{{"600001", lot("A", 1.0)}, {"600002", {{"kolicina", 2}}}}},
        {"the same entry again", {{5, lot("L5d", 7.5)}}, Json()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.behaviour);
        const std::int64_t row_before = stored_rows(Z).ids.front();
        ASSERT_TRUE(commit(sets, [&](const LoadedSets&) -> Result<Change> {
            Change change;
            for (const auto& [place, entry] : step.replaced) change.replace(Z, place, entry);
            if (!step.appended.is_null()) change.append(Z, step.appended);
            return change;
        }));
        const StoredRows rows = stored_rows(Z);
        ASSERT_EQ(rows.ids.size(), 1u);
        EXPECT_EQ(rows.texts.front(), to_stored_text(sets.get(Z)));
        EXPECT_EQ(load_set(Z).data, sets.get(Z));
        if (&step != &steps.front()) {
            EXPECT_EQ(rows.ids.front(), row_before) << "its one row updated";
        }
    }
}

// A list's entry changed commit after commit (a bank account given a new
// balance and one more transaction at each posting) is written from the
// text of its last write: whatever changed in it, its row is exactly the
// text a whole save makes of it, and another workstation's write of the row
// between two changes is kept.
TEST_F(CommitTest, AListEntryChangedAgainAndAgainStaysAsItsWholeText) {
    constexpr DataSetId B = DataSetId::bankovni_racuni;
    const auto account = [](const std::string& broj) {
        return Json{{"broj", broj}, {"stanje", 0.0}, {"valuta", "RSD"}, {"transakcije", Json::array()}};
    };
    Json accounts = Json::array({account("1"), account("2"), account("3")});
    ASSERT_TRUE(save_set(B, accounts));
    SetsOwner sets;
    sets.load({B});
    const auto entry = [](double iznos, const std::string& opis) {
        return Json{{"datum", "2026-03-14 09:30:05"}, {"opis", opis}, {"iznos", iznos}, {"stanje_nakon", iznos}};
    };
    const auto posting = [&](double stanje, const std::string& opis) {
        return EntryAmend{.place = 1,
                          .members = Json{{"stanje", stanje}},
                          .list = "transakcije",
                          .items = Json::array({entry(stanje, opis)})};
    };
    struct Step {
        const char* behaviour;
        std::function<void(Json&)> change;  // of the second account
        bool elsewhere = false;             // made by another workstation
        std::vector<EntryAmend> amends = {};  // instead of `change`
    };
    const std::vector<Step> steps = {
        {"the first transaction into an empty list",
         [&](Json& a) {
             a["stanje"] = 10.5;
             a["transakcije"].push_back(entry(10.5, "Prihod: kutije"));
         }},
        {"one more, its text holding what the scan must pass over",
         [&](Json& a) {
             a["stanje"] = 3.0;
             a["transakcije"].push_back(entry(-7.5, R"(Rashod: "karton" [5, 6] {x}, \ kraj)"));
         }},
        {"two at once, the balance as it was", [&](Json& a) {
             a["transakcije"].push_back(entry(1, "a, b"));
             a["transakcije"].push_back(entry(-1, "ü \t 中文"));
         }},
        {"an earlier transaction changed", [&](Json& a) { a["transakcije"][0]["opis"] = "Prihod: folija"; }},
        {"another workstation appends to the row", [&](Json& a) { a["transakcije"].push_back(entry(2, "tamo")); },
         true},
        {"one more after it", [&](Json& a) { a["transakcije"].push_back(entry(4, "ovde")); }},
        {"amended: a new balance and one more transaction", nullptr, false, {posting(6, "amend [1]")}},
        {"amended twice in one change", nullptr, false, {posting(7, "prvi"), posting(8, "drugi \"x\"")}},
        {"another workstation amends the row", nullptr, true, {posting(9, "tamo")}},
        {"amended after it", nullptr, false, {posting(10, "ovde")}},
        {"amended with a member it does not hold", nullptr, false,
         {EntryAmend{.place = 1, .members = Json{{"napomena", "nova"}}, .list = "transakcije"}}},
        {"a member added", [&](Json& a) { a["allow_negative_balance"] = false; }},
        {"the list emptied", [&](Json& a) { a["transakcije"] = Json::array(); }},
        {"and filled again", [&](Json& a) { a["transakcije"].push_back(entry(5, "opet")); }},
        {"a balance grown to an integer", [&](Json& a) { a["stanje"] = 12; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.behaviour);
        const auto changed = [&](const LoadedSets& held) -> Result<Change> {
            Change change;
            for (const EntryAmend& amend : step.amends) change.amend(B, amend);
            if (!step.change) return change;
            Json a = held.get(B)[1];
            step.change(a);
            change.replace(B, 1, std::move(a));
            return change;
        };
        if (step.elsewhere) {
            SetsOwner other;
            other.load({B});
            ASSERT_TRUE(commit(other, changed));
            continue;
        }
        // What the amends leave, worked out on the entry as stored now.
        Json amended = load_set(B).data[1];
        for (const EntryAmend& amend : step.amends) amend.apply_to(amended);
        ASSERT_TRUE(commit(sets, changed));
        if (!step.change) {
            EXPECT_EQ(sets.get(B)[1], amended);
        }
        const StoredRows rows = stored_rows(B);
        ASSERT_EQ(rows.texts.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows.texts[i], to_stored_text(sets.get(B)[i])) << i;
        EXPECT_EQ(load_set(B).data, sets.get(B));
    }
    const Json held = sets.get(B)[1];
    EXPECT_EQ(held["transakcije"].size(), 1u);
    EXPECT_EQ(held["stanje"], 12);
    EXPECT_EQ(held["allow_negative_balance"], false);
    EXPECT_EQ(held["napomena"], "nova");
    EXPECT_EQ(sets.get(B)[0], account("1")) << "the other rows as they were";
}

// The first receipt after the stock map was read (at start, or again after
// another workstation wrote it): the store knows no text of its one row
// yet and writes the row whole, but the held map takes the changed entry
// where it is, as every later receipt does. It is not copied, the entries
// that stay do not move, and a view drawn before redraws that entry alone.
TEST_F(CommitTest, TheFirstReceiptAfterAReadOfTheStockMapChangesItsEntryWhereItIs) {
    constexpr DataSetId Z = DataSetId::zalihe;
    Json map = stock();
    ASSERT_TRUE(save_set(Z, map));
    SetsOwner sets;
    sets.load({Z});
    const auto receipt_at = [](std::size_t place, double kolicina) {
        return [place, kolicina](const LoadedSets&) -> Result<Change> {
            Change change;
            return change.replace(Z, place, {{"kolicina", kolicina}, {"serije", Json::array()}});
        };
    };
    for (const char* read : {"at start", "again after another workstation wrote"}) {
        SCOPED_TRACE(read);
        const Json* first = &sets.get(Z).begin().value();
        const std::uint64_t drawn = version_of(sets, Z);
        ASSERT_TRUE(commit(sets, receipt_at(3, 35.0)));
        EXPECT_EQ(&sets.get(Z).begin().value(), first) << "not copied or moved";
        const auto changed = changed_since(sets, Z, drawn);
        ASSERT_TRUE(changed) << "a view drawn before redraws only the entry";
        EXPECT_EQ(changed->replaced, std::vector<std::size_t>{3});
        EXPECT_EQ(sets.get(Z), load_set(Z).data);
        EXPECT_EQ(stored_rows(Z).texts, std::vector<std::string>{to_stored_text(sets.get(Z))});

        // Another workstation's receipt: rows this store did not write.
        Json elsewhere = load_set(Z).data;
        elsewhere["500005"]["kolicina"] = 12.0;
        ASSERT_TRUE(save_set(Z, elsewhere));
        ASSERT_EQ(sets.reload_changed(), 1u);
    }
}

// Entries appended one at a time, as notes and postings come: the held
// entries move to a larger place now and then, not at every append.
TEST_F(CommitTest, AppendsOneAtATimeMoveTheHeldEntriesOnlyNowAndThen) {
    struct Case {
        const char* behaviour;
        DataSetId id;
        std::function<Json(int)> entry;
        std::function<const void*(const Json&)> first;
    };
    const std::vector<Case> cases = {
        {"a list", DataSetId::cenovnik, [](int i) { return Json::array({{{"sifra", std::to_string(i)}}}); },
         [](const Json& v) -> const void* { return &v[0]; }},
        {"a keyed map", DataSetId::accounting_knjizenja,
         [](int i) {
             const std::string id = "TX-" + std::to_string(i);
             return Json{{id, {{"transaction_id", id}}}};
         },
         [](const Json& v) -> const void* { return &*v.get_ref<const Json::object_t&>().begin(); }},
    };
    for (const Case& c : cases) {
        SetsOwner sets;
        sets.load({c.id});
        const auto append = [&](int i) {
            return commit(sets, [&](const LoadedSets&) -> Result<Change> {
                Change change;
                return change.append(c.id, c.entry(i));
            });
        };
        ASSERT_TRUE(append(0)) << c.behaviour;
        int moves = 0;
        for (int i = 1; i <= 40; ++i) {
            const void* before = c.first(sets.get(c.id));
            ASSERT_TRUE(append(i)) << c.behaviour;
            if (c.first(sets.get(c.id)) != before) ++moves;
        }
        EXPECT_LE(moves, 12) << c.behaviour << ": not moved at every one of the 40";
        EXPECT_EQ(sets.get(c.id), stored(c.id)) << c.behaviour;
    }
}

// The entry at `place` of a held list or map.
const Json& entry_of(const Json& set, std::size_t place) {
    return set.is_array() ? set[place] : member_at(set, place).second;
}

// An append of nothing gives the set no entry: none of its rows is written,
// so it keeps its rows and its mark, no other workstation reads it again,
// and the held set stays as it was, at the same version; the operation's
// log entry is stored all the same. The stock map is one large row: writing
// it again for nothing would send every workstation to read it again.
TEST_F(CommitTest, AnAppendOfNothingWritesNothingOfTheSet) {
    struct Case {
        const char* layout;
        DataSetId id;
        Json base;
        Json nothing;
    };
    const std::vector<Case> cases = {
        {"list", DataSetId::cenovnik, price_list(), Json::array()},
        {"documents", DataSetId::otpremnice, delivery_notes(), Json::array()},
        {"keyed map", DataSetId::accounting_knjizenja, journal(), Json::object()},
        {"one-row map", DataSetId::zalihe, stock(), Json::object()},
    };
    for (const auto& c : cases)
        for (const bool after_own_write : {false, true}) {
            SCOPED_TRACE(std::string(c.layout) + (after_own_write ? ", after a write of its own" : ", after a load"));
            Json base = c.base;
            ASSERT_TRUE(save_set(c.id, base));
            SetsOwner sets, other;
            sets.load({c.id});
            if (after_own_write) {
                ASSERT_TRUE(commit(sets, [&](const LoadedSets& held) -> Result<Change> {
                    Json first = entry_of(held.get(c.id), 0);
                    first["opis"] = "izmena";
                    Change change;
                    return change.replace(c.id, 0, std::move(first));
                }));
            }
            other.load({c.id});
            const Json held_before = sets.get(c.id);
            const std::uint64_t version = version_of(sets, c.id);
            const StoredRows rows = stored_rows(c.id);
            const auto mark = read_set_mark(c.id);
            const std::size_t logs = log_size();

            ASSERT_TRUE(commit(sets, [&](const LoadedSets&) -> Result<Change> {
                Change change;
                return change.append(c.id, c.nothing).log({"Izmena", "bez stavki", Json::object()});
            }));
            const StoredRows rows_after = stored_rows(c.id);
            EXPECT_EQ(rows_after.ids, rows.ids);
            EXPECT_EQ(rows_after.texts, rows.texts);
            EXPECT_EQ(read_set_mark(c.id), mark);
            EXPECT_EQ(other.reload_changed(), 0u) << "nothing for another workstation to read";
            EXPECT_EQ(sets.get(c.id), held_before);
            EXPECT_EQ(version_of(sets, c.id), version);
            EXPECT_EQ(log_size(), logs + 1);
            EXPECT_EQ(sets.reload_changed(), 0u);

            // Its mark is still checked: computed from a set another
            // workstation changed since, the operation is computed again.
            ASSERT_TRUE(commit(other, [&](const LoadedSets& held) -> Result<Change> {
                Json first = entry_of(held.get(c.id), 0);
                first["opis"] = "druga stanica";
                Change change;
                return change.replace(c.id, 0, std::move(first));
            }));
            int runs = 0;
            ASSERT_TRUE(commit(sets, [&](const LoadedSets&) -> Result<Change> {
                ++runs;
                Change change;
                return change.append(c.id, c.nothing);
            }));
            EXPECT_EQ(runs, 2);
            EXPECT_EQ(sets.get(c.id), load_set(c.id).data);
        }
}

// One change that gives an entry a new value twice, another entry a new
// value and appends one, on each layout (amounts as text and whole numbers,
// lines as text, map entries without their key field or not records at
// all) and on each path of the commit: rows the store read with the set,
// rows it wrote itself, rows it does not know (the store opened again on
// the same file: every mark holds, so the set is written whole), and a set
// another workstation changed meanwhile (computed again on the set as
// stored). The held set is then what a load returns, down to whole numbers
// against decimals, and an index and a view drawn before find every entry.
TEST_F(CommitTest, EntriesChangedInOneCommitAreHeldAsALoadReturnsThemOnEveryPath) {
    const auto lot = [](const std::string& id, Json kolicina) {
        return Json{{"kolicina", kolicina}, {"serije", Json::array({{{"id", id}, {"kolicina", kolicina}}})}};
    };
    struct Layout {
        const char* name;
        DataSetId id;
        Json base;
        std::vector<std::pair<std::size_t, Json>> replaced;  // in this order
        Json appended;
        SetIndex::TextOf text_of;  // what a page finds the entries by
    };
    const auto field = [](const char* name) -> SetIndex::TextOf {
        return [name](std::string_view, const Json& entry) -> std::optional<std::string> {
            if (!entry.is_object() || !entry.contains(name)) return std::nullopt;
            return entry[name].dump();
        };
    };
    const SetIndex::TextOf by_key = [](std::string_view key, const Json&) { return std::string(key); };
    const std::vector<Layout> layouts = {
        {"list",
         DataSetId::cenovnik,
         price_list(),
         {{2, {{"sifra", "000002"}, {"cena", 5}}}, {6, {{"sifra", "000006"}, {"cena", "1,5"}}},
          {2, {{"sifra", "novi"}, {"cena", "9,5"}, {"kolicina", 3}}}},
         Json::array({{{"sifra", "000010"}, {"cena", 7}, {"kolicina", "2"}}}),
         field("sifra")},
        {"documents",
         DataSetId::otpremnice,
         delivery_notes(),
         {{1, {{"broj_otpremnice", "OTP-1"}, {"stavke", Json::array()}}}, {4, {{"broj_otpremnice", "OTP-4"}, {"stavke", 5}}},
          {1, {{"broj_otpremnice", "OTP-1b"}, {"stavke", "[{\"sifra\": \"1\", \"kolicina\": 2}]"}, {"kolicina", 4}}}},
         Json::array({{{"broj_otpremnice", "OTP-10"}, {"stavke", "[]"}, {"cena", "3,25"}}}),
         field("broj_otpremnice")},
        {"keyed map",
         DataSetId::accounting_knjizenja,
         journal(),
         {{2, {{"transaction_id", "TX-2"}, {"datum", "2025-04-01"}}}, {5, 7}, {2, {{"datum", "2025-04-02"}, {"iznos", 3}}}},
         Json{{"TX-10", {{"datum", "2025-04-03"}}}, {"TX-11", {{"transaction_id", "TX-11"}, {"iznos", 1.5}}}},
         by_key},
        {"one-row map",
         DataSetId::zalihe,
         stock(),
         {{2, lot("L2b", 31)}, {7, {{"kolicina", 0}}}, {2, lot("L2c", 32.5)}},
         Json{{"600000", lot("N", 5)}},
         by_key},
    };
    enum class Path { after_load, after_own_write, rows_unknown, moved_elsewhere };
    const std::vector<std::pair<Path, const char*>> paths = {
        {Path::after_load, "rows read with the set"},
        {Path::after_own_write, "rows it wrote itself"},
        {Path::rows_unknown, "rows it does not know"},
        {Path::moved_elsewhere, "set changed on another workstation meanwhile"},
    };
    for (const Layout& l : layouts)
        for (const auto& [path, path_name] : paths) {
            SCOPED_TRACE(std::string(l.name) + ", " + path_name);
            Json base = l.base;
            ASSERT_TRUE(save_set(l.id, base));
            SetsOwner sets, other;
            sets.load({l.id});
            other.load({l.id});
            if (path == Path::after_own_write) {
                ASSERT_TRUE(commit(sets, [&](const LoadedSets& held) -> Result<Change> {
                    Json first = entry_of(held.get(l.id), 0);
                    first["opis"] = "izmena";
                    Change change;
                    return change.replace(l.id, 0, std::move(first));
                }));
            }
            if (path == Path::rows_unknown) reset_storage();
            if (path == Path::moved_elsewhere) {
                ASSERT_TRUE(commit(other, [&](const LoadedSets& held) -> Result<Change> {
                    const std::size_t last = held.get(l.id).size() - 1;
                    Json entry = entry_of(held.get(l.id), last);
                    entry["opis"] = "druga stanica";
                    Change change;
                    return change.replace(l.id, last, std::move(entry));
                }));
            }
            const std::uint64_t drawn = version_of(sets, l.id);
            const Json before = sets.get(l.id), stored_before = load_set(l.id).data;
            index_of(sets, l.id, "probe", l.text_of);

            Change change;
            for (const auto& [place, entry] : l.replaced) change.replace(l.id, place, entry);
            change.append(l.id, l.appended);
            int runs = 0;
            ASSERT_TRUE(commit(sets, [&](const LoadedSets&) -> Result<Change> {
                ++runs;
                return change;
            }));
            EXPECT_EQ(runs, path == Path::moved_elsewhere ? 2 : 1);
            SetsOwner fresh;
            fresh.load({l.id});
            const Json& held = sets.get(l.id);
            // A dump tells a whole number from a decimal, which == does not.
            EXPECT_EQ(held.dump(), fresh.get(l.id).dump()) << "what the owner holds is what a load returns";
            EXPECT_EQ(held.size(), l.base.size() + l.appended.size());
            EXPECT_EQ(sets.reload_changed(), 0u) << "held at the commit's own mark";

            const SetIndex& index = index_of(sets, l.id, "probe", l.text_of);
            for (std::size_t i = 0; i < held.size(); ++i) {
                const std::string key = held.is_object() ? member_at(held, i).first : "";
                if (const auto text = l.text_of(key, entry_of(held, i))) {
                    const auto places = index.places(held, *text);
                    EXPECT_NE(std::find(places.begin(), places.end(), i), places.end()) << *text << " at " << i;
                }
                if (held.is_object()) {
                    EXPECT_EQ(place_of_key(sets, l.id, key), i) << key;
                }
            }
            // A view drawn before redraws the entries named and adds the
            // new ones; every other entry is as it drew it.
            if (const auto changed = changed_since(sets, l.id, drawn)) {
                EXPECT_EQ(changed->size_before, before.size());
                for (std::size_t i = 0; i < before.size(); ++i)
                    if (std::find(changed->replaced.begin(), changed->replaced.end(), i) == changed->replaced.end()) {
                        EXPECT_EQ(entry_of(held, i).dump(), entry_of(before, i).dump()) << "entry " << i;
                    }
            }
            // Stored as a whole save of the changed set stores it.
            Json whole = change.applied_to(l.id, stored_before);
            ASSERT_TRUE(save_set(l.id, whole));
            EXPECT_EQ(load_set(l.id).data.dump(), held.dump()) << "as a whole save leaves it";
        }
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
            SetsOwner sets;
            sets.load({DataSetId::zalihe, DataSetId::otpremnice});
            const bool ok = static_cast<bool>(commit(sets, issue_with_note("000001", 4, "OTP-0001")));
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
