// Finished-goods movements over data: production draws the summed material
// requirements through the stock engine and keeps one stock truth; a
// shortage changes nothing; deletion returns materials, with guards that
// refuse when they cannot read; the issue draws across records by date; a
// failed save stores none of the movement.
#include "production/gotovi_proizvodi.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "masterdata/product_refs.h"
#include "stock/advanced_fifo.h"
#include "support/masterdata_builders.h"
#include "support/production_builders.h"
#include "support/stock_builders.h"
#include "support/workdir.h"

namespace vlx::production {
namespace {

using test::EntrySpec;
using test::karton_lepak_bom;
using test::karton_lepak_stock;
using test::LotSpec;
using test::produced_record;

ProductionForm production(std::string kolicina = "3") {
    return {"Box A (200001)", "200001", "12.5", "pcs", "Box A (v1.0, kod: 200001)", std::move(kolicina)};
}

const Json& written(const Movement& m, core::DataSetId id) {
    for (const auto& w : m.writes)
        if (w.id == id) return w.value;
    static const Json none;
    return none;
}

void expect_one_truth(const Json& entry) {
    const auto lots = stock::lots_of_entry(entry);
    const double kolicina = entry["kolicina"].get<double>();
    EXPECT_NEAR(kolicina, stock::ledger_quantity(lots), 1e-9);
    EXPECT_NEAR(kolicina, stock::fifo_quantity(lots), 1e-9);
}

TEST(Production, ThreeFromKartonAndLepakDrawsThroughTheEngine) {
    auto m = dodaj_gotov_proizvod(production(), Json::array(), karton_lepak_stock(), karton_lepak_bom(), Json::array());
    ASSERT_TRUE(m.ok()) << m.error().key;
    ASSERT_EQ(m->writes.size(), 2u);
    EXPECT_EQ(m->writes[0].id, core::DataSetId::gotovi_proizvodi);
    EXPECT_EQ(m->writes[1].id, core::DataSetId::zalihe);

    const Json& z = written(*m, core::DataSetId::zalihe);
    const Json& karton = z["100001"];
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 4.0);
    EXPECT_DOUBLE_EQ(karton["serije"][0]["preostala_kolicina"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(karton["serije"][1]["preostala_kolicina"].get<double>(), 4.0);
    const Json& out = karton["serije"].back();
    EXPECT_EQ(out["tip_transakcije"], "izlaz");
    EXPECT_DOUBLE_EQ(out["kolicina"].get<double>(), 6.0);
    EXPECT_DOUBLE_EQ(out["cena_po_jedinici"].get<double>(), 3.0);
    EXPECT_EQ(out["datum"], stock::danasnji_datum());
    ASSERT_EQ(karton["istorija"].size(), 1u);
    EXPECT_EQ(karton["istorija"][0]["tip"], "Izlaz");
    EXPECT_EQ(std::string(karton["istorija"][0]["id"]).rfind("BOM_", 0), 0u);
    expect_one_truth(karton);
    EXPECT_DOUBLE_EQ(z["100002"]["kolicina"].get<double>(), 3.5);
    expect_one_truth(z["100002"]);

    const Json& g = written(*m, core::DataSetId::gotovi_proizvodi);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_DOUBLE_EQ(g[0]["kolicina"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(g[0]["cena"].get<double>(), 12.5);
    EXPECT_EQ(g[0]["bom"], "Box A (v1.0)");
    ASSERT_EQ(g[0]["serije"].size(), 1u);
    EXPECT_DOUBLE_EQ(g[0]["serije"][0]["preostala_kolicina"].get<double>(), 3.0);
    EXPECT_EQ(g[0]["materijali"], (Json::array({Json{{"materijal", "Karton"}, {"kolicina", 2}},
                                                 Json{{"materijal", "Lepak"}, {"kolicina", 0.5}}})));

    ASSERT_EQ(m->logovi.size(), 3u);
    EXPECT_EQ(m->logovi[0].tip_operacije, "Dodavanje");
    EXPECT_EQ(m->logovi[1].tip_operacije, "Potrošnja BOM");
    EXPECT_EQ(m->logovi[1].detalji["sifra_proizvoda"], "100001");
    EXPECT_DOUBLE_EQ(m->logovi[2].detalji["kolicina"].get<double>(), 1.5);
}

TEST(Production, TwoLinesOfOneMaterialAreSummedBeforeTheCheck) {
    Json bom = karton_lepak_bom();
    bom[0]["materials"] = Json::array({Json{{"material", "Karton"}, {"qty", 2}}, Json{{"material", "Karton"}, {"qty", 2}}});
    const Json before = karton_lepak_stock();
    // Each line alone (6) fits in 10; together (12) they do not.
    auto m = dodaj_gotov_proizvod(production(), Json::array(), before, bom, Json::array());
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().key, "nema_dovoljno_zaliha_za_materijale");
    const std::string lines = m.error().params["stavke"];
    EXPECT_NE(lines.find("12.00"), std::string::npos) << lines;
    EXPECT_NE(lines.find("10.00"), std::string::npos) << lines;
    EXPECT_EQ(before, karton_lepak_stock());

    // Both lines are drawn when they fit.
    auto fits = dodaj_gotov_proizvod(production("2"), Json::array(), before, bom, Json::array());
    ASSERT_TRUE(fits.ok());
    const Json& karton = written(*fits, core::DataSetId::zalihe)["100001"];
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 2.0);
    expect_one_truth(karton);
}

TEST(Production, RefusalsChangeNothing) {
    struct Case {
        ProductionForm form;
        std::string key;
    };
    ProductionForm no_bom = production();
    no_bom.bom = "";
    ProductionForm bad_price = production();
    bad_price.cena = "abc";
    ProductionForm unknown_bom = production();
    unknown_bom.bom = "Nothing (v1.0)";
    ProductionForm no_unit = production();
    no_unit.jedinica = "";
    for (const Case& c : {Case{no_bom, "molimo_izaberite_bom"}, Case{bad_price, "neispravni_podaci_pozitivni"},
                          Case{production("-1"), "neispravni_podaci_pozitivni"},
                          Case{unknown_bom, "izabrani_bom_nije_pronadjen"},
                          Case{no_unit, "molimo_popunite_sva_obavezna_polja"}}) {
        auto m = dodaj_gotov_proizvod(c.form, Json::array(), karton_lepak_stock(), karton_lepak_bom(), Json::array());
        ASSERT_FALSE(m.ok()) << c.key;
        EXPECT_EQ(m.error().key, c.key);
    }
    // A material missing from stock is short even at requirement 0.
    Json bom = karton_lepak_bom();
    bom[0]["materials"].push_back(Json{{"material", "Folija"}, {"qty", 0}});
    auto m = dodaj_gotov_proizvod(production(), Json::array(), karton_lepak_stock(), bom, Json::array());
    ASSERT_FALSE(m.ok());
    EXPECT_NE(std::string(m.error().params["stavke"]).find("Folija"), std::string::npos);
}

TEST(Production, PriceFromTheCatalogAndDecimalComma) {
    const Json cenovnik = Json::array(
            {Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"cena", 12.5}, {"tip_proizvoda", "Finished goods"}}});
    ProductionForm f = production();
    f.cena = "";
    auto m = dodaj_gotov_proizvod(f, Json::array(), karton_lepak_stock(), karton_lepak_bom(), cenovnik);
    ASSERT_TRUE(m.ok());
    EXPECT_DOUBLE_EQ(m->cena, 12.5);
    f.cena = "12,75";
    m = dodaj_gotov_proizvod(f, Json::array(), karton_lepak_stock(), karton_lepak_bom(), cenovnik);
    ASSERT_TRUE(m.ok());
    EXPECT_DOUBLE_EQ(m->cena, 12.75);
}

TEST(Production, EntryWithoutLotsKeepsOneTruth) {
    Json z = Json{{"K", Json{{"naziv_materijala", "Karton"}, {"kolicina", 10.0}, {"cena", 3.0}}},
                  {"L", Json{{"naziv_materijala", "Lepak"}, {"kolicina", 5.0}, {"cena", 8.0}}}};
    auto m = dodaj_gotov_proizvod(production(), Json::array(), z, karton_lepak_bom(), Json::array());
    ASSERT_TRUE(m.ok()) << m.error().key;
    const Json& karton = written(*m, core::DataSetId::zalihe)["K"];
    EXPECT_DOUBLE_EQ(karton["kolicina"].get<double>(), 4.0);
    expect_one_truth(karton);
}

TEST(Production, LotsShortOfTheBookedQuantityAreRefusedNotClamped) {
    // Stored before the one-stock rule: booked 10, lots hold only 4.
    Json z = karton_lepak_stock();
    z["100001"]["serije"].erase(1);
    const Json before = z;
    auto m = dodaj_gotov_proizvod(production(), Json::array(), z, karton_lepak_bom(), Json::array());
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error().key, "greska_pri_umanjenju_zaliha");
    EXPECT_EQ(z, before);
}

