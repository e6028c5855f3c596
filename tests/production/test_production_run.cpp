// The production run over data: a shortage offers the most the stock allows
// and a smaller run records what was really made; draws go through the one
// engine and keep one stock truth; a draw that fails, or a save that fails,
// leaves every set as stored; the receipt goes to the first record of the
// code, priced from the price list or at 0 with a warning.
#include "production/production_run.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "stock/advanced_fifo.h"
#include "support/fixed_context.h"
#include "support/masterdata_builders.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::production {
namespace {

// For the runs whose completion time does not matter and for starting an order; `finish` uses
// `kCompletion`.
const test::FixedContext kContext;
// A completion at 2 May 2024 08:00:00.
const test::FixedContext kCompletion{QDateTime(QDate(2024, 5, 2), QTime(8, 0, 0))};

using test::EntrySpec;
using test::LotSpec;

// "b1" needs 2 Karton per unit and 0 of Spare, so a run of 10 takes 20 Karton and nothing else.
// Spare is in no stock set here, which shows that a line of 0 is never looked for. "b2" has no
// materials, for the refusal of an empty BOM.
Json boms() {
    return Json::array({Json{{"id", "b1"},
                             {"product", "Box A"},
                             {"version", "1.0"},
                             {"materials", Json::array({Json{{"material", "Karton"}, {"qty", 2}},
                                                        Json{{"material", "Spare"}, {"qty", 0}}})}},
                        Json{{"id", "b2"}, {"product", "Empty"}, {"materials", Json::array()}}});
}

// An empty `bom_id` means that no BOM is assigned yet. The quantity is a whole number here; tests
// that need 2.5 or a text overwrite `production_qty` afterwards.
Json order(Json bom_id = "b1", int qty = 10, std::string status = "In Progress") {
    return Json{{"id", "u1"},          {"wo_number", "WO-000001"}, {"product", "Box A"},
                {"sifra_proizvoda", "200001"}, {"bom_id", std::move(bom_id)}, {"production_qty", qty},
                {"status", std::move(status)}, {"started_date", "s"},   {"completed_date", ""}};
}

// Karton: lots remaining 4 and 5 at 3.00, booked 9.
Json karton_9() {
    // With no booked quantity given, the entry holds the sum of its lots, 4 + 5 = 9. At 2 per unit
    // that is enough for 4 units and leaves 1 over, the base of many figures below.
    return test::make_stock({EntrySpec("100001", {LotSpec(4, 3.0, "2024-01-01"), LotSpec(5, 3.0, "2024-02-01")},
                                       std::nullopt, 3.0, "Karton")});
}

// The finished product's own price. 0.0 makes the case in which the receipt has no usable price.
Json cenovnik(double cena = 25.0) {
    return Json::array({Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"cena", cena},
                             {"tip_proizvoda", "Gotov proizvod"}}});
}

// The set as the run's commit would leave `held`, what the run read of it.
Json written(const core::Outcome<RunShown>& run, core::DataSetId id, const Json& held) {
    return run.change.applied_to(id, held);
}

// The booked quantity must equal the lots counted in both ways, from their movements and from what
// remains in them. The small tolerance is for rounding in sums of doubles.
void expect_one_truth(const Json& entry) {
    const auto lots = stock::lots_of_entry(entry);
    const double kolicina = entry["kolicina"].get<double>();
    EXPECT_NEAR(kolicina, stock::ledger_quantity(lots), 1e-9);
    EXPECT_NEAR(kolicina, stock::fifo_quantity(lots), 1e-9);
}

// Gives the same answer to any offer; an empty one declines. `seen` collects the offers, and the
// vector has to outlive the returned function, which keeps just the pointer.
AskSmallerRun answer(std::optional<long long> qty, std::vector<SmallerRunOffer>* seen = nullptr) {
    return [qty, seen](const SmallerRunOffer& offer) {
        if (seen) seen->push_back(offer);
        return qty;
    };
}

