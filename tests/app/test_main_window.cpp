// Start-up and the main window: the first start in an empty folder, the
// page order, the refresh protocol, the exception guards and the theme choice.
#include <algorithm>
#include <cmath>
#include <set>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "app/main_window.h"
#include "core/config_manager.h"
#include "core/user_manager.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "support/leak_check.h"
#include "support/masterdata_builders.h"
#include "accounting/accounting_tab.h"
#include "documents/fakture_tab.h"
#include "documents/otpremnice_tab.h"
#include "finance/bankovni_racun_tab.h"
#include "finance/finansije_tab.h"
#include "finance/statistika_tab.h"
#include "masterdata/cenovnik_tab.h"
#include "masterdata/kupci_tab.h"
#include "production/bom_tab.h"
#include "production/gotovi_proizvodi_tab.h"
#include "production/palete_tab.h"
#include "production/work_orders_tab.h"
#include "stock/pregled_zaliha_tab.h"
#include "production/ui/palete_model.h"
#include "stock/zalihe_tab.h"
#include <QSignalSpy>
#include <SQLiteCpp/SQLiteCpp.h>
#include "system/activity_log.h"
#include "system/backup_tab.h"
#include "system/logovi.h"
#include "system/logovi_tab.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "support/window_test.h"
#include "support/workstations.h"
#include "system/backup_tab.h"
#include "ui/notebook.h"
#include "ui/progress_dialog.h"
#include "ui/theme.h"

using vlx::Json;
using namespace vlx::app;
using vlx::test::answer_on_every_page;

namespace {

class MainWindowTest : public vlx::test::WindowTest {
protected:
    void TearDown() override {
        // The variable belongs to the process, not to the fixture. Left set by a test that stopped
        // early, it would decide the theme of the tests after it.
        qunsetenv("VLX_THEME");
        WindowTest::TearDown();
    }
};

// Translation keys of the first 17 tab titles, in tab order: entry i belongs to tab i. The manual
// at index 17 is left out because its title is an icon joined to a translation.
const char* const kTitleKeys[17] = {"podaci_firme", "price_list", "zalihe", "gotovi_proizvodi", "palete", "otpremnice",
                                    "fakture", "bankovni_racun_tab", "finansije", "clients_tab", "backup",
                                    "work_orders", "statistika", "pregled_zaliha", "logovi", "bom", "accounting_tab"};

// Selects the page built under `field`, as a click on its tab would.
void ui_select(MainWindow& w, std::string_view field) {
    // Goes through the notebook instead of calling the page, so that whatever the window does when
    // a page is shown runs too. The ASSERT_ leaves only this helper, and the calling test goes on.
    auto* page = w.page(field);
    ASSERT_NE(page, nullptr);
    w.notebook->setCurrentWidget(page->page());
}


}  // namespace

TEST_F(MainWindowTest, FirstStartInEmptyFolder) {
    // Set inside the lambda and checked after it. If the start failed, the expectations within
    // would be skipped without a word, and this flag would tell.
    bool ran = false;
    const int rc = start([&](MainWindow& w) {
        ran = true;
        EXPECT_EQ(w.root->windowTitle().toStdString(),
                  "Velmora | Factory Management System (Kestrin) [FIXED] - User: " +
                      vlx::core::UserManager::get_username());
        EXPECT_EQ(w.root->size(), QSize(1000, 500));
        EXPECT_EQ(w.root->minimumSize(), QSize(600, 400));
        // The 17 titles of kTitleKeys and the manual. Asserted, because the lines below read tabs
        // by index up to 17.
        ASSERT_EQ(w.notebook->count(), 18);
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(w.notebook->tabText(i), vlx::i18n::prevod(kTitleKeys[i])) << kTitleKeys[i];
        EXPECT_EQ(w.notebook->tabText(17), QStringLiteral("📖 ") + vlx::i18n::prevod("user_manual_tab_main", "User Manual"));
        EXPECT_EQ(w.notebook->currentIndex(), 0);
        EXPECT_EQ(w.status_label->text(), "Velmora | Factory Management System (Kestrin) | Fixed Layout");
        auto* clock = w.status_bar->findChild<QLabel*>("time_label");
        ASSERT_NE(clock, nullptr);
        const QString before = clock->text();
        // A little over a second, so a clock that shows seconds must have changed at least once. A
        // shorter wait could fall between two ticks.
        QTest::qWait(1100);
        EXPECT_NE(clock->text(), before);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ran);
    // The working folder began empty, so these files can only come from this start.
    EXPECT_TRUE(workdir_->exists("config.ini"));
    EXPECT_TRUE(workdir_->exists("velmora.db"));
    EXPECT_NE(workdir_->read("config.ini").find("use_database = true"), std::string::npos);
    // The name shown in the window title is also entered in the user list by the start.
    EXPECT_NE(workdir_->read("users.json").find(vlx::core::UserManager::get_username()), std::string::npos);
    // The company-data page stored its default record.
    EXPECT_EQ(vlx::core::load_data("podaci_firme")["jezik"], "srpski");
}

TEST_F(MainWindowTest, RefreshRunsPagesInProtocolOrder) {
    start([&](MainWindow& w) {
        std::vector<std::string> names;
        // Collects the names without running a step. The order counts because run_refresh_steps()
        // ends at the first step that throws: what stands behind it is then not refreshed.
        for (const auto& step : w.refresh_steps()) names.push_back(step.name.toStdString());
        const std::vector<std::string> expected = {
            "podaci_firme_tab.refresh_tab", "cenovnik_tab.refresh_cenovnik", "zalihe_tab.refresh_zalihe",
            "gotovi_proizvodi_tab.refresh_gotovi_proizvodi", "gotovi_proizvodi_tab.refresh_dropdowns",
            "palete_tab.refresh_palete", "palete_tab.refresh_dropdowns", "otpremnice_tab.refresh_otpremnice",
            "otpremnice_tab.refresh_kupci_proizvodi", "fakture_tab.refresh_fakture",
            "fakture_tab.refresh_kupci_proizvodi", "finansije_tab.refresh_finansije",
            "finansije_tab.refresh_dropdowns", "bankovni_racun_tab.refresh_bankovni_racun", "kupci_tab.refresh_kupci",
            "backup_tab.refresh_backup", "statistika_tab.refresh_statistike",
            "pregled_zaliha_tab.refresh_pregled_zaliha", "logovi_tab.refresh_logovi", "bom_tab.refresh_bom",
            "accounting_tab.refresh_accounting", "work_orders_tab.refresh_work_orders",
            "work_orders_tab.refresh_dropdowns"};
        // Comparing the whole list catches a missing, an added and a swapped step alike. Where a
        // page has two steps, the one for its table stands before the one for its choices.
        EXPECT_EQ(names, expected);
    });
}

TEST_F(MainWindowTest, RefreshShowsWritesOfThisAndOtherWorkstations) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        // A page saves through the owner: every page reads the saved list.
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::kupci, Json::array({Json{{"naziv", "Kupac A"}}})));
        w.refresh_all();
        // get() gives what the window holds and load_data() what is stored, so equality means that
        // the two agree after the refresh.
        EXPECT_EQ(w.sets().get(DataSetId::kupci), vlx::core::load_data("kupci"));

        // Another workstation writes the stock map straight into the file.
        {
            // A connection of its own, past the window's owner, which learns of the write only by
            // looking at the file. The block closes it before the refresh reads.
            SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
            // The stock is one row that holds an object keyed by item code, not one row per record
            // as in the lists, so the old row has to go before the new one comes in.
            other.exec("DELETE FROM zalihe");
            other.exec(R"(INSERT INTO zalihe (json) VALUES ('{"000001": {"naziv": "Karton", "kolicina": 4.0}}'))");
        }
        // Taken after the other workstation's write and before the refresh. If it is still the
        // same afterwards, the refresh read the stock without reading the price list along with
        // it.
        const auto cenovnik_version = vlx::core::version_of(w.sets(), DataSetId::cenovnik);
        w.refresh_all();
        EXPECT_EQ(w.sets().get(DataSetId::zalihe)["000001"]["naziv"], "Karton");
        EXPECT_EQ(vlx::core::version_of(w.sets(), DataSetId::cenovnik), cenovnik_version);  // nobody wrote it
    });
}

