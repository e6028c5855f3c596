// The material-stock page offscreen, with scripted dialogs: what it shows
// page by page, the lookup by code, the movements saved through the owner of
// the data sets and read back, and the refusals and failed saves that must
// leave the store and the log as they were.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <set>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_page.h"
#include "stock/stock_record.h"
#include "stock/ui/zalihe_model.h"
#include "stock/zalihe_tab.h"
#include "support/dialog_seen.h"
#include "support/fake_dialogs.h"
#include "support/fixed_context.h"
#include "support/masterdata_builders.h"
#include "support/stock_builders.h"
#include "support/page_test.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "ui/notebook.h"
#include "ui/status_line.h"

namespace vlx {
namespace {

using core::DataSetId;
using stock::MovementForm;
using stock::ZaliheModel;
using stock::ZaliheTab;
using test::EntrySpec;
using test::FakeDialogs;
using test::LotSpec;
using test::make_item;
using test::make_stock;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Several tests trace their numbers back to this list: 100001 costs 12.5 per m2, so a receipt of 5
// is worth 62.50. Lepak is deliberately absent here, which makes it the name without a known code.
Json price_list() {
    // "Karton petoslojni" comes first: a lookup by name part would pick it for "Karton".
    return Json::array({make_item("100002", "Karton petoslojni", 20.0), make_item("100001", "Karton", 12.5, "Material", "m2"),
                        make_item("100003", "Traka", 3.0)});
}

// Gives six-digit codes outside the price list, from 200000 for 0 to 204999 for 4999. With equal
// lengths, their order as text is also their order as numbers, which the paging tests rely on.
std::string code_of(int i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 200000 + i);
    return code;
}

// A test first stores the sets it needs, then calls open(), which loads them and builds the page.
// Whatever the page does on opening, such as booking stale quantities or converting name keys, has
// then already happened when the test goes on.
class ZaliheTabTest : public test::PageTest<ZaliheTab> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        test::store_set(DataSetId::cenovnik, price_list());
    }

    // These two load the sets from storage afresh instead of asking the owner in sets_, so a test
    // can tell what was really saved from what is merely held in memory.
    static Json stored_stock() { return core::load_set(DataSetId::zalihe).data; }
    static Json stored_log() { return core::load_set(DataSetId::logovi).data; }

    // Builds the page as the main window does: the owner loaded, then the
    // constructor, then create_tab.
    void open() { open_page({.load = {DataSetId::zalihe, DataSetId::cenovnik}}); }

    // setEditText() changes the text of the material box without choosing an item from it. The
    // code is written after the material, so the code field ends up with exactly what the caller
    // passed.
    void type(const QString& material, const QString& code, const QString& quantity, const QString& date = "2024-05-01") {
        tab_->material_combo()->setEditText(material);
        tab_->code_field()->setText(code);
        tab_->quantity_field()->setText(quantity);
        tab_->date_field()->setText(date);
    }

    // Compares codes as the table shows them, padded to six digits, and returns the first match or
    // -1. Two stored keys can share one shown code, such as "012345" and "12345", and then the
    // second one cannot be reached this way.
    int row_of(const QString& shown_code) const {
        auto* model = tab_->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->text(r, ZaliheModel::Sifra) == shown_code) return r;
        return -1;
    }
    // A missing row gives a text that no cell would hold, so a failed expectation says what is
    // wrong and the model is not asked for row -1.
    QString cell(const QString& shown_code, ZaliheModel::Column column) const {
        const int r = row_of(shown_code);
        return r < 0 ? QString("<no row>") : tab_->model()->text(r, column);
    }
    // ASSERT_GE needs a function that returns void, and it ends just this helper: the calling test
    // goes on with the old selection after such a failure.
    void select(const QString& shown_code) {
        const int r = row_of(shown_code);
        ASSERT_GE(r, 0) << shown_code.toStdString();
        tab_->table()->selectionModel()->select(tab_->model()->index(r, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString status() const { return tab_->status_label()->text(); }
};

TEST_F(ZaliheTabTest, AReceiptIsStoredAndShownAgainByAFreshPage) {
    open();
    type("Karton (100001)", "100001", "5", "2025-03-14");
    tab_->note_field()->setText("Prijem");
    tab_->dodaj_ulaz_zalihe();
    EXPECT_EQ(status(), "Input successfully added!");
    EXPECT_EQ(tab_->material_combo()->currentText(), "Karton (100001)") << "material and code stay after a receipt";
    EXPECT_EQ(tab_->code_field()->text(), "100001");
    EXPECT_TRUE(tab_->quantity_field()->text().isEmpty());
    // The receipt asked the window once to refresh its pages. Refusals, failed saves and deletions
    // are checked elsewhere to leave this counter at 0.
    EXPECT_EQ(refreshes_, 1);

    // A name outside the price list without a code: the code of the name, written into the field.
    type("Lepak", "", "2", "2025-03-15");
    tab_->dodaj_ulaz_zalihe();
    // The expected code comes from the same function, given the codes of the price list as already
    // taken, so the test does not depend on how a code is made from a name.
    const std::string derived = masterdata::get_or_create_product_code(
        "Lepak", std::set<std::string>{"100001", "100002", "100003"}).value();
    EXPECT_EQ(tab_->code_field()->text().toStdString(), derived);

    // A new owner and a new page read what was stored.
    open();
    EXPECT_EQ(cell("100001", ZaliheModel::Materijal), "Karton");
    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "5.00");
    EXPECT_EQ(cell("100001", ZaliheModel::Jedinica), "m2");
    EXPECT_EQ(cell("100001", ZaliheModel::Cena), "12.50");
    // 5 times 12.50. The form has no field for price or unit, so both 12.50 and m2 were taken from
    // the price list item.
    EXPECT_EQ(cell("100001", ZaliheModel::Vrednost), "62.50");
    EXPECT_EQ(cell("100001", ZaliheModel::PoslednjiUlaz), "2025-03-14");
    // Lepak has no price list item to take a price or unit from, so its receipt is stored at 0.00
    // and in kom.
    EXPECT_EQ(cell(QString::fromStdString(derived), ZaliheModel::Cena), "0.00");
    EXPECT_EQ(cell(QString::fromStdString(derived), ZaliheModel::Jedinica), "kom");
    const Json log = stored_log();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0]["tip_operacije"], "Ulaz zalihe");
    EXPECT_EQ(log[0]["detalji"]["sifra_proizvoda"], "100001");
    EXPECT_THAT(test::stock_truth_violations(stored_stock()), IsEmpty());
}

