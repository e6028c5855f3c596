// The log page offscreen, with scripted dialogs: what it shows and records,
// the exported workbook read back, and the password-protected deletions.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QWidget>

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/config_manager.h"
#include "core/sets_owner.h"
#include "system/logovi.h"
#include "system/logovi_tab.h"
#include "core/utils_storage.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"
#include "ui/notebook.h"

using namespace vlx::core;
using namespace vlx::system;
using vlx::Json;
using vlx::test::FakeDialogs;
using vlx::test::xlsx::MergedRange;
using vlx::test::xlsx::ReadCell;
using vlx::test::xlsx::WorkbookReader;

namespace {

// Has the four-digit form that the password check demands, so it can also be chosen as a new
// password.
constexpr const char* kPin = "4821";
// The file stores widths with Excel's padding of about 0.7 character.
constexpr double kWidthTolerance = 1.0;

// Same current shape as the page writes; details are optional so that a row with an empty details
// cell is easy to make.
Json entry(int id, const std::string& datum, const std::string& tip, const std::string& opis,
           Json detalji = Json::object()) {
    return Json{{"id", id},         {"datum_vreme", datum},         {"tip_operacije", tip},
                {"opis", opis},     {"detalji", std::move(detalji)}, {"korisnik", "Sistem"}};
}

// Runs the log page over a real database and config.ini in a fresh working folder. Stored data and
// the password are normally set before open(), because opening reads the log and appends an entry
// of its own: four seeded entries become five. The page keeps pointers to the dialogs and the
// owner of the sets, so it is declared after them and destroyed first.
class LogoviTabTest : public vlx::test::WorkdirTest {
protected:
    // Replaces the whole log in the database behind the page's back, so an open page needs
    // refresh_logovi() to see it. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void seed(const Json& lista) { ASSERT_TRUE(save_data(lista, "logovi")); }
    // Reads the database afresh, not the page's held copy, so it shows what was really written.
    Json stored() { return load_data("logovi"); }
    // The documents of the rows that read, oldest first.
    Json stored_readable() {
        // For logs that hold a row with broken JSON: load_rows reports such rows apart, so the
        // readable ones can still be listed.
        Json out = Json::array();
        for (const auto& row : load_rows("logovi").rows) out.push_back(row.document);
        return out;
    }

    // Stores the value exactly as given, without hashing, so that clear digits and broken values
    // can be planted too. It is saved to config.ini because some cases compare that file
    // afterwards.
    void set_password(const std::string& value) {
        get_config().set("LOGGING", "log_delete_password", value);
        ASSERT_TRUE(get_config().save_config());
    }

    // Builds the page as the main window does, with scripted dialogs.
    void open() {
        vlx::ui::PageContext context;
        context.root = &window_;
        context.sets = &sets_;
    context.fresh = sets_.fresh();
        context.fresh = sets_.fresh();
        // Counts the calls instead of refreshing anything, so a case can state that the page made
        // none.
        context.refresh_all = [this] { ++refreshes_; };
        tab_ = std::make_unique<LogoviTab>(context);
        // Must come before create_tab and any action, so that every box the page opens is answered
        // from the script instead of waiting for a user.
        tab_->set_dialogs(&dialogs_);
        tab_->create_tab(&notebook_);
    }