TEST_F(MainWindowTest, ARefreshRunsOnlyThePagesThatShowASetThatMoved) {
    using vlx::core::DataSetId;
    // Another workstation adds a row to the set's table.
    const auto written = [](DataSetId id, const char* json) {
        // Gives back the write instead of doing it, since the cases are put together before the
        // window exists and the write must come after its start. Both values are captured by copy,
        // because the parameters are gone when the write runs.
        return [id, json] {
            SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
            // A table name cannot be bound as a parameter, so it goes into the statement text in
            // quotes. The JSON can, and is.
            SQLite::Statement insert(other, "INSERT INTO \"" + std::string(vlx::core::table_name(id)) +
                                                    "\" (json) VALUES (?)");
            insert.bind(1, json);
            insert.exec();
        };
    };
    using Fields = std::set<std::string>;
    // The folder and the log, held by no set, and the company form: drawn
    // at every refresh while in view, else when next shown after one.
    const Fields no_sets = {"podaci_firme_tab", "backup_tab", "logovi_tab"};
    // Of the pages held by no set, the company form is the one in front when a case refreshes, so
    // it alone draws at once and the other two wait.
    const Fields in_view = {"podaci_firme_tab"};
    // Pages that redraw themselves whenever they are shown: the window
    // leaves them to it.
    const Fields redraw_themselves = {"gotovi_proizvodi_tab", "otpremnice_tab", "fakture_tab", "bom_tab"};
    struct Case {
        const char* what;
        std::function<void()> write;
        Fields refreshed;  // besides the pages of no sets, the pages that show the set
    };
    const Case cases[] = {
        {"nothing written", [] {}, {}},
        {"a customer", written(DataSetId::kupci, R"({"naziv": "Kupac B"})"),
         {"palete_tab", "otpremnice_tab", "fakture_tab", "finansije_tab", "kupci_tab", "statistika_tab"}},
        {"a bill of materials", written(DataSetId::bom, R"({"id": "b1", "product": "Kutija"})"),
         {"gotovi_proizvodi_tab", "work_orders_tab", "bom_tab", "statistika_tab"}},
        {"a bank account", written(DataSetId::bankovni_racuni, R"({"broj_racuna": "160-1", "stanje": 0})"),
         {"finansije_tab", "bankovni_racun_tab", "statistika_tab"}},
        {"a journal line", written(DataSetId::accounting_knjizenja, R"({"id": "K1", "konto": "100", "duguje": 1})"),
         {"accounting_tab"}},
    };
    start([&](MainWindow& w) {
        vlx::test::FakeDialogs dialogs;  // pages warn of empty lists once shown
        answer_on_every_page(w, &dialogs);
        const auto fields_refreshed = [&] {
            Fields fields;
            // A step is named "page.method", and the part before the dot is the page. The set
            // counts a page with two steps once: palete_tab.refresh_palete and
            // palete_tab.refresh_dropdowns both give palete_tab.
            for (const QString& step : w.refreshed_steps()) fields.insert(step.section('.', 0, 0).toStdString());
            return fields;
        };
        Fields shown_pages;  // every page that shows a held set
        // Taken from the window's own steps, not from a list written here, so a page that gains a
        // step is expected without a change to this test.
        for (const auto& step : w.refresh_steps()) shown_pages.insert(step.name.section('.', 0, 0).toStdString());
        for (const auto& field : no_sets) shown_pages.erase(field);
        // The user looks at every page in turn, back to the company form.
        const auto show_every_page = [&] {
            // The order among these pages does not matter. What matters is that the company form
            // comes last, as it has to be the page in view at the next refresh.
            for (const auto& field : shown_pages) ui_select(w, field);
            ui_select(w, "backup_tab");
            ui_select(w, "logovi_tab");
            ui_select(w, "podaci_firme_tab");
        };
        show_every_page();  // whatever the first fills left to draw
        // Leaves the pages current and begins a new record of steps, so that the first case, which
        // writes nothing, starts from a known state.
        w.refresh_all();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.write();
            // refreshed_steps() starts over at a refresh and then grows as pages are shown. The
            // check right after it therefore sees only the form in view, and the one after the
            // round also sees the pages that had waited.
            w.refresh_all();
            EXPECT_EQ(fields_refreshed(), in_view) << "the pages out of view wait until shown";
            show_every_page();
            // For a customer, six pages show the set. otpremnice_tab and fakture_tab drop out as
            // they redraw themselves, which leaves four, and with the three pages of no set seven
            // are expected. For a bill of materials it is two and three, so five.
            Fields expected = no_sets;
            for (const auto& field : c.refreshed)
                if (!redraw_themselves.count(field)) expected.insert(field);
            EXPECT_EQ(fields_refreshed(), expected);
            // The same round again with nothing written. A page drawn in the round above but not
            // marked as current would turn up here a second time.
            w.refresh_all();
            show_every_page();
            EXPECT_EQ(fields_refreshed(), no_sets) << "drawn once, then current";
        }
        // A page in view draws at the refresh itself.
        ui_select(w, "kupci_tab");
        // The second pair of brackets runs the write that written() gave back.
        written(DataSetId::kupci, R"({"naziv": "Kupac C"})")();
        w.refresh_all();
        // The company form is absent this time because it is out of view, and the list is read
        // before anything else is shown.
        EXPECT_EQ(fields_refreshed(), Fields{"kupci_tab"});
        // Brings the form back to the front, so the round below starts from the same view as the
        // cases above.
        ui_select(w, "podaci_firme_tab");
        // The company record holds the language and currency every page shows.
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::podaci_firme, Json{{"naziv", "Firma"}, {"jezik", "srpski"}}));
        w.refresh_all();
        show_every_page();
        // Of the 17 pages with steps, 14 show a held set. Less the four that redraw themselves and
        // with the three of no set, 13 are expected.
        Fields every = shown_pages;
        for (const auto& field : redraw_themselves) every.erase(field);
        every.insert(no_sets.begin(), no_sets.end());
        EXPECT_EQ(fields_refreshed(), every);
    });
}