// What a receipt and an issue store of the time and of their ids is the
// window's owner's context: the page hands its movements to the owner.
TEST_F(ZaliheTabTest, AMovementsIdsAndTimeAreTheOwnersContexts) {
    open();
    test::FixedContext fixed(QDateTime(QDate(2025, 3, 14), QTime(8, 5, 9)));
    // Set after open(), because open() brings in a new owner and a context given to an earlier one
    // would not reach this page's movements.
    sets_->set_context(fixed);
    type("Karton (100001)", "100001", "5", "2025-03-01");
    tab_->dodaj_ulaz_zalihe();
    ASSERT_EQ(status(), "Input successfully added!");
    fixed.set_time(QDateTime(QDate(2025, 3, 15), QTime(17, 0, 0)));
    type("Karton (100001)", "100001", "2", "2025-03-02");
    tab_->dodaj_izlaz_zalihe();

    const Json history = stored_stock()["100001"]["istorija"];
    ASSERT_EQ(history.size(), 2U);
    // The id is a prefix, the day, the time and a running number of eight digits: 2025-03-14 at
    // 08:05:09 gives MAT_20250314_080509_00000001. The issue below gets number 2, so the two kinds
    // of movement share one count.
    EXPECT_EQ(history[0]["id"], "MAT_20250314_080509_00000001");
    EXPECT_EQ(history[0]["vreme"], "08:05:09");
    EXPECT_EQ(history[0]["datum"], "2025-03-01") << "the day typed, not the clock's";
    EXPECT_EQ(history[1]["id"], "OUT_20250315_170000_00000002");
    const Json log = stored_log();
    ASSERT_EQ(log.size(), 2U);
    // The log keeps the id under transakcija_id for a receipt but under transaction_id for an
    // issue, so code that reads the log has to know both keys.
    EXPECT_EQ(log[0]["detalji"]["transakcija_id"], "MAT_20250314_080509_00000001");
    EXPECT_EQ(log[1]["detalji"]["transaction_id"], "OUT_20250315_170000_00000002");
}

// A receipt draws the page once, though the window's refresh of all pages
// asks it again: its entry's row comes or changes, the rest of the table
// and the row the user selected stay. The material box stays as it was
// while the price list stands; a price list that moved fills it again.
TEST_F(ZaliheTabTest, AReceiptDrawsItsRowOnceAndTheMaterialsOnlyWhenThePriceListMoved) {
    open();
    // Plays the part of the window, which refreshes its pages after a movement. The page is thus
    // asked to draw twice for one receipt, and the signal counts below must still show a single
    // drawing.
    after_refresh_ = [this] { tab_->refresh_zalihe(); };
    QSignalSpy reset(tab_->model(), &QAbstractItemModel::modelReset);
    QSignalSpy put_in(tab_->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(tab_->model(), &QAbstractItemModel::dataChanged);
    // Refilling the box shows as a reset of the box's own model, which is why that model is
    // watched and not the box.
    QSignalSpy materials_filled(tab_->material_combo()->model(), &QAbstractItemModel::modelReset);
    const int materials = tab_->material_combo()->count();
    type("Karton (100001)", "100001", "5", "2025-03-14");
    tab_->dodaj_ulaz_zalihe();
    ASSERT_EQ(status(), "Input successfully added!");
    // Whether the entry's row is inserted or an existing one changes does not matter here; the sum
    // of both signals has to be exactly one.
    EXPECT_EQ(put_in.count() + changed.count(), 1) << "drawn once";
    EXPECT_EQ(materials_filled.count(), 0);
    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "5.00");
    EXPECT_EQ(tab_->material_combo()->count(), materials);

    auto* selection = tab_->table()->selectionModel();
    const int rows = tab_->model()->rowCount();
    const int selected = rows - 1;
    // A selection survives dataChanged but is cleared by a model reset. The selected row therefore
    // shows whether the second receipt really updated its row in place.
    selection->select(tab_->model()->index(selected, 0),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QString selected_code = tab_->model()->text(selected, ZaliheModel::Sifra);
    const int changed_before = changed.count(), put_in_before = put_in.count();
    type("Karton (100001)", "100001", "2", "2025-03-15");
    tab_->dodaj_ulaz_zalihe();
    ASSERT_EQ(status(), "Input successfully added!");
    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "7.00");
    EXPECT_EQ(changed.count(), changed_before + 1) << "the entry's row alone changed";
    // dataChanged carries the top left and bottom right index of the changed area. Equal rows mean
    // that the area is one row high.
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), changed.last().at(1).toModelIndex().row());
    EXPECT_EQ(put_in.count(), put_in_before);
    EXPECT_EQ(tab_->model()->rowCount(), rows);
    ASSERT_EQ(selection->selectedRows().size(), 1);
    EXPECT_EQ(tab_->model()->text(selection->selectedRows().front().row(), ZaliheModel::Sifra), selected_code);

    const int told = put_in.count() + changed.count();
    // The new item goes in through the owner, so the page is not told directly and has to notice
    // at its next refresh that the price list moved.
    ASSERT_TRUE(commit(*sets_, [](const core::LoadedSets&) -> core::Result<core::Change> {
        core::Change change;
        return change.append(DataSetId::cenovnik, Json::array({make_item("100009", "Folija", 3.0)}));
    }));
    tab_->refresh_zalihe();
    EXPECT_EQ(materials_filled.count(), 1);
    EXPECT_EQ(tab_->material_combo()->count(), materials + 1);
    EXPECT_EQ(put_in.count() + changed.count(), told) << "no row of the table shows what moved";
    // Counted over the whole test: two receipts and a changed price list were all shown without
    // resetting the table.
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(ZaliheTabTest, ThePageShowsAThousandEntriesAtATime) {
    Json map = Json::object();
    // 5000 entries at 1000 a page make 5 full pages. Page p must start with entry (p - 1) * 1000,
    // so page 3 starts with code 202000.
    for (int i = 0; i < 5000; ++i) map[code_of(i)] = test::make_entry(EntrySpec(code_of(i), {LotSpec(1, 2.0, "2024-01-01")}));
    test::store_set(DataSetId::zalihe, map);
    open();
    EXPECT_EQ(tab_->model()->rowCount(), 1000);
    EXPECT_EQ(tab_->page_label()->text(), "Page 1 of 5");
    EXPECT_EQ(tab_->items_label()->text(), "Items: 5000");
    EXPECT_EQ(tab_->model()->text(0, ZaliheModel::Sifra), QString::fromStdString(code_of(0)));
    for (int p = 2; p <= 5; ++p) {
        tab_->next_page();
        EXPECT_EQ(tab_->page_label()->text(), QString("Page %1 of 5").arg(p));
        ASSERT_EQ(tab_->model()->rowCount(), 1000);
        EXPECT_EQ(tab_->model()->text(0, ZaliheModel::Sifra), QString::fromStdString(code_of((p - 1) * 1000)));
    }
    tab_->next_page();
    // Pages are counted from 1, and asking for one more on the last page changes nothing. The step
    // back therefore lands on page 4, not on 5.
    EXPECT_EQ(tab_->current_page(), 5U) << "no page after the last";
    tab_->prev_page();
    EXPECT_EQ(tab_->page_label()->text(), "Page 4 of 5");
}

