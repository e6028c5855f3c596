// The statistics page offscreen over a store in a fresh working folder, with
// scripted dialogs: the report and its error text, the detailed analysis
// (over what another workstation stored too),
// exports of what the panel holds (typed text included), and the three
// report windows with their fixed results.
#include "finance/statistika_tab.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "support/fake_dialogs.h"
#include "support/pdf_text.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/page.h"

namespace vlx::finance {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using core::DataSetId;

// Runs the real page over sets stored in the test's working folder. A test seeds the sets, calls
// open() to build the page, then acts through buttons or direct calls and reads back the panel
// text and the recorded dialogs.
class StatistikaTabTest : public test::WorkdirTest {
protected:
    // Writes straight to the store, past the owner that the page reads through, so a later seed
    // shows up only once the page reads again. The assertion leaves this helper alone; the calling
    // test goes on.
    void seed(DataSetId id, Json value) { ASSERT_TRUE(core::save_set(id, value).ok()); }
    // Through the fixture's owner of the sets unless the test gives one.
    void open(core::SetsOwner* sets = nullptr) {
        core::SetsOwner& owner = sets ? *sets : sets_;
        ui::PageContext context;
        context.root = &window_;
        context.sets = &owner;
        // Taken from the same owner as the sets, so both refer to one state even when a test
        // passes its own owner.
        context.fresh = owner.fresh();
        // Counts the page's requests to refresh the whole window, so a test can show that none
        // were made.
        context.refresh_all = [this] { ++refreshes_; };
        tab_ = std::make_unique<StatistikaTab>(context);
        // The scripted dialogs and the reports folder are put in place before the page is built,
        // so nothing done while building can open a real dialog or write outside the working
        // folder.
        tab_->set_dialogs(&dialogs_);
        tab_->set_reports_base(workdir_->path());
        tab_->create_tab(&notebook_);
    }
    std::string panel() const { return tab_->panel_text().toStdString(); }
    // Finds the button by object name, so renaming one in the page breaks these tests. A missing
    // button ends only this helper, with a failure recorded.
    void click(const char* name) {
        auto* button = tab_->page()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // A missing label yields a marker text, so the comparison fails with a readable message
    // instead of dereferencing null.
    static QString label_text(QWidget* window, const char* name) {
        auto* label = window->findChild<QLabel*>(name);
        return label ? label->text() : QString("<no label>");
    }

    QWidget window_;
    ui::Notebook notebook_;
    test::FakeDialogs dialogs_;
    // The window's owner of the sets, which the page reads through.
    core::SetsOwner sets_;
    // Declared after the window, notebook, dialogs and owner, and so destroyed before them: the
    // page holds pointers to these.
    std::unique_ptr<StatistikaTab> tab_;
    int refreshes_ = 0;
};

TEST_F(StatistikaTabTest, RefreshShowsTheReportOverTheStoredSets) {
    seed(DataSetId::finansije, Json::array({Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 1000}, {"status", "Collected"}},
                                            Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 200}, {"status", "Not Collected"}}}));
    seed(DataSetId::zalihe, Json{{"000001", {{"kolicina", 1234.5}, {"cena", 2}}}});
    // Building the page is enough to fill the panel; the first checks need no click.
    open();
    EXPECT_EQ(tab_->refresh_steps().front().name, "refresh_statistike");
    EXPECT_THAT(panel(), HasSubstr("=== Velmora | "));
    EXPECT_THAT(panel(), HasSubstr("• Collected: RSD 1,000.00 (83.3%)"));
    EXPECT_THAT(panel(), HasSubstr("• Total quantity: 1234.50"));

    // Every refresh reads again.
    seed(DataSetId::bankovni_racuni, Json::array({Json{{"stanje", 1000}}, Json{{"stanje", 50}}}));
    // The bank accounts were stored after the page opened, so 1,000 + 50 = 1,050 can appear only
    // if the click reads the store again.
    click("osvezi_statistike");
    EXPECT_THAT(panel(), HasSubstr("• Total balance: RSD 1,050.00"));

    // Replaces the valid stock with a null quantity; the next refresh must put the error text in
    // place of the earlier figures.
    seed(DataSetId::zalihe, Json{{"000123", {{"kolicina", nullptr}, {"cena", 2}}}});
    tab_->refresh_statistike();
    EXPECT_EQ(panel().rfind("Error loading statistics: ", 0), 0U) << panel();
    EXPECT_EQ(dialogs_.shown.size(), 0U) << "refresh failures stay in the panel";
    // Neither the button nor the direct call asks for a refresh of the whole window.
    EXPECT_EQ(refreshes_, 0);
}

