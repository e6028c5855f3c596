// The log page's writes through the owner: older entries brought into the
// current shape, the whole log or chosen entries deleted with the record of
// it. Two
// workstations on one file lose nothing of each other's, and a process ended
// in the middle of the write leaves the log as before or as after.
#include <functional>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/log_entry.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/fixed_context.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "system/logovi.h"

namespace vlx::system {
namespace {

using core::DataSetId;

constexpr const char* kNepoznato = "Unknown";
constexpr const char* kSada = "2025-06-01 12:00:00";

// The owners' clock: older entries without a time stamp take its time.
const core::Context& at_kSada() {
    static const test::FixedContext fixed(QDateTime(QDate(2025, 6, 1), QTime(12, 0, 0)));
    return fixed;
}

const logovi::NormalizacijaForm kNormalizacija{.nepoznato = kNepoznato};

logovi::BrisanjeSvihForm deletion_of_all() {
    return {.zapis = {.tip_operacije = "Delete", .opis = "All logs deleted (2 records)", .detalji = Json{{"korisnik", "Sistem"}}}};
}

// What the other workstation does meanwhile: an operation of another page
// that appends its entry to the log.
core::Status append_elsewhere(core::SetsOwner& sets) {
    return commit(sets, [](const core::LoadedSets&) -> core::Result<core::Change> {
        core::Change change;
        change.log({"Dodavanje", "Kupac dodat", Json::object()});
        return change;
    });
}

class LogoviWorkstationsTest : public test::WorkdirTest {
protected:
    // Two entries of the older shape.
    static void seed_older() {
        Json older = Json::parse(R"([
            {"timestamp": "2024-12-31 09:00:00", "user": "ana", "action": "Staro", "transaction_id": "T1"},
            {"action": "Bez vremena"}])");
        ASSERT_TRUE(core::save_set(DataSetId::logovi, older).ok());
    }
    void exec_sql(const std::string& sql) const {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }
};

logovi::BrisanjeIzabranihForm chosen_deletion(std::vector<logovi::Izabran> izabrani) {
    return {.izabrani = std::move(izabrani),
            .zapis = {.tip = "Delete", .pre_broja = "Deleted", .posle_broja = "chosen logs",
                      .detalji = Json{{"korisnik", "Sistem"}}}};
}

// The first stored row of the log, as the page would show it chosen.
logovi::Izabran first_stored_row() {
    const core::RowsResult rows = core::load_rows("logovi");
    return {.row_id = rows.rows.at(0).row_id, .shown_id = "1"};
}

struct PageWrite {
    const char* what;
    test::Act commit;
    // The stored log after the other workstation's entry and then this write.
    std::function<void(const Json& stored)> check;
    bool by_rows = false;  // the page's rows, not the whole log, are what the owner holds
};

std::vector<PageWrite> page_writes() {
    return {
            {"normalising keeps the entry appended meanwhile",
             [](core::LoadedSets& sets) { return commit(sets, logovi::normalizuj_log, kNormalizacija).status; },
             [](const Json& stored) {
                 ASSERT_EQ(stored.size(), 3u) << stored.dump();
                 EXPECT_EQ(stored[0]["opis"], "Staro");
                 EXPECT_EQ(stored[0]["tip_operacije"], kNepoznato);
                 EXPECT_EQ(stored[0]["korisnik"], "ana");
                 EXPECT_EQ(stored[1]["opis"], "Bez vremena");
                 EXPECT_EQ(stored[1]["datum_vreme"], kSada);
                 EXPECT_EQ(stored[2]["opis"], "Kupac dodat");
                 for (const Json& entry : stored) {
                     const auto current = logovi::normalizuj_zapis(entry, 0, kNepoznato, kSada);
                     ASSERT_TRUE(current.has_value());
                     EXPECT_EQ(*current, entry) << "in the current shape";
                 }
             },
             true},
            {"deleting all takes the entry appended meanwhile too",
             [](core::LoadedSets& sets) { return commit(sets, logovi::obrisi_sve_logove, deletion_of_all()).status; },
             [](const Json& stored) {
                 ASSERT_EQ(stored.size(), 1u) << stored.dump();
                 EXPECT_EQ(stored[0]["id"], 1);
                 EXPECT_EQ(stored[0]["tip_operacije"], "Delete");
                 EXPECT_EQ(stored[0]["opis"], "All logs deleted (2 records)");
             },
             true},
            {"deleting a chosen entry keeps the entry appended meanwhile",
             [](core::LoadedSets& sets) {
                 return commit(sets, logovi::obrisi_izabrane_logove, chosen_deletion({first_stored_row()})).status;
             },
             [](const Json& stored) {
                 ASSERT_EQ(stored.size(), 3u) << stored.dump();
                 EXPECT_EQ(stored[0]["action"], "Bez vremena") << "the other entry stays as stored";
                 EXPECT_EQ(stored[1]["opis"], "Kupac dodat");
                 EXPECT_EQ(stored[2]["opis"], "Deleted 1 chosen logs");
                 EXPECT_EQ(stored[2]["detalji"]["obrisani_ids"], Json::array({"1"}));
             },
             true},
    };
}

TEST_F(LogoviWorkstationsTest, AnEntryAppendedElsewhereAfterTheReadIsNotWrittenOver) {
    for (const auto& write : page_writes()) {
        SCOPED_TRACE(write.what);
        seed_older();
        // Both workstations read the log; the other one appends; this one
        // writes from what it read before.
        core::SetsOwner here, there;
        here.set_context(at_kSada());
        here.load({DataSetId::logovi});
        (void)here.rows(DataSetId::logovi);
        there.load({DataSetId::logovi});
        ASSERT_TRUE(append_elsewhere(there));
        const core::Status done = write.commit(here);
        ASSERT_TRUE(done) << done.error().text();
        const Json stored = test::stored_set(DataSetId::logovi);
        write.check(stored);
        if (write.by_rows) {
            here.load_changed_rows(DataSetId::logovi);
            Json held = Json::array();
            for (const auto& row : here.rows(DataSetId::logovi).rows) held.push_back(row.document);
            EXPECT_EQ(held, stored) << "the owner holds what is stored";
        } else {
            EXPECT_EQ(here.get(DataSetId::logovi), stored) << "the owner holds what is stored";
        }
    }
}

TEST_F(LogoviWorkstationsTest, AWriteEndedMidwayLeavesTheLogBeforeOrAfter) {
    for (const auto& write : page_writes()) {
        SCOPED_TRACE(write.what);
        seed_older();
        test::expect_all_or_nothing(
                [&](core::SetsOwner& sets) {
                    sets.set_context(at_kSada());
                    sets.load_changed({DataSetId::logovi});
                    sets.load_changed_rows(DataSetId::logovi);
                    return write.commit(sets);
                },
                {DataSetId::logovi});
    }
}

// Older entries brought into the current shape are written again by their
// row ids: every row keeps its id, a current row is left as it is, and an
// owner that holds the log row by row never holds it whole for it.
TEST_F(LogoviWorkstationsTest, NormalisingRewritesOnlyTheOlderRowsByTheirIds) {
    seed_older();
    core::SetsOwner sets;
    ASSERT_TRUE(commit(sets, [](const core::LoadedSets&) -> core::Result<core::Change> {
        core::Change change;
        return change.log({"Dodavanje", "Kupac dodat", Json::object()});
    }));
    const core::RowsResult before = core::load_rows("logovi");
    ASSERT_EQ(before.rows.size(), 3u);
    sets.load_changed_rows(DataSetId::logovi);
    ASSERT_TRUE(commit(sets, logovi::normalizuj_log, kNormalizacija));

    const core::RowsResult after = core::load_rows("logovi");
    ASSERT_EQ(after.rows.size(), before.rows.size());
    for (std::size_t i = 0; i < after.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after.rows[i].row_id, before.rows[i].row_id) << "rewritten in place, not the log replaced";
        const auto current = logovi::normalizuj_zapis(after.rows[i].document, i, kNepoznato, kSada);
        ASSERT_TRUE(current.has_value());
        EXPECT_EQ(*current, after.rows[i].document) << "in the current shape";
        EXPECT_EQ(sets.rows(DataSetId::logovi).rows.at(i).document, after.rows[i].document) << "held as stored";
    }
    EXPECT_EQ(after.rows[2].document, before.rows[2].document) << "the current entry left as it was";
    EXPECT_EQ(core::version_of(sets, DataSetId::logovi), 0u) << "the log is never held whole";
    EXPECT_TRUE(commit(sets, logovi::normalizuj_log, kNormalizacija));
    EXPECT_EQ(core::load_rows("logovi").rows.size(), 3u) << "nothing more to write";
}