TEST_F(ZaliheTabTest, TheRefreshBooksTheShownPageOnlyAndSavesOnceOrNotAtAll) {
    Json map = Json::object();
    // This key sits beside the entries at the top level of the map without being a material, so it
    // must be left out of the count: the label says 1001, not 1002.
    map["istorija"] = Json::array();
    // Each entry has one lot of 10, so 10 is the quantity a booking arrives at. The values 12 and
    // 13 set below are stale. Entry 1000 is the only one on the second page.
    for (int i = 0; i < 1001; ++i) map[code_of(i)] = test::make_entry(EntrySpec(code_of(i), {LotSpec(10, 2.0, "2024-01-01")}));
    map[code_of(0)]["kolicina"] = 12.0;     // first page
    map[code_of(999)]["kolicina"] = 13.0;   // first page
    map[code_of(1000)]["kolicina"] = 12.0;  // second page
    test::store_set(DataSetId::zalihe, map);
    open();
    EXPECT_EQ(tab_->page_label()->text(), "Page 1 of 2");
    EXPECT_EQ(tab_->items_label()->text(), "Items: 1001");
    Json stored = stored_stock();
    // No refresh was asked for by the test yet: opening the page already booked the entries it
    // shows.
    EXPECT_EQ(stored[code_of(0)]["kolicina"], 10.0);
    EXPECT_EQ(stored[code_of(999)]["kolicina"], 10.0);
    EXPECT_EQ(stored[code_of(1000)]["kolicina"], 12.0) << "an entry of a page not shown keeps its quantity";

    // Nothing stale on the page: the owner's set is not replaced, nothing is written.
    const auto version = core::version_of(*sets_, DataSetId::zalihe);
    tab_->refresh_zalihe();
    EXPECT_EQ(core::version_of(*sets_, DataSetId::zalihe), version);

    // Two stale entries on one page: one save.
    Json stale = sets_->get(DataSetId::zalihe);
    stale[code_of(1)]["kolicina"] = 7.0;
    stale[code_of(2)]["kolicina"] = 8.0;
    ASSERT_TRUE(vlx::test::commit_set(*sets_, DataSetId::zalihe, stale));
    // Taken after the commit, which moves the version itself. The step of exactly one then belongs
    // to the refresh, although it corrects two entries.
    const auto before = core::version_of(*sets_, DataSetId::zalihe);
    tab_->refresh_zalihe();
    EXPECT_EQ(core::version_of(*sets_, DataSetId::zalihe), before + 1);
    EXPECT_EQ(stored_stock()[code_of(1)]["kolicina"], 10.0);
    EXPECT_EQ(stored_stock()[code_of(2)]["kolicina"], 10.0);

    tab_->next_page();
    EXPECT_EQ(tab_->model()->rowCount(), 1);
    EXPECT_EQ(stored_stock()[code_of(1000)]["kolicina"], 10.0) << "booked once its page is shown";
}

