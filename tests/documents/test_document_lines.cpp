// The lines the document forms compose: what picking a product fills in on
// the invoice form, and the check of a line added in the delivery-note edit
// dialog (where a price of 0 is allowed).
#include "documents/document_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlx::documents {
namespace {

// A code in parentheses is looked up in the price list first, and counts there when the record is
// a "Gotov proizvod". So "Kutija (200001)" takes 100 and not the 55 of the finished goods, while
// the "Materijal" record of 400001 is passed over with its 7 and "m2".
TEST(InvoiceProductFill, PriceListFinishedItemByCodeElseFinishedGoodsByName) {
    const Json cenovnik = Json::parse(R"([
        {"sifra_proizvoda": "200001", "naziv": "Kutija", "cena": 100, "tip_proizvoda": "Gotov proizvod"},
        {"sifra_proizvoda": "400001", "naziv": "Karton", "cena": 7, "jedinica": "m2", "tip_proizvoda": "Materijal"}])");
    // The second record keeps its code under "sifra" and has no unit, which must still give
    // "200002" and "kom". The plain string has to be skipped without an exception.
    const Json gotovi = Json::parse(R"([
        {"sifra_proizvoda": "200009", "naziv": "Kutija", "cena": 55, "jedinica": "pak"},
        {"sifra": "200002", "naziv": "Karton", "cena": 9},
        "not a record"])");
    struct Case {
        const char* text;
        std::optional<ProductFill> expected;
    } cases[] = {
            {"Kutija (200001)", ProductFill{"200001", 100.0, "kom"}},  // the price list wins; no unit is "kom"
            {"Kutija", ProductFill{"200009", 55.0, "pak"}},            // a bare name: the finished goods
            {"Karton (400001)", ProductFill{"200002", 9.0, "kom"}},    // a material code: the finished goods by name
            {"Nema (999999)", std::nullopt},
            {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto fill = invoice_product_fill(c.text, cenovnik, gotovi);
        // Stops the test on a mismatch, because the comparisons below dereference both optionals.
        ASSERT_EQ(fill.has_value(), c.expected.has_value()) << c.text;
        // Both sides are empty here, so there is nothing further to compare.
        if (!fill) continue;
        EXPECT_EQ(fill->sifra, c.expected->sifra) << c.text;
        EXPECT_DOUBLE_EQ(fill->cena, c.expected->cena) << c.text;
        EXPECT_EQ(fill->jedinica, c.expected->jedinica) << c.text;
    }
}

TEST(DialogLine, TheNoteRulesAcceptAZeroPriceAndTakeCodeAndUnitByName) {
    // Two records share one name and differ in code and unit, so the result shows which of them
    // was used.
    const Json gotovi = Json::parse(R"([{"naziv": "Kutija", "sifra_proizvoda": "200001", "jedinica": "pak"},
                                        {"naziv": "Kutija", "sifra_proizvoda": "200002", "jedinica": "kom"}])");
    // The key is the one for a blank field; the true allows a price of 0. Quantities and prices
    // out of range have a key of their own, whatever the rules say here.
    const DialogLineRules note{"popunite_sva_polja_za_stavku", "Please fill all fields for item", true};
    struct Case {
        const char* name;
        std::string proizvod, kolicina, cena;
        std::string refusal;  // empty: accepted
    } cases[] = {
            {"a missing quantity", "Kutija", " ", "2", "popunite_sva_polja_za_stavku"},
            {"a zero quantity", "Kutija", "0", "2", "kolicina_i_cena_moraju_biti_pozitivni_brojevi"},
            {"a negative price", "Kutija", "1", "-1", "kolicina_i_cena_moraju_biti_pozitivni_brojevi"},
            {"a quantity that is no number", "Kutija", "x", "1", "kolicina_i_cena_moraju_biti_pozitivni_brojevi"},
            {"a zero price", "Kutija", "1", "0", ""},
    };
    for (const auto& c : cases) {
        const auto line = dialog_line(c.proizvod, c.kolicina, c.cena, gotovi, note);
        if (c.refusal.empty()) {
            EXPECT_TRUE(line.ok()) << c.name;
        } else {
            ASSERT_FALSE(line.ok()) << c.name;
            EXPECT_EQ(line.error().key, c.refusal) << c.name;
        }
    }
    // The decimal comma is read, so "1,5" becomes 1.5, and code and unit come from the record
    // found by name.
    const auto known = dialog_line("Kutija", "1,5", "0", gotovi, note);
    ASSERT_TRUE(known.ok());
    EXPECT_EQ(known->sifra, "200001") << "the first record of the name";
    EXPECT_EQ(known->jedinica, "pak");
    EXPECT_DOUBLE_EQ(known->kolicina, 1.5);
    // A name without a record isn't refused: the line gets an empty code and the unit "kom".
    const auto unknown = dialog_line("Lepak", "1", "1", gotovi, note);
    ASSERT_TRUE(unknown.ok());
    EXPECT_EQ(unknown->sifra, "");
    EXPECT_EQ(unknown->jedinica, "kom");

    // The same fields as the accepted "a zero price" row, so the refusal comes from the rules
    // alone.
    EXPECT_FALSE(dialog_line("Kutija", "1", "0", gotovi, DialogLineRules{"molimo_popunite_sva_polja", "", false}).ok())
            << "rules without a zero price refuse it";
}

}  // namespace
}  // namespace vlx::documents