TEST_F(StatistikaTabTest, DetailedAnalysisReplacesTheReportUntilTheNextRefresh) {
    seed(DataSetId::work_orders, Json::array({Json{{"status", "Planned"}, {"production_qty", 100}},
                                              Json{{"status", "Completed"}, {"production_qty", 50}}}));
    open();
    click("detaljne_statistike");
    // The heading must be at position 0, which shows that the analysis replaces the report and
    // isn't appended to it.
    EXPECT_EQ(panel().rfind("=== DETAILED FINANCIAL ANALYSIS ===", 0), 0U);
    EXPECT_THAT(panel(), HasSubstr("• Total production quantity: 150"));
    EXPECT_THAT(panel(), HasSubstr("• Production efficiency: 33.3%"));
    // A plain refresh brings back the report, which has no production section although the work
    // orders are still stored.
    tab_->refresh_statistike();
    EXPECT_THAT(panel(), Not(HasSubstr("PRODUCTION ANALYSIS")));
}

TEST_F(StatistikaTabTest, ExportsTakeWhatThePanelHolds) {
    open();
    // The typed line exists only in the text widget, so finding it in the PDF proves that the
    // export takes the panel's text and doesn't calculate the report anew.
    tab_->statistika_text()->setPlainText("Typed & <kept>\n\n" + tab_->panel_text());

    // A null string stands for a cancelled file dialog.
    dialogs_.save_file_answers.push_back(QString());
    tab_->export_statistika_pdf();
    EXPECT_TRUE(dialogs_.shown.empty()) << "a cancelled dialog is silent";

    const QString pdf = QDir(workdir_->path()).filePath("stats");  // no extension typed
    dialogs_.save_file_answers.push_back(pdf);
    tab_->export_statistika_pdf();
    ASSERT_EQ(dialogs_.count("info"), 1U);
    EXPECT_EQ(dialogs_.shown.back().title, i18n::prevod("uspeh"));
    // The answer had no extension, so the file is looked for under the name with ".pdf" added.
    const auto text = test::read_pdf_text(pdf + ".pdf");
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_THAT(text.all(), HasSubstr("Typed & <kept>"));
    EXPECT_THAT(text.all(), HasSubstr("SYSTEM STATISTICS"));

    dialogs_.save_file_answers.push_back(QDir(workdir_->path()).filePath("stats.xlsx"));
    tab_->export_statistika_excel();
    // The recorded dialogs add up over the test: one success from the PDF and one from the
    // workbook.
    EXPECT_EQ(dialogs_.count("info"), 2U);
    EXPECT_TRUE(QFileInfo::exists(QDir(workdir_->path()).filePath("stats.xlsx")));

    // The folder doesn't exist, so writing fails, and the user must see an error dialog.
    dialogs_.save_file_answers.push_back(QDir(workdir_->path()).filePath("no/such/folder/s.xlsx"));
    tab_->export_statistika_excel();
    ASSERT_EQ(dialogs_.count("error"), 1U);
    EXPECT_EQ(dialogs_.shown.back().title, i18n::prevod("greska"));
}