TEST(Production, AnEmptyCodeIsDerivedPastTakenCodes) {
    ProductionForm f = production();
    f.sifra = "";
    const Json gotovi = Json::array({Json{{"sifra_proizvoda", "200001"}, {"naziv", "Other"}}});
    auto m = dodaj_gotov_proizvod(f, gotovi, karton_lepak_stock(), karton_lepak_bom(), Json::array());
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->sifra_proizvoda, masterdata::get_or_create_product_code(f.proizvod, std::vector<std::string>{"200001"}).value());
    EXPECT_EQ(written(*m, core::DataSetId::gotovi_proizvodi)[1]["sifra_proizvoda"], m->sifra_proizvoda);
}

core::LoadResult loaded(Json data, bool ok = true) { return core::LoadResult{std::move(data), ok, ok ? "" : "locked"}; }

TEST(Deletion, ReturnsMaterialsAndCreatesAMissingEntry) {
    const Json gotovi = Json::array({produced_record(4.0)});
    Json z = test::make_stock({EntrySpec("100001", {LotSpec(10, 3.0, "2024-01-01")}, std::nullopt, 3.0, "Karton")});
    const DeletionRow row{"200001", "Box A", "PROD_1"};
    auto plan = plan_deletion(row, gotovi, loaded(Json::array()), loaded(Json::array()));
    ASSERT_TRUE(plan.ok()) << plan.error().key;
    ASSERT_EQ(plan->returns.size(), 2u);
    EXPECT_DOUBLE_EQ(plan->returns[0].vraceno, 8.0);
    EXPECT_DOUBLE_EQ(plan->returns[1].vraceno, 2.0);

    auto m = obrisi_gotov_proizvod(*plan, row, gotovi, z, {"100001"});
    ASSERT_TRUE(m.ok());
    ASSERT_EQ(m->writes.size(), 2u);
    EXPECT_EQ(m->writes[0].id, core::DataSetId::zalihe);
    const Json& out = m->writes[0].value;
    EXPECT_DOUBLE_EQ(out["100001"]["kolicina"].get<double>(), 18.0);
    expect_one_truth(out["100001"]);
    std::string lepak_key;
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
    EXPECT_TRUE(m->writes[1].value.empty());
    ASSERT_EQ(m->logovi.size(), 3u);
    EXPECT_EQ(m->logovi[0].tip_operacije, "Brisanje");
    EXPECT_EQ(m->logovi[1].tip_operacije, "Vraćanje BOM");
    EXPECT_EQ(m->logovi[2].detalji["sifra_proizvoda"], lepak_key);
}

