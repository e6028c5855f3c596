// Stock lookups over the stored price list and stock map, and the BOM
// sufficiency check: three-pass search (an item without a name matches
// nothing), product choices parsed at the first " (", lines of one material
// added up, messages with their numbers as the work-orders page shows them.
#include "stock/inventory_logic_standard.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::stock {
namespace {

using test::EntrySpec;
using test::LotSpec;
using DataSetId = core::DataSetId;

// Gives each test a work directory to store sets in and an owner to read them back with, and keeps
// what the code prints out of the test output.
class InventoryLogicTest : public test::WorkdirTest {
protected:
    // The capture starts after the base set-up and TearDown ends it before the base tear-down, so
    // the two nest. GoogleTest allows one stdout capture at a time, so a capture left open would
    // abort the next test's set-up.
    void SetUp() override {
        WorkdirTest::SetUp();
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override {
        ::testing::internal::GetCapturedStdout();
        WorkdirTest::TearDown();
    }
    // The assertion returns from this helper only: when a save fails, the test is marked as failed
    // but still goes on with its next line.
    static void store(DataSetId id, Json data) { ASSERT_TRUE(core::save_set(id, data)); }
    static void store_price_list(const char* json) { store(DataSetId::cenovnik, Json::parse(json)); }
    // The sets as the owner holds them after a read of what was stored.
    const core::LoadedSets& held() {
        // Every call reads the stored sets again, so a test can store a new list and see it at its
        // next lookup. The result refers to the fixture's own member and is not a snapshot.
        sets_.load();
        return sets_;
    }
    static std::string name_of(const std::optional<Json>& record) {
        return record ? core::text_of(*record, "naziv", "<no name>") : "<none>";
    }
    core::SetsOwner sets_;
};

TEST_F(InventoryLogicTest, LookupsByCodeNameAndStockQuantity) {
    // Code 100001 occurs twice and the first record, Karton, has to win over Drugi. The plain
    // string between the records must be passed over, and 100002 is stored as a number, which a
    // search for the text 100002 does not match.
    store_price_list(R"([{"sifra_proizvoda": "100001", "naziv": "Karton"}, "not a record",
                         {"sifra_proizvoda": 100002, "naziv": "Broj"}, {"sifra_proizvoda": "100001", "naziv": "Drugi"}])");
    store(DataSetId::gotovi_proizvodi, Json::parse(R"([{"sifra_proizvoda": "200001", "naziv": "Kutija"}])"));
    // Only 100001 has a usable quantity. The other three entries fail in different ways: text that
    // is no number, a list in place of a record, and a record without the field; each reads as 0.0
    // below.
    store(DataSetId::zalihe, Json::parse(R"({"100001": {"kolicina": 4.5}, "100002": {"kolicina": "abc"},
                                             "100003": [1], "100004": {"jedinica": "kom"}})"));

    EXPECT_EQ(name_of(InventoryStandardLogic::get_product_by_code(held(), "100001")), "Karton");
    EXPECT_EQ(name_of(InventoryStandardLogic::get_product_by_code(held(), "100002")), "<none>") << "codes compare as text";
    // The finished goods are searched only because the set is named here; the calls without this
    // argument look in the price list.
    EXPECT_EQ(name_of(InventoryStandardLogic::get_product_by_code(held(), "200001", DataSetId::gotovi_proizvodi)), "Kutija");
    EXPECT_EQ(name_of(InventoryStandardLogic::get_product_by_name(held(), "Karton")), "Karton");
    EXPECT_EQ(name_of(InventoryStandardLogic::get_product_by_name(held(), "karton")), "<none>") << "names compare with case";

    EXPECT_DOUBLE_EQ(InventoryStandardLogic::get_inventory_quantity(held(), "100001"), 4.5);
    EXPECT_DOUBLE_EQ(InventoryStandardLogic::get_inventory_quantity(held(), "100002"), 0.0) << "no number";
    EXPECT_DOUBLE_EQ(InventoryStandardLogic::get_inventory_quantity(held(), "100003"), 0.0) << "no record";
    EXPECT_DOUBLE_EQ(InventoryStandardLogic::get_inventory_quantity(held(), "100004"), 0.0) << "no quantity";
    EXPECT_DOUBLE_EQ(InventoryStandardLogic::get_inventory_quantity(held(), "999999"), 0.0) << "no entry";

