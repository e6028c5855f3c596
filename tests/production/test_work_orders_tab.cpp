// The work-orders page offscreen with scripted dialogs: the form's numbering
// and BOM choice, add, edit, update and delete, the menu by status, start and
// cancel, a smaller run answered through the dialogs, a draw that fails, a
// failed save, the reports holding the status line, and the PDF export.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "production/work_orders_tab.h"
#include "stock/advanced_fifo.h"
#include "support/fake_dialogs.h"
#include "support/fixed_context.h"
#include "support/stock_builders.h"
#include "support/page_test.h"
#include "ui/status_line.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "support/masterdata_builders.h"

namespace vlx::production {
namespace {

using core::DataSetId;
using test::EntrySpec;
using test::LotSpec;

// An order for Box A that by default uses BOM b1, which takes 2 Karton a piece. The id is derived
// from the number, so an order built twice with the same number counts as the same one.
Json order(std::string number, std::string status, int qty = 10, std::string bom_id = "b1") {
    return Json{{"id", "id-" + number},    {"wo_number", number},       {"product", "Box A"},
                {"sifra_proizvoda", "200001"}, {"version", "1.0"},       {"bom_id", std::move(bom_id)},
                {"production_qty", qty},   {"start_date", "2024-05-01"}, {"due_date", "2024-05-08"},
                {"priority", "High"},      {"status", std::move(status)}, {"notes", ""},
                {"created", "2024-05-01T08:00:00"}, {"started_date", ""}, {"completed_date", ""}};
}

// Scripted dialogs that also run `on_question` whenever they ask something.
struct AskingDialogs : test::FakeDialogs {
    // Empty unless a test sets it. It runs before the scripted answer is handed out, at the point
    // where the page is waiting for the user, so a test can try something at just that moment.
    std::function<void()> on_question;
    bool ask_yes_no(const QString& t, const QString& x) override {
        if (on_question) on_question();
        return FakeDialogs::ask_yes_no(t, x);
    }
    std::optional<QString> ask_text(const QString& t, const QString& p, bool masked) override {
        if (on_question) on_question();
        return FakeDialogs::ask_text(t, p, masked);
    }
};

class WorkOrdersTabTest : public vlx::test::PageTest<WorkOrdersTab, AskingDialogs> {
protected:
    // Seeds the stock, the price list and the BOMs. The 9 Karton are enough for 4 Box A and short
    // for 5, and the tests lean on that limit. Box C has two BOMs and Box D a single one without a
    // version; neither needs materials, so the stock cannot hinder their orders.
    void SetUp() override {
        PageTest::SetUp();
        put(DataSetId::cenovnik, Json::array({Json{{"sifra_proizvoda", "200001"},
                                                               {"naziv", "Box A"},
                                                               {"cena", 25.0},
                                                               {"tip_proizvoda", "Gotov proizvod"}},
                                                          Json{{"sifra_proizvoda", "100001"},
                                                               {"naziv", "Karton"},
                                                               {"cena", 3.0},
                                                               {"tip_proizvoda", "Materijal"}},
                                                          Json{{"sifra_proizvoda", "200003"},
                                                               {"naziv", "Box C"},
                                                               {"cena", 5.0},
                                                               {"tip_proizvoda", "Gotov proizvod"}}}));
        // Karton: lots of 4 and 5 at 3.00.
        Json z = test::make_stock({EntrySpec("100001", {LotSpec(4, 3.0, "2024-01-01"), LotSpec(5, 3.0, "2024-02-01")},
                                             std::nullopt, 3.0, "Karton")});
        ASSERT_TRUE(core::save_set(DataSetId::zalihe, z));
        Json bom = Json::array(
                {Json{{"id", "b1"},
                      {"product", "Box A"},
                      {"version", "1.0"},
                      {"materials", Json::array({Json{{"material", "Karton"}, {"qty", 2}}})}},
                 Json{{"id", "c1"}, {"product", "Box C"}, {"version", "1"}, {"materials", Json::array()}},
                 Json{{"id", "c2"}, {"product", "Box C"}, {"version", "2"}, {"materials", Json::array()}},
                 Json{{"id", "d1"}, {"product", "Box D"}, {"materials", Json::array()}}});
        ASSERT_TRUE(core::save_set(DataSetId::bom, bom));
    }
    // An ASSERT needs a function without a return value, and when it fails it leaves only this
    // function, not the test that called it.
    static void put(DataSetId id, Json value) { ASSERT_TRUE(core::save_set(id, value)); }
    // Stores the orders before the page is opened, so that the page starts with them.
    void open(Json orders = Json::array()) {
        put(DataSetId::work_orders, std::move(orders));
        after_refresh_ = [this] { tab_->refresh_work_orders(); };
        open_page({.with_root = false});
        // Checks the table's model on each change and aborts at the first broken rule of Qt's
        // model contract. It is owned by the tab and goes away with it.
        new QAbstractItemModelTester(table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                     tab_.get());
    }
    template <class W>
    W* child(const char* name) {
        // Finds a widget by its object name, so renaming one in the page breaks the tests. EXPECT
        // is used because ASSERT cannot stand in a function that returns a value.
        auto* w = tab_->page()->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableView* table() { return child<QTableView>("work_orders"); }
    QLineEdit* field(const char* name) { return child<QLineEdit>(name); }
    // Updates the BOM choice itself after setting the text, so the choice belongs to the new
    // product by the time the test goes on.
    void type_product(const QString& text) {
        child<QComboBox>("proizvod")->setEditText(text);
        tab_->update_bom_options();
    }
    void select_row(int row) {
        // Whole rows are selected because selectedRows() reports only rows whose columns are all
        // selected; the earlier selection is dropped.
        table()->selectionModel()->select(table()->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Every write of the set's rows is refused: additions, updates, deletions.
    void refuse_saves_of(DataSetId id) { test::refuse_saves(id); }
    QString status() { return child<QLabel>("status")->text(); }
    // The operation types of the stored log, in stored order, so one comparison tests both which
    // entries were written and in what sequence.
    std::vector<std::string> log_types() {
        std::vector<std::string> out;
        for (const auto& e : stored(DataSetId::logovi)) out.push_back(e["tip_operacije"].get<std::string>());
        return out;
    }
};

TEST_F(WorkOrdersTabTest, AddEditUpdateAndDeleteThroughTheForm) {
    open();
    EXPECT_EQ(field("broj_naloga")->text(), "WO-000001");
    EXPECT_EQ(field("datum_pocetka")->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(field("rok_zavrsetka")->text(), QDate::currentDate().addDays(7).toString("yyyy-MM-dd"));
    EXPECT_GE(child<QComboBox>("proizvod")->findText("Box A (200001)"), 0) << "finished price-list items are offered";

    type_product("Box A (200001)");
    EXPECT_EQ(child<QComboBox>("bom")->currentText(), "v1.0 (ID: b1)") << "the only BOM is chosen";
    // 4 pieces take 8 of the 9 Karton, the largest order the stock allows.
    field("kolicina")->setText("4");
    tab_->dodaj_work_order();
    Json stored_orders = stored(DataSetId::work_orders);
    // Printing the status line on failure shows why the page refused the order.
    ASSERT_EQ(stored_orders.size(), 1u) << status().toStdString();
    EXPECT_EQ(stored_orders[0]["wo_number"], "WO-000001");
    EXPECT_EQ(stored_orders[0]["product"], "Box A");
    EXPECT_EQ(stored_orders[0]["sifra_proizvoda"], "200001");
    EXPECT_EQ(stored_orders[0]["bom_id"], "b1");
    EXPECT_EQ(stored_orders[0]["production_qty"], 4);
    EXPECT_EQ(stored_orders[0]["status"], "Planned");
    EXPECT_EQ(stored_orders[0]["priority"], "Medium");
    // 36 characters are a UUID without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(stored_orders[0]["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(refreshes_, 1);
    EXPECT_EQ(status(), "Work order WO-000001 added successfully!");
    EXPECT_EQ(field("broj_naloga")->text(), "WO-000002") << "the form was reset";
    EXPECT_EQ(table()->model()->rowCount(), 1);
    // The first column carries the order number as text under UserRole.
    EXPECT_EQ(table()->model()->index(0, 0).data(Qt::UserRole).toString(), "WO-000001");

    // A number another order carries is refused; so is a quantity with decimals.
    field("broj_naloga")->setText("WO-000001");
    type_product("Box A");
    // 2 pieces need only 4 Karton, so the stock plays no part and the number is the one thing to
    // refuse.
    field("kolicina")->setText("2");
    tab_->dodaj_work_order();
    EXPECT_EQ(status(), "Order number 'WO-000001' already exists! Please enter another number.");
    // With the number emptied a new one would be generated, which leaves the quantity as the only
    // reason for the next two refusals.
    field("broj_naloga")->clear();
    field("kolicina")->setText("2.5");
    tab_->dodaj_work_order();
    EXPECT_EQ(status(), "Please enter a valid quantity!");
    field("kolicina")->setText("5");  // 10 Karton against 9
    tab_->dodaj_work_order();
    EXPECT_TRUE(status().startsWith("Insufficient stock: ")) << status().toStdString();
    EXPECT_EQ(stored(DataSetId::work_orders).size(), 1u);

    select_row(0);
    tab_->izmeni_work_order();
    ASSERT_TRUE(tab_->edit_mode());
    EXPECT_EQ(child<QComboBox>("proizvod")->currentText(), "Box A") << "the stored name, without the code";
    EXPECT_EQ(field("kolicina")->text(), "4");
    EXPECT_EQ(child<QComboBox>("bom")->currentText(), "v1.0 (ID: b1)");
    // No developer tags on the buttons the edit relabels.
    EXPECT_EQ(child<QPushButton>("dodaj_radni_nalog")->text(), "Save changes");
    EXPECT_EQ(child<QPushButton>("izmeni_nalog")->text(), "Cancel");
    // 6 pieces would take 12 Karton where only 9 are in stock, yet the update goes through: unlike
    // an add, it is not tested against the stock.
    field("kolicina")->setText("6");
    field("napomene")->setText("rush");
    child<QPushButton>("dodaj_radni_nalog")->click();  // in edit mode: Update
    EXPECT_FALSE(tab_->edit_mode());
    EXPECT_EQ(status(), "Work order updated successfully!");
    stored_orders = stored(DataSetId::work_orders);
    EXPECT_EQ(stored_orders[0]["production_qty"], 6);
    EXPECT_EQ(stored_orders[0]["notes"], "rush");
    EXPECT_EQ(child<QPushButton>("dodaj_radni_nalog")->text(), "Add Work Order");
    EXPECT_EQ(refreshes_, 1) << "an update refreshes this page only";

    select_row(0);
    // Scripted answers are used up one by one, so this "no" serves the first attempt and the "yes"
    // pushed later the second.
    dialogs_.yes_no_answers.push_back(false);
    tab_->obrisi_work_order();
    EXPECT_EQ(dialogs_.shown.back().text, "Are you sure you want to delete work order 'WO-000001'?");
    EXPECT_EQ(stored(DataSetId::work_orders).size(), 1u) << "no: nothing happens";
    dialogs_.yes_no_answers.push_back(true);
    tab_->obrisi_work_order();
    EXPECT_TRUE(stored(DataSetId::work_orders).empty());
    EXPECT_EQ(table()->model()->rowCount(), 0);
    EXPECT_EQ(status(), "Work order 'WO-000001' deleted successfully!");
    // One entry for each change that was stored: the refused adds and the declined deletion left
    // nothing in the log.
    EXPECT_EQ(log_types(), (std::vector<std::string>{"Dodavanje", "Izmena", "Brisanje"}));
}

// An order's id and its creation and start times are the window's owner's
// context's, in the stored ISO form with six fraction digits.
TEST_F(WorkOrdersTabTest, AnOrdersIdAndTimesAreTheOwnersContexts) {
    open();
    // The 250 milliseconds must be stored as .250000.
    test::FixedContext fixed(QDateTime(QDate(2025, 4, 7), QTime(8, 9, 10, 250)));
    sets_->set_context(fixed);
    type_product("Box A (200001)");
    field("kolicina")->setText("4");
    tab_->dodaj_work_order();
    ASSERT_EQ(stored(DataSetId::work_orders).size(), 1u) << status().toStdString();
    // Moving the clock on a day before the click tells the start time apart from the creation
    // time.
    fixed.set_time(QDateTime(QDate(2025, 4, 8), QTime(6, 0, 0)));
    select_row(0);
    child<QPushButton>("zapocni_proizvodnju")->click();
    const Json o = stored(DataSetId::work_orders)[0];
    EXPECT_EQ(o["id"], "00000001-0000-0000-0000-000000000000");
    EXPECT_EQ(o["created"], "2025-04-07T08:09:10.250000");
    EXPECT_EQ(o["started_date"], "2025-04-08T06:00:00") << "no fraction when it is zero";
}

TEST_F(WorkOrdersTabTest, UpdateRefusesATakenNumberAndAnOrderNoLongerThere) {
    open(Json::array({order("WO-000001", "Planned"), order("WO-000002", "Planned")}));
    select_row(1);
    tab_->izmeni_work_order();
    field("broj_naloga")->setText("WO-000001");
    // The second order tries to take the number of the first, so the list stays as it was.
    tab_->azuriraj_work_order();
    EXPECT_EQ(status(), "Order number 'WO-000001' already exists! Please enter another number.");
    EXPECT_TRUE(tab_->edit_mode()) << "a refused update keeps the edit";

    // The order is deleted elsewhere and the page refreshed.
    put(DataSetId::work_orders, Json::array({order("WO-000001", "Planned")}));
    // After this the page's list no longer has the order, while the edit still refers to it.
    tab_->refresh_work_orders();
    // Restored first, because WO-000001 in the field would be refused as taken before the missing
    // order came to light.
    field("broj_naloga")->setText("WO-000002");
    tab_->azuriraj_work_order();
    EXPECT_EQ(status(), "Work order not found!");
    EXPECT_EQ(stored(DataSetId::work_orders).size(), 1u);
    // No refused update leaves an entry in the log.
    EXPECT_TRUE(log_types().empty());

    // A product with two BOMs and none chosen asks for one in a box.
    select_row(0);
    // Begins a new edit, this time of an order that still exists, so the BOM is the only thing
    // left to object to.
    tab_->izmeni_work_order();
    type_product("Box C");
    tab_->azuriraj_work_order();
    // This refusal comes in a box, while those before it were said on the status line.
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_EQ(dialogs_.shown.back().title, "Error");
    EXPECT_TRUE(tab_->edit_mode());

    tab_->odustani_od_izmene();
    EXPECT_FALSE(tab_->edit_mode());
    // The edit is over, so an update has no order to work on and only says so.
    tab_->azuriraj_work_order();
    EXPECT_EQ(status(), "Not in edit mode!");
}

TEST_F(WorkOrdersTabTest, BomOptionsFollowTheProductField) {
    open();
    struct Case {
        const char* product;
        QStringList options;
        QString chosen;
    };
    // Two BOMs are offered with none chosen, a single one is chosen at once, and an empty product
    // empties the list. Box D's BOM has no version, so its label is the id alone.
    for (const Case& c : {Case{"Box C (200003)", {"v1 (ID: c1)", "v2 (ID: c2)"}, ""},
                          Case{"Box D", {"(ID: d1)"}, "(ID: d1)"}, Case{"", {}, ""}}) {
        type_product(c.product);
        auto* bom = child<QComboBox>("bom");
        QStringList shown;
        for (int i = 0; i < bom->count(); ++i) shown << bom->itemText(i);
        EXPECT_EQ(shown, c.options) << c.product;
        EXPECT_EQ(bom->currentText(), c.chosen) << c.product;
    }
    // The form reset keeps the BOM choice until a product is picked.
    type_product("Box D");
    // Resetting the form leaves the BOM of Box D in place, although the form is otherwise cleared.
    tab_->ocisti_polja();
    EXPECT_EQ(child<QComboBox>("bom")->currentText(), "(ID: d1)");
}

TEST_F(WorkOrdersTabTest, TheFormProposesTheNumberAfterTheHighestGenerated) {
    open(Json::array({order("WO-000009", "Planned"), order("WO-12", "Planned"), order("RN-77", "Planned")}));
    // WO-12 counts as 12 and so beats WO-000009; RN-77 is not of the generated form and is left
    // out, or the proposal would be 78.
    EXPECT_EQ(field("broj_naloga")->text(), "WO-000013");
    put(DataSetId::work_orders, Json::array({order("WO-999999", "Planned")}));
    tab_->refresh_work_orders();
    // The refresh reloads the orders, and the reset then proposes a number from them. After 999999
    // the number grows to seven digits.
    tab_->ocisti_polja();
    EXPECT_EQ(field("broj_naloga")->text(), "WO-1000000");
}

TEST_F(WorkOrdersTabTest, TheMenuOffersWhatTheRowsStatusAllows) {
    // One order for each status; the row numbers match the positions in the list of expected menus
    // below.
    open(Json::array({order("WO-000001", "Planned"), order("WO-000002", "In Progress"), order("WO-000003", "Completed"),
                      order("WO-000004", "Cancelled"), order("WO-000005", "On Hold")}));
    EXPECT_EQ(tab_->build_context_menu(), nullptr) << "no selection: no menu";
    select_row(0);
    table()->show();
    // visualRect() answers in the coordinates of the viewport, so the clicks are sent to the
    // viewport and not to the table itself.
    const QRect second = table()->visualRect(table()->model()->index(1, 0));
    // Aimed at the second row while the first is selected, so a selection that followed the right
    // click would show as row 1.
    QTest::mouseClick(table()->viewport(), Qt::RightButton, {}, second.center());
    EXPECT_EQ(table()->selectionModel()->selectedRows().front().row(), 0) << "a right click keeps the selection";
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(table()->selectionModel()->selectedRows().front().row(), 1) << "a left click selects";
    // Start belongs to a planned order, finish and cancel to one in progress, and details to a
    // completed or cancelled one. On Hold gets only what every row has: edit and delete.
    const std::vector<std::vector<QString>> expected = {
            {"zapocni_proizvodnju", "izmeni_radni_nalog", "obrisi_radni_nalog"},
            {"zavrsi_proizvodnju", "otkazi_proizvodnju", "izmeni_radni_nalog", "obrisi_radni_nalog"},
            {"prikazi_detalje", "izmeni_radni_nalog", "obrisi_radni_nalog"},
            {"prikazi_detalje", "izmeni_radni_nalog", "obrisi_radni_nalog"},
            {"izmeni_radni_nalog", "obrisi_radni_nalog"}};
    for (int row = 0; row < 5; ++row) {
        select_row(row);
        // The caller owns the returned menu, so each round of the loop deletes its own.
        std::unique_ptr<QMenu> menu(tab_->build_context_menu());
        ASSERT_NE(menu, nullptr);
        std::vector<QString> names;
        // Separators are left out, so the expected lists name only the real entries and still fix
        // their order.
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) names.push_back(a->objectName());
        EXPECT_EQ(names, expected[static_cast<std::size_t>(row)]) << "row " << row;
    }
}

TEST_F(WorkOrdersTabTest, StartCancelAndDetails) {
    // The second number consists of digits alone, so it could be mistaken for a numeric value when
    // the row is looked up.
    open(Json::array({order("WO-000001", "Planned"), order("2024", "Planned")}));
    select_row(0);
    child<QPushButton>("zapocni_proizvodnju")->click();
    EXPECT_EQ(status(), "Production for work order WO-000001 has started!");
    EXPECT_EQ(stored(DataSetId::work_orders)[0]["status"], "In Progress");
    // No fixed clock is set here, so the test asks only that a date was written.
    EXPECT_FALSE(stored(DataSetId::work_orders)[0]["started_date"].get<std::string>().empty());
    EXPECT_EQ(log_types(), std::vector<std::string>{"Promena Statusa"});
    select_row(0);
    // The order is now in progress, so starting it again is refused and nothing more is logged.
    tab_->zapocni_proizvodnju();
    EXPECT_EQ(status(), "You can only start planned work orders!");

    // The menu's entries write no log; a number of digits only is found too.
    select_row(1);
    tab_->start_production();
    EXPECT_EQ(status(), "Production started: 2024");
    select_row(1);
    // Cancelling works because the order was started just before; a planned one would be refused.
    tab_->cancel_production();
    const Json o = stored(DataSetId::work_orders)[1];
    EXPECT_EQ(o["status"], "Cancelled");
    EXPECT_TRUE(o.contains("cancelled_date"));
    // Still the single entry from the button's start: neither the start nor the cancel of the
    // second order added one.
    EXPECT_EQ(log_types().size(), 1u);

    select_row(1);
    tab_->show_work_order_details();
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].title, "Work Order Details");
    EXPECT_TRUE(dialogs_.shown[0].text.startsWith("Work Order Details 2024:\n\nProduct: Box A\n"));
    EXPECT_TRUE(dialogs_.shown[0].text.contains("Quantity: 10\n")) << dialogs_.shown[0].text.toStdString();

    // Without a selected row there is no order to describe, so a hint appears on the status line
    // in place of the box.
    table()->clearSelection();
    tab_->show_work_order_details();
    EXPECT_EQ(status(), "Select work order for details");
}

TEST_F(WorkOrdersTabTest, ASmallerRunMakesWhatWasEnteredAndProductivityCountsIt) {
    open(Json::array({order("WO-000001", "In Progress")}));
    select_row(0);
    // Agrees to the smaller run. The order needs 20 Karton and 9 are there, so 9 / 2 = 4.5 is
    // offered as 4 whole pieces.
    dialogs_.yes_no_answers.push_back(true);
    dialogs_.text_answers = {QString("7"), QString("3")};  // 7 lies beyond the offer and is asked again
    // The owner refuses a commit started while it computes one: the
    // questions come before the finish is computed.
    dialogs_.on_question = [this] {
        // The change committed here is empty, so the probe puts nothing in the list or the log
        // that the checks below would see.
        EXPECT_TRUE(commit(*sets_, [](const core::LoadedSets&) { return core::Result<core::Change>(core::Change{}); }))
                << "asked while the finish is computed";
    };
    tab_->zavrsi_proizvodnju();
    ASSERT_EQ(status(), "Production for work order WO-000001 is finished!") << status().toStdString();
    // The offer to make fewer is the first dialog; the prompts for the quantity follow it.
    const auto& question = dialogs_.shown[0];
    EXPECT_EQ(question.title, "Confirmation");
    EXPECT_TRUE(question.text.startsWith("Not enough stock for the full quantity (10).\n"
                                         "You can finish up to 4 pcs now.\n\n"))
            << question.text.toStdString();
    EXPECT_EQ(dialogs_.count("text"), 2u);

    const Json z = stored(DataSetId::zalihe);
    // 3 pieces draw 6 Karton: the older lot of 4 is used up, 2 come from the lot of 5, and 3
    // remain.
    EXPECT_NEAR(stock::fifo_quantity(stock::lots_of_entry(z["100001"])), 3.0, 1e-9) << "2 per unit x 3 drawn";
    const Json g = stored(DataSetId::gotovi_proizvodi);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["kolicina"], 3.0);
    // The goods carry Box A's price from the price list, not the cost of the materials, which
    // would be 2 x 3.00 = 6.00.
    EXPECT_EQ(g[0]["cena"], 25.0);
    const Json o = stored(DataSetId::work_orders)[0];
    EXPECT_EQ(o["status"], "Completed");
    // The plan stays at 10 and the quantity made is kept beside it. Productivity divides one by
    // the other, so overwriting the plan would show 100%.
    EXPECT_EQ(o["production_qty"], 10);
    EXPECT_EQ(o["completed_qty"], 3);
    EXPECT_EQ(refreshes_, 1);

