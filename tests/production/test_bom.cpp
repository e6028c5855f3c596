// Bills of materials as functions over the stored list: a form save replaces
// the record of the same product and version and keeps its id, codes of other
// products are refused, the edit dialog reads older line keys, the list
// shows and filters what the page shows; and how a work order or a
// production chooses among a product's BOMs.
#include "production/bom.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "production/production_fields.h"
#include "support/fixed_context.h"
#include "support/production_builders.h"

namespace vlx::production {
namespace {

// Exercises the bill-of-materials functions on plain Json lists, with no store behind them. A save
// or delete returns a change, after() turns that change into the list it would leave, and that
// list is what a multi-step test hands to its next call; forgetting to pass it on would make the
// next save see an older list. form() supplies a complete form, which the refusal cases then spoil
// in one field. This shared context is const, so a test whose clock must move between saves makes
// its own.
const test::FixedContext kContext;

using core::DataSetId;

// The list as a change leaves `held`.
Json after(const core::Change& change, const Json& held = Json::array()) {
    // `held` should be the list the change was made from; the empty default suits saves, as the id
    // test shows when two records come out of it.
    return change.applied_to(DataSetId::bom, held);
}

// The lines go through make_line, so input and expected values carry the same keys as the lines
// the production code compares with.
Json lines_of(std::initializer_list<std::pair<const char*, double>> lines) {
    Json out = Json::array();
    for (const auto& [m, q] : lines) out.push_back(make_line(m, q));
    return out;
}

// The default code is the same for every product. Two products built with it in one list therefore
// collide on the code, so a test that saves a second product passes another code, or an empty one.
BomForm form(std::string product, std::string version, std::string sifra = "200001") {
    BomForm f;
    f.product_choice = std::move(product);
    f.version = std::move(version);
    f.sifra = std::move(sifra);
    f.qty = "1";
    f.materials = lines_of({{"Karton", 2.0}});
    return f;
}

// Three saves: P 1.0, P 2.0, then P 1.0 again. The version in between shows that the match is made
// on product and version together, and that the replaced record stays in its place at index 0.
TEST(BomSave, SameProductAndVersionKeepsTheFirstIdSoReferencesStillResolve) {
    test::FixedContext at(QDateTime(QDate(2026, 1, 1), QTime(10, 0, 0)));
    auto first = save_from_form(form("P (200001)", "1.0"), Json::array(), Json::array(), at);
    ASSERT_TRUE(first.ok());
    const std::string bom_id = first->shown.id;  // what a work order stores
    EXPECT_TRUE(first->change.logs.empty()) << "a save is not logged";

    at.set_time(QDateTime(QDate(2026, 1, 1), QTime(10, 1, 0)));
    // The first form said "P (200001)" and this one says "P". Both mean the same product, because
    // the code in brackets is dropped before the name is stored.
    auto other = save_from_form(form("P", "2.0"), after(first->change), Json::array(), at);
    ASSERT_TRUE(other.ok());
    BomForm again = form("P", "1.0");
    again.materials = lines_of({{"Karton", 3.0}, {"Lepak", 0.5}});
    // The 250 milliseconds are there to be seen in `created`, which is written with six decimals:
    // .250000.
    at.set_time(QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0, 250)));
    auto second = save_from_form(again, after(other->change), Json::array(), at);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->shown.id, bom_id);

    // The change is applied to an empty list and still yields both records, so a save's change
    // carries the complete list and not only the record it touched.
    const Json bom = after(second->change);
    ASSERT_EQ(bom.size(), 2u);
    EXPECT_EQ(bom[0]["id"], bom_id);
    EXPECT_EQ(bom[0]["product"], "P");
    EXPECT_EQ(bom[0]["created"], "2026-01-02T09:00:00.250000") << "the time of the last save";
    EXPECT_EQ(bom[0]["materials"].size(), 2u);
    EXPECT_EQ(bom[1]["version"], "2.0");
    EXPECT_NE(bom[1]["id"], bom_id);
    // 36 characters is the length of a UUID written with hyphens and without braces; with braces
    // it would be 38.
    EXPECT_EQ(std::string(bom[0]["id"]).size(), 36u);
}

