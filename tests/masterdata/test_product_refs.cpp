// Product references: code padding and matching, the generators with their
// ranges and their end, filling in missing codes, the lookups, the display
// form, and the product-type tests of the pages.
#include "masterdata/product_refs.h"

#include <deque>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "masterdata/cenovnik.h"
#include "masterdata/product_types.h"
#include "support/masterdata_builders.h"
#include "support/workdir.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using test::make_item;

// Both ends are included, so 100000 to 999999 gives 900000 texts. The reserved size is computed
// before the loop, so last must not lie more than one below first, or the negative count would
// turn into a huge unsigned one.
std::vector<std::string> codes_from_to(int first, int last) {
    std::vector<std::string> codes;
    codes.reserve(static_cast<std::size_t>(last - first + 1));
    for (int n = first; n <= last; ++n) codes.push_back(std::to_string(n));
    return codes;
}

TEST(ProductCode, PaddingToSix) {
    struct Case {
        const char* code;
        const char* padded;
    };
    // A leading sign stays in front and the zeros go behind it, and it counts towards the six:
    // \"-12\" gets three zeros. Longer codes are not cut. \"Č1\" is three bytes in UTF-8 but two
    // characters, so it gets four zeros and not three.
    const Case cases[] = {
        {"123", "000123"},   {"1234567", "1234567"}, {"123456", "123456"}, {"AB", "0000AB"},
        {"-12", "-00012"},   {"+5", "+00005"},       {"", "000000"},       {"Č1", "0000Č1"},  // counted in characters
    };
    for (const auto& c : cases) EXPECT_EQ(pad_code(c.code), c.padded) << c.code;
}

TEST(ProductCode, ExactAndLooseMatch) {
    struct Case {
        const char* a;
        const char* b;
        bool exact;
        bool loose;
    };
    // A loose match ignores leading zeros, as if both codes were padded to six: \"0123\" and
    // \"000123\" agree. Zeros elsewhere count, so \"100001\" against \"10001\", which pads to
    // \"010001\", is no match, and neither is \"123\" against \"1230\".
    const Case cases[] = {
        {"000123", "123", false, true}, {"0123", "000123", false, true}, {"100001", "10001", false, false},
        {"123", "123", true, true},     {"123", "1230", false, false},   {"AB", "00AB", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codes_match_exact(c.a, c.b), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(codes_match_loose(c.a, c.b), c.loose) << c.a << " / " << c.b;
    }
}

// The name gives a base, and the search goes up from it one code at a time until a code is free.
// The expected numbers are fixed on purpose: a different digest or base formula would give the
// same names other codes.
TEST(ProductCode, NameDerivedCodes) {
    struct Case {
        const char* behaviour;
        const char* name;
        std::vector<std::string> taken;
        const char* code;
    };
    // "Kutija 1326373" has the base 999998.
    const Case cases[] = {
        {"base of the digest", "abc", {}, "537530"},
        {"next code past a taken base", "abc", {"537530"}, "537531"},
        {"past a run of taken codes", "abc", {"537531", "537530", "537532"}, "537533"},
        {"only the exact text takes a code", "abc", {"0537530", " 537530"}, "537530"},
        {"highest base", "Kutija 1326373", {}, "999998"},
        {"wraps from 999999 to 100000", "Kutija 1326373", {"999998", "999999"}, "100000"},
        {"digest of the UTF-8 text", "Kutija Čačak", {}, "571876"},
        {"empty name", "", {}, "501211"},
    };
    // The order of the taken codes must not matter. One case lists 537531 before 537530, and the
    // second call passes the same codes as a sorted set and has to give the same result as the
    // vector.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(get_or_create_product_code(c.name, c.taken).value(), c.code);
        EXPECT_EQ(get_or_create_product_code(c.name, std::set<std::string>(c.taken.begin(), c.taken.end())).value(), c.code);
    }
}

