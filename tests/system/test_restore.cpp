// Restores from "data_backup" and from ZIP archives: a round trip brings back
// exactly the backed-up rows, a backup that fails any check changes nothing
// at all, and a restore that dies or waits half-way leaves the old rows.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "backup_fixtures.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/text_lookup.h"
#include "core/config_manager.h"
#include "core/utils_storage.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "system/reset_data.h"
#include "system/restore.h"

using namespace vlx::core;
using namespace std::chrono_literals;

namespace vlx::system::restore {
namespace {

// Fixture for the restore tests. Tests name files both relative to the current folder and through
// workdir_, so the two must point at the same place. What the calls report through ctx is gathered
// in lines, which lets a test check the wording of the status output as well as the result.
class RestoreTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        // The base set-up goes first: what follows works with relative names, which should already
        // lead into the folder it prepares.
        WorkdirTest::SetUp();
        get_config();
        // Status lines are kept in the order they were told, so lines.back() is the last word of a
        // call. The callback captures this, which holds because ctx is itself a member of the
        // fixture.
        ctx.status = [this](const std::string& line) { lines.push_back(line); };
    }
    // Builds the customer set in the form the tests compare: customers({"Alfa", "Beta"}) gives
    // [{"naziv": "Alfa"}, {"naziv": "Beta"}]. The comparisons with load_data are on whole arrays,
    // so a changed order or an extra row fails them too.
    static Json customers(std::initializer_list<const char*> names) {
        Json list = Json::array();
        for (const char* n : names) list.push_back({{"naziv", n}});
        return list;
    }
    // A database copy as the store writes one: every table, these customers.
    static void make_copy(const std::string& path, const Json& kupci) {
        // The storage object ends with this function, so it is gone before a caller reads the
        // file's bytes or opens the file itself.
        SqlStorage copy(path);
        // kupci is const, so save gets a local copy to work on and the caller's value cannot
        // change.
        Json data = kupci;
        // A failed ASSERT returns from this helper alone and needs it to return void; the calling
        // test is marked failed but runs on.
        ASSERT_TRUE(copy.save("kupci.json", data));
    }
    // Compares whole lines, prefix and file count included, so a part of a line does not match.
    bool has_line(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Lists the side files SQLite may put beside a database. Hidden files are included; a folder
    // that does not exist gives an empty list as well, so the callers make sure the folder is
    // there.
    static QStringList journal_files(const QString& dir) {
        return QDir(dir).entryList({"*-wal", "*-shm", "*-journal"}, QDir::Files | QDir::Hidden);
    }

    // Handed to the backup, restore and reset calls alike. Some tests point its clock or fs at a
    // local object of the test body, which must live until the last call that uses ctx.
    backup::Context ctx;
    std::vector<std::string> lines;
};

TEST_F(RestoreTest, FolderRoundTripBringsBackExactlyTheBackedUpRows) {
    ASSERT_TRUE(save_data(customers({"Alfa", "Beta"}), "kupci"));
    // The file's content differs from the rows of the same set, so the checks at the end can tell
    // a restored file from restored rows.
    workdir_->write("kupci.json", "[\"file form\"]");
    workdir_->write("logovi.json", "[\"log\"]");
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);

    // Rows and both files are changed after the backup, so a restore that did nothing would fail
    // the comparisons below.
    ASSERT_TRUE(save_data(customers({"Gama"}), "kupci"));
    workdir_->write("kupci.json", "[]");
    workdir_->write("logovi.json", "[]");
    // Another connection stays open across the restore, as a second
    // workstation's would; it must see the restored rows.
    SQLite::Database other("velmora.db", SQLite::OPEN_READONLY);

    const Result result = restore_iz_backup(ctx);

    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa", "Beta"}));
    // The statement is prepared after the restore on the connection opened before it. It must
    // count 2 rows, Alfa and Beta, where the table held the single row Gama when the connection
    // was opened.
    SQLite::Statement count(other, "SELECT count(*) FROM kupci");
    ASSERT_TRUE(count.executeStep());
    EXPECT_EQ(count.getColumn(0).getInt(), 2);
    // count is the number of data files put back, here kupci.json alone: logovi.json is left out
    // and the database copy is not counted. The records inside the database are told apart from it
    // in rows.
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(result.rows, 2u) << "the records it brought back";
    // A note appears when newer copies had to be skipped; here the newest one passed.
    EXPECT_FALSE(result.note.has_value());
    EXPECT_EQ(workdir_->read("kupci.json"), "[\"file form\"]");
    EXPECT_EQ(workdir_->read("logovi.json"), "[]");  // not in the restore list
    EXPECT_TRUE(has_line("[OK] Restore finished! 1 files"));
    EXPECT_TRUE(journal_files("data_backup").isEmpty());
}