    tab_->prikazi_produktivnost();
    EXPECT_TRUE(status().contains("Overall productivity: 30.0%")) << status().toStdString();
    EXPECT_TRUE(status().contains("• Box A: 30.0% (3.00/10.00 kom)"));
}

TEST_F(WorkOrdersTabTest, AFullRunWithoutAPriceWarnsAndShowsInStockAndFinishedGoods) {
    // Replaces the price list of the fixture by one without Box A, so that no selling price can be
    // found for the batch.
    put(DataSetId::cenovnik, Json::array({Json{{"sifra_proizvoda", "100001"}, {"naziv", "Karton"}, {"cena", 3.0},
                                                {"tip_proizvoda", "Materijal"}}}));
    // 4 pieces take 8 of the 9 Karton, so no smaller run has to be offered.
    open(Json::array({order("WO-000001", "In Progress", 4)}));
    select_row(0);
    std::unique_ptr<QMenu> menu(tab_->build_context_menu());
    // Goes through the menu entry, so its connection to the finish is tested as well.
    menu->findChild<QAction*>("zavrsi_proizvodnju")->trigger();
    ASSERT_EQ(dialogs_.count("warning"), 1u) << status().toStdString();
    EXPECT_EQ(dialogs_.shown[0].title, "Warning");
    EXPECT_EQ(dialogs_.shown[0].text, "Price not found in price list; using 0.00 for this batch.\n\nBox A (200001)");
    EXPECT_EQ(dialogs_.count("question"), 0u) << "the stock covers the whole order";

    const Json entry = stored(DataSetId::zalihe)["100001"];
    // The stored quantity and the sum of the lots are two separate figures, and both have to drop
    // to 1.
    EXPECT_NEAR(entry["kolicina"].get<double>(), 1.0, 1e-9);
    EXPECT_NEAR(stock::fifo_quantity(stock::lots_of_entry(entry)), 1.0, 1e-9);
    const Json g = stored(DataSetId::gotovi_proizvodi);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0]["sifra_proizvoda"], "200001");
    EXPECT_EQ(g[0]["kolicina"], 4.0);
    EXPECT_EQ(g[0]["serije"][0]["cena_po_jedinici"], 0.0);
    EXPECT_EQ(stored(DataSetId::work_orders)[0]["completed_qty"], 4);
    // A finished run logs twice, first the materials used and then the change of status.
    EXPECT_EQ(log_types(), (std::vector<std::string>{"Potrošnja BOM", "Promena Statusa"}));
}