TEST_F(ZaliheTabTest, RowsFollowTheFifoQuantityRule) {
    Json map = make_stock({
        // Remaining 5 at 5.00 and 10 at 7.00: 15 at (25 + 70) / 15.
        EntrySpec("100001", {LotSpec(10, 5.0, "2024-01-01", "ulaz", 5.0), LotSpec(10, 7.0, "2024-02-01"),
                             LotSpec(5, 5.0, "2024-03-01", "izlaz")},
                  std::nullopt, 4.0, "Karton"),
        // Stored before the one-stock rule: drawn to nothing without an outflow lot.
        EntrySpec("100003", {LotSpec(10, 3.0, "2024-12-01", "ulaz", 0.0), LotSpec(2, 3.0, "31.01.2024")}, 99.0, 3.5,
                  "Traka"),
        EntrySpec("1234", {}, 4.0, 2.0, ""),
    });
    // An empty name makes the booking look the code up in the price list. 1234 is not there, so
    // the name becomes "N/A" both in the table and in the store.
    map["1234"]["naziv_materijala"] = "";
    // Under UNMAPPED lies a map from names to entries, not an entry. make_stock() builds the inner
    // entry under a throwaway key "x", and only its body is taken.
    map["UNMAPPED"] = Json{{"Lepak", make_stock({EntrySpec("x", {}, 2.0, 1.0, "Lepak")})["x"]}};
    test::store_set(DataSetId::zalihe, map);
    open();

    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "15.00");
    EXPECT_EQ(cell("100001", ZaliheModel::Cena), "6.33");
    // The value is the sum over the remaining lots, 5 * 5.00 + 10 * 7.00, and not the shown price
    // times the quantity: 15 * 6.33 would give 94.95.
    EXPECT_EQ(cell("100001", ZaliheModel::Vrednost), "95.00");
    EXPECT_EQ(cell("100003", ZaliheModel::Kolicina), "2.00") << "what remains, although the ledger says 12";
    // As text, "31.01.2024" is greater than "2024-12-01" because '3' comes after '2', so the
    // January receipt counts as the last one although December is later in the calendar.
    EXPECT_EQ(cell("100003", ZaliheModel::PoslednjiUlaz), "31.01.2024") << "dates compared as text";
    // The stored 99 is replaced by 12, the sum of the lots 10 and 2, since no outflow lot takes
    // anything away. The table looks at what remains of each lot instead, 0 and 2, and shows 2.00.
    EXPECT_EQ(stored_stock()["100003"]["kolicina"], 12.0) << "booked to the ledger quantity, read as it stands";
    // An entry without lots has nothing to be booked from, so its stored quantity of 4 stands.
    EXPECT_EQ(cell("001234", ZaliheModel::Kolicina), "4.00") << "a short code is shown padded";
    EXPECT_EQ(cell("001234", ZaliheModel::Materijal), "N/A");
    EXPECT_EQ(cell("001234", ZaliheModel::PoslednjiUlaz), "N/A");
    EXPECT_EQ(stored_stock()["1234"]["naziv_materijala"], "N/A") << "the price list's name is stored with the booking";
    EXPECT_EQ(cell("UNMAPPED", ZaliheModel::Materijal), "");
    EXPECT_EQ(cell("UNMAPPED", ZaliheModel::Kolicina), "0.00");
    EXPECT_EQ(cell("UNMAPPED", ZaliheModel::PoslednjiUlaz), "N/A");
    EXPECT_FALSE(stored_stock()["UNMAPPED"].contains("naziv_materijala")) << "nothing is written into the name map";

    // The search lists booked quantities and entry prices, keys as stored.
    tab_->search_field()->setText("  KART ");
    ASSERT_EQ(tab_->model()->rowCount(), 1);
    EXPECT_EQ(tab_->model()->text(0, ZaliheModel::Kolicina), "15.00");
    // The price stored with the entry, 4.00, where the full list shows 6.33 worked out from the
    // remaining lots. The same column follows a different rule while a search is active.
    EXPECT_EQ(tab_->model()->text(0, ZaliheModel::Cena), "4.00");
    tab_->search_field()->setText("1234");
    ASSERT_EQ(tab_->model()->rowCount(), 1);
    EXPECT_EQ(tab_->model()->text(0, ZaliheModel::Sifra), "1234");
    tab_->clear_materials_search();
    EXPECT_EQ(tab_->model()->rowCount(), 4);
    EXPECT_TRUE(tab_->search_field()->text().isEmpty());
}

TEST_F(ZaliheTabTest, FindSelectsTheMaterialOfTheCodeNotTheFirstNameContainingIt) {
    open();
    ASSERT_EQ(tab_->material_combo()->count(), 3);
    EXPECT_EQ(tab_->material_combo()->itemText(0), "Karton petoslojni (100002)");

    tab_->code_field()->setText("100001");
    tab_->auto_fill_product_info();
    EXPECT_EQ(tab_->material_combo()->currentText(), "Karton (100001)");
    EXPECT_EQ(status(), "Product found");

    // The box lists the materials in the order of the price list, so index 2 is Traka.
    tab_->on_material_selected(2);
    EXPECT_EQ(tab_->code_field()->text(), "100003") << "a choice writes its code";
    EXPECT_EQ(tab_->material_combo()->currentText(), "Traka (100003)");

    struct Case {
        const char* name;
        QString code;
        QString message;
    };
    // A code of nothing but spaces counts as empty and is told apart from a code that the price
    // list does not have.
    for (const Case& c : {Case{"empty code", "  ", "Please enter product code!"},
                          Case{"unknown code", "999999", "Product not found"}}) {
        tab_->code_field()->setText(c.code);
        tab_->auto_fill_product_info();
        EXPECT_EQ(status(), c.message) << c.name;
    }
}