// The check of the copy reads every page of it, and putting the rows back
// reads the live file's and the copy's: both tell how far they have got, a
// step within every second, and the progress rises to its end.
TEST_F(RestoreTest, ARestoreTellsItsProgressThroughTheCheckAndTheRowsToItsEnd) {
    Json many = Json::array();
    // A thousand documents of a little over 4000 characters make about 4 MB, enough pages for the
    // check to report several steps on its way.
    for (int i = 0; i < 1000; ++i) many.push_back({{"naziv", "Kupac " + std::to_string(i) + std::string(4000, 'x')}});
    ASSERT_TRUE(save_data(many, "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    // The live table shrinks to one row, so the 1000 rows in the result can come from the copy
    // alone.
    ASSERT_TRUE(save_data(customers({"Gama"}), "kupci"));

    using clock = std::chrono::steady_clock;
    std::vector<std::size_t> seen;
    // Set just before the restore starts, so that a long silence before the first step is measured
    // like one between two steps.
    auto last_step = clock::now();
    clock::duration longest_silence{};
    ctx.progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, backup::PROGRESS_UNITS);
        seen.push_back(done);
        longest_silence = std::max(longest_silence, clock::now() - last_step);
        last_step = clock::now();
        return true;
    };
    const Result result = restore_iz_backup(ctx);
    // The callback measures up to the last step it was told; this adds the stretch from there to
    // the return of the call.
    longest_silence = std::max(longest_silence, clock::now() - last_step);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_LT(longest_silence, std::chrono::seconds(1)) << "a step within every second, to the end";
    EXPECT_EQ(result.rows, 1000u);
    // Equal neighbours count as sorted, so the same value may be told twice; a step backwards
    // fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), backup::PROGRESS_UNITS);
    // Both ends are left out: within(0, 500) counts 1 to 499. The opening 0 therefore does not
    // pass for a step of the check, and 500, where the rows begin, is counted on its own below.
    const auto within = [&](std::size_t from, std::size_t to) {
        return std::count_if(seen.begin(), seen.end(), [&](std::size_t d) { return d > from && d < to; });
    };
    EXPECT_GE(within(0, 500), 2) << "the check of the copy, its documents as they are read";
    EXPECT_GE(std::count(seen.begin(), seen.end(), std::size_t{500}), 1) << "the rows start going back";
}

TEST_F(RestoreTest, ZipRoundTripWritesOnlyTheFilesOfTheRestoreList) {
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    // The archive goes to a temporary folder of its own, so the restore has to work from the path
    // it is given and not from "data_backup".
    QTemporaryDir target;
    const backup::FolderBackup made = backup::backup_u_folder(target.path(), ctx);
    ASSERT_TRUE(made.ok) << made.failure.text();
    ASSERT_TRUE(save_data(customers({"Beta", "Gama"}), "kupci"));

    Result result = restore_iz_fajla(made.zip_path, ctx);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
    // "temp_restore" is the folder an archive is unpacked into; it must be gone after a success as
    // well as after the refusals tested below.
    EXPECT_FALSE(QFileInfo::exists("temp_restore"));

    // An archive may carry other JSON files; they never reach the folder.
    const std::string db = vlx::test::read_file("velmora.db");
    // Two ways to break the restore list are covered: users.json exists and must not be
    // overwritten by the archive's "{}", while backup_settings.json does not exist and must not be
    // created.
    workdir_->write("users.json", "{\"kept\": true}");
    // One member sits in a folder of the archive: "sub/cenovnik.json" is expected as plain
    // cenovnik.json in the working folder, since its file name is what decides.
    vlx::test::write_raw_zip("mixed.zip", {{"tarvid_pro_backup_20250314_093005.db", db},
                                           {"sub/cenovnik.json", "[1]"},
                                           {"zalihe.json", "[{\"sifra_proizvoda\": \"000123\"}]"},  // the older list form
                                           {"users.json", "{}"},
                                           {"backup_settings.json", "{}"}});
    result = restore_iz_fajla("mixed.zip", ctx);
    ASSERT_TRUE(result.ok) << result.failure.text();
    // Of the four JSON members two are on the list, cenovnik.json and zalihe.json. The database
    // copy is restored too but not counted.
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(workdir_->read("cenovnik.json"), "[1]");
    EXPECT_EQ(workdir_->read("users.json"), "{\"kept\": true}");
    EXPECT_FALSE(workdir_->exists("backup_settings.json"));
}

// Each of these archives is refused before anything live is touched.
TEST_F(RestoreTest, AnUnsafeOrIncompleteArchiveChangesNothing) {
    ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
    // A sound copy goes into the cases that are not about the database, so the one bad member
    // beside it must be what the archive is refused for.
    make_copy("good_copy.db", customers({"backed up"}));
    const std::string good = vlx::test::read_file("good_copy.db");
    const std::string copy = "tarvid_pro_backup_20250314_093005.db";
    // The reason is a piece of the failure text and shows which check refused the archive. The
    // deep file is well-formed JSON, 100000 brackets opened and closed again, so it has to fail on
    // the depth limit and not on its syntax.
    const struct {
        const char* name;
        std::vector<vlx::test::ZipMember> members;
        const char* reason;
    } cases[] = {
        {"parent folder member", {{copy, good}, {"../evil.json", "[]"}}, "Unsafe path in ZIP (zip slip detected)"},
        {"nested parent member", {{copy, good}, {"a/../../evil.json", "[]"}}, "Unsafe path in ZIP (zip slip detected)"},
        {"absolute member", {{copy, good}, {"/tmp/evil.json", "[]"}}, "Unsafe path in ZIP (zip slip detected)"},
        {"drive member", {{copy, good}, {"C:/evil.json", "[]"}}, "Unsafe path in ZIP (zip slip detected)"},
        {"link member", {{copy, good}, {"cenovnik.json", "/etc/passwd", true}}, "holds a link"},
        {"corrupt database copy", {{copy, std::string(4096, 'x')}, {"cenovnik.json", "[]"}}, "integrity check"},
        {"empty database copy", {{copy, ""}}, "integrity check"},
        {"no database copy", {{"cenovnik.json", "[]"}}, "no database copy"},
        {"list set given a map", {{copy, good}, {"cenovnik.json", "{}"}}, "cenovnik.json in the backup does not read"},
        {"map set given a list", {{copy, good}, {"podaci_firme.json", "[]"}}, "a map was expected"},
        {"data file that is no JSON", {{copy, good}, {"sub/kupci.json", "[1,"}}, "kupci.json in the backup does not read"},
        {"data file nested too deep", {{copy, good}, {"kupci.json", std::string(100000, '[') + std::string(100000, ']')}},
         "nested deeper than 1024 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the last line of the case before could satisfy the check on lines.back().
        lines.clear();
        vlx::test::write_raw_zip("bad.zip", c.members);
        const Result result = restore_iz_fajla("bad.zip", ctx);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.failure.text().find(c.reason), std::string::npos) << result.failure.text();
        EXPECT_EQ(load_data("kupci"), customers({"Live"}));
        // None of these files exists at the start, so finding one means a refused archive was
        // partly written. The folder is the right place to look for evil.json too:
        // "temp_restore/../evil.json" and "temp_restore/a/../../evil.json" both lead here.
        for (const char* file : {"evil.json", "cenovnik.json", "kupci.json", "podaci_firme.json"})
            EXPECT_FALSE(workdir_->exists(file)) << file;
        EXPECT_FALSE(QFileInfo::exists("temp_restore"));
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 can match at the very start alone, so this asks whether the line
        // begins with the prefix; the reason after it varies by case.
        EXPECT_EQ(lines.back().rfind("[ERROR] Error during restore from ZIP: ", 0), 0u) << lines.back();
    }

    workdir_->write("not_a.zip", "plain text");
    EXPECT_NE(restore_iz_fajla("not_a.zip", ctx).failure.text().find("Not a readable ZIP"), std::string::npos);
    EXPECT_EQ(load_data("kupci"), customers({"Live"}));
}