    // Takes positions in the shown table, so an active filter changes which entries they mean.
    // Each call adds to the current selection and does not clear it first.
    void select_rows(std::initializer_list<int> rows) {
        auto* sel = tab_->logovi_tree()->selectionModel();
        for (int r : rows)
            sel->select(tab_->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Asks the database itself through a separate read-only connection, so the expected key does
    // not depend on the page. Returns the first match, or -1 when there is none, so the
    // description should be unique.
    std::int64_t row_id_of(const std::string& opis) const {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "SELECT id FROM logovi WHERE json_extract(json, '$.opis') = ?");
        q.bind(1, opis);
        return q.executeStep() ? q.getColumn(0).getInt64() : -1;
    }
    // Lets SQLite judge the stored text, independently of how the program reads it.
    int unreadable_rows() const {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT COUNT(*) FROM logovi WHERE json_valid(json) = 0").getInt();
    }

    // Goes through the model row by row, so it reflects the filter and the order on screen.
    std::vector<std::string> shown_descriptions() const {
        std::vector<std::string> out;
        for (int r = 0; r < tab_->model()->rowCount(); ++r)
            out.push_back(tab_->model()->index(r, LogoviModel::opis).data().toString().toStdString());
        return out;
    }

    QWidget window_;
    // Child of window_ but also a member: being declared after it, it is destroyed first and
    // removes itself from the parent, which would otherwise try to delete it.
    vlx::ui::Notebook notebook_{&window_};
    FakeDialogs dialogs_;
    // The window's owner of the sets, which the page reads through.
    SetsOwner sets_;
    std::unique_ptr<LogoviTab> tab_;
    int refreshes_ = 0;
};

// The second and third entries are the first and last second of 1 March, with one entry on each
// neighbouring day, so a one-day filter must return exactly those two. The types repeat once to
// give the statistics a count above 1.
Json four_entries() {
    return Json::array({entry(1, "2025-02-28 18:00:00", "Dodavanje", "prvi", {{"tab", "Kupci"}, {"kupac", "Ana"}}),
                        entry(2, "2025-03-01 00:00:00", "Izmena", "drugi"),
                        entry(3, "2025-03-01 23:59:59", "Dodavanje", "treci", {{"filteri", {{"tip", "All"}}}}),
                        entry(4, "2025-03-02 08:00:00", "Backup", "cetvrti")});
}

}  // namespace

TEST_F(LogoviTabTest, OpeningShowsTheLogAndRecordsItself) {
    Json lista = four_entries();
    lista.push_back(Json{{"timestamp", "2024-12-31 09:00:00"}, {"user", "ana"}, {"action", "Staro"}});
    seed(lista);
    open();

    // Stays attached for the rest of the case and aborts if any later filter change breaks the
    // rules Qt sets for item models.
    QAbstractItemModelTester tester(tab_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(notebook_.tabText(0), "📝 Logs");
    EXPECT_EQ(tab_->model()->headerData(5, Qt::Horizontal).toString(), "Details");

    const Json now = stored();
    // Four seeded entries, the older one and the opening entry.
    ASSERT_EQ(now.size(), 6u);
    // The older entry was stored in the current shape before the opening entry joined.
    EXPECT_EQ(now[4]["tip_operacije"], "Unknown");
    EXPECT_EQ(now[4]["id"], 5);
    EXPECT_EQ(now[4]["korisnik"], "ana");
    EXPECT_EQ(now[5]["id"], 6);
    EXPECT_EQ(now[5]["tip_operacije"], "Overview");
    EXPECT_EQ(now[5]["opis"], "Logs tab opened");
    EXPECT_EQ(now[5]["detalji"], (Json{{"tab", "Transaction Logs"}}));
    EXPECT_EQ(refreshes_, 0);  // the page never refreshes the others

    EXPECT_EQ(tab_->model()->rowCount(), 6);
    EXPECT_EQ(tab_->model()->index(0, LogoviModel::detalji).data().toString(), "tab: Kupci; kupac: Ana");
    EXPECT_EQ(tab_->model()->index(2, LogoviModel::detalji).data().toString(), "filteri: {'tip': 'All'}...");
    // Types stand in order of first appearance, not by count, and their counts 2 + 1 + 1 + 1 + 1
    // add up to the total.
    EXPECT_EQ(tab_->statistika_label()->text(),
              "TOTAL: 6 | Displayed: 6 | Types: Dodavanje(2), Izmena(1), Backup(1), Unknown(1), Overview(1)");

    // The choice "Addition" finds only entries stored with exactly that text.
    tab_->tip_filter()->setCurrentIndex(1);
    // The table follows the filter fields when apply_filters runs, so each change of a field here
    // is followed by a call.
    tab_->apply_filters();
    EXPECT_EQ(tab_->model()->rowCount(), 0);
    tab_->tip_filter()->setCurrentIndex(6);  // Backup
    tab_->apply_filters();
    EXPECT_EQ(shown_descriptions(), (std::vector<std::string>{"cetvrti"}));

    tab_->tip_filter()->setCurrentIndex(0);
    tab_->datum_od()->setText("2025-03-01");
    tab_->datum_do()->setText(" 2025-03-01 ");
    tab_->apply_filters();
    EXPECT_EQ(shown_descriptions(), (std::vector<std::string>{"drugi", "treci"}));
    // The key of a row is its stored row id.
    EXPECT_EQ(tab_->model()->index(1, 0).data(Qt::UserRole).toLongLong(), row_id_of("treci"));
    // The first 25 characters end just after the shown count, as long as both numbers have one
    // digit. The types behind it are not of interest here.
    EXPECT_EQ(tab_->statistika_label()->text().left(25), "TOTAL: 6 | Displayed: 2 |");
}

// Built out of view in the window, the page records its opening at once
// but reads and draws the log only when it is first shown; older entries
// are stored in the current shape then.
TEST_F(LogoviTabTest, BuiltOutOfViewItReadsTheLogWhenFirstShown) {
    Json lista = four_entries();
    lista.push_back(Json{{"timestamp", "2024-12-31 09:00:00"}, {"user", "ana"}, {"action", "Staro"}});
    seed(lista);
    // The first page added to a tab widget becomes the current one, which leaves the log page out
    // of view when it is added next.
    notebook_.addTab(new QWidget(&notebook_), "first");  // the page in view
    vlx::ui::PageContext context;
    context.root = &window_;
    context.sets = &sets_;
    context.fresh = sets_.fresh();
    // This setting postpones the reading and drawing; without it create_tab fills the table at
    // once, as in open().
    context.build_when_shown = true;
    tab_ = std::make_unique<LogoviTab>(context);
    tab_->set_dialogs(&dialogs_);
    tab_->create_tab(&notebook_);

    EXPECT_EQ(tab_->model()->rowCount(), 0) << "nothing drawn out of view";
    Json now = stored();
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(now[5]["opis"], "Logs tab opened");
    // The opening entry was appended as a row of its own, without rewriting the rows before it.
    EXPECT_FALSE(now[4].contains("tip_operacije")) << "the older entry waits for the first fill";

    // Index 1 is the log page. Making it current triggers the first fill, which also stores the
    // older entry in its new shape.
    notebook_.setCurrentIndex(1);
    EXPECT_EQ(tab_->model()->rowCount(), 6);
    now = stored();
    EXPECT_EQ(now[4]["tip_operacije"], "Unknown");
    EXPECT_EQ(tab_->statistika_label()->text().left(25), "TOTAL: 6 | Displayed: 6 |");
}

TEST_F(LogoviTabTest, ExportedWorkbookReadsBack) {
    seed(four_entries());
    open();
    // Leaves out only the entry of 28 February. The opening entry carries the present time and so
    // passes the filter as the fourth row.
    tab_->datum_od()->setText("2025-03-01");
    tab_->apply_filters();
    const std::string path = workdir_->file("logs");  // no extension typed
    dialogs_.save_file_answers.push_back(QString::fromStdString(path));
    tab_->export_excel();

    ASSERT_TRUE(workdir_->exists("logs.xlsx"));
    WorkbookReader read(path + ".xlsx");
    EXPECT_EQ(read.sheet_names(), (std::vector<std::string>{"Transaction Logs"}));

    const ReadCell title = read.cell(0, 0, 0);
    EXPECT_EQ(title.text, "Transaction Logs - Velmora | Factory Management System (Kestrin)");
    EXPECT_TRUE(title.bold);
    EXPECT_DOUBLE_EQ(title.font_size, 16);
    const ReadCell date = read.cell(0, 1, 0);
    EXPECT_EQ(date.text.rfind("Export Date: 20", 0), 0u) << date.text;
    // The export time comes from the clock, so only the century and the length of the text can be
    // checked.
    EXPECT_EQ(date.text.size(), std::string("Export Date: 2025-03-01 00:00:00").size());
    EXPECT_TRUE(date.italic);
    const ReadCell filters = read.cell(0, 2, 0);
    EXPECT_EQ(filters.text, "Filters: Type=All, Date From=2025-03-01, Date To=All");
    EXPECT_TRUE(filters.italic);
    // Rows and columns count from 0: each of the three heading rows is merged over the six
    // columns, 0 to 5. Row 3 stays empty and the captions stand in row 4.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(read.merged_at(0, r, 0), (MergedRange{r, 0, r, 5})) << r;
    EXPECT_EQ(read.cell(0, 3, 0).kind, ReadCell::Kind::empty);

    const std::vector<std::string> captions = {"ID", "Date/Time", "Operation Type", "Description", "User", "Details"};
    for (int c = 0; c < 6; ++c) {
        const ReadCell h = read.cell(0, 4, c);
        EXPECT_EQ(h.text, captions[static_cast<std::size_t>(c)]);
        EXPECT_TRUE(h.bold);
        EXPECT_EQ(h.font_color, 0xFFFFFFu);
        EXPECT_EQ(h.fill_color, 0x366092u);
        EXPECT_EQ(h.h_align, "center");
        EXPECT_EQ(h.v_align, "center");
        EXPECT_TRUE(h.thin_border);
    }

    // The shown rows: drugi, treci, cetvrti and the page's opening entry.
    EXPECT_EQ(read.last_row(0), 5 + 3);
    const ReadCell id = read.cell(0, 5, 0);
    // The id must be a number cell, so that a spreadsheet sorts 10 after 9.
    EXPECT_EQ(id.kind, ReadCell::Kind::number);
    EXPECT_DOUBLE_EQ(id.number, 2);
    EXPECT_EQ(read.cell(0, 5, 1).text, "2025-03-01 00:00:00");
    EXPECT_EQ(read.cell(0, 5, 2).text, "Izmena");
    EXPECT_EQ(read.cell(0, 5, 3).text, "drugi");
    EXPECT_EQ(read.cell(0, 5, 4).text, "Sistem");
    EXPECT_EQ(read.cell(0, 5, 5).kind, ReadCell::Kind::empty);  // no details
    // A cell without text is still written with its border, or the grid would have holes.
    EXPECT_TRUE(read.cell(0, 5, 5).thin_border);
    EXPECT_EQ(read.cell(0, 6, 5).text, "filteri: {'tip': 'All'}...");
    EXPECT_EQ(read.cell(0, 8, 2).text, "Overview");
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(read.cell(0, 8, c).thin_border) << c;

    const double widths[] = {8, 20, 15, 40, 12, 30};
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(read.column_width(0, c), widths[c], kWidthTolerance) << c;

    // Recorded after the workbook was written, so the export's own entry is not among the four
    // exported rows.
    const Json last = stored().back();
    EXPECT_EQ(last["tip_operacije"], "Export");
    EXPECT_EQ(last["opis"], "Logs exported to Excel: " + path + ".xlsx");
    // The entry keeps the filter as it was set, with an empty last day, while the heading in the
    // sheet spells the same thing as "All".
    EXPECT_EQ(last["detalji"], (Json{{"broj_zapisa", 4},
                                     {"filteri", {{"tip", "All"}, {"datum_od", "2025-03-01"}, {"datum_do", ""}}}}));
    ASSERT_EQ(dialogs_.count("info"), 1u);
    EXPECT_EQ(dialogs_.shown.back().text,
              QString::fromStdString("Logs were successfully exported to:\n" + path + ".xlsx\n\nNumber of records: 4"));
}

TEST_F(LogoviTabTest, ExportThatCannotHappenWritesAndRecordsNothing) {
    seed(four_entries());
    open();
    const std::size_t before = stored().size();

    // No file answer is queued, so the chooser returns nothing, and a cancelled export shows no
    // box.
    tab_->export_excel();  // cancelled
    EXPECT_TRUE(dialogs_.shown.empty());

    // Far enough ahead to exclude the opening entry as well, which carries the present time.
    tab_->datum_od()->setText("2099-01-01");
    tab_->apply_filters();
    // A usable path is queued, so the missing file is due to the empty table and not to a
    // cancelled chooser.
    dialogs_.save_file_answers.push_back(QString::fromStdString(workdir_->file("none.xlsx")));
    tab_->export_excel();
    EXPECT_FALSE(workdir_->exists("none.xlsx"));
    ASSERT_EQ(dialogs_.count("warning"), 1u);
    EXPECT_EQ(dialogs_.shown.back().text, "No logs to export");

    tab_->datum_od()->clear();
    tab_->apply_filters();
    // The parent folder does not exist, so the failure comes only when the workbook is written,
    // after a file was chosen.
    dialogs_.save_file_answers.push_back(QString::fromStdString(workdir_->file("no_folder/out.xlsx")));
    tab_->export_excel();
    ASSERT_EQ(dialogs_.count("error"), 1u);
    EXPECT_TRUE(dialogs_.shown.back().text.startsWith("Error during export: ")) << dialogs_.shown.back().text.toStdString();
    // One count covers the three attempts: an export entry is recorded only when a file was really
    // written.
    EXPECT_EQ(stored().size(), before);
}

TEST_F(LogoviTabTest, WrongOrCancelledPasswordDeletesAndRecordsNothing) {
    set_password(logovi::lozinka::napravi_hes(kPin));
    seed(four_entries());
    open();
    // Taken after opening, so the opening entry is on both sides of the later comparison.
    const Json before = stored();
    select_rows({0, 1});

    // One answer for each of the four calls: wrong, cancelled, wrong, and the right digits with
    // one more behind them, which must not pass as a prefix match.
    dialogs_.text_answers = {QString("0000"), std::nullopt, QString("1234"), QString("48210")};
    tab_->obrisi_sve_logove();
    tab_->obrisi_sve_logove();  // cancelled: no message
    select_rows({0, 1});
    tab_->obrisi_izabrane_logove();
    select_rows({0});
    tab_->obrisi_izabrane_logove();

    EXPECT_EQ(stored(), before);
    EXPECT_EQ(dialogs_.count("error"), 3u);
    // The password is asked before the confirmation, so a wrong one never gets as far as the
    // question.
    EXPECT_EQ(dialogs_.count("question"), 0u);
    for (const auto& m : dialogs_.shown) {
        if (m.kind == "error") {
            EXPECT_EQ(m.text, "Wrong password! The logs were not deleted.");
        }
    }
    EXPECT_EQ(dialogs_.shown[0].title, "Password for Deletion");
    EXPECT_EQ(dialogs_.shown[0].text,
              "Enter the password to delete all logs:\n(This operation is password protected)");
    // The boxes before this one are the first prompt, its error and the cancelled prompt, which
    // puts the prompt for the selection at index 3.
    EXPECT_EQ(dialogs_.shown[3].text,
              "Enter the password to delete the 2 selected logs:\n(This operation is password protected)");
}

TEST_F(LogoviTabTest, DeleteAllLeavesOnlyItsOwnEntry) {
    set_password(logovi::lozinka::napravi_hes(kPin));
    seed(four_entries());
    open();

    dialogs_.text_answers = {QString(kPin)};
    // The right password alone deletes nothing; the question after it has to be accepted too.
    dialogs_.yes_no_answers = {false};
    tab_->obrisi_sve_logove();  // declined
    EXPECT_EQ(stored().size(), 5u);
    EXPECT_EQ(dialogs_.shown.back().text,
              "Are you sure you want to delete all logs?\n\nNumber of logs: 5\n"
              "This operation cannot be undone!\nThis is a final operation!");

    dialogs_.text_answers = {QString(kPin)};
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_sve_logove();
    const Json now = stored();
    ASSERT_EQ(now.size(), 1u);
    // Numbering starts again at 1 because the log is empty when this entry is added, while its
    // text keeps the count from before, 5.
    EXPECT_EQ(now[0]["id"], 1);
    EXPECT_EQ(now[0]["tip_operacije"], "Delete");
    EXPECT_EQ(now[0]["opis"], "All logs deleted (5 records)");
    EXPECT_EQ(now[0]["detalji"], (Json{{"korisnik", "Sistem"},
                                       {"razlog", "Manual deletion with password"},
                                       {"sifra_korisnika", "Confirmed"}}));
    EXPECT_EQ(tab_->model()->rowCount(), 1);
    EXPECT_EQ(dialogs_.shown.back().text, "All logs have been deleted");

    // With nothing but that entry gone too, the page says so and asks nothing.
    seed(Json::array());
    // The log was emptied directly in the database, so the page has to read it again before it can
    // know.
    tab_->refresh_logovi();
    dialogs_.shown.clear();
    tab_->obrisi_sve_logove();
    // A single box means that neither the password nor a confirmation was asked for.
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].text, "No logs to delete");
}