// The log page and the stock page's report read the log through the
// window's owner, row by row: what either reads the other finds held, and
// the window, which reads again at each refresh the sets held whole that
// moved, never holds the log whole, although nearly every operation appends
// to it.
// A status change on the finance page moves an account's balance: the bank
// page, out of view, draws it when it is shown, not while the user stays on
// the finance page.
TEST_F(MainWindowTest, MoneyMovedOnTheFinancePageIsDrawnOnTheBankPageWhenItIsShown) {
    using vlx::core::DataSetId;
    // Bank and number together make the text by which the income below names this account, "Banka
    // - 160-1", so the two records have to agree.
    const Json account{{"broj", "160-1"}, {"banka", "Banka"}, {"stanje", 1000.0}, {"transakcije", Json::array()}};
    // Not collected yet, so its 80.00 is not part of the balance of 1000.00.
    const Json income{{"id", "PRI_1"},      {"tip", "PRIHOD"},
                      {"opis", "A"},        {"ukupan_iznos", 80.0},
                      {"bankovni_racun", "Banka - 160-1"}, {"status", "Not Collected"}};
    Json accounts = Json::array({account}), records = Json::array({income});
    // Both sets are stored before the start, so the window reads them as its first state.
    ASSERT_TRUE(vlx::core::save_set(DataSetId::bankovni_racuni, accounts).ok());
    ASSERT_TRUE(vlx::core::save_set(DataSetId::finansije, records).ok());
    start([&](MainWindow& w) {
        vlx::test::FakeDialogs dialogs;
        answer_on_every_page(w, &dialogs);
        auto* bank = dynamic_cast<vlx::finance::BankovniRacunTab*>(w.page("bankovni_racun_tab"));
        auto* finance = dynamic_cast<vlx::finance::FinansijeTab*>(w.page("finansije_tab"));
        ASSERT_TRUE(bank && finance);
        // The bank page is shown once beforehand, so its table already holds the old balance.
        // Otherwise the later showing would be a first fill, and one redrawn row could not be told
        // from it.
        ui_select(w, "bankovni_racun_tab");
        ui_select(w, "finansije_tab");
        // The moved balance redraws its row.
        QSignalSpy redrawn(bank->model(), &QAbstractItemModel::dataChanged);
        // Counted apart from the changed rows: a reset makes the view build everything anew and
        // lose its selection, while dataChanged touches only the row that moved.
        QSignalSpy reset(bank->model(), &QAbstractItemModel::modelReset);

        // Collecting the income books it on its account: 1000.00 and 80.00 make the 1080.00
        // checked next.
        finance->promeni_status("PRI_1", "Collected");
        ASSERT_DOUBLE_EQ(bank->bankovni_racuni()[0]["stanje"].get<double>(), 1080.0);
        // The bank page's data are already right at this point, and only the drawing waits. The
        // two counts are added so that either way of drawing would show.
        EXPECT_EQ(redrawn.count() + reset.count(), 0) << "drawn out of view";
        ui_select(w, "bankovni_racun_tab");
        // One account changed, so one row is updated in place when the page comes into view.
        EXPECT_EQ(redrawn.count(), 1);
        EXPECT_EQ(reset.count(), 0);
        // Column 3 shows the balance with two decimals, so the number 1080.0 reads "1080.00".
        EXPECT_EQ(bank->model()->index(0, 3).data().toString(), "1080.00");
    });
}