    EXPECT_EQ(InventoryStandardLogic::get_product_display_name(held(), "100001"), "Karton (100001)");
    // An unknown code is still shown in the parentheses, so the user can see which one was not
    // found.
    EXPECT_EQ(InventoryStandardLogic::get_product_display_name(held(), "999"), "Unknown (999)");
}

// Each pass goes through the whole list before the next one starts, so a weaker match early in the
// list cannot win over a stronger one further down.
TEST_F(InventoryLogicTest, UniversalSearchByCodeThenExactNameThenPartialName) {
    struct Row {
        const char* behaviour;
        const char* price_list;
        const char* term;
        const char* found;
    };
    // Glue strong stands before Glue, so a search in one pass that accepted partial names would
    // answer the term Glue with the wrong item.
    const char* with_exact = R"([{"sifra_proizvoda": "100001", "naziv": "Glue strong"},
                                 {"sifra_proizvoda": "100002", "naziv": "Glue"},
                                 {"sifra_proizvoda": "100003", "naziv": "Čelična traka"}])";
    // The items without a name stand first, so a partial match that accepted them would return one
    // of them before reaching Glue strong.
    const char* with_unnamed = R"([{"sifra_proizvoda": "100009", "naziv": ""}, {"sifra_proizvoda": "100008"},
                                   {"sifra_proizvoda": "100001", "naziv": "Glue strong"}])";
    // Partial names match both ways: lue lies within Glue strong, and Glue strong lies within Glue
    // strong extra. When several items match in the same pass the first in the list wins, as Glue
    // also lies within that longer term. Spaces around a term are dropped, so " 100003 " still
    // finds its code.
    const Row rows[] = {
        {"an exact name before a name that contains it", with_exact, "Glue", "Glue"},
        {"a code before any name", with_exact, " 100003 ", "Čelična traka"},
        {"a name containing the term", R"([{"naziv": "Glue strong"}, {"naziv": "Glue"}])", "lue", "Glue strong"},
        {"a name the term contains", with_exact, "Glue strong extra", "Glue strong"},
        {"letters beyond ASCII fold", with_exact, "ČELIČNA", "Čelična traka"},
        {"items without a name match nothing", with_unnamed, "Papir", "<none>"},
        {"items without a name do not stand before a real match", with_unnamed, "glue", "Glue strong"},
        {"a blank term finds nothing", with_exact, "   ", "<none>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.behaviour);
        // Each case replaces the stored list, and held() in the next line reads it anew.
        store_price_list(row.price_list);
        EXPECT_EQ(name_of(InventoryStandardLogic::search_product_universal(held(), row.term)), row.found);
    }
}

TEST_F(InventoryLogicTest, ProductChoicesSplitAtTheFirstParenthesis) {
    store_price_list(R"([{"sifra_proizvoda": "100001", "naziv": "Glue strong"}, {"naziv": "Bez sifre"}])");
    struct Row {
        const char* selection;
        const char* naziv;
        const char* sifra;
    };
    // With a parenthesis the text is split as it stands: Box (large) (100007) gives the name Box
    // and the code large. Without one the text is searched for, so glue becomes Glue strong with
    // code 100001. A text that finds nothing is kept as the name, with no code.
    const Row rows[] = {
        {"Karton (100001)", "Karton", "100001"},
        {"Box (large) (100007)", "Box", "large"},
        {"  ", "", ""},
        {"glue", "Glue strong", "100001"},
        {"Bez sifre", "Bez sifre", ""},
        {"Nepoznat", "Nepoznat", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.selection);
        const auto choice = InventoryStandardLogic::parse_dropdown_selection(held(), row.selection);
        EXPECT_EQ(choice.naziv, row.naziv);
        EXPECT_EQ(choice.sifra_proizvoda, row.sifra);
    }
}

