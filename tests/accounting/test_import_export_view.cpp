// The Import/Export sub-tab offscreen over a test's own store, with
// scripted dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <variant>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include "accounting/accounting_core.h"
#include "accounting/accounting_numbers.h"
#include "accounting/accounting_tab.h"
#include "accounting/dashboard_reports.h"
#include "accounting/imported_analysis.h"
#include "accounting/ui/chart_view.h"
#include "accounting/ui/dashboard_view.h"
#include "accounting/ui/import_export_view.h"
#include "accounting/ui/settings_view.h"
#include "accounting/ui/statements_view.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "core/xlsx_writer.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/fake_dialogs.h"
#include "support/pdf_text.h"
#include "support/raw_xlsx.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/rows_model.h"
#include "ui/progress_dialog.h"

using namespace vlx::accounting;
using vlx::Json;
using vlx::core::DataSetId;
using vlx::test::FakeDialogs;

namespace {

// Runs the Import/Export sub-tab through whole user actions: backup, clearing, restore, workbook
// and PDF exports, imports and the analysis window. The fixture stores a two-account chart and a
// two-line journal, builds the accounting page over them and picks the sub-tab out of its
// notebook. Tests queue the answers a dialog will give, call the view or click a button, and then
// compare the files, the stored sets, the page's own copy of the data and the dialogs shown. Long
// jobs are watched through an observer shared by the whole program, which has to be removed again
// after use.
Json chart() {
    return {{"2410", {{"broj", "2410"}, {"naziv", "Tekući račun"}, {"klasa", "ASSETS"}, {"podklasa", "Banka"}}},
            {"6000", {{"broj", "6000"}, {"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"podklasa", "Prihodi"}}}};
}

// A balanced pair: 100 debited to 2410 and 100 credited to 6000. The lines differ on
// purpose-relevant fields: the first has a period and an empty cost center, the second a cost
// center and no period key at all.
Json journal() {
    return {{"TXN_1", {{"transaction_id", "TXN_1"}, {"datum", "2024-03-01"}, {"konto", "2410"}, {"duguje", 100.0},
                       {"potrazuje", 0.0}, {"period", "2024"}, {"cost_center", ""}}},
            {"TXN_2", {{"transaction_id", "TXN_2"}, {"datum", "2024-03-01"}, {"konto", "6000"}, {"duguje", 0.0},
                       {"potrazuje", 100.0}, {"cost_center", "Prodaja"}}}};
}

class ImportExportViewTest : public vlx::test::WorkdirTest {
protected:
    // The base SetUp runs first because path() needs its work directory. The two sets are stored
    // before the page is created, so the page starts out with books.
    void SetUp() override {
        vlx::test::WorkdirTest::SetUp();
        store_.put(DataSetId::accounting_kontni_okvir, chart());
        store_.put(DataSetId::accounting_knjizenja, journal());
        tab_ = std::make_unique<AccountingTab>(vlx::ui::PageContext{.root = &window_, .sets = &sets_, .fresh = sets_.fresh()});
        tab_->set_dialogs(&dialogs_);
        tab_->create_tab(&notebook_);
        const int index = 5;
        // The sub-tab is taken by position, and its title is checked first, so a changed tab order
        // fails here with a readable text and not at the cast below.
        ASSERT_EQ(tab_->notebook()->tabText(index).toStdString(), AccountingTab::IMPORT_EXPORT);
        view_ = dynamic_cast<ImportExportView*>(tab_->notebook()->widget(index));
        ASSERT_NE(view_, nullptr);
        // Dialogs raised while the page was built are dropped, so the counts in the tests start
        // from zero.
        dialogs_.shown.clear();
    }
    QString path(const char* name) const { return QString::fromStdString(workdir_->file(name)); }
    // Puts the set in the store and lets the page read it.
    void hold(DataSetId id, Json value) {
        // Storing alone does not change what the page has already read; the reload brings its copy
        // in line with the store.
        store_.put(id, std::move(value));
        ASSERT_TRUE(tab_->data().load_accounting_data());
    }

    vlx::test::StoredBooks store_;
    FakeDialogs dialogs_;
    QWidget window_;
    vlx::ui::Notebook notebook_{&window_};
    // The window's owner of the sets, which the page reads through.
    vlx::core::SetsOwner sets_;
    // Members are destroyed in reverse order, so the page goes before the dialogs, the window, the
    // notebook and the sets whose addresses it was given. view_ is a plain pointer into the page
    // and owns nothing.
    std::unique_ptr<AccountingTab> tab_;
    ImportExportView* view_ = nullptr;
};

TEST_F(ImportExportViewTest, FourInnerTabsKeepTheirBracketedTitles) {
    ASSERT_EQ(view_->inner()->count(), 4);
    EXPECT_TRUE(view_->inner()->tabText(0).startsWith(QStringLiteral("[NOTE] ")));
    EXPECT_TRUE(view_->inner()->tabText(1).startsWith(QStringLiteral("[LIST] ")));
    EXPECT_TRUE(view_->inner()->tabText(2).startsWith(QStringLiteral("[DATA] ")));
    EXPECT_TRUE(view_->inner()->tabText(3).startsWith(QStringLiteral("[SAVE] ")));
}

TEST_F(ImportExportViewTest, BackupClearAndRestoreGiveBackTheBooks) {
    // Both sets are copied by value here, so clearing the store cannot change what the restored
    // books are compared with.
    const Json before_journal = store_.stored(DataSetId::accounting_knjizenja);
    const Json before_chart = store_.stored(DataSetId::accounting_kontni_okvir);

    // The ".db" is added to a name typed without it.
    dialogs_.save_file_answers.push_back(path("books"));
    view_->create_accounting_backup();
    // The streamed text is evaluated only when the assertion fails, so back() is not called on an
    // empty list when no dialog was shown.
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();

    // Clearing asks for confirmation and takes this answer; without a queued one it counts as
    // "no".
    dialogs_.yes_no_answers.push_back(true);
    view_->clear_accounting_data();
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();
    EXPECT_TRUE(store_.stored(DataSetId::accounting_knjizenja).empty());
    EXPECT_TRUE(store_.stored(DataSetId::accounting_kontni_okvir).empty());

    // The file is opened by its full name, which also proves that the extension was added on
    // writing.
    dialogs_.open_file_answers.push_back(path("books.db"));
    view_->restore_accounting_backup();
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), before_journal);
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), before_chart);
    // The page's copy has to follow the store; otherwise the user would still see empty books
    // after a restore.
    EXPECT_EQ(tab_->data().knjizenja_data(), before_journal);
    EXPECT_EQ(dialogs_.shown.back().kind, "info");
}

// A long backup shows a dialog named after it that counts the entries
// written; while it runs the sub-tab takes no second click, and its cancel
// leaves no file and says so, once.
TEST_F(ImportExportViewTest, TheBackupShowsItsProgressAndItsCancelLeavesNoFile) {
    // The journal is made long enough for the backup to report progress before it ends: its first
    // report comes at 500 entries. With 1200 lines and the 2 accounts of the chart the dialog
    // counts to 1202.
    Json lines = Json::object();
    for (int i = 0; i < 1200; ++i)
        lines["T" + std::to_string(i)] = {
                {"datum", "2024-03-01"}, {"konto", "2410"}, {"duguje", 1.0}, {"potrazuje", 0.0}};
    hold(DataSetId::accounting_knjizenja, lines);
    struct Seen {
        QString title;
        int maximum = 0;
        int value = 0;
        bool cancellable = false;
        bool view_enabled = true;
        int steps = 0;
    } seen;
    // The observer holds references to locals of this test and stays installed until replaced, so
    // it is removed right after the backup, before the checks begin.
    vlx::ui::WorkProgress::set_observer([&](QProgressDialog& dialog) {
        seen.title = dialog.windowTitle();
        seen.maximum = dialog.maximum();
        seen.value = dialog.value();
        // The cancel button is a child of the dialog, so finding no button would mean the user has
        // no way to stop.
        seen.cancellable = dialog.findChild<QPushButton*>() != nullptr;
        seen.view_enabled = view_->isEnabled();
        ++seen.steps;
        // Cancelling from inside the observer acts as a user who stops at the first report. The
        // values above are read first, as they stood before the cancel.
        dialog.cancel();
    });
    dialogs_.save_file_answers.push_back(path("books.db"));
    view_->create_accounting_backup();
    vlx::ui::WorkProgress::set_observer({});

    EXPECT_EQ(seen.title, vlx::i18n::prevod("napredak_backup_racunovodstva"));
    EXPECT_EQ(seen.maximum, 1200 + 2) << "the lines and the accounts";
    // 500 of the 1202 entries had been counted when the first report came, so the cancel lands in
    // the middle of the work.
    EXPECT_EQ(seen.value, 500);
    EXPECT_TRUE(seen.cancellable);
    EXPECT_FALSE(seen.view_enabled);
    EXPECT_EQ(seen.steps, 1) << "the first step after the cancel stops the backup";
    // The view was disabled during the run and must be usable again after a cancel, not just after
    // a completed backup.
    EXPECT_TRUE(view_->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(path("books.db")));
    // Exactly one dialog: the cancel is reported as information, with no success message or error
    // beside it.
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown.front().kind, "info");
    EXPECT_EQ(dialogs_.shown.front().text, "The accounting backup was cancelled; no file was written");
}

