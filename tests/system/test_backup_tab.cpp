// The backup page offscreen: its build, the status log, the boxes that close
// each backup, the automatic-backup controls, and that a timer shot during
// an open backup never starts a second one inside it, the shared-folder
// panel's tags under the text cleaning, and every text the page shows in
// the window's language.
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "backup_fixtures.h"
#include "system/backup_tab.h"
#include "core/config_manager.h"
#include "core/data_sets.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "support/fake_dialogs.h"
#include "i18n/jezici.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/progress_dialog.h"
#include "ui/status_indicators.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

// Dialogs whose information box can run something while it is open, as the
// GUI loop of a modal box would run a timer shot.
class OpenBoxDialogs : public vlx::test::FakeDialogs {
public:
    // Runs inside the next information box, after the box was recorded, and serves that one box
    // only. Left empty, info() just records.
    std::function<void()> while_info_open;
    QString folder_title;  // of the last folder chooser
    void info(const QString& t, const QString& x) override {
        FakeDialogs::info(t, x);
        if (while_info_open) {
            // The hook leaves the member before it runs, so a box opened from inside it does not
            // start it again and the callback cannot recurse.
            auto run = std::move(while_info_open);
            run();
        }
    }
    QString choose_folder(const QString& title, const QString& start) override {
        folder_title = title;
        return FakeDialogs::choose_folder(title, start);
    }
};

// Copies as a slow disk or a shared folder does: each takes a while.
class SlowCopies : public FileOps {
public:
    bool copy_file(const QString& from, const QString& to, QString& error) override {
        // 120 ms is short beside the half second after which a progress dialog comes up, so one
        // copy alone does not show it but several in a row do: five copies already take 600 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        return FileOps::copy_file(from, to, error);
    }
};

// What the progress dialog showed at each step, and when.
struct DialogSteps {
    struct Step {
        std::chrono::steady_clock::time_point at;
        // Taken at the moment of the step. A dialog still within its minimum duration reports
        // steps while it is not visible, so early steps normally hold false here.
        bool shown = false;
        int value = 0, maximum = 0;
        bool info_written = false;  // "data_backup/backup_info.json" there
    };
    // Set when the object is made, so the wait before the first step counts as silence too. Make
    // the object right before the work starts, or the time in between is counted with it.
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    std::vector<Step> steps;

    DialogSteps() {
        // The observer is one for the whole process and holds this object's address. The object
        // must stay where it was made while work runs, and a second observer set meanwhile would
        // take its place.
        vlx::ui::WorkProgress::set_observer([this](QProgressDialog& dialog) {
            steps.push_back({std::chrono::steady_clock::now(), dialog.isVisible(), dialog.value(), dialog.maximum(),
                             QFileInfo::exists("data_backup/backup_info.json")});
        });
    }
    // Without this the next progress dialog of the process would call into a destroyed object,
    // also when a failed ASSERT leaves the test early.
    ~DialogSteps() { vlx::ui::WorkProgress::set_observer({}); }
    // The longest stretch of the work without a step, to `ended`.
    std::chrono::milliseconds longest_silence(std::chrono::steady_clock::time_point ended) const {
        // Walks the gaps between neighbouring steps and keeps the largest. With the start at 0 ms,
        // steps at 100 and 400 ms and the end at 450 ms the gaps are 100, 300 and 50, so the
        // result is 300 ms.
        auto last = began;
        std::chrono::steady_clock::duration longest{};
        for (const Step& step : steps) {
            longest = std::max(longest, step.at - last);
            last = step.at;
        }
        // The tail after the last step counts as well; otherwise work that reports once and then
        // runs on in silence would look lively. With no steps at all the result is the whole time
        // from start to end.
        longest = std::max(longest, ended - last);
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    }
    bool ever_shown() const {
        return std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.shown; });
    }
};

// The records of the store's tables in a database file.
long long stored_rows(const std::string& path) {
    // A connection of its own, read only, so counting neither creates a missing file nor changes
    // the one under test; a missing file throws instead.
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    long long rows = 0;
    for (const auto table : vlx::core::DATA_SET_TABLES)
        if (db.tableExists(std::string(table)))
            rows += db.execAndGet("SELECT count(*) FROM \"" + std::string(table) + "\"").getInt64();
    return rows;
}