TEST_F(LogoviWorkstationsTest, ALogWithARowThatDoesNotReadIsNeitherNormalisedNorDeleted) {
    core::SetsOwner sets;
    {
        // A row the store cannot read: the owner holds no log.
        Json broken = Json::array({Json{{"action", "Staro"}}});
        ASSERT_TRUE(core::save_set(DataSetId::logovi, broken).ok());
    }
    exec_sql("INSERT INTO logovi (json) VALUES ('{not json')");
    sets.load({DataSetId::logovi});
    ASSERT_FALSE(sets.read_ok(DataSetId::logovi));
    const std::size_t rows = core::load_rows("logovi").rows.size();
    const core::Status normalised = commit(sets, logovi::normalizuj_log, kNormalizacija);
    ASSERT_FALSE(normalised) << "a log that did not read is refused, never taken for an empty one";
    EXPECT_EQ(normalised.error().key, core::NOT_SAVED_KEY);
    const core::Status deleted = commit(sets, logovi::obrisi_sve_logove, deletion_of_all());
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().key, core::NOT_SAVED_KEY);
    const core::RowsResult now = core::load_rows("logovi");
    EXPECT_EQ(now.rows.size(), rows);
    EXPECT_EQ(now.unreadable, 1u);
    EXPECT_EQ(now.rows[0].document, (Json{{"action", "Staro"}}));

    // A chosen entry goes by its row: the row that does not read stays.
    const auto chosen = core::commit(sets, logovi::obrisi_izabrane_logove, chosen_deletion({first_stored_row()}));
    ASSERT_TRUE(chosen) << chosen.error().text();
    EXPECT_EQ(chosen.shown, 1u);
    const core::RowsResult after = core::load_rows("logovi");
    EXPECT_EQ(after.unreadable, 1u);
    ASSERT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.rows[0].document["opis"], "Deleted 1 chosen logs");
}