TEST_F(RestoreTest, AnArchiveLargerThanTheLimitOrTheFreeSpaceIsRefused) {
    // Two members of 3000 bytes unpack to 6000. Each would fit under the 5000 used below, so a
    // refusal shows that the sizes are added up.
    vlx::test::write_raw_zip("big.zip", {{"a.json", std::string(3000, 'a')}, {"b.json", std::string(3000, 'b')}});
    EXPECT_TRUE(check_zip("big.zip").ok);
    // The second argument is the limit on the unpacked size: 6000 is more than 5000. The call
    // above passes with the default.
    ZipCheck check = check_zip("big.zip", 5000);
    EXPECT_FALSE(check.ok);
    EXPECT_NE(check.failure.text().find("would unpack to more than"), std::string::npos);
    // The third argument is the free space. The size limit is at its usual value here, so the
    // refusal comes from the disk having 5000 bytes for 6000.
    check = check_zip("big.zip", MAX_RESTORE_BYTES, 5000);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.failure.key, "zip_no_space");
    // Exactly as much space as the archive needs is enough; the refusal starts one byte below.
    EXPECT_TRUE(check_zip("big.zip", MAX_RESTORE_BYTES, 6000).ok);

    // The whole restore asks the disk of the working folder before unpacking.
    ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
    make_copy("copy.db", customers({"backed up"}));
    vlx::test::write_raw_zip("backup.zip", {{"tarvid_pro_backup_20250314_093005.db", vlx::test::read_file("copy.db")}});
    Options options;
    QString asked;
    // Stands in for the question to the disk and notes which folder was asked about. 100 bytes are
    // too few for any SQLite database with tables, whose smallest page is 512 bytes. The return
    // type is spelled out so that the plain number becomes the optional.
    options.free_space = [&](const QString& dir) -> std::optional<std::uint64_t> {
        asked = dir;
        return 100;
    };
    const Result result = restore_iz_fajla("backup.zip", ctx, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure.key, "zip_no_space");
    // The disk that matters is the one that takes "temp_restore", hence the working folder and not
    // the folder of the archive.
    EXPECT_EQ(asked, QDir::currentPath());
    EXPECT_FALSE(QFileInfo::exists("temp_restore"));
    EXPECT_EQ(load_data("kupci"), customers({"Live"}));
}

