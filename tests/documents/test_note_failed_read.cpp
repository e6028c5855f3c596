// A delivery note over finished goods or stock that did not read is refused
// as a read failure naming the set, never as "not enough in stock" from an
// empty stand-in, and writes nothing.
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "documents/otpremnice.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::documents {
namespace {

using core::DataSetId;

// Both sets hold 10 and the notes ask for 5, so there is enough for every case. A refusal for lack
// of stock could come only from treating an unread set as empty.
class NoteFailedRead : public test::WorkdirTest {
protected:
    // Finished goods 200001: 10 in one lot; material 400001: 10.
    void SetUp() override {
        WorkdirTest::SetUp();
        Json gotovi = Json::array({Json{{"sifra_proizvoda", "200001"},
                                        {"naziv", "Kutija"},
                                        {"kolicina", 10.0},
                                        {"cena", 50.0},
                                        {"jedinica", "kom"},
                                        {"serije", Json::array({Json{{"id", "PROD_1"},
                                                                     {"datum", "2024-01-01"},
                                                                     {"kolicina", 10.0},
                                                                     {"cena_po_jedinici", 50.0},
                                                                     {"preostala_kolicina", 10.0}}})}}});
        Json zalihe = test::make_stock({test::EntrySpec("400001", {test::LotSpec(10, 2.0, "2024-01-01")})});
        // Notes and log start empty, so a count of zero at the end shows that the refused note
        // wrote to neither.
        Json empty = Json::array();
        ASSERT_TRUE(core::save_set(DataSetId::gotovi_proizvodi, gotovi).ok());
        ASSERT_TRUE(core::save_set(DataSetId::zalihe, zalihe).ok());
        ASSERT_TRUE(core::save_set(DataSetId::otpremnice, empty).ok());
        ASSERT_TRUE(core::save_set(DataSetId::logovi, empty).ok());
    }
};

// The product name stays Kutija even when the code is that of the material; the cases differ by
// code.
Json line(const std::string& code, double kolicina) {
    return Json{{"proizvod", "Kutija"}, {"sifra_proizvoda", code}, {"kolicina", kolicina}, {"jedinica", "kom"},
                {"cena", 100.0}};
}

TEST_F(NoteFailedRead, ANoteOverASetThatDidNotReadIsRefusedWithNothingWritten) {
    // Each case breaks one table and delivers one code. In the second, the delivered product's own
    // set reads well, yet the note is still refused because the stock does not.
    struct Case {
        const char* name;
        const char* table;
        const char* code;   // of the note's line
        const char* named;  // as the refusal names the set
    };
    const std::vector<Case> cases = {
        {"finished goods unread", "gotovi_proizvodi", "200001", "(Finished Products)"},
        {"stock unread, finished goods read", "zalihe", "200001", "(Inventory)"},
        {"stock unread, a material delivered", "zalihe", "400001", "(Inventory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh folder, so the broken row of one case is not still there in the
        // next. The pair keeps the framework's own SetUp and TearDown around the test in balance.
        TearDown();
        SetUp();
        {
            // One row that does not parse is added beside the good ones, which is enough for the
            // whole set to count as unread. The block closes this connection before the sets are
            // loaded.
            SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
            db.exec(std::string("INSERT INTO ") + c.table + " (json) VALUES ('{not json')");
        }
        core::SetsOwner sets;
        // Loaded after the broken row is in place, so the owner meets it on reading.
        sets.load();
        const NoteForm form{.kupac = "Kupac d.o.o.",
                            .datum = "2024-06-01",
                            .broj = "OTP-0001",
                            .stavke = Json::array({line(c.code, 5)})};
        const auto ran = core::commit(sets, kreiraj_otpremnicu, form);
        ASSERT_FALSE(ran);
        // The key is the general one for a change that was not saved; the cause and the name of
        // the set are found in the text.
        EXPECT_EQ(ran.error().key, core::NOT_SAVED_KEY);
        const std::string text = ran.error().text();
        EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
        EXPECT_NE(text.find(c.named), std::string::npos) << text;

        // Checked by plain SQL, because the broken row is still in its table and the check should
        // not depend on reading that set whole.
        SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM otpremnice").getInt(), 0);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM logovi").getInt(), 0);
        // The lowest id is the fixture's good row, as the broken one was inserted later. Its
        // quantity is still 10, so the 5 on the note were not taken off.
        SQLite::Statement goods(db, "SELECT json FROM gotovi_proizvodi ORDER BY id LIMIT 1");
        ASSERT_TRUE(goods.executeStep());
        EXPECT_DOUBLE_EQ(Json::parse(goods.getColumn(0).getString()).value("kolicina", 0.0), 10.0);
    }
}

}  // namespace
}  // namespace vlx::documents
