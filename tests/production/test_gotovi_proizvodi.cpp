// Finished-goods movements over data, each read as its commit would leave
// the sets: production draws the summed material requirements through the
// stock engine and keeps one stock truth; a shortage changes nothing;
// deletion returns materials, with guards that refuse when they cannot read;
// the issue draws across records by date; a failed save stores none of the
// movement.
#include "production/gotovi_proizvodi.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/numbers.h"
#include "core/text_lookup.h"
#include "masterdata/product_refs.h"
#include "stock/advanced_fifo.h"
#include "stock/fifo_report.h"
#include "support/fixed_context.h"
#include "support/masterdata_builders.h"
#include "support/production_builders.h"
#include "support/stock_builders.h"
#include "support/workdir.h"
#include "system/logovi.h"

namespace vlx::production {
namespace {

// Checks production, deletion, issue, edit and merge of finished goods. Except in the store test,
// a function gets plain lists and returns a change or an error; applying the change to the same
// list shows what a commit would leave, while the inputs stay as they were. The karton_lepak
// fixtures supply the stock and a BOM of 2 Karton and 0.5 Lepak per piece, so most expected
// numbers follow from those two factors. expect_one_truth() then checks that the booked quantity
// and the lots still agree.
const test::FixedContext kContext;

using test::EntrySpec;
using test::karton_lepak_bom;
using test::karton_lepak_stock;
using test::LotSpec;
using test::produced_record;
using test::record_with_lot;

// A complete form that succeeds against the karton_lepak fixtures; the refusal cases copy it and
// spoil one field. The default of 3 pieces needs 3 x 2 = 6 Karton and 3 x 0.5 = 1.5 Lepak.
ProductionForm production(std::string kolicina = "3") {
    return {.proizvod = "Box A (200001)",
            .sifra = "200001",
            .cena = "12.5",
            .jedinica = "pcs",
            .bom = "Box A (v1.0, kod: 200001)",
            .kolicina = std::move(kolicina)};
}

using core::DataSetId;
using core::MessageKind;

// The booked quantity is compared with two separate readings of the lots, the ledger's and the
// FIFO engine's, since a draw could put one right and leave the other behind. The tolerance
// absorbs floating-point sums.
void expect_one_truth(const Json& entry) {
    const auto lots = stock::lots_of_entry(entry);
    const double kolicina = entry["kolicina"].get<double>();
    EXPECT_NEAR(kolicina, stock::ledger_quantity(lots), 1e-9);
    EXPECT_NEAR(kolicina, stock::fifo_quantity(lots), 1e-9);
}

TEST(Production, ThreeFromKartonAndLepakDrawsThroughTheEngine) {
    // At the real time: the outflow lot is dated today.
    auto m = dodaj_gotov_proizvod_over(production(), Json::array(), karton_lepak_stock(), karton_lepak_bom(),
                                       Json::array(), core::system_context());
    ASSERT_TRUE(m.ok()) << m.error().key;
    const core::Change& change = m->change;
    EXPECT_TRUE(change.changes(DataSetId::gotovi_proizvodi));
    EXPECT_TRUE(change.changes(DataSetId::zalihe));

    // The 6 Karton come from lots of 4 and 6: the first is emptied and the second gives 2 and
    // keeps 4, which is also the new booked quantity, 10 - 6.
    const Json z = change.applied_to(DataSetId::zalihe, karton_lepak_stock());
    const Json& karton = z["100001"];
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(karton["serije"][0]["preostala_kolicina"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(karton["serije"][1]["preostala_kolicina"].get<double>(), 4.0);
    // A draw does not only lower the intake lots; it also appends an entry of its own of type
    // "izlaz", which is why the last element is read.
    const Json& out = karton["serije"].back();
    EXPECT_EQ(out["tip_transakcije"], "izlaz");
    EXPECT_DOUBLE_EQ(out["kolicina"].get<double>(), 6.0);
    EXPECT_DOUBLE_EQ(out["cena_po_jedinici"].get<double>(), 3.0);
    EXPECT_EQ(out["datum"], stock::danasnji_datum());
    ASSERT_EQ(karton["istorija"].size(), 1u);
    EXPECT_EQ(karton["istorija"][0]["tip"], "Izlaz");
    // rfind with position 0 can match only at the start, so this asks whether the id begins with
    // BOM_.
    EXPECT_EQ(std::string(karton["istorija"][0]["id"]).rfind("BOM_", 0), 0u);
    expect_one_truth(karton);
    EXPECT_DOUBLE_EQ(z["100002"]["kolicina"].get<double>(), 3.5);
    expect_one_truth(z["100002"]);

    const Json g = change.applied_to(DataSetId::gotovi_proizvodi, Json::array());
    ASSERT_EQ(g.size(), 1u);
    EXPECT_DOUBLE_EQ(g[0]["kolicina"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(g[0]["cena"].get<double>(), 12.5);
    // The record keeps the label without the code, although the form's label has it.
    EXPECT_EQ(g[0]["bom"], "Box A (v1.0)");
    ASSERT_EQ(g[0]["serije"].size(), 1u);
    EXPECT_DOUBLE_EQ(g[0]["serije"][0]["preostala_kolicina"].get<double>(), 3.0);
    // These are the quantities for one piece, not the 6 and 1.5 drawn. A later deletion multiplies
    // them by what is still on hand, so storing totals here would return too much.
    EXPECT_EQ(g[0]["materijali"], (Json::array({Json{{"materijal", "Karton"}, {"kolicina", 2}},
                                                 Json{{"materijal", "Lepak"}, {"kolicina", 0.5}}})));

    // One entry for the production and one for each material, in the order of the BOM lines; the
    // indexes below rely on that order.
    ASSERT_EQ(change.logs.size(), 3u);
    EXPECT_EQ(change.logs[0].tip_operacije, "Dodavanje");
    EXPECT_EQ(change.logs[1].tip_operacije, "Potrošnja BOM");
    EXPECT_EQ(change.logs[1].detalji["sifra_proizvoda"], "100001");
    EXPECT_DOUBLE_EQ(change.logs[2].detalji["kolicina"].get<double>(), 1.5);
}

// A requirement the multiplication leaves a residue on (0.1 x 7 is
// 0.7000000000000001, 0.4 x 7 is 2.8000000000000003) reads as the quantity
// in the log text, in the log page's details and in the FIFO report.
TEST(Production, ARequirementsResidueShowsInNoText) {
    Json bom = karton_lepak_bom();
    // Both factors give an inexact product with 7, and both needs, 0.7 and 2.8, are well within
    // the stock, so the production goes through.
    bom[0]["materials"] = Json::array({Json{{"material", "Karton"}, {"qty", 0.1}}, Json{{"material", "Lepak"}, {"qty", 0.4}}});
    auto m = dodaj_gotov_proizvod_over(production("7"), Json::array(), karton_lepak_stock(), bom, Json::array(),
                                       kContext);
    ASSERT_TRUE(m.ok()) << m.error().key;
    const auto& logs = m->change.logs;
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[1].opis, "Potrošeno 0.7 Karton za proizvod: Box A (200001)");
    EXPECT_EQ(logs[2].opis, "Potrošeno 2.8 Lepak za proizvod: Box A (200001)");
    const auto captions = stock::fifo_izvestaj::Captions::current();
    for (const auto& log : logs) {
        SCOPED_TRACE(log.opis);
        for (const std::string& text : {system::logovi::format_detalji(log.detalji),
                                        stock::fifo_izvestaj::details_text(log.detalji, captions)})
            EXPECT_EQ(text.find("0000000000"), std::string::npos) << text;
    }
    // The blank after 2.8 matters: it proves that the number ends there, where 2.8000000000000003
    // would not match.
    EXPECT_NE(stock::fifo_izvestaj::details_text(logs[2].detalji, captions).find(captions.quantity + ": 2.8 "),
              std::string::npos);
}

// The day, the time and every id a production stores are its context's:
// the material history first, then the record and its lot.
TEST(Production, ItsDaysTimesAndIdsAreTheContexts) {
    // The context gives a fixed moment and numbers its ids in the order they are asked for, so the
    // suffixes below also pin down the order of the steps inside a production.
    const test::FixedContext fixed(QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
    auto m = dodaj_gotov_proizvod_over(production(), Json::array(), karton_lepak_stock(), karton_lepak_bom(),
                                       Json::array(), fixed);
    ASSERT_TRUE(m.ok()) << m.error().key;
    const Json z = m->change.applied_to(DataSetId::zalihe, karton_lepak_stock());
    EXPECT_EQ(z["100001"]["serije"].back()["datum"], "2025-02-03");
    EXPECT_EQ(z["100001"]["istorija"][0]["id"], "BOM_20250203_040506_00000001");
    EXPECT_EQ(z["100001"]["istorija"][0]["vreme"], "04:05:06");
    EXPECT_EQ(z["100002"]["istorija"][0]["id"], "BOM_20250203_040506_00000002");
    const Json g = m->change.applied_to(DataSetId::gotovi_proizvodi, Json::array());
    ASSERT_EQ(g.size(), 1u);
    // Suffix 3 follows the two material histories, 1 and 2. Asking for the record's id earlier
    // would shift all three numbers.
    EXPECT_EQ(g[0]["transaction_id"], "PROD_20250203_040506_00000003");
    EXPECT_EQ(g[0]["datum_kreiranja"], "2025-02-03");
    EXPECT_EQ(g[0]["vreme_kreiranja"], "04:05:06");
    // The lot has the same id as its record: one id is drawn and used for both.
    EXPECT_EQ(g[0]["serije"][0]["id"], "PROD_20250203_040506_00000003");
    EXPECT_EQ(g[0]["serije"][0]["datum"], "2025-02-03");
}

TEST(Production, TwoLinesOfOneMaterialAreSummedBeforeTheCheck) {
    Json bom = karton_lepak_bom();
    // Three pieces need 6 + 6 = 12 Karton out of 10. Checked line by line, each 6 would pass and
    // the draw would then run out.
    bom[0]["materials"] = Json::array({Json{{"material", "Karton"}, {"qty", 2}}, Json{{"material", "Karton"}, {"qty", 2}}});
    const Json before = karton_lepak_stock();
    // Each line alone (6) fits in 10; together (12) they do not.
    auto m = dodaj_gotov_proizvod_over(production(), Json::array(), before, bom, Json::array(), kContext);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().key, "nema_dovoljno_zaliha_za_materijale");
    // The shortage lines travel as a field of the error, apart from its main text, with quantities
    // written to two decimals.
    const std::string lines = m.error().field("stavke");
    EXPECT_NE(lines.find("12.00"), std::string::npos) << lines;
    EXPECT_NE(lines.find("10.00"), std::string::npos) << lines;
    // Each line is worded with the refusal, in the language it is shown in.
    core::install_text_lookup([](std::string_view, std::string_view fallback) { return "«" + std::string(fallback) + "»"; });
    const std::string shown = m.error().text();
    // Resetting before the checks keeps the marks out of the texts of later tests, even if a check
    // below fails.
    core::install_text_lookup({});
    EXPECT_NE(shown.find("\n«• Karton: Required: 12.00, Available: 10.00»"), std::string::npos) << shown;
    EXPECT_EQ(before, karton_lepak_stock());

    // Both lines are drawn when they fit.
    auto fits = dodaj_gotov_proizvod_over(production("2"), Json::array(), before, bom, Json::array(), kContext);
    // Two pieces need 4 + 4 = 8 of the 10, which leaves the 2 checked below.
    ASSERT_TRUE(fits.ok());
    const Json karton = fits->change.applied_to(DataSetId::zalihe, before)["100001"];
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 2.0);
    expect_one_truth(karton);
}

TEST(Production, RefusalsChangeNothing) {
    struct Case {
        ProductionForm form;
        std::string key;
    };
    // Each of these forms differs from the valid one in a single field, so the key returned can be
    // caused by that field alone.
    ProductionForm no_bom = production();
    no_bom.bom = "";
    ProductionForm bad_price = production();
    bad_price.cena = "abc";
    ProductionForm unknown_bom = production();
    unknown_bom.bom = "Nothing (v1.0)";
    ProductionForm no_unit = production();
    no_unit.jedinica = "";
    // An unreadable price and a negative quantity share one key, while a BOM not chosen and a BOM
    // not found have separate ones.
    for (const Case& c : {Case{no_bom, "molimo_izaberite_bom"}, Case{bad_price, "neispravni_podaci_pozitivni"},
                          Case{production("-1"), "neispravni_podaci_pozitivni"},
                          Case{unknown_bom, "izabrani_bom_nije_pronadjen"},
                          Case{no_unit, "molimo_popunite_sva_obavezna_polja"}}) {
        auto m = dodaj_gotov_proizvod_over(c.form, Json::array(), karton_lepak_stock(), karton_lepak_bom(),
                                           Json::array(), kContext);
        ASSERT_FALSE(m.ok()) << c.key;
        EXPECT_EQ(m.error().key, c.key);
    }
    // A material missing from stock is short even at requirement 0.
    Json bom = karton_lepak_bom();
    bom[0]["materials"].push_back(Json{{"material", "Folija"}, {"qty", 0}});
    auto m = dodaj_gotov_proizvod_over(production(), Json::array(), karton_lepak_stock(), bom, Json::array(), kContext);
    ASSERT_FALSE(m.ok());
    // The missing material is named in the same field as an ordinary shortage.
    EXPECT_NE(m.error().field("stavke").find("Folija"), std::string::npos);
}

TEST(Production, PriceFromTheCatalogAndDecimalComma) {
    const Json cenovnik = Json::array(
            {Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"cena", 12.5}, {"tip_proizvoda", "Finished goods"}}});
    ProductionForm f = production();
    // With an empty price field, the price of the product's row in the price list is taken, 12.5.
    f.cena = "";
    auto m = dodaj_gotov_proizvod_over(f, Json::array(), karton_lepak_stock(), karton_lepak_bom(), cenovnik, kContext);
    ASSERT_TRUE(m.ok());
    EXPECT_DOUBLE_EQ(m->shown.cena, 12.5);
    // A typed price wins over the catalogue's, which is why it differs from 12.5; the comma is
    // read as a decimal point.
    f.cena = "12,75";
    m = dodaj_gotov_proizvod_over(f, Json::array(), karton_lepak_stock(), karton_lepak_bom(), cenovnik, kContext);
    ASSERT_TRUE(m.ok());
    EXPECT_DOUBLE_EQ(m->shown.cena, 12.75);
}

TEST(Production, EntryWithoutLotsKeepsOneTruth) {
    // These entries have a booked quantity and a price but no lots. The draw must still leave lots
    // that add up to the remainder, 10 - 6 = 4.
    Json z = Json{{"K", Json{{"naziv_materijala", "Karton"}, {"kolicina", 10.0}, {"cena", 3.0}}},
                  {"L", Json{{"naziv_materijala", "Lepak"}, {"kolicina", 5.0}, {"cena", 8.0}}}};
    auto m = dodaj_gotov_proizvod_over(production(), Json::array(), z, karton_lepak_bom(), Json::array(), kContext);
    ASSERT_TRUE(m.ok()) << m.error().key;
    const Json karton = m->change.applied_to(DataSetId::zalihe, z)["K"];
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 4.0);
    expect_one_truth(karton);
}

TEST(Production, LotsShortOfTheBookedQuantityAreRefusedNotClamped) {
    // Stored before the one-stock rule: booked 10, lots hold only 4.
    Json z = karton_lepak_stock();
    // Removing the second lot, of 6, leaves the booked 10 untouched. The need of 6 therefore
    // passes the availability check and fails only in the lot engine, which finds 4; hence the
    // different error key.
    z["100001"]["serije"].erase(1);
    const Json before = z;
    auto m = dodaj_gotov_proizvod_over(production(), Json::array(), z, karton_lepak_bom(), Json::array(), kContext);
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().key, "greska_pri_umanjenju_zaliha");
    EXPECT_EQ(z, before);
}

