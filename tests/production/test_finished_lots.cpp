// The lot engine of finished goods over plain lists: a draw takes from the
// records of a code in list order, all or nothing, and names what it took;
// a return and a receipt land on the first record of the code.
#include "production/finished_lots.h"

#include <gtest/gtest.h>

#include "core/json.h"
#include "support/fixed_context.h"
#include "support/production_builders.h"

namespace vlx::production {
namespace {

const test::FixedContext kContext;

using test::record_with_lot;

TEST(DrawAndReceive, ListOrderAllOrNothing) {
    Json gotovi = Json::array({record_with_lot("A", 4, "2024-05-02"),
                               Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 3.0}}});
    EXPECT_DOUBLE_EQ(available_of_code(gotovi, "200001"), 7.0);
    const Json before = gotovi;
    EXPECT_EQ(draw_finished_goods(gotovi, "200001", 8, kContext).error().key, "nema_dovoljno_gotovih_proizvoda");
    EXPECT_EQ(gotovi, before);
    auto d = draw_finished_goods(gotovi, "200001", 5, kContext);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d->parts.size(), 2u);
    EXPECT_EQ(d->parts[0].serija_id, "A");
    EXPECT_DOUBLE_EQ(gotovi[0]["kolicina"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(gotovi[1]["kolicina"].get<double>(), 2.0);

    receive_finished_goods(gotovi, "200001", "Box A", 5, 10.0, "2024-07-01", "PROD_X", kContext);
    EXPECT_DOUBLE_EQ(gotovi[0]["kolicina"].get<double>(), 5.0);
    EXPECT_EQ(gotovi[0]["serije"].size(), 2u);
    receive_finished_goods(gotovi, "300001", "Box C", 2, 4.0, "2024-07-01", "PROD_Y", kContext);
    ASSERT_EQ(gotovi.size(), 3u);
    EXPECT_EQ(gotovi[2]["jedinica"], "kom");
    EXPECT_DOUBLE_EQ(available_of_code(gotovi, "300001"), 2.0);
}

// What a draw took names its record, lot, quantity and price, so a document
// drawing from finished goods can tell where each piece came from.
TEST(DrawAndReceive, EachPartNamesItsRecordLotQuantityAndPrice) {
    Json gotovi = Json::array({record_with_lot("A", 2, "2024-05-02"),
                               Json{{"sifra_proizvoda", "300001"}, {"kolicina", 9.0}},
                               Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 3.0},
                                    {"cena", 7.5}, {"serije", Json::array()}}});
    gotovi[0]["serije"].push_back(Json{{"id", "A2"}, {"kolicina", 1.0}, {"cena_po_jedinici", 12.0},
                                       {"preostala_kolicina", 1.0}});
    gotovi[0]["kolicina"] = 3.0;
    auto d = draw_finished_goods(gotovi, "200001", 5, kContext);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d->parts.size(), 3u);
    EXPECT_EQ(d->parts[0].serija_id, "A");
    EXPECT_EQ(d->parts[0].zapis, 0u);
    EXPECT_DOUBLE_EQ(d->parts[0].kolicina, 2.0);
    EXPECT_DOUBLE_EQ(d->parts[0].cena, 10.0);
    EXPECT_EQ(d->parts[1].serija_id, "A2");
    EXPECT_DOUBLE_EQ(d->parts[1].cena, 12.0);
    // The lotless quantity got its opening lot at the record's price.
    EXPECT_EQ(d->parts[2].zapis, 2u);
    EXPECT_FALSE(d->parts[2].serija_id.empty());
    EXPECT_DOUBLE_EQ(d->parts[2].kolicina, 2.0);
    EXPECT_DOUBLE_EQ(d->parts[2].cena, 7.5);
    EXPECT_DOUBLE_EQ(d->kolicina, 5.0);
    EXPECT_DOUBLE_EQ(gotovi[2]["kolicina"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(gotovi[1]["kolicina"].get<double>(), 9.0);

    // Back onto the first record of the code, as a lot at its price; an
    // unknown code takes nothing back.
    EXPECT_TRUE(return_finished_goods(gotovi, "200001", 4, "2024-08-01", kContext));
    EXPECT_DOUBLE_EQ(gotovi[0]["kolicina"].get<double>(), 4.0);
    ASSERT_EQ(gotovi[0]["serije"].size(), 3u);
    EXPECT_EQ(gotovi[0]["serije"][2]["datum"], "2024-08-01");
    EXPECT_DOUBLE_EQ(gotovi[0]["serije"][2]["preostala_kolicina"].get<double>(), 4.0);
    const Json before = gotovi;
    EXPECT_FALSE(return_finished_goods(gotovi, "999999", 1, "2024-08-01", kContext));
    EXPECT_EQ(gotovi, before);
}

}  // namespace
}  // namespace vlx::production