TEST(Deletion, NothingOnHandReturnsZeroAndStillRemovesTheRecord) {
    const Json gotovi = Json::array({produced_record(0.0)});
    const Json z = test::make_stock({EntrySpec("100001", {LotSpec(10, 3.0)}, std::nullopt, 3.0, "Karton"),
                                     EntrySpec("100002", {LotSpec(5, 8.0)}, std::nullopt, 8.0, "Lepak")});
    const DeletionRow row{"200001", "Box A", "PROD_1"};
    auto plan = plan_deletion(row, gotovi, loaded(Json::array()), loaded(Json::array()));
    ASSERT_TRUE(plan.ok());
    auto m = obrisi_gotov_proizvod(*plan, row, gotovi, z, {});
    ASSERT_TRUE(m.ok());
    const Json& out = m->writes[0].value;
    EXPECT_DOUBLE_EQ(out["100001"]["kolicina"].get<double>(), 10.0);
    expect_one_truth(out["100001"]);
    EXPECT_DOUBLE_EQ(m->logovi[1].detalji["kolicina"].get<double>(), 0.0);
    EXPECT_TRUE(m->writes[1].value.empty());
}

TEST(Deletion, GuardsFailClosed) {
    const Json gotovi = Json::array({produced_record(4.0)});
    const DeletionRow row{"200001", "Box A", "PROD_1"};
    const Json note = Json::array({Json{{"stavke", Json::array({Json{{"sifra_proizvoda", "200001"}}})}}});
    const Json wo = Json::array({Json{{"sifra_proizvoda", "200001"}}});
    struct Case {
        core::LoadResult otpremnice;
        core::LoadResult work_orders;
        std::string key;
    };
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
    from_wo["materijali"] = Json::array();
    EXPECT_EQ(plan_deletion(row, Json::array({from_wo}), loaded(Json::array()), loaded(Json::array())).error().key,
              "proizvod_nema_materijale");
    EXPECT_EQ(plan_deletion({"999999", "Nope", "x"}, gotovi, loaded(Json::array()), loaded(Json::array())).error().key,
              "proizvod_nije_pronadjen_tx");
}