TEST(Production, AnEmptyCodeIsDerivedPastTakenCodes) {
    ProductionForm f = production();
    f.sifra = "";
    // Another product already holds 200001, so the derived code must avoid it.
    const Json gotovi = Json::array({Json{{"sifra_proizvoda", "200001"}, {"naziv", "Other"}}});
    auto m = dodaj_gotov_proizvod_over(f, gotovi, karton_lepak_stock(), karton_lepak_bom(), Json::array(), kContext);
    ASSERT_TRUE(m.ok());
    // The expected code is computed with the same function and the same taken code, so this checks
    // that the production passes on the codes in use, not how a code is formed.
    EXPECT_EQ(m->shown.sifra_proizvoda,
              masterdata::get_or_create_product_code(f.proizvod, std::vector<std::string>{"200001"}).value());
    // Index 1, because the new record is appended after the existing one.
    EXPECT_EQ(m->change.applied_to(DataSetId::gotovi_proizvodi, gotovi)[1]["sifra_proizvoda"], m->shown.sifra_proizvoda);
}

// Stands for the result of reading a set. With ok false the data may still be an empty list, so a
// guard that looked only at the data would take a failed read for "not used".
core::LoadResult loaded(Json data, bool ok = true) { return core::LoadResult{std::move(data), ok, ok ? "" : "locked"}; }

