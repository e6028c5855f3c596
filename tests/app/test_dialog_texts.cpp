// Every edit window, dialog and report window of the real window, opened at
// the start size and at a common screen size over a folder with records on
// every page: each opens at a size where its fields show what they hold, its
// buttons, labels and column titles are whole, each entry field shows the
// longest text it takes whole once that is typed into it, and no developer
// tag is left in front of a text, though each was built after start-up.
#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include "accounting/accounting_tab.h"
#include "accounting/ui/dashboard_reports_view.h"
#include "accounting/ui/dashboard_view.h"
#include "accounting/ui/import_export_view.h"
#include "app/main_window.h"
#include "support/fake_dialogs.h"
#include "support/shown_texts.h"
#include "support/window_test.h"
#include "support/working_folder.h"
#include "system/backup_tab.h"
#include "ui/notebook.h"
#include "ui/theme.h"
#include "ui/status_indicators.h"

using namespace vlx;
using app::MainWindow;

namespace {

class DialogTextsTest : public test::WindowTest {};

// Finds the page by its field name, casts it to the class the caller names and brings its tab to
// the front. A page of another class gives null and leaves the notebook where it was, so class and
// field must be named as a matching pair.
template <class Page>
Page* shown(MainWindow& w, std::string_view field) {
    auto* page = dynamic_cast<Page*>(w.page(field));
    if (page) w.notebook->setCurrentWidget(page->page());  // built and drawn when first shown
    test::settle();
    return page;
}

// Chooses the first row of `table` whose key starts with `key` (any row
// for an empty one).
void choose(QTableView* table, const QString& key = {}) {
    // An ASSERT_ or FAIL leaves only this function, not its caller: after a failed choice the
    // caller still runs its command, with no row chosen by this call.
    ASSERT_NE(table, nullptr);
    const QAbstractItemModel* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        // The key is read from column 0 under Qt::UserRole, not from the text shown. Every text
        // starts with the empty key, so the default takes row 0, while "RAS" passes over rows
        // whose key begins with "PRI".
        if (!model->index(r, 0).data(Qt::UserRole).toString().startsWith(key)) continue;
        // ClearAndSelect drops the earlier selection and Rows widens the one cell to its row, so
        // the second round at the larger size leaves one row chosen, not two.
        table->selectionModel()->select(model->index(r, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // An empty table ends here too, since the loop has no turn: a page left without records is
    // reported by name.
    FAIL() << "no row of " << test::name_of(table) << " with the key " << key.toStdString();
}

// For the pages whose table is reached by object name and not through an accessor. Gives null when
// no table below the page has that name, which choose() then reports.
QTableView* named_table(MainWindow& w, std::string_view field, const char* name) {
    return w.page(field)->page()->findChild<QTableView*>(QString::fromLatin1(name));
}

void check_no_tags(QWidget* window, const std::string& where) {
    // Stripping must leave the text as it was. A text that carries a tag comes back changed, and
    // the failure prints the window and the whole text.
    const auto check = [&](const QString& text) {
        EXPECT_EQ(ui::strip_leading_tag(text), text) << where << ": \"" << text.toStdString() << "\"";
    };
    // findChildren goes down the whole tree, so texts on inner tabs that are not in front are
    // compared too. QAbstractButton takes in check boxes and radio buttons as well as push
    // buttons.
    for (auto* button : window->findChildren<QAbstractButton*>()) check(button->text());
    for (auto* label : window->findChildren<QLabel*>()) check(label->text());
    for (auto* group : window->findChildren<QGroupBox*>()) check(group->title());
}

// Runs `open`, checks every window it shows (a modal one while it waits),
// closes each, and says how many there were.
int check_windows_opened_by(const std::function<void()>& open, const std::string& where) {
    // Held by guarded pointers: a window closed earlier and deleted while
    // this one opens may leave its address to the new one.
    std::vector<QPointer<QWidget>> before;
    // What is open beforehand, the main window included, counts as seen, so the sweep neither
    // checks nor closes it.
    for (QWidget* w : QApplication::topLevelWidgets()) before.emplace_back(w);
    const auto seen = [&](QWidget* w) {
        return std::any_of(before.begin(), before.end(), [w](const QPointer<QWidget>& p) { return p == w; });
    };
    std::vector<QPointer<QWidget>> checked;
    const auto sweep = [&] {
        // Checking one window lets the loop delete others of the list.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows) {
            if (!w || seen(w) || !w->isVisible()) continue;
            // Popups, tool tips and the like are top-level widgets too and are passed over here.
            if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) continue;
            // Entered ahead of the settle and the checks, because both can run the event loop and
            // let the timer start a sweep inside this one. The inner sweep would otherwise take
            // the same window again.
            before.emplace_back(w);
            // Counted before the settle, so a window that goes away by itself in the meantime
            // still counts as opened.
            checked.emplace_back(w);
            test::settle();
            // The settle may have let the window be deleted. The guarded pointer is null then, and
            // reading the title would go through a dead object.
            if (!w) continue;
            const std::string window = where + " \"" + w->windowTitle().toStdString() + "\"";
            test::check_with_inner_tabs(w, window);
            check_no_tags(w, window);
            // reject() ends the exec() a modal dialog waits in, which lets `open` go on. Without
            // it the call would wait for a user.
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        }
    };
    // A modal dialog keeps `open` from returning, but its own event loop still delivers timer
    // events, so the sweep runs inside it every 20 ms. Two modal windows in a row work the same
    // way: the first is rejected, the second appears and a later tick finds it.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, sweep);
    timer.start();
    open();
    sweep();  // a window that stays open when `open` returns
    // Pointers to deleted windows stay in the list as null ones, so the size is the number of
    // windows opened, not of those still alive.
    return static_cast<int>(checked.size());
}

// One case: the name a failure prints, and the steps from the main window to the window under
// test. The steps run once per size on the same main window, so they show their page and choose
// their record themselves.
struct Opening {
    const char* window;
    std::function<void(MainWindow&)> open;
};

}  // namespace