TEST(BomSave, RefusalsAndCodes) {
    Json bom = after(save_from_form(form("P", "1.0", "200001"), Json::array(), Json::array(), kContext)->change);

    // Another product may not take P's code; P itself in another version may.
    auto taken = save_from_form(form("Q", "1.0", "200001"), bom, Json::array(), kContext);
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().key, "sifra_vec_postoji_za_proizvod");
    // The refusal names the product that already holds the code, not the one asking for it.
    EXPECT_EQ(taken.error().params["product"], "P");
    EXPECT_TRUE(save_from_form(form("P", "2.0", "200001"), bom, Json::array(), kContext).ok());

    // An empty code gets the lowest free price-list code.
    const Json cenovnik = Json::array({Json{{"sifra_proizvoda", "100000"}}, Json{{"sifra_proizvoda", "100001"}}});
    // 100000 and 100001 are taken in the price list, so the next free code is 100002. The 200001
    // held by P in the BOM list does not push the result up.
    auto generated = save_from_form(form("R", "1.0", ""), bom, cenovnik, kContext);
    ASSERT_TRUE(generated.ok());
    EXPECT_EQ(generated->shown.sifra, "100002");

    struct Case {
        std::string qty;
        bool with_lines;
        std::string key;
    };
    // An empty quantity counts as a field not filled in, while an unreadable one such as "abc" is
    // answered like 0.
    for (const Case& c : {Case{"", true, "please_fill_all_fields_and_add_material"},
                          Case{"1", false, "please_fill_all_fields_and_add_material"},
                          Case{"0", true, "quantity_must_be_positive"},
                          Case{"abc", true, "quantity_must_be_positive"}}) {
        // This form carries the code 200001, which P already holds, yet the expected keys are
        // about fields and quantity. Those checks must therefore run before the check of the code.
        BomForm f = form("S", "1.0");
        f.qty = c.qty;
        if (!c.with_lines) f.materials = Json::array();
        auto r = save_from_form(f, bom, Json::array(), kContext);
        ASSERT_FALSE(r.ok()) << c.qty;
        EXPECT_EQ(r.error().key, c.key) << c.qty;
    }
}

TEST(BomLines, FormRefusesADuplicateAndReadsDecimalCommas) {
    // add_line returns a new list and leaves its argument alone, so `one` can serve as the
    // starting list of each refusal below.
    auto one = add_line(Json::array(), "Karton (100001)", "2,5");
    ASSERT_TRUE(one.ok());
    EXPECT_EQ((*one)[0]["material"], "Karton");
    EXPECT_DOUBLE_EQ((*one)[0]["qty"].get<double>(), 2.5);
    // The stored line holds the bare name "Karton", so the code has to be cut from the choice
    // before the two are compared.
    EXPECT_EQ(add_line(*one, "Karton (100001)", "1").error().key, "materijal_vec_dodat");
    EXPECT_EQ(add_line(*one, "Lepak", "x").error().key, "quantity_must_be_positive");
    EXPECT_EQ(add_line(*one, "", "1").error().key, "please_enter_material_and_quantity");
}

TEST(BomEdit, ReadsOlderLineKeysAndKeepsIdAndCreated) {
    // The two lines use two different older spellings of the keys, and the second keeps its
    // quantity as text, so both the key lookup and the number reading are exercised.
    Json record = {{"id", "b-1"},
                   {"product", "P"},
                   {"sifra", "200001"},
                   {"version", "1.0"},
                   {"qty", 1},
                   {"materials", Json::array({Json{{"naziv", "Karton"}, {"qty_per_unit", 2}},
                                              Json{{"Material", "Lepak"}, {"Qty/unit", "0.5"}}})},
                   {"created", "2025-01-01T00:00:00"}};
    // The dialog gets its quantities as text with two decimals: 2 becomes "2.00" and the text
    // "0.5" becomes "0.50".
    const auto lines = edit_lines(record);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].material, "Karton");
    EXPECT_EQ(lines[0].qty, "2.00");
    EXPECT_EQ(lines[1].material, "Lepak");
    EXPECT_EQ(lines[1].qty, "0.50");

    // The blanks around P are deliberate: the stored product must come back trimmed.
    BomEdit edit{.id = "b-1", .product = " P ", .sifra = "200001", .version = "1.1", .qty = "2", .lines = lines};
    auto saved = save_edit(edit, Json::array({record}));
    ASSERT_TRUE(saved.ok());
    const Json r = after(*saved, Json::array({record}))[0];
    EXPECT_EQ(r["id"], "b-1");
    // Unlike a form save, which stamps `created` anew, an edit leaves it as it was.
    EXPECT_EQ(r["created"], "2025-01-01T00:00:00");
    EXPECT_EQ(r["product"], "P");
    EXPECT_EQ(r["version"], "1.1");
    // Comparing the whole line, not single fields, shows that the save rewrote it with the current
    // keys and left none of the older ones behind.
    EXPECT_EQ(r["materials"][0], make_line("Karton", 2.0));
    EXPECT_EQ(r["materials"][1], make_line("Lepak", 0.5));

    edit.qty = "0";
    EXPECT_EQ(save_edit(edit, Json::array({record})).error().key, "quantity_must_be_positive");
}

