// The accounting page offscreen over a test's own store, with scripted
// dialogs: the lock, the refreshes, the dashboard, the chart form and
// overview, and the settings sub-tab.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QComboBox>
#include <QDate>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QWidget>

#include "accounting/accounting_lock.h"
#include "accounting/accounting_tab.h"
#include "accounting/ui/chart_view.h"
#include "accounting/ui/dashboard_view.h"
#include "accounting/ui/journal_view.h"
#include "accounting/ui/settings_view.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "ui/notebook.h"
#include "ui/progress_dialog.h"

using namespace vlx::accounting;
using vlx::Json;
using vlx::core::DataSetId;
using vlx::test::FakeDialogs;

namespace {

// Gives a date in the running month, with the day padded by hand: 3 becomes "03". The day is not
// checked against the length of the month, so callers pass one that every month has.
std::string this_month_day(int day) {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-")).toStdString() +
           (day < 10 ? "0" : "") + std::to_string(day);
}

// One row of the chart of accounts, which the tests store under the same number as its broj. The
// status is fixed to Active.
Json account(const std::string& broj, const std::string& naziv, const std::string& klasa,
             const std::string& podklasa = "Osnovna") {
    return Json{{"broj", broj}, {"naziv", naziv}, {"klasa", klasa}, {"podklasa", podklasa}, {"status", "Active"}};
}

// One journal line, with debit in duguje and credit in potrazuje. The default date is worked out
// at each call and falls on the first of the running month, so a line without a date counts in the
// current month's figures and is not in the future.
Json line(const std::string& konto, double duguje, double potrazuje, const std::string& opis = "x",
          const std::string& datum = this_month_day(1)) {
    return Json{{"datum", datum}, {"opis", opis}, {"konto", konto}, {"duguje", duguje}, {"potrazuje", potrazuje}};
}

// Runs the real page against a store, dialogs and a window that the test owns. A test usually puts
// its sets into store_ first, then calls build(), then queues dialog answers before the action
// that asks for them. What the page did is read from the store, the log or dialogs_.shown.
class AccountingTabTest : public vlx::test::WorkdirTest {
protected:
    void build() {
        // The context leaves build_when_shown alone, so create_tab() reads the books and draws the
        // sub-tabs before it returns. The scripted dialogs have to be set before that call, so
        // that nothing during the build can ask through other ones.
        tab_ = std::make_unique<AccountingTab>(vlx::ui::PageContext{.root = &window_, .sets = &sets_, .fresh = sets_.fresh()});
        tab_->set_dialogs(&dialogs_);
        tab_->create_tab(&notebook_);
    }
    // Reads what the store holds, while tab_->data() gives what the page holds. Tests of failed
    // saves compare both, since either could be wrong alone.
    Json stored(DataSetId id) const { return store_.stored(id); }
    // The activity log's entries of one type, by description.
    std::vector<std::string> log_of(const std::string& tip) const {
        std::vector<std::string> out;
        // The log is loaded again at each call, so entries written since the last one are seen. An
        // entry without a type counts as having an empty one and does not match.
        for (const auto& e : vlx::core::load_data("logovi"))
            if (e.value("tip_operacije", "") == tip) out.push_back(e.value("opis", ""));
        return out;
    }
    bool logged(const std::string& tip, const std::string& opis) const {
        const auto entries = log_of(tip);
        return std::find(entries.begin(), entries.end(), opis) != entries.end();
    }
    // The row is a position in the view's model as it stands, so it depends on the order and on
    // any search. The old selection is replaced and the whole row is taken.
    void select_overview_row(int row) {
        QTableView* view = tab_->chart()->overview();
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString last_text(const std::string& kind) const {
        // Goes from the newest dialog back, so earlier ones of the same kind do not hide the
        // latest. An empty string means that none of that kind was shown.
        for (auto it = dialogs_.shown.rbegin(); it != dialogs_.shown.rend(); ++it)
            if (it->kind == kind) return it->text;
        return {};
    }

    vlx::test::StoredBooks store_;
    FakeDialogs dialogs_;
    QWidget window_;
    vlx::ui::Notebook notebook_{&window_};
    // The window's owner of the sets, which the page reads through.
    vlx::core::SetsOwner sets_;
    // Declared last and so destroyed first, while the dialogs, the window, the notebook and the
    // sets that it was given by pointer or reference still exist. Moving it up would break that
    // order.
    std::unique_ptr<AccountingTab> tab_;
};

// ---- frame and lock ---------------------------------------------------------

TEST_F(AccountingTabTest, BuildsUnlockedWithSevenSubTabsInOrder) {
    build();
    ASSERT_TRUE(tab_->is_unlocked());
    QTabWidget* nb = tab_->notebook();
    ASSERT_NE(nb, nullptr);
    // Other tests select sub-tabs by these positions: 1 is the journal, 2 the chart, 3 the balance
    // sheet and 5 import and export. A new tab in between would shift them.
    ASSERT_EQ(nb->count(), 7);
    EXPECT_EQ(nb->tabText(1), "Journal");
    EXPECT_EQ(nb->tabText(2), "Chart of Accounts");
    EXPECT_EQ(nb->tabText(3), "Balance Sheet");
    EXPECT_EQ(nb->tabText(4), "Income Statement");
    EXPECT_EQ(nb->tabText(5), "Import/Export");
    EXPECT_TRUE(logged("Sistem", "Enterprise Accounting interface unlocked and initialized"));
    EXPECT_TRUE(logged("Sistem", "All enterprise accounting tabs refreshed successfully"));
}

// Built out of view, the page reads its books when it is first shown, under
// a dialog that is up before the reading and tells it and then the drawing
// of the sub-tabs, to its end.
TEST_F(AccountingTabTest, TheFirstOpeningTellsItsReadingAndDrawingToItsEnd) {
    Json lines = Json::object();
    for (int i = 0; i < 600; ++i) lines["T" + std::to_string(i)] = line("1000", 1.0 + i, 0.0);
    store_.put(DataSetId::accounting_knjizenja, lines);
    notebook_.addTab(new QWidget, QStringLiteral("Other"));  // the page the user is on
    vlx::ui::PageContext context{.root = &window_, .sets = &sets_, .fresh = sets_.fresh()};
    context.build_when_shown = true;
    tab_ = std::make_unique<AccountingTab>(context);
    tab_->set_dialogs(&dialogs_);
    tab_->create_tab(&notebook_);
    ASSERT_EQ(tab_->journal(), nullptr) << "nothing read nor drawn out of view";

    // A copy of the dialog's state at one call of the observer, as the dialog itself moves on. The
    // field drawn is true once the journal view exists, which tells the reading phase from the
    // drawing phase.
    struct Step {
        QString title;
        int value = 0, maximum = 0;
        bool drawn = false;
        bool shown = false;
    };
    std::vector<Step> steps;
    vlx::ui::WorkProgress::set_observer([&](QProgressDialog& dialog) {
        steps.push_back(
                {dialog.windowTitle(), dialog.value(), dialog.maximum(), tab_->journal() != nullptr, dialog.isVisible()});
    });
    notebook_.setCurrentWidget(tab_->page());
    // The observer holds references to steps and to this test, so it is taken off as soon as the
    // opening is done. Left in place, a later progress dialog would call it after steps is gone.
    vlx::ui::WorkProgress::set_observer({});

    ASSERT_NE(tab_->journal(), nullptr);
    EXPECT_EQ(tab_->data().knjizenja_data().size(), 600u);
    ASSERT_GE(steps.size(), 3u);
    std::vector<int> values;
    for (const Step& step : steps) {
        EXPECT_EQ(step.title, vlx::i18n::prevod("napredak_otvaranje_racunovodstva"));
        values.push_back(step.value);
    }
    // Equal neighbours pass, so a step may repeat a value, but the bar must not go back between
    // the reading and the drawing.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FALSE(steps.front().drawn) << "the reading is told before the drawing";
    EXPECT_TRUE(steps.front().shown) << "the dialog is up before the books are read";
    EXPECT_EQ(steps.back().value, steps.back().maximum);
    EXPECT_TRUE(steps.back().drawn) << "the last step comes once the sub-tabs are drawn";
}

TEST_F(AccountingTabTest, WithoutPasswordAnyEntryOrNoneUnlocksAndCancelKeepsTheLock) {
    build();
    // The null string stands for a dialog confirmed with nothing in it. That differs from a
    // cancelled dialog, which is what the page gets when no answer is queued.
    for (const QString& entry : {QString(), QStringLiteral("whatever")}) {
        tab_->lock_module();
        EXPECT_FALSE(tab_->is_unlocked());
        // Locking takes the sub-tabs away and leaves a placeholder, found by its object name.
        // Pointers to sub-tab widgets must therefore be fetched again after each unlock.
        EXPECT_EQ(tab_->notebook(), nullptr);
        ASSERT_NE(tab_->page()->findChild<QWidget*>("accounting_locked"), nullptr);

        // Has to run before the answer is queued, as otherwise it would use that answer up and
        // unlock.
        tab_->try_unlock();  // cancelled
        EXPECT_FALSE(tab_->is_unlocked());

        dialogs_.text_answers.push_back(entry);
        tab_->try_unlock();
        EXPECT_TRUE(tab_->is_unlocked());
        ASSERT_NE(tab_->notebook(), nullptr);
        EXPECT_EQ(tab_->notebook()->count(), 7);
    }
    EXPECT_EQ(dialogs_.count("error"), 0u);
}

TEST_F(AccountingTabTest, LockingAndUnlockingKeepTheJournalDraft) {
    store_.put(DataSetId::accounting_kontni_okvir,
               Json{{"2410", account("2410", "Banka", "ASSETS")}, {"6000", account("6000", "Prodaja", "REVENUE")}});
    build();
    auto add = [&](const char* konto, const char* duguje, const char* potrazuje) {
        // Starts from the form as it stands, so that fields not set here keep the values the view
        // gave them.
        auto f = tab_->journal()->read_form();
        f.datum = "2025-03-15";
        f.konto = konto;
        f.duguje = duguje;
        f.potrazuje = potrazuje;
        tab_->journal()->set_form(f);
        tab_->journal()->add_draft_entry();
    };
    add("2410", "100", "");
    add("6000", "", "100");
    ASSERT_EQ(tab_->journal()->draft().size(), 2u);

    tab_->lock_module();
    dialogs_.text_answers.push_back(QString());
    tab_->try_unlock();
    ASSERT_TRUE(tab_->is_unlocked());
    // Asked for again because the view from before the lock went with the sub-tabs. The draft must
    // therefore be kept outside the view or handed over to the new one.
    JournalView* rebuilt = tab_->journal();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->draft().size(), 2u);
    EXPECT_EQ(rebuilt->draft_model()->rowCount(), 2) << "the kept draft is drawn again";

