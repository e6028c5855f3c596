// A stock receipt over a stock map or price list that did not read is refused
// as a read failure naming the set, and writes nothing; a set whose read
// failed once is read again by the next receipt, which is stored once the
// disk reads again.
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "stock/stock_movements.h"
#include "support/fault_vfs.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::stock {
namespace {

using core::DataSetId;

class ReceiptFailedRead : public test::WorkdirTest {};

// The code and name match the stored entry and the price list item, so a refusal can't come from
// the form. Only the quantity varies.
MovementForm receipt_of(const std::string& kolicina) {
    return MovementForm{.materijal = "Karton (100001)",
                        .naziv = "Karton",
                        .sifra_proizvoda = "100001",
                        .kolicina = kolicina,
                        .datum = "2024-05-01"};
}

TEST_F(ReceiptFailedRead, AReceiptOverASetThatDidNotReadIsRefusedWithNothingWritten) {
    struct Case {
        const char* table;
        const char* named;  // as the refusal names it
    };
    // The table name goes into the SQL that damages the set, while the other text is the set's
    // name as the user reads it.
    for (const Case& c : {Case{"zalihe", "(Inventory)"}, Case{"cenovnik", "(Price List)"}}) {
        const char* table = c.table;
        SCOPED_TRACE(table);
        // Each pass needs an empty working folder. Tearing down first and setting up again leaves
        // one open SetUp for the framework's own TearDown.
        TearDown();
        SetUp();
        Json zalihe = test::make_stock({test::EntrySpec("100001", {test::LotSpec(3, 12.5, "2024-01-01")})});
        Json cenovnik = Json::parse(
                R"([{"sifra_proizvoda": "100001", "naziv": "Karton", "cena": 12.5, "jedinica": "m2", "tip_proizvoda": "Material"}])");
        Json empty = Json::array();
        ASSERT_TRUE(core::save_set(DataSetId::zalihe, zalihe).ok());
        ASSERT_TRUE(core::save_set(DataSetId::cenovnik, cenovnik).ok());
        ASSERT_TRUE(core::save_set(DataSetId::logovi, empty).ok());
        {
            SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
            // The broken row is added behind the good one. A single row that isn't JSON is enough
            // for the whole set to count as unread.
            db.exec(std::string("INSERT INTO ") + table + " (json) VALUES ('{not json')");
        }
        // The owner is created after the damage, so its first load already meets the broken row.
        core::SetsOwner sets;
        sets.load();
        const auto ran = core::commit(sets, dodaj_ulaz_zalihe, receipt_of("8"));
        ASSERT_FALSE(ran);
        // A false result has two sources: the movement refused the form, or the store could not do
        // its part. This flag tells them apart.
        EXPECT_FALSE(ran.refused) << "the store refuses it, not the receipt";
        const std::string text = ran.error().text();
        EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;

        SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM logovi").getInt(), 0);
        // When the stock map is the damaged set, its table holds the good row and the broken one.
        // In the other case it holds the good one alone. A different count would mean the receipt
        // had added or removed a row.
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM zalihe").getInt(), table == std::string("zalihe") ? 2 : 1);
        // The good row was saved first and so has the lowest id. It must still say 3, not 3 + 8 =
        // 11.
        SQLite::Statement first(db, "SELECT json FROM zalihe ORDER BY id LIMIT 1");
        ASSERT_TRUE(first.executeStep());
        EXPECT_DOUBLE_EQ(Json::parse(first.getColumn(0).getString())["100001"].value("kolicina", 0.0), 3.0);
    }
}


auto receive(core::LoadedSets& sets, const std::string& kolicina) {
    return core::commit(sets, dodaj_ulaz_zalihe, receipt_of(kolicina));
}

class ReceiptAfterFailedRefresh : public test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        // The file layer has to be registered before the store is told to use it by name.
        test::register_fault_vfs();
        core::set_store_vfs(test::FAULT_VFS_NAME);
    }
    void TearDown() override {
        // Faults go first, so that nothing done while tearing down runs into them.
        test::clear_faults();
        core::set_store_vfs(nullptr);
        WorkdirTest::TearDown();
    }
    // Reads the database, not an owner's held copy, so the faults must be cleared before it is
    // called.
    static double stored_quantity() {
        return core::load_set(DataSetId::zalihe).data["100001"].value("kolicina", 0.0);
    }
    static int stored_logs() {
        SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT count(*) FROM logovi").getInt();
    }
};