TEST(Deletion, ReturnsMaterialsAndCreatesAMissingEntry) {
    const Json gotovi = Json::array({produced_record(4.0)});
    // Only Karton is in stock; Lepak is left out so that its return has to create an entry.
    Json z = test::make_stock({EntrySpec("100001", {LotSpec(10, 3.0, "2024-01-01")}, std::nullopt, 3.0, "Karton")});
    const DeletionRow row{.sifra = "200001", .naziv = "Box A", .identity = "PROD_1"};
    auto plan = plan_deletion(row, gotovi, loaded(Json::array()), loaded(Json::array()));
    ASSERT_TRUE(plan.ok()) << plan.error().key;
    ASSERT_EQ(plan->returns.size(), 2u);
    // The returns are the 4 pieces on hand times the quantities per piece: 4 x 2 = 8 Karton and 4
    // x 0.5 = 2 Lepak.
    EXPECT_DOUBLE_EQ(plan->returns[0].vraceno, 8.0);
    EXPECT_DOUBLE_EQ(plan->returns[1].vraceno, 2.0);

    // Deletion runs in two steps: the plan does the guards and works out the returns, and this
    // call turns the plan into a change. A refused plan has no value, so ok must be checked first.
    auto m = obrisi_gotov_proizvod_over(*plan, row, gotovi, z, {"100001"}, kContext);
    ASSERT_TRUE(m.ok());
    EXPECT_TRUE(m->changes(DataSetId::zalihe));
    const Json out = m->applied_to(DataSetId::zalihe, z);
    // The 10 in stock plus the 8 returned.
    EXPECT_DOUBLE_EQ(out["100001"]["kolicina"].get<double>(), 18.0);
    expect_one_truth(out["100001"]);
    std::string lepak_key;
    // The code of the created entry is chosen by the deletion, so the entry is found by its
    // material name.
    for (auto it = out.begin(); it != out.end(); ++it)
        if (it.value()["naziv_materijala"] == "Lepak") lepak_key = it.key();
    ASSERT_FALSE(lepak_key.empty());
    const Json& lepak = out[lepak_key];
    EXPECT_DOUBLE_EQ(lepak["kolicina"].get<double>(), 2.0);
    EXPECT_EQ(lepak["jedinica"], "kom");
    ASSERT_EQ(lepak["serije"].size(), 1u);
    EXPECT_EQ(lepak["serije"][0]["tip_transakcije"], "ulaz");
    expect_one_truth(lepak);
    EXPECT_EQ(lepak["istorija"][0]["tip"], "Ulaz");
    EXPECT_TRUE(m->applied_to(DataSetId::gotovi_proizvodi, gotovi).empty());
    ASSERT_EQ(m->logs.size(), 3u);
    EXPECT_EQ(m->logs[0].tip_operacije, "Brisanje");
    EXPECT_EQ(m->logs[1].tip_operacije, "Vraćanje BOM");
    // The log must carry the code the new entry really got, or the return could not be traced to
    // it.
    EXPECT_EQ(m->logs[2].detalji["sifra_proizvoda"], lepak_key);
}