// A full range has to end in an error and not in an endless search. The errors carry a key, which
// callers can compare, and a text to show.
TEST(ProductCode, GeneratorsStopWhenTheirRangeIsFull) {
    const auto all = codes_from_to(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE);
    const auto derived = get_or_create_product_code("abc", all);
    ASSERT_FALSE(derived) << "no refusal with every code taken";
    EXPECT_EQ(derived.error().key, "all_product_codes_used");
    EXPECT_EQ(derived.error().text(), "All product codes are used!");
    // Drawing again until a free code turns up would never end here, so the random generator needs
    // a way to notice that nothing is left.
    const auto drawn = generate_product_code(all);
    ASSERT_FALSE(drawn);
    EXPECT_EQ(drawn.error().key, "all_product_codes_used");
    // 999999 is outside the lowest-free range, so it need not be taken.
    const auto lowest = generate_unique_product_code(codes_from_to(FIRST_PRODUCT_CODE, LAST_PRODUCT_CODE - 1));
    ASSERT_FALSE(lowest);
    EXPECT_EQ(lowest.error().key, "all_product_codes_used");

    // One code left: each generator finds it.
    auto all_but_one = all;
    // The list starts at 100000, so the element at offset 1234 is 101234.
    all_but_one.erase(all_but_one.begin() + 1234);  // 101234
    EXPECT_EQ(get_or_create_product_code("abc", all_but_one).value(), "101234");
    // A single draw hits the one free code with a chance of 1 in 900000, so this also covers the
    // generator when nearly all draws land on taken codes.
    EXPECT_EQ(generate_product_code(all_but_one).value(), "101234");
    // Here 999999 is in the taken list too, which does not disturb the lowest-free search.
    EXPECT_EQ(generate_unique_product_code(all_but_one).value(), "101234");
}

// The random source is passed in, so the redraw can be followed number by number: 100005 is taken,
// comes up twice and is refused twice, and then 100007 is accepted.
TEST(ProductCode, RandomAndLowestFreeCodes) {
    std::deque<int> draws = {100005, 100005, 100007};
    // Also checks the bounds the generator asks for, both included. It takes one number from the
    // list per call, so the list has to hold at least as many numbers as the generator draws.
    const RandomDraw scripted = [&](int lo, int hi) {
        EXPECT_EQ(lo, 100000);
        EXPECT_EQ(hi, 999999);
        const int n = draws.front();
        draws.pop_front();
        return n;
    };
    EXPECT_EQ(generate_product_code({"100005"}, scripted).value(), "100007") << "a taken code is drawn again";
    // An empty list means that all three numbers were drawn and that the generator stopped at the
    // first free one.
    EXPECT_TRUE(draws.empty());

    struct Case {
        const char* behaviour;
        std::vector<std::string> taken;
        const char* code;
    };
    // Codes are compared as text: \"0100000\" names the same number as 100000 but does not take
    // it. The second case shows that a gap is filled, with 100002 given although 100003 is in use.
    const Case cases[] = {
        {"empty price list", {}, "100000"},
        {"lowest free", {"100000", "100001", "100003"}, "100002"},
        {"a padded text takes nothing", {"0100000"}, "100000"},
    };
    for (const auto& c : cases) EXPECT_EQ(generate_unique_product_code(c.taken).value(), c.code) << c.behaviour;
}

// This search differs from generate_unique_product_code in two ways: it starts at 100001 instead
// of 100000, and it also counts the codes of finished-goods records.
TEST(ProductCode, PriceListPagesNextFreeCode) {
    struct Case {
        const char* behaviour;
        Json cenovnik;
        Json gotovi;
        const char* code;
    };
    // The sifra field stands in when sifra_proizvoda is absent or empty. In the third case \"
    // 100001 \" is trimmed and 100002 comes from the older field, which leaves 100003. In the last
    // case \"1\" becomes 000001, which lies below the range, so 100001 alone is in the way and the
    // result is 100002.
    const Case cases[] = {
        {"nothing stored", Json::array(), Json::array(), "100001"},
        {"used only by a finished-goods record", Json::array(), Json::array({{{"sifra_proizvoda", "100001"}}}),
         "100002"},
        {"older records by sifra, trimmed",
         Json::array({{{"sifra", " 100001 "}}, {{"sifra_proizvoda", ""}, {"sifra", "100002"}}}), Json::array(), "100003"},
        {"100000 never counts", Json::array({{{"sifra_proizvoda", "100000"}}}), Json::array(), "100001"},
        {"short codes are padded first", Json::array({{{"sifra_proizvoda", "100001"}}, {{"sifra_proizvoda", "1"}}}),
         Json::array(), "100002"},
    };
    for (const auto& c : cases) EXPECT_EQ(_generate_unique_code_local(c.cenovnik, c.gotovi), c.code) << c.behaviour;
}