Json record_with_lot(std::string id, double remaining, std::string datum) {
    return Json{{"transaction_id", id},
                {"sifra_proizvoda", "200001"},
                {"naziv", "Box A"},
                {"kolicina", remaining},
                {"serije", Json::array({Json{{"id", id}, {"datum", datum}, {"kolicina", remaining},
                                             {"cena_po_jedinici", 10.0}, {"preostala_kolicina", remaining}}})}};
}

TEST(Issue, SevenAcrossTwoRecordsOldestLotFirst) {
    const Json gotovi = Json::array({record_with_lot("A", 4, "2024-05-02"), record_with_lot("B", 6, "01.05.2024")});
    auto m = dodaj_izlaz_products({"Box A", "7", "2024-06-01", "note"}, gotovi);
    ASSERT_TRUE(m.ok()) << m.error().key;
    const Json& g = m->writes[0].value;
    EXPECT_DOUBLE_EQ(g[0]["kolicina"].get<double>(), 3.0);
    EXPECT_DOUBLE_EQ(g[1]["kolicina"].get<double>(), 0.0);
    ASSERT_TRUE(g[0].contains("istorija"));
    const Json& used = g[0]["istorija"][0]["korišćene_serije"];
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0]["serija_id"], "B");
    EXPECT_DOUBLE_EQ(used[0]["kolicina"].get<double>(), 6.0);
    EXPECT_EQ(used[1]["serija_id"], "A");
    EXPECT_DOUBLE_EQ(used[1]["kolicina"].get<double>(), 1.0);
    EXPECT_FALSE(g[1].contains("istorija"));
    EXPECT_DOUBLE_EQ(m->logovi[0].detalji["stara_kolicina"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(m->logovi[0].detalji["nova_kolicina"].get<double>(), 3.0);

    auto too_much = dodaj_izlaz_products({"Box A", "11", "2024-06-01", ""}, gotovi);
    ASSERT_FALSE(too_much.ok());
    EXPECT_EQ(too_much.error().key, "nema_dovoljno_zaliha_gp");
    EXPECT_EQ(too_much.error().params["trenutno"], "10.00");
    EXPECT_EQ(dodaj_izlaz_products({"Box B", "1", "x", ""}, gotovi).error().key, "proizvod_ne_postoji");
    EXPECT_EQ(dodaj_izlaz_products({"Box A", "abc", "x", ""}, gotovi).error().key, "neispravna_kolicina_pozitivna");
}

// A record of the name without lots, holding 3 since 2024-06-01.
Json record_without_lots(std::string id, double kolicina, std::string datum_kreiranja = "2024-06-01") {
    Json r = {{"transaction_id", id}, {"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", kolicina},
              {"cena", 10.0}};
    if (!datum_kreiranja.empty()) r["datum_kreiranja"] = datum_kreiranja;
    return r;
}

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
        std::string first_drawn;   // the lot the issue took from first
    };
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
        auto m = dodaj_izlaz_products({"Box A", core::format_float(c.kolicina), "2024-08-01", ""}, c.gotovi);
        ASSERT_TRUE(m.ok()) << c.what << ": " << m.error().key;
        const Json& g = m->writes[0].value;
        ASSERT_EQ(g.size(), c.left.size()) << c.what;
        double after = 0.0;
        for (std::size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_DOUBLE_EQ(g[i]["kolicina"].get<double>(), c.left[i]) << c.what << " record " << i;
            EXPECT_DOUBLE_EQ(lots_hold(g[i]), c.left[i]) << c.what << " record " << i;
            after += g[i]["kolicina"].get<double>();
        }
        EXPECT_DOUBLE_EQ(before - after, c.kolicina) << c.what;
        const Json& used = g[0]["istorija"][0]["korišćene_serije"];
        if (!c.first_drawn.empty()) {
            EXPECT_EQ(used[0]["serija_id"], c.first_drawn) << c.what;
        }
        EXPECT_DOUBLE_EQ(m->logovi[0].detalji["stara_kolicina"].get<double>(), before) << c.what;
    }
}