// The PDF's writer, its fonts and the report's rows are set up before its
// first page can tell anything: the dialog is up before that, with nothing
// laid out yet, and steps on to the end. A cancel leaves no file and says
// so, once.
TEST_F(ImportExportViewTest, TheJournalPdfShowsItsDialogBeforeItsFirstPageAndSaysItsCancelOnce) {
    struct Step {
        bool shown = false;
        int value = 0, maximum = 0;
    };
    // Each report is recorded in order, so the first and last state of the dialog can be checked
    // without fixing how many steps lie between.
    std::vector<Step> steps;
    vlx::ui::WorkProgress::set_observer([&](QProgressDialog& dialog) {
        steps.push_back({dialog.isVisible(), dialog.value(), dialog.maximum()});
    });
    dialogs_.save_file_answers.push_back(path("journal.pdf"));
    view_->export_knjizenja_pdf();
    vlx::ui::WorkProgress::set_observer({});
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();
    // front() and back() below need at least one recorded step.
    ASSERT_FALSE(steps.empty());
    EXPECT_TRUE(steps.front().shown) << "up before anything was made or laid out";
    EXPECT_EQ(steps.front().value, 0);
    // The end is compared with the dialog's own maximum, whatever number that is for this report.
    EXPECT_EQ(steps.back().value, steps.back().maximum);
    EXPECT_TRUE(QFileInfo::exists(path("journal.pdf")));

    dialogs_.shown.clear();
    // From here each report cancels the dialog. The export gets another file name, so the finished
    // journal.pdf of the first run cannot be mistaken for a leftover.
    vlx::ui::WorkProgress::set_observer([](QProgressDialog& dialog) { dialog.cancel(); });
    dialogs_.save_file_answers.push_back(path("stopped.pdf"));
    view_->export_knjizenja_pdf();
    vlx::ui::WorkProgress::set_observer({});
    EXPECT_FALSE(QFileInfo::exists(path("stopped.pdf")));
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown.front().kind, "info");
    EXPECT_EQ(dialogs_.shown.front().text, "The export was cancelled; no file was written");
}