// A finish as the page runs it, over literal sets: the offer answered
// first, then the finish computed with the answer.
core::Result<core::Outcome<RunShown>> finish(const Json& orders, const Json& zalihe, const Json& gotovi = Json::array(),
                                   const AskSmallerRun& ask = answer(std::nullopt), const Json& cen = cenovnik()) {
    // A named local, so that the BOMs outlive both calls that read them through the input.
    const Json b = boms();
    RunInput input{
            .orders = orders, .wo_number = "WO-000001", .boms = b, .zalihe = zalihe, .cenovnik = cen, .gotovi = gotovi};
    const auto asked = ask_smaller_run_first(input, ask);
    // Just a declined offer ends here. Any other refusal falls through, so that the finish meets
    // the same fault and its own error is the one tested.
    if (!asked && asked.error().key == RUN_DECLINED) return asked.error();
    // May be empty, when the stock covered the order and nothing was asked.
    if (asked) input.smaller_run = *asked;
    return zavrsi_proizvodnju_over(input, kCompletion);
}

TEST(ProductionRun, SmallerRunDrawsAndReceivesWhatWasChosen) {
    std::vector<SmallerRunOffer> seen;
    // 3 is below the 4 units the stock allows, so the run takes the chosen number and not the
    // largest one.
    auto run = finish(Json::array({order()}), karton_9(), Json::array(), answer(3, &seen));
    ASSERT_TRUE(run.ok()) << run.error().key;
    ASSERT_EQ(seen.size(), 1u);
    // 9 / 2 = 4.5, rounded down to whole units.
    EXPECT_EQ(seen[0].max_units, 4) << "9 available at 2 per unit";
    EXPECT_EQ(seen[0].order_qty, 10);
    // Karton alone is short. Spare is not in the stock either, but at 0 per unit it is not counted
    // as missing.
    ASSERT_EQ(seen[0].short_materials.size(), 1u);
    // The need is that of the full order, 10 x 2 = 20, and not of the smaller run.
    EXPECT_DOUBLE_EQ(seen[0].short_materials[0].potrebno, 20.0);
    EXPECT_DOUBLE_EQ(seen[0].short_materials[0].dostupno, 9.0);

    // The three sets travel in one change, which is what lets a commit store all of the run or
    // nothing.
    for (const auto id : {core::DataSetId::zalihe, core::DataSetId::gotovi_proizvodi, core::DataSetId::work_orders})
        EXPECT_TRUE(run->change.changes(id)) << core::json_file_name(id);

    const Json karton = written(*run, core::DataSetId::zalihe, karton_9())["100001"];
    // 3 units at 2 each take 6, so 9 - 6 = 3 remain.
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 3.0) << "6 drawn from 9";
    expect_one_truth(karton);

    const Json gotovi = written(*run, core::DataSetId::gotovi_proizvodi, Json::array());
    // There was no record for the code, so the receipt creates one, with the price of 25.0 from
    // the price list on its lot.
    ASSERT_EQ(gotovi.size(), 1u);
    EXPECT_EQ(gotovi[0]["sifra_proizvoda"], "200001");
    EXPECT_EQ(gotovi[0]["jedinica"], "kom");
    EXPECT_EQ(gotovi[0]["bom"], "Box A");
    EXPECT_DOUBLE_EQ(gotovi[0]["kolicina"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(gotovi[0]["serije"][0]["cena_po_jedinici"].get<double>(), 25.0);
    // `rfind` with position 0 matches at the start only, so this tests the prefix and leaves the
    // rest of the id open.
    EXPECT_EQ(std::string(gotovi[0]["serije"][0]["id"]).rfind("PROD_", 0), 0u);

    const Json o = written(*run, core::DataSetId::work_orders, Json::array({order()}))[0];
    EXPECT_EQ(o["status"], "Completed");
    EXPECT_EQ(o["completed_date"], "2024-05-02T08:00:00") << "the time of the context";
    EXPECT_EQ(o["production_qty"], 10) << "the plan stays";
    EXPECT_EQ(o["completed_qty"], 3);

    // One consumption for Karton (the line of 0 per unit needs nothing), then the completion.
    const auto& logs = run->change.logs;
    // The order in the log matters too: the consumption comes before the completion.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].tip_operacije, "Potrošnja BOM");
    EXPECT_EQ(logs[0].opis, "Potrošeno 6.0 Karton za proizvod: Box A (200001)");
    EXPECT_EQ(logs[0].detalji["sifra_proizvoda"], "100001");
    EXPECT_EQ(logs[1].opis, "Završena proizvodnja: WO-000001");
    EXPECT_FALSE(run->shown.price_missing);
}

TEST(ProductionRun, FullRunCompletesWithThePlannedQuantity) {
    Json zalihe = karton_9();
    // A third lot brings the stock to 9 + 11 = 20, exactly what 10 units need.
    zalihe["100001"]["serije"].push_back(Json{{"kolicina", 11.0}, {"cena_po_jedinici", 3.0}, {"datum", "2024-03-01"},
                                             {"tip_transakcije", "ulaz"}, {"preostala_kolicina", 11.0}});
    // The booked quantity is raised by hand to match the added lot; otherwise the entry would
    // disagree with its own lots.
    zalihe["100001"]["kolicina"] = 20.0;
    // The callback makes the test fail if it is called at all, which checks that an exact match is
    // not a shortage.
    auto run = finish(Json::array({order()}), zalihe, Json::array(), [](const SmallerRunOffer&) -> std::optional<long long> {
        ADD_FAILURE() << "no offer when the stock covers the order";
        return std::nullopt;
    });
    ASSERT_TRUE(run.ok()) << run.error().key;
    EXPECT_EQ(written(*run, core::DataSetId::work_orders, Json::array({order()}))[0]["completed_qty"], 10);
    // 20 - 20 = 0, so the whole stock is used up.
    EXPECT_DOUBLE_EQ(written(*run, core::DataSetId::zalihe, zalihe)["100001"]["kolicina"].get<double>(), 0.0);
}

TEST(ProductionRun, ShortageWithoutAnyUnitOrADeclinedOfferChangesNothing) {
    // 1 Karton at 2 per unit makes no whole unit. With nothing to offer, the run is refused with a
    // list of what is missing.
    const Json one = test::make_stock({EntrySpec("100001", {LotSpec(1, 3.0, "2024-01-01")}, std::nullopt, 3.0, "Karton")});
    auto none = finish(Json::array({order()}), one);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().key, "nedovoljno_zaliha_za_zavrsetak");
    const std::string details = none.error().field("detalji");
    // The details name the material, the 20.00 needed and the 1.00 on hand, with two decimals.
    EXPECT_NE(details.find("Karton"), std::string::npos) << details;
    EXPECT_NE(details.find("20.00"), std::string::npos) << details;
    EXPECT_NE(details.find("1.00"), std::string::npos) << details;

    auto declined = finish(Json::array({order()}), karton_9(), Json::array(), answer(std::nullopt));
    ASSERT_FALSE(declined.ok());
    EXPECT_EQ(declined.error().key, RUN_DECLINED);
    // Declining is the user's own choice, so no message follows.
    EXPECT_EQ(run_message_kind(declined.error()), RunMessage::none);
    // The offer allows 4, and an answer of 5 is treated like a decline instead of being cut down
    // to 4.
    EXPECT_EQ(finish(Json::array({order()}), karton_9(), Json::array(), answer(5)).error().key, RUN_DECLINED)
        << "more than the offer allows is not taken";
}