class StoreMovement : public test::WorkdirTest {};

TEST_F(StoreMovement, AFailedSaveStoresNoneOfTheMovement) {
    test::store_set(core::DataSetId::zalihe, karton_lepak_stock());
    test::store_set(core::DataSetId::bom, karton_lepak_bom());
    core::LoadedSets sets;
    sets.load();
    test::refuse_saves(core::DataSetId::zalihe);  // the second set of the movement
    MovementDone done;
    const auto status = store_movement(sets, production_operation(production(), &done));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().key, "gotovi_proizvodi_nisu_sacuvani");
    EXPECT_NE(status.error().text().find("saving refused"), std::string::npos) << status.error().text();
    EXPECT_TRUE(core::load_set(core::DataSetId::gotovi_proizvodi).data.empty()) << "the finished goods were not kept";
    EXPECT_EQ(core::load_set(core::DataSetId::zalihe).data, karton_lepak_stock());
    EXPECT_TRUE(core::load_set(core::DataSetId::logovi).data.empty());
    EXPECT_TRUE(sets.get(core::DataSetId::gotovi_proizvodi).empty()) << "the owner holds what is stored";

    test::allow_saves();
    ASSERT_TRUE(store_movement(sets, production_operation(production(), &done)).ok());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->sifra_proizvoda, "200001");
    EXPECT_TRUE(done->writes.empty()) << "the sets went to the change";
    EXPECT_EQ(core::load_set(core::DataSetId::gotovi_proizvodi).data.size(), 1u);
    EXPECT_EQ(core::load_set(core::DataSetId::logovi).data.size(), done->logovi.size());
}

TEST(Edit, QuantityMovesTheLotsByTheDifference) {
    const Json gotovi = Json::array({record_with_lot("A", 4, "2024-05-02")});
    const auto edit = [&](std::string kolicina, std::string cena = "10") {
        return izmeni_gotov_proizvod(0, {"Box A", "200001", std::move(cena), std::move(kolicina), "pcs", ""}, gotovi,
                                     Json::array(), Json::object(), Json::array());
    };
    auto up = edit("10");
    ASSERT_TRUE(up.ok());
    const Json& raised = up->writes[0].value[0];
    ASSERT_EQ(raised["serije"].size(), 2u);
    EXPECT_DOUBLE_EQ(raised["serije"][1]["preostala_kolicina"].get<double>(), 6.0);
    // The next draw sees the new quantity.
    Json after = up->writes[0].value;
    EXPECT_TRUE(draw_finished_goods(after, "200001", 10).ok());

    auto down = edit("1");
    ASSERT_TRUE(down.ok());
    EXPECT_DOUBLE_EQ(down->writes[0].value[0]["serije"][0]["preostala_kolicina"].get<double>(), 1.0);

    Json no_lots = gotovi;
    no_lots[0]["serije"] = Json::array();
    auto plain = izmeni_gotov_proizvod(0, {"Box A", "200001", "10", "7", "pcs", ""}, no_lots, Json::array(),
                                       Json::object(), Json::array());
    ASSERT_TRUE(plain.ok());
    EXPECT_DOUBLE_EQ(plain->writes[0].value[0]["kolicina"].get<double>(), 7.0);
    EXPECT_TRUE(plain->writes[0].value[0]["serije"].empty());

    EXPECT_EQ(edit("5", "abc").error().key, "cena_i_kolicina_moraju_biti_brojevi");
    EXPECT_EQ(edit("x").error().key, "cena_i_kolicina_moraju_biti_brojevi");
    EXPECT_EQ(edit("-1").error().key, "cena_i_kolicina_moraju_biti_pozitivni");
    ASSERT_TRUE(edit("5", "12,5").ok());
    EXPECT_DOUBLE_EQ(edit("5", "12,5")->cena, 12.5);
}