TEST_F(ImportExportViewTest, RefusedRestoreChangesNothingAndShowsTheError) {
    const Json before = store_.stored(DataSetId::accounting_knjizenja);
    // The file is readable JSON but has a settings object and none of the books. The temporary
    // stream is closed at the end of the statement, so the text is on disk before the restore
    // opens it.
    std::ofstream(workdir_->file("other.db")) << R"({"settings": {"x": 1}})";
    // The refusal says what went wrong once, in the window's language.
    for (const char* language : {"english", "srpski"}) {
        SCOPED_TRACE(language);
        // The language comes from the company record, so the source is replaced first and the
        // language refreshed after it. The lambda keeps its own copy of the pointer, as the source
        // is called later.
        vlx::i18n::set_company_record_source([language] { return Json{{"jezik", language}}; });
        vlx::i18n::osvezi_jezik();
        // The list is emptied in each round, so one error per language is expected, not a running
        // total.
        dialogs_.shown.clear();
        dialogs_.open_file_answers.push_back(path("other.db"));
        view_->restore_accounting_backup();
        ASSERT_EQ(dialogs_.count("error"), 1u);
        const QString title = vlx::i18n::prevod("greska_pri_restore_u") + QStringLiteral(": ");
        const QString& text = dialogs_.shown.back().text;
        EXPECT_TRUE(text.startsWith(title)) << text.toStdString();
        // The prefix must not appear twice, as it would if a message that already carries it were
        // wrapped in it again.
        EXPECT_EQ(text.count(title), 1) << text.toStdString();
        EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), before);
        EXPECT_EQ(tab_->data().knjizenja_data(), before);
    }
    // The source is shared with the other tests, so it is taken out and the language refreshed
    // once more.
    vlx::i18n::set_company_record_source({});
    vlx::i18n::osvezi_jezik();

    // A cancelled dialog ends silently; clearing answered "no" keeps the books.
    dialogs_.shown.clear();
    // Neither call has a queued answer: the open dialog counts as cancelled and the question as
    // answered "no".
    view_->restore_accounting_backup();
    view_->clear_accounting_data();
    EXPECT_EQ(dialogs_.count("error") + dialogs_.count("info"), 0u);
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), before);
}

