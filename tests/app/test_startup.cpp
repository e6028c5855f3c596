// Start-up before the main window: a database or folder it cannot use ends
// the program with a message and every file as it was, a shared database
// that is missing is made only when the user says so, and a settings file
// that cannot be read is kept aside with what still reads, and the user told.
#include <functional>
#include <memory>
#include <iostream>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/process_state.h"
#include "core/utils_storage.h"
#include "support/fake_dialogs.h"
#include "support/read_only.h"
#include "support/workdir.h"

using vlx::Json;
using vlx::test::FakeDialogs;
using vlx::test::TempWorkdir;
using namespace vlx::app;

namespace {

// SQLite recognises a database by the header string at the start of the file, which these bytes do
// not match. The space after \x04 also ends the hex escape, which would otherwise swallow any hex
// digits that followed it.
const std::string kGarbage = "PK\x03\x04 not a database at all " + std::string(3000, '#');

// Builds a real database with the program's own table definitions and one row in kupci, so a test
// can tell by "Ana" which file was opened. The connection closes on return, before any caller
// takes a snapshot or starts the program.
void make_books(const TempWorkdir& dir, const std::string& name) {
    SQLite::Database db(dir.file(name), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    vlx::core::rows::create_tables(db);
    db.exec("INSERT INTO kupci (json) VALUES ('{\"naziv\": \"Ana\"}')");
}

// Messages show paths with the platform's separators, so an expected path has to be converted
// before it is searched for: on Windows a/b becomes a\b, elsewhere it stays the same.
std::string native(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

class StartupTest : public vlx::test::WorkdirTest {
protected:
    // A fresh, empty working folder and fresh singletons.
    void fresh() {
        // Process-wide state is dropped first, while the folder it was used with still exists.
        vlx::core::reset_process_state();
        // Assigning directly would construct the new folder while the old one still existed and
        // destroy the old one last; the explicit reset makes the old one go first.
        workdir_.reset();
        workdir_ = std::make_unique<TempWorkdir>();
        // Clears recorded messages and scripted answers, so the counts of shown dialogs apply to
        // one start alone.
        dialogs_ = FakeDialogs();
        ready_ = false;
    }
    // Runs the whole start-up without entering the event loop and returns its exit code. `ready_`
    // turns true only if start-up gets as far as calling on_ready, which is how tests tell a
    // refused start from a completed one. `check` then runs against the live window; it may be
    // left out, and calling an empty std::function would throw.
    int start(std::function<void(MainWindow&)> check = {}) {
        StartupOptions options;
        options.run_event_loop = false;
        options.dialogs = &dialogs_;
        options.on_ready = [this, check](MainWindow& w) {
            ready_ = true;
            if (check) check(w);
        };
        return run_velmora(*qApp, options);
    }
    FakeDialogs dialogs_;
    bool ready_ = false;
};

}  // namespace

TEST_F(StartupTest, RefusedStartShowsWhyExitsWithOneAndLeavesEveryFileAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const TempWorkdir&)> setup;
        const char* read_only;  // made read-only for the start ("" for none, "." for the folder)
        const char* database;   // named by the message
        const char* cause;      // a piece of the message
    };
    const Case cases[] = {
        {"a garbage database and no config.ini yet",
         [](const TempWorkdir& d) { d.write("velmora.db", kGarbage); }, "", "velmora.db", "is not a database file"},
        {"a garbage database and a config.ini that cannot be read",
         [](const TempWorkdir& d) {
             d.write("velmora.db", kGarbage);
             // The repeated key is what makes this file unreadable. It names no path, so the
             // message is still expected to name velmora.db.
             d.write("config.ini", "[DATABASE]\nuse_database = true\nuse_database = false\n");
         },
         "", "velmora.db", "is not a database file"},
        {"a shared folder that cannot be reached",
         [](const TempWorkdir& d) {
             // The folder in this path is never created, which stands for a share that is not
             // mounted.
             d.write("config.ini",
                     "[DATABASE]\ndatabase_path = unmounted/share/velmora.db\nshare_folder_mode = true\n");
         },
         "", "unmounted/share/velmora.db", "does not exist or cannot be reached"},
        {"a read-only database", [](const TempWorkdir& d) { make_books(d, "velmora.db"); }, "velmora.db", "velmora.db",
         "can only be read"},
        {"a read-only working folder", [](const TempWorkdir& d) { make_books(d, "velmora.db"); }, ".", "config.ini",
         "cannot be written"},
        {"a database a newer version wrote",
         [](const TempWorkdir& d) {
             make_books(d, "velmora.db");
             SQLite::Database db(d.file("velmora.db"), SQLite::OPEN_READWRITE);
             // user_version is an integer SQLite keeps in the file for the application's use; one
             // above STORE_FORMAT is the smallest value that counts as newer.
             db.exec("PRAGMA user_version = " + std::to_string(vlx::core::STORE_FORMAT + 1));
         },
         "", "velmora.db", "was written by a newer version of Velmora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.setup(*workdir_);
        const auto before = workdir_->snapshot();
        int rc = 0;
        std::string log;
        {
            // Lives only in this block, so the guard is gone before the files are compared and
            // before the next fresh() removes the folder.
            std::unique_ptr<vlx::test::ReadOnly> read_only;
            if (*c.read_only) {
                const bool folder = std::string(c.read_only) == ".";
                read_only = std::make_unique<vlx::test::ReadOnly>(
                    folder ? workdir_->path() : QString::fromStdString(workdir_->file(c.read_only)));
                // Some accounts, such as root, can write despite the permissions. `continue` skips
                // this case alone, where GTEST_SKIP would end the whole test.
                if (!read_only->effective()) {
                    std::cout << "[  SKIPPED ] " << c.name << ": cannot make it read-only here" << std::endl;
                    continue;
                }
            }
            // Capturing starts only after the possible `continue` above: GoogleTest allows one
            // stderr capture at a time, so one left open would abort the next case.
            testing::internal::CaptureStderr();
            rc = start();
            log = testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(rc, 1);
        EXPECT_FALSE(ready_);
        EXPECT_EQ(workdir_->snapshot(), before);
        // An ASSERT, because the lines below index shown[0]; a failure here also ends the
        // remaining cases.
        ASSERT_EQ(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0].kind, "error");
        EXPECT_EQ(dialogs_.shown[0].title, "Velmora cannot start");
        const std::string text = dialogs_.shown[0].text.toStdString();
        EXPECT_NE(text.find(native(workdir_->file(c.database))), std::string::npos) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        // The log must carry the complete dialog text, not just the cause.
        EXPECT_NE(log.find("[ERROR] vlx: Start-up refused: " + text), std::string::npos) << log;
    }
}

TEST_F(StartupTest, MissingSharedDatabaseIsMadeOnlyWhenTheUserSaysSo) {
    const std::string config = "[DATABASE]\ndatabase_path = share/velmora.db\nshare_folder_mode = true\n";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        fresh();
        QDir().mkdir("share");  // an unmounted share looks like an empty folder
        workdir_->write("config.ini", config);
        const auto before = workdir_->snapshot();
        dialogs_.yes_no_answers = {yes};

        const int rc = start();

        // At least one, not exactly one: the accepted start may show other messages, and only
        // questions are counted below.
        ASSERT_GE(dialogs_.shown.size(), 1u);
        EXPECT_EQ(dialogs_.shown[0].kind, "question");
        EXPECT_EQ(dialogs_.shown[0].title, "Database not found");
        const std::string question = dialogs_.shown[0].text.toStdString();
        EXPECT_NE(question.find(native(workdir_->file("share/velmora.db"))), std::string::npos) << question;
        EXPECT_EQ(dialogs_.count("question"), 1u);
        if (!yes) {
            EXPECT_EQ(rc, 1);
            EXPECT_FALSE(ready_);
            EXPECT_EQ(workdir_->snapshot(), before);
            continue;
        }
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(ready_);
        // The path stays relative, as config.ini spells it.
        EXPECT_EQ(vlx::core::storage().path(), "share/velmora.db");
        SQLite::Database db(workdir_->file("share/velmora.db"), SQLite::OPEN_READONLY);
        // Finding the table shows that the schema was created, not merely an empty file.
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name = 'podaci_firme'").getInt(), 1);
        EXPECT_FALSE(workdir_->exists("velmora.db"));
    }
}