TEST(Edit, AnIncreaseIsCheckedAgainstTheBookedMaterials) {
    Json record = produced_record(4.0);
    record["bom"] = "Box A (v1.0)";
    const Json gotovi = Json::array({record});
    const Json z = test::make_stock({EntrySpec("100001", {LotSpec(10, 3.0)}, std::nullopt, 3.0, "Karton"),
                                     EntrySpec("100002", {LotSpec(10, 8.0)}, std::nullopt, 8.0, "Lepak")});
    const auto [enough, shortages] = proveri_zalihe_za_izmenu("Box A", 6, gotovi, karton_lepak_bom(), z, Json::array());
    EXPECT_FALSE(enough);
    ASSERT_EQ(shortages.size(), 1u);
    EXPECT_EQ(shortages[0].materijal, "Karton");
    EXPECT_DOUBLE_EQ(shortages[0].potrebno, 12.0);
    auto refused = izmeni_gotov_proizvod(0, {"Box A", "200001", "12.5", "10", "pcs", ""}, gotovi, karton_lepak_bom(),
                                         z, Json::array());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "nema_dovoljno_zaliha_za_materijale");
    EXPECT_TRUE(izmeni_gotov_proizvod(0, {"Box A", "200001", "12.5", "2", "pcs", ""}, gotovi, karton_lepak_bom(), z,
                                      Json::array())
                        .ok());
    // A record whose BOM is gone accepts any increase.
    EXPECT_TRUE(proveri_zalihe_za_izmenu("Box A", 100, gotovi, Json::array(), z, Json::array()).first);
}

TEST(Merge, OneRecordPerCodeKeepsUncodedRecordsAndEveryHistory) {
    Json a = record_with_lot("A", 4, "2024-05-02");
    a["naziv"] = "Box A (200001)";
    a["istorija"] = Json::array({Json{{"id", "OUT_1"}}});
    Json b = record_with_lot("B", 6, "2024-05-03");
    b["istorija"] = Json::array({Json{{"id", "OUT_2"}}});
    const Json uncoded = {{"naziv", "Loose"}, {"kolicina", 2}};
    const Json merged = clean_duplicate_products(Json::array({a, uncoded, b}));
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0]["transaction_id"], "A");
    EXPECT_EQ(merged[0]["naziv"], "Box A");
    EXPECT_DOUBLE_EQ(merged[0]["kolicina"].get<double>(), 10.0);
    EXPECT_EQ(merged[0]["serije"].size(), 2u);
    ASSERT_EQ(merged[0]["istorija"].size(), 2u);
    EXPECT_EQ(merged[0]["istorija"][1]["id"], "OUT_2");
    EXPECT_EQ(merged[1], uncoded);

    // A record without lots brings its quantity as a lot, so the merged
    // record's lots hold all of it.
    Json with_lot = record_with_lot("A", 5, "2024-05-02");
    const Json lotless = {{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 4}, {"cena", 10.0}};
    const Json joined = clean_duplicate_products(Json::array({with_lot, lotless}));
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_DOUBLE_EQ(joined[0]["kolicina"].get<double>(), 9.0);
    ASSERT_EQ(joined[0]["serije"].size(), 2u);
    EXPECT_DOUBLE_EQ(joined[0]["serije"][1]["preostala_kolicina"].get<double>(), 4.0);
    EXPECT_EQ(normalize_product_name("Box (123) "), "Box (123)");
    EXPECT_EQ(normalize_product_name("Box (123)"), "Box");
}