// The finish itself asks nothing: a shortage it meets without an answer
// that fits, the stock having moved since the offer, is its refusal.
TEST(ProductionRun, AFinishRefusesARunTheStockNoLongerAllows) {
    const Json orders = Json::array({order()});
    const Json b = boms();
    const Json z = karton_9();
    const Json c = cenovnik();
    const Json g = Json::array();
    // The first pass has no answer, the second one above the limit. Either way the finish
    // recomputes the limit of 4 from the stock it was given and refuses.
    for (const std::optional<long long> chosen : {std::optional<long long>{}, std::optional<long long>{5}}) {
        auto run = zavrsi_proizvodnju_over(RunInput{.orders = orders,
                                                    .wo_number = "WO-000001",
                                                    .boms = b,
                                                    .zalihe = z,
                                                    .cenovnik = c,
                                                    .gotovi = g,
                                                    .smaller_run = chosen},
                                           kContext);
        ASSERT_FALSE(run.ok()) << chosen.value_or(0);
        EXPECT_EQ(run.error().key, SMALLER_RUN_OUTDATED);
        EXPECT_EQ(run.error().params["max_units"], "4");
        // Unlike a decline this one is shown, since the user has not asked for the run to stop.
        EXPECT_EQ(run_message_kind(run.error()), RunMessage::error_box);
    }
}