TEST_F(WorkOrdersTabTest, ARunThatCannotDrawItsMaterialsChangesNothing) {
    // The lots keep 3 while the stored quantity says 10: the test passes, the draw fails.
    put(DataSetId::zalihe, test::make_stock(
                                       {EntrySpec("100001", {LotSpec(3, 3.0, "2024-01-01")}, 10.0, 3.0, "Karton")}));
    // 2 pieces need 4 Karton: below the stored quantity of 10, so no smaller run is offered, but
    // above the 3 in the lots.
    open(Json::array({order("WO-000001", "In Progress", 2)}));
    const Json zalihe_before = stored(DataSetId::zalihe);
    const Json orders_before = stored(DataSetId::work_orders);
    select_row(0);
    tab_->zavrsi_proizvodnju();
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_EQ(dialogs_.shown[0].title, "Error");
    EXPECT_TRUE(dialogs_.shown[0].text.contains("Karton")) << dialogs_.shown[0].text.toStdString();
    // The failed draw must leave all sets of the run alone: the stock, the orders, the finished
    // goods and the log.
    EXPECT_EQ(stored(DataSetId::zalihe), zalihe_before);
    EXPECT_EQ(stored(DataSetId::work_orders), orders_before);
    EXPECT_TRUE(stored(DataSetId::gotovi_proizvodi).empty());
    EXPECT_TRUE(log_types().empty());
    // Nothing was stored, so the other pages have nothing to reload.
    EXPECT_EQ(refreshes_, 0);

    select_row(0);
    // Drops the earlier error box, so the check at the end sees only what this second attempt
    // shows.
    dialogs_.shown.clear();
    put(DataSetId::work_orders, Json::array({order("WO-000001", "Planned")}));
    tab_->refresh_work_orders();
    select_row(0);
    tab_->zavrsi_proizvodnju();
    EXPECT_EQ(status(), "You can only finish work orders in progress!");
    EXPECT_TRUE(dialogs_.shown.empty());
}