TEST_F(LogoviTabTest, DeleteSelectedRemovesOnlyThoseRowsWhenIdsRepeat) {
    set_password(logovi::lozinka::napravi_hes(kPin));
    // A trimmed log: ids repeat.
    seed(Json::array({entry(5001, "2025-01-01 10:00:00", "Dodavanje", "a"),
                      entry(5001, "2025-01-01 10:00:00", "Dodavanje", "b"),
                      entry(5001, "2025-01-01 10:00:00", "Dodavanje", "c"),
                      entry(5001, "2025-01-01 10:00:00", "Dodavanje", "b")}));
    open();

    tab_->obrisi_izabrane_logove();  // nothing selected
    ASSERT_EQ(dialogs_.count("warning"), 1u);
    EXPECT_EQ(dialogs_.shown.back().text, "Please select logs to delete");

    // Selects the first "b" and "c". Since all four share the id 5001 and "b" occurs twice with
    // equal content, only the row id can keep the second "b" in place.
    select_rows({1, 2});
    dialogs_.text_answers = {QString(kPin)};
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_izabrane_logove();
    // The last box is the report of success, so the question is the one before it.
    EXPECT_EQ(dialogs_.shown[dialogs_.shown.size() - 2].text,
              "Are you sure you want to delete 2 selected logs?\nThis operation cannot be undone!");

    const Json now = stored();
    // Two rows survive, and the opening and the deletion entry follow them.
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[0]["opis"], "a");
    EXPECT_EQ(now[1]["opis"], "b");
    EXPECT_EQ(now[2]["opis"], "Logs tab opened");
    EXPECT_EQ(now[3]["tip_operacije"], "Delete");
    EXPECT_EQ(now[3]["opis"], "Deleted 2 selected logs");
    // The ids are those of the entries, kept as texts, one for each deleted row even when they
    // repeat. They are not the row ids that the deletion goes by.
    EXPECT_EQ(now[3]["detalji"]["obrisani_ids"], Json::array({"5001", "5001"}));
    EXPECT_EQ(dialogs_.shown.back().text, "Deleted 2 logs!");
    EXPECT_EQ(tab_->model()->rowCount(), 4);
}

