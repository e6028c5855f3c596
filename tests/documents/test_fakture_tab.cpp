// The pro-forma invoices page over a stored working folder: composing and
// creating, a restore behind the page kept by the next creation, a failed
// save shown as an error with the list back to what is stored, the list's
// totals and search, and printing into "PDF_izvestaji".
#include "documents/fakture_tab.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/page_test.h"
#include "ui/notebook.h"

namespace vlx::documents {
namespace {

using ::testing::HasSubstr;

// Every later write of the set's rows is refused by the database.
void refuse_writes(core::DataSetId id) {
    // Triggers live in the database file, so they still hold for the page's own connection after
    // this one closes. RAISE(ABORT) undoes the statement and passes "disk full" on as its error
    // text, which the test looks for in the dialog. The trigger names are fixed, so a second call
    // on the same database would fail; an UPDATE is not refused.
    SQLite::Database db(core::storage().path(), SQLite::OPEN_READWRITE);
    for (const std::string op : {"INSERT", "DELETE"})
        db.exec("CREATE TRIGGER refuse_" + op + " BEFORE " + op + " ON " + test::quoted_table(id) +
                " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

// Each test starts with one customer, one priced product and one invoice in the store, and the
// page already open over them.
class FaktureTabTest : public test::PageTest<FaktureTab> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        Json kupci = Json::parse(R"([{"naziv": "Alfa"}])");
        Json cenovnik = Json::parse(R"([{"sifra_proizvoda": "200001", "naziv": "Kutija", "cena": 100,
            "jedinica": "kom", "tip_proizvoda": "Gotov proizvod"}])");
        // The lines are stored as a string holding JSON, not as an array, and the page must read
        // them all the same. The stored total of 999 disagrees with 2 x 3.5 = 7 so that the list
        // shows which of the two it uses.
        Json fakture = Json::parse(R"([{"broj": "FAK-001", "kupac": "Beta", "datum": "2024-01-01",
            "ukupna_vrednost": 999, "stavke": "[{\"kolicina\": 2, \"cena\": 3.5}]"}])");
        ASSERT_TRUE(core::save_set(core::DataSetId::kupci, kupci).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::cenovnik, cenovnik).ok());
        ASSERT_TRUE(core::save_set(core::DataSetId::fakture, fakture).ok());
        // Opened last, because the page draws its list and proposes the next number from what is
        // stored at that moment.
        open_page();
    }
    // Leaves a draft with one line, 3 of Kutija, and the given customer. The product handler is
    // called by hand because setCurrentText does not emit the combo box's activated signal. No
    // price is typed, so adding the line relies on the price from the list.
    void compose(const QString& kupac) {
        tab_->proizvod_combo()->setCurrentText("Kutija (200001)");
        tab_->on_product_selected();
        tab_->kolicina_entry()->setText("3");
        tab_->dodaj_stavku_fakture();
        tab_->kupac_combo()->setCurrentText(kupac);
    }
    QString cell(int row, int column) const {
        return tab_->fakture_model()->index(row, column).data().toString();
    }
};

TEST_F(FaktureTabTest, ComposesCreatesAndPrints) {
    // Declared first so that it watches the model through the creation, the search and the
    // clearing of the search below.
    QAbstractItemModelTester tester(tab_->fakture_model());
    // The next number after the stored FAK-001.
    EXPECT_EQ(tab_->broj_entry()->text(), "FAK-002");
    EXPECT_EQ(cell(0, 4), "7.00") << "the total comes from the lines, not the stored 999";

    compose("Alfa");
    EXPECT_EQ(tab_->cena_entry()->text(), "");
    ASSERT_EQ(tab_->stavke().size(), 1u);
    EXPECT_EQ(tab_->stavke()[0]["cena"], 100.0) << "the price-list price filled in";
    tab_->kreiraj_fakturu();
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("FAK-002"));
    const Json fakture = stored(core::DataSetId::fakture);
    ASSERT_EQ(fakture.size(), 2u);
    EXPECT_EQ(fakture[1]["kupac"], "Alfa");
    // Three pieces at the price-list price of 100.
    EXPECT_DOUBLE_EQ(fakture[1]["ukupna_vrednost"].get<double>(), 300.0);
    // A successful creation readies the page for the next invoice: the number moves on and the
    // lines are emptied.
    EXPECT_EQ(tab_->broj_entry()->text(), "FAK-003");
    EXPECT_TRUE(tab_->stavke().empty());
    EXPECT_EQ(refreshes_, 0) << "creation does not call the refresh callback";

    // "ALF" finds "Alfa", so the search ignores case; the invoice for Beta is filtered out.
    tab_->search_entry()->setText("ALF");
    ASSERT_EQ(tab_->fakture_model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "FAK-002");
    // Cleared before the selection, since the filtered list has a single row and row 1 would not
    // exist.
    tab_->search_entry()->clear();

    tab_->fakture_tree()->selectionModel()->select(tab_->fakture_model()->index(1, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tab_->stampaj_fakturu();
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("PDF_izvestaji/profaktura_FAK-002_"));
    bool open_called = false;
    // Replaces the action that opens the folder, so the test starts no file manager. The
    // assignment both records the call and returns true as the result.
    tab_->set_open_folder([&](const QString&) { return open_called = true; });
    tab_->otvori_pdf_folder();
    EXPECT_TRUE(open_called);
}