TEST_F(ImportExportViewTest, FailedSaveOnClearIsShownAsAnError) {
    // The store refuses the journal alone. The user has confirmed the clearing, so the failure can
    // come only from saving, and the stored lines must survive it.
    store_.refuse_saves.insert(DataSetId::accounting_knjizenja);
    dialogs_.yes_no_answers.push_back(true);
    view_->clear_accounting_data();
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_EQ(dialogs_.count("info"), 0u);
    EXPECT_FALSE(store_.stored(DataSetId::accounting_knjizenja).empty());
}

// The workbook of a program that writes formulas without their results
// gives no account: the user is told why, once, and the chart stays.
TEST_F(ImportExportViewTest, AChartWorkbookOfFormulasWithoutResultsIsRefused) {
    const Json before = store_.stored(DataSetId::accounting_kontni_okvir);
    // The sheet is written as raw XML so that a cell can hold a formula and nothing else. The
    // first row carries the six headings the chart import reads.
    std::string sheet = "<row>";
    for (const char* name : {"Broj konta", "Naziv konta", "Klasa", "Podklasa", "Status", "Datum kreiranja"})
        sheet += std::string("<c t=\"inlineStr\"><is><t>") + name + "</t></is></c>";
    // The cell has a formula element and no value element, which is how a workbook without stored
    // results looks. It is the first cell of the second row, hence "row 2, column A" in the
    // message.
    sheet += "</row><row><c><f>2000+1</f></c></row>";
    vlx::test::write_raw_parts(workdir_->file("formulas.xlsx"), vlx::test::one_sheet_workbook(sheet));
    dialogs_.open_file_answers.push_back(path("formulas.xlsx"));
    view_->import_kontni_excel();
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_EQ(dialogs_.count("info"), 0u);
    EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Error during import: The Excel file ") + path("formulas.xlsx") +
                                              QStringLiteral(" cannot be imported: the cell at row 2, column A holds a "
                                                             "formula whose result the file does not keep; open the "
                                                             "file in a spreadsheet program, save it and import it again"));
    // Neither the store nor the page's copy may change, so a refusal leaves no half-imported
    // chart.
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), before);
    EXPECT_EQ(tab_->data().kontni_okvir_data(), before);
}

