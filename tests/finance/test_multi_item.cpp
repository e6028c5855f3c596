// Several items as one combined record: item arithmetic, the refusals of
// the item entry, the combined record and the name-to-code fill.
#include <gtest/gtest.h>

#include "finance/multi_item.h"
#include "support/workdir.h"

using namespace vlx::finance;
using vlx::Json;

namespace {

// Every build_item call gets this fixed source, so 777777 in a result shows that the code was
// drawn from it and not typed on the form.
const CodeSource kCode = [] { return std::string("777777"); };

// Numbers go in as text, the way build_item takes them. The default code 100001 keeps kCode out of
// play unless a test passes a blank one.
ItemForm item(const std::string& opis, const std::string& kolicina, const std::string& cena,
              const std::string& pdv, const std::string& sifra = "100001") {
    return ItemForm{opis, sifra, "Material", "Kupac A", kolicina, cena, pdv, "Banka - 160-1"};
}

TEST(MultiItem, TwoItemsMakeOneRecord) {
    Json items = Json::array();
    items.push_back(*build_item(Vrsta::prihod, item("Folija A", "2", "150", "20"), kCode));
    items.push_back(*build_item(Vrsta::prihod, item("Traka", "1", "100", "10"), kCode));
    // Net, VAT and total per item: 2 x 150 = 300, 20% of it is 60, together 360. The second gives
    // 100, 10 and 110.
    const double expected[2][3] = {{300, 60, 360}, {100, 10, 110}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(items[i]["osnovica"].get<double>(), expected[i][0], 1e-9);
        EXPECT_NEAR(items[i]["pdv_iznos"].get<double>(), expected[i][1], 1e-9);
        EXPECT_NEAR(items[i]["ukupan_iznos"].get<double>(), expected[i][2], 1e-9);
    }
    // The form's empty first field and its "Druga - 9" both differ from what the items hold, so
    // the checks below can tell which source each field of the record came from.
    const Json r = build_multi_record(Vrsta::prihod, items,
                                      MultiRecordForm{"", "2026-03-01", "", "Druga - 9", "RSD", "Collected"},
                                      "FIN_1", "2026-03-01 10:00:00");
    EXPECT_NEAR(r["osnovica"].get<double>(), 400, 1e-9);
    EXPECT_NEAR(r["pdv_iznos"].get<double>(), 70, 1e-9);
    EXPECT_NEAR(r["ukupan_iznos"].get<double>(), 470, 1e-9);
    // The sums 70 and 400 would give 17.5%, yet the record carries 20, the first item's rate, and
    // not a rate worked out from the totals.
    EXPECT_EQ(r["pdv_procenat"], 20);
    // JSON compares 20 and 20.0 as equal, so the stored type needs its own check.
    EXPECT_TRUE(r["pdv_procenat"].is_number_integer());
    // Quantities show at least one decimal and prices two, with the items joined by a semicolon.
    EXPECT_EQ(r["opis"], "Multi-stavka: Folija A (2.0x150.00); Traka (1.0x100.00)");
    EXPECT_EQ(r["sifra_proizvoda"], "MULTI");
    EXPECT_EQ(r["kupac"], "");  // from the page's form, whatever the items hold
    EXPECT_EQ(r["bankovni_racun"], "Banka - 160-1");  // the first item's account
    EXPECT_EQ(r["valuta"], "RSD");
    EXPECT_EQ(r["stavke"].size(), 2u);
}

TEST(MultiItem, ExpenseTakesItsSupplierFromTheFirstItemAndKeepsValutaPlacanja) {
    Json items = Json::array();
    ItemForm first = item("Folija", "2.5", "10", "20");
    // The second item keeps "Kupac A", so the supplier found in the record can only be the first
    // item's.
    first.subjekt = "Dobavljač 1";
    items.push_back(*build_item(Vrsta::rashod, first, kCode));
    items.push_back(*build_item(Vrsta::rashod, item("Traka", "1", "1", "0"), kCode));
    const Json r = build_multi_record(Vrsta::rashod, items, MultiRecordForm{"x", "d", "Usluge", "", "EUR", "Paid"},
                                      "FIN_2", "t");
    EXPECT_EQ(r["dobavljac"], "Dobavljač 1");
    EXPECT_FALSE(r.contains("kupac"));
    EXPECT_FALSE(r.contains("valuta"));
    EXPECT_EQ(r["valuta_placanja"], "EUR");
    EXPECT_EQ(r["kategorija"], "Usluge");
    EXPECT_EQ(item_summary(items[0]), "Folija (2.5x10.00)");
}

TEST(MultiItem, ItemEntryRefusals) {
    struct Case {
        const char* name;
        ItemForm form;
        // An empty reason means the case checks the error key alone.
        std::string key, reason;
    };
    ItemForm no_account = item("A", "1", "1", "20");
    // A single blank, not an empty string: a field of spaces counts as unfilled.
    no_account.bankovni_racun = " ";
    const Case cases[] = {
            {"quantity zero", item("A", "0", "10", "20"), "neispravni_podaci", "kolicina_i_cena_moraju_biti_pozitivni"},
            {"negative price", item("A", "1", "-1", "20"), "neispravni_podaci",
             "kolicina_i_cena_moraju_biti_pozitivni"},
            {"empty rate is refused, not 0", item("A", "1", "10", ""), "neispravni_podaci",
             "molimo_unesite_ispravne_brojcani_vrednosti"},
            {"quantity no number", item("A", "dva", "10", "20"), "neispravni_podaci",
             "molimo_unesite_ispravne_brojcani_vrednosti"},
            {"no description", item(" ", "1", "10", "20"), "molimo_popunite_sva_obavezna_polja", ""},
            {"no account", no_account, "molimo_popunite_sva_obavezna_polja", ""},
    };
    for (const auto& c : cases) {
        const auto r = build_item(Vrsta::prihod, c.form, kCode);
        // Stops here on an unexpected success, since the lines below read the error.
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().key, c.key) << c.name;
        if (!c.reason.empty()) {
            EXPECT_EQ(r.error().params["razlog"], c.reason) << c.name;
        }
    }
    // The rate only has to be a number: -5 is accepted, although a negative price is refused.
    const auto negative_rate = build_item(Vrsta::prihod, item("A", "1", "10", "-5"), kCode);
    ASSERT_TRUE(negative_rate.ok());
    // A blank code is no refusal: the item takes one from the code source.
    const auto drawn = build_item(Vrsta::prihod, item("A", "1", "10", "20", " "), kCode);
    EXPECT_EQ(drawn->at("sifra_proizvoda"), "777777");
}

TEST(MultiItem, NameFillsTheCodeFromThePriceListFirst) {
    // "Kutija" stands in both lists under different codes, which makes the order of the lookup
    // visible. The entry with an empty name must not show up among the names.
    const Json cenovnik = Json::array({Json{{"naziv", "Kutija"}, {"sifra_proizvoda", "100001"}}, Json{{"naziv", ""}}});
    const Json gotovi = Json::array({Json{{"naziv", "Kutija"}, {"sifra_proizvoda", "200001"}},
                                     Json{{"naziv", "Paleta"}, {"sifra_proizvoda", "200002"}}});
    EXPECT_EQ(code_for_name("Kutija", cenovnik, gotovi), "100001");
    EXPECT_EQ(code_for_name("Paleta", cenovnik, gotovi), "200002");
    EXPECT_EQ(code_for_name("Nema", cenovnik, gotovi), std::nullopt);
    // Price list names come first, then the finished products. Duplicates stay, so "Kutija"
    // appears twice.
    EXPECT_EQ(product_names(cenovnik, gotovi), (std::vector<std::string>{"Kutija", "Kutija", "Paleta"}));
}

}  // namespace