// The words of a text, leaving out those that are part of a file name or a
// path ("kupci.json", "data_backup", "/tmp/x").
QStringList words_of(const QString& text) {
    // Four letters or more, with no word character, dot, slash, backslash or hyphen touching
    // either end. A word directly before a full stop is therefore left out too: in "Restore done
    // now." neither "done" nor "now" is lost to length alone, but "refreshed..." yields nothing.
    // The Unicode option makes \w cover letters such as š, so a match cannot start or end in the
    // middle of a Serbian word.
    static const QRegularExpression word(R"((?<![\w./\\-])\p{L}{4,}(?![\w./\\-]))",
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    // Lower case on both sides of the comparison: the word lists and the checked texts go through
    // this same function, so "Potvrda" and "potvrda" are one word.
    for (auto it = word.globalMatch(text); it.hasNext();) found << it.next().captured().toLower();
    return found;
}

// Words the Serbian texts use and no English text or table name does: one
// of them in an English window is a text left in Serbian.
const std::set<QString>& serbian_only_words() {
    // Built once, at the first call, from the program's own language tables, and kept for the
    // whole run, so the returned reference stays valid. A language missing from the tables makes
    // at() throw.
    static const std::set<QString> words = [] {
        const auto tables = vlx::i18n::load_defined_tables().tables;
        std::set<QString> english, serbian;
        // The English words have to be complete before the Serbian loop runs, since that loop
        // keeps only what is not among them. A word both languages use, such as "backup", thus
        // ends in neither report.
        for (const auto& [key, text] : tables.at("english"))
            for (const QString& w : words_of(QString::fromStdString(text))) english.insert(w);
        for (const auto table : vlx::core::DATA_SET_TABLES) english.insert(QString::fromLatin1(table.data(), table.size()));
        for (const auto& [key, text] : tables.at("srpski"))
            for (const QString& w : words_of(QString::fromStdString(text)))
                if (!english.count(w)) serbian.insert(w);
        return serbian;
    }();
    return words;
}

// Gives the words in the order of the text, repeats included. An empty list means no telltale word
// was found; words under four letters and words shared with English are not noticed.
QStringList serbian_words_in(const QString& text) {
    QStringList found;
    for (const QString& w : words_of(text))
        if (serbian_only_words().count(w)) found << w;
    return found;
}

class BackupTabTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        get_config();
    }
    // Dialogs and timer go in before create_tab(), because creating the page already refreshes the
    // status and, when the saved settings have automatic backup on, makes a backup and arms the
    // timer. Set later, they would miss those first calls. Files a test wants the page to find at
    // its start must be written before this.
    void build() {
        tab = std::make_unique<BackupTab>(&window, [this] { ++refreshes; });
        tab->set_dialogs(&dialogs);
        auto fake = std::make_unique<vlx::test::FakeTimer>();
        // The plain pointer is kept because the page takes ownership in the next step. It is good
        // only while this page lives; another build() replaces both.
        timer = fake.get();
        tab->set_timer(std::move(fake));
        tab->create_tab(&notebook);
    }
    // Finds a button by its object name, not by its text, so the language of the window does not
    // matter. EXPECT is used because ASSERT cannot stand in a function that returns a value; a
    // missing button comes back as null after the failure is noted with its name.
    QPushButton* button(const char* name) const {
        auto* b = tab->frame()->findChild<QPushButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // An empty log gives a list with one empty line, not an empty list, because split() keeps
    // empty parts. Tests that want only the lines of one operation note the size first and take
    // mid() from there.
    QStringList log_lines() const { return tab->status_text()->toPlainText().split('\n'); }
    // Counts by name pattern only, without opening the files, so a damaged copy counts as well. A
    // missing folder gives 0.
    int database_copies() const {
        return static_cast<int>(QDir("data_backup").entryList({"tarvid_pro_backup_*.db"}, QDir::Files).size());
    }

    // The order of these members matters: they are destroyed from the bottom up, so the page goes
    // before the dialogs, the notebook and the window it was given pointers to.
    QWidget window;
    vlx::ui::Notebook notebook;
    OpenBoxDialogs dialogs;
    vlx::test::FakeTimer* timer = nullptr;
    std::unique_ptr<BackupTab> tab;
    // Raised by the callback handed to the page, so it tells how often the page asked the window
    // to read its data again.
    int refreshes = 0;
};

TEST_F(BackupTabTest, BuildAddsThePageRefreshesAndStampsEveryLine) {
    build();
    ASSERT_EQ(notebook.count(), 1);
    EXPECT_EQ(notebook.tabText(0), "Backup");
    EXPECT_TRUE(QFileInfo("data_backup").isDir());
    const QStringList lines = log_lines();
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpression stamped(R"(^\[\d\d:\d\d:\d\d\] )");
    for (const QString& line : lines) EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines.first().endsWith("[REFRESH] Refreshing backup status..."));
    EXPECT_TRUE(lines.last().endsWith("[OK] Backup status refreshed"));
    // With no settings file in the working folder the page starts from its defaults: 60 minutes,
    // switched off, and so no timer armed.
    EXPECT_EQ(tab->auto_backup_interval_entry()->text(), "60");
    EXPECT_FALSE(tab->auto_backup_check()->isChecked());
    EXPECT_FALSE(timer->pending());
    // Only the lookup matters here: button() itself reports a name that is not on the page.
    for (const char* name : {"kreiraj_backup", "backup_u_folder", "prikazi_backup_info", "restore_iz_backup",
                             "restore_iz_fajla", "obrisi_sve_podatke", "resetuj_aplikaciju", "kreiraj_backup_sada",
                             "pauziraj_auto_backup", "nastavi_auto_backup", "osvezi_status", "ocisti_status"})
        button(name);

    button("ocisti_status")->click();
    // Clearing leaves one line and not none, since the clearing is itself logged after the old
    // text is gone.
    ASSERT_EQ(log_lines().size(), 1);
    EXPECT_TRUE(log_lines().first().endsWith("🗑️ Status cleared"));
}