TEST_F(StartupTest, UnreadableConfigIsKeptAsideAndTheUserToldWhichBooksAreOpen) {
    fresh();
    make_books(*workdir_, "books.db");
    // Two separate defects: database_path occurs twice, where the later books.db is expected to
    // win over old.db, and log_delete_password has no value at all.
    const std::string broken =
        "[DATABASE]\ndatabase_path = old.db\ndatabase_path = books.db\nuse_database = true\n"
        "[LOGGING]\nlog_delete_password\n";
    workdir_->write("config.ini", broken);

    // The row from make_books proves that books.db is the database in use.
    const int rc = start([](MainWindow& w) { EXPECT_EQ(w.sets().get(vlx::core::DataSetId::kupci)[0]["naziv"], "Ana"); });

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ready_);
    EXPECT_EQ(workdir_->read("config.ini.unreadable"), broken);
    const std::string now = workdir_->read("config.ini");
    EXPECT_NE(now.find("database_path = books.db\n"), std::string::npos) << now;
    EXPECT_NE(now.find("log_delete_password = unrecoverable\n"), std::string::npos) << now;
    // Neither the default database nor the one named by the losing line may be created along the
    // way.
    EXPECT_FALSE(workdir_->exists("velmora.db"));
    EXPECT_FALSE(workdir_->exists("old.db"));

    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "warning");
    EXPECT_EQ(dialogs_.shown[0].title, "Settings file not readable");
    const std::string text = dialogs_.shown[0].text.toStdString();
    EXPECT_NE(text.find("It was kept as config.ini.unreadable"), std::string::npos) << text;
    // The settings taken over are listed once each, although database_path stood in the file
    // twice.
    EXPECT_NE(text.find(": database_path, use_database."), std::string::npos) << text;
    EXPECT_NE(text.find("The open database is " + native(workdir_->file("books.db")) + "."), std::string::npos)
        << text;
    EXPECT_NE(text.find("password could not be taken over"), std::string::npos) << text;
}