// A refusal of the run about the order itself is said on the status line in
// the colour it carries, never in a box: the order as now stored no longer in
// progress (another workstation finished it) in orange, a quantity that does
// not read in red.
TEST_F(WorkOrdersTabTest, ARunRefusalAboutTheOrderIsSaidOnTheStatusLineInItsOwnColour) {
    // The order is replaced in storage by stored_meanwhile; said and colour are what the status
    // line must then show.
    struct Case {
        const char* name;
        Json stored_meanwhile;
        QString said;
        const char* colour;
    };
    Json unreadable = order("WO-000001", "In Progress");
    unreadable["production_qty"] = "abc";
    const Case cases[] = {
        {"finished meanwhile", order("WO-000001", "Completed"), "You can only finish work orders in progress!",
         "orange"},
        {"quantity unreadable", unreadable, "Invalid quantity in the work order!", ui::ERROR_COLOUR},
    };
    for (const Case& c : cases) {
        // The page loads an order in progress that the stock covers, 4 of 9 Karton, so no question
        // can come before the refusal.
        open(Json::array({order("WO-000001", "In Progress", 2)}));
        dialogs_.shown.clear();
        // Stored after the page was opened and without a refresh: the table still shows the order
        // as it was, and the refusal has to come from what is now stored.
        put(DataSetId::work_orders, Json::array({c.stored_meanwhile}));
        select_row(0);
        tab_->zavrsi_proizvodnju();
        EXPECT_TRUE(dialogs_.shown.empty()) << c.name;
        EXPECT_EQ(status(), c.said) << c.name;
        // The colour is read from the style sheet of the label, which may hold other settings as
        // well, hence contains().
        EXPECT_TRUE(child<QLabel>("status")->styleSheet().contains(c.colour))
                << c.name << ": " << child<QLabel>("status")->styleSheet().toStdString();
        EXPECT_TRUE(stored(DataSetId::gotovi_proizvodi).empty()) << c.name;
    }
}

