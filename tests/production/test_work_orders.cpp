// Work orders over data, each change read as its commit would leave the
// list: numbering skips foreign forms and never reuses gaps; Add refuses in
// its order and builds the record; Update refuses a number another order
// carries and an order that is gone; status moves only from the status they
// start from; a failed save reports and logs nothing.
#include "production/work_orders.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/fixed_context.h"
#include "support/masterdata_builders.h"
#include "support/production_builders.h"
#include "support/workdir.h"

namespace vlx::production {
namespace {

using core::DataSetId;

// Serves the tests that check neither ids nor times; those that do build a context with a moment
// of their own.
const test::FixedContext kContext;

// The orders as a change leaves them.
Json after(const core::Change& change, const Json& orders) { return change.applied_to(DataSetId::work_orders, orders); }

// Takes the numbers as Json and not as strings, so that a test can store an order number that is
// no text. The ids run id-1, id-2 and so on.
Json orders_with(const std::vector<Json>& numbers) {
    Json list = Json::array();
    int i = 0;
    for (const auto& n : numbers)
        list.push_back(Json{{"id", "id-" + std::to_string(++i)}, {"wo_number", n}, {"status", "Planned"}});
    return list;
}

TEST(WorkOrderNumber, NextNumberFollowsTheHighestOfTheGeneratedForm) {
    struct Case {
        std::vector<Json> stored;
        std::string next;
    };
    // The digits are compared as a number, so WO-12 beats WO-000009 and gives 13. Six digits are
    // the least width, not a limit: 999999 is followed by 1000000. WO-7a, a bare WO- and other
    // prefixes are passed over, yet WO-41-b counts as 41. The gap between 1 and 5 is not filled.
    for (const Case& c : {Case{{}, "WO-000001"},
                          Case{{"WO-000009", "WO-12"}, "WO-000013"},
                          Case{{"WO-999999"}, "WO-1000000"},
                          Case{{"WO-000002", "RN-7", "WO-7a", "WO-", "2024"}, "WO-000003"},
                          Case{{"WO-000005", "WO-000001"}, "WO-000006"},
                          Case{{"WO-41-b"}, "WO-000042"}}) {
        EXPECT_EQ(generate_next_wo_number(orders_with(c.stored)), c.next) << ::testing::PrintToString(c.stored);
    }
    // The stored 17 is a Json number. The result then is not the WO-000002 that the first order
    // would lead to, but a longer text with the same prefix.
    const std::string fallback = generate_next_wo_number(orders_with({"WO-000001", 17}));
    EXPECT_EQ(fallback.rfind("WO-", 0), 0u);
    EXPECT_GT(fallback.size(), std::string("WO-000002").size()) << "a number that is no text ends the scan";
}

// A form that Add accepts as it stands. The number is left empty, so one is generated, and the
// quantity is text as typed, so that a test can pass values that do not read as a quantity.
WorkOrderForm form(std::string kolicina = "10") {
    WorkOrderForm f;
    f.proizvod = "Box A (200001)";
    f.version = "1.0";
    f.bom = "v1.0 (ID: b1)";
    f.kolicina = std::move(kolicina);
    f.start_date = "2024-05-01";
    f.due_date = "2024-05-08";
    f.priority = "Medium";
    f.status = "Planned";
    return f;
}

// A stock check that approves every quantity. It notes the quantities it was asked about in the
// caller's vector, which is held by pointer and so has to outlive the returned function.
StockCheck covered(std::vector<int>* asked = nullptr) {
    return [asked](const Json&, int qty) {
        if (asked) asked->push_back(qty);
        stock::BomCheck c;
        c.valid = true;
        c.message = "ok";
        return c;
    };
}

TEST(WorkOrderAdd, BuildsTheRecordWithTheNextNumber) {
    std::vector<int> asked;
    const Json stored = orders_with({"WO-000004"});
    // The 123 milliseconds make the stored time show its fraction, which has six digits: .123000.
    const test::FixedContext at(QDateTime(QDate(2024, 5, 1), QTime(10, 22, 33, 123)));
    // Nothing is stored by this call: it returns the change together with the order to show, and
    // the change is applied to the list just below.
    auto added = dodaj_work_order_over(form(), stored, test::work_order_boms(), Json::array(), covered(&asked), at);
    ASSERT_TRUE(added.ok()) << added.error().key;
    EXPECT_EQ(added->shown.wo_number, "WO-000005");
    const Json list = after(added->change, stored);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], stored[0]);
    const Json& o = list[1];
    EXPECT_EQ(o["id"], "00000001-0000-0000-0000-000000000000") << "the context's first fresh UUID";
    EXPECT_EQ(o["wo_number"], "WO-000005");
    EXPECT_EQ(o["product"], "Box A");
    // The code comes from the brackets of "Box A (200001)"; the price list passed here is empty
    // and cannot supply it.
    EXPECT_EQ(o["sifra_proizvoda"], "200001");
    EXPECT_EQ(o["bom_id"], "b1");
    EXPECT_EQ(o["production_qty"], 10);
    EXPECT_EQ(o["status"], "Planned");
    EXPECT_EQ(o["created"], "2024-05-01T10:22:33.123000") << "the context's time";
    EXPECT_EQ(o["started_date"], "");
    EXPECT_EQ(o["completed_date"], "");
    // The start and completion dates exist from the beginning as empty text, but the cancel date
    // is missing until an order is cancelled.
    EXPECT_FALSE(o.contains("cancelled_date"));
    // The stock is asked once, with the full planned quantity.
    EXPECT_EQ(asked, std::vector<int>{10});
    const auto& logs = added->change.logs;
    // The log entry travels inside the same change as the list, which is what lets both be stored
    // together.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].tip_operacije, "Dodavanje");
    EXPECT_EQ(logs[0].opis, "Dodat radni nalog: WO-000005");
    EXPECT_EQ(logs[0].detalji["tab"], "Work Orders");
}