TEST_F(ZaliheTabTest, ARefusedMovementWritesNothing) {
    // The stored quantity agrees with the single lot of 3, so opening the page has nothing to book
    // and later comparisons see only what the movements did.
    test::store_set(DataSetId::zalihe, make_stock({EntrySpec("100001", {LotSpec(3, 12.5, "2024-01-01")}, 3.0, 12.5, "Karton")}));
    open();
    const Json before = stored_stock();
    struct Case {
        const char* name;
        bool issue;
        QString quantity;
        QString message;
    };
    // Zero is refused with the same message as text, while an empty quantity is reported as
    // missing data. The issue of 5 is well formed and fails only against the 3 in stock.
    for (const Case& c : {
             Case{"receipt of text", false, "pet", "Wrong quantity format"},
             Case{"receipt of 0", false, "0", "Wrong quantity format"},
             Case{"issue of text", true, "tri", "Wrong quantity format"},
             Case{"issue above the stock", true, "5", "Insufficient stock: currently 3.0, Required 5.0"},
             Case{"receipt without quantity", false, "", "Please enter all required data"},
         }) {
        type("Karton (100001)", "100001", c.quantity);
        if (c.issue)
            tab_->dodaj_izlaz_zalihe();
        else
            tab_->dodaj_ulaz_zalihe();
        EXPECT_EQ(status(), c.message) << c.name;
        EXPECT_EQ(stored_stock(), before) << c.name;
        EXPECT_THAT(stored_log(), IsEmpty()) << c.name;
    }
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(ZaliheTabTest, AFailedSaveIsShownWithoutSuccessOrLogEntry) {
    test::store_set(DataSetId::zalihe, make_stock({EntrySpec("100001", {LotSpec(3, 12.5, "2024-01-01")}, 3.0, 12.5, "Karton")}));
    open();
    const Json held = sets_->get(DataSetId::zalihe);
    // Saves are refused only from here on, because the stock has to be stored and the page opened
    // first.
    test::refuse_saves(DataSetId::zalihe);
    ::testing::internal::CaptureStdout();
    type("Karton (100001)", "100001", "5");
    tab_->dodaj_ulaz_zalihe();
    EXPECT_THAT(status().toStdString(), HasSubstr("Not saved: "));
    EXPECT_THAT(status().toStdString(), HasSubstr("saving refused"));
    EXPECT_EQ(tab_->quantity_field()->text(), "5") << "the form stays as typed";

    // One of the three in stock: the issue would be allowed, so only the refused save can stop it.
    // The deletion below is confirmed for the same reason, to get past the question and as far as
    // saving.
    type("Karton (100001)", "100001", "1");
    tab_->dodaj_izlaz_zalihe();
    EXPECT_THAT(status().toStdString(), HasSubstr("Not saved: "));

    select("100001");
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_materijal_iz_zaliha();
    EXPECT_THAT(status().toStdString(), HasSubstr("Not saved: "));
    ::testing::internal::GetCapturedStdout();

    // The movements must not reach the owner's copy before the save succeeds; otherwise the page
    // would show a stock that was never stored, and the next successful save would write it out.
    EXPECT_EQ(sets_->get(DataSetId::zalihe), held) << "the owner keeps what it held";
    EXPECT_EQ(stored_stock()["100001"]["kolicina"], 3.0);
    EXPECT_THAT(stored_log(), IsEmpty()) << "no log entry for a movement that was not saved";
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(ZaliheTabTest, ReceiveTenDrawFourIssueThreeLeavesThree) {
    open();
    type("Karton (100001)", "100001", "10", "2024-05-01");
    tab_->dodaj_ulaz_zalihe();
    ASSERT_EQ(status(), "Input successfully added!");

    // A delivery note draws 4 and books it, as the documents do.
    Json zalihe = sets_->get(DataSetId::zalihe);
    // The draw changes only the local copy, so it has to be committed before the page can see it.
    // 10 less 4 then shows as 6.00.
    ASSERT_TRUE(test::draw_like_a_caller(zalihe, "100001", 4));
    ASSERT_TRUE(vlx::test::commit_set(*sets_, DataSetId::zalihe, zalihe));
    tab_->refresh_zalihe();
    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "6.00");

    type("Karton (100001)", "100001", "3", "2024-05-02");
    tab_->dodaj_izlaz_zalihe();
    ASSERT_EQ(status(), "Output successfully added!");
    EXPECT_TRUE(tab_->code_field()->text().isEmpty()) << "the form is emptied after an issue";
    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "3.00");
    // A refresh books the quantity from the lots again. It stays at 3 only if both draws are
    // recorded there: 10 in, 4 and 3 out. A lowered quantity alone would be raised again.
    tab_->refresh_zalihe();
    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "3.00") << "the next refresh keeps it";
    const Json stored = stored_stock();
    EXPECT_EQ(stored["100001"]["kolicina"], 3.0);
    EXPECT_THAT(test::stock_truth_violations(stored), IsEmpty());

    std::string why;
    Json again = stored;
    // Asks for 6 with 3 left, so 3.0 are missing. The attempt works on a copy and leaves the stock
    // read above untouched.
    EXPECT_FALSE(test::draw_like_a_caller(again, "100001", 6, &why));
    EXPECT_EQ(why, "Nedovoljno zaliha. Nedostaje 3.0") << "the engine's shortage is one fixed text in every language";
}