TEST(DrawAndReceive, ListOrderAllOrNothing) {
    Json gotovi = Json::array({record_with_lot("A", 4, "2024-05-02"),
                               Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"kolicina", 3.0}}});
    EXPECT_DOUBLE_EQ(available_of_code(gotovi, "200001"), 7.0);
    const Json before = gotovi;
    EXPECT_EQ(draw_finished_goods(gotovi, "200001", 8).error().key, "nema_dovoljno_gotovih_proizvoda");
    EXPECT_EQ(gotovi, before);
    auto d = draw_finished_goods(gotovi, "200001", 5);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d->parts.size(), 2u);
    EXPECT_EQ(d->parts[0].serija_id, "A");
    EXPECT_DOUBLE_EQ(gotovi[0]["kolicina"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(gotovi[1]["kolicina"].get<double>(), 2.0);

    receive_finished_goods(gotovi, "200001", "Box A", 5, 10.0, "2024-07-01", "PROD_X");
    EXPECT_DOUBLE_EQ(gotovi[0]["kolicina"].get<double>(), 5.0);
    EXPECT_EQ(gotovi[0]["serije"].size(), 2u);
    receive_finished_goods(gotovi, "300001", "Box C", 2, 4.0, "2024-07-01", "PROD_Y");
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
    auto d = draw_finished_goods(gotovi, "200001", 5);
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
    EXPECT_TRUE(return_finished_goods(gotovi, "200001", 4, "2024-08-01"));
    EXPECT_DOUBLE_EQ(gotovi[0]["kolicina"].get<double>(), 4.0);
    ASSERT_EQ(gotovi[0]["serije"].size(), 3u);
    EXPECT_EQ(gotovi[0]["serije"][2]["datum"], "2024-08-01");
    EXPECT_DOUBLE_EQ(gotovi[0]["serije"][2]["preostala_kolicina"].get<double>(), 4.0);
    const Json before = gotovi;
    EXPECT_FALSE(return_finished_goods(gotovi, "999999", 1, "2024-08-01"));
    EXPECT_EQ(gotovi, before);
}

TEST(Finding, BomChoiceAndStockKey) {
    const BomChoice c = parse_bom_choice("Box A (v2.0, kod: 200001)");
    EXPECT_EQ(c.product, "Box A");
    EXPECT_EQ(c.version, "2.0");
    EXPECT_EQ(c.sifra, "200001");
    Json boms = karton_lepak_bom();
    boms.push_back(Json{{"id", "b2"}, {"product", "Box A"}, {"version", "2.0"}, {"sifra", "200001"}});
    EXPECT_EQ((*find_bom_for_choice(boms, "Box A (v2.0, kod: 200001)"))["id"], "b2");
    EXPECT_EQ((*find_bom_for_choice(boms, "Box A (v9, kod: 1)"))["id"], "b1");
    EXPECT_EQ((*find_bom_of_record(boms, Json{{"naziv", "Box A"}, {"bom", "Box A (v2.0)"}}))["id"], "b2");
    EXPECT_EQ(find_bom_of_record(boms, Json{{"naziv", "Box A"}, {"bom", "Box A (v7.0)"}}), nullptr);

    const Json z = {{"Folija (Materijal)", Json{{"kolicina", 1}}}, {"100001", Json{{"naziv_materijala", "Karton"}}}};
    EXPECT_EQ(stock_key_for(z, "Karton"), "100001");
    EXPECT_EQ(stock_key_for(z, "Folija"), "Folija (Materijal)");
    EXPECT_EQ(stock_key_by_name(z, "Folija"), std::nullopt);
    EXPECT_FALSE(status_line_shows(MessageKind::info));
    EXPECT_TRUE(status_line_shows(MessageKind::warning));
}

}  // namespace
}  // namespace vlx::production