TEST(WorkOrderAdd, ProductWithoutCodeTakesThePriceListCode) {
    const Json cenovnik = Json::array({Json{{"sifra_proizvoda", "300001"}, {"naziv", "Box B"}}});
    WorkOrderForm f = form();
    // The typed name carries no code and is in lower case; it still finds Box B in the price list.
    f.proizvod = "box b";
    f.bom = "(ID: b2)";
    auto added = dodaj_work_order_over(f, Json::array(), test::work_order_boms(), cenovnik, covered(), kContext);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(after(added->change, Json::array())[0]["sifra_proizvoda"], "300001");
    f.proizvod = "Box Z";
    auto unknown = dodaj_work_order_over(f, Json::array(), test::work_order_boms(), cenovnik, covered(), kContext);
    ASSERT_TRUE(unknown.ok());
    // A product the price list does not know is no reason to refuse: the order is built with an
    // empty code.
    EXPECT_EQ(after(unknown->change, Json::array())[0]["sifra_proizvoda"], "");
}

TEST(WorkOrderAdd, RefusalsComeInOrder) {
    struct Case {
        WorkOrderForm f;
        std::string key;
    };
    WorkOrderForm no_product = form("x");  // empty product wins over the bad quantity
    no_product.proizvod = " ";
    WorkOrderForm no_bom = form("1.5");  // a missing BOM wins over the bad quantity
    no_bom.bom = "";
    WorkOrderForm taken = form();
    taken.wo_number = "WO-000004";
    // An empty quantity shares its message with a missing product, while 1.5, 0 and -3 share
    // another, as the quantity must be a whole number above zero. The taken number is tried with
    // an otherwise valid form.
    for (const Case& c : {Case{no_product, "molimo_popunite_proizvod_i_kolicinu"},
                          Case{form(""), "molimo_popunite_proizvod_i_kolicinu"}, Case{no_bom, "bom_je_obavezan"},
                          Case{form("1.5"), "molimo_unesite_ispravnu_kolicinu"},
                          Case{form("0"), "molimo_unesite_ispravnu_kolicinu"},
                          Case{form("-3"), "molimo_unesite_ispravnu_kolicinu"},
                          Case{taken, "broj_naloga_vec_postoji"}}) {
        // The stock check approves everything here, so none of these refusals can come from the
        // stock.
        auto added = dodaj_work_order_over(c.f, orders_with({"WO-000004"}), test::work_order_boms(), Json::array(),
                                           covered(), kContext);
        ASSERT_FALSE(added.ok()) << c.key;
        EXPECT_EQ(added.error().key, c.key);
    }

    // Sets only the message; the refusal expected below rests on valid being false unless it is
    // set.
    const StockCheck short_stock = [](const Json&, int) {
        stock::BomCheck c;
        c.message = "Karton: 20 > 5";
        return c;
    };
    auto refused =
            dodaj_work_order_over(form(), Json::array(), test::work_order_boms(), Json::array(), short_stock, kContext);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "nedovoljno_zaliha_poruka");
    // The text of the stock check is handed on as a parameter of the message, so the user learns
    // which material is short.
    EXPECT_EQ(refused.error().params["poruka"], "Karton: 20 > 5");

    // A BOM without materials is not tested against the stock.
    WorkOrderForm empty_bom = form();
    // The same check that has just refused an order would refuse this one too if it were asked.
    empty_bom.bom = "(ID: b2)";
    EXPECT_TRUE(dodaj_work_order_over(empty_bom, Json::array(), test::work_order_boms(), Json::array(), short_stock,
                                      kContext)
                        .ok());
}