TEST(Deletion, NothingOnHandReturnsZeroAndStillRemovesTheRecord) {
    // With 0 pieces left, both returns are 0 x 2 and 0 x 0.5. The stock stays at 10, yet the
    // deletion is not refused and each material still gets its log entry, with quantity 0.
    const Json gotovi = Json::array({produced_record(0.0)});
    const Json z = test::make_stock({EntrySpec("100001", {LotSpec(10, 3.0)}, std::nullopt, 3.0, "Karton"),
                                     EntrySpec("100002", {LotSpec(5, 8.0)}, std::nullopt, 8.0, "Lepak")});
    const DeletionRow row{.sifra = "200001", .naziv = "Box A", .identity = "PROD_1"};
    auto plan = plan_deletion(row, gotovi, loaded(Json::array()), loaded(Json::array()));
    ASSERT_TRUE(plan.ok());
    auto m = obrisi_gotov_proizvod_over(*plan, row, gotovi, z, {}, kContext);
    ASSERT_TRUE(m.ok());
    const Json out = m->applied_to(DataSetId::zalihe, z);
    EXPECT_DOUBLE_EQ(out["100001"]["kolicina"].get<double>(), 10.0);
    expect_one_truth(out["100001"]);
    EXPECT_DOUBLE_EQ(m->logs[1].detalji["kolicina"].get<double>(), 0.0);
    EXPECT_TRUE(m->applied_to(DataSetId::gotovi_proizvodi, gotovi).empty());
}