TEST(BomList, RowsFilterAndDelete) {
    // The second record has no `product`, `sifra` or `qty`, which makes the list fall back: the
    // product comes from `naziv`, the code reads N/A. Its line has no `material` key, so the
    // line's name reads N/A too, although its `naziv` is X.
    Json bom = Json::array({Json{{"id", "a"}, {"product", "Box A"}, {"sifra", "200001"}, {"version", "1.0"},
                                 {"qty", 1}, {"materials", lines_of({{"Karton", 2.5}, {"Lepak", 0.5}})}},
                            Json{{"id", "b"}, {"naziv", "Old Box"}, {"version", "2.0"},
                                 {"materials", Json::array({Json{{"naziv", "X"}, {"qty", 1}}})}}});
    const auto all = list_rows(bom, "");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].materials, "Karton(2.5), Lepak(0.5)");
    EXPECT_EQ(all[1].product, "Old Box");
    EXPECT_EQ(all[1].sifra, "N/A");
    EXPECT_EQ(all[1].materials, "N/A(1)");

    const auto found = list_rows(bom, "old");
    ASSERT_EQ(found.size(), 1u);
    // The index is the position in the full list, 1, and not the row among the filtered ones, 0.
    // Whoever uses it to reach the record must look it up in the unfiltered list.
    EXPECT_EQ(found[0].index, 1u);
    EXPECT_EQ(found[0].id, "b");

    auto left = delete_bom_by_id(bom, "a");
    ASSERT_TRUE(left.ok());
    ASSERT_EQ(after(*left, bom).size(), 1u);
    EXPECT_EQ(after(*left, bom)[0]["id"], "b");
    // An empty id is refused and is not taken as a match for records that lack one.
    EXPECT_EQ(delete_bom_by_id(bom, "").error().key, "select_bom_to_delete");

    // A record without an id goes when it is still there as it was chosen.
    Json unnamed = bom;
    unnamed[1].erase("id");
    auto gone = delete_bom_record(unnamed, unnamed[1]);
    ASSERT_TRUE(gone.ok());
    EXPECT_EQ(after(*gone, unnamed), Json::array({unnamed[0]}));
    Json changed = unnamed[1];
    // One differing field is enough to miss the record, so a record altered since it was chosen is
    // not deleted.
    changed["version"] = "3.0";
    EXPECT_EQ(delete_bom_record(unnamed, changed).error().key, "select_bom_to_delete");
}

TEST(BomChoices, MaterialsOncePerNameSorted) {
    // Lepak stands first to make the sorting visible, Karton comes twice and keeps its first code,
    // 100001, and a Karton row without a type still counts as a material. Box is left out as
    // finished goods.
    const Json cenovnik = Json::array({Json{{"naziv", "Lepak"}, {"sifra_proizvoda", "100002"}, {"tip_proizvoda", "materijal"}},
                                       Json{{"naziv", "Karton"}, {"sifra_proizvoda", "100001"}},
                                       Json{{"naziv", "Karton"}, {"sifra_proizvoda", "100009"}},
                                       Json{{"naziv", "Box"}, {"sifra_proizvoda", "200001"}, {"tip_proizvoda", "Finished goods"}}});
    EXPECT_EQ(material_choices(cenovnik), (std::vector<std::string>{"Karton (100001)", "Lepak (100002)"}));
}

TEST(WorkOrderBom, OptionsAreTheLabelsOfTheProductsBoms) {
    EXPECT_EQ(bom_options(test::work_order_boms(), "Box A (200001)"), std::vector<std::string>{"v1.0 (ID: b1)"});
    EXPECT_EQ(bom_options(test::work_order_boms(), "Box B"), std::vector<std::string>{"(ID: b2)"});
    EXPECT_EQ(bom_options(test::work_order_boms(), "Box C"), (std::vector<std::string>{"v1 (ID: b3)", "v2 (ID: b4)"}));
    EXPECT_TRUE(bom_options(test::work_order_boms(), "  ").empty());
    EXPECT_EQ(bom_id_of_option("v1.0 (ID: b1)"), "b1");
    // Blanks and closing brackets around the id are stripped, however many there are.
    EXPECT_EQ(bom_id_of_option("(ID:  x-9 ))"), "x-9");
}