TEST_F(LogoviTabTest, FirstDeletionHasAPasswordChosenAndStoresOnlyItsHash) {
    seed(four_entries());
    open();
    const std::size_t before = stored().size();

    // Not four digits, then two entries that differ: nothing set, nothing deleted.
    dialogs_.text_answers = {QString("12a4"), QString(kPin), QString("4822")};
    // The first call ends at "12a4" without asking for a repeat; the second takes the two entries
    // that differ. Each uses up its answers, so none is left over.
    tab_->obrisi_sve_logove();
    tab_->obrisi_sve_logove();
    EXPECT_EQ(dialogs_.count("error"), 2u);
    EXPECT_EQ(dialogs_.shown[0].title, "Set Deletion Password");
    EXPECT_EQ(dialogs_.shown[1].text, "The password must be exactly four digits.");
    // Absent, not merely empty: an empty stored value would count as unreadable and block any
    // later choice of a password.
    EXPECT_EQ(get_config().get("LOGGING", "log_delete_password"), std::nullopt);
    EXPECT_EQ(stored().size(), before);

    // Chosen twice alike: stored as a hash, and the deletion goes on.
    dialogs_.text_answers = {QString(kPin), QString(kPin)};
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_sve_logove();
    EXPECT_EQ(stored().size(), 1u);

    const std::string ini = workdir_->read("config.ini");
    // Looks for the digits right behind the equals sign, because the same four digits could turn
    // up by chance inside the hash.
    EXPECT_EQ(ini.find(std::string("= ") + kPin), std::string::npos) << ini;
    reset_config();  // read back from the file
    const std::string hash = get_config().get("LOGGING", "log_delete_password").value_or("");
    EXPECT_EQ(logovi::lozinka::stanje(hash), logovi::lozinka::Stanje::hes);
    EXPECT_TRUE(logovi::lozinka::proveri(kPin, hash));

    // From now on it is asked for, not chosen again.
    dialogs_.text_answers = {QString("0000")};
    // Fills the log again, so the next deletion has entries to act on and must reach the password
    // prompt.
    seed(four_entries());
    tab_->refresh_logovi();
    tab_->obrisi_sve_logove();
    EXPECT_EQ(dialogs_.shown.back().text, "Wrong password! The logs were not deleted.");
}