TEST_F(StatistikaTabTest, ReportWindowsShowTheFixedResults) {
    open();
    QWidget* overview = tab_->show_system_overview_report();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isWindow());
    auto* tabs = overview->findChild<QTabWidget*>("report_tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 7);
    const QString status = tabs->widget(0)->findChild<QLabel*>("report_lines")->text();
    // The label text begins with a line break and eight blanks, which belong to the expected text;
    // trimming it in the page would break this check.
    EXPECT_TRUE(status.startsWith("\n        [LIST] Total materials: 0")) << status.toStdString();
    EXPECT_TRUE(status.contains("[MONEY] Total inventory value: RSD 0.00"));
    // The export button in this window only tells the user that PDF export isn't available.
    overview->findChild<QPushButton*>("export_pdf")->click();
    ASSERT_EQ(dialogs_.count("info"), 1U);
    EXPECT_EQ(dialogs_.shown.back().text, i18n::prevod("pdf_export_nije_dostupan"));

    // The material chain: cancelled ends it; any name shows the error text in red.
    EXPECT_EQ(tab_->show_material_chain_report(), nullptr);
    // No material was seeded, yet the name still gets a window: the heading repeats it and the
    // error label takes the place of the tabs.
    dialogs_.text_answers.push_back(QString("Karton"));
    QWidget* chain = tab_->show_material_chain_report();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(label_text(chain, "greska"), i18n::prevod("materijal_nije_pronadjen"));
    EXPECT_THAT(chain->findChild<QLabel*>("greska")->styleSheet().toStdString(), HasSubstr("red"));
    EXPECT_EQ(chain->findChild<QTabWidget*>(), nullptr);
    EXPECT_TRUE(label_text(chain, "heading").endsWith(": Karton"));

    // The financial report with both prompts cancelled.
    const std::size_t asked_before = dialogs_.count("text");
    // No scripted answers are left, so both date prompts count as cancelled. Unlike the material
    // chain, that doesn't end the report: the missing dates show as "Start" and "End".
    QWidget* financial = tab_->show_financial_report();
    ASSERT_NE(financial, nullptr);
    // Compared with the earlier count, since the material chain prompts above are already included
    // in it.
    EXPECT_EQ(dialogs_.count("text"), asked_before + 2) << "the second prompt is asked after a cancelled first";
    EXPECT_EQ(label_text(financial, "period"), i18n::prevod("period") + ": Start - End");
    // The export makes the reports folder under the base given in open() but leaves it empty; the
    // message names the path relative to that base.
    financial->findChild<QPushButton*>("export_pdf")->click();
    const QDir reports(QDir(workdir_->path()).filePath("reports"));
    EXPECT_TRUE(reports.exists());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(dialogs_.shown.back().text.startsWith(i18n::prevod("pdf_export_nije_dostupan") + ": reports"));
    EXPECT_EQ(dialogs_.shown.back().title, i18n::prevod("info"));
}

TEST_F(StatistikaTabTest, DetailedStatisticsShowWhatAnotherWorkstationStored) {
    // An owner local to the test, loaded before the other one commits, plays the workstation whose
    // view has become outdated.
    core::SetsOwner sets;
    sets.load();
    open(&sets);
    click("detaljne_statistike");
    // Showing no production section first proves that the later one comes from the other owner's
    // change.
    EXPECT_THAT(panel(), Not(HasSubstr("PRODUCTION ANALYSIS")));

    // Another workstation, open since before, books an income and a work order.
    core::SetsOwner other;
    other.load();
    ASSERT_TRUE(commit(other, [](const core::LoadedSets&) -> core::Result<core::Change> {
        core::Change change;
        // Both sets go into one change, so the income and the work order are committed together.
        change.set(DataSetId::finansije,
                   Json::array({Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 1000}, {"status", "Collected"}}}))
                .set(DataSetId::work_orders, Json::array({Json{{"status", "Completed"}, {"production_qty", 40}}}));
        return change;
    }));
    // The test doesn't load the first owner again, so the click itself has to bring in what the
    // other owner stored. The quantity of 40 comes from the single completed order.
    click("detaljne_statistike");
    EXPECT_THAT(panel(), HasSubstr("RSD 1,000.00"));
    EXPECT_THAT(panel(), HasSubstr("PRODUCTION ANALYSIS"));
    EXPECT_THAT(panel(), HasSubstr("• Total production quantity: 40"));
}

}  // namespace
}  // namespace vlx::finance