TEST_F(MainWindowTest, TheLogIsReadThroughTheWindowsOwnerRowByRowAndNeverHeldWhole) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        vlx::test::FakeDialogs dialogs;
        answer_on_every_page(w, &dialogs);
        auto* log_page = dynamic_cast<vlx::system::LogoviTab*>(w.page("logovi_tab"));
        auto* stock_page = dynamic_cast<vlx::stock::ZaliheTab*>(w.page("zalihe_tab"));
        ASSERT_NE(log_page, nullptr);
        ASSERT_NE(stock_page, nullptr);
        // The deletion further down asks for a password and a confirmation, and these dialogs hold
        // the answers.
        log_page->set_dialogs(&dialogs);
        ui_select(w, "logovi_tab");
        vlx::core::SetsOwner& sets = w.sets();
        // Reads the descriptions out of the page's model, so the checks are about what the page
        // displays, not about what is stored.
        const auto shown = [&] {
            std::vector<std::string> out;
            for (int r = 0; r < log_page->model()->rowCount(); ++r)
                out.push_back(log_page->model()
                                      ->index(r, vlx::system::LogoviModel::opis)
                                      .data()
                                      .toString()
                                      .toStdString());
            return out;
        };
        const auto holds = [](const std::vector<std::string>& list, const std::string& text) {
            return std::find(list.begin(), list.end(), text) != list.end();
        };
        const auto last_held_row = [&] {
            const vlx::core::RowsResult& rows = sets.rows(DataSetId::logovi);
            // back() on an empty vector is undefined, so an empty log gives an empty text, which
            // then fails the comparison in the ordinary way.
            return rows.rows.empty() ? std::string() : rows.rows.back().document.value("opis", "");
        };

        // An operation of another page, through the window's owner.
        ASSERT_TRUE(vlx::core::commit(sets, [](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
            // One change carries the customer list and its log entry together, so a single commit
            // stores both.
            vlx::core::Change change;
            change.set(DataSetId::kupci, Json::array({Json{{"naziv", "Kupac A"}}}))
                    .log({"Dodavanje", "Kupac dodat: Kupac A", Json::object()});
            return change;
        }));
        w.refresh_all();
        EXPECT_TRUE(holds(shown(), "Kupac dodat: Kupac A"));
        EXPECT_EQ(last_held_row(), "Kupac dodat: Kupac A") << "the page read the rows the window's owner holds";

        // Another workstation stores a receipt: the stock page's report reads
        // it into the window's owner, and the log page finds it there.
        {
            // Written past the window's owner, so no page is told of it. It is found only by a
            // read that looks at the table again.
            SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
            other.exec(R"(INSERT INTO logovi (json) VALUES ('{"id": 90, "datum_vreme": "2025-03-15 10:00:00", "tip_operacije": "Ulaz zalihe", "opis": "Dodat ulaz materijala: Karton - 5.0 kom", "detalji": {"materijal": "Karton", "kolicina": 5.0, "sifra_proizvoda": "100001"}, "korisnik": "Sistem"}'))");
        }
        // The stock page reads the log for its report, and the two checks after it show that the
        // new row reached both the report and the rows held by the owner.
        const Json report_log = stock_page->load_logovi();
        ASSERT_FALSE(report_log.empty());
        EXPECT_EQ(report_log.back()["opis"], "Dodat ulaz materijala: Karton - 5.0 kom");
        EXPECT_EQ(last_held_row(), "Dodat ulaz materijala: Karton - 5.0 kom");
        // Called on the page itself, with no refresh of the window in between, so the entry can
        // come only through the page's own read of the log.
        log_page->refresh_logovi();
        EXPECT_TRUE(holds(shown(), "Dodat ulaz materijala: Karton - 5.0 kom"));

        // The whole log deleted from its page: the rows held go, its record
        // is the one entry, and still nothing holds the log whole.
        vlx::core::get_config().set("LOGGING", "log_delete_password", vlx::system::logovi::lozinka::napravi_hes("4821"));
        // The password is kept as a hash, and it has to be in the configuration before the
        // deletion asks for it.
        ASSERT_TRUE(vlx::core::get_config().save_config());
        // Answers are laid out before the call, because the deletion asks its questions while it
        // runs: the text goes to the password prompt, the yes to the confirmation.
        dialogs.text_answers = {QStringLiteral("4821")};
        dialogs.yes_no_answers = {true};
        log_page->obrisi_sve_logove();
        // Asserted before the stored log is looked at: one row on the page, one stored and one
        // held by the owner must all be the same record of the deletion.
        ASSERT_EQ(log_page->model()->rowCount(), 1);
        const Json stored = vlx::core::load_data("logovi");
        ASSERT_EQ(stored.size(), 1u);
        // Numbering begins again at 1, although an entry with the id 90 was in the table before.
        EXPECT_EQ(stored[0]["id"], 1);
        EXPECT_EQ(sets.rows(DataSetId::logovi).rows.size(), 1u);

        // Version 0 belongs to a set that has not been read whole. Reading the log row by row
        // leaves it there, however many rows are held.
        EXPECT_EQ(vlx::core::version_of(sets, DataSetId::logovi), 0u) << "the log is never held whole";
        ASSERT_TRUE(vlx::core::commit(sets, [](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
            vlx::core::Change change;
            change.log({"Pregled", "Izvestaj otvoren", Json::object()});
            return change;
        }));
        // Gives the number of sets read again. The commit just before wrote a log entry and no
        // set, so nothing is due.
        EXPECT_EQ(sets.reload_changed(), 0u) << "an entry appended to the log is no set to read again";
        w.refresh_all();
        EXPECT_TRUE(holds(shown(), "Izvestaj otvoren"));
        // Asked once more after the refresh, which is the step that would read the log whole if it
        // treated it like the other sets.
        EXPECT_EQ(vlx::core::version_of(sets, DataSetId::logovi), 0u);
    });
}