// A copy from elsewhere is never taken for ours: each is refused by name
// and the live rows stay as they are.
TEST_F(RestoreTest, ACopyThatIsNotOneOfOursIsRefusedAndChangesNothing) {
    ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
    const std::string name = "tarvid_pro_backup_20250314_093005.db";
    const std::string path = "data_backup/" + name;
    // Each case starts from a sound copy and runs its statements on it, so a single thing is wrong
    // with it. The row numbers follow from that: make_copy stores one customer, so the inserted
    // bad document is row 2 of kupci, while the rebuilt cenovnik holds nothing else and its NULL
    // is row 1.
    const struct {
        const char* name;
        std::vector<const char*> sql;
        const char* problem;
    } cases[] = {
        {"foreign table", {"CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)"}, "a table users of another program"},
        {"store table without a column",
         {"DROP TABLE kupci", "CREATE TABLE kupci (id INTEGER PRIMARY KEY, json TEXT, created_at TEXT)"},
         "the table kupci has no column updated_at"},
        {"row of bad JSON", {"INSERT INTO kupci (json) VALUES ('{\"naziv\": ')"}, "row 2 of kupci is not JSON"},
        {"row without a document",
         {"DROP TABLE cenovnik",
          "CREATE TABLE cenovnik (id INTEGER PRIMARY KEY, json TEXT, created_at TEXT, updated_at TEXT)",
          "INSERT INTO cenovnik (json) VALUES (NULL)"},
         "row 1 of cenovnik has no document"},
        {"trigger", {"CREATE TRIGGER wipe AFTER INSERT ON kupci BEGIN DELETE FROM cenovnik; END"}, "a trigger wipe"},
        {"view", {"CREATE VIEW everyone AS SELECT json FROM kupci"}, "a view everyone"},
        {"foreign index", {"CREATE INDEX by_text ON kupci (json)"}, "an index by_text of another program"},
        {"audit_log of another shape", {"CREATE TABLE audit_log (id INTEGER PRIMARY KEY, what TEXT)"},
         "the table audit_log has no column datum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder. A copy left from the case before would be opened
        // and changed again by make_copy, and a second, sound copy could be restored in place of
        // the one under test.
        QDir("data_backup").removeRecursively();
        QDir().mkpath("data_backup");
        make_copy(path, customers({"backed up"}));
        {
            // The inner block closes this connection before the check opens the file, so the
            // changes are finished by then.
            SQLite::Database db(path, SQLite::OPEN_READWRITE);
            for (const char* statement : c.sql) db.exec(statement);
        }
        // The check returns a failure, or nothing when the copy passes. It is asked directly first
        // and then through the whole restore, and both must refuse with the same key.
        const auto checked = check_database_copy(QString::fromStdString(path));
        ASSERT_TRUE(checked.has_value());
        EXPECT_EQ(checked->key, "backup_copy_not_ours");

        const Result result = restore_iz_backup(ctx);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure.key, "backup_copy_not_ours");
        EXPECT_NE(result.failure.text().find(c.problem), std::string::npos) << result.failure.text();
        EXPECT_NE(result.failure.text().find(name), std::string::npos) << result.failure.text();
        EXPECT_EQ(load_data("kupci"), customers({"Live"}));
    }
}

// Why a file of a backup is refused is worded with the refusal, in the
// language of the moment it is shown: the copy's foreign table as well as
// the sentence around it.
TEST_F(RestoreTest, TheReasonAFileOfABackupIsRefusedIsWordedWhereItIsShown) {
    make_copy("foreign.db", customers({"backed up"}));
    {
        SQLite::Database db("foreign.db", SQLite::OPEN_READWRITE);
        db.exec("CREATE TABLE users (id INTEGER PRIMARY KEY)");
    }
    QFile data("kupci.json");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // The document breaks off after the colon, so it cannot be parsed at all; a wrong shape would
    // give another reason.
    data.write("{\"naziv\": ");
    data.close();
    // Both failures are made here, before a translation is installed. The same object is later
    // asked for its text twice, which works in two languages only if it holds keys and values and
    // not a finished sentence.
    const struct {
        const char* name;
        std::optional<Failure> refused;
        const char* english;
        const char* serbian;
    } cases[] = {
        {"a database copy with a table of another program", check_database_copy("foreign.db"),
         "The database copy foreign.db is not one of this program's (a table users of another program); nothing was "
         "changed",
         "Kopija foreign.db nije naša (tabela users drugog programa)"},
        {"a data file that is no JSON", check_data_file("kupci.json"),
         "The file kupci.json in the backup does not read as its data set (not JSON); nothing was changed",
         "Fajl kupci.json se ne čita (nije JSON)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.refused.has_value());
        // No lookup is installed at this point, so the built-in English wording is expected.
        EXPECT_EQ(c.refused->text(), c.english);
        // The reason inside the sentence has a key of its own and fills {e}. Both levels use
        // {name} with different values: "tabela {name} drugog programa" takes users, and the
        // sentence around it takes foreign.db.
        install_text_lookup([](std::string_view key, std::string_view fallback) {
            if (key == "backup_copy_not_ours") return std::string("Kopija {name} nije naša ({e})");
            if (key == "copy_foreign_table") return std::string("tabela {name} drugog programa");
            if (key == "backup_file_wrong_shape") return std::string("Fajl {name} se ne čita ({e})");
            if (key == "data_file_not_json") return std::string("nije JSON");
            // A key without a translation keeps the wording passed in as the fallback.
            return std::string(fallback);
        });
        EXPECT_EQ(c.refused->text(), c.serbian);
        // Takes the translation away again. The next case expects English first, and the lookup
        // would otherwise stay in place for the tests that run after this one.
        install_text_lookup({});
    }
}

// Tables of the reset layout that the store upgraded (extra columns, the
// text id of bom), and the reset's audit_log, come back whole.
TEST_F(RestoreTest, OurOwnBackupsStillRestoreAfterAReset) {
    // The reset's tables are made before this test saves anything, so the saves below have to work
    // with that layout.
    reset_data::kreiraj_prazne_tabele_u_bazi("velmora.db", ctx);
    const Json bom = Json::array({{{"sifra", "BOM-1"}, {"materials", Json::array()}}});
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    ASSERT_TRUE(save_data(bom, "bom"));
    // Opens and closes a connection of its own on every call, so none stays open while the reset
    // removes the database file.
    auto audit_rows = [] {
        SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
        return db.execAndGet("SELECT count(*) FROM audit_log").getInt();
    };
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        // One row marks the log. Its count must be 1 after either restore: 0 would mean the log
        // was lost, 2 that the copy's rows were added to those already there.
        db.exec("INSERT INTO audit_log (datum, korisnik, akcija, detalji) VALUES ('2025-03-14', 'ana', 'save', 'kupci')");
    }
    // The archive lies outside the working folder, because the reset below removes "data_backup".
    QTemporaryDir target;
    const backup::FolderBackup archive = backup::backup_u_folder(target.path(), ctx);
    ASSERT_TRUE(archive.ok) << archive.failure.text();

    // The whole reset: "velmora.db" and "data_backup" go, new empty tables come.
    ASSERT_TRUE(reset_data::obrisi_sve_podatke(ctx, [] { storage().ensure_tables(); }).ok);
    reset_data::kreiraj_prazne_tabele_u_bazi("velmora.db", ctx);
    // Proves the reset emptied the set, so the rows found after the restore come from the archive.
    ASSERT_TRUE(load_data("kupci").empty());

    Result result = restore_iz_fajla(archive.zip_path, ctx);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
    EXPECT_EQ(load_data("bom"), bom);
    EXPECT_EQ(audit_rows(), 1);

    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    ASSERT_TRUE(save_data(customers({"Beta"}), "kupci"));
    ASSERT_TRUE(save_data(Json::array(), "bom"));
    // The holder reads the set while it is Beta. It can show Alfa later only if reload_changed()
    // notices that the restore replaced the table.
    SetsOwner held;
    held.load({DataSetId::kupci});
    result = restore_iz_backup(ctx);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
    // Same row count, older ids: only the dropped marks tell the holder.
    held.reload_changed();
    EXPECT_EQ(held.get(DataSetId::kupci), customers({"Alfa"}));
    EXPECT_EQ(load_data("bom"), bom);
    EXPECT_EQ(audit_rows(), 1);
}

