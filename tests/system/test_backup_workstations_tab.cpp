// Backups and restores on one desk while another desk works on the same
// file: every step leaves this desk's locks on the file where they were, so
// both desks' later records are stored and each refresh shows the other's.
// Run in both journal modes, through the page and the program's own file
// chooser, which lists the folder holding the database.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QWidget>

#include <SQLiteCpp/Database.h>

#include "backup_fixtures.h"
#include "core/config_manager.h"
#include "core/database_check.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/process_state.h"
#include "core/utils_storage.h"
#include "support/browsing_dialogs.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "system/backup_tab.h"
#include "ui/notebook.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

// A customer added to what the owner holds, as a page adds one.
core::Status add_customer(LoadedSets& sets, const std::string& name) {
    return commit(sets, [&](const LoadedSets& held) -> core::Result<Change> {
        Json customers = held.get(DataSetId::kupci);
        if (!customers.is_array()) customers = Json::array();
        customers.push_back(Json{{"naziv", name}});
        Change change;
        change.set(DataSetId::kupci, std::move(customers));
        return change;
    });
}

std::vector<std::string> names(const Json& customers) {
    std::vector<std::string> found;
    if (!customers.is_array()) return found;
    for (const Json& customer : customers) found.push_back(customer.value("naziv", ""));
    return found;
}

enum class Journal { write_ahead, rollback };

struct Step {
    const char* name;
    std::function<void(BackupTab& tab, vlx::test::BrowsingDialogs& dialogs)> act;
    const char* shown;  // the kind of the box that closes it
};

class BackupWorkstationsTest : public vlx::test::WorkdirTest {
protected:
    // A new working folder with a database file in `journal` mode.
    void fresh_file(Journal journal) {
        workdir_.reset();
        reset_process_state();
        workdir_ = std::make_unique<vlx::test::TempWorkdir>();
        // The shared-folder mode keeps the file in the rollback journal; a
        // local file is put in write-ahead logging at start, as the window does.
        get_config().set("DATABASE", "share_folder_mode", journal == Journal::rollback ? "true" : "false");
        ASSERT_FALSE(create_database_file("velmora.db").has_value());
        if (journal == Journal::write_ahead) {
            SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
            db.exec("PRAGMA journal_mode=WAL");
        }
        workdir_->write("notes.txt", "a list of things to do, not a backup");
        QDir().mkdir("arhiva");
    }
};

TEST_F(BackupWorkstationsTest, EveryStepKeepsTheLocksSoBothDesksRecordsAreStored) {
    const std::vector<Step> steps = {
        {"a ZIP backup",
         [](BackupTab& tab, vlx::test::BrowsingDialogs& dialogs) {
             dialogs.folder_answers = {QDir("arhiva").absolutePath()};
             tab.backup_u_folder();
         },
         "info"},
        {"a restore refused a file that is not a backup",
         [](BackupTab& tab, vlx::test::BrowsingDialogs& dialogs) {
             dialogs.open_file_answers = {QDir().absoluteFilePath("notes.txt")};
             dialogs.yes_no_answers = {true};
             tab.restore_iz_fajla();
         },
         "error"},
        {"a restore refused the database itself",
         [](BackupTab& tab, vlx::test::BrowsingDialogs& dialogs) {
             dialogs.open_file_answers = {QDir().absoluteFilePath("velmora.db")};
             dialogs.yes_no_answers = {true};
             tab.restore_iz_fajla();
         },
         "error"},
        {"a local backup", [](BackupTab& tab, vlx::test::BrowsingDialogs&) { tab.kreiraj_backup(); }, "info"},
    };
    for (const Journal journal : {Journal::write_ahead, Journal::rollback}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (journal == Journal::rollback ? ", rollback journal" : ", WAL"));
            ASSERT_NO_FATAL_FAILURE(fresh_file(journal));
            // Forked before this desk opens the file: nothing of the fork
            // touches its connection.
            vlx::test::OtherDesk other({[](LoadedSets& sets) { return add_customer(sets, "B1"); }});
            SetsOwner desk;
            desk.load();
            ASSERT_TRUE(add_customer(desk, "A1").ok());

            QWidget window;
            vlx::ui::Notebook notebook;
            vlx::test::BrowsingDialogs dialogs;
            BackupTab tab(&window, [] {});
            tab.set_dialogs(&dialogs);
            tab.set_timer(std::make_unique<vlx::test::FakeTimer>());
            tab.create_tab(&notebook);

            // Outside a transaction the rollback journal holds no lock: a
            // read of this desk stays open across the step.
            std::unique_ptr<SQLite::Database> reading;
            if (journal == Journal::rollback) {
                reading = std::make_unique<SQLite::Database>("velmora.db", SQLite::OPEN_READONLY);
                reading->exec("BEGIN");
                (void)reading->execAndGet("SELECT count(*) FROM kupci");
            }
            ASSERT_FALSE(vlx::test::locks_held_on("velmora.db").empty());

            step.act(tab, dialogs);
            ASSERT_FALSE(dialogs.shown.empty());
            EXPECT_EQ(dialogs.shown.back().kind, step.shown) << dialogs.shown.back().text.toStdString();

            EXPECT_FALSE(vlx::test::locks_held_on("velmora.db").empty()) << "the file's lock dropped";
            if (journal == Journal::write_ahead) {
                EXPECT_FALSE(vlx::test::locks_held_on("velmora.db-shm").empty()) << "the shared memory's lock dropped";
            }
            reading.reset();

            ASSERT_TRUE(other.run(0));
            ASSERT_TRUE(add_customer(desk, "A2").ok());
            EXPECT_EQ(names(other.stored(DataSetId::kupci)), (std::vector<std::string>{"A1", "B1", "A2"}));
            desk.reload_changed();
            EXPECT_EQ(names(desk.get(DataSetId::kupci)), (std::vector<std::string>{"A1", "B1", "A2"}));
        }
    }
}

}  // namespace
}  // namespace vlx::system