// The boxes that close a ZIP backup to a folder named relative to the
// working folder, and restores refused, in the window's language: the title
// once, then what happened.
TEST_F(BackupTabTest, ClosingBoxesNameTheirStepOnceInTheWindowsLanguage) {
    vlx::test::make_database("velmora.db", {"row"});
    workdir_->write("notes.txt", "a list of things to do, not a backup");
    storage();  // the database the window has open
    build();
    // The refusal names the file by its full path in the platform's own separators, although the
    // test chooses it below by its bare name.
    const QString live = QDir::toNativeSeparators(QDir().absoluteFilePath("velmora.db"));
    const struct {
        const char* language;
        QString zip_done;
        QString zip_refused;
        QString refused;
        QString no_copy;
        QString live_database;
    } rows[] = {
        {"english", "Backup ZIP created!\nLocation: ", "Error during restore from ZIP:\n", "Error during restore:\n",
         "The backup holds no database copy; nothing was changed",
         live + " is the database the program has open, or one of its journal files: it is read and written only by "
                "the program itself. Choose another file."},
        {"srpski", "Backup ZIP kreiran!\nLokacija: ", "Greška pri vraćanju iz ZIP-a:\n", "Greška pri vraćanju podataka:\n",
         "Backup ne sadrži kopiju baze podataka; ništa nije promenjeno",
         live + " je baza podataka koju program drži otvorenom ili jedan od njenih fajlova dnevnika: nju čita i upisuje "
                "samo sam program. Izaberite drugi fajl."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        // The source is asked for the company record and answers with the row's language;
        // osvezi_jezik() then has to run for the change to take hold. The lambda refers to the
        // row, so it must be taken out before the rows go.
        vlx::i18n::set_company_record_source([&row] { return Json{{"jezik", row.language}}; });
        vlx::i18n::osvezi_jezik();
        // Looks up the newest box at each call, so the same helper serves every step of the loop.
        const auto last = [&] { return dialogs.shown.back().text; };

        // One folder for each language, so that exactly one archive is found in it and the second
        // round does not meet the archive of the first.
        const QString folder = QStringLiteral("arhiva_") + row.language;
        QDir().mkdir(folder);
        dialogs.folder_answers = {folder};
        button("backup_u_folder")->click();
        ASSERT_EQ(dialogs.shown.back().kind, "info") << last().toStdString();
        const QStringList archives = QDir(folder).entryList({"velmora_backup_*.zip"}, QDir::Files);
        ASSERT_EQ(archives.size(), 1);
        // The folder was chosen by a relative name, yet the box gives the absolute path of the
        // archive, which tells the user where it is whatever the working folder.
        EXPECT_EQ(last(), row.zip_done + QDir(folder).absoluteFilePath(archives.front()));

        dialogs.open_file_answers = {"notes.txt"};
        dialogs.yes_no_answers = {true};
        button("restore_iz_fajla")->click();
        EXPECT_TRUE(last().startsWith(row.zip_refused)) << last().toStdString();
        // startsWith() alone would accept a title repeated further down. Chopping the two
        // characters ":\n" leaves the bare title, "Error during restore from ZIP" in English,
        // which must occur once in the whole text.
        EXPECT_EQ(last().count(row.zip_refused.chopped(2)), 1) << last().toStdString();

        dialogs.open_file_answers = {"velmora.db"};
        dialogs.yes_no_answers = {true};
        button("restore_iz_fajla")->click();
        EXPECT_EQ(last(), row.zip_refused + row.live_database);

        // The backup folder holds no database copy at this point: the ZIP backup above went to the
        // chosen folder and left none here, so this restore has to be refused.
        dialogs.yes_no_answers = {true};
        button("restore_iz_backup")->click();
        EXPECT_EQ(last(), row.refused + row.no_copy);
    }
    // The language source is shared by the whole process, so it is emptied and the language read
    // again before the next test.
    vlx::i18n::set_company_record_source({});
    vlx::i18n::osvezi_jezik();
}

// What the restore found wrong with a backup is said in the window's
// language too, not only the sentence around it.
TEST_F(BackupTabTest, TheReasonARestoreWasRefusedIsInTheWindowsLanguage) {
    vlx::test::make_database("velmora.db", {"row"});
    storage();
    build();
    QDir().mkpath("data_backup");
    {
        // The name follows the pattern of the program's own copies, so the restore picks this file
        // up and has to judge it by its content. The inner block closes the connection before the
        // restore opens the file.
        SQLite::Database copy("data_backup/tarvid_pro_backup_20250314_093005.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        copy.exec("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)");
    }
    const struct {
        const char* language;
        QString foreign_copy;
        QString wrong_shape;
    } rows[] = {
        {"english",
         "Error during restore:\nThe database copy tarvid_pro_backup_20250314_093005.db is not one of this program's "
         "(a table users of another program); nothing was changed",
         "Error during restore from ZIP:\nThe file cenovnik.json in the backup does not read as its data set (a list "
         "was expected); nothing was changed"},
        {"srpski",
         "Greška pri vraćanju podataka:\nKopija baze tarvid_pro_backup_20250314_093005.db nije kopija ovog programa "
         "(tabela users drugog programa); ništa nije promenjeno",
         "Greška pri vraćanju iz ZIP-a:\nFajl cenovnik.json u backup-u se ne čita kao svoj skup podataka (očekivana je "
         "lista); ništa nije promenjeno"},
    };
    // The entry is valid JSON but an object where a list is due, so the check of the shape must
    // refuse it, not the parser. One archive serves both languages because a refused restore
    // leaves it as it was.
    vlx::test::write_raw_zip("wrong_shape.zip", {{"cenovnik.json", "{\"not\": \"a list\"}"}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        vlx::i18n::set_company_record_source([&row] { return Json{{"jezik", row.language}}; });
        vlx::i18n::osvezi_jezik();
        dialogs.yes_no_answers = {true};
        button("restore_iz_backup")->click();
        // The whole text is compared, so a reason left in the other language fails even when the
        // sentence around it is right.
        EXPECT_EQ(dialogs.shown.back().text, row.foreign_copy);
        dialogs.open_file_answers = {"wrong_shape.zip"};
        dialogs.yes_no_answers = {true};
        button("restore_iz_fajla")->click();
        EXPECT_EQ(dialogs.shown.back().text, row.wrong_shape);
    }
    vlx::i18n::set_company_record_source({});
    vlx::i18n::osvezi_jezik();
}

TEST_F(BackupTabTest, CreateBackupEndsWithTheSuccessBoxOnlyWhenTheDatabaseWasCopied) {
    vlx::test::make_database("velmora.db", {"row"});
    // This single data-set file is the "1 Files" of the box below; the database copy is made
    // besides it and is not in that number.
    workdir_->write("kupci.json", "[]");
    build();
    button("kreiraj_backup")->click();
    ASSERT_EQ(dialogs.count("info"), 1u);
    EXPECT_EQ(dialogs.shown.back().title, "Success");
    EXPECT_TRUE(dialogs.shown.back().text.startsWith("Backup successfully created!!\n1 Files\nSize: "))
        << dialogs.shown.back().text.toStdString();
    EXPECT_EQ(database_copies(), 1);

    // Takes the place of the database with text that has no SQLite header, so the database copy
    // fails although the file is there and can be read.
    workdir_->write("velmora.db", "no database here, just some text to fill the first page of a file");
    button("kreiraj_backup")->click();
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.shown.back().title, "Error");
    EXPECT_TRUE(dialogs.shown.back().text.startsWith("Error creating backup:\nDatabase backup error: "));
    // Still the one from the first backup: the failed one adds an error box and no success box.
    EXPECT_EQ(dialogs.count("info"), 1u);
}

// A local backup that takes longer than half a second (its copies go to a
// slow disk) has its dialog up while it runs and tells each step of it, the
// last one once everything is written.
TEST_F(BackupTabTest, ALocalBackupThatTakesAWhileShowsItsProgressToItsEnd) {
    vlx::test::make_database("velmora.db", {"row"});
    // Eight files at 120 ms each come to about 960 ms, well past the half second the dialog waits
    // before it shows.
    for (const char* name : {"cenovnik.json", "zalihe.json", "gotovi_proizvodi.json", "otpremnice.json", "fakture.json",
                             "finansije.json", "kupci.json", "bom.json"})
        workdir_->write(name, "[]");
    build();
    SlowCopies slow;
    tab->set_file_ops(&slow);
    // Made right before the click, so that its start time is that of the backup and not of the
    // page build.
    DialogSteps seen;
    button("kreiraj_backup")->click();
    // click() returns only when the backup and its closing box are done, so this is the end of the
    // work.
    const auto ended = std::chrono::steady_clock::now();

    ASSERT_EQ(dialogs.count("info"), 1u);
    EXPECT_TRUE(dialogs.shown.back().text.startsWith("Backup successfully created!!\n8 Files"));
    ASSERT_FALSE(seen.steps.empty());
    EXPECT_TRUE(seen.ever_shown()) << "the dialog was up while the backup ran";
    // One slow copy is 120 ms and leaves room under the limit. Steps only at the start and the end
    // would leave a gap of roughly 960 ms and fail.
    EXPECT_LT(seen.longest_silence(ended).count(), 500) << "a step at every file";
    const auto& last = seen.steps.back();
    EXPECT_EQ(last.value, last.maximum);
    EXPECT_TRUE(last.info_written) << "the last step comes when everything is written";
}

TEST_F(BackupTabTest, CancelledFolderChooserWritesNothing) {
    build();
    // The page build has already written lines, so "nothing written" means the number has not
    // changed. No folder answer is queued, which stands for a cancelled chooser.
    const int before = static_cast<int>(log_lines().size());
    button("backup_u_folder")->click();
    EXPECT_EQ(static_cast<int>(log_lines().size()), before);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(BackupTabTest, AZipBackupShowsItsProgressAndItsCancelLeavesNoFile) {
    vlx::test::make_database("velmora.db", {"row"});
    build();
    QTemporaryDir target;
    struct Seen {
        QString title;
        Qt::WindowModality modality = Qt::NonModal;
        int minimum_duration = 0;
        bool button_enabled = true;
        int steps = 0;
    } seen;
    // Looks at the dialog and the page from inside the running work, the one moment at which the
    // button's disabled state can be seen. It refers to locals of this test, so it is removed
    // right after the click, before any ASSERT can leave the function.
    vlx::ui::WorkProgress::set_observer([&](QProgressDialog& dialog) {
        seen.title = dialog.windowTitle();
        seen.modality = dialog.windowModality();
        seen.minimum_duration = dialog.minimumDuration();
        seen.button_enabled = button("backup_u_folder")->isEnabled();
        ++seen.steps;
        // Cancels at the first step. Work that went on regardless would report again and raise the
        // count of steps above 1.
        dialog.cancel();
    });
    dialogs.folder_answers.push_back(target.path());
    const int before = static_cast<int>(log_lines().size());
    button("backup_u_folder")->click();
    vlx::ui::WorkProgress::set_observer({});
    // Only the lines this operation added, without those of the page build.
    const QStringList said = log_lines().mid(before);

    EXPECT_EQ(seen.title, "Creating the ZIP backup");
    EXPECT_EQ(seen.modality, Qt::WindowModal);
    EXPECT_EQ(seen.minimum_duration, 500);
    EXPECT_FALSE(seen.button_enabled);
    EXPECT_EQ(seen.steps, 1);  // the first step after the cancel stops the work
    EXPECT_TRUE(button("backup_u_folder")->isEnabled());
    // Hidden entries are listed too, so a temporary file under a dotted name would also be found.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(dialogs.shown.empty());
    // The start, then the cancel once, as a cancel and not as an error.
    ASSERT_EQ(said.size(), 2) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains("[REFRESH] Creating the backup in the folder: "));
    EXPECT_TRUE(said[1].endsWith("[WARNING] The ZIP backup was cancelled; no file was left behind"))
        << said[1].toStdString();
}

// The folder chooser, the status lines and the box of a ZIP backup in the
// window's language: in the English window no Serbian text is left.
TEST_F(BackupTabTest, AZipBackupSpeaksTheWindowsLanguage) {
    vlx::test::make_database("velmora.db", {"row"});
    build();
    QTemporaryDir target;
    dialogs.folder_answers.push_back(target.path());
    const int before = static_cast<int>(log_lines().size());
    button("backup_u_folder")->click();
    const QStringList said = log_lines().mid(before);

    EXPECT_EQ(dialogs.folder_title, "Choose a folder for the backup");
    ASSERT_EQ(dialogs.count("info"), 1u);
    EXPECT_TRUE(dialogs.shown.back().text.startsWith("Backup ZIP created!\nLocation: " + target.path()))
        << dialogs.shown.back().text.toStdString();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.first().contains("[REFRESH] Creating the backup in the folder: " + target.path()))
        << said.first().toStdString();
    EXPECT_TRUE(said.last().contains("[OK] Backup ZIP created: " + target.path())) << said.last().toStdString();
    // Two spellings because contains() minds the case: "kreiran" does not match the capital letter
    // of "Kreiranje".
    for (const QString& line : said)
        EXPECT_FALSE(line.contains("kreiran") || line.contains("Kreiranje")) << line.toStdString();
}