// The invoice being composed keeps its lines for the customer they were
// entered under, as the delivery notes do.
TEST_F(FaktureTabTest, TheDraftTellsOfAChangedCustomerAndIsEmptiedWhenTheDataAreReplaced) {
    // The customer is chosen before the line is added, so the line is entered under Alfa.
    // compose() then sets the same name again, which is no change.
    tab_->kupac_combo()->setCurrentText("Alfa");
    compose("Alfa");
    ASSERT_EQ(tab_->stavke().size(), 1u);
    QLineEdit* typed = tab_->kupac_combo()->lineEdit();
    typed->selectAll();
    // The selected text is replaced key by key, as a user would do it, and the message ends up
    // naming the full new customer.
    QTest::keyClicks(typed, "Beta");
    EXPECT_THAT(tab_->status_label()->text().toStdString(), HasSubstr("'Beta'"));
    EXPECT_THAT(tab_->status_label()->styleSheet().toStdString(), HasSubstr("orange"));

    // The draft's lines and customer belong to data that are gone, so both are emptied. Creating
    // afterwards with just a customer filled in ends in an error, which shows the old lines do not
    // come back with the refresh.
    tab_->data_replaced();
    EXPECT_TRUE(tab_->stavke().empty());
    EXPECT_TRUE(tab_->kupac_combo()->currentText().isEmpty());
    tab_->refresh_fakture();
    tab_->kupac_combo()->setCurrentText("Beta");
    tab_->kreiraj_fakturu();
    EXPECT_EQ(dialogs_.shown.back().kind, "error");
    EXPECT_EQ(stored(core::DataSetId::fakture).size(), 1u) << "only the invoice stored before";
}

TEST_F(FaktureTabTest, ARestoreBehindThePageIsKeptByTheNextCreation) {
    Json restored = Json::parse(R"([{"broj": "FAK-001", "kupac": "R1"}, {"broj": "FAK-002", "kupac": "R2"},
        {"broj": "FAK-003", "kupac": "R3"}])");
    // Written straight to the store while the page is open, so the page still holds its old list
    // and the number proposed from it.
    ASSERT_TRUE(core::save_set(core::DataSetId::fakture, restored).ok());
    compose("Alfa");
    tab_->kreiraj_fakturu();
    // The page proposed FAK-002 from the list it had drawn; the restored list
    // holds it, so the creation is refused and nothing is lost.
    EXPECT_EQ(dialogs_.count("error"), 1);
    EXPECT_EQ(stored(core::DataSetId::fakture), restored);
    EXPECT_EQ(tab_->fakture_model()->rowCount(), 3) << "the list shows the restored set";

    // A new number is all that is typed: the refused creation has kept the customer and the lines.
    // The new invoice is then added after the three restored ones, which stay in order.
    tab_->broj_entry()->setText("FAK-004");
    tab_->kreiraj_fakturu();
    const Json fakture = stored(core::DataSetId::fakture);
    ASSERT_EQ(fakture.size(), 4u);
    EXPECT_EQ(fakture[2]["kupac"], "R3");
    EXPECT_EQ(fakture[3]["broj"], "FAK-004");
}

TEST_F(FaktureTabTest, AFailedSaveIsShownAndTheListGoesBackToWhatIsStored) {
    // Set after the fixture has stored its rows and before the page writes anything.
    refuse_writes(core::DataSetId::fakture);
    compose("Alfa");
    tab_->kreiraj_fakturu();
    EXPECT_EQ(dialogs_.count("error"), 1);
    // The database's own error text has to reach the user.
    EXPECT_THAT(dialogs_.shown.back().text.toStdString(), HasSubstr("disk full"));
    EXPECT_TRUE(tab_->status_label()->text().isEmpty()) << "no success label";
    EXPECT_EQ(tab_->fakture_model()->rowCount(), 1);
    EXPECT_EQ(tab_->stavke().size(), 1u) << "the composed lines stay for another try";
    EXPECT_TRUE(stored(core::DataSetId::logovi).empty());

    tab_->fakture_tree()->selectionModel()->select(tab_->fakture_model()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Deletion fails under the same triggers. The invoice must stay in the list as well as in the
    // store, and the error count goes from one to two.
    tab_->obrisi_fakturu();
    EXPECT_EQ(dialogs_.count("error"), 2);
    EXPECT_EQ(tab_->fakture_model()->rowCount(), 1);
    EXPECT_EQ(stored(core::DataSetId::fakture).size(), 1u);
}

}  // namespace
}  // namespace vlx::documents