TEST_F(InventoryLogicTest, BomCheckAgainstBookedStock) {
    store_price_list(R"([{"sifra_proizvoda": "100001", "naziv": "Glue"}, {"sifra_proizvoda": "100002", "naziv": "Karton"},
                         {"sifra_proizvoda": "100003", "naziv": "Traka"}, {"sifra_proizvoda": "100004", "naziv": "Folija"},
                         {"sifra_proizvoda": "100005", "naziv": "Boja"}])");
    // The third argument gives an entry its quantity without lots: 1.0 for 100003 and 0.0 for
    // 100004. Boja, 100005, is in the price list but has no stock entry at all.
    store(DataSetId::zalihe, test::make_stock({EntrySpec("100001", {LotSpec(3, 1.0, "2024-01-01")}),
                                               EntrySpec("100002", {LotSpec(10, 1.0, "2024-01-01")}),
                                               EntrySpec("100003", {}, 1.0), EntrySpec("100004", {}, 0.0)}));
    struct Row {
        const char* behaviour;
        const char* bom;
        int production_qty;
        bool valid;
        std::string message;
        std::vector<std::string> codes;  // codes of the detail lines
    };
    // The requirement is the quantity per unit times the production quantity. Karton at 2 for 5
    // units needs 10 and 10 are there, which is enough; two Karton lines of 1 and 1.5 need 2.5 * 5
    // = 12.5, which is not. Name and quantity are accepted under several keys, such as material
    // and Material, or qty, qty_per_unit and Qty/unit. A name missing from the price list shows 0
    // as available, a known product without stock 0.0.
    const std::vector<Row> rows = {
        {"no lines", R"({"materials": []})", 5, true, "No materials in BOM", {}},
        {"stock equal to the requirement covers it", R"({"materials": [{"material": "Karton", "qty": 2}]})", 5, true,
         "Dovoljno materijala za proizvodnju 5 kom", {"100002"}},
        {"lines of one material are added up before the comparison",
         R"({"materials": [{"material": "Karton", "qty": 1}, {"Material": "Karton", "qty_per_unit": 1.5}]})", 5, false,
         "Nedovoljno materijala:\nKarton: potrebno 12.5, dostupno 10.0", {"100002"}},
        {"a line without a name and a material without stock entry are short",
         R"({"materials": [{"qty": 2}, {"material": "Boja", "Qty/unit": 1}]})", 3, false,
         "Nedovoljno materijala:\n: potrebno 6, dostupno 0\nBoja: potrebno 3, dostupno 0.0", {"NOT_FOUND", "100005"}},
        {"four missing materials: three in the message, four in the details",
         R"({"materials": [{"material": "Glue", "qty": 2}, {"material": "Traka", "qty": 2}, {"material": "Folija", "qty": 2},
                           {"material": "Nema", "qty": 2}]})",
         2, false,
         "Nedovoljno materijala:\nGlue: potrebno 4, dostupno 3.0\nTraka: potrebno 4, dostupno 1.0\n"
         "Folija: potrebno 4, dostupno 0.0",
         {"100001", "100003", "100004", "NOT_FOUND"}},
        {"production of 0 is covered wherever the product exists",
         R"({"materials": [{"material": "Glue", "qty": 2}, {"material": "Folija", "qty": 1}]})", 0, true,
         "Dovoljno materijala za proizvodnju 0 kom", {"100001", "100004"}},
        {"a quantity per unit that is no number fails the check",
         R"({"materials": [{"material": "Glue", "qty": "dva"}]})", 1, false,
         "Greška pri validaciji: quantity per unit of Glue is no number", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.behaviour);
        const auto check = InventoryStandardLogic::validate_bom_materials_inventory(held(), Json::parse(row.bom), row.production_qty);
        EXPECT_EQ(check.valid, row.valid);
        // The check's message is not finished text yet; field_text puts it into words, here with
        // the built-in wording because no lookup is installed.
        EXPECT_EQ(core::field_text(check.message), row.message);
        std::vector<std::string> codes;
        for (const auto& line : check.details) codes.push_back(line.code);
        // The comparison includes the order, so the details must follow the BOM lines. Two lines
        // of one material give a single detail line.
        EXPECT_EQ(codes, row.codes);
    }
    EXPECT_TRUE(InventoryStandardLogic::validate_bom_materials_inventory(held(), Json(), 1).valid) << "no BOM";
    // Squeezed into a 32-bit int, 3,000,000,000 would become -1,294,967,296. The requirement would
    // then be negative and ten Karton would seem to cover it.
    EXPECT_FALSE(InventoryStandardLogic::validate_bom_materials_inventory(
                         held(), Json::parse(R"({"materials": [{"material": "Karton", "qty": 2}]})"), 3'000'000'000LL)
                         .valid)
        << "a run of more units than an int holds still needs its materials";

    // For 4 units Karton needs 8 of its 10 and Glue needs 4 of its 3. The check is short, so the
    // details hold only the short material, Glue, with a shortage of 4 - 3 = 1, and leave out the
    // covered Karton.
    const auto check = InventoryStandardLogic::validate_bom_materials_inventory(held(), Json::parse(R"({"materials": [{"material": "Karton", "qty": 2}, {"material": "Glue", "qty": 1}]})"), 4);
    const Json record = check.to_json();
    EXPECT_EQ(record["valid"], false);
    ASSERT_EQ(record["details"].size(), 1U);
    EXPECT_EQ(record["details"][0], Json::parse(R"({"material": "Glue", "code": "100001", "required": 4.0,
                                                    "available": 3.0, "shortage": 1.0})"));
    // When all materials are covered, the details list them with a surplus in place of a shortage:
    // 10 - 2 * 4 = 2.
    const Json covered =
        InventoryStandardLogic::validate_bom_materials_inventory(held(), Json::parse(R"({"materials": [{"material": "Karton", "qty": 2}]})"), 4)
            .to_json();
    EXPECT_EQ(covered["details"][0]["surplus"], 2.0);
}