// One planned order and one in progress. The dates "c" and "s" are mere markers that show whether
// a stored value was carried over untouched. Each call builds a new list, so it can serve both as
// the input and as the expected value.
Json stored_orders() {
    return Json::array({Json{{"id", "a"}, {"wo_number", "WO-000001"}, {"product", "Box A"}, {"sifra_proizvoda", "200001"},
                             {"bom_id", "b1"}, {"production_qty", 5}, {"status", "Planned"}, {"created", "c"},
                             {"started_date", ""}, {"completed_date", ""}},
                        Json{{"id", "b"}, {"wo_number", "WO-000002"}, {"product", "Box C"}, {"status", "In Progress"},
                             {"started_date", "s"}, {"completed_date", ""}}});
}

TEST(WorkOrderUpdate, ChangesTheFormFieldsAndKeepsIdAndDates) {
    WorkOrderForm f = form("7");
    f.wo_number = "WO-000001";
    f.proizvod = "Box A";
    f.bom = "";  // the only BOM of the product is taken
    f.status = "Completed";
    // The order is found by its id "a" and not by its number, which the form may change. No clock
    // is passed in, so the update has no time of its own to write.
    auto updated = azuriraj_work_order_over(f, stored_orders(), test::work_order_boms(), "a");
    ASSERT_TRUE(updated.ok()) << updated.error().key;
    const Json list = after(*updated, stored_orders());
    const Json& o = list[0];
    EXPECT_EQ(o["production_qty"], 7);
    EXPECT_EQ(o["status"], "Completed");
    EXPECT_EQ(o["bom_id"], "b1");
    EXPECT_EQ(o["sifra_proizvoda"], "200001") << "a product without a code keeps the stored code";
    EXPECT_EQ(o["created"], "c");
    EXPECT_EQ(o["id"], "a");
    // The order beside the edited one must come out exactly as it went in.
    EXPECT_EQ(list[1], stored_orders()[1]);
    ASSERT_EQ(updated->logs.size(), 1u);
    EXPECT_EQ(updated->logs[0].tip_operacije, "Izmena");
}

