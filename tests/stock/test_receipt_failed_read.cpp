// A stock receipt over a stock map or price list that did not read is refused
// as a read failure naming the set, and writes nothing.
#include <set>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "stock/stock_movements.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::stock {
namespace {

using core::DataSetId;

class ReceiptFailedRead : public test::WorkdirTest {};

TEST_F(ReceiptFailedRead, AReceiptOverASetThatDidNotReadIsRefusedWithNothingWritten) {
    for (const char* table : {"zalihe", "cenovnik"}) {
        SCOPED_TRACE(table);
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
            db.exec(std::string("INSERT INTO ") + table + " (json) VALUES ('{not json')");
        }
        core::LoadedSets sets;
        sets.load();
        MovementForm form;
        form.materijal = "Karton (100001)";
        form.naziv = "Karton";
        form.sifra_proizvoda = "100001";
        form.kolicina = "8";
        form.datum = "2024-05-01";
        const auto codes = [](std::string_view, const std::set<std::string>&) { return std::string("537530"); };
        const auto ran = core::commit(sets, [&](const core::LoadedSets& held, const core::Context& ctx) {
            return dodaj_ulaz_zalihe(form, held.get(DataSetId::zalihe), held.get(DataSetId::cenovnik), codes, ctx);
        });
        ASSERT_FALSE(ran);
        EXPECT_FALSE(ran.refused) << "the store refuses it, not the receipt";
        const std::string text = ran.error().text();
        EXPECT_NE(text.find("could not be read"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(table) + ".json"), std::string::npos) << text;

        SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM logovi").getInt(), 0);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM zalihe").getInt(), table == std::string("zalihe") ? 2 : 1);
        SQLite::Statement first(db, "SELECT json FROM zalihe ORDER BY id LIMIT 1");
        ASSERT_TRUE(first.executeStep());
        EXPECT_DOUBLE_EQ(Json::parse(first.getColumn(0).getString())["100001"].value("kolicina", 0.0), 3.0);
    }
}

}  // namespace
}  // namespace vlx::stock
