// The checks made before start-up writes anything: each refusal names the
// file and its cause, and no check changes a file.
#include "core/database_check.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "core/utils_storage.h"
#include "support/read_only.h"
#include "support/workdir.h"
#include "support/workstations.h"

namespace vlx::core {
namespace {

// Longer than SQLite's 100-byte header, so the file is judged by its content. A file of zero bytes
// would count as an empty database instead.
const std::string kGarbage = "this is a spreadsheet, not a database\n" + std::string(4096, 'x');

using vlx::test::TempWorkdir;

// The connection closes when the function returns, so callers take their snapshots of a finished
// file. It is a free function because the setups in the case table are given only the folder.
void make_sound_database(const TempWorkdir& dir, const std::string& name) {
    SQLite::Database db(dir.file(name), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    rows::create_tables(db);
    db.exec("INSERT INTO kupci (json) VALUES ('{\"naziv\": \"Ana\"}')");
}

class DatabaseCheckTest : public vlx::test::WorkdirTest {
protected:
    void make_database(const std::string& name) { make_sound_database(*workdir_, name); }
    // Refusals give the full path with the system's own separators; this builds the same form for
    // comparison.
    std::string absolute(const std::string& name) const {
        return QDir::toNativeSeparators(QString::fromStdString(workdir_->file(name))).toStdString();
    }
};

// Replaces the real disk query with a fixed number, so a full disk can be tested on any machine.
// The path asked about is ignored.
DiskProbe free_space(std::int64_t bytes) {
    return DiskProbe{[bytes](const QString&) { return bytes; }};
}

TEST_F(DatabaseCheckTest, EachProblemIsNamedAndNoFileChanges) {
    struct Case {
        const char* name;
        std::function<void(const TempWorkdir&)> setup;
        std::string path;
        DiskProbe probe;
        DatabaseFileState state;
        // Empty for the cases that are not refused; the loop does not compare it there.
        const char* key;  // of the refusal
    };
    // The two probes around MIN_FREE_BYTES fix the limit: one byte less is refused, exactly that
    // much is enough. Missing is a state of its own and no refusal, unless the disk is full or the
    // folder cannot be reached.
    const Case cases[] = {
        {"a sound database", [](const TempWorkdir& d) { make_sound_database(d, "velmora.db"); }, "velmora.db", {},
         DatabaseFileState::usable, ""},
        {"an empty file is an empty database", [](const TempWorkdir& d) { d.write("velmora.db", ""); },
         "velmora.db", {}, DatabaseFileState::usable, ""},
        {"no file yet", [](const TempWorkdir&) {}, "velmora.db", {}, DatabaseFileState::missing, ""},
        {"garbage", [](const TempWorkdir& d) { d.write("velmora.db", kGarbage); }, "velmora.db", {},
         DatabaseFileState::refused, "database_not_a_database"},
        {"a share that cannot be reached", [](const TempWorkdir&) {}, "no_share/velmora.db", {},
         DatabaseFileState::refused, "database_folder_unreachable"},
        {"a folder in the file's place", [](const TempWorkdir& d) { QDir(d.path()).mkdir("velmora.db"); },
         "velmora.db", {}, DatabaseFileState::refused, "database_not_a_file"},
        {"a full disk", [](const TempWorkdir& d) { make_sound_database(d, "velmora.db"); }, "velmora.db",
         free_space(MIN_FREE_BYTES - 1), DatabaseFileState::refused, "disk_full"},
        {"a full disk before the first start", [](const TempWorkdir&) {}, "velmora.db", free_space(0),
         DatabaseFileState::refused, "disk_full"},
        {"room enough", [](const TempWorkdir& d) { make_sound_database(d, "velmora.db"); }, "velmora.db",
         free_space(MIN_FREE_BYTES), DatabaseFileState::usable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroys the old folder before the new one is built. Assignment alone would build the
        // new one first and run the old one's destructor last.
        workdir_.reset();  // a fresh folder for each case
        workdir_ = std::make_unique<vlx::test::TempWorkdir>();
        c.setup(*workdir_);
        // Taken after the setup, so the comparison shows what the check itself did, including any
        // file it might have created.
        const auto before = workdir_->snapshot();

        const DatabaseFileCheck check = check_database_file(c.path, c.probe);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(workdir_->snapshot(), before);
        if (c.state != DatabaseFileState::refused) {
            EXPECT_FALSE(check.problem.has_value());
            // There is no problem to look into here, and the lines below would read an empty
            // optional.
            continue;
        }
        ASSERT_TRUE(check.problem.has_value());
        EXPECT_EQ(check.problem->key, c.key);
        EXPECT_EQ(check.problem->params.at("path"), absolute(c.path));
        // The path has to appear in the sentence the user reads, not only among the parameters.
        EXPECT_NE(check.problem->text().find(absolute(c.path)), std::string::npos) << check.problem->text();
    }
}

TEST_F(DatabaseCheckTest, GarbageNamesTheCauseAndStaysByteForByte) {
    workdir_->write("velmora.db", kGarbage);
    const auto check = check_database_file("velmora.db");
    ASSERT_EQ(check.state, DatabaseFileState::refused);
    // The words in parentheses are SQLite's own error text; the rest says what was done with the
    // file and what to do next.
    EXPECT_EQ(check.problem->text(), absolute("velmora.db") +
                                         " is not a database file (file is not a database). It was left as it is; "
                                         "restore the database from a backup or correct the path in config.ini.");
    EXPECT_EQ(workdir_->read("velmora.db"), kGarbage);
}

TEST_F(DatabaseCheckTest, ReadOnlyFileIsRefusedThoughItOpensReadWrite) {
    make_database("velmora.db");
    const auto before = workdir_->snapshot();
    {
        // The inner block ends the life of read_only before the last snapshot is taken.
        vlx::test::ReadOnly read_only(QString::fromStdString(workdir_->file("velmora.db")));
        // Some accounts, such as root on Unix, can write in spite of the permission bits; the
        // refusal cannot be brought about there.
        if (!read_only.effective()) GTEST_SKIP() << "this system cannot make a file read-only here";
        // SQLite opens it without complaint; only a write lock shows the truth.
        EXPECT_NO_THROW(SQLite::Database(workdir_->file("velmora.db"), SQLite::OPEN_READWRITE));
        const auto check = check_database_file("velmora.db");
        ASSERT_EQ(check.state, DatabaseFileState::refused);
        EXPECT_EQ(check.problem->key, "database_read_only");
        EXPECT_NE(check.problem->text().find(absolute("velmora.db")), std::string::npos);
    }
    EXPECT_EQ(workdir_->snapshot(), before);
}

TEST_F(DatabaseCheckTest, ReadOnlyFolderIsRefusedForTheDatabaseAndForConfigIni) {
    make_database("velmora.db");
    const auto before = workdir_->snapshot();
    {
        // Only the folder is locked, not the database file. SQLite creates its journal beside the
        // database, so a writable file alone is not enough.
        vlx::test::ReadOnly read_only(workdir_->path());
        if (!read_only.effective()) GTEST_SKIP() << "this system cannot make a folder read-only here";
        const auto check = check_database_file("velmora.db");
        ASSERT_EQ(check.state, DatabaseFileState::refused);
        EXPECT_EQ(check.problem->key, "folder_cannot_be_written");
        // The folder is at fault, but the refusal names the file the user knows: the database
        // here, config.ini below, even though no config.ini exists.
        EXPECT_EQ(check.problem->params.at("path"), absolute("velmora.db"));

        const auto folder = check_writable_folder(workdir_->path());
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(folder->key, "folder_cannot_be_written");
        EXPECT_EQ(folder->params.at("path"), absolute("config.ini"));
    }
    EXPECT_EQ(workdir_->snapshot(), before);
}

TEST_F(DatabaseCheckTest, WorkingFolderNeedsToExistAndHaveRoom) {
    EXPECT_FALSE(check_writable_folder(workdir_->path()).has_value());
    EXPECT_EQ(check_writable_folder(workdir_->path() + "/gone")->key, "folder_unreachable");
    const auto full = check_writable_folder(workdir_->path(), free_space(10));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->key, "disk_full");
    // The free space is passed on as plain digits, taken from the probe.
    EXPECT_EQ(full->params.at("free"), "10");
    // Neither the successful check nor the refused ones leave a trial file behind.
    EXPECT_TRUE(workdir_->snapshot().empty());
}

TEST_F(DatabaseCheckTest, CreatedFileHoldsTheStoreTablesAndAFailureLeavesNone) {
    EXPECT_FALSE(create_database_file("velmora.db").has_value());
    // The created file has to pass the same check that start-up makes.
    EXPECT_EQ(check_database_file("velmora.db").state, DatabaseFileState::usable);
    SQLite::Database db(workdir_->file("velmora.db"), SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name = 'podaci_firme'").getInt(), 1);

    // The parent folder is missing. Creation reports this and does not make the folder, as the
    // last line confirms.
    const auto problem = create_database_file("gone/velmora.db");
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->key, "database_cannot_be_created");
    EXPECT_FALSE(QFileInfo::exists(workdir_->path() + "/gone"));
}

// The open database and its journal files are known under any name that
// leads to them, and only by what the file system tells of the name: the
// connection holding the file keeps its locks throughout.
TEST_F(DatabaseCheckTest, TheOpenDatabaseIsKnownUnderEveryNameWithoutBeingOpened) {
    make_database("velmora.db");
    QDir().mkdir("elsewhere");
    ASSERT_TRUE(QFile::copy("velmora.db", "velmora.db.bak"));
    // Same bytes and same file name in another folder: neither content nor name alone may make a
    // file count as the live one.
    ASSERT_TRUE(QFile::copy("velmora.db", "elsewhere/velmora.db"));
#ifndef _WIN32
    // Left out on Windows, where QFile::link makes a shortcut file and not a link the file system
    // follows.
    ASSERT_TRUE(QFile::link(QDir().absoluteFilePath("velmora.db"), "pointer.db"));
    std::filesystem::create_hard_link("velmora.db", "second_name.db");
#endif
    EXPECT_FALSE(names_live_database("velmora.db")) << "no store is open yet";
    // Opens the store. Before this call the same name was not live; from here on it is.
    storage();
    // This connection stays open to the end of the test. In WAL mode its read creates the -shm
    // file and leaves locks to be watched.
    SQLite::Database window("velmora.db", SQLite::OPEN_READWRITE);
    window.exec("PRAGMA journal_mode=WAL");
    (void)window.execAndGet("SELECT count(*) FROM kupci");
    ASSERT_TRUE(QFileInfo::exists("velmora.db-shm"));
    // On POSIX systems, closing any descriptor of a file drops all the locks the process holds on
    // it. A check that opened and closed the database would therefore show up as a changed lock
    // list.
    const auto locks_before = vlx::test::locks_held_on("velmora.db");
    // With no locks at the start, the comparison at the end would prove nothing.
    ASSERT_FALSE(locks_before.empty());

    const struct {
        const char* name;
        std::string path;
        bool live;
    } cases[] = {
        {"its own name", "velmora.db", true},
        {"its whole path", workdir_->file("velmora.db"), true},
        {"another spelling", "elsewhere/../velmora.db", true},
#ifndef _WIN32
        {"a link to it", "pointer.db", true},
        {"a second name of the same file", "second_name.db", true},
#endif
        {"its write-ahead log", "velmora.db-wal", true},
        {"its shared memory", workdir_->file("velmora.db-shm"), true},
        {"its rollback journal, not there now", "velmora.db-journal", true},
        {"a copy of it", "velmora.db.bak", false},
        {"a file of that name in another folder", "elsewhere/velmora.db", false},
        {"a file not there", "missing.zip", false},
        {"nothing chosen", "", false},
    };
    // Both functions have to agree on every name. The rollback journal is live although absent,
    // since SQLite could create it; a missing file of another name and an empty choice are not.
    for (const auto& c : cases) {
        EXPECT_EQ(names_live_database(c.path), c.live) << c.name;
        EXPECT_EQ(live_database_refusal(c.path).has_value(), c.live) << c.name;
    }
    // Asked with a roundabout spelling, the refusal still shows the plain full path of the
    // database.
    const auto refusal = live_database_refusal("elsewhere/../velmora.db");
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->key, "live_database_chosen");
    EXPECT_NE(refusal->text().find(absolute("velmora.db")), std::string::npos) << refusal->text();
    EXPECT_EQ(vlx::test::locks_held_on("velmora.db"), locks_before);
}

}  // namespace
}  // namespace vlx::core