// The message of a short check is worded where it is shown: the window's
// language then, its heading and each material's line.
TEST_F(InventoryLogicTest, AShortChecksMessageIsWordedWhereItIsShown) {
    store_price_list(R"([{"sifra_proizvoda": "100001", "naziv": "Glue"}, {"sifra_proizvoda": "100002", "naziv": "Karton"}])");
    store(DataSetId::zalihe, test::make_stock({EntrySpec("100001", {LotSpec(3, 1.0, "2024-01-01")})}));
    // The check runs before the lookup below is installed. Had it put its message into words here,
    // the translated texts could not appear in the result.
    const auto check = InventoryStandardLogic::validate_bom_materials_inventory(
            held(), Json::parse(R"({"materials": [{"material": "Glue", "qty": 2}, {"material": "Karton", "qty": 1}]})"), 2);
    ASSERT_FALSE(check.valid);
    // Only the two inner keys are translated, the heading and the line for one material. Any other
    // key gets its fallback, so the outer sentence comes from the text given to the Failure.
    core::install_text_lookup([](std::string_view key, std::string_view fallback) {
        if (key == "nedovoljno_materijala") return std::string("Insufficient materials:\n{stavke}");
        if (key == "bom_materijal_nedostaje") return std::string("{material}: required {required}, available {available}");
        return std::string(fallback);
    });
    // The check's message goes into another failure as a parameter, and text() has to word the
    // inner message as well as the outer one.
    const std::string shown = core::Failure{"nedovoljno_zaliha_poruka", Json{{"poruka", check.message}},
                                            "Insufficient stock: {poruka}"}
                                      .text();
    // The lookup is shared by the whole process, so it is taken out before the result is compared.
    // An assertion placed between the two calls could return early and leave it installed for
    // later tests.
    core::install_text_lookup({});
    EXPECT_EQ(shown, "Insufficient stock: Insufficient materials:\nGlue: required 4, available 3.0\n"
                     "Karton: required 2, available 0.0");
}

}  // namespace
}  // namespace vlx::stock
