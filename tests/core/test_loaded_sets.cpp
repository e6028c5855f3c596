// The owner of the loaded sets: what a save leaves behind, and which sets a
// refresh reads again after writes on this or another connection.
#include "core/loaded_sets.h"
#include "core/sets_owner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::core {
namespace {

// What a page is handed of the owner cannot read the store nor hold what was
// not stored, by any one of the members that do: only the owner's holder can.
template <class Sets>
constexpr bool reaches_reading[] = {
    requires(Sets& s, const std::vector<DataSetId>& ids) { s.load(ids); },
    requires(Sets& s, const std::vector<DataSetId>& ids) { s.load_changed(ids); },
    requires(Sets& s, const std::vector<DataSetId>& ids) { s.load_in_background(ids); },
    requires(Sets& s) { s.reload_changed(); },
    requires(Sets& s) { s.load_changed_rows(DataSetId::logovi); },
    requires(Sets& s) { s.replace(DataSetId::zalihe, Json::object()); },
    requires(Sets& s) { s.set_context(Context()); },
};
static_assert(std::ranges::all_of(reaches_reading<SetsOwner>, std::identity{}));
static_assert(std::ranges::none_of(reaches_reading<LoadedSets>, std::identity{}));

class LoadedSetsTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        storage();  // tables exist, as after start-up
    }
    // Another workstation writes straight into the file.
    // Another workstation's write: like the program's own, it waits for a
    // reader still holding the file (a read in the background) to finish.
    static void exec_elsewhere(const std::string& sql) {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, 5000);
        db.exec(sql);
    }
};

// Nor does a page make an owner of its own to read through: the owner that
// reads is held by the window alone.
TEST(SetsOwner, NoSourceOutsideTheCoreAndTheWindowHoldsOne) {
    const char* root = std::getenv("VELMORA_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "VELMORA_SOURCE_DIR is not set";
    const std::filesystem::path src = std::filesystem::path(root) / "src";
    std::vector<std::string> holders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const auto area = *std::filesystem::relative(entry.path(), src).begin();
        if (area == "core" || area == "app") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("SetsOwner") != std::string::npos || text.find("sets_owner.h") != std::string::npos)
            holders.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    EXPECT_TRUE(holders.empty()) << ::testing::PrintToString(holders);
}

TEST_F(LoadedSetsTest, SaveHoldsWhatALoadReturns) {
    SetsOwner sets;
    sets.load();
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::cenovnik, Json::array({Json{{"naziv", "Kutija"}, {"cena", "12.5"}, {"kolicina", 3}}})));
    EXPECT_EQ(sets.get(DataSetId::cenovnik), load_data("cenovnik"));
    EXPECT_TRUE(sets.get(DataSetId::cenovnik)[0]["cena"].is_number_float());

    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::zalihe, Json{{"000123", {{"kolicina", 4.0}}}}));
    EXPECT_EQ(sets.get(DataSetId::zalihe), load_data("zalihe"));

    // Our own saves carry their mark: nothing is read again.
    EXPECT_EQ(sets.reload_changed(), 0u);
}

// Counting a set's rows walks its whole table: a commit takes the marks its
// connection kept, so a click costs no walk over the sets it checks, however
// large they are, until another connection writes. (The load reads on
// connections of its own, so the first check of each set on the
// connection that commits counts it once.)
TEST_F(LoadedSetsTest, CommitsAfterTheFirstCountNoSetsRows) {
    SetsOwner sets;
    sets.load();
    // A commit with its log entry, as every operation makes it; and the
    // log's other two writes: a batch of entries, and one entry alone.
    const auto logged = [&](DataSetId id, const char* naziv) {
        return commit(sets, [&](const LoadedSets&) -> Result<Change> {
            Change change;
            change.set(id, Json::array({Json{{"naziv", naziv}}}));
            change.logs.push_back({"Izmena", naziv});
            return change;
        });
    };
    const auto append_alone = [] {
        std::string error;
        const bool stored = storage().append_record(
                json_file_name(DataSetId::logovi),
                [](std::size_t count) { return log_record("Sistem", "Osveženo", Json::object(), count); },
                MAX_LOG_ENTRIES, &error);
        return stored ? testing::AssertionSuccess() : testing::AssertionFailure() << error;
    };
    ASSERT_TRUE(logged(DataSetId::kupci, "Kupac A"));
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::cenovnik, Json::array({Json{{"naziv", "Kutija"}}})));
    ASSERT_TRUE(append_alone());
    EXPECT_EQ(sets.reload_changed(), 0u);
    const std::uint64_t counted = rows::marks_counted();
    ASSERT_TRUE(logged(DataSetId::kupci, "Kupac B"));
    ASSERT_TRUE(append_alone());
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::cenovnik, Json::array({Json{{"naziv", "Kutija 1"}}})));
    ASSERT_TRUE(store_log_entries({{"Sistem", "Osveženo"}}).ok);
    ASSERT_TRUE(logged(DataSetId::cenovnik, "Kutija 2"));
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::kupci, Json::array({Json{{"naziv", "Kupac C"}}})));
    EXPECT_EQ(rows::marks_counted(), counted);
    EXPECT_EQ(sets.reload_changed(), 0u);
    EXPECT_EQ(rows::marks_counted(), counted);

    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Kupac D"}'))");
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::cenovnik, Json::array({Json{{"naziv", "Kutija 3"}}})));
    EXPECT_GT(rows::marks_counted(), counted);
}