TEST(Deletion, GuardsFailClosed) {
    const Json gotovi = Json::array({produced_record(4.0)});
    const DeletionRow row{.sifra = "200001", .naziv = "Box A", .identity = "PROD_1"};
    // A delivery note holds the product's code inside its items, while a work order has it at the
    // top level; the two guards have to look in different places.
    const Json note = Json::array({Json{{"stavke", Json::array({Json{{"sifra_proizvoda", "200001"}}})}}});
    const Json wo = Json::array({Json{{"sifra_proizvoda", "200001"}}});
    struct Case {
        core::LoadResult otpremnice;
        core::LoadResult work_orders;
        std::string key;
    };
    // Each guard is tried twice, once with a real use of the product and once with a set that
    // could not be read. Both give the same key, so an unreadable set blocks the deletion just as
    // a use does.
    for (const Case& c : {Case{loaded(note), loaded(Json::array()), "proizvod_se_koristi_u_otpremnici_ne_moze_brisanje"},
                          Case{loaded(Json::array(), false), loaded(Json::array()),
                               "proizvod_se_koristi_u_otpremnici_ne_moze_brisanje"},
                          Case{loaded(Json::array()), loaded(wo), "proizvod_se_koristi_u_wo_ne_moze_brisanje"},
                          Case{loaded(Json::array()), loaded(Json::array(), false),
                               "proizvod_se_koristi_u_wo_ne_moze_brisanje"}}) {
        auto plan = plan_deletion(row, gotovi, c.otpremnice, c.work_orders);
        ASSERT_FALSE(plan.ok()) << c.key;
        EXPECT_EQ(plan.error().key, c.key);
    }
    Json from_wo = produced_record(4.0);
    // With no materials recorded there is nothing to compute the returns from, so the plan refuses
    // instead of deleting without a return.
    from_wo["materijali"] = Json::array();
    EXPECT_EQ(plan_deletion(row, Json::array({from_wo}), loaded(Json::array()), loaded(Json::array())).error().key,
              "proizvod_nema_materijale");
    // Code, name and identity all miss here, so no record is found.
    EXPECT_EQ(plan_deletion({"999999", "Nope", "x"}, gotovi, loaded(Json::array()), loaded(Json::array())).error().key,
              "proizvod_nije_pronadjen_tx");
}