// The order needs 20. A lack of 0.0000000005 counts as enough, and a lack of 0.000000002 is
// already a shortage, so the tolerance lies between the two.
TEST(ProductionRun, ShortageIsTestedWithinTheQuantityTolerance) {
    struct Case {
        double available;
        bool offered;
    };
    for (const Case& c : {Case{19.9999999995, false}, Case{20.0, false}, Case{19.999999998, true}}) {
        // No lots, so the booked quantity is the figure tested and can be set to the exact value.
        const Json zalihe = test::make_stock({EntrySpec("100001", {}, c.available, 0.0, "Karton")});
        bool asked = false;
        auto run = finish(Json::array({order()}), zalihe, Json::array(), [&](const SmallerRunOffer&) {
            // Notes that the offer was made and then declines. A run that was asked about
            // therefore fails, and one that was not goes through.
            asked = true;
            return std::optional<long long>{};
        });
        EXPECT_EQ(asked, c.offered) << c.available;
        EXPECT_EQ(run.ok(), !c.offered) << c.available << " " << (run.ok() ? "" : run.error().key);
    }
}

TEST(ProductionRun, LotsBelowTheBookedQuantityFailTheDrawAndNothingIsWritten) {
    // Lots keep 3 while the booked quantity reads 10; 2 x 2.5 = 5 are needed.
    const Json zalihe = test::make_stock(
        {EntrySpec("100001", {LotSpec(3, 3.0, "2024-01-01")}, 10.0, 3.0, "Karton")});
    Json orders = Json::array({order("b1", 10)});
    // 2.5 x 2 = 5 is covered by the booked 10, so the shortage test passes and no offer is made.
    // It is the draw that finds just 3 in the lots.
    orders[0]["production_qty"] = 2.5;
    auto run = finish(orders, zalihe);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().key, "greska_tokom_zavrsetka");
    const std::string e = run.error().field("e");
    // Just the start is compared; what follows is the engine's own reason.
    EXPECT_EQ(e.rfind("FIFO consumption failed for Karton: ", 0), 0u) << e;
    EXPECT_EQ(run_message_kind(run.error()), RunMessage::error_box);
}

// A run's refusal is worded whole where it is shown: each refusal nested in
// it and each line of a shortage in the language of that moment, here one
// that marks every text it gives.
TEST(ProductionRun, ARunsRefusalIsWordedWholeWhereItIsShown) {
    // 1 Karton against the 20 needed gives the refusal that carries a list of shortages.
    const Json one = test::make_stock({EntrySpec("100001", {LotSpec(1, 3.0, "2024-01-01")}, std::nullopt, 3.0, "Karton")});
    const auto shortage = finish(Json::array({order()}), one);
    // Lots keep 3 while the booked quantity reads 10: the engine refuses the draw.
    const Json lots_short = test::make_stock({EntrySpec("100001", {LotSpec(3, 3.0, "2024-01-01")}, 10.0, 3.0, "Karton")});
    Json orders = Json::array({order("b1", 10)});
    orders[0]["production_qty"] = 2.5;
    const auto draw = finish(orders, lots_short);
    ASSERT_FALSE(shortage.ok());
    ASSERT_FALSE(draw.ok());
    // Installed after both runs were refused. The marks can then appear in the text only if it is
    // worded at the call of `text()` and not when the refusal was made. The key is ignored and the
    // fallback put between marks.
    core::install_text_lookup([](std::string_view, std::string_view fallback) { return "«" + std::string(fallback) + "»"; });
    const std::string short_text = shortage.error().text();
    const std::string draw_text = draw.error().text();
    // Put back before the checks, as the lookup is shared by the whole process and would otherwise
    // mark the texts of later tests.
    core::install_text_lookup({});
    EXPECT_EQ(short_text.rfind("«", 0), 0u) << short_text;
    // The line has its own marks inside the message, so it was looked up separately.
    EXPECT_NE(short_text.find("«- Karton: required 20.00, available 1.00»"), std::string::npos) << short_text;
    // Three opening marks, one for each level: the run's error, the failed consumption and the
    // engine's reason inside it.
    EXPECT_EQ(draw_text.rfind("«Error while completing the work order: «FIFO consumption failed for Karton: «", 0), 0u)
            << draw_text;
}