TEST_F(MainWindowTest, PagesOutOfViewAreReadAndDrawnWhenFirstShown) {
    using vlx::core::DataSetId;
    // The pages need a record each before the start: a table with nothing to show looks the same
    // drawn or not, and the checks below could not tell the two apart.
    ASSERT_TRUE(vlx::core::save_data(Json::array({Json{{"id", "PRI_1"}, {"tip", "PRIHOD"}, {"opis", "Kutije"},
                                                        {"datum", "2025-03-14"}, {"ukupan_iznos", 1200.0},
                                                        {"status", "Collected"}}}),
                                     "finansije"));
    ASSERT_TRUE(vlx::core::save_data(Json::array({Json{{"sifra_proizvoda", "100001"}, {"naziv", "Karton"},
                                                        {"cena", 2.0}, {"jedinica", "kom"}}}),
                                     "cenovnik"));
    ASSERT_TRUE(vlx::core::save_data(Json::array({Json{{"broj", "OTP-0001"}, {"kupac", "Alfa"}, {"stavke", Json::array()}}}),
                                     "otpremnice"));
    start([&](MainWindow& w) {
        auto* table = w.page("finansije_tab")->page()->findChild<QTableView*>("finansije_tree");
        auto* panel = w.page("statistika_tab")->page()->findChild<QPlainTextEdit*>("statistika_text");
        auto* prices = dynamic_cast<vlx::masterdata::CenovnikTab*>(w.page("cenovnik_tab"));
        auto* notes = dynamic_cast<vlx::documents::OtpremniceTab*>(w.page("otpremnice_tab"));
        ASSERT_NE(table, nullptr);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(prices, nullptr);
        ASSERT_NE(notes, nullptr);
        vlx::test::FakeDialogs dialogs;  // the notes page warns of no customers once shown
        notes->set_dialogs(&dialogs);
        // Says for each page how one can see that it was drawn: a row in its table, or a text in
        // the statistics panel. The accounting page is judged by its journal, whose version stays
        // 0 until it is first read.
        const auto drawn = [&](std::string_view field) {
            if (field == "finansije_tab") return table->model()->rowCount() > 0;
            if (field == "statistika_tab") return !panel->toPlainText().isEmpty();
            if (field == "cenovnik_tab") return prices->table()->model()->rowCount() > 0;
            if (field == "otpremnice_tab") return notes->otpremnice_tree()->model()->rowCount() > 0;
            return vlx::core::version_of(w.sets(), DataSetId::accounting_knjizenja) != 0;  // the books read
        };
        // The pages are taken one after another, so the later ones go through several refreshes,
        // with other pages already shown, and must still be undrawn when their turn comes.
        for (const std::string_view field :
             {"cenovnik_tab", "otpremnice_tab", "finansije_tab", "statistika_tab", "accounting_tab"}) {
            SCOPED_TRACE(std::string(field));
            EXPECT_FALSE(drawn(field)) << "not at start";
            w.refresh_all();
            EXPECT_FALSE(drawn(field)) << "nor at a refresh";
            ui_select(w, field);
            EXPECT_TRUE(drawn(field)) << "once shown";
        }
        // One record is one row: the refreshes before and after the page was shown did not fill it
        // in twice.
        EXPECT_EQ(table->model()->rowCount(), 1);
    });
}

TEST_F(MainWindowTest, AnItemAddedOnThePriceListIsAChoiceOnTheStockPageAfterTheRefresh) {
    start([&](MainWindow& w) {
        auto* cenovnik = dynamic_cast<vlx::masterdata::CenovnikTab*>(w.page("cenovnik_tab"));
        auto* zalihe = dynamic_cast<vlx::stock::ZaliheTab*>(w.page("zalihe_tab"));
        ASSERT_NE(cenovnik, nullptr);
        ASSERT_NE(zalihe, nullptr);
        cenovnik->naziv_entry()->setText("Karton petoslojni");
        // Typed with a decimal comma, so the item is added only if the page reads a price in that
        // form.
        cenovnik->cena_entry()->setText("12,50");
        cenovnik->dodaj_materijal();  // calls refresh_all, as the page does after a save
        ui_select(w, "zalihe_tab");    // the stock page draws what moved once shown
        bool offered = false;
        // A choice begins with the item's name and may go on after it, hence the comparison of the
        // beginning only.
        for (int i = 0; i < zalihe->material_combo()->count(); ++i)
            offered = offered || zalihe->material_combo()->itemText(i).startsWith("Karton petoslojni");
        EXPECT_TRUE(offered);
    });
}

// A page names the sets it wants fresh and the window reads those alone;
// the others wait for the next refresh.
TEST_F(MainWindowTest, APageAsksTheWindowForTheSetsItNamesAsStoredNow) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        // Shown first, so that the reading it does on coming into view is over and what follows
        // can be put down to the button.
        ui_select(w, "zalihe_tab");
        // Another workstation stores a stock entry and a customer.
        {
            SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
            other.exec("DELETE FROM zalihe");
            other.exec(R"(INSERT INTO zalihe (json) VALUES ('{"000001": {"naziv": "Karton", "kolicina": 4.0}}'))");
        }
        Json kupci = Json::array({Json{{"naziv", "Kupac B"}}});
        // Saved past the window's owner, which goes on holding the old customer list until it
        // reads again.
        ASSERT_TRUE(vlx::core::save_set(DataSetId::kupci, kupci).ok());
        // Noted after the write and before the click, so an unchanged version shows that the click
        // did not read the customers.
        const auto kupci_version = vlx::core::version_of(w.sets(), DataSetId::kupci);

        QPushButton* refresh = nullptr;
        // The button is found by its translated text, so the search holds in whatever language the
        // page was built.
        for (auto* b : w.page("zalihe_tab")->page()->findChildren<QPushButton*>())
            if (b->text() == vlx::i18n::prevod("osveži")) refresh = b;
        ASSERT_NE(refresh, nullptr);
        // A real click, so the page's own handler decides which sets it asks the window for.
        QTest::mouseClick(refresh, Qt::LeftButton);

        // The defaults turn a missing item into a quantity of 0.0, so a failed read shows as a
        // plain mismatch and not as an exception.
        EXPECT_EQ(w.sets().get(DataSetId::zalihe).value("000001", Json::object()).value("kolicina", 0.0), 4.0);
        EXPECT_EQ(vlx::core::version_of(w.sets(), DataSetId::kupci), kupci_version) << "a set the page did not name";
        w.refresh_all();
        // The refresh of the whole window picks up the customers that the button had left alone.
        EXPECT_EQ(w.sets().get(DataSetId::kupci), kupci);
    });
}