TEST_F(LogoviTabTest, AStoredPasswordThatCannotBeReadRefusesDeletion) {
    for (const std::string& value : {std::string("pbkdf2_sha256$120000$zz$00"), std::string(UNRECOVERED_PASSWORD),
                                     std::string()}) {
        SCOPED_TRACE(value);
        set_password(value);
        seed(four_entries());
        // Starts each round without boxes or answers from the last one, so the count of two below
        // belongs to this value alone.
        dialogs_ = FakeDialogs();
        open();
        const Json before = stored();
        const std::string ini = workdir_->read("config.ini");
        // Were it "not set", these answers would choose a new password and delete.
        dialogs_.text_answers = {QString(kPin), QString(kPin)};
        dialogs_.yes_no_answers = {true, true};

        tab_->obrisi_sve_logove();
        select_rows({0, 1});
        tab_->obrisi_izabrane_logove();

        // One error for each kind of deletion and nothing else: the prompt, the choice of a new
        // password and the question are never reached.
        ASSERT_EQ(dialogs_.shown.size(), 2u);
        for (const auto& shown : dialogs_.shown) {
            EXPECT_EQ(shown.kind, "error");
            EXPECT_TRUE(shown.text.startsWith("The deletion password stored in config.ini cannot be read"))
                << shown.text.toStdString();
        }
        EXPECT_EQ(stored(), before);
        // The unreadable value stays as it was; replacing it would let anyone at the page choose a
        // new password.
        EXPECT_EQ(workdir_->read("config.ini"), ini);
    }
}