TEST(ProductionRun, MaterialWithoutLotsIsDrawnFromItsStoredQuantityThroughTheEngine) {
    // Booked 20 at 2.5 without any lot, so the draw has to start from the stored quantity.
    const Json zalihe = test::make_stock({EntrySpec("100001", {}, 20.0, 2.5, "Karton")});
    Json orders = Json::array({order("b1", 4)});
    auto run = finish(orders, zalihe);
    ASSERT_TRUE(run.ok()) << run.error().key;
    const Json karton = written(*run, core::DataSetId::zalihe, zalihe)["100001"];
    // 4 units at 2 each take 8, so 20 - 8 = 12 remain, worth 12 x 2.5 = 30.
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 12.0);
    EXPECT_DOUBLE_EQ(karton["ukupna_vrednost"].get<double>(), 30.0);
    // The draw leaves exactly one history row, for the 8 taken, and names the product and the work
    // order in its note.
    ASSERT_EQ(karton["istorija"].size(), 1u);
    EXPECT_EQ(karton["istorija"][0]["tip"], "Izlaz");
    EXPECT_DOUBLE_EQ(karton["istorija"][0]["kolicina"].get<double>(), 8.0);
    EXPECT_EQ(karton["istorija"][0]["napomena"], "Potrošnja BOM za proizvod: Box A (RN: WO-000001)");
    // The entry started without lots, yet after the draw its lots and its booked quantity must
    // agree.
    expect_one_truth(karton);
    EXPECT_EQ(run->change.logs[0].detalji["wo_number"], "WO-000001");

    // The order of 4 needs 8. 7 / 2 = 3.5 allows 3 units, the answer given; they take 6 and leave
    // 1.
    const Json little = test::make_stock({EntrySpec("100001", {}, 7.0, 2.5, "Karton")});
    auto refused = finish(orders, little, Json::array(), answer(3));
    ASSERT_TRUE(refused.ok()) << "7 make 3 units";
    EXPECT_DOUBLE_EQ(written(*refused, core::DataSetId::zalihe, little)["100001"]["kolicina"].get<double>(), 1.0);
}

TEST(ProductionRun, ReceiptGoesToTheFirstRecordOfTheCodeAndWarnsWithoutAPrice) {
    // Two records share the code. The second one is there to show that the receipt neither spreads
    // over both nor touches it.
    const Json gotovi = Json::array({Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 2.0},
                                          {"cena", 30.0}, {"serije", Json::array()}},
                                     Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 1.0}}});
    Json orders = Json::array({order("b1", 4)});
    // The 4 units need 8 of the 9 in stock, so no offer is made and the empty answer is not used.
    auto run = finish(orders, karton_9(), gotovi, answer(std::nullopt), cenovnik(0.0));
    ASSERT_TRUE(run.ok()) << run.error().key;
    // A price of 0 in the list counts as missing. The run still goes through and passes the
    // warning on with its result.
    EXPECT_TRUE(run->shown.price_missing);
    EXPECT_EQ(run->shown.product, "Box A");
    EXPECT_EQ(run->shown.sifra_proizvoda, "200001");
    const Json g = written(*run, core::DataSetId::gotovi_proizvodi, gotovi);
    ASSERT_EQ(g.size(), 2u);
    // 2 in the record and 4 made give 6.
    EXPECT_DOUBLE_EQ(g[0]["kolicina"].get<double>(), 6.0);
    EXPECT_DOUBLE_EQ(g[0]["cena"].get<double>(), 30.0) << "the record's price stays";
    ASSERT_EQ(g[0]["serije"].size(), 1u);
    // The new lot is entered at 0; the record's own price of 30.0 is not borrowed for it.
    EXPECT_DOUBLE_EQ(g[0]["serije"][0]["cena_po_jedinici"].get<double>(), 0.0);
    EXPECT_EQ(g[1], gotovi[1]);

    // A product that is not in the price list at all warns just like one listed at 0.
    EXPECT_TRUE(finish(orders, karton_9(), gotovi, answer(std::nullopt), Json::array())->shown.price_missing);
}