TEST_F(ImportExportViewTest, AnalysisWindowShowsTheReportText) {
    QWidget* window = view_->analyze_imported_data();
    ASSERT_NE(window, nullptr);
    auto* text = window->findChild<QTextEdit*>(QStringLiteral("analysis_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    // The expected text is made from the same chart and journal with the same money format, so the
    // window can be compared with it character for character.
    const auto expected = analyze_imported_data(journal(), chart(), [](double v) { return vlx::i18n::format_valuta(v); });
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(text->toPlainText().toStdString(), *expected);
    EXPECT_NE(expected->find("2024"), std::string::npos);
    window->close();

    // No lines: an information box and no window.
    hold(DataSetId::accounting_knjizenja, Json::object());
    EXPECT_EQ(view_->analyze_imported_data(), nullptr);
    EXPECT_EQ(dialogs_.shown.back().kind, "info");
}

TEST_F(ImportExportViewTest, StatementsPdfHoldsBothDetailedViewsOnTwoPages) {
    // The tests have not calculated anything yet: both statements have their rows from the
    // building of the page. Without rows the page texts checked below could not be expected.
    ASSERT_FALSE(tab_->balance_sheet()->detailed_rows().empty());
    ASSERT_FALSE(tab_->income_statement()->detailed_rows().empty());
    dialogs_.save_file_answers.push_back(path("statements"));
    view_->export_bilansi_pdf();
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();
    // This message gives the bare file name with the added extension, not the full path.
    EXPECT_EQ(dialogs_.shown.back().text,
              vlx::i18n::prevod("bilansi_su_uspesno_exportovani") + QStringLiteral(": statements.pdf"));
    const auto text = vlx::test::read_pdf_text(path("statements.pdf"));
    ASSERT_TRUE(text.ok) << text.error;
    ASSERT_EQ(text.pages.size(), 2u);
    // The asset account belongs to the balance sheet on the first page and the revenue account to
    // the income statement on the second. The middle check shows that the revenue account does not
    // spill onto the first page.
    EXPECT_NE(text.pages[0].find("Tekući račun"), std::string::npos);
    EXPECT_EQ(text.pages[0].find("Prodaja"), std::string::npos);
    EXPECT_NE(text.pages[1].find("Prodaja"), std::string::npos);

    // The directory does not exist, so the file cannot be created and the export has to end in an
    // error.
    dialogs_.save_file_answers.push_back(path("missing/dir/statements.pdf"));
    view_->export_bilansi_pdf();
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_TRUE(dialogs_.shown.back().text.startsWith(vlx::i18n::prevod("greska_pri_export_u_pdf") + QStringLiteral(": ")));
}

TEST_F(ImportExportViewTest, ChartAndSettingsButtonsReachTheSameOperations) {
    auto* overview_pdf = tab_->chart()->findChild<QPushButton*>(QStringLiteral("overview_export_pdf"));
    ASSERT_NE(overview_pdf, nullptr);
    dialogs_.save_file_answers.push_back(path("chart.pdf"));
    // Clicking the button tests its connection to the export as well as the export itself.
    overview_pdf->click();
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();
    EXPECT_TRUE(QFile::exists(path("chart.pdf")));

    // The exchange tab's workbook export, then its import of that workbook.
    QPushButton* to_workbook = nullptr;
    QPushButton* from_workbook = nullptr;
    for (auto* b : tab_->chart()->findChildren<QPushButton*>()) {
        // The caption alone is not enough to pick the export button: one that has an object name
        // is passed over. If several buttons fit, the last one found is used.
        if (b->objectName().isEmpty() && b->text() == QStringLiteral("📤 ") + vlx::i18n::prevod("export_excel"))
            to_workbook = b;
        if (b->text() == QStringLiteral("📥 ") + vlx::i18n::prevod("import_excel")) from_workbook = b;
    }
    ASSERT_NE(to_workbook, nullptr);
    ASSERT_NE(from_workbook, nullptr);
    dialogs_.save_file_answers.push_back(path("chart"));
    to_workbook->click();
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();
    // The chart is emptied in between, so the accounts found afterwards can have come only from
    // the workbook: 2410 and 6000, the two the message counts.
    hold(DataSetId::accounting_kontni_okvir, Json::object());
    dialogs_.open_file_answers.push_back(path("chart.xlsx"));
    from_workbook->click();
    ASSERT_EQ(dialogs_.count("error"), 0u) << dialogs_.shown.back().text.toStdString();
    EXPECT_TRUE(tab_->data().kontni_okvir_data().contains("6000"));
    EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Chart of accounts imported successfully: ") + path("chart.xlsx") +
                                              QStringLiteral("\nAccounts imported: 2"))
        << "the import names the file and tells how many accounts it stored";

    auto* analyse = tab_->settings()->findChild<QPushButton*>(QStringLiteral("analyze_imported_data"));
    ASSERT_NE(analyse, nullptr);
    analyse->click();
    // The button sits on the settings tab, yet the report window is found among the children of
    // the Import/Export view, which shows that the click reached that view's own operation.
    auto* report = view_->findChild<QTextEdit*>(QStringLiteral("analysis_text"));
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->toPlainText().indexOf(QStringLiteral("2024")), -1);
}

TEST_F(ImportExportViewTest, EveryRefreshOfThePageSkipsTheMappingInTheLog) {
    // Counts matching log entries. An entry without the text field gives an empty string and is
    // not counted, and each comparison adds 1 or 0.
    const auto skips = [] {
        int n = 0;
        for (const auto& e : vlx::core::load_data("logovi"))
            n += e.value("opis", "") == "Mapping feature disabled; skipping refresh";
        return n;
    };
    // Building the page may already have logged such lines, so each refresh is measured as one
    // more than the count before it.
    const int before = skips();
    tab_->refresh_all_accounting_tabs();
    EXPECT_EQ(skips(), before + 1);
    tab_->refresh_accounting();
    EXPECT_EQ(skips(), before + 2);
}

}  // namespace