TEST_F(LogoviTabTest, DigitsLeftInTheClearStillWorkAndBecomeAHash) {
    set_password("1234");
    seed(four_entries());
    open();
    dialogs_.text_answers = {QString("1234")};
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_sve_logove();
    EXPECT_EQ(stored().size(), 1u);
    const std::string ini = workdir_->read("config.ini");
    // The clear digits are replaced under the same key during the deletion, with no separate step
    // by the user.
    EXPECT_EQ(ini.find("= 1234"), std::string::npos) << ini;
    EXPECT_NE(ini.find("log_delete_password = pbkdf2_sha256$"), std::string::npos) << ini;
}

TEST_F(LogoviTabTest, ARowThatCannotBeReadIsCountedAndOutlivesADeletion) {
    set_password(logovi::lozinka::napravi_hes(kPin));
    seed(four_entries());
    {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        // Written past the program, which would store valid JSON. The row lies between the seeded
        // entries and the opening entry.
        db.exec("INSERT INTO logovi (json) VALUES ('{not json')");
    }
    open();  // its opening entry is stored all the same
    EXPECT_EQ(shown_descriptions(),
              (std::vector<std::string>{"prvi", "drugi", "treci", "cetvrti", "Logs tab opened"}));
    EXPECT_EQ(tab_->neprocitano(), 1u);
    // isHidden tells whether the label itself was hidden. The window is never shown here, so
    // isVisible would be false in either case.
    EXPECT_FALSE(tab_->neprocitano_label()->isHidden());
    EXPECT_EQ(tab_->neprocitano_label()->text(),
              "Stored log rows that could not be read: 1. They are kept as they are.");
    EXPECT_FALSE(tab_->save_logovi());  // a rewrite would drop the row

    // Picks "prvi" and "cetvrti". The broken row has no line in the table and so does not shift
    // these positions.
    select_rows({0, 3});
    dialogs_.text_answers = {QString(kPin)};
    dialogs_.yes_no_answers = {true};
    tab_->obrisi_izabrane_logove();
    EXPECT_EQ(dialogs_.shown.back().text, "Deleted 2 logs!");
    // Deletion goes row by row here, so a row the page could not read, and the user never saw, is
    // still stored.
    EXPECT_EQ(unreadable_rows(), 1);
    const Json now = stored_readable();
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[0]["opis"], "drugi");
    EXPECT_EQ(now[1]["opis"], "treci");
    EXPECT_EQ(now[2]["opis"], "Logs tab opened");
    EXPECT_EQ(now[3]["detalji"]["obrisani_ids"], Json::array({"1", "4"}));
    EXPECT_EQ(tab_->model()->rowCount(), 4);
    EXPECT_EQ(tab_->neprocitano(), 1u);
}