// Lines composed before all data were deleted name stock that is gone: the
// backup page's deletion has the window empty both documents' drafts.
TEST_F(MainWindowTest, DeletingAllDataEmptiesTheDocumentsBeingComposed) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        vlx::test::FakeDialogs dialogs;
        answer_on_every_page(w, &dialogs);
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::kupci, Json::array({Json{{"naziv", "Kupac A"}}})));
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::gotovi_proizvodi, Json::parse(R"([{"sifra_proizvoda":
            "200001", "naziv": "Kutija", "kolicina": 4, "cena": 50, "jedinica": "kom"}])")));
        w.refresh_all();
        auto* notes = dynamic_cast<vlx::documents::OtpremniceTab*>(w.page("otpremnice_tab"));
        auto* invoices = dynamic_cast<vlx::documents::FaktureTab*>(w.page("fakture_tab"));
        ASSERT_TRUE(notes && invoices);
        // The delivery notes stay in front from here on, as the last check is about the page in
        // view.
        ui_select(w, "otpremnice_tab");
        // Both pages are filled through their common base class. The casts are needed because a
        // list in braces must hold values of one type.
        for (vlx::documents::DocumentPage* page : {static_cast<vlx::documents::DocumentPage*>(notes),
                                                   static_cast<vlx::documents::DocumentPage*>(invoices)}) {
            page->kupac_combo()->setCurrentText("Kupac A");
            // A product is offered as its name with the code in brackets, so the text has to be
            // given in that form.
            page->proizvod_combo()->setCurrentText("Kutija (200001)");
            page->sifra_entry()->setText("200001");
            // One piece out of the four in stock, so the quantity is covered.
            page->kolicina_entry()->setText("1");
            page->jedinica_entry()->setText("kom");
            page->cena_entry()->setText("100");
        }
        notes->dodaj_stavku_otpremnice();
        invoices->dodaj_stavku_fakture();
        // Asserted, since finding the drafts empty at the end means nothing unless each held a
        // line before.
        ASSERT_EQ(notes->stavke().size(), 1u);
        ASSERT_EQ(invoices->stavke().size(), 1u);

        auto* backup = dynamic_cast<vlx::system::BackupTab*>(w.page("backup_tab"));
        ASSERT_NE(backup, nullptr);
        backup->set_dialogs(&dialogs);
        // The deletion is confirmed twice, so two answers are laid out.
        dialogs.yes_no_answers = {true, true};
        ASSERT_TRUE(backup->obrisi_sve_podatke());
        // The stored goods are gone as well as the drafts that named them, and the window already
        // holds the emptied set without a refresh from this test.
        EXPECT_TRUE(w.sets().get(DataSetId::gotovi_proizvodi).empty());
        EXPECT_TRUE(notes->stavke().empty());
        EXPECT_TRUE(invoices->stavke().empty());
        EXPECT_TRUE(notes->kupac_combo()->currentText().isEmpty());
        EXPECT_EQ(notes->broj_entry()->text(), "OTP-0001") << "the page in view proposes its number again";
    });
}

TEST_F(MainWindowTest, ThePalletsPagePrintsItsLabelWithThePrinterTheWindowHandsIt) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::palete, Json::parse(R"([{"broj_palete": "PAL-0001", "subjekt": "Interno",
            "proizvod": "Kutija", "sifra_proizvoda": "300001", "kolicina": 4, "datum": "2024-06-01"}])")));
        w.refresh_all();
        // Shown before a row is selected, because a page out of view draws its table only when it
        // comes to the front.
        ui_select(w, "palete_tab");
        auto* palete = dynamic_cast<vlx::production::PaleteTab*>(w.page("palete_tab"));
        ASSERT_NE(palete, nullptr);
        vlx::test::FakeDialogs dialogs;
        palete->set_dialogs(&dialogs);
        // The command prints the selected pallet, and the table holds just the one committed
        // above.
        palete->palete_tree()->selectRow(0);
        palete->stampaj_paletu_pdf();
        // Asserted, because the next line reads the first message. One message also means that
        // nothing else was reported.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        // A message of another kind would mean that the printing was refused, and its text is then
        // printed with the failure.
        EXPECT_EQ(dialogs.shown[0].kind, "info") << dialogs.shown[0].text.toStdString();
        // The name holds the pallet's number and a part that varies from run to run, so the file
        // is looked for by pattern. Exactly one match means one label.
        EXPECT_EQ(QDir("PDF_izvestaji").entryList({"paleta_etiketa_PAL-0001_*.pdf"}, QDir::Files).size(), 1);
    });
}

TEST_F(MainWindowTest, ALanguageStoredElsewhereShowsAfterTheNextRefresh) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::podaci_firme, Json{{"naziv", "Firma"}, {"jezik", "srpski"}}));
        // A commit stores the record, and the language is then taken up at the refresh.
        w.refresh_all();
        EXPECT_EQ(vlx::i18n::get_jezik_sistem().trenutni_jezik(), "srpski");
        w.refresh_all();  // nothing moved: the language stays as built
        EXPECT_EQ(vlx::i18n::get_jezik_sistem().trenutni_jezik(), "srpski");
        // A record that does not read leaves the window in the language it
        // read last, and its refusals in it.
        SQLite::Database("velmora.db", SQLite::OPEN_READWRITE).exec("INSERT INTO podaci_firme (json) VALUES ('{not json')");
        w.refresh_all();
        // Asserted so that the next check means something: the language has stayed although the
        // read failed, not because the damaged row went unnoticed.
        ASSERT_FALSE(w.sets().read_ok(DataSetId::podaci_firme));
        EXPECT_EQ(vlx::i18n::get_jezik_sistem().trenutni_jezik(), "srpski");
        // The refusal is put together from a translated sentence and the translated name of the
        // set, so both parts show the language in force.
        EXPECT_EQ(vlx::core::set_not_read(DataSetId::podaci_firme).text(),
                  "Nije sačuvano: sačuvane podatke nije moguće pročitati (Podaci firme)");
        // Saving replaces the stored record together with the damaged row, so the set can be read
        // again and the language moves on.
        ASSERT_TRUE(vlx::core::save_data(Json{{"naziv", "Firma"}, {"jezik", "english"}}, "podaci_firme"));
        w.refresh_all();
        EXPECT_EQ(vlx::i18n::get_jezik_sistem().trenutni_jezik(), "english");
    });
}

TEST_F(MainWindowTest, TheCurrencyIsTheHeldRecordsUntilARefreshReadsAnotherWorkstationsSave) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::podaci_firme, Json{{"naziv", "Firma"}, {"valuta", "USD"}}));
        // A commit through the window's owner changes the held record at once, so the currency
        // follows without a refresh.
        EXPECT_EQ(vlx::i18n::get_trenutna_valuta(), "USD");
        // Saved straight to the store, as another workstation would, so the held record still says
        // USD.
        ASSERT_TRUE(vlx::core::save_data(Json{{"naziv", "Firma"}, {"valuta", "EUR"}}, "podaci_firme"));
        // The pages show what the window holds, so amounts and the record on
        // screen agree until the refresh.
        EXPECT_EQ(vlx::i18n::get_trenutna_valuta(), "USD");
        w.refresh_all();
        EXPECT_EQ(vlx::i18n::get_trenutna_valuta(), "EUR");
    });
    // Without a window the stored record is read again.
    EXPECT_EQ(vlx::i18n::get_trenutna_valuta(), "EUR");
}