TEST_F(StartupTest, UnreadableConfigNamingAMissingDatabaseAsksFirst) {
    fresh();
    const std::string broken = "[DATABASE]\ndatabase_path = books.db\ndatabase_path = books.db\n";
    workdir_->write("config.ini", broken);
    const auto before = workdir_->snapshot();

    // No answer is scripted for the question, and the start is expected to end as if the user had
    // declined.
    EXPECT_EQ(start(), 1);

    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "question");
    const std::string text = dialogs_.shown[0].text.toStdString();
    // rfind with position 0 can match only at the very start, so this checks that the text begins
    // with these words.
    EXPECT_EQ(text.rfind("config.ini could not be read (", 0), 0u) << text;
    EXPECT_NE(text.find(native(workdir_->file("books.db"))), std::string::npos) << text;
    EXPECT_EQ(workdir_->snapshot(), before);  // not even kept aside yet
}

TEST_F(StartupTest, ACopyKeptByAnEarlierRestoreIsNamedAndLeftInPlace) {
    // The content is no database, so the check at the end compares plain text to show the copy was
    // not touched.
    workdir_->write("velmora.db.before-restore", "rows from before");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(ready_);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "warning");
    EXPECT_TRUE(dialogs_.shown[0].text.contains("velmora.db.before-restore")) << dialogs_.shown[0].text.toStdString();
    EXPECT_EQ(workdir_->read("velmora.db.before-restore"), "rows from before");
}

TEST_F(StartupTest, TheFolderOfARestoreThatWasStoppedIsRemovedAtTheNextStart) {
    QDir().mkpath("temp_restore");
    workdir_->write("temp_restore/tarvid_pro_backup_20250314_093005.db", "half unpacked");
    // A file with a plain data name beside the half-unpacked database: clearing the folder must
    // delete it, not move it up.
    workdir_->write("temp_restore/cenovnik.json", "[]");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(ready_);
    EXPECT_FALSE(QFileInfo::exists("temp_restore"));
    EXPECT_FALSE(workdir_->exists("cenovnik.json")) << "nothing of it reaches the working folder";
}