TEST_F(ZaliheTabTest, ACorrectionStaysOpenOnARefusalAndBooksItsLot) {
    test::store_set(DataSetId::zalihe, make_stock({EntrySpec("100001", {LotSpec(10, 5.0, "2024-01-01")}, 10.0, 5.0, "Karton")}));
    open();
    std::vector<std::string> refusals;
    // Replaces the dialog by a function that is handed the starting form and the check, and
    // returns the accepted form. It tries values one after another as a user would: "-1" is
    // refused and noted, then "12" passes and is returned.
    tab_->set_correction_editor([&](QWidget*, const stock::CorrectionForm& start, const stock::CorrectionCheck& check)
                                    -> std::optional<stock::CorrectionForm> {
        EXPECT_EQ(start.kolicina, "10.0");
        stock::CorrectionForm f = start;
        for (const char* typed : {"-1", "12"}) {
            f.kolicina = typed;
            if (const auto refused = check(f)) refusals.push_back(refused->key);
            else return f;
        }
        return std::nullopt;
    });
    // Without a selected row the editor must not run at all. If it did, the refusal of "-1" would
    // be noted twice and the comparison of refusals below would fail.
    tab_->izmeni_transakciju();
    EXPECT_EQ(status(), "Select row to modify");
    select("100001");
    tab_->izmeni_transakciju();
    EXPECT_EQ(refusals, std::vector<std::string>{"kolicina_ne_moze_biti_negativna"});
    EXPECT_EQ(status(), "Change saved successfully");
    const Json stored = stored_stock();
    EXPECT_EQ(stored["100001"]["kolicina"], 12.0);
    // The correction adds a lot of its own kind that brings the lots from 10 to 12. Overwriting
    // the quantity alone would not last, because a refresh books it from the lots.
    EXPECT_EQ(stored["100001"]["serije"].back()["tip_transakcije"], "izmena");
    EXPECT_THAT(test::stock_truth_violations(stored), IsEmpty());
    EXPECT_EQ(cell("100001", ZaliheModel::Kolicina), "12.00");
    EXPECT_THAT(stored_log(), IsEmpty()) << "a correction is not logged";
    EXPECT_EQ(refreshes_, 1);
}

// The real correction dialog: a refused quantity is said inside it, in the
// colour of an error, and the dialog stays open with what was typed.
TEST_F(ZaliheTabTest, ACorrectionRefusalShowsInTheDialogInTheErrorColour) {
    // Kept for the comparison at the end. Quantity and lot both say 10, so opening the page does
    // not rewrite the entry and any difference would come from the refused correction.
    const Json stock = make_stock({EntrySpec("100001", {LotSpec(10, 5.0, "2024-01-01")}, 10.0, 5.0, "Karton")});
    test::store_set(DataSetId::zalihe, stock);
    open();
    select("100001");
    test::DialogSeen seen;
    // Registered before izmeni_transakciju() is called, since it has to act while the dialog is
    // open.
    test::when_dialog_shown([&](QDialog* dialog) {
        // The quantity field is recognised by its text. This works because the form starts with
        // 10.0 as the quantity and 5.0 as the price; equal numbers would change both fields.
        for (auto* e : dialog->findChildren<QLineEdit*>())
            if (e->text() == "10.0") e->setText("-1");
        test::click_button(dialog, "Save Changes");
        // Recorded before the dialog is closed, since its being open, its visible refusal and the
        // typed texts are what the test is about.
        seen.take(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    tab_->izmeni_transakciju();
    EXPECT_TRUE(seen.open_after_save) << "the refusal kept the dialog open";
    EXPECT_EQ(seen.refusal, "Quantity cannot be negative!");
    EXPECT_EQ(seen.refusal_colour, QColor(ui::ERROR_COLOUR));
    EXPECT_TRUE(seen.typed.contains("-1")) << "with what was typed";
    EXPECT_TRUE(dialogs_.shown.empty()) << "no message box over the dialog";
    EXPECT_EQ(stored_stock(), stock);
    EXPECT_EQ(status(), "") << "nothing said behind the dialog";
}

TEST_F(ZaliheTabTest, TheMapOfNamesWithoutACodeIsNotCorrected) {
    Json map = make_stock({EntrySpec("100001", {LotSpec(1, 1.0, "2024-01-01")})});
    map["UNMAPPED"] = Json{{"Lepak", make_stock({EntrySpec("x", {}, 2.0, 1.0, "Lepak")})["x"]}};
    test::store_set(DataSetId::zalihe, map);
    ::testing::internal::CaptureStdout();
    open();
    ::testing::internal::GetCapturedStdout();
    // Read after open(), because opening may already book the quantity of 100001. Only changes
    // made by the attempted correction should count.
    const Json before = stored_stock();
    bool opened = false;
    // Returns the form unchanged, as a user who saves at once would. If the map of names did get
    // as far as the editor, opened would tell.
    tab_->set_correction_editor([&](QWidget*, const stock::CorrectionForm& start, const stock::CorrectionCheck&) {
        opened = true;
        return std::optional<stock::CorrectionForm>(start);
    });
    // UNMAPPED has a row like the materials and can be selected, so it is the correction itself
    // that has to turn it down.
    select("UNMAPPED");
    tab_->izmeni_transakciju();
    EXPECT_FALSE(opened);
    EXPECT_EQ(status(), "Material not found");
    EXPECT_EQ(stored_stock(), before);
}

TEST_F(ZaliheTabTest, AStockMapThatCannotBeReadIsNeverWrittenOver) {
    // The quantity 9 does not match the lot of 3, so a readable stock would be booked and saved on
    // opening. With the unreadable row added next, not even that correction may be written.
    test::store_set(DataSetId::zalihe, make_stock({EntrySpec("100001", {LotSpec(3, 1.0, "2024-01-01")}, 9.0)}));
    test::corrupt_set(DataSetId::zalihe);
    ::testing::internal::CaptureStdout();
    open();
    // The good row is not shown either: one unreadable row makes the whole map count as unread,
    // because saving a partial map would lose the rest.
    EXPECT_EQ(tab_->model()->rowCount(), 0);
    type("Karton (100001)", "100001", "5");
    tab_->dodaj_ulaz_zalihe();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status(), "The stock could not be read; nothing was changed.");
    EXPECT_EQ(test::row_count(DataSetId::zalihe), 2) << "the stored row and the unreadable one stay";
    EXPECT_THAT(stored_log(), IsEmpty());

    // Once the stored stock reads again, the next receipt reads it itself:
    // no refresh in between.
    {
        // Removes the unreadable row directly in the database, so neither the owner nor the page
        // is told. The inner block closes this connection before the page saves again.
        SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM zalihe WHERE json = '{not json'");
    }
    type("Karton (100001)", "100001", "5");
    tab_->dodaj_ulaz_zalihe();
    EXPECT_EQ(status(), "Input successfully added!");
    // One lot was stored from the start and one comes from this receipt, so the new save was built
    // on the stock read again and not on an empty map.
    EXPECT_EQ(stored_stock()["100001"]["serije"].size(), 2u) << "the receipt's lot beside the stored one";
    EXPECT_EQ(stored_log().size(), 1u);
}

TEST_F(ZaliheTabTest, DeletionIsGuardedConfirmedAndLoggedAfterItsSave) {
    test::store_set(DataSetId::zalihe, make_stock({EntrySpec("100001", {LotSpec(3, 12.5, "2024-01-01")}, 3.0, 12.5, "Karton"),
                                                   EntrySpec("100003", {LotSpec(2, 3.0, "2024-01-01")}, 2.0, 3.0, "Traka")}));
    // A delivery note naming 100003. open() does not list this set among those it loads, yet the
    // deletion has to find the note.
    test::store_set(DataSetId::otpremnice,
                    Json::array({Json{{"broj_otpremnice", "OTP-0001"}, {"stavke", Json::array({Json{{"sifra_proizvoda", "100003"}}})}}}));
    open();
    select("100003");
    tab_->obrisi_materijal_iz_zaliha();
    ASSERT_EQ(dialogs_.count("warning"), 1U);
    EXPECT_EQ(dialogs_.shown.back().text, "Material is used in delivery note, cannot delete");
    // The use in a delivery note is checked before the user is asked, so a deletion that cannot
    // happen raises no question.
    EXPECT_EQ(dialogs_.count("question"), 0U);

    select("100001");
    dialogs_.yes_no_answers = {false};
    tab_->obrisi_materijal_iz_zaliha();
    EXPECT_EQ(dialogs_.shown.back().text, "Are you sure you want to delete 'Karton' from inventory?");
    EXPECT_TRUE(stored_stock().contains("100001"));

    // The row is not selected again: a declined question leaves the selection as it was, and the
    // second attempt works on the same material.
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_materijal_iz_zaliha();
    EXPECT_EQ(status(), "Material successfully deleted!");
    EXPECT_FALSE(stored_stock().contains("100001"));
    EXPECT_EQ(row_of("100001"), -1);
    const Json log = stored_log();
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0]["detalji"]["product_code"], "100001");
    // The log of a deletion holds the quantity as text with two decimals, and the code under
    // product_code where a receipt uses sifra_proizvoda.
    EXPECT_EQ(log[0]["detalji"]["kolicina"], "3.00");
    EXPECT_EQ(refreshes_, 0) << "the deletion refreshes only its page";
}