TEST_F(BackupTabTest, CheckBoxRefusesABadIntervalAndStartsTheCycleWithAGoodOne) {
    vlx::test::make_database("velmora.db", {"row"});
    build();
    tab->auto_backup_interval_entry()->setText("0");
    // The click turns the box on and the page turns it off again when it refuses the interval, so
    // the unchecked state below is the result of the refusal. Nothing is saved either.
    tab->auto_backup_check()->click();
    EXPECT_FALSE(tab->auto_backup_check()->isChecked());
    ASSERT_EQ(dialogs.count("error"), 1u);
    EXPECT_EQ(dialogs.shown.back().text, "Invalid interval: Interval must be greater than 0");
    EXPECT_FALSE(workdir_->exists("backup_settings.json"));

    tab->auto_backup_interval_entry()->setText("5");
    tab->auto_backup_check()->click();
    EXPECT_TRUE(tab->auto_backup_check()->isChecked());
    EXPECT_EQ(dialogs.count("info"), 1u);
    EXPECT_TRUE(timer->pending());
    // The entry is in minutes and the timer in milliseconds: 5 gives 5 * 60 * 1000 = 300000.
    EXPECT_EQ(timer->armed_ms, 5 * 60 * 1000);
    EXPECT_TRUE(log_lines().last().endsWith("🤖 Automatic backup on (interval: 5 min)"));
    EXPECT_TRUE(workdir_->exists("backup_settings.json"));
}