TEST_F(MainWindowTest, PageShownReactionRunsAfterALanguageChange) {
    using vlx::core::DataSetId;
    start([&](MainWindow& w) {
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::podaci_firme, Json{{"naziv", "Firma"}, {"jezik", "english"}}));
        // The titles keep their earlier language while translations now give English. A reaction
        // that recognised its page by comparing the two would no longer find it.
        w.refresh_all();  // the language is now English; the tab titles stay as built
        {
            SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
            other.exec(R"(INSERT INTO otpremnice (json) VALUES ('{"broj_otpremnice": "OTP-0001"}'))");
        }
        auto* otpremnice = dynamic_cast<vlx::documents::OtpremniceTab*>(w.page("otpremnice_tab"));
        ASSERT_NE(otpremnice, nullptr);
        vlx::test::FakeDialogs dialogs;
        // Attached after the refresh, so the messages counted below are those that showing the
        // page brings up.
        otpremnice->set_dialogs(&dialogs);
        ui_select(w, "otpremnice_tab");
        // No refresh has run since the row was written, so it was showing the page that read it.
        ASSERT_EQ(w.sets().get(DataSetId::otpremnice).size(), 1u);
        EXPECT_EQ(w.sets().get(DataSetId::otpremnice)[0]["broj_otpremnice"], "OTP-0001");
        // No customer and no product yet: the page says so once it is shown.
        ASSERT_EQ(dialogs.shown.size(), 2u);
        // The text is in English, which confirms that the change of language was in force. The
        // message about customers comes before the second one.
        EXPECT_EQ(dialogs.shown[0].text, "No customers in system!\nPlease add customers in Customers tab.");
    });
}

TEST_F(MainWindowTest, FailingRefreshStepIsLoggedAndEndsTheRun) {
    std::vector<std::string> ran;
    // The middle step throws, with one step on each side, so the test can tell what ran before the
    // failure from what would have run after it.
    std::vector<vlx::ui::RefreshStep> steps = {
        {"one", [&] { ran.push_back("one"); }},
        {"two", [&] { throw std::runtime_error("stock step failed"); }},
        {"three", [&] { ran.push_back("three"); }},
    };
    testing::internal::CaptureStderr();
    // Needs no window. The result is the number of steps that finished: "one" did, "two" threw and
    // is not counted, so it is 1.
    EXPECT_EQ(MainWindow::run_refresh_steps(steps), 1u);
    const std::string err = testing::internal::GetCapturedStderr();
    // "three" is absent: a run is given up at the failing step and not carried on behind it.
    EXPECT_EQ(ran, std::vector<std::string>{"one"});
    EXPECT_NE(err.find("Refresh stopped at two: stock step failed"), std::string::npos) << err;
}

TEST_F(MainWindowTest, ThrowingButtonHandlerIsLoggedAndWindowStaysUsable) {
    start([&](MainWindow& w) {
        // What Qt held for the button and its click when the exception
        // unwound its event delivery is never freed; that is Qt's, and the
        // leak checker is told so.
        const vlx::test::LeaksNotChecked qt_unwound;
        // Both buttons are children of the main window, which deletes them with itself.
        auto* bad = new QPushButton("bad", w.root);
        auto* good = new QPushButton("good", w.root);
        bad->setGeometry(0, 0, 50, 20);
        good->setGeometry(60, 0, 50, 20);
        bad->show();
        good->show();
        int good_clicks = 0;
        QObject::connect(bad, &QPushButton::clicked, [] { throw std::runtime_error("handler failed"); });
        QObject::connect(good, &QPushButton::clicked, [&] { ++good_clicks; });
        // Only the failing click is captured, so the text can come from nothing else.
        testing::internal::CaptureStderr();
        // The exception leaves the slot and has to be caught on its way out through the event
        // delivery. Otherwise it would end the test here.
        QTest::mouseClick(bad, Qt::LeftButton);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[ERROR] vlx: Qt callback exception"), std::string::npos) << err;
        EXPECT_NE(err.find("handler failed"), std::string::npos);
        // The second click goes through the same event delivery, so its count of 1 shows that
        // delivery still works after the exception.
        QTest::mouseClick(good, Qt::LeftButton);
        EXPECT_EQ(good_clicks, 1);
    });
}

TEST_F(MainWindowTest, PageThatFailsToBuildEndsStartUp) {
    MainWindowHooks hooks;
    // The hook is called with a page's field name before that page is built, so throwing here
    // looks to the start like a page whose construction failed.
    hooks.before_page = [](std::string_view field) {
        if (field == "zalihe_tab") throw std::runtime_error("stock page could not be built");
    };
    bool reached_loop = false;
    testing::internal::CaptureStderr();
    const int rc = start([&](MainWindow&) { reached_loop = true; }, hooks);
    const std::string err = testing::internal::GetCapturedStderr();
    // The start reports the failure by its return code and does not let the exception out to the
    // caller.
    EXPECT_EQ(rc, 1);
    // No window with some of its pages missing is ever handed to the user.
    EXPECT_FALSE(reached_loop);
    EXPECT_NE(err.find("[ERROR] vlx: Unhandled exception"), std::string::npos) << err;
    EXPECT_NE(err.find("stock page could not be built"), std::string::npos);
}

TEST_F(MainWindowTest, AnActivityLogFailureDuringTheBuildShowsInTheStatusBarForFiveSeconds) {
    MainWindowHooks hooks;
    // The failure falls within the build, before the lambda below can look at the status bar, so
    // the message has to last until the window is up.
    hooks.before_page = [](std::string_view field) {
        // An entry whose details have no stored form: its append fails.
        if (field == "kupci_tab") vlx::system::add_log_to_system("Dodavanje", "Kupac", Json{{"iznos", std::nan("")}});
    };
    // Declared outside the lambda and compared after it, so the waits are not mixed with the
    // checks.
    QString shown;
    QString after_four;
    QString after_six;
    start([&](MainWindow& w) {
        shown = w.status_bar->currentMessage();
        // The five seconds are bracketed: the message must still stand after 4000 ms and be gone
        // after 1500 ms more, about 5.5 seconds in all.
        QTest::qWait(4000);
        after_four = w.status_bar->currentMessage();
        QTest::qWait(1500);
        after_six = w.status_bar->currentMessage();
    }, hooks);
    EXPECT_TRUE(shown.startsWith("Activity log entry not saved: Kupac (value without a JSON form")) << shown.toStdString();
    // Unchanged at four seconds: nothing else has taken its place in the meantime.
    EXPECT_EQ(after_four, shown);
    EXPECT_TRUE(after_six.isEmpty()) << after_six.toStdString();
}