TEST(ProductCode, MissingCodesAreFilledInOrder) {
    // One item lacks the code field and another has it empty; both count as having no code.
    const Json cenovnik = Json::array({make_item("100000", "Karton"), {{"naziv", "Folija"}},
                                       {{"naziv", "Traka"}, {"sifra_proizvoda", ""}}});
    auto update = update_product_codes_in_cenovnik(cenovnik);
    ASSERT_TRUE(update.ok());
    EXPECT_EQ(update->assigned, 2U);
    // 100000 is taken by the first item, so the second gets 100001. The third gets 100002, which
    // shows that a code given out in this run counts as taken at once.
    EXPECT_EQ(update->cenovnik[1]["sifra_proizvoda"], "100001");
    EXPECT_EQ(update->cenovnik[2]["sifra_proizvoda"], "100002");

    // A second run over the result changes nothing, so the step can be repeated without giving an
    // item a new code.
    auto unchanged = update_product_codes_in_cenovnik(update->cenovnik);
    ASSERT_TRUE(unchanged.ok());
    EXPECT_EQ(unchanged->assigned, 0U);
    EXPECT_EQ(unchanged->cenovnik, update->cenovnik);
}

TEST(ProductLookup, CodesAndItemsByCode) {
    // Covers the shapes an item can have: a text code, no code, only the older sifra, a numeric
    // code, a repeated code and an empty one.
    const Json cenovnik = Json::array({make_item("000123", "Karton"), {{"naziv", "Bez"}}, {{"sifra", "555555"}},
                                       {{"sifra_proizvoda", 100007}, {"naziv", "Broj"}}, make_item("000123", "Dupla"),
                                       {{"sifra_proizvoda", ""}}});
    // The list follows the order of the items and keeps repeats. Items without a code or with an
    // empty one are left out, and the number 100007 comes back as text.
    EXPECT_EQ(get_all_product_codes(cenovnik), (std::vector<std::string>{"000123", "100007", "000123"}));
    ASSERT_TRUE(get_product_by_code("000123", cenovnik));
    EXPECT_EQ((*get_product_by_code("000123", cenovnik))["naziv"], "Karton") << "the first of a code";
    EXPECT_FALSE(get_product_by_code("123", cenovnik)) << "exact match only";
    EXPECT_FALSE(get_product_by_code("555555", cenovnik)) << "sifra is not consulted";
    ASSERT_TRUE(get_product_by_code("100007", cenovnik));
    EXPECT_EQ((*get_product_by_code("100007", cenovnik))["naziv"], "Broj");
}