TEST_F(BackupTabTest, ATimerShotWhileABackupBoxIsOpenDoesNotStartASecondBackup) {
    vlx::test::make_database("velmora.db", {"row"});
    // Written before the build so that the page finds automatic backup switched on and not paused,
    // with an interval of one minute.
    workdir_->write("backup_settings.json", R"({"auto_backup_enabled": true, "auto_backup_interval": 1,
                                                "auto_backup_paused": false})");
    build();  // the page build runs one automatic backup
    EXPECT_EQ(database_copies(), 1);
    ASSERT_TRUE(timer->pending());
    EXPECT_TRUE(tab->auto_backup_check()->isChecked());
    EXPECT_TRUE(log_lines().last().endsWith("🤖 Automatic backup initialized"));

    // Fires the timer while the box of the manual backup is open, which puts a second start of a
    // backup inside the first. The page has to notice that an operation is still running and skip
    // the shot.
    dialogs.while_info_open = [this] { timer->fire(); };
    button("kreiraj_backup_sada")->click();

    EXPECT_EQ(database_copies(), 2);  // the manual one; the shot inside its box was skipped
    EXPECT_EQ(dialogs.count("info"), 2u);
    EXPECT_TRUE(timer->pending());  // and the cycle goes on
    bool skipped = false;
    for (const QString& line : log_lines()) skipped |= line.contains("[WARNING] Another operation is in progress, skipped: Create Backup");
    EXPECT_TRUE(skipped);
}

// Fails the removal of one named file, as a file held open elsewhere would.
class FailingRemoval : public FileOps {
public:
    bool remove_file(const QString& path, QString& error) override {
        // Compares the bare file name, so a kupci.json in any folder is refused while other files
        // are really removed. The deletion thus fails part of the way through, not at its start.
        if (QFileInfo(path).fileName() == "kupci.json") {
            error = "file is in use";
            return false;
        }
        return FileOps::remove_file(path, error);
    }
};

TEST_F(BackupTabTest, DecliningEitherDeleteQuestionChangesNothing) {
    workdir_->write("cenovnik.json", "[]");
    build();
    // The deletion asks twice. The first round says no at once; the second says yes and then no,
    // to show that the first yes alone does nothing.
    for (std::deque<bool> answers : {std::deque<bool>{false}, std::deque<bool>{true, false}}) {
        const QString before = tab->status_text()->toPlainText();
        dialogs.yes_no_answers = answers;
        // Called directly and not through its button, because its return value matters: false
        // tells a caller such as the reset that nothing was deleted.
        EXPECT_FALSE(tab->obrisi_sve_podatke());
        EXPECT_EQ(tab->status_text()->toPlainText(), before);
        EXPECT_TRUE(workdir_->exists("cenovnik.json"));
        EXPECT_TRUE(QFileInfo("data_backup").isDir());
    }
    EXPECT_EQ(dialogs.count("info") + dialogs.count("error"), 0u);
}

TEST_F(BackupTabTest, ResetWritesItsFilesAfterTheDeletionAndStopsWhenTheDeletionFailed) {
    build();
    // A reset asks its own question and then runs the deletion, which asks its two, so a complete
    // reset takes three yes answers. Here it stops at the second question and writes none of its
    // files.
    dialogs.yes_no_answers = {true, false};  // reset yes, the deletion's first question no
    button("resetuj_aplikaciju")->click();
    EXPECT_FALSE(QFileInfo::exists("data"));
    EXPECT_EQ(dialogs.count("info"), 0u);

    workdir_->write("kupci.json", "[]");
    FailingRemoval failing;
    tab->set_file_ops(&failing);
    // All questions are answered yes this time, so what stops the reset is the failed removal
    // alone.
    dialogs.yes_no_answers = {true, true, true};
    button("resetuj_aplikaciju")->click();
    EXPECT_FALSE(QFileInfo::exists("data"));
    EXPECT_FALSE(workdir_->exists("cenovnik.json"));
    ASSERT_GE(dialogs.count("error"), 2u);  // the deletion's box, then the reset's
    EXPECT_TRUE(dialogs.shown.back().text.startsWith("Error during reset:\n"));
    EXPECT_EQ(dialogs.count("info"), 0u);

    // Null puts the page back on the ordinary file operations, so the third attempt can remove
    // kupci.json.
    tab->set_file_ops(nullptr);
    // Set back to zero so that the two refreshes expected below are those of the successful reset
    // alone.
    refreshes = 0;
    dialogs.yes_no_answers = {true, true, true};
    button("resetuj_aplikaciju")->click();
    EXPECT_EQ(workdir_->read("data/zalihe.json"), "{}");
    EXPECT_EQ(dialogs.shown.back().text, "Application has been reset!\n41 empty files Created");
    EXPECT_EQ(refreshes, 2);
}