// The option an order form shows: the order's BOM, else the product's only
// one, else what the form showed before.
TEST(WorkOrderBom, TheChosenOptionIsTheOrdersElseTheOnlyOneElseTheOneShown) {
    const std::vector<std::string> two = {"v1 (ID: b3)", "v2 (ID: b4)"};
    const std::vector<std::string> one = {"v1.0 (ID: b1)"};
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string bom_id;
        std::string shown;
        // An index into `options`; nullopt means that no option is to be selected.
        std::optional<std::size_t> chosen;
    };
    // Each row sets up one step of the precedence. For b9 with one option, the id is not found and
    // the only option, 0, wins; for b9 with two options there is no only one, so the shown label
    // decides.
    for (const Case& c : {Case{"the order's BOM", two, "b4", "v1 (ID: b3)", 1},
                          Case{"the order's BOM among one", one, "b1", "", 0},
                          Case{"an order's BOM that is gone leaves the only one", one, "b9", "", 0},
                          Case{"without an order's BOM, the one shown", two, "", "v2 (ID: b4)", 1},
                          Case{"the one shown when it is still there", two, "b9", "v1 (ID: b3)", 0},
                          Case{"none shown among several", two, "", "", std::nullopt},
                          Case{"no options", {}, "b1", "v1 (ID: b1)", std::nullopt}}) {
        EXPECT_EQ(chosen_bom_option(c.options, c.bom_id, c.shown), c.chosen) << c.name;
    }
}

// The records of a product, also by the older product field, and of an id.
TEST(WorkOrderBom, TheBomsOfAProductAndOfAnId) {
    const Json boms = test::work_order_boms();
    EXPECT_EQ(boms_of_product(boms, "Box B").size(), 1u);
    EXPECT_EQ(boms_of_product(boms, "Box C").size(), 2u);
    // Names are compared whole, so "Box" does not pick up Box A, Box B or Box C.
    EXPECT_TRUE(boms_of_product(boms, "Box").empty());
    EXPECT_EQ(bom_product(boms[1]), "Box B");
    // An unknown id gives a null pointer, so this must be an ASSERT: the next line dereferences
    // the result.
    ASSERT_NE(find_bom_by_id(boms, "b3"), nullptr);
    EXPECT_EQ((*find_bom_by_id(boms, "b3"))["version"], "1");
    EXPECT_EQ(find_bom_by_id(boms, "b9"), nullptr);
}

TEST(ProductionBom, LabelsReadBackToTheirBom) {
    const BomChoice c = parse_bom_choice("Box A (v2.0, kod: 200001)");
    EXPECT_EQ(c.product, "Box A");
    EXPECT_EQ(c.version, "2.0");
    EXPECT_EQ(c.sifra, "200001");
    Json boms = test::karton_lepak_bom();
    boms.push_back(Json{{"id", "b2"}, {"product", "Box A"}, {"version", "2.0"}, {"sifra", "200001"}});
    EXPECT_EQ((*find_bom_for_choice(boms, "Box A (v2.0, kod: 200001)"))["id"], "b2");
    // Neither version 9 nor code 1 exists, so a choice label falls back to a BOM of the same
    // product, here b1. The lookup for a stored record, two lines below, has no such fallback and
    // gives null for an unknown version.
    EXPECT_EQ((*find_bom_for_choice(boms, "Box A (v9, kod: 1)"))["id"], "b1");
    EXPECT_EQ((*find_bom_of_record(boms, Json{{"naziv", "Box A"}, {"bom", "Box A (v2.0)"}}))["id"], "b2");
    EXPECT_EQ(find_bom_of_record(boms, Json{{"naziv", "Box A"}, {"bom", "Box A (v7.0)"}}), nullptr);

    // Each label the page offers finds its own BOM again.
    boms.push_back(Json{{"id", "b3"}, {"product", " Box B "}});
    // b4 repeats the product, version and code of b2 and so has the same label. bom_choices lists
    // that label once, bom_choices_of_product lists it for each record. b5 has no product and is
    // offered nowhere.
    boms.push_back(Json{{"id", "b4"}, {"product", "Box A"}, {"version", "2.0"}, {"sifra", "200001"}});
    boms.push_back(Json{{"id", "b5"}, {"product", ""}, {"version", "1.0"}});
    EXPECT_EQ(bom_choices(boms), (std::vector<std::string>{"Box A (v1.0, kod: 200001)", "Box A (v2.0, kod: 200001)",
                                                            "Box B"}));
    EXPECT_EQ(bom_choices_of_product(boms, "Box A"),
              (std::vector<std::string>{"Box A (v1.0, kod: 200001)", "Box A (v2.0, kod: 200001)",
                                        "Box A (v2.0, kod: 200001)"}));
    EXPECT_EQ(bom_choices_of_product(boms, "Box B"), std::vector<std::string>{"Box B"});
    // The record has no product, so the name passed in is used; a missing version leaves out its
    // part of the label, and the code is trimmed.
    EXPECT_EQ(bom_choice_label(Json{{"sifra", " 7 "}}, "Box"), "Box (kod: 7)");
    for (const char* label : {"Box A (v1.0, kod: 200001)", "Box A (v2.0, kod: 200001)"})
        EXPECT_EQ(parse_bom_choice(label).version, find_bom_for_choice(boms, label)->value("version", "")) << label;
}

}  // namespace
}  // namespace vlx::production
