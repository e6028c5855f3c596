// The finished-goods page offscreen with scripted dialogs: produce from a
// BOM, issue, edit and delete finished goods, open the analysis windows, and
// a failed save shows the failure with nothing stored or logged.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "production/gotovi_proizvodi_tab.h"
#include "production/ui/rows_model.h"
#include "support/fake_dialogs.h"
#include "support/stock_builders.h"
#include "support/page_test.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "support/masterdata_builders.h"

namespace vlx::production {
namespace {

using core::DataSetId;
using test::EntrySpec;
using test::LotSpec;

// Each test starts from the same small stock: 10 Karton in lots of 4 and 6 at 3.00, and 5 Lepak at
// 8.00, with a recipe of 2 Karton and 0.5 Lepak for one Box A. The quantities expected in the
// tests follow from these numbers, so changing the seed data means recalculating them.
class GotoviProizvodiTabTest : public vlx::test::PageTest<GotoviProizvodiTab> {
protected:
    // The data sets are saved before the page opens, so the page starts with them in place. A
    // failed ASSERT here also keeps the test body from running.
    void SetUp() override {
        PageTest::SetUp();
        Json cenovnik = Json::array({Json{
                {"sifra_proizvoda", "200001"}, {"naziv", "Box A"}, {"cena", 12.5}, {"tip_proizvoda", "Finished goods"}}});
        ASSERT_TRUE(core::save_set(DataSetId::cenovnik, cenovnik));
        Json z = test::make_stock(
                {EntrySpec("100001", {LotSpec(4, 3.0, "2024-01-01"), LotSpec(6, 3.0, "2024-02-01")}, std::nullopt,
                           3.0, "Karton"),
                 EntrySpec("100002", {LotSpec(5, 8.0, "2024-01-01")}, std::nullopt, 8.0, "Lepak")});
        ASSERT_TRUE(core::save_set(DataSetId::zalihe, z));
        Json bom = Json::array({Json{{"id", "b1"}, {"product", "Box A"}, {"sifra", "200001"}, {"version", "1.0"},
                                     {"qty", 1},
                                     {"materials", Json::array({Json{{"material", "Karton"}, {"qty", 2}},
                                                                Json{{"material", "Lepak"}, {"qty", 0.5}}})}}});
        ASSERT_TRUE(core::save_set(DataSetId::bom, bom));
        open_page({.with_root = false});
    }
    // Looks a widget up by its Qt object name and type. findChild gives nullptr when nothing
    // matches, so the names used here have to agree with those set on the page.
    template <class W>
    W* child(const char* name) {
        return tab_->page()->findChild<W*>(name);
    }
    // findText gives -1 for an absent text, which leaves the combo without a current item and
    // fails the check. The ASSERT ends only this helper; the calling test carries on.
    void pick(const char* combo, const QString& text) {
        auto* c = child<QComboBox>(combo);
        c->setCurrentIndex(c->findText(text));
        ASSERT_GE(c->currentIndex(), 0) << text.toStdString();
    }
    // Drives the form in the order the page is used: product, selection handler, quantity, then
    // the production itself. Callers read the outcome from status() and the stored sets.
    void produce(const char* kolicina) {
        pick("product", "Box A (200001)");
        tab_->on_product_selected();
        child<QLineEdit>("kolicina")->setText(kolicina);
        tab_->dodaj_gotov_proizvod();
    }
    void select_row(int row) {
        auto* t = child<QTableView>("products");
        // ClearAndSelect drops the earlier selection, so the page's actions find exactly this one
        // row.
        t->selectionModel()->select(t->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString status() { return child<QLabel>("status")->text(); }
};

TEST_F(GotoviProizvodiTabTest, ProduceIssueEditAndDelete) {
    // Attached while the table is still empty, so it also checks the model signals of the changes
    // below. Fatal mode aborts on a broken model contract, and the tab owns the tester as its
    // parent.
    new QAbstractItemModelTester(child<QTableView>("products")->model(),
                                 QAbstractItemModelTester::FailureReportingMode::Fatal, tab_.get());
    produce("3");
    ASSERT_TRUE(status().isEmpty()) << status().toStdString();
    Json g = stored(DataSetId::gotovi_proizvodi);
    ASSERT_EQ(g.size(), 1u);
    // The price was not typed in; it matches the price list entry for 200001.
    EXPECT_EQ(g[0]["cena"], 12.5);
    // Three boxes take 3 x 2 = 6 Karton: the whole lot of 4 and 2 from the next, leaving 4 of 10.
    EXPECT_EQ(stored(DataSetId::zalihe)["100001"]["kolicina"], 4.0);
    EXPECT_EQ(stored(DataSetId::logovi).size(), 3u);
    auto* table = child<QTableView>("products");
    ASSERT_EQ(table->model()->rowCount(), 1);
    // 2 x 3.00 (what remains of Karton) + 0.5 x 8.00.
    EXPECT_EQ(table->model()->index(0, GotoviProizvodiModel::vrednost_materijala).data().toString(), "10.00");
    // The first column carries the transaction id under UserRole, which ties a table row to its
    // stored record.
    EXPECT_EQ(table->model()->index(0, 0).data(Qt::UserRole).toString(), QString::fromStdString(g[0]["transaction_id"].get<std::string>()));

    pick("izlaz_proizvod", QString::fromStdString(g[0]["naziv"].get<std::string>()));
    child<QLineEdit>("izlaz_kolicina")->setText("1");
    child<QLineEdit>("izlaz_datum")->setText("2026-01-01");
    tab_->dodaj_izlaz_products();
    EXPECT_EQ(stored(DataSetId::gotovi_proizvodi)[0]["kolicina"], 2.0);

    select_row(0);
    auto* analysis = tab_->prikazi_fifo_analizu();
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->findChild<QTableView*>("fifo_rows")->model()->rowCount(), 1);
    analysis->close();
    auto* cost = tab_->kalkulisi_troskove();
    ASSERT_NE(cost, nullptr);
    // Two boxes are left after the issue, at 10.00 of material each.
    EXPECT_TRUE(cost->findChild<QPlainTextEdit*>("result")->toPlainText().contains("20.00"));
    cost->close();

    // The edit stays open while it refuses, then saves.
    int opened = 0;
    // The first answer has a price that is not a number and is refused; the second uses a decimal
    // comma and is accepted. The lambda holds opened by reference, so it must not be called after
    // this test ends.
    tab_->set_edit_dialog([&](const Json& record, const std::optional<EditForm>&) -> std::optional<EditForm> {
        ++opened;
        return EditForm{.naziv = record["naziv"].get<std::string>(),
                        .sifra = "200001",
                        .cena = opened == 1 ? "abc" : "12,5",
                        .kolicina = "2",
                        .jedinica = "pcs",
                        .opis = "note"};
    });
    select_row(0);
    tab_->izmeni_gotov_proizvod();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(stored(DataSetId::gotovi_proizvodi)[0]["opis"], "note");

    select_row(0);
    // The answer is queued before the deletion asks for confirmation.
    dialogs_.yes_no_answers.push_back(true);
    tab_->obrisi_gotov_proizvod();
    EXPECT_TRUE(stored(DataSetId::gotovi_proizvodi).empty());
    const Json z = stored(DataSetId::zalihe);
    // Only the two boxes still in stock give their material back: Karton 4 + 2 x 2 = 8, Lepak 3.5
    // + 2 x 0.5 = 4.5. What the issued box used stays consumed.
    EXPECT_EQ(z["100001"]["kolicina"], 8.0);
    EXPECT_EQ(z["100002"]["kolicina"], 4.5);
}

TEST_F(GotoviProizvodiTabTest, AFailedSaveShowsTheFailureAndStoresNothing) {
    test::refuse_saves(DataSetId::zalihe);  // additions, updates and deletions of its rows
    const Json before = stored(DataSetId::zalihe);
    ::testing::internal::CaptureStdout();
    // Three boxes are within the stock, so the failure comes from the refused save and not from a
    // shortage.
    produce("3");
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(status().contains("refused")) << status().toStdString();
    EXPECT_TRUE(stored(DataSetId::gotovi_proizvodi).empty()) << "none of the movement is stored";
    EXPECT_EQ(stored(DataSetId::zalihe), before);
    EXPECT_TRUE(stored(DataSetId::logovi).empty());
    // A production that was not stored must not trigger a refresh either.
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(GotoviProizvodiTabTest, ShortageIsReportedAndChangesNothing) {
    const Json before = stored(DataSetId::zalihe);
    // A hundred boxes would need 200 Karton and 50 Lepak, far above the 10 and 5 in stock.
    produce("100");
    EXPECT_FALSE(status().isEmpty());
    EXPECT_TRUE(stored(DataSetId::gotovi_proizvodi).empty());
    EXPECT_EQ(stored(DataSetId::zalihe), before);
}

}  // namespace
}  // namespace vlx::production
