// The FIFO report window opened from the stock page offscreen: the report of
// the selected row, its statistics and table, the workbook export, the text
// copy with its file fallback, and the refresh that stays with its product.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "stock/fifo_report_dialog.h"
#include "stock/ui/fifo_report_model.h"
#include "stock/ui/zalihe_model.h"
#include "stock/zalihe_tab.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/stock_builders.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"
#include "ui/notebook.h"

namespace vlx {
namespace {

using core::DataSetId;
using stock::FifoReportDialog;
using stock::ZaliheModel;
using stock::ZaliheTab;
using test::EntrySpec;
using test::LotSpec;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Works the stock page and its report window through their widgets and checks labels, table rows,
// status texts and files in the current folder. The fixture stores the data sets, loads two of
// them and builds the tab; a test then selects a row, opens the report by button or by
// show_advanced_fifo_report() and asks fifo_window() for the result. The log is stored but is not
// in the fixture's load list, and the refresh test changes it in the store.
Json log_entry(int id, const std::string& datum, const std::string& tip, const std::string& opis, Json detalji) {
    return Json{{"id", id},          {"datum_vreme", datum}, {"tip_operacije", tip},
                {"opis", opis},      {"detalji", detalji},   {"korisnik", "Sistem"}};
}

// Owns what the tab is given plain pointers to: the window, the dialogs, the sets and the
// notebook. They must outlive the tab, so TearDown resets the tab before the notebook and the
// sets.
class FifoReportDialogTest : public test::WorkdirTest {
protected:
    void SetUp() override {
        test::WorkdirTest::SetUp();
        test::store_set(DataSetId::cenovnik, Json::array({test::make_item("100001", "Karton 3/4", 2.5),
                                                          test::make_item("100002", "Traka", 1.0)}));
        test::store_set(DataSetId::zalihe,
                        test::make_stock({EntrySpec("100001", {LotSpec(5, 2.5, "2024-01-05")}, 3.0, 2.5, "Karton 3/4"),
                                          EntrySpec("100002", {LotSpec(1, 1.0, "2024-01-06")}, 1.0, 1.0, "Traka")}));
        // One receipt and one issue of the first material, as the stock page logs them.
        test::store_set(
                DataSetId::logovi,
                Json::array({log_entry(1, "2024-01-05 08:00:00", "Ulaz zalihe",
                                       "Dodat ulaz materijala: Karton 3/4 - 5.0 kom",
                                       {{"materijal", "Karton 3/4"}, {"kolicina", 5.0}, {"sifra_proizvoda", "100001"},
                                        {"transakcija_id", "MAT_1"}}),
                             log_entry(2, "2024-02-10 09:00:00", "Dodavanje", "Dodat izlaz zaliha: Karton 3/4",
                                       {{"transaction_id", "OUT_1"}, {"sifra_proizvoda", "100001"},
                                        {"materijal", "Karton 3/4"}, {"kolicina", 2.0}, {"tip", "IZLAZ"},
                                        {"datum", "2024-02-10"}, {"napomena", ""}, {"tab", "Zalihe"}})}));
        sets_ = std::make_unique<core::SetsOwner>();
        sets_->load({DataSetId::zalihe, DataSetId::cenovnik});
        ui::PageContext context;
        context.root = &window_;
        context.sets = sets_.get();
        context.fresh = sets_->fresh();
        tab_ = std::make_unique<ZaliheTab>(context);
        tab_->set_dialogs(&dialogs_);
        // Keeps the text even when it reports failure, so the fallback file can be compared with
        // what the clipboard was offered.
        tab_->set_clipboard([this](const QString& text) {
            copied_ = text;
            return clipboard_reachable_;
        });
        notebook_ = std::make_unique<ui::Notebook>();
        tab_->create_tab(notebook_.get());
    }
    void TearDown() override {
        // The report window is deleted while the tab that opened it still exists. fifo_window() is
        // null when the test opened none.
        if (FifoReportDialog* w = tab_->fifo_window()) delete w;
        tab_.reset();
        notebook_.reset();
        sets_.reset();
        test::WorkdirTest::TearDown();
    }

    // Selects the whole row through the selection model, replacing any earlier selection. FAIL()
    // only leaves this helper: the calling test is marked failed but runs on.
    void select(const QString& shown_code) {
        auto* model = tab_->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->text(r, ZaliheModel::Sifra) != shown_code) continue;
            tab_->table()->selectionModel()->select(model->index(r, 0), QItemSelectionModel::ClearAndSelect |
                                                                                 QItemSelectionModel::Rows);
            return;
        }
        FAIL() << "no row " << shown_code.toStdString();
    }
    QString status() const { return tab_->status_label()->text(); }
    // An object given to deleteLater() lives until the event loop handles it, and the tests run no
    // loop of their own; this delivers the pending deletions for all objects at once.
    static void delete_closed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget window_;
    test::FakeDialogs dialogs_;
    std::unique_ptr<ui::Notebook> notebook_;
    std::unique_ptr<core::SetsOwner> sets_;
    std::unique_ptr<ZaliheTab> tab_;
    QString copied_;
    bool clipboard_reachable_ = true;
};