// The marks a connection keeps across its own log writes never hide
// another workstation's commit: the change is computed again from what that
// workstation stored, and both customers stay.
TEST_F(LoadedSetsTest, AnotherDesksCommitIsSeenAcrossOurOwnLogWrites) {
    SetsOwner sets;
    sets.load();
    const auto add_customer = [&](const char* naziv) {
        return commit(sets, [&](const LoadedSets& held) -> Result<Change> {
            Json kupci = held.get(DataSetId::kupci);
            kupci.push_back(Json{{"naziv", naziv}});
            Change change;
            change.set(DataSetId::kupci, std::move(kupci));
            change.logs.push_back({"Dodavanje", naziv});
            return change;
        });
    };
    ASSERT_TRUE(add_customer("Kupac A"));
    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Kupac B"}'))");
    std::string error;
    ASSERT_TRUE(storage().append_record(
            json_file_name(DataSetId::logovi),
            [](std::size_t count) { return log_record("Sistem", "Osveženo", Json::object(), count); },
            MAX_LOG_ENTRIES, &error))
            << error;
    ASSERT_TRUE(store_log_entries({{"Sistem", "Osveženo"}}).ok);
    ASSERT_TRUE(add_customer("Kupac C"));

    const Json expected = Json::array({Json{{"naziv", "Kupac A"}}, Json{{"naziv", "Kupac B"}}, Json{{"naziv", "Kupac C"}}});
    EXPECT_EQ(load_data("kupci"), expected);
    EXPECT_EQ(sets.get(DataSetId::kupci), expected);
}

TEST_F(LoadedSetsTest, RefreshReadsOnlyWhatAnotherConnectionWrote) {
    SetsOwner sets;
    sets.load();
    const auto kupci_version = version_of(sets, DataSetId::kupci);
    const auto cenovnik_version = version_of(sets, DataSetId::cenovnik);
    EXPECT_EQ(sets.reload_changed(), 0u);

    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Kupac A"}'))");
    EXPECT_EQ(sets.reload_changed(), 1u);
    EXPECT_EQ(sets.get(DataSetId::kupci), Json::array({Json{{"naziv", "Kupac A"}}}));
    EXPECT_GT(version_of(sets, DataSetId::kupci), kupci_version);
    EXPECT_EQ(version_of(sets, DataSetId::cenovnik), cenovnik_version);

    // A deletion adds no id; the row count tells.
    exec_elsewhere("DELETE FROM kupci");
    EXPECT_EQ(sets.reload_changed(), 1u);
    EXPECT_EQ(sets.get(DataSetId::kupci), Json::array());

    // A whole-set save elsewhere of the same number of rows: new ids.
    ASSERT_TRUE(save_data(Json::array({Json{{"naziv", "B"}}}), "kupci"));
    ASSERT_TRUE(save_data(Json::array({Json{{"naziv", "C"}}}), "kupci"));
    EXPECT_EQ(sets.reload_changed(), 1u);
    EXPECT_EQ(sets.get(DataSetId::kupci)[0]["naziv"], "C");
}