TEST(WorkOrderUpdate, RefusesATakenNumberAGoneOrderAndAnUnclearBom) {
    WorkOrderForm f = form("7");
    // WO-000002 belongs to order b while order a is being edited.
    f.wo_number = "WO-000002";
    auto taken = azuriraj_work_order_over(f, stored_orders(), test::work_order_boms(), "a");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().key, "broj_naloga_vec_postoji");

    f.wo_number = "WO-000077";
    auto gone = azuriraj_work_order_over(f, stored_orders(), test::work_order_boms(), "deleted-meanwhile");
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().key, "radni_nalog_nije_pronadjen");

    // The order's own number is not treated as taken, so the update gets as far as the BOM. Box C
    // has several, and with none chosen the update does not pick one itself.
    f.wo_number = "WO-000001";
    f.proizvod = "Box C";
    f.bom = "";
    auto unclear = azuriraj_work_order_over(f, stored_orders(), test::work_order_boms(), "a");
    ASSERT_FALSE(unclear.ok());
    EXPECT_EQ(unclear.error().key, "odaberite_bom_pre_cuvanja");

    // The BOM is still missing here too, but the empty number is reported first. Add would
    // generate a number instead.
    f.wo_number = "";
    EXPECT_EQ(azuriraj_work_order_over(f, stored_orders(), test::work_order_boms(), "a").error().key,
              "molimo_popunite_broj_proizvod_kolicinu");
}

TEST(WorkOrderStatus, StartAndCancelMoveOnlyFromTheirStatus) {
    const test::FixedContext started_at(QDateTime(QDate(2024, 5, 3), QTime(8, 0, 0)));
    // The 5 milliseconds must come out as .005000, while the start time above has none and is
    // stored without a fraction.
    const test::FixedContext cancelled_at(QDateTime(QDate(2024, 5, 4), QTime(16, 30, 0, 5)));
    // The last argument decides whether the start is logged; the same call with false, further
    // down, carries no log entry.
    auto started = zapocni_work_order_over(stored_orders(), "WO-000001", started_at, true);
    ASSERT_TRUE(started.ok());
    const Json list = after(*started, stored_orders());
    EXPECT_EQ(list[0]["status"], "In Progress");
    EXPECT_EQ(list[0]["started_date"], "2024-05-03T08:00:00");
    EXPECT_EQ(list[1], stored_orders()[1]);
    ASSERT_EQ(started->logs.size(), 1u);
    EXPECT_EQ(started->logs[0].detalji["novi_status"], "In Progress");
    EXPECT_TRUE(zapocni_work_order_over(stored_orders(), "WO-000001", started_at, false)->logs.empty());

    // WO-000002 is already in progress, so it cannot be started again.
    EXPECT_EQ(zapocni_work_order_over(stored_orders(), "WO-000002", started_at, true).error().key,
              "mozete_zapoceti_samo_planirane");
    // WO-000001 is still planned, and only an order in progress can be cancelled; an unknown
    // number gets a message of its own.
    EXPECT_EQ(otkazi_work_order_over(stored_orders(), "WO-000001", cancelled_at).error().key,
              "mozete_otkazati_samo_u_toku");
    EXPECT_EQ(otkazi_work_order_over(stored_orders(), "WO-9", cancelled_at).error().key, "radni_nalog_nije_pronadjen");

    auto cancelled = otkazi_work_order_over(stored_orders(), "WO-000002", cancelled_at);
    ASSERT_TRUE(cancelled.ok());
    const Json after_cancel = after(*cancelled, stored_orders());
    EXPECT_EQ(after_cancel[1]["status"], "Cancelled");
    EXPECT_EQ(after_cancel[1]["cancelled_date"], "2024-05-04T16:30:00.005000");
    EXPECT_TRUE(cancelled->logs.empty()) << "a cancel is not logged";
}

TEST(WorkOrderDelete, RemovesEveryOrderOfTheNumber) {
    Json orders = stored_orders();
    // A second order with the same number but another id: deletion goes by the number and must
    // take both, leaving only b.
    orders.push_back(Json{{"id", "c"}, {"wo_number", "WO-000001"}});
    auto deleted = obrisi_work_order_over(orders, "WO-000001", "Box A");
    ASSERT_TRUE(deleted.ok());
    const Json left = after(*deleted, orders);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["id"], "b");
    ASSERT_EQ(deleted->logs.size(), 1u);
    // The product in the log entry is the one handed in by the caller.
    EXPECT_EQ(deleted->logs[0].detalji["product"], "Box A");
    EXPECT_EQ(obrisi_work_order_over(orders, "WO-7", "").error().key, "radni_nalog_nije_pronadjen");
}