TEST_F(BackupTabTest, RestoreFromTheBackupFolderBringsTheRowsBackAndRefreshesThePages) {
    // The nested braces make a list with one object in it: the innermost pair is a key and its
    // value, the next level the object, the outer one the list.
    const Json before = Json::array({{{"naziv", "Alfa"}}});
    ASSERT_TRUE(save_data(before, "kupci"));
    build();
    button("kreiraj_backup")->click();
    // Changed after the backup, so that a restore which did nothing would leave "Beta" and be
    // noticed.
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Beta"}}}), "kupci"));

    dialogs.yes_no_answers = {false};
    button("restore_iz_backup")->click();
    EXPECT_EQ(load_data("kupci")[0]["naziv"], "Beta");
    EXPECT_EQ(refreshes, 0);

    dialogs.yes_no_answers = {true};
    button("restore_iz_backup")->click();
    // The whole set is compared, not just one field, so extra or missing rows would show as well.
    EXPECT_EQ(load_data("kupci"), before);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(dialogs.shown.back().kind, "info");
    // What came back: the database copy with its records; no data-set file
    // of the older form came back, and none is counted.
    const QString copy = QDir("data_backup").entryList({"tarvid_pro_backup_*.db"}, QDir::Files).value(0);
    EXPECT_EQ(dialogs.shown.back().text, "Restore successfully completed!\nThe database was brought back from " + copy +
                                                 ": " + QString::number(stored_rows("velmora.db")) + " records");
    // Guards the comparison above: two counts of zero would agree without a single row having come
    // back.
    EXPECT_GT(stored_rows("velmora.db"), 0);

    // A damaged newer copy is passed over, and the box says so.
    workdir_->write("data_backup/tarvid_pro_backup_20991231_000000.db", std::string(4096, 'x'));
    // The live rows are changed again, since the restore before this one had already brought
    // "Alfa" back and a restore without effect would go unnoticed.
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Beta"}}}), "kupci"));
    dialogs.yes_no_answers = {true};
    button("restore_iz_backup")->click();
    EXPECT_EQ(load_data("kupci"), before);
    ASSERT_EQ(dialogs.shown.back().kind, "info");
    EXPECT_TRUE(dialogs.shown.back().text.contains("records\nRestored from ")) << dialogs.shown.back().text.toStdString();
    EXPECT_TRUE(dialogs.shown.back().text.endsWith("skipped: tarvid_pro_backup_20991231_000000.db"))
        << dialogs.shown.back().text.toStdString();
}

// A restore from an archive says what it brought back, with the data-set
// files it held.
TEST_F(BackupTabTest, ARestoreFromAnArchiveSaysWhatItBroughtBack) {
    const Json before = Json::array({{{"naziv", "Alfa"}}});
    ASSERT_TRUE(save_data(before, "kupci"));
    // An empty list beside a database that holds a row. The archive gets both, and the row must
    // come back from the database copy; this file is only counted, as the "1 Files Returned" at
    // the end of the box.
    workdir_->write("kupci.json", "[]");
    build();
    QTemporaryDir target;
    dialogs.folder_answers.push_back(target.path());
    button("backup_u_folder")->click();
    const QString zip = QDir(target.path()).entryList({"*.zip"}, QDir::Files).value(0);
    ASSERT_FALSE(zip.isEmpty());
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Beta"}}}), "kupci"));

    dialogs.open_file_answers = {QDir(target.path()).filePath(zip)};
    dialogs.yes_no_answers = {true};
    button("restore_iz_fajla")->click();
    EXPECT_EQ(load_data("kupci"), before);
    ASSERT_EQ(dialogs.shown.back().kind, "info");
    const QString text = dialogs.shown.back().text;
    EXPECT_TRUE(text.startsWith("Restore from ZIP successfully completed!\nThe database was brought back from "
                                "tarvid_pro_backup_"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(": " + QString::number(stored_rows("velmora.db")) + " records\n1 Files Returned"))
        << text.toStdString();
}

// The window reads every restored set again inside the restore's dialog,
// which steps on to the end: it closes when the window is ready again.
TEST_F(BackupTabTest, TheRestoresDialogStaysWhileTheWindowReadsTheRestoredSetsAgain) {
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Alfa"}}}), "kupci"));
    build();
    button("kreiraj_backup")->click();
    bool dialog_up_while_reading = false;
    tab->set_reporting_refresh([&](const vlx::core::Progress& progress) {
        // Set inside the callback, so the flag stays false when the refresh is not run at all as
        // well as when no dialog is open.
        dialog_up_while_reading = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(top)) dialog_up_while_reading = true;
        // Five reports, 0 of 4 up to 4 of 4, each after 150 ms: about 750 ms in which the dialog
        // would stand still if these reports did not reach it.
        for (std::size_t set = 0; set <= 4; ++set) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a large set read again
            progress(set, 4);
        }
    });
    DialogSteps seen;
    dialogs.yes_no_answers = {true};
    button("restore_iz_backup")->click();
    const auto ended = std::chrono::steady_clock::now();

    ASSERT_EQ(dialogs.shown.back().kind, "info") << dialogs.shown.back().text.toStdString();
    EXPECT_TRUE(dialog_up_while_reading);
    EXPECT_EQ(refreshes, 0) << "the refresh that tells its progress ran instead";
    // Also keeps the index size() - 5 further down in range; with fewer steps the unsigned
    // subtraction would wrap around.
    ASSERT_GE(seen.steps.size(), 5u);
    // The reading's steps are the last part of the dialog's.
    std::vector<int> values;
    for (const auto& step : seen.steps) values.push_back(step.value);
    // The restore and the reading share one bar, so the start of the reading must not throw it
    // back. Equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(seen.steps.back().value, seen.steps.back().maximum);
    // The fifth step from the end is the reading's "0 of 4". It has to lie below the maximum: the
    // bar may not be full before the window has begun to read.
    EXPECT_LT(seen.steps[seen.steps.size() - 5].value, seen.steps.back().maximum);
    EXPECT_TRUE(seen.ever_shown());
    EXPECT_LT(seen.longest_silence(ended).count(), 1000);
}