// Two workstations: the other one's receipt moves the stock, and this one's
// refresh meets a disk that fails every read, so neither the stock nor the
// price list reads. The next receipt here reads them again itself.
TEST_F(ReceiptAfterFailedRefresh, TheNextReceiptReadsTheSetAgainAndIsRefusedOnlyWhileTheDiskStillFails) {
    struct Case {
        const char* name;
        bool disk_mended;
    };
    for (const Case& c : {Case{"the disk reads again", true}, Case{"the disk still fails", false}}) {
        SCOPED_TRACE(c.name);
        // Going through TearDown also drops the faults of the previous pass, and the new folder
        // starts without stock or log rows.
        TearDown();
        SetUp();
        Json zalihe = test::make_stock({test::EntrySpec("100001", {test::LotSpec(3, 12.5, "2024-01-01")})});
        Json cenovnik = Json::parse(
                R"([{"sifra_proizvoda": "100001", "naziv": "Karton", "cena": 12.5, "jedinica": "m2", "tip_proizvoda": "Material"}])");
        ASSERT_TRUE(core::save_set(DataSetId::zalihe, zalihe).ok());
        ASSERT_TRUE(core::save_set(DataSetId::cenovnik, cenovnik).ok());
        // Two owners over one database stand for the two workstations. Both load before either
        // writes, so here's copy goes stale with the next receipt.
        core::SetsOwner here, there;
        here.load();
        there.load();
        // The stored quantity is now 3 + 2 = 5, with one log row, while here still holds 3.
        ASSERT_TRUE(receive(there, "2"));
        // The price list is changed too, so that the refresh has a reason to read both sets again.
        cenovnik[0]["cena"] = 13.0;
        ASSERT_TRUE(core::save_set(DataSetId::cenovnik, cenovnik).ok());

        // Armed only after the writes above, which need a working disk.
        test::arm_fault({test::FaultFile::database, test::FaultStep::read, 1, 1000000, SQLITE_IOERR_READ});
        here.reload_changed();
        // Both sets have to be unread at this point, otherwise the receipt below would prove
        // nothing about reading them again.
        ASSERT_FALSE(here.read_ok(DataSetId::zalihe));
        ASSERT_FALSE(here.read_ok(DataSetId::cenovnik));
        if (c.disk_mended) test::clear_faults();

        const auto ran = receive(here, "8");
        // Cleared in both cases, because the checks below read the database themselves.
        test::clear_faults();
        if (c.disk_mended) {
            ASSERT_TRUE(ran) << ran.error().text();
            // 3 + 2 + 8 = 13. A receipt computed over the stale copy would have stored 3 + 8 = 11
            // and lost the other workstation's 2.
            EXPECT_DOUBLE_EQ(stored_quantity(), 13.0) << "both receipts are kept";
            EXPECT_EQ(stored_logs(), 2);
            EXPECT_TRUE(here.read_ok(DataSetId::zalihe));
            EXPECT_TRUE(here.read_ok(DataSetId::cenovnik));
            EXPECT_EQ(here.get(DataSetId::zalihe), core::load_set(DataSetId::zalihe).data);
        } else {
            ASSERT_FALSE(ran);
            EXPECT_FALSE(ran.refused) << "the store refuses it, not the receipt";
            EXPECT_EQ(ran.error().key, core::NOT_SAVED_KEY);
            // Still 3 + 2 from the other workstation, with its single log row.
            EXPECT_DOUBLE_EQ(stored_quantity(), 5.0) << "nothing written";
            EXPECT_EQ(stored_logs(), 1);
            EXPECT_FALSE(here.read_ok(DataSetId::zalihe));
        }
    }
}

}  // namespace
}  // namespace vlx::stock
