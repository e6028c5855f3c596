// A read that fails in the middle of a refresh (a full disk, a failing one):
// SQLite ends the read transaction with it, and the sets after it are read
// all the same; the next operation over the set that failed reads it again. Each case fails one read of the database file, at every
// place a refresh reads, through the failing VFS.
#include "core/loaded_sets.h"
#include "core/sets_owner.h"

#include <algorithm>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/utils_storage.h"
#include "support/fault_vfs.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::core {
namespace {

using test::Fault;
using test::FaultFile;
using test::FaultStep;

class RefreshFailureTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        test::register_fault_vfs();
        set_store_vfs(test::FAULT_VFS_NAME);
        storage();
    }
    void TearDown() override {
        test::clear_faults();
        set_store_vfs(nullptr);
        WorkdirTest::TearDown();
    }

    // What another workstation stores in each business set in round `round`.
    static std::string row_of(DataSetId id, int round) {
        const std::string r = std::to_string(round);
        if (id == DataSetId::zalihe) return R"({"000001": {"kolicina": )" + r + "}}";
        if (id == DataSetId::podaci_firme) return R"({"naziv_firme": "Firma )" + r + R"("})";
        return R"({"naziv": "Stavka )" + r + R"("})";
    }
    static Json value_of(DataSetId id, int round) {
        const Json row = Json::parse(row_of(id, round));
        return info(id).empty == EmptyShape::map ? row : Json::array({row});
    }
    // The sets another workstation writes after the first round: every
    // other one, so a refresh reads those again and only checks the rest.
    static bool written_again(DataSetId id) {
        const auto at = std::find(BUSINESS_SETS.begin(), BUSINESS_SETS.end(), id) - BUSINESS_SETS.begin();
        return at % 2 == 0;
    }
    static int round_of(DataSetId id, int round) { return round == 1 || written_again(id) ? round : 1; }
    // Another workstation writes the business sets of `round`.
    static void written_elsewhere(int round) {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, 5000);
        SQLite::Transaction tx(db);
        for (const DataSetId id : BUSINESS_SETS) {
            if (round_of(id, round) != round) continue;
            const std::string table(table_name(id));
            db.exec("DELETE FROM \"" + table + "\"");
            SQLite::Statement insert(db, "INSERT INTO \"" + table + "\" (json) VALUES (?)");
            insert.bind(1, row_of(id, round));
            insert.exec();
            rows::raise_writes(db, table);
        }
        tx.commit();
    }
};

TEST_F(RefreshFailureTest, AFailedReadFailsItsSetAloneAndTheOthersAreReadWhole) {
    struct Case {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"disk full", SQLITE_FULL}, Case{"disk read error", SQLITE_IOERR_READ}}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(c.name) + ", read " + std::to_string(nth) + " of the refresh failing");
            written_elsewhere(1);
            SetsOwner sets;
            sets.load();
            written_elsewhere(2);
            test::arm_fault({FaultFile::database, FaultStep::read, nth, 1, c.code});
            sets.reload_changed();
            const bool failed_a_read = test::faults_made() == 1;
            test::clear_faults();
            if (!failed_a_read) break;  // past the refresh's last read

            std::vector<DataSetId> not_read;
            for (const DataSetId id : BUSINESS_SETS) {
                if (!sets.read_ok(id)) {
                    not_read.push_back(id);
                    // What a page shows of it is what it read before.
                    EXPECT_EQ(sets.last_good(id), value_of(id, 1)) << table_name(id);
                    continue;
                }
                EXPECT_EQ(sets.get(id), value_of(id, round_of(id, 2))) << table_name(id);
            }
            ASSERT_LE(not_read.size(), 1u) << "one failed read failed " << not_read.size() << " sets";
            if (not_read.empty()) continue;

            // The next operation over the set that did not read reads it
            // again itself; the disk reads again, so it is stored without a
            // refresh.
            const DataSetId id = not_read.front();
            const Status stored = test::commit_set(sets, id, value_of(id, 3));
            ASSERT_TRUE(stored) << stored.error().text();
            EXPECT_TRUE(sets.read_ok(id));
            EXPECT_EQ(sets.get(id), value_of(id, 3));
            EXPECT_EQ(test::stored_set(id), value_of(id, 3));
        }
    }
}

}  // namespace
}  // namespace vlx::core