TEST_F(DialogTextsTest, EveryWindowShowsItsFieldsWhole) {
    // Stored before start(), so the window finds records on its pages from the beginning.
    test::seed_working_folder();
    test::FakeDialogs dialogs;
    const Opening openings[] = {
            {"price edit",
             [](MainWindow& w) {
                 auto* page = shown<masterdata::CenovnikTab>(w, "cenovnik_tab");
                 choose(page->table());
                 page->izmeni_materijal();
             }},
            {"customer edit",
             [](MainWindow& w) {
                 auto* page = shown<masterdata::KupciTab>(w, "kupci_tab");
                 choose(page->table());
                 page->izmeni_kupca();
             }},
            {"stock correction",
             [](MainWindow& w) {
                 auto* page = shown<stock::ZaliheTab>(w, "zalihe_tab");
                 choose(page->table());
                 page->izmeni_transakciju();
             }},
            {"stock FIFO report",
             [](MainWindow& w) {
                 auto* page = shown<stock::ZaliheTab>(w, "zalihe_tab");
                 choose(page->table());
                 page->show_advanced_fifo_report();
             }},
            {"income edit",
             [](MainWindow& w) {
                 auto* page = shown<finance::FinansijeTab>(w, "finansije_tab");
                 // Incomes and expenses share this table, so the key tells them apart: "PRI" finds
                 // an income here and "RAS" an expense in the next case. An empty key could hand
                 // the income command an expense.
                 choose(page->finansije_tree(), QStringLiteral("PRI"));
                 page->izmeni_prihod();
             }},
            {"expense edit",
             [](MainWindow& w) {
                 auto* page = shown<finance::FinansijeTab>(w, "finansije_tab");
                 choose(page->finansije_tree(), QStringLiteral("RAS"));
                 page->izmeni_rashod();
             }},
            {"several incomes",
             [](MainWindow& w) { shown<finance::FinansijeTab>(w, "finansije_tab")->dodaj_vise_stavki_prihod(); }},
            {"several expenses",
             [](MainWindow& w) { shown<finance::FinansijeTab>(w, "finansije_tab")->dodaj_vise_stavki_rashod(); }},
            {"product legend",
             [](MainWindow& w) { shown<finance::FinansijeTab>(w, "finansije_tab")->dodaj_legend_proizvoda(); }},
            {"account transactions",
             [](MainWindow& w) {
                 auto* page = shown<finance::BankovniRacunTab>(w, "bankovni_racun_tab");
                 auto* account = page->page()->findChild<QComboBox*>(QStringLiteral("racun_combo"));
                 // Leaves only this lambda. The case then opens nothing, and the count at the end
                 // of the loop reports it as well.
                 ASSERT_NE(account, nullptr);
                 ASSERT_GT(account->count(), 0);
                 account->setCurrentIndex(0);
                 page->prikazi_transakcije_racuna();
             }},
            {"statistics reports",
             [](MainWindow& w) {
                 auto* page = shown<finance::StatistikaTab>(w, "statistika_tab");
                 page->show_system_overview_report();
                 page->show_material_chain_report();
                 page->show_financial_report();
             }},
            {"BOM edit",
             [](MainWindow& w) {
                 auto* page = shown<production::BOMTab>(w, "bom_tab");
                 choose(named_table(w, "bom_tab", "list"));
                 page->izmeni_bom();
             }},
            {"finished goods edit",
             [](MainWindow& w) {
                 auto* page = shown<production::GotoviProizvodiTab>(w, "gotovi_proizvodi_tab");
                 choose(named_table(w, "gotovi_proizvodi_tab", "products"));
                 page->izmeni_gotov_proizvod();
             }},
            {"finished goods FIFO analysis and costs",
             [](MainWindow& w) {
                 auto* page = shown<production::GotoviProizvodiTab>(w, "gotovi_proizvodi_tab");
                 choose(named_table(w, "gotovi_proizvodi_tab", "products"));
                 page->prikazi_fifo_analizu();
                 page->kalkulisi_troskove();
             }},
            {"pallet edit",
             [](MainWindow& w) {
                 auto* page = shown<production::PaleteTab>(w, "palete_tab");
                 choose(page->palete_tree());
                 page->izmeni_paletu();
             }},
            {"delivery note edit",
             [](MainWindow& w) {
                 auto* page = shown<documents::OtpremniceTab>(w, "otpremnice_tab");
                 choose(page->otpremnice_tree());
                 page->izmeni_otpremnicu();
             }},
            {"invoice edit",
             [](MainWindow& w) {
                 auto* page = shown<documents::FaktureTab>(w, "fakture_tab");
                 choose(page->fakture_tree());
                 page->izmeni_fakturu();
             }},
            {"shared folder and configuration",
             [](MainWindow& w) {
                 auto* page = shown<system::BackupTab>(w, "backup_tab");
                 page->setup_share_folder();
                 page->show_config_summary();
             }},
            {"accounting report and analysis",
             [](MainWindow& w) {
                 auto* page = shown<accounting::AccountingTab>(w, "accounting_tab");
                 ASSERT_NE(page->dashboard(), nullptr);
                 // The report and the text below are made up on the spot, so these two windows do
                 // not depend on what the stored books hold.
                 page->dashboard()->reports()->show_report_window(
                         accounting::Report{"Bilans stanja", {"Aktiva: 1 250 000,00", "Pasiva: 1 250 000,00"}});
                 accounting::show_analysis_report(page->page(), QStringLiteral("Knjiženja: 12\nKonta: 40"));
             }},
    };
    const int rc = start([&](MainWindow& w) {
        // Handed over before any page is shown, since a page may bring up a message as soon as it
        // comes into view.
        test::answer_on_every_page(w, &dialogs);
        for (const QSize size : {QSize(1000, 500), QSize(1280, 800)}) {
            w.root->resize(size);
            for (const Opening& opening : openings) {
                const std::string where =
                        std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " + opening.window;
                // The 19 cases run at both sizes, 38 runs in all, and the size leads the name, as
                // in "1000x500 price edit".
                const int windows = check_windows_opened_by([&] { opening.open(w); }, where);
                // The count covers the whole case: where one case calls three reports, a single
                // window already satisfies it.
                EXPECT_GT(windows, 0) << where << ": nothing opened";
            }
        }
    });
    // A start that fails never reaches the lambda, so no expectation in it could fail. The return
    // code is what would show it.
    EXPECT_EQ(rc, 0);
}