TEST(Issue, SevenAcrossTwoRecordsOldestLotFirst) {
    // B's date is 1 May in the day-first form and A's is 2 May, so B is older although it stands
    // second in the list.
    const Json gotovi = Json::array({record_with_lot("A", 4, "2024-05-02"), record_with_lot("B", 6, "01.05.2024")});
    auto m = dodaj_izlaz_products_over(
            {.proizvod = "Box A", .kolicina = "7", .datum = "2024-06-01", .napomena = "note"}, gotovi, kContext);
    ASSERT_TRUE(m.ok()) << m.error().key;
    const Json g = m->applied_to(DataSetId::gotovi_proizvodi, gotovi);
    // The 7 take all 6 of B and then 1 of A, leaving 3 and 0.
    EXPECT_DOUBLE_EQ(g[0]["kolicina"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(g[1]["kolicina"].get<double>(), 0.0);
    ASSERT_TRUE(g[0].contains("istorija"));
    // The history goes on the first record of the name and lists every lot used, including B from
    // the other record. The second record gets no history, as checked below.
    const Json& used = g[0]["istorija"][0]["korišćene_serije"];
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0]["serija_id"], "B");
    EXPECT_DOUBLE_EQ(used[0]["kolicina"].get<double>(), 6.0);
    EXPECT_EQ(used[1]["serija_id"], "A");
    EXPECT_DOUBLE_EQ(used[1]["kolicina"].get<double>(), 1.0);
    EXPECT_FALSE(g[1].contains("istorija"));
    // The log speaks for the product as a whole: 4 + 6 = 10 before and 3 after.
    EXPECT_DOUBLE_EQ(m->logs[0].detalji["stara_kolicina"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(m->logs[0].detalji["nova_kolicina"].get<double>(), 3.0);

    auto too_much =
            dodaj_izlaz_products_over({.proizvod = "Box A", .kolicina = "11", .datum = "2024-06-01"}, gotovi, kContext);
    ASSERT_FALSE(too_much.ok());
    EXPECT_EQ(too_much.error().key, "nema_dovoljno_zaliha_gp");
    // The refusal reports the total over both records, since that is what 11 is measured against.
    EXPECT_EQ(too_much.error().params["trenutno"], "10.00");
    EXPECT_EQ(dodaj_izlaz_products_over({.proizvod = "Box B", .kolicina = "1", .datum = "x"}, gotovi, kContext)
                      .error()
                      .key,
              "proizvod_ne_postoji");
    EXPECT_EQ(dodaj_izlaz_products_over({.proizvod = "Box A", .kolicina = "abc", .datum = "x"}, gotovi, kContext)
                      .error()
                      .key,
              "neispravna_kolicina_pozitivna");
}

// A record of the name without lots, holding 3 since 2024-06-01.
Json record_without_lots(std::string id, double kolicina, std::string datum_kreiranja = "2024-06-01") {
    Json r = {{"transaction_id", id}, {"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", kolicina},
              {"cena", 10.0}};
    // An empty date leaves the key out altogether, which is how the undated case is made.
    if (!datum_kreiranja.empty()) r["datum_kreiranja"] = datum_kreiranja;
    return r;
}

// Sums what is left in the lots; a record without lots gives 0, so it cannot pass for one whose
// lots match its quantity.
double lots_hold(const Json& record) {
    double sum = 0.0;
    if (record.contains("serije"))
        for (const auto& lot : record["serije"]) sum += core::number_field(lot, "preostala_kolicina");
    return sum;
}

TEST(Issue, DrawsOnlyFromTheLotsItUsesOldestFirstInTheFourDateForms) {
    struct Case {
        const char* what;
        Json gotovi;
        double kolicina;
        std::vector<double> left;  // each record's quantity afterwards
        // Empty where the first draw comes from a record without lots: the lot made for it has no
        // id known in advance, so the check is skipped.
        std::string first_drawn;   // the lot the issue took from first
    };
    // In the second row B's quantity counts as a lot of 1 June, a day older than A, so the 5 take
    // B's 3 and then 2 of A. In the third row B has no date and goes first: 3 from B and 1 from A,
    // leaving 3 and 0.
    const std::vector<Case> cases{
            {"a record without lots keeps what the issue did not take from it",
             Json::array({record_with_lot("A", 4, "2024-05-02"), record_without_lots("B", 3)}), 2, {2, 3}, "A"},
            {"a record without lots is drawn as a lot of its own date",
             Json::array({record_with_lot("A", 4, "2024-06-02"), record_without_lots("B", 3)}), 5, {2, 0}, ""},
            {"a record without a date is drawn first",
             Json::array({record_with_lot("A", 4, "2024-05-02"), record_without_lots("B", 3, "")}), 4, {3, 0}, ""},
            {"lots that hold less than the record keep the difference",
             [] {
                 Json r = record_with_lot("A", 2, "2024-05-02");
                 // The record holds 6 and its lot only 2. The other 4 count as a lot of the
                 // record's date, 1 July, so an issue of 3 takes the 2 of A first and then 1 of
                 // those 4, leaving 3.
                 r["kolicina"] = 6.0;
                 r["datum_kreiranja"] = "2024-07-01";
                 return Json::array({r});
             }(),
             3, {3}, "A"},
            {"a lot dated 2024/06/01 counts as undated and goes first",
             Json::array({record_with_lot("A", 5, "2024-01-01"), record_with_lot("B", 5, "2024/06/01")}), 3, {5, 2},
             "B"},
            {"a lot dated 01.05.2024 10:30:00 is read",
             Json::array({record_with_lot("A", 5, "2024-05-02"), record_with_lot("B", 5, "01.05.2024 10:30:00")}), 3,
             {5, 2}, "B"},
    };
    for (const auto& c : cases) {
        double before = 0.0;
        for (const auto& r : c.gotovi) before += core::number_field(r, "kolicina");
        auto m = dodaj_izlaz_products_over(
                {.proizvod = "Box A", .kolicina = core::format_float(c.kolicina), .datum = "2024-08-01"}, c.gotovi,
                kContext);
        ASSERT_TRUE(m.ok()) << c.what << ": " << m.error().key;
        const Json g = m->applied_to(DataSetId::gotovi_proizvodi, c.gotovi);
        ASSERT_EQ(g.size(), c.left.size()) << c.what;
        double after = 0.0;
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_DOUBLE_EQ(g[i]["kolicina"].get<double>(), c.left[i]) << c.what << " record " << i;
            // This also holds for a record the issue took nothing from: B in the first row starts
            // without lots and must end with lots holding 3.
            EXPECT_DOUBLE_EQ(lots_hold(g[i]), c.left[i]) << c.what << " record " << i;
            after += g[i]["kolicina"].get<double>();
        }
        // Whatever the split between records, the total must fall by exactly the issued quantity.
        EXPECT_DOUBLE_EQ(before - after, c.kolicina) << c.what;
        const Json& used = g[0]["istorija"][0]["korišćene_serije"];
        if (!c.first_drawn.empty()) {
            EXPECT_EQ(used[0]["serija_id"], c.first_drawn) << c.what;
        }
        EXPECT_DOUBLE_EQ(m->logs[0].detalji["stara_kolicina"].get<double>(), before) << c.what;
    }
}

// The other tests work on plain lists; this fixture gives a temporary working folder for the one
// that needs a real store.
class StoreMovement : public test::WorkdirTest {};

TEST_F(StoreMovement, AFailedSaveStoresNoneOfTheMovement) {
    test::store_set(DataSetId::zalihe, karton_lepak_stock());
    test::store_set(DataSetId::bom, karton_lepak_bom());
    core::SetsOwner sets;
    // Loaded after the stock and the BOM are stored, so the owner holds them when the production
    // runs.
    sets.load();
    // Placed after the seeding, which saves rows of this same set. The production also changes the
    // finished goods, so a commit that saved set by set could leave half of it behind.
    test::refuse_saves(DataSetId::zalihe);  // one of the two sets of the movement
    const auto refused = core::commit(sets, dodaj_gotov_proizvod, production());
    ASSERT_FALSE(refused.ok());
    // The flag separates a production that said no from one that was accepted and could not be
    // saved.
    EXPECT_FALSE(refused.refused) << "the store's failure, not the production's";
    EXPECT_EQ(refused.error().key, core::NOT_SAVED_KEY);
    EXPECT_NE(refused.error().text().find("saving refused"), std::string::npos) << refused.error().text();
    EXPECT_TRUE(core::load_set(DataSetId::gotovi_proizvodi).data.empty()) << "the finished goods were not kept";
    EXPECT_EQ(core::load_set(DataSetId::zalihe).data, karton_lepak_stock());
    EXPECT_TRUE(core::load_set(DataSetId::logovi).data.empty());
    // A failed commit must not leave the new record in memory, or the page would show goods that
    // were never stored.
    EXPECT_TRUE(sets.get(DataSetId::gotovi_proizvodi).empty()) << "the owner holds what is stored";

    test::allow_saves();
    // The same owner is used again without reloading, so success here also shows that the failed
    // attempt left it fit for use.
    const auto done = core::commit(sets, dodaj_gotov_proizvod, production());
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done.shown.sifra_proizvoda, "200001");
    EXPECT_DOUBLE_EQ(done.shown.cena, 12.5);
    EXPECT_EQ(core::load_set(DataSetId::gotovi_proizvodi).data.size(), 1u);
    EXPECT_EQ(core::load_set(DataSetId::logovi).data.size(), 3u) << "the production and one consumption per line";
    EXPECT_EQ(sets.get(DataSetId::gotovi_proizvodi), core::load_set(DataSetId::gotovi_proizvodi).data);
}

