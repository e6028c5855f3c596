// The stock-overview page offscreen over the owner of the data sets: its
// three tables and summary, reports written from the figures of its last
// refresh into the report folders, and the folder opened through its seam.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QWidget>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "stock/pregled_zaliha_tab.h"
#include "stock/ui/pregled_zaliha_model.h"
#include "support/fake_dialogs.h"
#include "support/masterdata_builders.h"
#include "support/pdf_text.h"
#include "support/stock_builders.h"
#include "support/page_test.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "support/xlsx_reader.h"
#include "ui/notebook.h"

namespace vlx {
namespace {

using core::DataSetId;
using stock::PregledZalihaTab;
using test::EntrySpec;
using test::FakeDialogs;
using test::LotSpec;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
namespace rx = test::xlsx;

// A relative folder is resolved against the current directory, which is the test's own working
// folder. A folder that is not there gives an empty list, so a report that was never written shows
// up as a wrong size.
QStringList files_in(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

class PregledZalihaTabTest : public test::PageTest<PregledZalihaTab> {
protected:
    void SetUp() override {
        PageTest::SetUp();
        // The summary's figures come from these sets. Materials: 10 x 2.5 = 25, 4 x 1.25 = 5 and 1
        // x 3 = 3. The product adds 20 x 100 = 2000, so the total value is 2033 and the total
        // quantity is 10 + 4 + 1 + 20 = 35.
        Json zalihe = test::make_stock({EntrySpec("100001", {LotSpec(10, 2.5, "2024-01-01")}, 10.0, 2.5),
                                        EntrySpec("100002", {}, 4.0, 1.25)});
        // The stock map can hold this array beside its entries, so whoever walks the map has to
        // skip the key.
        zalihe["istorija"] = Json::array();
        // The entry carries no unit, which is what makes the "kom" expected in its row a default.
        zalihe["100003"] = Json{{"kolicina", 1.0}, {"cena", 3.0}};
        test::store_set(DataSetId::zalihe, zalihe);
        test::store_set(DataSetId::cenovnik, Json::array({test::make_item("100001", "Karton", 2.5)}));
        test::store_set(DataSetId::gotovi_proizvodi,
                        Json::array({{{"sifra_proizvoda", "500001"}, {"naziv", "Kutija A4"}, {"kolicina", 20.0},
                                      {"jedinica", "kom"}, {"cena", 100.0}, {"datum_kreiranja", "2024-05-02"}}}));
        const Json company{{"naziv", "Kartonaža Čačak d.o.o."}, {"adresa", "Glavna 1"}, {"pib", "101202303"},
                           {"maticni", "07654321"}, {"valuta", "EUR"}, {"jezik", "english"}};
        test::store_set(DataSetId::podaci_firme, company);
        // The source is process-wide state, so it holds its own copy of the record and is reset in
        // TearDown. It is set before the page opens because the page's texts depend on the
        // language.
        i18n::set_company_record_source([company] { return company; });
        open_page({.before_create = [this](PregledZalihaTab& tab) {
            // The opener reads opener_works_ at the moment of the call, so a test can make it fail
            // after the page is open.
            tab.set_folder_opener([this](const QString& folder) {
                opened_.push_back(folder);
                return opener_works_;
            });
        }});
    }
    void TearDown() override {
        // The page goes first, because its opener refers to this fixture and its texts to the
        // company source cleared next.
        close_page();
        i18n::set_company_record_source({});
        PageTest::TearDown();
    }

    std::vector<QString> opened_;
    bool opener_works_ = true;
};

TEST_F(PregledZalihaTabTest, ShowsTheThreeTablesAndTheSummary) {
    QAbstractItemModel* materials = tab_->materials_table()->model();
    QAbstractItemModel* price_list = tab_->price_list_table()->model();
    QAbstractItemModel* products = tab_->products_table()->model();
    // The testers check a model when they are built and again on its later signals. In Fatal mode
    // a broken model stops the run at once.
    QAbstractItemModelTester t1(materials, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(price_list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t3(products, QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(materials->rowCount(), 3) << "istorija is no material";
    EXPECT_EQ(materials->index(0, stock::MaterialKljuc).data().toString(), "100001");
    EXPECT_EQ(materials->index(0, stock::MaterialVrednost).data().toString(), "25.00");
    EXPECT_EQ(materials->index(2, stock::MaterialJedinica).data().toString(), "kom");
    // The user role gives the key of the entry behind the row, whatever the columns show.
    EXPECT_EQ(materials->index(2, 0).data(Qt::UserRole).toString(), "100003");
    EXPECT_EQ(materials->headerData(stock::MaterialKljuc, Qt::Horizontal).toString(), "Material");
    EXPECT_EQ(price_list->rowCount(), 1);
    EXPECT_EQ(price_list->headerData(stock::PriceSifra, Qt::Horizontal).toString(), "Product Code (6 digits)");
    ASSERT_EQ(products->rowCount(), 1);
    EXPECT_EQ(products->index(0, stock::ProductSifra).data().toString(), "500001");
    EXPECT_EQ(products->index(0, stock::ProductVrednost).data().toString(), "2000.00");

    EXPECT_EQ(tab_->summary_label()->text(),
              QString::fromUtf8("📦 TOTAL: 3 materials, 1 Price List, 1 products | Value: €2,033.00 | "
                                "Quantity: 35.00 pcs"));
    EXPECT_EQ(refreshes_, 0) << "the page never calls the refresh of all pages";
}

TEST_F(PregledZalihaTabTest, ReportsShowTheFiguresOfTheLastRefresh) {
    // Another page adds a material; the overview has not been refreshed since.
    Json zalihe = sets_->get(DataSetId::zalihe);
    // 1 x 1000 would raise the total from 2033 to 3033 and the count from 3 to 4, so a report that
    // read the set anew would differ clearly.
    zalihe["100009"] = Json{{"kolicina", 1.0}, {"cena", 1000.0}};
    ASSERT_TRUE(vlx::test::commit_set(*sets_, DataSetId::zalihe, zalihe).ok());

    tab_->izvezi_excel();
    ASSERT_EQ(dialogs_.count("info"), 1u) << (dialogs_.shown.empty() ? "" : dialogs_.shown[0].text.toStdString());
    EXPECT_EQ(dialogs_.shown[0].title, "Success");
    EXPECT_THAT(dialogs_.shown[0].text.toStdString(),
                StartsWith("Excel report has been created successfully!\n\n[FOLDER] File: excel_izvestaji/"));
    EXPECT_THAT(dialogs_.shown[0].text.toStdString(), HasSubstr("You can open the folder"));
    const QStringList books = files_in("excel_izvestaji");
    // A fatal check, because books[0] is read below.
    ASSERT_EQ(books.size(), 1);
    EXPECT_THAT(books[0].toStdString(), StartsWith("pregled_zaliha_"));
    {
        // The last index runs along a line of the sheet: the label stands at 0 and the total value
        // at 3. The inner block releases the workbook before the next report is made.
        const rx::WorkbookReader book(("excel_izvestaji/" + books[0]).toStdString());
        EXPECT_DOUBLE_EQ(book.cell(2, 3, 1).number, 3.0) << "three materials, as the screen shows";
        EXPECT_DOUBLE_EQ(book.cell(2, 4, 3).number, 2033.0);
        EXPECT_EQ(book.cell(2, 4, 0).text, "Total Value (EUR)");
    }

    tab_->stampaj_pdf();
    const QStringList pdfs = files_in("PDF_izvestaji");
    ASSERT_EQ(pdfs.size(), 1);
    // The Excel message is still shown[0], so the PDF message is the last one.
    EXPECT_THAT(dialogs_.shown.back().text.toStdString(),
                StartsWith("PDF report has been created successfully!\n\n[FOLDER] File: PDF_izvestaji/pregled_zaliha_"));
    const auto text = test::read_pdf_text("PDF_izvestaji/" + pdfs[0]);
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_THAT(text.all(), HasSubstr("Kartonaža Čačak d.o.o."));
    EXPECT_THAT(text.all(), HasSubstr("500001"));
    EXPECT_THAT(text.all(), Not(HasSubstr("100009")));

    // The added material reaches the page only now, which shows that the commit did store it.
    tab_->refresh_pregled_zaliha();
    EXPECT_EQ(tab_->materials_table()->model()->rowCount(), 4);
    EXPECT_EQ(tab_->overview().summary.materials, 4u);
}

TEST_F(PregledZalihaTabTest, FailedReportsShowTheErrorAndNoSuccess) {
    // A file where the report folder should be: the folder cannot be made.
    test::TempWorkdir* dir = workdir_.get();
    // A plain file of the same name stops the folder from being created, and this works whatever
    // rights the test runs with.
    dir->write("PDF_izvestaji", "x");
    dir->write("excel_izvestaji", "x");
    // The order of the two calls fixes which message is shown[0] and which is shown[1] below.
    tab_->stampaj_pdf();
    tab_->izvezi_excel();
    ASSERT_EQ(dialogs_.count("error"), 2u);
    EXPECT_EQ(dialogs_.count("info"), 0u);
    EXPECT_EQ(dialogs_.shown[0].title, "Error");
    EXPECT_THAT(dialogs_.shown[0].text.toStdString(), StartsWith("Error creating PDF: "));
    EXPECT_THAT(dialogs_.shown[1].text.toStdString(), StartsWith("Error creating Excel file: "));
}

TEST_F(PregledZalihaTabTest, OpensTheWorkingFolderWithBothReportFolders) {
    // No report has been made yet, so opening has to create both folders itself.
    tab_->otvori_folder();
    EXPECT_TRUE(QDir("PDF_izvestaji").exists());
    EXPECT_TRUE(QDir("excel_izvestaji").exists());
    ASSERT_EQ(opened_.size(), 1u);
    // The opener gets the folder that contains both report folders, and as an absolute path.
    EXPECT_EQ(opened_[0], QDir::currentPath());
    ASSERT_EQ(dialogs_.count("info"), 1u);
    EXPECT_EQ(dialogs_.shown[0].title, "Info");
    EXPECT_EQ(dialogs_.shown[0].text, "Reports folder has been opened");

    // The opener now returns false, which the page has to report as an error. The info message of
    // the first call stays in the list, hence back() below.
    opener_works_ = false;
    tab_->otvori_folder();
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_THAT(dialogs_.shown.back().text.toStdString(), StartsWith("Error opening folder: "));
}

}  // namespace
}  // namespace vlx