TEST(ProductLookup, ResolveByCodeThenName) {
    // The second item is named \"100045\", which is the code of the first, so a lookup of that
    // text shows whether codes are tried before names. The last code is stored with spaces around
    // it.
    const Json cenovnik = Json::array({
        make_item("100045", "Karton 5 slojeva", 12.5, "Material", "m2"),
        {{"sifra_proizvoda", "200000"}, {"naziv", "100045"}},
        {{"sifra_proizvoda", "100046"}, {"naziv", "Traka uska"}},
        {{"sifra", "300000"}, {"naziv", "Stara folija"}},
        {{"sifra_proizvoda", " 100047 "}, {"naziv", "Šilo"}},
    });
    struct Case {
        const char* behaviour;
        const char* reference;
        const char* naziv;  // nullptr: does not resolve
    };
    const Case cases[] = {
        {"name, trimmed, any case", " traka USKA ", "Traka uska"},
        {"a code wins over a name equal to it", "100045", "Karton 5 slojeva"},
        {"older item by sifra", "300000", "Stara folija"},
        {"stored code compared trimmed", "100047", "Šilo"},
        {"non-ASCII name in another case", "ŠILO", "Šilo"},
        {"unknown", "999999", nullptr},
        {"empty", "", nullptr},
        {"blank", "   ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto product = resolve_product(c.reference, cenovnik);
        // An unresolved reference has no canonical code, and its display name is the reference
        // itself, unchanged, so a page can still show something for a product that is not in the
        // price list.
        if (!c.naziv) {
            EXPECT_FALSE(product);
            EXPECT_FALSE(get_canonical_product_code(c.reference, cenovnik));
            EXPECT_EQ(get_product_display_name(c.reference, cenovnik), c.reference);
            continue;
        }
        ASSERT_TRUE(product);
        EXPECT_EQ((*product)["naziv"], c.naziv);
    }

    // The whole result is compared, so a resolved product has exactly these five fields, whatever
    // else the stored item holds.
    EXPECT_EQ(*resolve_product("100045", cenovnik),
              (Json{{"sifra_proizvoda", "100045"}, {"naziv", "Karton 5 slojeva"}, {"cena", 12.5}, {"jedinica", "m2"},
                    {"tip_proizvoda", "Material"}}));
    // The item has just sifra and naziv. Its older code is returned under sifra_proizvoda, and
    // price, unit and type are filled with 0, kom and Materijal.
    EXPECT_EQ(*resolve_product("Stara folija", cenovnik),
              (Json{{"sifra_proizvoda", "300000"}, {"naziv", "Stara folija"}, {"cena", 0}, {"jedinica", "kom"},
                    {"tip_proizvoda", "Materijal"}}))
        << "defaults for what the item lacks";
    EXPECT_EQ(get_canonical_product_code("traka uska", cenovnik), "100046");
    // Matching trims the stored code, but the result keeps its spaces, so a caller that compares
    // it with a trimmed code has to trim it as well.
    EXPECT_EQ(get_canonical_product_code("Šilo", cenovnik), " 100047 ") << "the code as stored";
    EXPECT_EQ(get_product_display_name("100046", cenovnik), "Traka uska (100046)");
}

// The records are changed in place, and the result is the number of records changed.
TEST(ProductLookup, OlderReferencesAreStandardised) {
    const Json cenovnik = Json::array({make_item("100046", "Traka uska"), make_item("000123", "Karton")});
    Json records = Json::array({
        {{"sifra", "Traka uska"}, {"kolicina", 2}},                   // copied, then resolved by name
        {{"sifra", "x"}, {"sifra_proizvoda", "000123"}},               // the older field dropped
        {{"sifra_proizvoda", "100046"}},                               // already canonical
        {{"sifra_proizvoda", "nepoznat"}},                             // does not resolve
        "no record",
    });
    // Two of the five records change: the first gets its code and the second loses a field. The
    // canonical one, the one that does not resolve and the plain text are not counted.
    EXPECT_EQ(standardize_product_references(records, default_field_mapping(), cenovnik), 2U);
    // \"Traka uska\" is copied from sifra to sifra_proizvoda and there replaced by 100046. The
    // older field stays in this record, while the next one, which already had both fields, loses
    // it.
    EXPECT_EQ(records[0], (Json{{"sifra", "Traka uska"}, {"kolicina", 2}, {"sifra_proizvoda", "100046"}}));
    EXPECT_EQ(records[1], (Json{{"sifra_proizvoda", "000123"}}));
    EXPECT_EQ(records[3], (Json{{"sifra_proizvoda", "nepoznat"}}));
}

TEST(DisplayForm, SplitAndNormalise) {
    struct Case {
        const char* text;
        const char* name;
        const char* code;
        const char* normalized;
    };
    // A code is split off when digits in brackets close the trimmed text. Letters as in \"(A1)\",
    // empty brackets, or text after the bracket leave the whole text as the name with an empty
    // code. With two codes the last one counts, so \"Traka (100007) (100008)\" keeps 100007 in its
    // name. A space before the bracket is not required.
    const Case cases[] = {
        {"Karton 5 slojeva (100045)", "Karton 5 slojeva", "100045", "Karton 5 slojeva"},
        {"Folija(000123)", "Folija", "000123", "Folija"},
        {"Traka (A1)", "Traka (A1)", "", "Traka (A1)"},
        {"(100007)", "", "100007", ""},
        {"", "", "", ""},
        {"  Traka (uska) (100007)  ", "Traka (uska)", "100007", "Traka (uska)"},
        {"Traka (100007) (100008)", "Traka (100007)", "100008", "Traka (100007)"},
        {"Traka (100007) - Stanje: 5.0", "Traka (100007) - Stanje: 5.0", "", "Traka (100007) - Stanje: 5.0"},
        {"Traka ()", "Traka ()", "", "Traka ()"},
    };
    for (const auto& c : cases) {
        const auto [name, code] = split_display(c.text);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(normalize_name(c.text), c.normalized) << c.text;
    }
}

// Finished-goods records and price-list items are merged into one list of \"name (code)\" texts
// with one entry per code.
TEST(DisplayForm, FinishedProductValues) {
    // The first name already contains its code and the stored code has spaces. The expected
    // \"Traka (100007)\" shows that both are cleaned before the text is built, so the code does
    // not appear twice. A record without a code and an entry that is no object are passed over.
    const Json gotovi = Json::array({{{"naziv", "Traka (100007)"}, {"sifra_proizvoda", " 100007 "}},
                                     {{"naziv", "Bez sifre"}},
                                     "no record"});
    const Json cenovnik = Json::array({
        make_item("100007", "Traka siroka", 1.0, "Finished goods"),  // the record of that code wins
        make_item("100010", "kutija", 1.0, "gotov_proizvod"),
        make_item("100011", "Kutija", 1.0, "Gotov-proizvod"),
        make_item("100012", "Ćošak", 1.0, "Semi-finished"),
        make_item("100013", "Karton", 1.0, "Material"),
        make_item("100014", "Usluga rezanja", 1.0, "Usluga"),
        make_item("100011", "Kutija druga", 1.0, "Finished goods"),  // code already listed
    });
    // The order is that of the raw characters: capitals before small letters, and non-ASCII
    // letters last, so \"kutija\" follows \"Traka\" and \"Ćošak\" closes the list. \"Kutija
    // druga\" is absent because 100011 is already listed, and the material and the service because
    // of their types.
    EXPECT_EQ(build_product_values(cenovnik, gotovi),
              (std::vector<std::string>{"Kutija (100011)", "Traka (100007)", "kutija (100010)", "Ćošak (100012)"}));
    // With no finished-goods record to take 100007, \"Traka siroka\" fills that place, so the
    // count stays the same.
    EXPECT_EQ(build_product_values(cenovnik).size(), 4U) << "without finished goods the price-list item stands";
}

// The pages do not agree on what a product type means, and this table pins the differences.
// Replacing several of these tests with one shared test would change which items a page offers.
TEST(ProductTypes, EachPagesTest) {
    struct Case {
        const char* tip;  // nullptr: the item has none
        bool listed, finished_goods_page, bom_finished, bom_material, stock_material, document_dialog;
    };
    // \" finished PRODUCT \" passes the tests that ignore case and spaces but not the BOM test for
    // finished products. \"Materijal\" is a stock material but no BOM material, while
    // \"materijal\" is the reverse. An item without a type counts as a material on both pages and
    // is offered in the document dialog.
    const Case cases[] = {
        {"Material", false, false, false, true, true, false},
        {"Finished goods", true, true, true, false, false, false},
        {"Finished Product", true, true, true, false, false, false},
        {" finished PRODUCT ", true, true, false, false, false, false},
        {"Materijal", false, false, false, false, true, true},
        {"materijal", false, false, false, true, false, false},
        {"Gotov proizvod", true, false, false, false, false, true},
        {"gotov_proizvod", true, false, false, false, false, false},
        {"Usluga", false, false, false, false, false, true},
        {"Semi-finished", true, false, false, false, false, false},
        {nullptr, false, false, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip ? c.tip : "(no type)");
        // For the case without a type the field is left out of the item altogether, while the
        // tests that take a text get an empty one.
        const Json item = c.tip ? Json{{"naziv", "x"}, {"tip_proizvoda", c.tip}} : Json{{"naziv", "x"}};
        const std::string tip = c.tip ? c.tip : "";
        EXPECT_EQ(lists_as_finished_product(tip), c.listed);
        EXPECT_EQ(is_finished_goods_choice(tip), c.finished_goods_page);
        EXPECT_EQ(is_bom_finished_product(tip), c.bom_finished);
        EXPECT_EQ(is_bom_material(item), c.bom_material);
        EXPECT_EQ(is_stock_material(item), c.stock_material);
        EXPECT_EQ(is_document_dialog_product(item), c.document_dialog);
    }
}

class StoredPriceListTest : public test::WorkdirTest {};

TEST_F(StoredPriceListTest, LookupsOverTheHeldListsSeeWhatIsStored) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100000", "Karton"), make_item("100001", "Traka uska")}));
    test::store_set(DataSetId::gotovi_proizvodi, Json::array({{{"sifra_proizvoda", "100002"}}}));
    core::SetsOwner sets;
    sets.load({DataSetId::cenovnik, DataSetId::gotovi_proizvodi});
    // A reference to the owner's held list, so the lookups below work on what load() brought in
    // from storage.
    const Json& cenovnik = sets.get(DataSetId::cenovnik);
    // The two generators get different answers from the same data. The first sees the price list
    // alone and gives 100002; the next also sees the finished-goods record that uses 100002 and
    // gives 100003.
    EXPECT_EQ(generate_unique_product_code(get_all_product_codes(cenovnik)).value(), "100002");
    EXPECT_EQ(_generate_unique_code_local(cenovnik, sets.get(DataSetId::gotovi_proizvodi)), "100003");
    // Still the two stored codes: asking for a free code does not reserve it or add it to the
    // list.
    EXPECT_EQ(get_all_product_codes(cenovnik), (std::vector<std::string>{"100000", "100001"}));
    EXPECT_EQ(get_canonical_product_code("TRAKA USKA", cenovnik), "100001");
    EXPECT_EQ(get_product_display_name("100000", cenovnik), "Karton (100000)");
    // Uses the real random source, so the test can only require that the code is not one of the
    // taken ones.
    const std::string random = generate_product_code(get_all_product_codes(cenovnik)).value();
    EXPECT_NE(random, "100000");
    EXPECT_NE(random, "100001");
}