TEST_F(LogoviTabTest, ALogThatCannotBeReadAtAllIsNeverWrittenOver) {
    seed(four_entries());
    open();
    {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        // Makes each read of the log fail while its rows remain countable under the other name.
        db.exec("ALTER TABLE logovi RENAME TO logovi_aside");
    }
    tab_->refresh_logovi();
    // The table is emptied instead of keeping the old rows on screen, since they could no longer
    // be matched with the store.
    EXPECT_EQ(tab_->model()->rowCount(), 0);
    EXPECT_EQ(tab_->statistika_label()->text(), "TOTAL: 0 | Displayed: 0");
    EXPECT_TRUE(tab_->neprocitano_label()->isHidden());
    tab_->obrisi_sve_logove();
    EXPECT_EQ(dialogs_.shown.back().text, "No logs to delete");
    // What the page holds is empty because the read failed, not because the log is; saving it
    // would replace the stored entries with nothing.
    EXPECT_FALSE(tab_->save_logovi());

    SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READONLY);
    // The four seeded entries and the opening entry.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM logovi_aside").getInt(), 5);
}

TEST_F(LogoviTabTest, ARefreshRebuildsTheTableOnlyWhenTheLogOrTheFilterChanged) {
    Json lista = Json::array();
    for (int i = 1; i <= 300; ++i) lista.push_back(entry(i, "2025-03-14 09:30:05", "Dodavanje", "stavka " + std::to_string(i)));
    seed(lista);
    open();
    // Attached after opening, so the first fill is not counted.
    QSignalSpy resets(tab_->model(), &QAbstractItemModel::modelReset);
    tab_->refresh_logovi();
    EXPECT_EQ(resets.count(), 0);  // nobody wrote the log since it was read

    // Another workstation appends: the table shows it.
    {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        // Document id 302 follows the 300 seeded entries and the opening entry.
        db.exec(R"(INSERT INTO logovi (json) VALUES ('{"id": 302, "datum_vreme": "2025-03-15 10:00:00", "tip_operacije": "Backup", "opis": "sa druge stanice", "detalji": {}, "korisnik": "Sistem"}'))");
    }
    tab_->refresh_logovi();
    EXPECT_EQ(resets.count(), 1);
    const auto shown = shown_descriptions();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "sa druge stanice"), shown.end());

    // The oldest trimmed and one appended, as an append beyond the limit does;
    // then a row deleted from the middle: each time the table is what is stored.
    auto other = [&](const std::string& sql) {
        // A new connection for each change, closed at once, as a write from another workstation
        // would look to the page.
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        db.exec(sql);
    };
    // This is the table's row id; the id inside the JSON document is a separate value.
    other("DELETE FROM logovi WHERE id <= 2");
    other(R"(INSERT INTO logovi (json) VALUES ('{"id": 303, "datum_vreme": "2025-03-15 10:01:00", "tip_operacije": "Izmena", "opis": "jos jedan", "detalji": {}, "korisnik": "Sistem"}'))");
    tab_->refresh_logovi();
    std::vector<std::string> expected;
    // The expectation is taken from the store, so the table is compared with what is there and not
    // with a list worked out by hand.
    for (const auto& row : stored_readable()) expected.push_back(row["opis"].get<std::string>());
    EXPECT_EQ(shown_descriptions(), expected);
    other("DELETE FROM logovi WHERE json_extract(json, '$.opis') = 'stavka 100'");
    tab_->refresh_logovi();
    expected.erase(std::find(expected.begin(), expected.end(), "stavka 100"));
    EXPECT_EQ(shown_descriptions(), expected);

    // A new filter redraws from what is held.
    tab_->tip_filter()->setCurrentIndex(6);  // Backup
    tab_->apply_filters();
    // Only a lower bound, since trimming, appending and deleting may be shown with or without a
    // full reset; the contents compared above are what counts.
    EXPECT_GE(resets.count(), 2);
    EXPECT_EQ(tab_->model()->rowCount(), 1);
}