// The reload of work that shows its progress (after a restore) reads what
// the plain one reads, and tells the sets read from none to all.
TEST_F(LoadedSetsTest, AReloadThatTellsItsProgressReadsWhatThePlainOneReads) {
    SetsOwner sets;
    sets.load();
    std::vector<std::pair<std::size_t, std::size_t>> told;
    const Progress recorder = [&](std::size_t done, std::size_t total) {
        told.emplace_back(done, total);
        return true;
    };
    EXPECT_EQ(sets.reload_changed(recorder), 0u);

    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Kupac A"}'))");
    exec_elsewhere(R"(INSERT INTO cenovnik (json) VALUES ('{"naziv": "Kutija"}'))");
    told.clear();
    EXPECT_EQ(sets.reload_changed(recorder), 2u);
    EXPECT_EQ(sets.get(DataSetId::kupci), Json::array({Json{{"naziv", "Kupac A"}}}));
    EXPECT_EQ(sets.get(DataSetId::cenovnik), load_data("cenovnik"));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().first, 0u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back().first, told.back().second) << "every held set looked at";
    EXPECT_EQ(sets.reload_changed(), 0u) << "what it read carries its mark";
}

TEST_F(LoadedSetsTest, DroppedMarksMakeEverySetReadAgain) {
    SetsOwner sets;
    sets.load();
    drop_set_marks();
    EXPECT_EQ(sets.reload_changed(), BUSINESS_SETS.size());
    EXPECT_EQ(sets.reload_changed(), 0u);
}

TEST_F(LoadedSetsTest, OpeningTheSameFileAgainKeepsEveryMarkAndAnotherFileKeepsNone) {
    SetsOwner sets;
    sets.load();
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::kupci, Json::array({Json{{"naziv", "Kupac A"}}})));
    // The connections closed and opened again, and a new store, on the same file.
    close_store_connections();
    EXPECT_EQ(sets.reload_changed(), 0u);
    reset_storage();
    EXPECT_EQ(sets.reload_changed(), 0u);

    // A copy of the same file renamed over it is another file: every mark
    // held is dropped, though each still matches what the copy holds.
    std::filesystem::copy_file("velmora.db", "copy.db");
    std::filesystem::rename("copy.db", "velmora.db");
    EXPECT_EQ(sets.reload_changed(), BUSINESS_SETS.size());
    EXPECT_EQ(sets.reload_changed(), 0u);
}

TEST_F(LoadedSetsTest, FailedSaveIsAFailureAndKeepsWhatWasHeld) {
    SetsOwner sets;
    sets.load();
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::kupci, Json::array({Json{{"naziv", "Kupac A"}}})));
    const Status failed =
        vlx::test::commit_set(sets, DataSetId::kupci, Json::array({Json{{"naziv", "X"}, {"saldo", std::numeric_limits<double>::quiet_NaN()}}}));
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().text().empty());
    EXPECT_EQ(sets.get(DataSetId::kupci)[0]["naziv"], "Kupac A");
    EXPECT_EQ(load_data("kupci")[0]["naziv"], "Kupac A");
}

TEST_F(LoadedSetsTest, WriteBackOfTheSameValueSavesNothing) {
    SetsOwner sets;
    sets.load();
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::zalihe, Json{{"000001", {{"kolicina", 2.0}}}}));
    // The set's write counter moves with every write.
    const auto writes = [] { return read_set_mark(DataSetId::zalihe).value_or(SetMark{}).writes; };
    const auto before = writes();
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::zalihe, Json{{"000001", {{"kolicina", 2.0}}}}));
    EXPECT_EQ(writes(), before);
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::zalihe, Json{{"000001", {{"kolicina", 3.0}}}}));
    EXPECT_GT(writes(), before);
}

TEST_F(LoadedSetsTest, UnreadableSetIsHeldEmptyAndReadAgain) {
    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{not json'))");
    SetsOwner sets;
    sets.load();
    EXPECT_FALSE(sets.read_ok(DataSetId::kupci));
    EXPECT_EQ(sets.get(DataSetId::kupci), Json::array());
    exec_elsewhere("DELETE FROM kupci");
    EXPECT_GE(sets.reload_changed(), 1u);
    EXPECT_TRUE(sets.read_ok(DataSetId::kupci));
}

TEST_F(LoadedSetsTest, SetVersionsTellWhetherAWatchedSetWasReplaced) {
    SetsOwner sets;
    sets.load();
    SetVersions choices({DataSetId::cenovnik, DataSetId::kupci});
    EXPECT_TRUE(choices.moved(sets));
    EXPECT_FALSE(choices.moved(sets));

    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::zalihe, Json{{"000123", {{"kolicina", 4.0}}}}));
    EXPECT_FALSE(choices.moved(sets));
    ASSERT_TRUE(vlx::test::commit_set(sets, DataSetId::kupci, Json::array({Json{{"naziv", "Kupac A"}}})));
    EXPECT_TRUE(choices.moved(sets));
    EXPECT_FALSE(choices.moved(sets));

    choices.forget();
    EXPECT_TRUE(choices.moved(sets));
}