// While another workstation holds the write lock the page keeps its event
// loop running (a timer fires during the wait), then shows the refusal.
TEST_F(BackupTabTest, ARestoreUnderAnotherWorkstationsLockIsRefusedWithoutFreezingThePage) {
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Alfa"}}}), "kupci"));
    build();
    button("kreiraj_backup")->click();
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Beta"}}}), "kupci"));
    SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
    // IMMEDIATE takes the write lock at once, without a write having to follow, so the restore
    // meets the lock from its first attempt.
    other.exec("BEGIN IMMEDIATE");
    // Keeps the wait short for the test, yet long enough for the 50 ms timer below to fall into
    // it.
    tab->set_restore_lock_limit(std::chrono::milliseconds(400));
    bool timer_ran = false;
    // Fires only when an event loop runs. click() does not return before the restore has given up,
    // so a true flag means events were handled during the wait.
    QTimer::singleShot(50, [&] { timer_ran = true; });

    dialogs.yes_no_answers = {true};
    button("restore_iz_backup")->click();

    EXPECT_TRUE(timer_ran);
    ASSERT_EQ(dialogs.shown.back().kind, "error");
    EXPECT_EQ(dialogs.shown.back().text,
              "Error during restore:\nThe database is in use on another workstation; nothing was changed");
    // Releases the lock before the stored rows are read back, so the check looks at the data with
    // no other transaction open.
    other.exec("ROLLBACK");
    EXPECT_EQ(load_data("kupci")[0]["naziv"], "Beta");
    EXPECT_EQ(refreshes, 0);
}

TEST_F(BackupTabTest, AnUnsafeArchiveIsRefusedWithItsReason) {
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Live"}}}), "kupci"));
    build();
    // The entry name climbs out of the folder it would be unpacked into. The content is a harmless
    // empty list, so the path alone is the ground for the refusal.
    vlx::test::write_raw_zip("evil.zip", {{"../evil.json", "[]"}});
    dialogs.open_file_answers = {"evil.zip"};
    dialogs.yes_no_answers = {true};
    button("restore_iz_fajla")->click();
    ASSERT_EQ(dialogs.shown.back().kind, "error");
    EXPECT_EQ(dialogs.shown.back().text, "Error during restore from ZIP:\nUnsafe path in ZIP (zip slip detected)");
    EXPECT_EQ(load_data("kupci")[0]["naziv"], "Live");
    EXPECT_EQ(refreshes, 0);
}

TEST_F(BackupTabTest, SharedFolderPanelRecordsAGoodPathAndShowsTheSummary) {
    // Only the folder is made; there is no velmora.db in it, and the path is accepted below all
    // the same. "missing/velmora.db" has no such folder.
    QDir().mkpath("share");
    build();
    ASSERT_NE(tab->frame()->findChild<QWidget*>("multi_user"), nullptr);
    EXPECT_EQ(tab->db_path_entry()->text(), "velmora.db");

    int result = -1;
    // Stands in for running the dialog modally: the page hands over the finished window, the
    // lambda works its fields and buttons, and what it returns is taken as the outcome. One open
    // window goes through three entries here: blank, a bad path and a good one.
    tab->set_dialog_runner([&](QDialog& dialog) {
        auto* entry = dialog.findChild<QLineEdit*>("network_path");
        EXPECT_EQ(entry->text(), "\\\\COMPUTER-NAME\\VelmoraShared\\velmora.db");
        entry->setText("   ");
        dialog.findChild<QPushButton*>("apply_network_path")->click();  // blank: stays open
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_TRUE(dialogs.shown.empty());
        entry->setText("missing/velmora.db");
        dialog.findChild<QPushButton*>("apply_network_path")->click();
        EXPECT_EQ(dialogs.shown.back().kind, "error");
        // Blanks at both ends on purpose. The path shows up trimmed in the page's entry, in the
        // box and in config.ini.
        entry->setText(" share/velmora.db ");
        dialog.findChild<QPushButton*>("apply_network_path")->click();
        result = dialog.result();
        return result;
    });
    button("setup_share_folder")->click();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(tab->db_path_entry()->text(), "share/velmora.db");
    EXPECT_EQ(dialogs.shown.back().text, "[OK] Share folder configured:\nshare/velmora.db");
    // Read from the file itself, so the path is known to be written and not merely held in memory.
    EXPECT_NE(workdir_->read("config.ini").find("database_path = share/velmora.db"), std::string::npos);

    QString shared_mode;
    tab->set_dialog_runner([&](QDialog& dialog) {
        shared_mode = dialog.findChild<QLabel*>("Share Folder Mode")->text();
        return 1;
    });
    button("show_config")->click();
    EXPECT_EQ(shared_mode, "True");

    button("test_connection")->click();  // velmora.db holds none of the core tables
    EXPECT_EQ(dialogs.shown.back().kind, "warning");
    EXPECT_EQ(dialogs.shown.back().text, "Database not migrated\nRun migration");
}