TEST_F(ImportExportViewTest, EachFileWrittenOrReadIsConfirmedWithItsOwnMessage) {
    // Each button's slot is called by name: a call through a member pointer
    // trips the address sanitizer of GCC 12 on the stack of this test.
    struct Case {
        const char* what;
        std::function<void(ImportExportView&)> run;
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
            {"chart of accounts", [](ImportExportView& v) { v.export_kontni_excel(); }, "chart.xlsx",
             "Chart of accounts exported successfully: "},
            {"chart template", [](ImportExportView& v) { v.generate_kontni_template(); }, "chart_template.xlsx",
             "Template generated successfully: "},
            {"journal entries", [](ImportExportView& v) { v.export_knjizenja_excel(); }, "journal.xlsx",
             "Journal entries exported to the Excel file "},
            {"journal PDF", [](ImportExportView& v) { v.export_knjizenja_pdf(); }, "journal.pdf",
             "Journal entries exported to "},
            {"journal template", [](ImportExportView& v) { v.generate_knjizenja_template(); }, "journal_template.xlsx",
             "Template generated: "},
    };
    for (const auto& c : cases) {
        // With the list emptied in each round, the size check proves that an action shows one
        // confirmation and nothing else.
        dialogs_.shown.clear();
        dialogs_.save_file_answers.push_back(path(c.file));
        c.run(*view_);
        ASSERT_EQ(dialogs_.shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs_.shown.back().kind, "info") << c.what;
        // These messages end with the full path of the file, so the fixed text and the path
        // together must make up the whole message.
        EXPECT_EQ(dialogs_.shown.back().text, QString::fromUtf8(c.shown) + path(c.file)) << c.what;
        EXPECT_TRUE(QFile::exists(path(c.file))) << c.what;
    }

    // The journal just written comes back in, chosen in a dialog that names it.
    dialogs_.shown.clear();
    // The two lines already held stay and the two imported ones are added: 2 before, 2 * 2 = 4
    // after. The import neither replaces the journal nor drops lines that equal existing ones.
    const std::size_t held = tab_->data().knjizenja_data().size();
    dialogs_.open_file_answers.push_back(path("journal.xlsx"));
    view_->import_knjizenja_excel();
    EXPECT_EQ(dialogs_.open_file_titles.back(), QStringLiteral("Select an Excel file to import journal entries"));
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown.back().kind, "info");
    EXPECT_EQ(dialogs_.shown.back().text, QStringLiteral("Journal entries imported from ") + path("journal.xlsx"));
    EXPECT_EQ(tab_->data().knjizenja_data().size(), 2 * held);
}

