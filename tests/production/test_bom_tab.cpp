// The bills-of-materials page offscreen with scripted dialogs: keep a BOM
// from the form, edit and delete it, and a failed save shows the failure.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "production/bom_tab.h"
#include "production/ui/rows_model.h"
#include "support/fake_dialogs.h"
#include "support/page_test.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "support/masterdata_builders.h"

namespace vlx::production {
namespace {

using core::DataSetId;

// Drives the bill-of-materials page through its own widgets and slots and checks the stored rows,
// the dialogs shown and the number of refreshes. The fixture stores a small price list and opens
// the page; fill_form() enters one BOM with one material, and select_row() picks what the edit and
// delete calls act on. Dialogs are recorded, and the edit dialog is replaced by a function, so
// nothing waits for a user.
class BomTabTest : public vlx::test::PageTest<BOMTab> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        Json cenovnik = Json::array(
                {Json{{"sifra_proizvoda", "100001"}, {"naziv", "Karton"}, {"tip_proizvoda", "materijal"}},
                 Json{{"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"tip_proizvoda", "Finished goods"}}});
        // Stored before the page opens, because fill_form() looks up "Box A (200001)" and "Karton
        // (100001)" among the choices the page offers.
        ASSERT_TRUE(core::save_set(DataSetId::cenovnik, cenovnik));
        open_page({.with_root = false});
    }
    template <class W>
    W* child(const char* name) {
        // The lookup goes by Qt object name and gives null when no child of type W has that name.
        return tab_->page()->findChild<W*>(name);
    }
    void fill_form() {
        auto* product = child<QComboBox>("product");
        product->setCurrentIndex(product->findText("Box A (200001)"));
        // Called directly, since setting a combo box index from code does not emit Qt's
        // `activated` signal as a user's choice does.
        tab_->on_product_selected();
        auto* material = child<QComboBox>("material");
        material->setCurrentIndex(material->findText("Karton (100001)"));
        child<QLineEdit>("qty_per_unit")->setText("2,5");
        tab_->add_material();
    }
    void select_row(int row) {
        auto* list = child<QTableView>("list");
        // ClearAndSelect drops any earlier selection, so exactly this row is selected.
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    static Json stored() { return PageTest::stored(DataSetId::bom); }
};

TEST_F(BomTabTest, KeepEditAndDeleteABom) {
    // The tester watches the list model through all the steps below and aborts on an inconsistent
    // row signal. The tab is its parent and deletes it.
    new QAbstractItemModelTester(child<QTableView>("list")->model(),
                                 QAbstractItemModelTester::FailureReportingMode::Fatal, tab_.get());
    fill_form();
    EXPECT_EQ(child<QLineEdit>("sifra")->text(), "200001");
    tab_->save_bom();
    ASSERT_EQ(dialogs_.count("info"), 1u);
    Json bom = stored();
    ASSERT_EQ(bom.size(), 1u);
    EXPECT_EQ(bom[0]["materials"][0]["qty"], 2.5);
    const std::string id = bom[0]["id"];
    EXPECT_EQ(child<QTableView>("list")->model()->rowCount(), 1);

    // Saving the same product and version again keeps the id.
    fill_form();
    tab_->save_bom();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]["id"], id);

    select_row(0);
    EXPECT_EQ(child<QLineEdit>("version")->text(), "1.0");
    // A refused save opens the dialog again with what was typed.
    int opened = 0;
    tab_->set_edit_dialog([&](const Json& record, const Json&, const std::optional<BomEdit>& typed)
                                  -> std::optional<BomEdit> {
        ++opened;
        if (typed) {
            // Starting from what was typed keeps the added Lepak line; the two stored materials
            // checked later depend on it.
            BomEdit again = *typed;
            again.qty = "1";
            return again;
        }
        // The first answer has quantity 0, so the save is refused and the dialog opens a second
        // time. No id is set here, yet the stored record must keep its own.
        BomEdit e{.product = "Box A", .sifra = "200001", .version = "1.1", .qty = "0", .lines = edit_lines(record)};
        e.lines.push_back({"Lepak", "0,5"});
        return e;
    });
    tab_->izmeni_bom();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(dialogs_.count("error"), 1u);
    bom = stored();
    EXPECT_EQ(bom[0]["version"], "1.1");
    EXPECT_EQ(bom[0]["id"], id);
    ASSERT_EQ(bom[0]["materials"].size(), 2u);

    select_row(0);
    tab_->delete_bom();
    EXPECT_TRUE(stored().empty());
    // Two saves from the form, one edit and one deletion make four; the refused edit adds neither
    // an info dialog nor a refresh.
    EXPECT_EQ(dialogs_.count("info"), 4u);
    EXPECT_EQ(refreshes_, 4);

    // The list is now empty and nothing can be selected, which gives a warning instead of another
    // deletion.
    tab_->delete_bom();
    EXPECT_EQ(dialogs_.count("warning"), 1u);
}

TEST_F(BomTabTest, AFailedSaveShowsTheFailureAndNoSuccess) {
    test::refuse_saves(DataSetId::bom);  // additions, updates and deletions of its rows
    fill_form();
    ::testing::internal::CaptureStdout();
    // Standard output is captured around the save so that anything printed about the failure stays
    // out of the test log.
    tab_->save_bom();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialogs_.count("info"), 0u);
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_TRUE(dialogs_.shown.back().text.contains("refused")) << dialogs_.shown.back().text.toStdString();
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(refreshes_, 0);
}

}  // namespace
}  // namespace vlx::production
