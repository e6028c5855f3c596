// The availability the delivery-note form shows for a picked product, over
// plain data: finished goods holding stock first, then the material's FIFO
// ledger, then plain stock entries, and a text that names nothing.
#include "documents/note_availability.h"

#include <string>

#include <gtest/gtest.h>

#include "support/stock_builders.h"

namespace vlx::documents {
namespace {

using test::EntrySpec;
using test::LotSpec;
using test::make_stock;

// Records built here share a name and a price of 50, so they differ by code and quantity alone.
Json fg_record(std::string code, double kolicina) {
    return Json{{"sifra_proizvoda", std::move(code)}, {"naziv", "Kutija"}, {"kolicina", kolicina},
                {"cena", 50.0}, {"jedinica", "kom"}, {"serije", Json::array()}};
}

TEST(OtpremniceAvailability, FinishedGoodsThenTheLedgerThenStockEntries) {
    const Json cenovnik = Json::parse(R"([
      {"sifra_proizvoda": "400001", "naziv": "Karton", "jedinica": "m2", "cena": 3.0},
      {"sifra_proizvoda": "400002", "naziv": "Traka", "jedinica": "m", "cena": 1.5}])");
    // Three records of one product; the one with no quantity must be left out of the rows.
    const Json gotovi = Json::array({fg_record("200001", 4), fg_record("200001", 6), fg_record("200001", 0)});
    // 400001 has two lots and is answered from the ledger. 400002 has a quantity of 7 but no lots,
    // so it falls through to the plain stock entries.
    const Json zalihe = make_stock({EntrySpec("400001", {LotSpec(10, 3.0, "2024-01-01"), LotSpec(2.5, 3.0, "2024-02-01")}),
                                    EntrySpec("400002", {}, 7.0, 1.5, "Traka")});
    using K = Availability::Kind;

    // The text carries the code in brackets here, while Karton below is given by name alone; both
    // forms are understood.
    const Availability fg = availability_of("Kutija (200001)", gotovi, cenovnik, zalihe);
    EXPECT_EQ(fg.kind, K::finished_goods);
    EXPECT_EQ(fg.rows.size(), 2u);
    EXPECT_DOUBLE_EQ(fg.ukupna_kolicina, 10.0);
    // For finished goods this is a value: 4 x 50 + 6 x 50 = 500.
    EXPECT_DOUBLE_EQ(fg.ukupna_cena, 500.0);

    const Availability ledger = availability_of("Karton", gotovi, cenovnik, zalihe);
    EXPECT_EQ(ledger.kind, K::material_ledger);
    EXPECT_EQ(ledger.sifra, "400001");
    EXPECT_DOUBLE_EQ(ledger.ukupna_kolicina, 12.5);
    // For the ledger the same field holds a unit price, 3.0, and not the value 12.5 x 3 = 37.5.
    // Code that shows it has to look at the kind first.
    EXPECT_DOUBLE_EQ(ledger.ukupna_cena, 3.0);
    EXPECT_EQ(ledger.serije, 2u);
    EXPECT_EQ(ledger.jedinica, "m2");

    const Availability plain = availability_of("Traka (400002)", gotovi, cenovnik, zalihe);
    EXPECT_EQ(plain.kind, K::stock_rows);
    ASSERT_EQ(plain.rows.size(), 1u);
    EXPECT_EQ(plain.rows[0]["id"], "400002");
    EXPECT_DOUBLE_EQ(plain.ukupna_kolicina, 7.0);

    const Availability none = availability_of("Nepoznato", gotovi, cenovnik, zalihe);
    EXPECT_EQ(none.kind, K::not_found);
    EXPECT_TRUE(none.sifra.empty());
    // A text of spaces alone counts as nothing picked, which is kept apart from a product that is
    // not found.
    EXPECT_EQ(availability_of("  ", gotovi, cenovnik, zalihe).kind, K::empty);
}

}  // namespace
}  // namespace vlx::documents