TEST(Edit, QuantityMovesTheLotsByTheDifference) {
    const Json gotovi = Json::array({record_with_lot("A", 4, "2024-05-02")});
    // Edits record 0, which holds 4 in one lot, and starts from the unchanged list each time.
    // Price and quantity are text, as typed in the form.
    const auto edit = [&](std::string kolicina, std::string cena = "10") {
        return izmeni_gotov_proizvod_over(0, {"Box A", "200001", std::move(cena), std::move(kolicina), "pcs", ""},
                                          gotovi, Json::array(), Json::object(), Json::array(), kContext);
    };
    auto up = edit("10");
    ASSERT_TRUE(up.ok());
    Json after = up->applied_to(DataSetId::gotovi_proizvodi, gotovi);
    const Json& raised = after[0];
    // Raising 4 to 10 leaves the existing lot alone and adds a second one with the difference, 6.
    ASSERT_EQ(raised["serije"].size(), 2u);
    EXPECT_DOUBLE_EQ(raised["serije"][1]["preostala_kolicina"].get<double>(), 6.0);
    // The next draw sees the new quantity.
    EXPECT_TRUE(draw_finished_goods(after, "200001", 10, kContext).ok());

    auto down = edit("1");
    ASSERT_TRUE(down.ok());
    // Lowering 4 to 1 takes the 3 out of the existing lot, so no lot is added.
    EXPECT_DOUBLE_EQ(down->applied_to(DataSetId::gotovi_proizvodi, gotovi)[0]["serije"][0]["preostala_kolicina"]
                             .get<double>(),
                     1.0);

    Json no_lots = gotovi;
    // A record with an empty lot list gets its new quantity without a lot being made for it.
    no_lots[0]["serije"] = Json::array();
    auto plain = izmeni_gotov_proizvod_over(0, {"Box A", "200001", "10", "7", "pcs", ""}, no_lots, Json::array(),
                                            Json::object(), Json::array(), kContext);
    ASSERT_TRUE(plain.ok());
    const Json edited = plain->applied_to(DataSetId::gotovi_proizvodi, no_lots)[0];
    EXPECT_DOUBLE_EQ(edited["kolicina"].get<double>(), 7.0);
    EXPECT_TRUE(edited["serije"].empty());

    // Text that is no number and a number below zero have separate keys, and an unreadable price
    // is answered like an unreadable quantity.
    EXPECT_EQ(edit("5", "abc").error().key, "cena_i_kolicina_moraju_biti_brojevi");
    EXPECT_EQ(edit("x").error().key, "cena_i_kolicina_moraju_biti_brojevi");
    EXPECT_EQ(edit("-1").error().key, "cena_i_kolicina_moraju_biti_pozitivni");
    const auto comma = edit("5", "12,5");
    ASSERT_TRUE(comma.ok());
    EXPECT_DOUBLE_EQ(comma->applied_to(DataSetId::gotovi_proizvodi, gotovi)[0]["cena"].get<double>(), 12.5);
}