// The process ends itself between the deletions and the commit, with no
// handler, destructor or rollback of ours running: the next connection
// finds the rows from before.
TEST_F(RestoreTest, ARestoreKilledAfterTheDeletionsLeavesTheOldRows) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork";
#else
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    ASSERT_TRUE(save_data(customers({"Beta", "Gama"}), "kupci"));

    // An exit code of its own tells a child that ended in the seam from one that came back from
    // the restore and exits with 0.
    constexpr int killed = 42;
    Options options;
    // The hook runs once the old rows are deleted and before the commit, the moment at which a
    // half-done restore would lose the most.
    options.after_delete = [] { _exit(killed); };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning from the test body would let a second process
    // run the remaining tests in the same folder.
    if (child == 0) {
        restore_iz_backup(ctx, options);
        _exit(0);  // the seam never ran
    }
    int status = 0;
    // The parent touches the database again only after the child has ended, when the system has
    // released the child's file locks.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Without this a restore that failed early, before deleting anything, would also leave the old
    // rows and pass for a success.
    ASSERT_EQ(WEXITSTATUS(status), killed);

    EXPECT_EQ(load_data("kupci"), customers({"Beta", "Gama"}));
    // The interrupted attempt must not stand in the way of the next: a plain restore goes through
    // and brings back the backed-up row.
    const Result again = restore_iz_backup(ctx);
    ASSERT_TRUE(again.ok) << again.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
#endif
}

