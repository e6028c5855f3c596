// The dashboard's statement controls and quick reports on the accounting
// page offscreen, over a test's own store and scripted dialogs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include "accounting/accounting_tab.h"
#include "accounting/ui/dashboard_reports_view.h"
#include "accounting/ui/dashboard_view.h"
#include "accounting/ui/statements_view.h"
#include "core/sets_owner.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"
#include "ui/notebook.h"

using namespace vlx::accounting;
using vlx::Json;
using vlx::core::DataSetId;
using vlx::i18n::get_prevod;
using vlx::test::FakeDialogs;

namespace {

// Builds the accounting page over a test's own store and drives the quick controls of its
// dashboard directly, then reads the results from the statement sub-tabs, the opened report
// windows, the scripted dialogs and an exported workbook. A test that needs books puts them in the
// store first and calls build() afterwards, so the page starts with them in place. File answers
// are queued in the fake dialogs before the call that asks for them, and what the user would have
// been told is read back from the list of shown dialogs.
Json line(const std::string& konto, double duguje, double potrazuje, const std::string& klasa) {
    return Json{{"datum", "2024-06-15"}, {"opis", "x"},          {"konto", konto},
                {"duguje", duguje},      {"potrazuje", potrazuje}, {"klasa", klasa}};
}

class DashboardReportsTab : public vlx::test::WorkdirTest {
protected:
    // A test calls this itself, since sets put in the store have to be there before the page is
    // created. The dialogs are handed over before create_tab, so messages raised while the page is
    // being built reach the fake as well.
    void build() {
        tab_ = std::make_unique<AccountingTab>(vlx::ui::PageContext{.root = &window_, .sets = &sets_, .fresh = sets_.fresh()});
        tab_->set_dialogs(&dialogs_);
        tab_->create_tab(&notebook_);
        view_ = tab_->dashboard()->reports();
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override {
        if (view_) {
            // The loop walks a copy of the list, so a window that drops out of the view's list
            // when deleted cannot upset the iteration. This has to come before tab_ is reset,
            // because view_ is reached through the page.
            for (auto* w : std::vector<ReportWindow*>(view_->windows())) delete w;
        }
        tab_.reset();
    }
    vlx::test::StoredBooks store_;
    FakeDialogs dialogs_;
    QWidget window_;
    vlx::ui::Notebook notebook_{&window_};
    // The window's owner of the sets, which the page reads through.
    vlx::core::SetsOwner sets_;
    std::unique_ptr<AccountingTab> tab_;
    DashboardReportsView* view_ = nullptr;
};

TEST_F(DashboardReportsTab, BalanceSheetDateLandsInTheSubtabAndSelectsIt) {
    build();
    // The blanks around the date must be gone by the time it reaches the sub-tab's own field.
    view_->bilans_datum()->setText(QStringLiteral(" 2024-06-30 "));
    view_->quick_izracunaj_bilans_stanja();
    EXPECT_EQ(tab_->balance_sheet()->datum_do()->text(), QStringLiteral("2024-06-30"));
    EXPECT_EQ(tab_->notebook()->currentWidget(), tab_->balance_sheet());

    // An empty to-date computes nothing.
    const QString before = tab_->income_statement()->datum_od()->text();
    // Errors are counted from here, so one raised earlier would not be taken for the one expected
    // below.
    const std::size_t errors = dialogs_.count("error");
    view_->uspeh_datum_od()->setText(QStringLiteral("2024-01-01"));
    view_->uspeh_datum_do()->setText(QString());
    view_->quick_izracunaj_bilans_uspeha();
    ASSERT_EQ(dialogs_.count("error"), errors + 1);
    EXPECT_EQ(dialogs_.shown.back().text.toStdString(), get_prevod("molimo_unesite_datum_od_i_datum_do"));
    EXPECT_EQ(tab_->income_statement()->datum_od()->text(), before);
}

TEST_F(DashboardReportsTab, RevenueAnalysisOpensAWindowInTheBooksCurrencyAndExportsIt) {
    store_.put(DataSetId::accounting_settings, Json{{"default_valuta", "EUR"}});
    // Revenue is 300 + 100 = 400, so account 6010 has 300 / 400 = 75.0%. The asset line of 400
    // must stay out of that total; with it the share would no longer be 75.0%.
    store_.put(DataSetId::accounting_knjizenja, Json{{"T1", line("6010", 0, 300, "REVENUE")},
                                                     {"T2", line("6020", 0, 100, "REVENUE")},
                                                     {"T3", line("2410", 400, 0, "ASSETS")}});
    build();
    view_->quick_analiza_prihoda();
    ASSERT_EQ(view_->windows().size(), 1u);
    ReportWindow* window = view_->windows().front();
    EXPECT_EQ(window->windowTitle().toStdString(), get_prevod("analiza_prihoda"));
    EXPECT_TRUE(window->text()->isReadOnly());
    const std::string text = window->text()->toPlainText().toStdString();
    EXPECT_NE(text.find(get_prevod("konto") + " 6010: 300.00 EUR (75.0%)"), std::string::npos) << text;
    EXPECT_EQ(text.find("RSD"), std::string::npos) << text;

    QTemporaryDir dir;
    // The name has no extension; the workbook is read back below under the same name with ".xlsx"
    // added.
    const QString path = dir.filePath(QStringLiteral("analiza"));
    dialogs_.save_file_answers.push_back(path);
    const std::size_t shown = dialogs_.shown.size();
    window->export_report_to_excel();
    ASSERT_EQ(dialogs_.shown.size(), shown + 1);
    EXPECT_EQ(dialogs_.shown.back().kind, "info") << dialogs_.shown.back().text.toStdString();
    vlx::test::xlsx::WorkbookReader book((path + QStringLiteral(".xlsx")).toStdString());
    EXPECT_EQ(book.cell(0, 0, 0).text, "Sadržaj");
    EXPECT_EQ(book.cell(0, 2, 0).text, get_prevod("konto") + " 6010: 300.00 EUR (75.0%)");

    // A cancelled dialog ends silently.
    window->export_report_to_pdf();
    // The one queued file name went to the workbook export, so the PDF export finds no answer and
    // counts as cancelled.
    EXPECT_EQ(dialogs_.shown.size(), shown + 1);
}

TEST_F(DashboardReportsTab, EmptyJournalWarnsAndOpensNoWindow) {
    build();
    view_->quick_profitabilnost();
    view_->quick_izvestaj_knjizenja();
    EXPECT_EQ(dialogs_.count("warning"), 2u);
    // Both reports warn, and the last dialog belongs to the second call, the report of journal
    // entries.
    EXPECT_EQ(dialogs_.shown.back().text.toStdString(), get_prevod("nema_podataka_za_izvestaj_knjizenja"));
    EXPECT_TRUE(view_->windows().empty());
}

}  // namespace