    // The draft balances, 100 debit on 2410 against 100 credit on 6000, and each of its two lines
    // becomes one entry in the stored journal.
    rebuilt->knjizi_dokument();
    EXPECT_EQ(stored(DataSetId::accounting_knjizenja).size(), 2u);
    EXPECT_TRUE(rebuilt->draft().empty()) << "only the posting empties it";
}

TEST_F(AccountingTabTest, TheJournalFormOffersWhatTheChartAndTheSettingsJustGained) {
    build();
    // findText() compares the whole text and minds the case by default, so "SALES" below also
    // shows that the entry typed as "sales" is offered in capitals.
    const auto offers = [](QComboBox* box, const QString& text) { return box->findText(text) >= 0; };
    // The view is taken once, before anything is added, and its boxes are asked after each change.
    // They must be filled again in place, with no new build of the page.
    JournalView* journal = tab_->journal();
    ChartView* c = tab_->chart();
    c->broj()->setText("2410");
    c->naziv()->setText("Banka");
    c->klasa()->setCurrentText("ASSETS");
    c->on_klasa_change();
    c->dodaj_konto();
    ASSERT_TRUE(stored(DataSetId::accounting_kontni_okvir).contains("2410"));
    EXPECT_TRUE(offers(journal->account_box(), "2410"));

    tab_->settings()->cost_center_entry()->setText("sales");
    tab_->settings()->add_cost_center();
    EXPECT_TRUE(offers(journal->cost_center_box(), "SALES"));
    tab_->settings()->subject_entry()->setText("Kupac Novi");
    tab_->settings()->add_subject();
    EXPECT_TRUE(offers(journal->subject_box(), "Kupac Novi"));

    QListWidget* subjects = tab_->settings()->subjects();
    ASSERT_NE(subjects, nullptr);
    // Only the beginning is matched, as the list may show more than the name. Exactly one hit is
    // needed for the removal below to act on the right subject.
    const auto found = subjects->findItems(QStringLiteral("Kupac Novi"), Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    subjects->setCurrentItem(found.front());
    // Current and selected are separate states in a Qt list. Setting both makes the removal find
    // the item whichever of the two it reads.
    found.front()->setSelected(true);
    dialogs_.yes_no_answers.push_back(true);
    tab_->settings()->remove_subject();
    EXPECT_FALSE(offers(journal->subject_box(), "Kupac Novi"));
}

TEST_F(AccountingTabTest, WithPasswordOnlyItUnlocksAndTheFileHoldsItsHash) {
    build();
    // With no password stored yet, only the new one and its repetition are asked for, so two
    // answers are enough. Assigning replaces the whole queue, where push_back would add behind
    // answers left over.
    dialogs_.text_answers = {QStringLiteral("Knjige-2025"), QStringLiteral("Knjige-2025")};
    tab_->change_password();
    const std::string config = workdir_->read("config.ini");
    EXPECT_EQ(config.find("Knjige-2025"), std::string::npos);
    EXPECT_NE(config.find("accounting_password = pbkdf2_sha256$"), std::string::npos);

    tab_->lock_module();
    // Differs from the password only in the case of its first letter.
    dialogs_.text_answers = {QStringLiteral("knjige-2025")};
    tab_->try_unlock();
    EXPECT_FALSE(tab_->is_unlocked());
    EXPECT_EQ(last_text("error"), "Wrong password");
    ASSERT_NE(tab_->page()->findChild<QWidget*>("accounting_locked"), nullptr);

    dialogs_.text_answers = {QStringLiteral("Knjige-2025")};
    tab_->try_unlock();
    EXPECT_TRUE(tab_->is_unlocked());
    EXPECT_EQ(tab_->notebook()->count(), 7);

    // Clearing asks for the current one first, then two empty entries.
    dialogs_.text_answers = {QStringLiteral("Knjige-2025"), QString(), QString()};
    tab_->change_password();
    EXPECT_FALSE(lock::stored_password());
}

TEST_F(AccountingTabTest, RefreshWhileLockedReloadsAndRedrawsNothing) {
    build();
    tab_->lock_module();
    // Written to the store behind the page's back. The account can reach tab_->data() only if the
    // refresh reads again while locked, and the checks after it show that the reading does not
    // bring the sub-tabs back.
    store_.put(DataSetId::accounting_kontni_okvir, Json{{"1000", account("1000", "Kasa", "ASSETS")}});
    tab_->refresh_accounting();
    EXPECT_TRUE(tab_->data().kontni_okvir_data().contains("1000"));
    EXPECT_EQ(tab_->notebook(), nullptr);
    ASSERT_NE(tab_->page()->findChild<QWidget*>("accounting_locked"), nullptr);
    EXPECT_TRUE(log_of("Greška").empty());
}

TEST_F(AccountingTabTest, SwitchToJournalLogsAndKeepsTheChartSearch) {
    store_.put(DataSetId::accounting_kontni_okvir,
               Json{{"1000", account("1000", "Kasa", "ASSETS")}, {"2000", account("2000", "Dobavljaci", "LIABILITIES")}});
    build();
    // The search ignores case: "kasa" finds "Kasa" and leaves one of the two rows. Coming back to
    // the chart must still show one row, so neither tab change may reset the filter.
    tab_->chart()->search()->setText("kasa");
    ASSERT_EQ(tab_->chart()->model()->rowCount(), 1);
    tab_->notebook()->setCurrentIndex(1);
    EXPECT_TRUE(logged("Sistem", "Enterprise tab changed to: Journal"));
    EXPECT_TRUE(tab_->status_label()->text().startsWith("[OK] Active: Journal | 🕒 "));
    tab_->notebook()->setCurrentIndex(2);
    EXPECT_EQ(tab_->chart()->model()->rowCount(), 1);
}

// ---- dashboard ----------------------------------------------------------------

TEST_F(AccountingTabTest, DashboardFiguresCarryTheBooksCurrency) {
    store_.put(DataSetId::accounting_settings, Json{{"default_valuta", "EUR"}});
    store_.put(DataSetId::accounting_kontni_okvir, Json{{"1000", account("1000", "Kasa", "ASSETS")},
                                                        {"2000", account("2000", "Dobavljaci", "LIABILITIES")},
                                                        {"3000", account("3000", "Kapital", "EQUITY")},
                                                        {"6000", account("6000", "Prodaja", "REVENUE")},
                                                        {"5000", account("5000", "Zakup", "EXPENSES")}});
    store_.put(DataSetId::accounting_knjizenja, Json{{"T1", line("1000", 1000, 0)},
                                                     {"T2", line("2000", 0, 300)},
                                                     {"T3", line("3000", 0, 200)},
                                                     {"T4", line("6000", 0, 800)},
                                                     {"T5", line("5000", 300, 0)}});
    build();
    const DashboardView* d = tab_->dashboard();
    // The first figure is the asset account, 1,000. The second is liabilities and equity together,
    // 300 + 200 = 500, and the third is what then remains, 1,000 - 500. Revenue of 800 less
    // expenses of 300 gives the sixth, 500. The last two are counts and carry no currency.
    const char* expected[8] = {"1,000.00 EUR", "500.00 EUR", "500.00 EUR", "800.00 EUR",
                               "300.00 EUR",   "500.00 EUR", "5",          "5"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(d->value_label(i)->text(), expected[i]) << i;

    // Made again after the journal moved, not when asked twice for the same books.
    Json journal = tab_->data().knjizenja_data();
    journal["T6"] = line("1000", 250, 0);
    journal["T7"] = line("6000", 0, 250);
    // Committed through the owner that the page reads from, not put into the store directly. The
    // two new lines add 250 to the asset account, 1,000 + 250 = 1,250, and raise the count of
    // lines from 5 to 7.
    ASSERT_TRUE(vlx::test::commit_set(tab_->data().sets(), DataSetId::accounting_knjizenja, std::move(journal)));
    tab_->update_dashboard_metrics();
    EXPECT_EQ(d->value_label(0)->text(), "1,250.00 EUR");
    EXPECT_EQ(d->value_label(6)->text(), "7");
    tab_->update_dashboard_metrics();
    EXPECT_EQ(d->value_label(0)->text(), "1,250.00 EUR");
}

// The balance-sheet figures are the closing balances at the month's end,
// the income figures the month's own lines.
TEST_F(AccountingTabTest, DashboardBalanceFiguresCloseTheMonthIncomeFiguresAreItsOwn) {
    store_.put(DataSetId::accounting_kontni_okvir, Json{{"1000", account("1000", "Kasa", "ASSETS")},
                                                        {"3000", account("3000", "Kapital", "EQUITY")},
                                                        {"6000", account("6000", "Prodaja", "REVENUE")},
                                                        {"5000", account("5000", "Zakup", "EXPENSES")}});
    const std::string last_month =
            QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-01")).toStdString();
    store_.put(DataSetId::accounting_knjizenja, Json{{"T1", line("1000", 1000, 0, "ulog", last_month)},
                                                     {"T2", line("3000", 0, 1000, "ulog", last_month)},
                                                     {"T3", line("1000", 400, 0, "prodaja", last_month)},
                                                     {"T4", line("6000", 0, 400, "prodaja", last_month)},
                                                     {"T5", line("5000", 100, 0, "zakup")},
                                                     {"T6", line("1000", 0, 100, "zakup")},
                                                     {"T7", line("1000", 50, 0, "prodaja")},
                                                     {"T8", line("6000", 0, 50, "prodaja")}});
    build();
    const DashboardView* d = tab_->dashboard();
    // Assets run over both months: 1,000 + 400 - 100 + 50 = 1,350. Equity is 1,000, which leaves
    // 350. Revenue and expenses take only this month's lines, 50 and 100, so the result is -50,
    // and last month's sale of 400 must not show in them. With no currency in the settings the
    // figures are in RSD.
    const char* expected[6] = {"1,350.00 RSD", "1,000.00 RSD", "350.00 RSD", "50.00 RSD", "100.00 RSD", "-50.00 RSD"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(d->value_label(i)->text(), expected[i]) << i;
}

TEST_F(AccountingTabTest, ActivityListsTheLastTenLinesOldestFirst) {
    Json journal = Json::object();
    char opis[8];
    for (int i = 1; i <= 12; ++i) {
        // The padding keeps the searches below exact: an unpadded "L1" would also be found inside
        // "L10" to "L12". Number and terminator need four of the eight bytes.
        std::snprintf(opis, sizeof opis, "L%02d", i);
        // The twelfth line has its amount on the credit side and zero on the debit side, so the
        // 1,200.00 checked at the end shows that the amount is taken from whichever side carries
        // it.
        journal["T" + std::to_string(i)] = line("1000", i == 12 ? 0 : i, i == 12 ? 1200 : 0, opis);
    }
    store_.put(DataSetId::accounting_knjizenja, journal);
    build();
    const std::string text = tab_->dashboard()->activity_text()->toPlainText().toStdString();
    EXPECT_EQ(text.find("L01"), std::string::npos);
    EXPECT_EQ(text.find("L02"), std::string::npos);
    // Twelve lines less the last ten leaves out L01 and L02, so L03 is the oldest one listed and
    // must come before L12.
    ASSERT_NE(text.find("L03"), std::string::npos);
    EXPECT_LT(text.find("L03"), text.find("L12"));
    EXPECT_NE(text.find("[MONEY] 1,200.00 RSD"), std::string::npos) << text;
}

TEST_F(AccountingTabTest, QuickActionsSelectTheirSubTabs) {
    build();
    DashboardView* d = tab_->dashboard();
    // Each action is checked right after its call and leads to another position than the one
    // before, so an action that did nothing would fail.
    d->open_izvestaji_tab();
    EXPECT_EQ(tab_->notebook()->currentIndex(), 3);
    d->open_knjizenje_tab();
    EXPECT_EQ(tab_->notebook()->currentIndex(), 1);
    d->open_kontni_tab();
    EXPECT_EQ(tab_->notebook()->currentIndex(), 2);
    d->open_import_export_tab();
    EXPECT_EQ(tab_->notebook()->currentIndex(), 5);
}

// ---- chart of accounts ----------------------------------------------------------

TEST_F(AccountingTabTest, AddTrimsRefusesDuplicatesAndPrihodGivesRevenue) {
    store_.put(DataSetId::accounting_settings, Json{{"lista_klasa", "ASSETS\nPrihod"}});
    build();
    ChartView* c = tab_->chart();
    // Checks the model's signals and indexes against Qt's rules during every change below, and
    // ends the run at the first breach. It must exist before the first account is added.
    QAbstractItemModelTester tester(c->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    c->broj()->setText(" 1000 ");
    c->naziv()->setText("Prodaja");
    c->klasa()->setCurrentText("PRIHOD");
    // Called directly, so that the report type follows the class whether or not setting the box's
    // text has already triggered it.
    c->on_klasa_change();
    EXPECT_EQ(c->tip_izvestaja()->currentText(), "Income Statement");
    c->dodaj_konto();
    const Json chart = stored(DataSetId::accounting_kontni_okvir);
    ASSERT_TRUE(chart.contains("1000"));
    // The class chosen as PRIHOD is stored under the name REVENUE, and the number typed with
    // spaces around it becomes the key "1000". The standard and status were not filled in here:
    // they come from the form's first presets.
    EXPECT_EQ(chart["1000"]["klasa"], "REVENUE");
    EXPECT_EQ(chart["1000"]["tip_izvestaja"], "Income Statement");
    EXPECT_EQ(chart["1000"]["standard"], "RS");
    EXPECT_EQ(chart["1000"]["status"], "Active");
    EXPECT_EQ(c->model()->rowCount(), 1);
    EXPECT_TRUE(logged("Dodavanje", "Dodat konto: 1000 - Prodaja"));

    // The form was cleared: the standard and status presets are gone too.
    c->broj()->setText("1000");
    c->naziv()->setText("Again");
    c->klasa()->setCurrentText("ASSETS");
    c->on_klasa_change();
    c->dodaj_konto();
    EXPECT_EQ(last_text("error"), "Account already exists");

    // The next account puts its row in; the row shown before stays.
    QSignalSpy reset(c->model(), &QAbstractItemModel::modelReset);
    QSignalSpy put_in(c->model(), &QAbstractItemModel::rowsInserted);
    // Only the number changes. The refused duplicate left the name and the class in the form, so
    // they serve for this account.
    c->broj()->setText("1001");
    c->dodaj_konto();
    const Json after = stored(DataSetId::accounting_kontni_okvir);
    ASSERT_TRUE(after.contains("1001"));
    EXPECT_EQ(after["1001"]["standard"], "");
    EXPECT_EQ(after["1001"]["status"], "");
    EXPECT_EQ(c->model()->rowCount(), 2);
    EXPECT_EQ(put_in.count(), 1);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(AccountingTabTest, DeletingAnAccountOnJournalLinesAsksTwice) {
    store_.put(DataSetId::accounting_kontni_okvir,
               Json{{"1000", account("1000", "Kasa", "ASSETS")}, {"2000", account("2000", "Dobavljaci", "LIABILITIES")}});
    store_.put(DataSetId::accounting_knjizenja, Json{{"T1", line("1000", 10, 0)},
                                                     {"T2", line("2000", 0, 10)},
                                                     {"T3", line("1000", 5, 0)},
                                                     {"T4", line("1000", 0, 5)}});
    build();
    select_overview_row(0);
    // The first answer agrees to deleting the account, the second refuses to delete its journal
    // lines. A refusal at the second question must leave both sets whole, not just the lines.
    dialogs_.yes_no_answers = {true, false};
    tab_->chart()->obrisi_konto();
    EXPECT_EQ(stored(DataSetId::accounting_knjizenja).size(), 4u);
    EXPECT_EQ(stored(DataSetId::accounting_kontni_okvir).size(), 2u);

    select_overview_row(0);
    dialogs_.yes_no_answers = {true, true};
    tab_->chart()->obrisi_konto();
    const Json journal = stored(DataSetId::accounting_knjizenja);
    // Lines T1, T3 and T4 are on account 1000, on either side, and go with it. T2 is on 2000 and
    // stays, so one of four remains.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_TRUE(journal.contains("T2"));
    EXPECT_FALSE(stored(DataSetId::accounting_kontni_okvir).contains("1000"));
    EXPECT_EQ(tab_->chart()->model()->rowCount(), 1);
    EXPECT_TRUE(logged("Brisanje", "Obrisan konto: 1000 - Kasa"));
}

TEST_F(AccountingTabTest, FailedChartSaveShowsAnErrorAndKeepsTheStoredChart) {
    build();
    // Refused only after the build, so that whatever the page saves while starting still goes
    // through and the failure hits the addition alone.
    store_.refuse_saves.insert(DataSetId::accounting_kontni_okvir);
    ChartView* c = tab_->chart();
    c->broj()->setText("1000");
    c->naziv()->setText("Kasa");
    c->klasa()->setCurrentText("ASSETS");
    c->on_klasa_change();
    c->dodaj_konto();
    EXPECT_EQ(dialogs_.count("info"), 0u);
    EXPECT_TRUE(last_text("error").startsWith("Error adding account: ")) << last_text("error").toStdString();
    // The page's own copy must be without the account as well. If it were kept there after the
    // failed save, the page would show an account that the store does not have.
    EXPECT_TRUE(tab_->data().kontni_okvir_data().empty());
    EXPECT_TRUE(log_of("Dodavanje").empty());
}

// ---- settings -------------------------------------------------------------------

TEST_F(AccountingTabTest, RateWithACommaFailsAndNothingIsStored) {
    build();
    // Both are taken after the build, which may itself write settings, so that only the save under
    // test is measured.
    const auto writes = store_.writes(DataSetId::accounting_settings);
    const Json before = stored(DataSetId::accounting_settings);
    // The comma is not read as a decimal point and the number is not cut to 1. The rate stops the
    // whole save, so the other fields are not stored either.
    tab_->settings()->exchange_rate()->setText("1,5");
    tab_->settings()->sacuvaj_podesavanja();
    EXPECT_TRUE(last_text("error").startsWith("Error saving settings: "));
    EXPECT_EQ(store_.writes(DataSetId::accounting_settings), writes);
    EXPECT_EQ(stored(DataSetId::accounting_settings), before);
}

TEST_F(AccountingTabTest, UntouchedSaveKeepsTheStoredChoices) {
    store_.put(DataSetId::accounting_settings, Json{{"lista_klasa", "ASSETS\nLIABILITIES"},
                                                    {"default_kontni_okvir", "IFRS"},
                                                    {"default_klasa", "ASSETS"},
                                                    {"default_podklasa", "Inventory"}});
    build();
    // The save writes the form back as it stands. A box that failed to show its stored choice
    // while building would overwrite that choice here without the user having touched it.
    tab_->settings()->sacuvaj_podesavanja();
    const Json s = stored(DataSetId::accounting_settings);
    EXPECT_EQ(s["default_kontni_okvir"], "IFRS");
    EXPECT_EQ(s["default_klasa"], "ASSETS");
    EXPECT_EQ(s["default_podklasa"], "Inventory");
    EXPECT_EQ(last_text("info"), "Settings saved successfully");
}

TEST_F(AccountingTabTest, ProtectedSubclassCannotBeRemovedAndKapitalIsFixedAtStart) {
    store_.put(DataSetId::accounting_settings, Json{{"lista_klasa", "ASSETS\nKAPITALNA SREDSTVA"}});
    store_.put(DataSetId::accounting_subclasses, Json{{"ZALIHE", {{"name", "Zalihe"}, {"class", "ASSETS"}}}});
    build();
    // The build alone rewrites the stored list: KAPITALNA becomes CAPITALNA before any action by
    // the user.
    EXPECT_NE(stored(DataSetId::accounting_settings)["lista_klasa"].get<std::string>().find("CAPITALNA SREDSTVA"),
              std::string::npos);
    QTableWidget* table = tab_->settings()->subclasses();
    // The row is searched by name, as the table may list other subclasses too. The -1 makes a
    // missing one stop the test before anything is selected.
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == "Zalihe") row = r;
    ASSERT_GE(row, 0);
    table->selectRow(row);
    tab_->settings()->remove_subclass();
    EXPECT_EQ(last_text("error"), "Default subclasses cannot be removed");
    // The stored subclass has no active field, and a missing one counts as true. The check thus
    // fails only if the refused removal had marked it inactive.
    EXPECT_EQ(stored(DataSetId::accounting_subclasses)["ZALIHE"].value("active", true), true);
}

TEST_F(AccountingTabTest, FailedCostCentreSaveShowsAnErrorAndTheListStaysAsStored) {
    store_.put(DataSetId::accounting_cost_centers,
               Json{{"ADMIN", {{"name", "ADMIN"}, {"description", "Cost Center: ADMIN"}, {"active", true}}}});
    build();
    store_.refuse_saves.insert(DataSetId::accounting_cost_centers);
    tab_->settings()->cost_center_entry()->setText("sales");
    tab_->settings()->add_cost_center();
    EXPECT_EQ(dialogs_.count("info"), 0u);
    EXPECT_EQ(dialogs_.count("error"), 1u);
    QListWidget* list = tab_->settings()->cost_centers();
    ASSERT_EQ(list->count(), 1);
    // The list must still show just the stored centre, and the page's data must not hold SALES,
    // which is the key that "sales" would have been given.
    EXPECT_EQ(list->item(0)->text(), "ADMIN");
    EXPECT_FALSE(tab_->data().cost_centers_data().contains("SALES"));
}

TEST_F(AccountingTabTest, SubjectsTakeTheNextCode) {
    // The gap at 2 tells the possible rules apart: the next code is the highest plus one, 3 + 1 =
    // 4. Filling the gap would give 0002, and counting the entries would give 0003, which is
    // taken.
    store_.put(DataSetId::accounting_subjects, Json{{"CUST-0001", {{"name", "A"}}}, {"CUST-0003", {{"name", "B"}}}});
    build();
    tab_->settings()->subject_entry()->setText("Kupac");
    tab_->settings()->add_subject();
    const Json s = stored(DataSetId::accounting_subjects);
    ASSERT_TRUE(s.contains("CUST-0004"));
    EXPECT_EQ(s["CUST-0004"]["name"], "Kupac");
}

}  // namespace
