// The older database layer: readiness test, mode switch, connection
// settings, database mode against the store, the JSON file mode, and the
// company record read through it.
#include "core/utils_database.h"

#include <cmath>
#include <string>

#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/process_state.h"
#include "core/company_record.h"
#include "core/utils.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

namespace vlx::core {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
namespace db = utils_database;

// Exercises the functions of utils_database in both of their modes and holds their results against
// the store's own load_data and save_data, which are the unqualified calls here. A test starts in
// file mode, where data sets are JSON files in the work directory; start_in_database_mode() moves
// it to velmora.db. The mode, the configuration and the store are kept for the process, so a test
// that needs a second start calls reset_process_state() first. Printed messages are part of what
// is checked, which is why output is captured around many calls.
class DatabaseLayerTest : public vlx::test::WorkdirTest {
protected:
    // The store's tables, then the start-up switch.
    static void start_in_database_mode() {
        // The tables must exist before the switch, because toggle_database_mode() records database
        // mode only for a file that is_database_migrated() accepts.
        storage();
        CaptureStdout();
        db::toggle_database_mode(true);
        GetCapturedStdout();
        // A fatal assertion leaves only this helper, not the test that called it, and it compiles
        // here because the function returns void.
        ASSERT_TRUE(db::USE_DATABASE());
    }
    // Settings such as synchronous or busy_timeout belong to one connection, so they are asked
    // through the one under test. getString() also turns numeric answers into text, so one helper
    // serves them all.
    static std::string pragma(SQLite::Database& conn, const std::string& name) {
        return conn.execAndGet("PRAGMA " + name).getString();
    }
};

TEST_F(DatabaseLayerTest, ReadinessNeedsACoreTableAndNeverMakesTheFile) {
    // Asking about a missing file must not open it in a way that creates it, as the next line
    // checks.
    EXPECT_FALSE(db::is_database_migrated());
    EXPECT_FALSE(workdir_->exists("velmora.db"));

    workdir_->write("velmora.db", "not a database at all");
    EXPECT_FALSE(db::is_database_migrated());
    QFile::remove("velmora.db");

    {
        SQLite::Database raw("velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A valid database that holds just logovi is not ready: that table is not one of those
        // that count. Adding work_orders below is enough to change the answer.
        raw.exec("CREATE TABLE logovi (id INTEGER PRIMARY KEY, json TEXT)");
    }
    EXPECT_FALSE(db::is_database_migrated());
    {
        SQLite::Database raw("velmora.db", SQLite::OPEN_READWRITE);
        raw.exec("CREATE TABLE work_orders (id INTEGER PRIMARY KEY, json TEXT)");
    }
    EXPECT_TRUE(db::is_database_migrated());
    EXPECT_TRUE(db::is_database_migrated()) << "asked again of the same file";

    // Another file put under the path (a restore, a copy) is asked again.
    {
        SQLite::Database raw("other.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("CREATE TABLE logovi (id INTEGER PRIMARY KEY, json TEXT)");
    }
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove("velmora.db"));
    ASSERT_TRUE(QFile::rename("other.db", "velmora.db"));
    // The path answered true a moment ago. A remembered answer must therefore be tied to the file
    // itself, not to its name.
    EXPECT_FALSE(db::is_database_migrated());
    QFile::remove("velmora.db");
    EXPECT_FALSE(db::is_database_migrated()) << "nor a file that is gone";
}

TEST_F(DatabaseLayerTest, SwitchRecordsDatabaseModeOnlyWhenTheFileIsReady) {
    // No database file exists yet, so even a request for database mode ends in file mode, and that
    // result is written to config.ini.
    CaptureStdout();
    db::toggle_database_mode(true);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Using JSON file mode"));
    EXPECT_FALSE(db::USE_DATABASE());
    EXPECT_THAT(workdir_->read("config.ini"), HasSubstr("use_database = false"));

    storage();
    CaptureStdout();
    // The file is ready now, so it is the argument false alone that keeps file mode.
    db::toggle_database_mode(false);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Using JSON file mode"));
    EXPECT_FALSE(db::USE_DATABASE());

    CaptureStdout();
    // Called without an argument, the switch chooses database mode once the file is ready, and it
    // records the path together with the flag.
    db::toggle_database_mode();
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("✅ Database mode enabled in configuration"));
    EXPECT_THAT(out, HasSubstr("Switched to SQLite database mode"));
    EXPECT_TRUE(db::USE_DATABASE());
    EXPECT_THAT(workdir_->read("config.ini"), HasSubstr("use_database = true"));
    EXPECT_THAT(workdir_->read("config.ini"), HasSubstr("database_path = velmora.db"));
}

TEST_F(DatabaseLayerTest, ConnectionCarriesTheLayersSettings) {
    // Outside database mode the caller gets no connection unless it forces one.
    EXPECT_EQ(db::get_database_connection(), nullptr);
    auto conn = db::get_database_connection(/*force_connection=*/true);
    ASSERT_NE(conn, nullptr);
    // SQLite reports most of these as numbers: synchronous 1 is NORMAL, temp_store 2 is MEMORY,
    // mmap_size 268435456 bytes is 256 MiB, and busy_timeout 60000 milliseconds is one minute.
    EXPECT_EQ(pragma(*conn, "journal_mode"), "wal");
    EXPECT_EQ(pragma(*conn, "synchronous"), "1");
    EXPECT_EQ(pragma(*conn, "cache_size"), "10000");
    EXPECT_EQ(pragma(*conn, "temp_store"), "2");
    EXPECT_EQ(pragma(*conn, "mmap_size"), "268435456");
    EXPECT_EQ(pragma(*conn, "busy_timeout"), "60000");
    EXPECT_EQ(pragma(*conn, "foreign_keys"), "1");
}

TEST_F(DatabaseLayerTest, ShareFolderModeKeepsTheRollbackJournal) {
    workdir_->write("config.ini", "[DATABASE]\ndatabase_path = velmora.db\nshare_folder_mode = true\nuse_database = true\n");
    {
        SQLite::Database raw("velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Write-ahead-log mode is stored in the file and outlives this connection, so the layer
        // has to switch the journal back itself; leaving the setting alone would still report
        // "wal".
        raw.exec("PRAGMA journal_mode=WAL");
    }
    auto conn = db::get_database_connection();
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(pragma(*conn, "journal_mode"), "delete");
}

TEST_F(DatabaseLayerTest, ShareFolderModeNeverCreatesAMissingFile) {
    workdir_->write("config.ini", "[DATABASE]\ndatabase_path = velmora.db\nshare_folder_mode = true\nuse_database = true\n");
    CaptureStdout();
    // Forcing a connection overrides the mode but not the rule for shared folders: a missing file
    // gives null and a printed error rather than a new, empty database.
    EXPECT_EQ(db::get_database_connection(/*force_connection=*/true), nullptr);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Database connection error: "));
    EXPECT_FALSE(workdir_->exists("velmora.db"));
}

TEST_F(DatabaseLayerTest, DatabaseModeYieldsAndStoresWhatTheStoreDoes) {
    start_in_database_mode();
    Json items = Json::parse(R"([{"sifra_proizvoda": "000123", "naziv": "Kutija Čačak", "cena": "12", "kolicina": 3}])");
    ASSERT_TRUE(db::save_data(items, "cenovnik.json"));
    // The save converts the text "12" to the number 12.0 in the caller's own list, so items is
    // already in its stored form when it is compared with the store's load below.
    EXPECT_TRUE(items[0]["cena"].is_number_float());
    EXPECT_EQ(load_data("cenovnik"), items);

    const Json stock = Json::parse(R"({"000123": {"kolicina": 5.0, "serije": []}})");
    // Written through the store and read through this layer, the reverse of the step above;
    // inventory.json is another name for the same set.
    ASSERT_TRUE(save_data(stock, "zalihe"));
    EXPECT_EQ(db::load_data("zalihe.json"), stock);
    EXPECT_EQ(db::load_data("inventory.json"), stock);

    // Here stavke is a text that contains JSON. Both layers have to return it as a list, so a
    // caller can index into it.
    ASSERT_TRUE(save_data(Json::parse(R"([{"broj": "OTP-0001", "stavke": "[{\"kolicina\": 1}]"}])"), "otpremnice"));
    EXPECT_EQ(db::load_data("otpremnice.json"), load_data("otpremnice"));
    EXPECT_EQ(db::load_data("otpremnice.json")[0]["stavke"], Json::parse(R"([{"kolicina": 1}])"));
    EXPECT_EQ(db::load_data_from_database("otpremnice").size(), 1u);

    CaptureStdout();
    // A name that belongs to no data set gives an empty list on load and false on save. The
    // messages show the name without its .json ending, and no file appears outside the work
    // directory.
    EXPECT_EQ(db::load_data("../velmora.json"), Json::array());
    EXPECT_FALSE(db::save_data(Json::array(), "../velmora.json"));
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Error loading data from ../velmora: no such table"));
    EXPECT_THAT(out, HasSubstr("Error saving data to ../velmora: no such table"));
    EXPECT_FALSE(workdir_->exists("../velmora.json"));
}

TEST_F(DatabaseLayerTest, FailedSaveInDatabaseModeKeepsTheOldRows) {
    start_in_database_mode();
    const Json old_rows = Json::parse(R"([{"naziv": "stari"}])");
    ASSERT_TRUE(db::save_data(old_rows, "kupci.json"));
    {
        SQLite::Database raw("velmora.db", SQLite::OPEN_READWRITE);
        // The trigger rejects a row whose text contains "kvar". In the first bad set "novi" comes
        // before it, so the failure arrives in the middle of the save and the old rows must come
        // back.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON kupci WHEN NEW.json LIKE '%kvar%' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    // The second set fails for another reason: infinity has no form in JSON, so its document
    // cannot be written.
    for (const Json& bad : {Json::parse(R"([{"naziv": "novi"}, {"naziv": "kvar"}])"),
                            Json::array({{{"stanje", INFINITY}}})}) {
        CaptureStdout();
        EXPECT_FALSE(db::save_data(bad, "kupci.json"));
        EXPECT_THAT(GetCapturedStdout(), HasSubstr("Error saving data to kupci: "));
        EXPECT_EQ(db::load_data("kupci.json"), old_rows);
    }
}

TEST_F(DatabaseLayerTest, FileModeWritesIndentedFiles) {
    Json items = Json::parse(R"([{"naziv": "Kutija Čačak", "cena": 12, "mere": {"duzina": 30}}])");
    ASSERT_TRUE(db::save_data(items, "cenovnik.json"));
    EXPECT_FALSE(workdir_->exists("velmora.db"));
    // The exact text shows what == would hide: the top-level cena 12 became 12.0, while the nested
    // duzina stays 30. Letters outside ASCII are written as they are, and no line break ends the
    // file.
    EXPECT_EQ(workdir_->read("cenovnik.json"),
              "[\n  {\n    \"naziv\": \"Kutija Čačak\",\n    \"cena\": 12.0,\n    \"mere\": {\n      \"duzina\": 30\n"
              "    }\n  }\n]");
    EXPECT_EQ(db::load_data("cenovnik.json"), items);
}

TEST_F(DatabaseLayerTest, BothModesGiveTheSameResults) {
    const std::pair<const char*, const char*> sets[] = {
        {"cenovnik.json", R"([{"naziv": "Kutija", "cena": "7", "kolicina": 2}, {"naziv": "Folija"}])"},
        {"zalihe.json", R"({"000123": {"kolicina": 4.0}})"},
        {"podaci_firme.json", R"({"naziv": "Kestrin d.o.o.", "valuta": "RSD"})"},
        {"accounting_subjects.json", R"({"P1": {"code": "P1", "naziv": "Kupac"}})"},
        {"kupci.json", "[]"},
        {"podaci_firme.json", "{}"},
        {"accounting_settings.json", "{}"},
    };
    for (const auto& [name, text] : sets) {
        SCOPED_TRACE(name);
        // The previous round ended in database mode. Without the reset and the removals, this
        // round's first save would go to the database instead of a file.
        reset_process_state();
        QFile::remove("velmora.db");
        QFile::remove(name);
        Json in_file = Json::parse(text);
        ASSERT_TRUE(db::save_data(in_file, name));
        CaptureStdout();
        const Json from_file = db::load_data(name);
        GetCapturedStdout();

        start_in_database_mode();
        // Parsed afresh because a save may convert amounts in the value it is given; in_file has
        // already been through that.
        Json in_database = Json::parse(text);
        ASSERT_TRUE(db::save_data(in_database, name));
        // Both saves must leave the caller's value the same, for example with the cena text "7"
        // turned into a number.
        EXPECT_EQ(in_database, in_file);
        // dump() tells 2 from 2.0, which == does not.
        EXPECT_EQ(db::load_data(name).dump(), from_file.dump());
    }
}

TEST_F(DatabaseLayerTest, FileModeReadsAbsentNullAndBrokenFilesAsEmpty) {
    workdir_->write("palete.json", "null");
    workdir_->write("kupci.json", "[{\"naziv\": ");
    struct Case {
        const char* name;
        Json empty;
        // Tells an empty result that is legitimate from a failed read: an absent file or a stored
        // null counts as success, broken JSON does not.
        bool ok;
        // A part of the printed line; for the broken file it stops where the parser's own words
        // begin.
        const char* line;
    };
    const Case cases[] = {
        {"cenovnik.json", Json::array(), true, "Warning: cenovnik.json does not exist, returning empty default"},
        {"zalihe.json", Json::object(), true, "Warning: zalihe.json does not exist, returning empty default"},
        {"podaci_firme.json", Json::object(), true, "Warning: podaci_firme.json does not exist, returning empty default"},
        {"palete.json", Json::array(), true, "Warning: palete.json loaded as None, returning empty default"},
        {"kupci.json", Json::array(), false, "Error loading kupci.json: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStdout();
        const auto result = db::load_data_checked(c.name);
        EXPECT_THAT(GetCapturedStdout(), HasSubstr(c.line));
        EXPECT_EQ(result.data, c.empty);
        EXPECT_EQ(result.data.type(), c.empty.type());
        EXPECT_EQ(result.ok, c.ok);
    }
}

TEST_F(DatabaseLayerTest, RemovedDatabaseFileFallsBackToFiles) {
    start_in_database_mode();
    ASSERT_TRUE(db::save_data(Json::array({{{"broj", "P-1"}}}), "palete.json"));
    ASSERT_TRUE(QFile::remove("velmora.db"));
    CaptureStdout();
    // The record was saved to the database alone, so the fallback finds no palete.json and returns
    // the empty shape of each set: a list here, a map for zalihe.
    EXPECT_EQ(db::load_data("palete.json"), Json::array());
    EXPECT_EQ(db::load_data("zalihe.json"), Json::object());
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Warning: palete.json does not exist, returning empty default"));
    // Loads made while database mode is still recorded must not bring the removed file back.
    EXPECT_FALSE(workdir_->exists("velmora.db"));
}

TEST_F(DatabaseLayerTest, EmptyDatabasePathKeepsFileModeForTheRun) {
    workdir_->write("config.ini", "[DATABASE]\ndatabase_path =\nuse_database = true\n");
    // For an empty path the store falls back to velmora.db, but this layer does not, so the two
    // differ from here on.
    storage();
    ASSERT_TRUE(workdir_->exists("velmora.db"));
    EXPECT_FALSE(db::is_database_migrated());
    CaptureStdout();
    db::toggle_database_mode(true);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Using JSON file mode"));
    // The configuration is compared whole: the refused switch leaves use_database = true standing
    // and does not fill in a path.
    EXPECT_EQ(workdir_->read("config.ini"), "[DATABASE]\ndatabase_path =\nuse_database = true\n");
    ASSERT_TRUE(db::save_data(Json::array({1}), "kupci.json"));
    EXPECT_EQ(workdir_->read("kupci.json"), "[\n  1\n]");
    // The list went to kupci.json, so the store, which reads velmora.db, still finds an empty set.
    EXPECT_EQ(load_data("kupci"), Json::array());
}

TEST_F(DatabaseLayerTest, CompanyRecordIsAMapInEveryCase) {
    EXPECT_EQ(get_podaci_firme(), Json::object());
    workdir_->write("podaci_firme.json", "[]");
    // A file that holds a list instead of a map also yields an empty map, so callers can look up
    // keys without checking the kind first.
    EXPECT_EQ(get_podaci_firme(), Json::object());

    start_in_database_mode();
    EXPECT_EQ(get_podaci_firme(), Json::object());
    const Json record = Json::parse(R"({"naziv": "Kestrin d.o.o.", "jezik": "srpski", "valuta": "RSD"})");
    // Two rows are stored where one is expected; the last record wins, so "stari" is not returned.
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "stari"}}, record}), "podaci_firme"));
    EXPECT_EQ(get_podaci_firme(), record);
}

}  // namespace
}  // namespace vlx::core