TEST_F(FifoReportDialogTest, OneReceiptAndOneIssueShowInputsOneOutputsOne) {
    select("100001");
    QPushButton* fifo_button = nullptr;
    for (auto* b : tab_->page()->findChildren<QPushButton*>())
        if (b->text() == "FIFO Report") fifo_button = b;
    ASSERT_NE(fifo_button, nullptr) << "the stock page's button row has the report button";
    // click() calls directly connected slots before it returns, so the window can be asked for on
    // the next line.
    fifo_button->click();
    FifoReportDialog* window = tab_->fifo_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "FIFO Report - Karton 3/4");
    EXPECT_FALSE(window->isModal());
    const std::string stats = window->statistics_label()->text().toStdString();
    EXPECT_THAT(stats, HasSubstr("        Product Code: 100001\n"));
    EXPECT_THAT(stats, HasSubstr("        Total transactions: 2\n"));
    EXPECT_THAT(stats, HasSubstr("        Inputs: 1\n"));
    EXPECT_THAT(stats, HasSubstr("        Outputs: 1\n"));
    EXPECT_THAT(stats, HasSubstr("        First transaction: 2024-01-05 08:00:00\n"));
    EXPECT_THAT(stats, HasSubstr("        Last transaction: 2024-02-10 09:00:00\n"));

    // Checks the model against Qt's item model rules from here on; in Fatal mode a broken rule
    // ends the whole test program, not just this test.
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(window->model()->rowCount(), 2);
    EXPECT_EQ(window->model()->index(0, stock::FifoReportModel::Id).data().toString(), "2") << "newest first";
    // The receipt has no cena, so the text goes from the quantity straight to the ID.
    EXPECT_EQ(window->model()->index(1, stock::FifoReportModel::Detalji).data().toString(),
              "Quantity: 5.0 ID: MAT_1 ");
    EXPECT_EQ(window->model()->index(0, 0).data(Qt::UserRole).toString(), "2");
}

TEST_F(FifoReportDialogTest, NoRowOrNoEntriesOpenNoWindow) {
    tab_->show_advanced_fifo_report();
    EXPECT_EQ(tab_->fifo_window(), nullptr);
    EXPECT_EQ(status(), "Select FIFO report row");

    // 100002 is in stock, but neither its code nor Traka occurs in the log, so all three selection
    // rules find nothing.
    select("100002");
    tab_->show_advanced_fifo_report();
    EXPECT_EQ(tab_->fifo_window(), nullptr);
    EXPECT_EQ(status(), "No transactions in the logs for material: Traka");
}

TEST_F(FifoReportDialogTest, ExportWritesTheWorkbookBesideTheData) {
    select("100001");
    tab_->show_advanced_fifo_report();
    ASSERT_NE(tab_->fifo_window(), nullptr);
    tab_->fifo_window()->export_button()->click();
    // QDir() is the current folder, where the book is written. The name ends in a time stamp, so
    // it is matched by pattern.
    const QStringList books = QDir().entryList({"FIFO_Report_*.xlsx"}, QDir::Files);
    ASSERT_EQ(books.size(), 1);
    EXPECT_THAT(books[0].toStdString(), StartsWith("FIFO_Report_Karton 3_4_")) << "no folder from the name's \"/\"";
    EXPECT_EQ(status(), "FIFO Report successfully exported to " + books[0]);
    const test::xlsx::WorkbookReader book(books[0].toStdString());
    // Row 0 holds the headings; the issue, id 2, is newer and so comes in row 1, the receipt in
    // row 2.
    EXPECT_DOUBLE_EQ(book.cell(0, 1, 0).number, 2.0);
    EXPECT_EQ(book.cell(0, 2, 2).text, "Ulaz zalihe");
}

TEST_F(FifoReportDialogTest, CopyGoesToTheClipboardElseToAFile) {
    select("100001");
    tab_->show_advanced_fifo_report();
    ASSERT_NE(tab_->fifo_window(), nullptr);
    tab_->fifo_window()->copy_button()->click();
    EXPECT_EQ(status(), "FIFO Report copied to clipboard");
    EXPECT_THAT(copied_.toStdString(), StartsWith("FIFO Report for material: Karton 3/4\n"));
    // A copy that worked leaves no file behind; this also makes sure that the one file counted
    // below comes from the second click.
    EXPECT_TRUE(QDir().entryList({"FIFO_clipboard_*"}, QDir::Files).isEmpty());

    clipboard_reachable_ = false;
    tab_->fifo_window()->copy_button()->click();
    const QStringList files = QDir().entryList({"FIFO_clipboard_*.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(status(), "FIFO Report saved to file: " + files[0]);
    // copied_ was set again by the refused copy, so this compares the file with the very text the
    // clipboard turned down.
    EXPECT_EQ(workdir_->read(files[0].toStdString()), copied_.toStdString());
}

TEST_F(FifoReportDialogTest, RefreshStaysWithTheProductOfTheWindow) {
    select("100001");
    tab_->show_advanced_fifo_report();
    // QPointer turns null when the window is destroyed, so the old window can be tested after the
    // refresh; a plain pointer would dangle.
    QPointer<FifoReportDialog> first = tab_->fifo_window();
    ASSERT_TRUE(first);
    // A new entry meanwhile, and another row selected.
    Json log = core::load_set(DataSetId::logovi).data;
    // Added straight to the stored log, past the page, so the third row shows that the refresh
    // read it again. Its type Izmena is what makes Changes 1.
    log.push_back(log_entry(3, "2024-03-15 10:00:00", "Izmena", "Izmena količine",
                            {{"sifra_proizvoda", "100001"}, {"materijal", "Karton 3/4"}}));
    test::store_set(DataSetId::logovi, log);
    // The log has nothing for 100002, so a refresh that followed the selection would have no
    // entries to show.
    select("100002");

    first->refresh_button()->click();
    // Must come before the check on first, as the old window may still be waiting for its deferred
    // deletion.
    delete_closed();
    EXPECT_FALSE(first) << "the old window is gone";
    FifoReportDialog* second = tab_->fifo_window();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->materijal(), "Karton 3/4");
    EXPECT_EQ(second->model()->rowCount(), 3) << "the log is read afresh";
    EXPECT_THAT(second->statistics_label()->text().toStdString(), HasSubstr("Changes: 1"));
}

}  // namespace
}  // namespace vlx