TEST(ProductionRun, BomIsTheOrdersOrTheOnlyOneOfItsProduct) {
    // The order names no BOM and Box A has exactly one, so that one is used and its id is written
    // to the order.
    auto assigned = finish(Json::array({order("", 4)}), karton_9());
    ASSERT_TRUE(assigned.ok()) << assigned.error().key;
    EXPECT_EQ(written(*assigned, core::DataSetId::work_orders, Json::array({order("", 4)}))[0]["bom_id"], "b1");

    Json two = boms();
    // A second BOM for the same product makes the choice ambiguous, and the run asks for it
    // instead of taking the first.
    two.push_back(Json{{"id", "b9"}, {"product", "Box A"}, {"materials", Json::array({Json{{"material", "Karton"}, {"qty", 1}}})}});
    const Json orders = Json::array({order("", 4)});
    const Json z = karton_9();
    const Json c = cenovnik();
    const Json g = Json::array();
    // Called directly, because `finish` brings its own BOMs and would hide the ones under test.
    auto several = zavrsi_proizvodnju_over(
            RunInput{.orders = orders, .wo_number = "WO-000001", .boms = two, .zalihe = z, .cenovnik = c, .gotovi = g},
            kContext);
    EXPECT_EQ(several.error().key, "odaberite_bom_pre_zavrsetka");
    // With no BOM for the product the refusal is a different one, since there is nothing to choose
    // from.
    auto none = zavrsi_proizvodnju_over(RunInput{.orders = orders,
                                                 .wo_number = "WO-000001",
                                                 .boms = Json::array(),
                                                 .zalihe = z,
                                                 .cenovnik = c,
                                                 .gotovi = g},
                                        kContext);
    EXPECT_EQ(none.error().key, "nema_bom_za_proizvod");
}

TEST(ProductionRun, RefusalsBeforeTheDraw) {
    // `shown` is the kind of message the page gives for the refusal: a warning, an error box or an
    // error in the status.
    struct Case {
        Json order;
        Json zalihe;
        std::string key;
        RunMessage shown;
    };
    // Text that is not a number is refused as a wrong quantity and is not read as 0 units.
    Json zero = order();
    zero["production_qty"] = "abc";
    // Without a product code the finished goods cannot be received. The 50 Karton given to this
    // case cover the 20 needed, so a shortage cannot be the reason.
    Json no_code = order();
    no_code["sifra_proizvoda"] = "";
    // The entry has 50 but no name, so the BOM's "Karton" cannot be matched to a code.
    Json unnamed_stock = test::make_stock({EntrySpec("100001", {}, 50.0, 1.0)});
    for (const Case& c : {Case{order("b1", 10, "Planned"), karton_9(), "mozete_zavrsiti_samo_u_toku", RunMessage::warning},
                          Case{order("b1", 10, "Completed"), karton_9(), "mozete_zavrsiti_samo_u_toku", RunMessage::warning},
                          Case{order("gone"), karton_9(), "bom_nije_pronadjen", RunMessage::error_box},
                          Case{order("b2"), karton_9(), "bom_nema_materijala", RunMessage::error_box},
                          Case{zero, karton_9(), "neispravna_kolicina_u_nalogu", RunMessage::status_error},
                          Case{order(), unnamed_stock, "materijal_nema_sifru", RunMessage::error_box},
                          Case{no_code, test::make_stock({EntrySpec("100001", {}, 50.0, 1.0, "Karton")}),
                               "greska_tokom_zavrsetka", RunMessage::error_box}}) {
        // The price list is empty, so it cannot supply the code that a case leaves out.
        auto run = finish(Json::array({c.order}), c.zalihe, Json::array(), answer(std::nullopt), Json::array());
        ASSERT_FALSE(run.ok()) << c.key;
        EXPECT_EQ(run.error().key, c.key);
        EXPECT_EQ(run_message_kind(run.error()), c.shown) << c.key;
    }
    const Json b = boms();
    const Json z = karton_9();
    const Json c = cenovnik();
    const Json g = Json::array();
    const Json orders = Json::array({order()});
    // The order number does not exist, and an answer to an offer does not change that refusal.
    EXPECT_EQ(zavrsi_proizvodnju_over(RunInput{.orders = orders,
                                               .wo_number = "WO-9",
                                               .boms = b,
                                               .zalihe = z,
                                               .cenovnik = c,
                                               .gotovi = g,
                                               .smaller_run = 3},
                                      kContext)
                      .error()
                      .key,
              "radni_nalog_nije_pronadjen");
}