// Another page reads the log through the same owner (the stock page's
// report): the rows its read brought are the page's at its next refresh,
// although the page's own read then finds nothing new.
TEST_F(LogoviTabTest, RowsAnotherPageReadThroughTheSameOwnerShowAtTheNextRefresh) {
    seed(four_entries());
    open();
    // Writes past the shared owner, which finds out only at its next read.
    const auto other = [&](const std::string& sql) {
        SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE);
        db.exec(sql);
    };
    const auto stored_descriptions = [&] {
        std::vector<std::string> out;
        for (const auto& row : stored_readable()) out.push_back(row["opis"].get<std::string>());
        return out;
    };
    other(R"(INSERT INTO logovi (json) VALUES ('{"id": 6, "datum_vreme": "2025-03-15 10:00:00", "tip_operacije": "Backup", "opis": "sa druge stanice", "detalji": {}, "korisnik": "Sistem"}'))");
    // Plays the other page. This read takes in the new row, so the page cannot rely on its own
    // next read reporting a change and must compare with what the owner holds.
    ASSERT_EQ(sets_.load_changed_rows(DataSetId::logovi).kind, LoadedSets::RowsRead::Kind::appended);
    tab_->refresh_logovi();
    EXPECT_EQ(shown_descriptions(), stored_descriptions());

    // The oldest rows trimmed and one row deleted elsewhere, read by the other page.
    other("DELETE FROM logovi WHERE id <= 2");
    other("DELETE FROM logovi WHERE json_extract(json, '$.opis') = 'cetvrti'");
    // Trimming and a deletion from the middle arrive together in one read, a change that cannot be
    // shown by adding rows at the end.
    sets_.load_changed_rows(DataSetId::logovi);
    tab_->refresh_logovi();
    EXPECT_EQ(shown_descriptions(), stored_descriptions());
    // Four seeded, the opening entry and the appended one make 6; two trimmed and one deleted
    // leave 3.
    EXPECT_EQ(tab_->statistika_label()->text().left(25), "TOTAL: 3 | Displayed: 3 |");
}