TEST_F(WorkOrdersTabTest, AFailedSaveIsShownInsteadOfTheSuccess) {
    open(Json::array({order("WO-000001", "Planned"), order("WO-000002", "In Progress")}));
    // Comes after open(), which has to store the orders itself.
    refuse_saves_of(DataSetId::work_orders);
    ::testing::internal::CaptureStdout();
    // Box D's BOM has no materials, so the stock cannot stop the add before it reaches the save.
    type_product("Box D");
    field("kolicina")->setText("1");
    tab_->dodaj_work_order();
    // The word comes from the error of the refused save; a success message would not contain it.
    EXPECT_TRUE(status().contains("refused")) << status().toStdString();
    select_row(0);
    tab_->zapocni_proizvodnju();
    EXPECT_TRUE(status().contains("refused")) << status().toStdString();
    select_row(1);
    tab_->cancel_production();
    EXPECT_TRUE(status().contains("refused")) << status().toStdString();
    select_row(0);
    tab_->izmeni_work_order();
    field("kolicina")->setText("7");  // an edit that changes the order: one that changes nothing writes no rows
    tab_->azuriraj_work_order();
    EXPECT_TRUE(status().contains("refused")) << status().toStdString();
    // A failed save keeps the edit open, so what was typed is not lost; the test has to leave the
    // edit itself before it goes on.
    EXPECT_TRUE(tab_->edit_mode());
    tab_->odustani_od_izmene();
    select_row(0);
    dialogs_.yes_no_answers.push_back(true);
    tab_->obrisi_work_order();
    EXPECT_TRUE(status().contains("refused")) << status().toStdString();
    // The table must not run ahead of the storage: the order whose deletion failed is still
    // listed.
    EXPECT_EQ(table()->model()->rowCount(), 2);

    // The run stores none of its sets when the orders refuse.
    const Json zalihe_before = stored(DataSetId::zalihe);
    const Json orders_before = stored(DataSetId::work_orders);
    // The second order wants 10 pieces and the stock is enough for 4, so the run first asks
    // whether to make fewer and then how many.
    dialogs_.yes_no_answers.push_back(true);
    dialogs_.text_answers = {QString("4")};
    select_row(1);
    tab_->zavrsi_proizvodnju();
    ::testing::internal::GetCapturedStdout();
    // A failed finish is reported in a box, unlike the failed changes above, which stay on the
    // status line.
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_TRUE(dialogs_.shown.back().text.contains("refused")) << dialogs_.shown.back().text.toStdString();
    // The orders are the only set that refuses, yet the stock and the finished goods have to stay
    // as they were: a partial save would use up materials for an order still in progress.
    EXPECT_EQ(stored(DataSetId::zalihe), zalihe_before);
    EXPECT_TRUE(stored(DataSetId::gotovi_proizvodi).empty());
    EXPECT_EQ(stored(DataSetId::work_orders), orders_before);
    EXPECT_EQ(log_types(), std::vector<std::string>{});
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(WorkOrdersTabTest, AReportHoldsTheStatusLineUntilItsButtonIsPressedAgain) {
    Json done = order("WO-000001", "Completed");
    open(Json::array({done, order("WO-000002", "Planned")}));
    // Messages clear after 10 ms here, so the waits of 60 ms below leave ample time for one to
    // vanish.
    tab_->set_message_delay_ms(10);
    auto* summary = child<QPushButton>("izvestaji");
    auto* efficiency = child<QPushButton>("efikasnost");
    EXPECT_EQ(efficiency->text(), "Efficiency") << "before first use: the plain text";

    efficiency->click();
    // One of the two orders is completed, and both have the priority High, so the overall and the
    // High line agree.
    EXPECT_TRUE(status().contains("Overall efficiency: 50.0%"));
    EXPECT_TRUE(status().contains("• High: 50.0% (1/2)"));
    // The red dot marks the report that is on. When another report takes over, the dot goes but
    // the tag in front stays.
    EXPECT_EQ(efficiency->text(), "[FAST] Efficiency 🔴");
    summary->click();
    EXPECT_TRUE(status().startsWith("[DATA] Work Orders Report")) << status().toStdString();
    EXPECT_EQ(efficiency->text(), "[FAST] Efficiency");
    EXPECT_EQ(summary->text(), "[DATA] Reports 🔴");
    EXPECT_EQ(tab_->active_report(), WorkOrderReport::summary);

    tab_->status_line().show_message("note");
    // Longer than the delay, so the message would be gone by now if an active report did not hold
    // the line.
    QTest::qWait(60);
    EXPECT_EQ(status(), "note") << "a message shown while a report is on stays";
    // The same button a second time: the report goes off and the line is emptied at once, without
    // waiting for the delay.
    summary->click();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(tab_->active_report(), WorkOrderReport::none);
    tab_->status_line().show_message("gone");
    QTest::qWait(60);
    EXPECT_TRUE(status().isEmpty()) << "without a report the line is emptied";
}

TEST_F(WorkOrdersTabTest, WithoutOrdersTheReportsAndTheExportOnlyWarn) {
    open();
    // Object names of the buttons with the warning each gives when there are no orders.
    const std::pair<const char*, QString> buttons[] = {
            {"izvestaji", "No work orders for the report!"},
            {"efikasnost", "No data for the efficiency analysis!"},
            {"produktivnost", "No data for the productivity analysis!"},
            {"izvezi_pdf", "No work orders to export!"}};
    // An answer that has to stay unused: if the export asked for a file before it looked for
    // orders, the queue would be empty at the end.
    dialogs_.save_file_answers.push_back(workdir_->path() + "/never.pdf");
    for (const auto& [name, warning] : buttons) {
        child<QPushButton>(name)->click();
        EXPECT_EQ(status(), warning) << name;
    }
    // A report that has nothing to show is not turned on, so it does not hold the status line.
    EXPECT_EQ(tab_->active_report(), WorkOrderReport::none);
    EXPECT_EQ(dialogs_.save_file_answers.size(), 1u) << "no file was asked for";
}

TEST_F(WorkOrdersTabTest, ThePdfExportWritesTheChosenFile) {
    open(Json::array({order("WO-000001", "Planned")}));
    // Given without an extension; the export adds .pdf, and the status line names the file as it
    // was written.
    const QString path = workdir_->path() + "/nalozi";
    // One answer only, so the second export below finds none and is treated as cancelled.
    dialogs_.save_file_answers.push_back(path);
    tab_->export_work_orders_pdf();
    EXPECT_TRUE(QFile::exists(path + ".pdf"));
    EXPECT_EQ(status(), "PDF saved successfully: " + path + ".pdf");

    tab_->export_work_orders_pdf();  // cancelled: nothing happens
    EXPECT_EQ(status(), "PDF saved successfully: " + path + ".pdf");
}

}  // namespace
}  // namespace vlx::production