TEST(MaterialLookup, StockNameFirstThenThePriceList) {
    // Both sources know Karton, under different codes; the stock's 100007 must win over the price
    // list's 100001.
    Json zalihe = test::make_stock({EntrySpec("100007", {}, 1.0, 0.0, "Karton")});
    // Not a stock entry: the lookup must pass over this key, whose value is an array.
    zalihe["istorija"] = Json::array();
    const Json cen = Json::array({Json{{"sifra_proizvoda", "100001"}, {"naziv", "Karton"}},
                                  Json{{"sifra_proizvoda", "100002"}, {"naziv", "Lepak"}}});
    EXPECT_EQ(resolve_material_code("Karton", zalihe, cen), "100007");
    // The case of the letters does not matter, and a material missing from the stock is found in
    // the price list.
    EXPECT_EQ(resolve_material_code("lepak", zalihe, cen), "100002");
    // A material may also be given by its code, which comes back unchanged.
    EXPECT_EQ(resolve_material_code("100002", zalihe, cen), "100002");
    EXPECT_EQ(resolve_material_code("Traka", zalihe, cen), std::nullopt);

    // A lot of 10 of which 3 remain, with 10 booked, so the two figures differ on purpose.
    Json drawn = test::make_stock({EntrySpec("1", {LotSpec(10, 1.0, "2024-01-01", "ulaz", 3.0)}, 10.0)});
    EXPECT_DOUBLE_EQ(available_quantity_for_code("1", drawn), 10.0) << "the larger of booked and remaining";
    drawn["1"]["kolicina"] = 2.0;
    // With just 2 booked, the 3 remaining in the lot is the larger figure and is the one returned.
    EXPECT_DOUBLE_EQ(available_quantity_for_code("1", drawn), 3.0);
    // An unknown code counts as 0 on hand, not as an error.
    EXPECT_DOUBLE_EQ(available_quantity_for_code("2", drawn), 0.0);
}

// Karton only, one lot of `qty` at 3.00.
Json karton(double qty) {
    return test::make_stock({EntrySpec("100001", {LotSpec(qty, 3.0, "2024-01-01")}, std::nullopt, 3.0, "Karton")});
}

// Runs the whole finish over stored sets, the offer first and then the commit, where the tests
// above work on literal data.
class ProductionRunStore : public test::WorkdirTest {
protected:
    // Finished goods are not stored here, so a run that goes through has to create the first
    // record.
    void store(const Json& zalihe, const Json& orders) {
        test::store_set(core::DataSetId::zalihe, zalihe);
        test::store_set(core::DataSetId::work_orders, orders);
        test::store_set(core::DataSetId::bom, boms());
        test::store_set(core::DataSetId::cenovnik, cenovnik());
    }
    // Reads from the storage again and not from the owner's copy, so a test sees what was really
    // written.
    static Json stored(core::DataSetId id) { return core::load_set(id).data; }
    static core::Committed<RunShown> finishing(core::LoadedSets& sets, const AskSmallerRun& ask) {
        return finish_asking_first(sets, FinishForm{.wo_number = "WO-000001"}, ask);
    }
};

TEST_F(ProductionRunStore, AFailedSaveStoresNoneOfTheRun) {
    // 4 units need 8 of the 9 Karton, so no offer gets in the way of the save being tested.
    const Json orders = Json::array({order("b1", 4)});
    store(karton_9(), orders);
    core::SetsOwner sets;
    sets.load();
    // Just one of the sets refuses to be saved. The stock, the orders and the log must stay as
    // they were all the same.
    test::refuse_saves(core::DataSetId::gotovi_proizvodi);
    const auto refused = finishing(sets, answer(std::nullopt));
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.refused) << "the store's failure, not the run's";
    EXPECT_EQ(stored(core::DataSetId::zalihe), karton_9()) << "no stock drawn";
    EXPECT_EQ(stored(core::DataSetId::work_orders), orders) << "the order is not completed";
    EXPECT_TRUE(stored(core::DataSetId::logovi).empty());

    // The same owner finishes the same order once saving works again, so the failure has left
    // nothing behind that blocks another try.
    test::allow_saves();
    const auto done = finishing(sets, answer(std::nullopt));
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(stored(core::DataSetId::work_orders)[0]["status"], "Completed");
    // 9 - 8 = 1. If the first try had drawn stock, there would not be enough left for this one.
    EXPECT_DOUBLE_EQ(stored(core::DataSetId::zalihe)["100001"]["kolicina"].get<double>(), 1.0);
    EXPECT_EQ(stored(core::DataSetId::gotovi_proizvodi).size(), 1u);
    EXPECT_EQ(stored(core::DataSetId::logovi).size(), 2u) << "one consumption and the completion";
    EXPECT_EQ(done.shown.sifra_proizvoda, "200001");
    EXPECT_FALSE(done.shown.price_missing);
}