// Two workstations delete chosen entries that overlap: each entry goes once,
// and each record counts only the entries it took out.
TEST_F(LogoviWorkstationsTest, ChosenEntriesAnotherWorkstationDeletedMeanwhileAreNotCounted) {
    seed_older();
    const core::RowsResult rows = core::load_rows("logovi");
    ASSERT_EQ(rows.rows.size(), 2u);
    const logovi::Izabran first{.row_id = rows.rows[0].row_id, .shown_id = "1"};
    const logovi::Izabran second{.row_id = rows.rows[1].row_id, .shown_id = "2"};
    core::SetsOwner here, there;
    (void)here.rows(DataSetId::logovi);
    (void)there.rows(DataSetId::logovi);
    const auto theirs = core::commit(there, logovi::obrisi_izabrane_logove, chosen_deletion({first}));
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs.shown, 1u);
    const auto ours = core::commit(here, logovi::obrisi_izabrane_logove, chosen_deletion({first, second}));
    ASSERT_TRUE(ours) << ours.error().text();
    EXPECT_EQ(ours.shown, 1u) << "the first entry had gone already";
    const Json stored = test::stored_set(DataSetId::logovi);
    ASSERT_EQ(stored.size(), 2u) << stored.dump();
    EXPECT_EQ(stored[0]["detalji"]["obrisani_ids"], Json::array({"1"}));
    EXPECT_EQ(stored[1]["detalji"]["obrisani_ids"], Json::array({"2"}));
    EXPECT_EQ(stored[1]["opis"], "Deleted 1 chosen logs");
}

}  // namespace
}  // namespace vlx::system