// Runs the code tool on a list with one item that has no code and checks both places where the
// result must arrive: storage and the owner's held list.
TEST_F(StoredPriceListTest, CodesFilledInAreStored) {
    test::store_set(DataSetId::cenovnik, Json::array({make_item("100000", "Karton"), {{"naziv", "Folija"}}}));
    core::SetsOwner sets;
    sets.load({DataSetId::cenovnik});
    const auto update = run_code_tool(CodeTool::azuriraj_sifre_proizvoda, sets);
    ASSERT_TRUE(update.ok()) << update.error().text();
    EXPECT_TRUE(update->changed);
    // Read again from storage and not from the owner, so a tool that changed just the held list
    // would fail here.
    EXPECT_EQ(core::load_set(DataSetId::cenovnik).data[1]["sifra_proizvoda"], "100001");
    EXPECT_EQ(sets.get(DataSetId::cenovnik), core::load_set(DataSetId::cenovnik).data) << "the owner holds it";
}

// Writing codes into a list that could not be read would replace the stored rows with whatever was
// held instead, so the tool has to report failure and write nothing.
TEST_F(StoredPriceListTest, AListThatCannotBeReadGetsNoCodes) {
    test::store_set(DataSetId::cenovnik, Json::array({{{"naziv", "Folija"}}}));
    test::corrupt_set(DataSetId::cenovnik);
    core::SetsOwner sets;
    sets.load({DataSetId::cenovnik});
    EXPECT_FALSE(run_code_tool(CodeTool::azuriraj_sifre_proizvoda, sets).ok());
    EXPECT_EQ(test::row_count(DataSetId::cenovnik), 2) << "the stored rows stay as they were";
}

}  // namespace
}  // namespace vlx::masterdata