// A restore through the window: the window reads the restored sets again
// inside the restore's dialog, whose last part its reading tells, and holds
// them when the dialog closes.
TEST_F(MainWindowTest, ARestoreReadsTheRestoredSetsAgainInsideItsDialog) {
    using vlx::core::DataSetId;
    const Json restored = Json::array({Json{{"naziv", "Alfa"}}});
    // Stored before the start, so this is the list that goes into the backup.
    ASSERT_TRUE(vlx::core::save_data(restored, "kupci"));
    start([&](MainWindow& w) {
        vlx::test::FakeDialogs dialogs;
        answer_on_every_page(w, &dialogs);
        auto* backup = dynamic_cast<vlx::system::BackupTab*>(w.page("backup_tab"));
        ASSERT_NE(backup, nullptr);
        backup->set_dialogs(&dialogs);
        ui_select(w, "kupci_tab");
        // Made while the list holds Alfa. The commit after it changes the list to Beta, so only a
        // restore can bring Alfa back.
        backup->kreiraj_backup();
        ASSERT_TRUE(vlx::test::commit_set(w.sets(), DataSetId::kupci, Json::array({Json{{"naziv", "Beta"}}})));
        ui_select(w, "backup_tab");

        std::vector<int> values;
        int maximum = 0;
        // The observer sees the progress dialog each time it is reported and notes where it
        // stands. It holds references to the two locals above, so it must be taken off again
        // before they go out of scope.
        vlx::ui::WorkProgress::set_observer([&](QProgressDialog& dialog) {
            values.push_back(dialog.value());
            maximum = dialog.maximum();
        });
        // One confirmation: the restore asks before it replaces the data.
        dialogs.yes_no_answers = {true};
        backup->restore_iz_backup();
        vlx::ui::WorkProgress::set_observer({});

        ASSERT_EQ(dialogs.shown.back().kind, "info") << dialogs.shown.back().text.toStdString();
        // No refresh is called here, so the restored list can have come only from the reading done
        // within the restore.
        EXPECT_EQ(w.sets().get(DataSetId::kupci), restored) << "held when the dialog closed";
        ASSERT_FALSE(values.empty());
        // The bar never steps back, even where the restore hands over to the window's reading.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        // The last value noted is the full one, so the dialog does not close on a bar that is part
        // filled.
        EXPECT_EQ(values.back(), maximum);
        // Counts the values in the last three tenths, without the end itself. With a maximum of
        // 100 the limits are 70 and 100, so 71 to 99 count.
        const auto reading = std::count_if(values.begin(), values.end(),
                                           [&](int v) { return v > maximum * 7 / 10 && v < maximum; });
        EXPECT_GE(reading, 1) << "the window's reading is told in the restore's dialog";
    });
}

TEST_F(MainWindowTest, OneDataSetFailingLeavesTheOthersLoaded) {
    vlx::core::save_data(Json::array({Json{{"naziv", "Kutija"}, {"cena", 10.0}}}), "cenovnik");
    // Damages the customers alone, before the start, so the window meets the failure at its first
    // reading.
    vlx::test::corrupt_set(vlx::core::DataSetId::kupci);
    start([&](MainWindow& w) {
        using vlx::core::DataSetId;
        // The price list was stored before the damage and reads as usual, so one set's failure
        // does not stop the reading of the rest.
        EXPECT_EQ(w.sets().get(DataSetId::cenovnik).size(), 1u);
        EXPECT_FALSE(w.sets().read_ok(DataSetId::kupci));
        // The company record and the stock were not stored by this test and still come as objects,
        // the form in which pages look up their keys.
        EXPECT_TRUE(w.sets().get(DataSetId::podaci_firme).is_object());
        EXPECT_TRUE(w.sets().get(DataSetId::zalihe).is_object());
    });
}

TEST(OldStockForm, ListBecomesMapByName) {
    // Covers the awkward entries: a name that occurs twice, an entry without a name and an element
    // that is no object.
    const Json list = Json::parse(R"([
        {"naziv": "Karton", "kolicina": 5, "sifra_proizvoda": "000001"},
        {"naziv": "Karton", "kolicina": 7},
        {"kolicina": 3},
        "text"])");
    const Json map = convert_old_stock_list(list);
    // The second Karton replaces the first, so the quantity is 7 and not 12. The entry without a
    // name and the bare text are left out, the item code is not carried over, and unit, price and
    // the two lists get their defaults.
    EXPECT_EQ(map, Json::parse(R"({"Karton": {"kolicina": 7, "jedinica": "kom", "cena": 0, "serije": [], "istorija": []}})"));
}

TEST_F(MainWindowTest, ThemePrecedence) {
    // The blanks around the name are there on purpose: the choice must come back as "cosmo"
    // without them.
    vlx::core::get_config().set("UI", "theme", "  cosmo ");
    qputenv("VLX_THEME", "darkly");
    // The environment goes before the configuration, which names another theme at this moment.
    EXPECT_EQ(choose_theme(), "darkly");
    qputenv("VLX_THEME", "");
    // A variable that is set but empty counts as not set, so the configuration decides.
    EXPECT_EQ(choose_theme(), "cosmo");
    qunsetenv("VLX_THEME");
    vlx::core::get_config().set("UI", "theme", "");
    // With neither source naming a theme, the built-in default is left.
    EXPECT_EQ(choose_theme(), "flatly");

    testing::internal::CaptureStdout();
    // An unknown theme is no failure: the window is still created, only without a style object,
    // and the plain style is noted on the output.
    auto plain = create_root_window("no-such-theme");
    auto themed = create_root_window("minty");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(plain->style_object(), nullptr);
    // Asserted, because the next line goes through the pointer.
    ASSERT_NE(themed->style_object(), nullptr);
    EXPECT_EQ(themed->style_object()->current(), "minty");
    EXPECT_NE(out.find("[UI] Plain Qt style"), std::string::npos);
    EXPECT_NE(out.find("(theme=minty)"), std::string::npos);
}