TEST_F(RestoreTest, AnotherWorkstationReadsTheRestoredSetsAndComputesOnThem) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork";
#else
    // The stock map is one row: a restore puts it back under its old row id,
    // with the table's sequence and row count as they were.
    ASSERT_TRUE(save_data(Json{{"000001", {{"kolicina", 1.0}}}}, "zalihe"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    // Backed up with 1.0 and live with 5.0, so the quantity tells at every later point which state
    // is being read.
    ASSERT_TRUE(save_data(Json{{"000001", {{"kolicina", 5.0}}}}, "zalihe"));
    SetsOwner other;  // the other workstation, open across the restore
    other.load();
    ASSERT_EQ(other.get(DataSetId::zalihe)["000001"]["kolicina"], 5.0);

    // The restore runs in a process of its own, as on another workstation.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Failed expectations in the child would not reach the parent's test report, so the outcome
    // travels as the exit code: 0 for ok, 1 otherwise.
    if (child == 0) _exit(restore_iz_backup(ctx).ok ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // At least one set is read again, the stock; the restore may have marked others as changed
    // too.
    EXPECT_GE(other.reload_changed(), 1u);
    EXPECT_EQ(other.get(DataSetId::zalihe)["000001"]["kolicina"], 1.0);
    // The change is computed from what the other workstation holds. Had it kept the old map, this
    // commit would write 5.0 for 000001 back over the restored 1.0; the final comparison covers
    // both items for that reason.
    const Status received = commit(other, [](const LoadedSets& held) -> core::Result<Change> {
        // The held sets are const, so a copy is edited and then moved into the change.
        Json zalihe = held.get(DataSetId::zalihe);
        zalihe["000002"] = Json{{"kolicina", 2.0}};
        Change change;
        change.set(DataSetId::zalihe, std::move(zalihe));
        return change;
    });
    ASSERT_TRUE(received) << received.error().text();
    EXPECT_EQ(load_data("zalihe"), (Json{{"000001", {{"kolicina", 1.0}}}, {"000002", {{"kolicina", 2.0}}}}));
#endif
}

TEST_F(RestoreTest, AFileKeptByAnEarlierVersionBeforeARestoreIsFoundAndKept) {
    EXPECT_FALSE(stale_before_restore_copy("velmora.db").has_value());
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    // Plain text and no database, so the comparison at the end shows that the restore neither
    // opened nor rewrote the file.
    workdir_->write("velmora.db.before-restore", "rows from before");
    EXPECT_EQ(stale_before_restore_copy("velmora.db"), QString("velmora.db.before-restore"));

    ASSERT_TRUE(restore_iz_backup(ctx).ok);
    EXPECT_EQ(workdir_->read("velmora.db.before-restore"), "rows from before");
}

// Another workstation holds the write lock: the restore waits in pauses
// up to its limit, then refuses; released in time, the restore goes on.
TEST_F(RestoreTest, ARestoreWaitsForAnotherWorkstationsWriteLock) {
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    ASSERT_TRUE(save_data(customers({"Beta"}), "kupci"));
    SQLite::Database other("velmora.db", SQLite::OPEN_READWRITE);
    // IMMEDIATE takes the write lock at once, without a write. Reading stays possible, which is
    // why load_data can still check the rows while the lock is held.
    other.exec("BEGIN IMMEDIATE");

    Options options;
    options.lock_limit = 300ms;
    options.lock_step = 100ms;
    std::vector<std::chrono::milliseconds> pauses;
    // Records the pause in place of sleeping, so the waiting is counted in steps and the test
    // takes no real time.
    options.pause = [&](std::chrono::milliseconds ms) { pauses.push_back(ms); };
    Result result = restore_iz_backup(ctx, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure.key, "restore_database_in_use");
    EXPECT_EQ(result.failure.text(), "The database is in use on another workstation; nothing was changed");
    // The limit of 300 ms is used up in steps of 100 ms: three pauses, then the refusal.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{100ms, 100ms, 100ms}));
    EXPECT_EQ(load_data("kupci"), customers({"Beta"}));

    pauses.clear();
    // The other connection lets go during the second pause, so the next attempt gets the lock.
    // Exactly two pauses show that the restore does not wait out the rest of its limit.
    options.pause = [&](std::chrono::milliseconds ms) {
        pauses.push_back(ms);
        if (pauses.size() == 2) other.exec("ROLLBACK");
    };
    result = restore_iz_backup(ctx, options);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
}

TEST_F(RestoreTest, FolderRestoreTakesTheNewestCopyThatPassesTheCheck) {
    ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
    QDir().mkpath("data_backup");
    // The folder exists but is empty, which must be refused as well and not taken for a restore
    // with nothing to do.
    Result result = restore_iz_backup(ctx);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure.text().find("no database copy"), std::string::npos);

    const std::string damaged = "tarvid_pro_backup_20250314_093005.db";
    // A file with the right name but without an SQLite header, so it is found as a copy and then
    // fails the check.
    workdir_->write("data_backup/" + damaged, std::string(4096, 'x'));
    result = restore_iz_backup(ctx);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure.text().find(damaged), std::string::npos);
    EXPECT_EQ(load_data("kupci"), customers({"Live"}));

    // Written after the damaged file but stamped two months earlier. The note below still calls
    // the damaged one newer, so the stamp in the name gives the order and not the time of writing.
    make_copy("data_backup/tarvid_pro_backup_20250101_000000.db", customers({"old"}));
    result = restore_iz_backup(ctx);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"old"}));
    EXPECT_EQ(result.restored_copy, "tarvid_pro_backup_20250101_000000.db");
    ASSERT_TRUE(result.note.has_value());
    EXPECT_EQ(result.note->text(), "Restored from tarvid_pro_backup_20250101_000000.db; newer copies that failed the "
                                   "check were skipped: " + damaged);

    // The suffix _1 ranks above the same stamp without it. This copy is therefore tried first and
    // passes, the damaged one is not reached, and no note is left.
    make_copy("data_backup/tarvid_pro_backup_20250314_093005_1.db", customers({"newest"}));
    result = restore_iz_backup(ctx);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"newest"}));
    EXPECT_FALSE(result.note.has_value());
    EXPECT_TRUE(has_line("🗄️ Database restore: tarvid_pro_backup_20250314_093005_1.db"));
}

// Copies of earlier versions kept the live file's WAL mark; reading one in
// place would leave "-wal" and "-shm" in the backup folder.
TEST_F(RestoreTest, ACopyInWalModeIsReadWithoutJournalFilesBesideIt) {
    ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
    const QString copy = "data_backup/tarvid_pro_backup_20250314_093005.db";
    QDir().mkpath("data_backup");
    make_copy(copy.toStdString(), customers({"from WAL"}));
    {
        SQLite::Database db(copy.toStdString(), SQLite::OPEN_READWRITE);
        // The journal mode is stored in the database file itself, so the copy is still in WAL mode
        // after this connection is closed.
        db.exec("PRAGMA journal_mode=WAL");
    }
    // SQLite removes the side files when the last connection closes. With none here at the start,
    // one found later must come from the check or the restore.
    ASSERT_TRUE(journal_files("data_backup").isEmpty());
    const std::string before = vlx::test::read_file(copy);

    EXPECT_FALSE(check_database_copy(copy).has_value());
    const Result result = restore_iz_backup(ctx);

    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"from WAL"}));
    EXPECT_TRUE(journal_files("data_backup").isEmpty()) << journal_files("data_backup").join(", ").toStdString();
    // The copy must be byte for byte the same: switching its journal mode for easier reading would
    // already change its header.
    EXPECT_EQ(vlx::test::read_file(copy), before);
}