TEST_F(LoadedSetsTest, LoadChangedReadsOnlyWhatIsNotHeldOrWasWrittenSince) {
    SetsOwner sets;
    EXPECT_EQ(sets.load_changed({DataSetId::kupci, DataSetId::cenovnik}), 2u);
    const auto version = version_of(sets, DataSetId::kupci);
    EXPECT_EQ(sets.load_changed({DataSetId::kupci}), 0u);
    EXPECT_EQ(version_of(sets, DataSetId::kupci), version);

    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Kupac B"}'))");
    EXPECT_EQ(sets.load_changed({DataSetId::kupci, DataSetId::cenovnik}), 1u);
    EXPECT_EQ(sets.get(DataSetId::kupci), load_data("kupci"));
}

TEST_F(LoadedSetsTest, HeldCopyIsTakenAgainOnlyAfterAReadableReplacement) {
    SetsOwner sets;
    HeldCopy kupci(DataSetId::kupci);
    EXPECT_EQ(kupci.get(), Json::array()) << "the empty shape before any read";
    EXPECT_FALSE(kupci.take(sets)) << "nothing held yet";

    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Kupac A"}'))");
    sets.load({DataSetId::kupci});
    EXPECT_TRUE(kupci.take(sets));
    EXPECT_FALSE(kupci.take(sets));
    const Json a = Json::array({Json{{"naziv", "Kupac A"}}});
    EXPECT_EQ(kupci.get(), a);

    // A set that could not be read leaves the copy as it was.
    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{not json'))");
    sets.reload_changed();
    ASSERT_FALSE(sets.read_ok(DataSetId::kupci));
    EXPECT_FALSE(kupci.take(sets));
    EXPECT_EQ(kupci.get(), a);
}

// What an index finds against what a walk over the held set finds, for
// each text asked: the index may name more places, never fewer.
std::vector<std::size_t> walked(const Json& set, const std::string& text) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].is_object() && text_of(set[i], "sifra") == text) out.push_back(i);
    return out;
}
std::vector<std::size_t> found(const LoadedSets& sets, const std::string& text) {
    static const SetIndex::TextOf by_code = [](std::string_view, const Json& e) -> std::optional<std::string> {
        if (!e.is_object()) return std::nullopt;
        return text_of(e, "sifra");
    };
    const Json& set = sets.get(DataSetId::kupci);
    std::vector<std::size_t> out;
    for (const std::size_t place : index_of(sets, DataSetId::kupci, "sifra", by_code).places(set, text))
        if (text_of(set[place], "sifra") == text) out.push_back(place);
    return out;
}

TEST_F(LoadedSetsTest, AnIndexFindsWhatAWalkFindsWhateverChangedTheHeldSet) {
    Json kupci = Json::array({Json{{"sifra", "K1"}}, Json{{"sifra", 7}}, Json{{"naziv", "bez sifre"}},
                              Json{{"sifra", "K1"}}, Json{{"sifra", "K2"}}});
    ASSERT_TRUE(save_set(DataSetId::kupci, kupci));
    SetsOwner sets;
    sets.load();
    const auto agree = [&](const char* after) {
        for (const std::string text : {"K1", "K2", "K3", "7", ""})
            EXPECT_EQ(found(sets, text), walked(sets.get(DataSetId::kupci), text)) << text << " after " << after;
    };
    agree("the first read");

    // In place: one code changed, one customer added.
    ASSERT_TRUE(commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.replace(DataSetId::kupci, 0, Json{{"sifra", "K3"}});
        change.append(DataSetId::kupci, Json::array({Json{{"sifra", "K2"}}}));
        return change;
    }));
    agree("a change in place");

    // A change in place that the store refuses comes out again.
    exec_elsewhere("CREATE TRIGGER refuse BEFORE UPDATE ON kupci BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.replace(DataSetId::kupci, 3, Json{{"sifra", "K9"}});
        change.append(DataSetId::kupci, Json::array({Json{{"sifra", "K9"}}}));
        return change;
    }));
    agree("a refused change");
    EXPECT_TRUE(found(sets, "K9").empty());
    exec_elsewhere("DROP TRIGGER refuse");

    // Read again after another workstation's write, and set whole.
    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"sifra": "K1"}'))");
    sets.reload_changed();  // every set: the triggers changed the schema
    EXPECT_EQ(sets.get(DataSetId::kupci).size(), 7u);
    agree("a read of another workstation's write");
    ASSERT_TRUE(commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.set(DataSetId::kupci, Json::array({Json{{"sifra", "K2"}}, Json{{"sifra", "K1"}}}));
        return change;
    }));
    agree("a whole set");

    // A map's keys, also after members were added in place.
    Json zalihe{{"000001", {{"kolicina", 1.0}}}};
    ASSERT_TRUE(save_set(DataSetId::zalihe, zalihe));
    sets.load({DataSetId::zalihe});
    EXPECT_TRUE(has_key(sets, DataSetId::zalihe, "000001"));
    ASSERT_TRUE(commit(sets, [](const LoadedSets&) -> Result<Change> {
        Change change;
        change.append(DataSetId::zalihe, Json{{"000002", {{"kolicina", 2.0}}}});
        return change;
    }));
    EXPECT_TRUE(has_key(sets, DataSetId::zalihe, "000002"));
    EXPECT_FALSE(has_key(sets, DataSetId::zalihe, "000003"));
    EXPECT_FALSE(has_key(sets, DataSetId::kupci, "0"));
}