TEST_F(ProductionRunStore, ARunComputedAgainKeepsTheAnswerWhileTheStockAllowsIt) {
    // The first offer is made from a stock of 9, so it allows up to 4 units. `asked` is how often
    // the user is asked in all, and `made` the units completed in the end.
    struct Case {
        const char* name;
        std::vector<long long> answers;  // in the order asked
        double karton_meanwhile;        // what another workstation left
        std::size_t asked;
        double made;
    };
    // With 7 left, 3 units are possible: an answer of 3 still holds, while 4 does not and is asked
    // again, giving 2. With 30 the full order of 10 needs 20 and is covered, so the earlier answer
    // of 3 is dropped and the whole order is made.
    const Case cases[] = {
        {"the new offer still allows the answer", {3}, 7, 1, 3},
        {"the new offer no longer allows it", {4, 2}, 7, 2, 2},
        {"the stock now covers the order", {3}, 30, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store(karton_9(), Json::array({order("b1", 10)}));
        // Two owners stand for two workstations. Both load before the stock changes, so `b` makes
        // its first offer from the old 9.
        core::SetsOwner a, b;
        a.load();
        b.load();
        // Stores the new stock through `a`. `b` does not take part in this commit and has to find
        // out when it commits its own run.
        ASSERT_TRUE(commit(a, [&](const core::LoadedSets&) -> core::Result<core::Change> {
            core::Change change;
            change.set(core::DataSetId::zalihe, karton(c.karton_meanwhile));
            return change;
        }));
        std::vector<SmallerRunOffer> seen;
        std::size_t next = 0;
        const AskSmallerRun ask = [&](const SmallerRunOffer& offer) -> std::optional<long long> {
            // The owner refuses a commit started while it computes one.
            EXPECT_TRUE(commit(b, [](const core::LoadedSets&) { return core::Result<core::Change>(core::Change{}); }))
                << "asked while the finish is computed";
            seen.push_back(offer);
            // Declines once the listed answers are used up, so one question too many makes the run
            // fail instead of reading past the end.
            if (next >= c.answers.size()) return std::nullopt;
            return c.answers[next++];
        };
        ASSERT_TRUE(finishing(b, ask).ok());
        EXPECT_EQ(seen.size(), c.asked);
        const Json completed = stored(core::DataSetId::work_orders)[0];
        EXPECT_EQ(completed["completed_qty"], c.made);
        // Counted from the stock the other workstation left, at 2 per unit: 7 - 6 = 1, 7 - 4 = 3
        // and 30 - 20 = 10.
        EXPECT_DOUBLE_EQ(stored(core::DataSetId::zalihe)["100001"]["kolicina"].get<double>(),
                         c.karton_meanwhile - 2 * c.made);
    }
}

// Starting changes the status of the order and writes one log entry; it needs neither BOM nor
// stock.
TEST(ProductionRunStart, StartsAPlannedOrderAndLogsIt) {
    const Json orders = Json::array({order("b1", 4, "Planned")});
    auto started = zapocni_proizvodnju_over(orders, "WO-000001", kContext);
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(started->applied_to(core::DataSetId::work_orders, orders)[0]["status"], "In Progress");
    ASSERT_EQ(started->logs.size(), 1u);
    EXPECT_EQ(started->logs[0].opis, "Započeta proizvodnja: WO-000001");
    // The default order is already in progress, so it cannot be started a second time.
    EXPECT_EQ(zapocni_proizvodnju_over(Json::array({order()}), "WO-000001", kContext).error().key,
              "mozete_zapoceti_samo_planirane");
}

}  // namespace
}  // namespace vlx::production
