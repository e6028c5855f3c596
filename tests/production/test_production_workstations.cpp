// Two workstations on one file: each acts from the sets it held before the
// other's save, and both changes are stored (stock drawn by both, numbers
// given past each other's); a change that no longer holds (stock taken,
// number taken) is refused as usual with nothing written; an operation over
// several sets ended in the middle of its commit leaves all of it or none.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/process_state.h"
#include "core/utils_storage.h"
#include "production/bom.h"
#include "production/gotovi_proizvodi.h"
#include "production/palete.h"
#include "production/production_run.h"
#include "production/work_orders.h"
#include "support/masterdata_builders.h"
#include "support/production_builders.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::production {
namespace {

using core::DataSetId;
using test::stored_set;
using Act = test::Act;

// Box A made from its BOM, 4 on hand without lots; Box B, 10 in one lot.
Json finished_goods() {
    // The two records share one set, so a case can change Box A from one workstation and Box B
    // from the other and still collide on the same stored data. Box B holds its 10 both as the
    // record's total and as what remains in lot L1, and the two numbers must agree.
    return Json::array({test::produced_record(4),
                        Json{{"transaction_id", "PROD_2"},
                             {"sifra_proizvoda", "200002"},
                             {"naziv", "Box B"},
                             {"kolicina", 10},
                             {"serije", Json::array({Json{{"id", "L1"}, {"datum", "2024-05-02"}, {"kolicina", 10},
                                                          {"cena_po_jedinici", 10.0}, {"preostala_kolicina", 10}}})}}});
}

// The default quantity of 1 is what the finish cases count on: each order finished uses the
// materials of one Box A and adds one to the finished goods. Any other default would change the
// totals expected there.
Json order(const std::string& number, const std::string& status, int qty = 1) {
    return Json{{"id", "id-" + number}, {"wo_number", number}, {"product", "Box A"}, {"sifra_proizvoda", "200001"},
                {"bom_id", "b1"},       {"production_qty", qty}, {"status", status}, {"started_date", ""},
                {"completed_date", ""}};
}

Json orders(const std::string& status) {
    return Json::array({order("WO-000001", status), order("WO-000002", status)});
}

// An operation as a page commits it.
template <class Form, class Operation>
Act running(Operation operation, Form form) {
    // The form is moved into the lambda and kept by value, so the act stays usable after the
    // builder has returned. The sets come in only as an argument: the caller decides whether the
    // act works from fresh sets or from ones held since before another save. Only the commit's
    // status is handed back.
    return [operation, form = std::move(form)](core::LoadedSets& sets) {
        return core::commit(sets, operation, form).status;
    };
}

// One Box A uses 2 of material 100001 and 0.5 of 100002. With 10 and 5 in stock at the start, a
// quantity of "5" uses up all of 100001, and two acts of "3" cannot both be met.
Act producing(std::string kolicina) {
    return running(&dodaj_gotov_proizvod, ProductionForm{.proizvod = "Box A (200001)",
                                                         .sifra = "200001",
                                                         .cena = "12.5",
                                                         .jedinica = "kom",
                                                         .bom = "Box A (v1.0, kod: 200001)",
                                                         .kolicina = std::move(kolicina)});
}

Act issuing(std::string proizvod, std::string kolicina) {
    return running(&dodaj_izlaz_products,
                   IssueForm{.proizvod = std::move(proizvod), .kolicina = std::move(kolicina), .datum = "2024-06-01"});
}

Act starting(std::string number) {
    return running(&zapocni_proizvodnju, WorkOrderChoice{.wo_number = std::move(number)});
}

// Unlike a start, a finish reaches three sets: it draws the materials, adds the finished goods and
// sets the order's status.
Act finishing(std::string number) { return running(&zavrsi_proizvodnju, FinishForm{.wo_number = std::move(number)}); }

// An order of Box B, whose BOM needs no materials, so no stock is checked.
Act adding_order() {
    // The form carries no order number. Two of these acts are identical, and the operation itself
    // has to give them different numbers.
    return running(&dodaj_work_order, WorkOrderForm{.proizvod = "Box B (200002)", .bom = "(ID: b2)", .kolicina = "1"});
}

// Here the number comes from the form, so two acts with the same one clash and the second is
// refused; it is not moved on to the next free number as a work order is.
Act adding_pallet(std::string broj) {
    return running(&dodaj_paletu, PalletForm{.broj_palete = std::move(broj),
                                             .subjekt = "Interno",
                                             .proizvod = "Box B (200002)",
                                             .kolicina = "3",
                                             .datum = "2024-06-01"});
}

Act saving_bom(std::string product, std::string sifra) {
    return running(&save_bom, BomForm{.product_choice = std::move(product),
                                      .sifra = std::move(sifra),
                                      .version = "1.0",
                                      .qty = "1",
                                      .materials = Json::array({make_line("Karton", 1)})});
}

// Removes the whole Box A record and gives its materials back: 4 boxes at 2 each return 8 of
// 100001, taking the stock from 10 to 18.
Act deleting_box_a() {
    return running(&obrisi_gotov_proizvod, DeletionRow{.sifra = "200001", .naziv = "Box A", .identity = "PROD_1"});
}

// Lowers Box A from 4 to 3. It needs the record to be there still, so after deleting_box_a it is
// refused.
Act editing_box_a() {
    return running(
            &izmeni_gotov_proizvod,
            RecordEdit{
                    .naziv = "Box A",
                    .izmena = EditForm{
                            .naziv = "Box A", .sifra = "200001", .cena = "12.5", .kolicina = "3", .jedinica = "kom"}});
}

// Sums over all records with the code, so the result is the same whether a production enlarges a
// record or adds another one.
double quantity_of(const Json& gotovi, const std::string& code) {
    double sum = 0.0;
    // A record without a code counts as "" and is skipped, but one that matches must have a
    // numeric kolicina.
    for (const auto& r : gotovi)
        if (r.value("sifra_proizvoda", "") == code) sum += r["kolicina"].get<double>();
    return sum;
}

// Stock is keyed by material code, while finished goods are a list that has to be searched. The
// set is asked for again on each call, so the value is the one stored after both saves.
double stock_of(const std::string& code) { return stored_set(DataSetId::zalihe)[code]["kolicina"].get<double>(); }

class ProductionWorkstations : public test::WorkdirTest {
protected:
    // A new working folder and store holding the sets of the tests.
    void fresh(const Json& work_orders) {
        // State kept by the process is dropped before the folder is replaced, so nothing held from
        // the previous case carries over into the next.
        core::reset_process_state();
        // The old folder must go first. Assigning alone would build the new one while the old
        // still existed, and destroy the old one afterwards.
        workdir_.reset();
        workdir_ = std::make_unique<test::TempWorkdir>();
        test::store_set(DataSetId::zalihe, test::karton_lepak_stock());
        test::store_set(DataSetId::bom, test::karton_lepak_bom());
        test::store_set(DataSetId::gotovi_proizvodi, finished_goods());
        // Pallets are not stored here, so the pallet case counts its two from none.
        test::store_set(DataSetId::work_orders, work_orders);
    }
};

TEST_F(ProductionWorkstations, BothChangesAreStored) {
    struct Case {
        const char* name;
        Json work_orders;
        Act first, second;  // the second from what it held before the first's save
        // Runs after both saves and reads the stored sets, not those either act held.
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
            {"production from a BOM, twice", Json::array(), producing("2"), producing("1"),
             [] {
                 // If the second save simply replaced the first, 8 would be left here, since its
                 // own sets still showed 10.
                 EXPECT_DOUBLE_EQ(stock_of("100001"), 4.0) << "10 less 4 and 2";
                 // 5 less 1 for two boxes and 0.5 for one.
                 EXPECT_DOUBLE_EQ(stock_of("100002"), 3.5);
                 // The 4 on hand plus 2 and 1.
                 EXPECT_DOUBLE_EQ(quantity_of(stored_set(DataSetId::gotovi_proizvodi), "200001"), 7.0);
             }},
            {"work-order start, two orders", orders("Planned"), starting("WO-000001"), starting("WO-000002"),
             [] {
                 const Json list = stored_set(DataSetId::work_orders);
                 EXPECT_EQ(list[0]["status"], "In Progress");
                 EXPECT_EQ(list[1]["status"], "In Progress");
             }},
            {"work-order finish, two orders", orders("In Progress"), finishing("WO-000001"), finishing("WO-000002"),
             [] {
                 const Json list = stored_set(DataSetId::work_orders);
                 EXPECT_EQ(list[0]["status"], "Completed");
                 EXPECT_EQ(list[1]["status"], "Completed");
                 // Each order is for one box: 10 less 2 and 2, and below 5 less 0.5 and 0.5, while
                 // finished goods go from 4 to 6.
                 EXPECT_DOUBLE_EQ(stock_of("100001"), 6.0);
                 EXPECT_DOUBLE_EQ(stock_of("100002"), 4.0);
                 EXPECT_DOUBLE_EQ(quantity_of(stored_set(DataSetId::gotovi_proizvodi), "200001"), 6.0);
             }},
            {"work orders added, numbers given past each other", Json::array(), adding_order(), adding_order(),
             [] {
                 const Json list = stored_set(DataSetId::work_orders);
                 // Ends this lambda on a mismatch, so the entries below are not read from a
                 // shorter list.
                 ASSERT_EQ(list.size(), 2u);
                 // Both acts started from an empty list, where the next number is WO-000001 for
                 // each; the second has to be given WO-000002 at its commit.
                 EXPECT_EQ(list[0]["wo_number"], "WO-000001");
                 EXPECT_EQ(list[1]["wo_number"], "WO-000002");
             }},
            {"finished-goods issue, twice", Json::array(), issuing("Box B", "3"), issuing("Box B", "2"),
             [] { EXPECT_DOUBLE_EQ(quantity_of(stored_set(DataSetId::gotovi_proizvodi), "200002"), 5.0); }},
            {"finished-goods deletion and issue", Json::array(), deleting_box_a(), issuing("Box B", "2"),
             [] {
                 const Json gotovi = stored_set(DataSetId::gotovi_proizvodi);
                 ASSERT_EQ(gotovi.size(), 1u);
                 // Box B keeps 8 of its 10, so the issue neither lost its draw nor brought Box A
                 // back.
                 EXPECT_DOUBLE_EQ(quantity_of(gotovi, "200002"), 8.0);
                 EXPECT_DOUBLE_EQ(stock_of("100001"), 18.0) << "the materials of 4 came back";
             }},
            {"finished-goods edit and issue", Json::array(), editing_box_a(), issuing("Box B", "2"),
             [] {
                 const Json gotovi = stored_set(DataSetId::gotovi_proizvodi);
                 EXPECT_DOUBLE_EQ(quantity_of(gotovi, "200001"), 3.0);
                 EXPECT_DOUBLE_EQ(quantity_of(gotovi, "200002"), 8.0);
             }},
            {"pallets added", Json::array(), adding_pallet("PAL-0001"), adding_pallet("PAL-0002"),
             [] { EXPECT_EQ(stored_set(DataSetId::palete).size(), 2u); }},
            {"bills of materials saved", Json::array(), saving_bom("Box C", "200003"), saving_bom("Box D", "200004"),
             [] { EXPECT_EQ(stored_set(DataSetId::bom).size(), 3u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases change the same records, so each needs its own starting sets for its numbers to
        // hold.
        fresh(c.work_orders);
        // A fatal failure inside the helper returns only from the helper. This macro ends the test
        // as well, so the check does not run on sets that were never fully saved.
        ASSERT_NO_FATAL_FAILURE(test::expect_both_stored(c.first, c.second));
        c.check();
    }
}

TEST_F(ProductionWorkstations, AChangeThatNoLongerHoldsIsRefusedWithNothingWritten) {
    struct Case {
        const char* name;
        Json work_orders;
        Act first, second;
        std::string key;  // the second's usual refusal
    };
    // Each second act would succeed on the sets it held and fails only because of the first. Three
    // boxes leave 4 of 100001 where three more need 6; five boxes leave none for an order that
    // needs 2; an issue of 8 leaves 2 of Box B where 3 are asked for.
    const std::vector<Case> cases = {
            {"materials taken by another production", Json::array(), producing("3"), producing("3"),
             "nema_dovoljno_zaliha_za_materijale"},
            {"materials taken by a production before a finish", orders("In Progress"), producing("5"),
             finishing("WO-000001"), "nedovoljno_zaliha_za_zavrsetak"},
            {"finished goods issued meanwhile", Json::array(), issuing("Box B", "8"), issuing("Box B", "3"),
             "nema_dovoljno_zaliha_gp"},
            {"a record deleted meanwhile", Json::array(), deleting_box_a(), editing_box_a(), "proizvod_nije_pronadjen"},
            {"an order started meanwhile", orders("Planned"), starting("WO-000001"), starting("WO-000001"),
             "mozete_zapoceti_samo_planirane"},
            {"a pallet number taken meanwhile", Json::array(), adding_pallet("PAL-0001"), adding_pallet("PAL-0001"),
             "paleta_broj_postoji"},
    };
    // The log is among the sets that must stay as the first act left them, so a refused act may
    // not leave an entry there either.
    const std::vector<DataSetId> sets = {DataSetId::zalihe, DataSetId::gotovi_proizvodi, DataSetId::work_orders,
                                         DataSetId::palete, DataSetId::logovi};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.work_orders);
        ASSERT_NO_FATAL_FAILURE(test::expect_second_refused(c.first, c.second, c.key, sets));
    }
}

TEST_F(ProductionWorkstations, AnOperationEndedInTheMiddleLeavesAllOrNothing) {
    struct Case {
        const char* name;
        Json work_orders;
        Act act;
        // The sets the operation changes together. A finish lists three, because stock drawn
        // without the goods added or the order completed would be a half-done result.
        std::vector<DataSetId> sets;
    };
    const std::vector<Case> cases = {
            {"production from a BOM", Json::array(), producing("2"), {DataSetId::gotovi_proizvodi, DataSetId::zalihe}},
            {"work-order start", orders("Planned"), starting("WO-000001"), {DataSetId::work_orders}},
            {"work-order finish",
             orders("In Progress"),
             finishing("WO-000001"),
             {DataSetId::zalihe, DataSetId::gotovi_proizvodi, DataSetId::work_orders}},
            {"finished-goods issue", Json::array(), issuing("Box B", "3"), {DataSetId::gotovi_proizvodi}},
            {"finished-goods deletion",
             Json::array(),
             deleting_box_a(),
             {DataSetId::zalihe, DataSetId::gotovi_proizvodi}},
            {"finished-goods edit", Json::array(), editing_box_a(), {DataSetId::gotovi_proizvodi}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.work_orders);
        // Nothing after this call depends on its outcome, so a failure in one case does not keep
        // the next from running.
        test::expect_all_or_nothing(c.act, c.sets);
    }
}

}  // namespace
}  // namespace vlx::production