TEST_F(BackupTabTest, SharedFolderPanelTagsGoWithTheCleaningWalkAndStayWithDebugUi) {
    get_config().set("DATABASE", "use_database", "false");  // the mode row then names the files
    struct Case {
        const char* behaviour;
        const char* debug_ui;
        const char* setup;
        const char* config;
        const char* mode;
    };
    const Case cases[] = {
        {"cleaned", nullptr, "Setup Share Folder", "Show Config", "JSON Files"},
        {"DEBUG_UI keeps the tags", "TRUE", "[REFRESH] Setup Share Folder", "[DATA] Show Config", "[FILE] JSON Files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The variable is set or removed before the build and stays so through the cleaning.
        // Removing it in the first case keeps a value from the surrounding environment out of the
        // test.
        if (c.debug_ui)
            qputenv("DEBUG_UI", c.debug_ui);
        else
            qunsetenv("DEBUG_UI");
        build();
        vlx::ui::sanitize_widget_texts(&notebook);
        // Dropped again before the checks, so that nothing of it reaches the next round or another
        // test.
        qunsetenv("DEBUG_UI");
        EXPECT_EQ(button("setup_share_folder")->text().toStdString(), c.setup);
        EXPECT_EQ(button("show_config")->text().toStdString(), c.config);
        EXPECT_EQ(tab->frame()->findChild<QLabel*>("current_mode")->text().toStdString(), c.mode);
        // The page object goes before its widgets, and the notebook is emptied after it, so that
        // the next round builds into an empty notebook and the search for a button cannot meet an
        // old page.
        tab.reset();
        while (notebook.count() > 0) delete notebook.widget(0);
    }
}

}  // namespace
}  // namespace vlx::system

namespace vlx::system {
namespace {

// Every text of the page in the English window: its panels, the status log
// of every operation, the questions, the choosers, the boxes and the
// shared-folder windows.
TEST_F(BackupTabTest, EveryTextOfThePageIsInTheWindowsLanguage) {
    // Tries the check itself on a known line before relying on it, since a check that finds
    // nothing would let every later text pass. "Backup" is shared with English and the file name
    // is left out, so exactly two words remain.
    ASSERT_EQ(serbian_words_in("🗄️ Backup baze podataka: tarvid_pro_backup_20250314_093005.db"),
              QStringList({"baze", "podataka"}))
        << "the check finds a line the page once wrote in Serbian";
    ASSERT_EQ(serbian_words_in("Potvrda"), QStringList({"potvrda"})) << "and the title of its questions";
    EXPECT_TRUE(serbian_words_in("[OK] Backed up: kupci.json (data_backup/velmora.db)").isEmpty());

    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Alfa"}}}), "kupci"));
    // Gives the backups a data-set file besides the database, so that the lines and counts about
    // files are written too.
    workdir_->write("kupci.json", "[]");
    build();
    QStringList seen;
    // Takes the texts of a window as it stands at the call. The status log is left out here
    // because it is still filling and is collected as a whole near the end. QAbstractButton takes
    // in the check box as well as the push buttons.
    const auto widgets_of = [&](QWidget* root) {
        for (auto* label : root->findChildren<QLabel*>()) seen << label->text();
        for (auto* button : root->findChildren<QAbstractButton*>()) seen << button->text();
        for (auto* group : root->findChildren<QGroupBox*>()) seen << group->title();
        for (auto* text : root->findChildren<QPlainTextEdit*>())
            if (text != tab->status_text()) seen << text->toPlainText();
        seen << root->windowTitle();
    };
    widgets_of(tab->frame());

    button("kreiraj_backup")->click();
    button("prikazi_backup_info")->click();
    QTemporaryDir target;
    dialogs.folder_answers.push_back(target.path());
    button("backup_u_folder")->click();
    // The name is noted while one archive is in the folder; the next backup goes to the same
    // folder and is cancelled for the sake of its texts.
    const QString zip = QDir(target.path()).entryList({"*.zip"}, QDir::Files).value(0);
    ASSERT_FALSE(zip.isEmpty());
    vlx::ui::WorkProgress::set_observer([](QProgressDialog& dialog) { dialog.cancel(); });
    dialogs.folder_answers.push_back(target.path());
    button("backup_u_folder")->click();
    vlx::ui::WorkProgress::set_observer({});
    dialogs.yes_no_answers = {true};
    button("restore_iz_backup")->click();
    dialogs.open_file_answers = {QDir(target.path()).filePath(zip)};
    dialogs.yes_no_answers = {true};
    button("restore_iz_fajla")->click();

    // Goes through the states of the automatic backup one after another: a refused interval, on,
    // paused, resumed, off, and then resume while it is off, which has an answer of its own kind
    // to give.
    tab->auto_backup_interval_entry()->setText("0");
    tab->auto_backup_check()->click();
    tab->auto_backup_interval_entry()->setText("5");
    tab->auto_backup_check()->click();
    button("pauziraj_auto_backup")->click();
    button("nastavi_auto_backup")->click();
    tab->auto_backup_check()->click();
    button("nastavi_auto_backup")->click();

    // The windows are only read and then closed as rejected, so no shared path is recorded.
    tab->set_dialog_runner([&](QDialog& dialog) {
        widgets_of(&dialog);
        return 0;
    });
    button("setup_share_folder")->click();
    button("show_config")->click();
    button("test_connection")->click();

    dialogs.yes_no_answers = {true, true};
    button("obrisi_sve_podatke")->click();
    dialogs.yes_no_answers = {true, true, true};
    button("resetuj_aplikaciju")->click();
    // Taken before the log is cleared, as it holds the lines of all the operations above; the
    // second reading adds the line that clearing writes.
    seen << log_lines();
    button("ocisti_status")->click();
    seen << log_lines();
    for (const auto& shown : dialogs.shown) seen << shown.title << shown.text;
    for (const QString& title : dialogs.open_file_titles) seen << title;
    seen << dialogs.folder_title;

    // The restores ask once each, the deletion twice and the reset three times, 1 + 1 + 2 + 3 = 7
    // in all. A count below six would mean that an operation stopped early and its texts were not
    // looked at.
    EXPECT_GE(dialogs.count("question"), 6u) << "every question was asked";
    for (const QString& text : seen)
        EXPECT_TRUE(serbian_words_in(text).isEmpty())
            << "\"" << text.toStdString() << "\" holds " << serbian_words_in(text).join(", ").toStdString();
}

}  // namespace
}  // namespace vlx::system
