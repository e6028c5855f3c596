// The material value of a finished product and the figures of the analysis
// and cost windows.
#include "production/valuation.h"

#include <gtest/gtest.h>

#include "support/stock_builders.h"

namespace vlx::production {
namespace {

using test::EntrySpec;
using test::LotSpec;

// A single Box A takes 2 Karton and 0.5 Lepak; the expected values below are worked out from these
// amounts.
Json boms() {
    return Json::array({Json{{"product", "Box A"},
                             {"version", "1.0"},
                             {"materials", Json::array({Json{{"material", "Karton"}, {"qty", 2}},
                                                        Json{{"material", "Lepak"}, {"qty", 0.5}}})}}});
}

TEST(MaterialValue, AverageOfWhatRemainsElseTheStockPrice) {
    // Karton's first lot (2.00) is used up: what remains costs 3.00, while
    // the average over all inflows would be 2.60.
    Json z = test::make_stock(
            {EntrySpec("100001", {LotSpec(4, 2.0, "2024-01-01", "ulaz", 0.0), LotSpec(6, 3.0, "2024-02-01")}, 6.0, 9.0,
                       "Karton"),
             EntrySpec("100002", {}, 3.0, 8.0, "Lepak")});
    const Json record = {{"naziv", "Box A"}, {"bom", "Box A (v1.0)"}, {"kolicina", 4}};
    // Karton is priced from the lot that still has stock, 2 x 3.00, and Lepak, which has no lots,
    // from its stock price, 0.5 x 8.00: 6.00 + 4.00 = 10.00.
    EXPECT_NEAR(izracunaj_vrednost_materijala(record, boms(), z, Json::array()), 10.0, 1e-9);

    const auto calc = kalkulacija_troskova("Box A", Json::array({record}), boms(), z, Json::array());
    ASSERT_TRUE(calc.has_value());
    EXPECT_NEAR(calc->jedinicna, 10.0, 1e-9);
    // The total is the unit value times the record's quantity, 10.00 x 4.
    EXPECT_NEAR(calc->ukupno, 40.0, 1e-9);
    EXPECT_FALSE(kalkulacija_troskova("Nope", Json::array({record}), boms(), z, Json::array()).has_value());
}

TEST(MaterialValue, OlderKeysMissingMaterialsAndMissingBoms) {
    const Json z = {{"Karton (Materijal)", Json{{"kolicina", 5}, {"cena", 4.0}}}};
    const Json record = {{"naziv", "Box A"}, {"bom", "Box A"}};
    // Karton priced from its older key (2 x 4), Lepak not in stock adds 0.
    EXPECT_NEAR(izracunaj_vrednost_materijala(record, boms(), z, Json::array()), 8.0, 1e-9);
    // Version 9.0 is not among the BOMs; the value becomes 0 and does not fall back on version
    // 1.0.
    const Json gone = {{"naziv", "Box A"}, {"bom", "Box A (v9.0)"}};
    EXPECT_DOUBLE_EQ(izracunaj_vrednost_materijala(gone, boms(), z, Json::array()), 0.0);
    const auto all = vrednosti_materijala(Json::array({record, gone}), boms(), z, Json::array());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NEAR(all[0], 8.0, 1e-9);
}

TEST(FifoAnalysis, RecordsViewWithoutALedgerOfTheCode) {
    // The later record stands first, so the row order below shows that the analysis sorts by date.
    const Json gotovi = Json::array(
            {Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 4}, {"cena", 10.0},
                  {"datum_kreiranja", "2024-05-02"},
                  {"istorija", Json::array({Json{{"tip", "Izlaz"}, {"kolicina", 1}}})}},
             Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 6}, {"cena", 20.0},
                  {"datum_kreiranja", "2024-05-01"}}});
    const auto a = fifo_analiza("200001", "Box A", gotovi, Json::object());
    EXPECT_FALSE(a.ledger);
    ASSERT_EQ(a.rows.size(), 2u);
    EXPECT_EQ(a.rows[0].datum, "2024-05-01");
    // The record of 2024-05-02 made 4 and has an outflow of 1, which leaves 3.
    EXPECT_EQ(a.rows[1].sixth, "3.00");
    // The outflow is not taken off here: 4 + 6 = 10.
    EXPECT_DOUBLE_EQ(a.ukupna_kolicina, 10.0);
    // Weighted by quantity: (4 x 10 + 6 x 20) / 10 = 16, where a plain mean of the two prices
    // would give 15.
    EXPECT_DOUBLE_EQ(a.prosecna_cena, 16.0);
    EXPECT_TRUE(fifo_analiza("999999", "Nope", gotovi, Json::object()).rows.empty());

    // Once the stock holds lots under the code, they replace the records: the total becomes 5, not
    // 10.
    const Json z = test::make_stock({EntrySpec("200001", {LotSpec(5, 2.0, "2024-01-01")})});
    const auto ledger = fifo_analiza("200001", "Box A", gotovi, z);
    EXPECT_TRUE(ledger.ledger);
    ASSERT_EQ(ledger.rows.size(), 1u);
    // In the ledger view the sixth column tells the kind of lot, in the records view what remains.
    EXPECT_EQ(ledger.rows[0].sixth, "ulaz");
    EXPECT_DOUBLE_EQ(ledger.ukupna_kolicina, 5.0);
}

}  // namespace
}  // namespace vlx::production