TEST(Edit, AnIncreaseIsCheckedAgainstTheBookedMaterials) {
    Json record = produced_record(4.0);
    record["bom"] = "Box A (v1.0)";
    const Json gotovi = Json::array({record});
    const Json z = test::make_stock({EntrySpec("100001", {LotSpec(10, 3.0)}, std::nullopt, 3.0, "Karton"),
                                     EntrySpec("100002", {LotSpec(10, 8.0)}, std::nullopt, 8.0, "Lepak")});
    // The second argument is the increase, not the new quantity. 6 more pieces need 12 Karton of
    // 10 and 3 Lepak of 10, so only Karton is short.
    const auto [enough, shortages] = proveri_zalihe_za_izmenu("Box A", 6, gotovi, karton_lepak_bom(), z, Json::array());
    EXPECT_FALSE(enough);
    ASSERT_EQ(shortages.size(), 1u);
    EXPECT_EQ(shortages[0].materijal, "Karton");
    EXPECT_DOUBLE_EQ(shortages[0].potrebno, 12.0);
    // Here the form gives the new quantity, 10; less the 4 on the record that is the same increase
    // of 6, so it meets the same shortage.
    auto refused = izmeni_gotov_proizvod_over(0, {"Box A", "200001", "12.5", "10", "pcs", ""}, gotovi,
                                              karton_lepak_bom(), z, Json::array(), kContext);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "nema_dovoljno_zaliha_za_materijale");
    // Going down to 2 needs no materials and is not checked against them.
    EXPECT_TRUE(izmeni_gotov_proizvod_over(0, {"Box A", "200001", "12.5", "2", "pcs", ""}, gotovi, karton_lepak_bom(),
                                           z, Json::array(), kContext)
                        .ok());
    // A record whose BOM is gone accepts any increase.
    EXPECT_TRUE(proveri_zalihe_za_izmenu("Box A", 100, gotovi, Json::array(), z, Json::array()).first);
}

TEST(Merge, OneRecordPerCodeKeepsUncodedRecordsAndEveryHistory) {
    Json a = record_with_lot("A", 4, "2024-05-02");
    // The name carries the code in brackets, and the merged record must show it without.
    a["naziv"] = "Box A (200001)";
    a["istorija"] = Json::array({Json{{"id", "OUT_1"}}});
    Json b = record_with_lot("B", 6, "2024-05-03");
    b["istorija"] = Json::array({Json{{"id", "OUT_2"}}});
    const Json uncoded = {{"naziv", "Loose"}, {"kolicina", 2}};
    // The uncoded record stands between the two to be joined. It has to come through unchanged,
    // and the merged record takes the place and the transaction id of the first one.
    const Json merged = clean_duplicate_products(Json::array({a, uncoded, b}), kContext);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]["transaction_id"], "A");
    EXPECT_EQ(merged[0]["naziv"], "Box A");
    EXPECT_DOUBLE_EQ(merged[0]["kolicina"].get<double>(), 10.0);
    EXPECT_EQ(merged[0]["serije"].size(), 2u);
    // The later record's history is appended after the first one's, so neither is lost with the
    // record that disappears.
    ASSERT_EQ(merged[0]["istorija"].size(), 2u);
    EXPECT_EQ(merged[0]["istorija"][1]["id"], "OUT_2");
    EXPECT_EQ(merged[1], uncoded);

    // A record without lots brings its quantity as a lot, so the merged
    // record's lots hold all of it.
    Json with_lot = record_with_lot("A", 5, "2024-05-02");
    const Json lotless = {{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 4}, {"cena", 10.0}};
    const Json joined = clean_duplicate_products(Json::array({with_lot, lotless}), kContext);
    ASSERT_EQ(joined.size(), 1u);
    // 5 from the lot and 4 from the record without lots; had the 4 been added only to the
    // quantity, a draw would find lots for just 5.
    EXPECT_DOUBLE_EQ(joined[0]["kolicina"].get<double>(), 9.0);
    ASSERT_EQ(joined[0]["serije"].size(), 2u);
    EXPECT_DOUBLE_EQ(joined[0]["serije"][1]["preostala_kolicina"].get<double>(), 4.0);
    // A code is cut only when its bracket ends the text. With a blank after it, only the blank
    // goes and the code stays.
    EXPECT_EQ(normalize_product_name("Box (123) "), "Box (123)");
    EXPECT_EQ(normalize_product_name("Box (123)"), "Box");
}

TEST(StatusLine, ShowsErrorsAndWarningsOnly) {
    EXPECT_FALSE(status_line_shows(MessageKind::info));
    EXPECT_TRUE(status_line_shows(MessageKind::warning));
    EXPECT_TRUE(status_line_shows(MessageKind::error));
}

}  // namespace
}  // namespace vlx::production