TEST_F(ZaliheTabTest, TheSelectedRowIsDeletedByItsKeyNotByItsShownCode) {
    test::store_set(DataSetId::zalihe, make_stock({EntrySpec("012345", {LotSpec(3, 1.0, "2024-01-01")}, 3.0, 1.0, "Karton"),
                                                   EntrySpec("12345", {LotSpec(2, 2.0, "2024-01-01")}, 2.0, 2.0, "Traka")}));
    open();
    auto* model = tab_->model();
    int second = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        EXPECT_EQ(model->text(r, ZaliheModel::Sifra), "012345") << "both keys are shown with one code";
        // The model gives the stored key under Qt::UserRole. That is the only way here to tell the
        // rows apart, since "12345" is padded to "012345" and looks like the other one.
        if (model->index(r, 0).data(Qt::UserRole).toString() == "12345") second = r;
    }
    ASSERT_GE(second, 0);
    tab_->table()->selectionModel()->select(model->index(second, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_materijal_iz_zaliha();
    EXPECT_EQ(status(), "Material successfully deleted!");
    EXPECT_FALSE(stored_stock().contains("12345"));
    EXPECT_TRUE(stored_stock().contains("012345"));
}

TEST_F(ZaliheTabTest, NameKeysAreConvertedOnConstructionAndSavedThroughTheOwner) {
    // The map mixes one code with four names. Karton already has an entry under 100001, so 2 and 3
    // add up to 5. Traka moves to its code 100003. Lepak and Boja are not in the price list and
    // end up under UNMAPPED, hence the 2 in the warning.
    Json map = make_stock({EntrySpec("100001", {LotSpec(2, 12.5, "2024-01-01")}, 2.0, 12.5, "Karton")});
    map["Karton"] = make_stock({EntrySpec("x", {LotSpec(3, 12.5, "2024-02-01")}, 3.0, 12.5, "")})["x"];
    map["Traka"] = make_stock({EntrySpec("x", {}, 4.0, 3.0, "")})["x"];
    map["Lepak"] = make_stock({EntrySpec("x", {}, 1.0, 1.0, "")})["x"];
    map["Boja"] = make_stock({EntrySpec("x", {}, 1.0, 1.0, "")})["x"];
    test::store_set(DataSetId::zalihe, map);
    ::testing::internal::CaptureStdout();
    open();
    ::testing::internal::GetCapturedStdout();
    const Json stored = stored_stock();
    EXPECT_EQ(stored["100001"]["kolicina"], 5.0) << "merged into the entry of the same code, neither lost";
    EXPECT_EQ(stored["100003"]["naziv_materijala"], "Traka");
    EXPECT_EQ(stored["UNMAPPED"].size(), 2U);
    EXPECT_FALSE(stored.contains("Karton"));
    EXPECT_EQ(sets_->get(DataSetId::zalihe), stored) << "the owner holds what was saved";
    ASSERT_EQ(dialogs_.count("warning"), 1U);
    EXPECT_EQ(dialogs_.shown[0].text,
              "Some items do not have codes in the price list.\n"
              "Please map names to codes in the Price List, then finalize the migration.\nUNMAPPED: 2");

    // The next start finds only "UNMAPPED": the warning again, nothing rewritten.
    dialogs_.shown.clear();
    open();
    EXPECT_EQ(dialogs_.count("warning"), 1U);
}

// The form's fields and the table's columns are those of the stock fields'
// description, labelled, sized and read as it says, and a receipt's log
// names the described fields it carries by their keys.
TEST_F(ZaliheTabTest, TheFormTheColumnsAndTheLogDetailsFollowTheStockFields) {
    open();
    QStringList labels;
    for (const QLabel* label : tab_->page()->findChildren<QLabel*>()) labels << label->text();
    // What is typed into each field of the form, and where it shows.
    struct Typed {
        // The pointer to a member links a described field to its widget: the description names the
        // same member in field.form, so the two can be matched without comparing labels or keys.
        std::string MovementForm::*member;
        QLineEdit* line;
        QString text;
    };
    const std::vector<Typed> typed = {{&MovementForm::sifra_proizvoda, tab_->code_field(), "100001"},
                                      {&MovementForm::kolicina, tab_->quantity_field(), "4"},
                                      {&MovementForm::datum, tab_->date_field(), "2025-03-14"},
                                      {&MovementForm::napomena, tab_->note_field(), "Prijem"}};
    // Takes for granted that the member is listed in typed. A new form field in STOCK_FIELDS
    // therefore needs an entry there too, except for the material.
    const auto typed_into = [&](std::string MovementForm::*member) {
        return *std::find_if(typed.begin(), typed.end(), [&](const Typed& t) { return t.member == member; });
    };
    for (const stock::StockField& field : stock::STOCK_FIELDS) {
        SCOPED_TRACE(std::string(field.key));
        // A form_row above 0 means that the field is in the form, and a column of 0 or more that
        // it is in the table. A field can be in both, in one or in neither, so the two are checked
        // separately.
        if (field.form_row > 0) {
            EXPECT_TRUE(labels.contains(i18n::prevod(field.label) + ":")) << "the form labels the field";
            // The material is entered in a combo box and not in a line edit, so it has neither an
            // entry in typed nor a width to check. It is filled in after the loop.
            if (field.form != &MovementForm::materijal) {
                const Typed& t = typed_into(field.form);
                // The expected width is that of the digit 0 in the field's own font, times the
                // described number of characters, plus 12 pixels.
                EXPECT_EQ(t.line->width(), t.line->fontMetrics().horizontalAdvance(QLatin1Char('0')) * field.chars + 12);
                t.line->setText(t.text);
            }
        }
        if (field.column >= 0) {
            const auto& model = *tab_->model();
            EXPECT_EQ(model.headerData(field.column, Qt::Horizontal).toString(), i18n::prevod(field.label));
            EXPECT_EQ(tab_->table()->columnWidth(field.column), field.column_width);
        }
    }
    tab_->material_combo()->setEditText("Karton (100001)");
    tab_->dodaj_ulaz_zalihe();
    ASSERT_EQ(status(), "Input successfully added!");

    const Json history = stored_stock()["100001"]["istorija"].back();
    EXPECT_EQ(history["datum"], "2025-03-14") << "each typed field is read into its member";
    EXPECT_EQ(history["napomena"], "Prijem");
    EXPECT_EQ(history["kolicina"], 4.0);
    const int row = row_of("100001");
    ASSERT_GE(row, 0);
    for (const stock::StockField& field : stock::STOCK_FIELDS) {
        if (field.column < 0) continue;
        const QVariant align = tab_->model()->index(row, field.column).data(Qt::TextAlignmentRole);
        // The model answers the alignment role only for number columns. For the others it gives an
        // invalid value, which leaves the view to its default.
        EXPECT_EQ(align.isValid(), field.kind == stock::FieldKind::number) << field.key << ": numbers right-aligned";
    }
    const Json details = stored_log().back()["detalji"];
    for (const auto& [key, value] : details.items()) {
        // Details whose key has no described field give a null pointer and are passed over. For
        // the rest, a number field must be logged as a JSON number and not as text.
        if (const stock::StockField* field = stock::stock_field(key)) {
            EXPECT_EQ(value.is_number(), field->kind == stock::FieldKind::number) << key;
        }
    }
    // The loop above would also pass on empty details, so the fields that a receipt has to log are
    // asked for by name.
    for (const auto key : {stock::fields::MATERIJAL, stock::fields::KOLICINA, stock::fields::SIFRA_PROIZVODA})
        EXPECT_TRUE(details.contains(key)) << key;
}

TEST_F(ZaliheTabTest, TheModelPassesTheModelTester) {
    test::store_set(DataSetId::zalihe, make_stock({EntrySpec("100001", {LotSpec(3, 12.5, "2024-01-01")})}));
    open();
    // The tester listens to the model's signals for as long as it lives, so the refresh and the
    // search below are checked as well as the first state. In Fatal mode a broken rule aborts the
    // run at once.
    QAbstractItemModelTester tester(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The key is asked for in the price column, which shows that the row's key is available from
    // that cell too and not just from the code column.
    EXPECT_EQ(tab_->model()->data(tab_->model()->index(0, ZaliheModel::Cena), Qt::UserRole).toString(), "100001");
    tab_->refresh_zalihe();
    // A search without a match removes the last row, which takes the model to its empty state
    // while the tester is watching.
    tab_->search_field()->setText("nothing like it");
    EXPECT_EQ(tab_->model()->rowCount(), 0);
}

}  // namespace
}  // namespace vlx