// Garbage over the first page of a table's tree: the file keeps its header
// and opens, but fails the quick check, and deleting the table's rows fails
// with "database disk image is malformed".
void damage_table(const std::string& db_path, const std::string& table) {
    int page = 0, page_size = 0;
    {
        SQLite::Database db(db_path, SQLite::OPEN_READWRITE);
        // Moves what is in the write-ahead log into the main file and empties the log. Otherwise
        // SQLite could read a newer version of the page from there and not meet the damage.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        SQLite::Statement root(db, "SELECT rootpage FROM sqlite_master WHERE name = ?");
        root.bind(1, table);
        ASSERT_TRUE(root.executeStep());
        page = root.getColumn(0).getInt();
        page_size = db.execAndGet("PRAGMA page_size").getInt();
    }
    // The database connection is closed by now; the bytes are written past SQLite, straight into
    // the file.
    QFile file(QString::fromStdString(db_path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers its pages from 1, so page 3 with a page size of 4096 begins at byte 8192.
    ASSERT_TRUE(file.seek(static_cast<qint64>(page - 1) * page_size));
    ASSERT_EQ(file.write(QByteArray(page_size, '\xA5')), page_size);
}

// The names of the damaged files kept aside in the working folder, empty when there are none.
QStringList damaged_copies() {
    return QDir(".").entryList({"velmora.db.damaged-*"}, QDir::Files);
}

TEST_F(RestoreTest, ADamagedLiveDatabaseIsKeptAsideAndTheCheckedCopyPutInItsPlace) {
    ASSERT_TRUE(save_data(customers({"Alfa", "Beta"}), "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    ASSERT_TRUE(save_data(customers({"Gama"}), "kupci"));
    // Taken from the live file before it is damaged. The backup is older than the last save, so
    // the copy's own count cannot be relied on to be higher; after the replacement the count must
    // be above this one for other holders to notice.
    std::int64_t writes_before = 0;
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
        writes_before = vlx::core::rows::read_writes(db, "kupci");
    }
    damage_table("velmora.db", "kupci");
    // Read after the damage was done: these are the bytes the file kept aside must hold.
    const std::string damaged = vlx::test::read_file("velmora.db");
    ASSERT_TRUE(live_database_damaged("velmora.db"));
    {
        // What a restore over it met before: the rows cannot be deleted.
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        EXPECT_THROW(db.exec("DELETE FROM kupci"), SQLite::Exception);
    }
    // Fixes the time that goes into the name of the kept file, so the name can be compared in
    // full.
    vlx::test::FixedClock clock(vlx::test::fixed_time());
    ctx.clock = &clock;

    const Result result = restore_iz_backup(ctx);

    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(result.kept_damaged, "velmora.db.damaged-20250314_093005");
    EXPECT_EQ(damaged_copies(), QStringList{"velmora.db.damaged-20250314_093005"});
    EXPECT_EQ(vlx::test::read_file("velmora.db.damaged-20250314_093005"), damaged) << "the damaged bytes, as they were";
    EXPECT_FALSE(live_database_damaged("velmora.db"));
    EXPECT_FALSE(QFileInfo::exists("velmora.db.restoring")) << "written beside, then renamed over the live file";
    EXPECT_EQ(load_data("kupci"), customers({"Alfa", "Beta"}));
    {
        // Every workstation that read the damaged file reads the sets again.
        SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
        EXPECT_GT(vlx::core::rows::read_writes(db, "kupci"), writes_before);
    }
    EXPECT_TRUE(has_line("[WARNING] Damaged database kept as: velmora.db.damaged-20250314_093005"));
    ASSERT_TRUE(save_data(customers({"after"}), "kupci")) << "the restored file takes writes";
    EXPECT_EQ(load_data("kupci"), customers({"after"}));

    // A sound file is restored row by row as before, nothing kept aside.
    const Result again = restore_iz_backup(ctx);
    ASSERT_TRUE(again.ok) << again.failure.text();
    EXPECT_TRUE(again.kept_damaged.isEmpty());
    // Still the one file from the first restore; the second added none.
    EXPECT_EQ(damaged_copies().size(), 1);
}

// The damaged bytes are kept aside through the restore's own connection to
// the file: its exclusive lock holds until the checked copy is in place.
TEST_F(RestoreTest, ADamagedLiveDatabaseIsKeptAsideUnderItsExclusiveLock) {
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    damage_table("velmora.db", "kupci");
    // Left by an earlier write-ahead log; the replacement removes it once
    // the damaged bytes are kept.
    workdir_->write("velmora.db-shm", "shared memory of an earlier log");
    // File operations that note the locks on the database at the moment the "-shm" file is
    // removed, and then really remove it. This looks into the middle of the replacement, which the
    // finished result would not show.
    struct LocksAtRemoval : FileOps {
        std::vector<std::string> locks;
        bool remove_file(const QString& path, QString& error) override {
            if (path.endsWith("-shm")) locks = vlx::test::locks_held_on("velmora.db");
            return FileOps::remove_file(path, error);
        }
    } seen;
    ctx.fs = &seen;

    const Result result = restore_iz_backup(ctx);

    ASSERT_TRUE(result.ok) << result.failure.text();
    ASSERT_FALSE(result.kept_damaged.isEmpty());
    // any_of is false for an empty list, so the test also fails if the "-shm" file was never
    // removed through ctx.fs or no lock was held at that moment.
    EXPECT_TRUE(std::any_of(seen.locks.begin(), seen.locks.end(),
                            [](const std::string& lock) { return lock.find(" WRITE ") != std::string::npos; }))
        << "the locks held: " << seen.locks.size();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
}

// While another connection reads the damaged file, it is not replaced under
// it: the restore waits for the exclusive lock, then refuses, and the file
// stays as it was.
TEST_F(RestoreTest, ADamagedLiveDatabaseInUseElsewhereIsLeftAsItIs) {
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    damage_table("velmora.db", "kupci");
    const std::string damaged = vlx::test::read_file("velmora.db");
    SQLite::Database other("velmora.db", SQLite::OPEN_READONLY);
    // A plain BEGIN takes no lock yet; the SELECT after it takes the shared lock, which then lasts
    // until the COMMIT. It reads the schema table, which damage_table leaves whole.
    other.exec("BEGIN");
    other.execAndGet("SELECT count(*) FROM sqlite_master");

    Options options;
    options.lock_limit = 200ms;
    options.lock_step = 100ms;
    int pauses = 0;
    options.pause = [&](std::chrono::milliseconds) { ++pauses; };
    Result result = restore_iz_backup(ctx, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure.key, "restore_database_in_use");
    // 200 ms in steps of 100 ms allow two pauses before the refusal.
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(vlx::test::read_file("velmora.db"), damaged);
    EXPECT_TRUE(damaged_copies().isEmpty());

    // Ends the read and with it the shared lock; the same options now lead to a finished restore.
    other.exec("COMMIT");
    result = restore_iz_backup(ctx, options);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
}

// A copy a newer version of the program wrote holds tables this one may
// read or write wrongly. Whatever the source, the restore is refused with
// the newer-format message before anything is replaced: no older copy
// stands in for it, the live rows and the working folder's files stay, and
// a damaged live file is not swapped for it.
TEST_F(RestoreTest, ACopyANewerVersionWroteIsRefusedAndNothingIsReplaced) {
    // Taken from the current format and not written as a number, so the test stays right when the
    // format is raised.
    const int newer = STORE_FORMAT + 1;
    const std::string name = "tarvid_pro_backup_20250314_093005.db";
    const auto write_newer_copy = [&](const std::string& path) {
        make_copy(path, customers({"from a newer version"}));
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // The store's format is kept in user_version; raising it makes a sound copy look as if a
        // later version had written it.
        db.exec("PRAGMA user_version = " + std::to_string(newer));
    };
    // The newest copy is of the newer format and a sound older one lies beside it. A damaged
    // newest copy would be skipped in favour of the older; this one must stop the restore, or the
    // user would silently get old rows.
    const auto local_backup = [&] {
        QDir("data_backup").removeRecursively();
        QDir().mkpath("data_backup");
        write_newer_copy("data_backup/" + name);
        make_copy("data_backup/tarvid_pro_backup_20250101_000000.db", customers({"older"}));
        workdir_->write("data_backup/cenovnik.json", "[\"backed up\"]");
    };
    // Each case prepares its own source and then restores from it. The damaged live file has to
    // stay last: the loop begins by saving to kupci, which that case leaves unreadable.
    const struct {
        const char* source;
        bool live_damaged;
        std::function<Result()> restore;
    } cases[] = {
        {"data_backup, an older copy beside it", false,
         [&] {
             local_backup();
             return restore_iz_backup(ctx);
         }},
        {"a ZIP archive", false,
         [&] {
             write_newer_copy("newer.db");
             vlx::test::write_raw_zip("newer.zip",
                                      {{name, vlx::test::read_file("newer.db")}, {"cenovnik.json", "[\"backed up\"]"}});
             return restore_iz_fajla("newer.zip", ctx);
         }},
        {"data_backup over a damaged live file", true,
         [&] {
             local_backup();
             damage_table("velmora.db", "kupci");
             return restore_iz_backup(ctx);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
        workdir_->write("cenovnik.json", "[\"live\"]");

        const Result result = c.restore();

        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.failure.key, "database_newer_format");
        // The failure names the copy by its file name without the folder, the same for a ZIP as
        // for "data_backup", and carries the version found as text.
        EXPECT_EQ(result.failure.params.value("path", ""), name);
        EXPECT_EQ(result.failure.params.value("found", ""), std::to_string(newer));
        EXPECT_NE(result.failure.text().find("newer version"), std::string::npos) << result.failure.text();
        EXPECT_EQ(workdir_->read("cenovnik.json"), "[\"live\"]");
        EXPECT_FALSE(QFileInfo::exists("temp_restore"));
        EXPECT_TRUE(damaged_copies().isEmpty());
        {
            SQLite::Database live("velmora.db", SQLite::OPEN_READONLY);
            // This can be read from the damaged file too: the format lies in the header on page 1,
            // and damage_table overwrites the page of kupci.
            EXPECT_EQ(rows::stored_format(live), STORE_FORMAT) << "the live file keeps this version's format";
        }
        if (c.live_damaged) {
            // The rows of kupci cannot be loaded in this case, so the file still being damaged is
            // what shows it was not replaced.
            EXPECT_TRUE(live_database_damaged("velmora.db")) << "the damaged file stays where it is";
        } else {
            EXPECT_EQ(load_data("kupci"), customers({"Live"}));
        }
    }
}

TEST_F(RestoreTest, TheFolderOfARestoreThatWasStoppedIsRemoved) {
    // The call returns a failure or nothing, so an empty result is the good outcome, also when
    // there was no folder to remove.
    EXPECT_FALSE(remove_leftover_temp_restore().has_value()) << "no folder, nothing to do";
    QDir().mkpath("temp_restore/sub");
    // The file lies in a subfolder, so the removal has to go through the whole tree.
    workdir_->write("temp_restore/sub/tarvid_pro_backup_20250314_093005.db", "half unpacked");
    EXPECT_FALSE(remove_leftover_temp_restore().has_value());
    EXPECT_FALSE(QFileInfo::exists("temp_restore"));
}

}  // namespace
}  // namespace vlx::system::restore