// Lines posted elsewhere on accounts this chart does not hold (50,999.90 of
// material on 5510, a sale on 6150): the import says how many and which,
// and every statement counts them by the class each line carries, so the
// income statement of the sub-tab, the calculator's and the dashboard's
// give the same revenue and expenses.
TEST_F(ImportExportViewTest, LinesOnAccountsTheChartLacksAreNamedAndCountAlikeEverywhere) {
    struct Line {
        const char* konto;
        const char* klasa;  // as the workbook carries it
        double duguje, potrazuje;
    };
    // Four balanced pairs. Three lines are on accounts outside the chart: 5510 twice and 6150
    // once. The classes are spelled as another program might write them, so "Prihod" and "PRIHODI"
    // both occur for revenue.
    const std::vector<Line> imported = {
            {"5510", "RASHODI", 50999.90, 0},  {"2410", "AKTIVA", 0, 50999.90}, {"2410", "AKTIVA", 1200, 0},
            {"6150", "Prihod", 0, 1200},       {"5510", "RASHODI", 100.10, 0},  {"2410", "AKTIVA", 0, 100.10},
            {"2410", "AKTIVA", 300, 0},        {"6000", "PRIHODI", 0, 300}};
    const std::string file = path("elsewhere.xlsx").toStdString();
    {
        // The block closes the workbook and ends the writer's life before the import opens the
        // same file.
        vlx::core::xlsx::Workbook book(file);
        auto sheet = book.add_sheet("Sheet1");
        const char* heads[] = {"Datum", "Konto", "Klasa", "Duguje", "Potražuje"};
        for (int c = 0; c < 5; ++c) sheet.write_text(0, c, heads[c]);
        int r = 1;
        for (const auto& l : imported) {
            sheet.write_text(r, 0, "2024-03-20");
            sheet.write_text(r, 1, l.konto);
            sheet.write_text(r, 2, l.klasa);
            sheet.write_number(r, 3, l.duguje);
            // The row number moves on with the last cell of a line, so the five cells of a line
            // share one row.
            sheet.write_number(r++, 4, l.potrazuje);
        }
        book.close();
    }

    // What the books hold after the import, each line by its account's class
    // in the chart, or by its own where the chart lacks the account.
    std::size_t off_chart = 0;
    // Revenue comes to 100 + 1200 + 300 = 1600 and expenses to 50999.90 + 100.10 = 51100.
    double revenue = 100.0, expenses = 0.0;  // the sale of 1 March in the books already
    for (const auto& l : imported) {
        const bool in_chart = chart().contains(l.konto);
        if (!in_chart) ++off_chart;
        // The chart's class wins where the account exists: 6000 counts as REVENUE although the
        // workbook says PRIHODI. 5510 and 6150 keep the class of their own line.
        const std::string klasa = in_chart ? chart()[l.konto]["klasa"].get<std::string>() : l.klasa;
        // Revenue grows on the credit side and expenses on the debit side, hence the opposite
        // subtractions.
        if (klasa == "REVENUE" || klasa == "Prihod") revenue += l.potrazuje - l.duguje;
        if (klasa == "RASHODI") expenses += l.duguje - l.potrazuje;
    }

    dialogs_.open_file_answers.push_back(path("elsewhere.xlsx"));
    view_->import_knjizenja_excel();
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown.back().kind, "info");
    // The number counts lines and the list names accounts: 3 lines, but 5510 is named once
    // although two lines use it.
    EXPECT_EQ(dialogs_.shown.back().text.toStdString(),
              "Journal entries imported from " + file + "\n\n" + std::to_string(off_chart) +
                      " imported lines name accounts the chart of accounts does not hold: 5510, 6150");

    StatementsView* income = tab_->income_statement();
    // The range takes in both the sale of 1 March and the imported lines of 20 March.
    income->datum_od()->setText(QStringLiteral("2024-03-01"));
    income->datum_do()->setText(QStringLiteral("2024-03-31"));
    income->izracunaj();
    ASSERT_EQ(income->analysis()->rowCount(), 3);
    // The first row holds the revenue and the second the expenses. Amounts are compared as
    // formatted text, so tiny differences from adding doubles in another order do not matter.
    EXPECT_EQ(income->analysis()->index(0, 1).data().toString().toStdString(), format_amount(revenue));
    EXPECT_EQ(income->analysis()->index(1, 1).data().toString().toStdString(), format_amount(expenses));

    // The calculator reads the page's store and works by period, not by the two dates above, yet
    // it must reach the same totals.
    const AccountingCore calculator(tab_->store());
    const auto statement = calculator.generate_income_statement(calculator._get_active_or_latest_period_id());
    ASSERT_TRUE(statement.ok()) << statement.error().text();
    EXPECT_EQ(format_amount(statement->total_revenue), format_amount(revenue));
    EXPECT_EQ(format_amount(statement->total_expenses), format_amount(expenses));

    const std::string label = " " + tab_->currency_label();
    // The dashboard has not been refreshed by the test, so its cards must have followed the import
    // by themselves.
    EXPECT_EQ(tab_->dashboard()->value_label(3)->text().toStdString(), format_amount(revenue) + label);
    EXPECT_EQ(tab_->dashboard()->value_label(4)->text().toStdString(), format_amount(expenses) + label);
    const auto class_of = chart_class_lookup(tab_->store());
    // The quick reports return either a report or another outcome; std::get throws if it is not a
    // report, which fails the test. The total is expected in the last line.
    const auto revenue_report = std::get<Report>(quick_analiza_prihoda(tab_->data().knjizenja_data(), class_of, "RSD"));
    EXPECT_EQ(revenue_report.lines.back(),
              "[CHART] " + vlx::i18n::get_prevod("ukupno_prihodi") + ": " + format_amount(revenue) + " RSD");
    const auto expense_report = std::get<Report>(quick_analiza_rashoda(tab_->data().knjizenja_data(), class_of, "RSD"));
    EXPECT_EQ(expense_report.lines.back(),
              "[DATA] " + vlx::i18n::get_prevod("ukupno_rashodi") + ": " + format_amount(expenses) + " RSD");
}