// Sets read while the window is built: held when first asked for, as a load
// holds them, and never trusted past a write they may have missed.
TEST_F(LoadedSetsTest, SetsReadInTheBackgroundAreHeldWhenFirstAskedFor) {
    exec_elsewhere(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "Kupac A"}'))");
    exec_elsewhere(R"(INSERT INTO cenovnik (json) VALUES ('{"naziv": "Karton", "cena": 2.5}'))");
    exec_elsewhere(R"(INSERT INTO otpremnice (json) VALUES ('{not json'))");
    const Json reshaped = Json::array({Json{{"naziv", "Karton"}, {"cena", 9.0}}});
    {
        SetsOwner sets;
        sets.load_in_background({DataSetId::kupci, DataSetId::cenovnik, DataSetId::otpremnice},
                                [&](DataSetId id, const Json&) -> std::optional<Json> {
                                    if (id == DataSetId::cenovnik) return reshaped;
                                    return std::nullopt;
                                });
        // The version counts the read before it is held, so a view that
        // remembered it while the read ran does not draw again.
        EXPECT_EQ(version_of(sets, DataSetId::kupci), 1u);
        EXPECT_EQ(sets.get(DataSetId::kupci), load_data("kupci"));
        EXPECT_EQ(version_of(sets, DataSetId::kupci), 1u);
        EXPECT_EQ(sets.get(DataSetId::cenovnik), reshaped);
        EXPECT_FALSE(sets.read_ok(DataSetId::otpremnice));
        EXPECT_EQ(sets.get(DataSetId::otpremnice), Json::array());

        // The reshaped set is held apart from the rows, so the refresh reads
        // it again, as it reads the set that did not read.
        exec_elsewhere("DELETE FROM otpremnice");
        EXPECT_EQ(sets.reload_changed(), 2u);
        EXPECT_EQ(sets.get(DataSetId::cenovnik), load_data("cenovnik"));
        EXPECT_TRUE(sets.read_ok(DataSetId::otpremnice));
        EXPECT_EQ(sets.reload_changed(), 0u);
    }
    {
        // An operation over a set still being read waits for it and writes
        // over what was read; a refresh waits for every read.
        SetsOwner sets;
        sets.load_in_background({DataSetId::kupci, DataSetId::cenovnik});
        ASSERT_TRUE(commit(sets, [](const LoadedSets& held) -> Result<Change> {
            Json kupci = held.get(DataSetId::kupci);
            kupci.push_back(Json{{"naziv", "Kupac B"}});
            return Change{}.set(DataSetId::kupci, std::move(kupci));
        }));
        EXPECT_EQ(load_data("kupci").size(), 2u);
        exec_elsewhere(R"(INSERT INTO cenovnik (json) VALUES ('{"naziv": "Lepak", "cena": 1.0}'))");
        sets.reload_changed();
        EXPECT_EQ(sets.get(DataSetId::cenovnik), load_data("cenovnik"));
    }
    {
        SetsOwner sets;  // left while its reads run
        sets.load_in_background({DataSetId::kupci, DataSetId::cenovnik, DataSetId::finansije});
    }
}

}  // namespace
}  // namespace vlx::core