class WorkOrderStore : public test::WorkdirTest {};

TEST_F(WorkOrderStore, TheListAndItsLogEntryAreStoredTogetherOrNotAtAll) {
    // The orders have to be stored before load(), which reads them into the owner.
    test::store_set(core::DataSetId::work_orders, stored_orders());
    core::SetsOwner sets;
    sets.load();
    const WorkOrderChoice deletion{.wo_number = "WO-000001", .product = "Box A"};
    // Refuses the writes of the orders alone. The log could still be written, so its being empty
    // below shows that the two are saved as one.
    test::refuse_saves(core::DataSetId::work_orders);
    const auto refused = core::commit(sets, obrisi_work_order, deletion);
    EXPECT_FALSE(refused.ok());
    // A failed save is not ok, but it does not count as refused.
    EXPECT_FALSE(refused.refused);
    // Read back from storage and not from the owner, so the check sees what was really kept.
    EXPECT_EQ(core::load_set(core::DataSetId::work_orders).data, stored_orders());
    EXPECT_TRUE(core::load_set(core::DataSetId::logovi).data.empty());

    test::allow_saves();
    // The same deletion passes on the same owner, so the failed attempt did not take the order out
    // of the owner's list.
    ASSERT_TRUE(core::commit(sets, obrisi_work_order, deletion).ok());
    const Json left = core::load_set(core::DataSetId::work_orders).data;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["id"], "b");
    const Json log = core::load_set(core::DataSetId::logovi).data;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["opis"], "Obrisan radni nalog: WO-000001");
}

// What a page commits takes its dates from the owner's clock, however late
// the commit runs after the click.
TEST_F(WorkOrderStore, TheOrdersDatesAreTheOwnersClock) {
    test::store_set(core::DataSetId::work_orders, stored_orders());
    test::store_set(core::DataSetId::bom, test::work_order_boms());
    // Declared before the owner, so it also outlives it. The owner follows later changes of this
    // object, which is how the test moves the time between commits.
    test::FixedContext clock(QDateTime(QDate(2024, 7, 1), QTime(9, 15, 0)));
    core::SetsOwner sets;
    sets.set_context(clock);
    sets.load();
    // Box C's BOMs need no materials, so no stock is checked.
    ASSERT_TRUE(core::commit(sets, dodaj_work_order,
                             WorkOrderForm{.proizvod = "Box C", .bom = "v1 (ID: b3)", .kolicina = "2"}));
    // The clock moves a day before each of the next commits, so a date taken at any earlier moment
    // would show up as the wrong day.
    clock.set_time(QDateTime(QDate(2024, 7, 2), QTime(7, 0, 0)));
    ASSERT_TRUE(core::commit(sets, zapocni_work_order, WorkOrderChoice{.wo_number = "WO-000001"}));
    clock.set_time(QDateTime(QDate(2024, 7, 3), QTime(18, 45, 30)));
    ASSERT_TRUE(core::commit(sets, otkazi_work_order, WorkOrderChoice{.wo_number = "WO-000002"}));

    const Json list = core::load_set(core::DataSetId::work_orders).data;
    // The new order is appended, so it stands at index 2, after the started and the cancelled one.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2]["created"], "2024-07-01T09:15:00");
    EXPECT_EQ(list[2]["id"], "00000001-0000-0000-0000-000000000000");
    EXPECT_EQ(list[0]["started_date"], "2024-07-02T07:00:00");
    EXPECT_EQ(list[1]["cancelled_date"], "2024-07-03T18:45:30");
}

}  // namespace
}  // namespace vlx::production
