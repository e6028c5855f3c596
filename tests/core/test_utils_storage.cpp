// The data store: tables and their upgrade, names, load shapes, the numeric
// conversion on save, failed saves that keep the old rows, checked loads, and
// the row parser measured against nlohmann's.
#include "core/utils_storage.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/process_state.h"
#include "support/json_signature.h"
#include "support/workdir.h"

namespace vlx::core {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Checks the store from two sides: through its public calls (save_data, load_data,
// load_data_checked, load_rows) and through raw(), a separate SQLite connection that sees and
// changes the same file behind the store's back. That second view shows the exact stored text,
// plants broken rows, triggers and older tables, and holds locks. The store is created on first
// use and kept for the process, along with its path and its connections, so tests that change
// config.ini call reset_process_state() before the next use. Later groups compare the row parser
// with nlohmann's and follow a kept connection through threads, a replaced file and fork().
class StorageTest : public vlx::test::WorkdirTest {
protected:
    // Opens a new connection at every call and creates the file if it is missing. Used as a
    // temporary, as in raw().exec(...), it closes at the end of the statement and leaves no lock
    // behind.
    static SQLite::Database raw() { return SQLite::Database("velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE); }

    // The stored texts of a table, in row order.
    static std::vector<std::string> row_texts(const std::string& table) {
        // Returns the texts before any shaping by a load, so a test can tell what a save wrote
        // from what a load made of it.
        auto db = raw();
        SQLite::Statement q(db, "SELECT json FROM \"" + table + "\" ORDER BY id");
        std::vector<std::string> texts;
        while (q.executeStep()) texts.emplace_back(q.getColumn(0).getText());
        return texts;
    }
};

using vlx::test::signature;

TEST_F(StorageTest, FreshFileGetsEveryTableInOrderWithColumnsAndIndexes) {
    storage();
    auto db = raw();
    std::vector<std::string> tables;
    // The rowid of sqlite_master follows the order of creation here. sqlite_sequence is SQLite's
    // own table, which AUTOINCREMENT brings with it, so it is left out.
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY rowid");
    while (q.executeStep()) tables.emplace_back(q.getColumn(0).getText());
    // The write counters stand after the data sets.
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(tables.back(), SET_WRITES_TABLE);
    // The counters have other columns than the data sets, so they are taken off before the loop
    // that expects one layout for every table.
    tables.pop_back();
    ASSERT_EQ(tables, std::vector<std::string>(DATA_SET_TABLES.begin(), DATA_SET_TABLES.end()));

    for (const auto& table : tables) {
        SCOPED_TRACE(table);
        SQLite::Statement info(db, "PRAGMA table_info(\"" + table + "\")");
        std::vector<std::string> columns;
        while (info.executeStep()) {
            const std::string name = info.getColumn(1).getText();
            // table_info gives name, type, notnull, default and key position in columns 1 to 5.
            // The default is NULL when there is none and is shown as "-", so the id column reads
            // "id INTEGER notnull=0 default=- pk=1".
            columns.push_back(name + " " + info.getColumn(2).getText() + " notnull=" + info.getColumn(3).getText() +
                              " default=" + (info.getColumn(4).isNull() ? "-" : info.getColumn(4).getText()) +
                              " pk=" + info.getColumn(5).getText());
        }
        EXPECT_EQ(columns, (std::vector<std::string>{
                               "id INTEGER notnull=0 default=- pk=1",
                               "json TEXT notnull=1 default=- pk=0",
                               "created_at TEXT notnull=1 default=CURRENT_TIMESTAMP pk=0",
                               "updated_at TEXT notnull=1 default=CURRENT_TIMESTAMP pk=0",
                           }));
        SQLite::Statement idx(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY name");
        idx.bind(1, table);
        std::vector<std::string> indexes;
        while (idx.executeStep()) indexes.emplace_back(idx.getColumn(0).getText());
        EXPECT_EQ(indexes, (std::vector<std::string>{"idx_" + table + "_created_at", "idx_" + table + "_updated_at"}));
    }
}

TEST_F(StorageTest, OlderTablesAreUpgradedInPlaceKeepingTheirRows) {
    {
        auto db = raw();
        // Two kinds of older table: cenovnik has no json column at all, while kupci has its
        // documents but lacks the time stamps and indexes.
        db.exec("CREATE TABLE cenovnik (id INTEGER PRIMARY KEY, naziv TEXT)");
        db.exec("INSERT INTO cenovnik (naziv) VALUES ('Kutija A'), ('Kutija B')");
        db.exec("CREATE TABLE kupci (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL)");
        db.exec("INSERT INTO kupci (json) VALUES ('{\"naziv\": \"Kupac Čačak\"}')");
    }
    CaptureStdout();
    storage();
    const std::string out = GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[INFO] Added 'json' column to cenovnik table"));
    // kupci already had its json column, so the upgrade must not announce one for it.
    EXPECT_THAT(out, Not(HasSubstr("to kupci")));

    auto db = raw();
    SQLite::Statement info(db, "PRAGMA table_info(cenovnik)");
    std::vector<std::string> columns;
    while (info.executeStep()) columns.emplace_back(info.getColumn(1).getText());
    // The new columns stand behind the old ones and naziv is still there, so the table was
    // extended rather than replaced.
    EXPECT_EQ(columns, (std::vector<std::string>{"id", "naziv", "json", "created_at", "updated_at"}));
    // A count of 2 means that both old rows survived and that each received values in the new
    // stamp columns.
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM cenovnik WHERE naziv LIKE 'Kutija%' AND created_at IS NOT NULL "
                            "AND updated_at IS NOT NULL").getInt(), 2);
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'kupci'").getInt(), 2);

    EXPECT_EQ(load_data("kupci"), Json::parse(R"([{"naziv": "Kupac Čačak"}])"));

    // The old rows have no document: the load fails and says so.
    CaptureStdout();
    const auto result = load_data_checked("cenovnik");
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[ERROR] SqlStorage.load(cenovnik.json): "));
    // The data is the same empty list that a never-saved set gives, so ok is what tells a caller
    // not to treat the set as empty.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.data, Json::array());
}

TEST_F(StorageTest, WriteCountersOfAnOlderVersionAreReadAndTakeStampsWithoutLosingCounts) {
    const auto older_counters = [] {
        auto db = raw();
        // Replaces the counter table with one that has no stamp column and a count of 4 for kupci,
        // the starting point of both halves of the test.
        db.exec("DROP TABLE IF EXISTS set_writes");
        db.exec("CREATE TABLE set_writes (name TEXT PRIMARY KEY NOT NULL, writes INTEGER NOT NULL DEFAULT 0)");
        db.exec("INSERT INTO set_writes (name, writes) VALUES ('kupci', 4)");
    };
    // A file opened at start-up gains the stamps at once.
    older_counters();
    storage();
    EXPECT_EQ(raw().execAndGet("SELECT count(*) FROM pragma_table_info('set_writes') WHERE name = 'stamp'").getInt(), 1);
    EXPECT_EQ(read_set_mark(DataSetId::kupci).value_or(SetMark{}).writes, 4);
    // Writes counted before stamps existed have no time to report, so the mark reads 0.
    EXPECT_EQ(read_set_mark(DataSetId::kupci).value_or(SetMark{}).stamp, 0);

    // One put in place while the store runs reads as it is; its first
    // write adds them.
    older_counters();
    // The store is already running, so its start-up upgrade does not come again; the read has to
    // cope with the missing column by itself.
    const auto before = read_set_mark(DataSetId::kupci);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->writes, 4);
    EXPECT_EQ(before->stamp, 0);
    ASSERT_TRUE(save_data(Json::array({Json{{"naziv", "A"}}}), "kupci"));
    const auto after = read_set_mark(DataSetId::kupci);
    ASSERT_TRUE(after);
    // The save that adds the column counts itself on top of the old value, 4 to 5. Starting over
    // would give 1 and could hide a change from someone comparing marks.
    EXPECT_EQ(after->writes, 5);
    EXPECT_GT(after->stamp, 0);
    EXPECT_EQ(load_data("kupci"), Json::array({Json{{"naziv", "A"}}}));
}

TEST(NormalizeFilename, VariantsAndAliasesNameOneSet) {
    // Blanks around the name and its letter case do not matter, a missing .json is added, and
    // English names map to the set's own: "customers " becomes kupci.json. A doubled ending is not
    // stripped, so palete.json.json names no table, and an empty name becomes just ".json".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"zalihe", "zalihe.json"},
        {"zalihe.json", "zalihe.json"},
        {"  Zalihe.JSON \t", "zalihe.json"},
        {"inventory", "zalihe.json"},
        {"INVENTORY.json", "zalihe.json"},
        {"finances", "finansije.json"},
        {"delivery_notes.json", "otpremnice.json"},
        {"invoices", "fakture.json"},
        {"customers ", "kupci.json"},
        {"palete.json.json", "palete.json.json"},
        {"", ".json"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(normalize_filename(name), expected) << name;
    EXPECT_EQ(table_for("zalihe.json"), "zalihe");
    EXPECT_EQ(table_for("palete.json.json"), std::nullopt);
}

TEST_F(StorageTest, NameVariantsReadAndWriteOneTable) {
    const Json stock = {{"000123", {{"naziv", "Karton 3-slojni"}, {"kolicina", 10.0}}}};
    ASSERT_TRUE(save_data(stock, "  Zalihe.JSON "));
    for (const char* name : {"zalihe", "zalihe.json", "ZALIHE.JSON", " zalihe ", "inventory", "Inventory.json"})
        EXPECT_EQ(load_data(name), stock) << name;
    ASSERT_TRUE(save_data(Json::array({{{"broj", "P-1"}}}), "palete"));
    EXPECT_EQ(load_data("palete.json"), Json::array({{{"broj", "P-1"}}}));
    // A stock map is stored whole in a single row. A second row, or none, would mean that one of
    // the spellings had reached another table.
    EXPECT_EQ(row_texts("zalihe").size(), 1u);
}

TEST_F(StorageTest, UnknownNameFailsBeforeAnyStatement) {
    storage();
    // With the file gone, any connection would make it anew.
    ASSERT_TRUE(QFile::remove("velmora.db"));
    // sqlite_master does exist in the file, but it is no data set. Names are therefore matched
    // against the known sets, not against the tables that SQLite would find.
    for (const char* name : {"/tmp/backup/cenovnik.json", "cenovnik; DROP TABLE kupci", "sqlite_master", "stock",
                             "", "../velmora", "audit_log"}) {
        SCOPED_TRACE(name);
        CaptureStdout();
        const auto loaded = load_data_checked(name);
        EXPECT_FALSE(loaded.ok);
        EXPECT_THAT(loaded.error, HasSubstr("no such table"));
        // The empty value for an unknown name is a list, unless the name contains that of a
        // map-shaped set, as old_zalihe_copy.json does further down.
        EXPECT_EQ(loaded.data, Json::array());
        EXPECT_FALSE(save_data(Json::array({1}), name));
        const std::string out = GetCapturedStdout();
        // The message carries the normalized name, so the empty name in the list is reported as
        // ".json".
        EXPECT_THAT(out, HasSubstr("[ERROR] SqlStorage.load(" + normalize_filename(name) + "): no such table"));
        EXPECT_THAT(out, HasSubstr("[ERROR] SqlStorage.save(" + normalize_filename(name) + "): no such table"));
    }
    EXPECT_EQ(load_data("old_zalihe_copy.json"), Json::object());
    EXPECT_FALSE(workdir_->exists("velmora.db"));
}

TEST_F(StorageTest, NeverSavedSetsLoadAsTheirEmptyShapeSilently) {
    CaptureStdout();
    for (auto table : DATA_SET_TABLES) {
        // The prefix "accounting_" is 11 characters long. Sets that start with it load as maps,
        // apart from the three lists named on the next line.
        const bool map_shaped = table == "zalihe" || table == "podaci_firme" || table.substr(0, 11) == "accounting_";
        const bool list_accounting = table == "accounting_mapping" || table == "accounting_bilans" || table == "accounting_uspeh";
        EXPECT_EQ(load_data(table), map_shaped && !list_accounting ? Json::object() : Json::array()) << table;
    }
    // A set that was never saved is a normal state, so loading it prints nothing, unlike a missing
    // file in the older layer's file mode.
    EXPECT_EQ(GetCapturedStdout(), "");
}

// One row of the table below: what is saved under a name, what a load then returns, and what it
// prints. Both values are JSON texts, so key order and number kinds stand exactly as written.
struct ShapeCase {
    // Also the source of the test's name, so two rows must still differ after their punctuation
    // has been replaced by underscores.
    const char* behaviour;
    const char* name;
    const char* saved;
    const char* loaded;
    const char* warning;  // a line the load prints, or "" for none
};

// Joins the storage fixture to gtest's parameter, so each row of SHAPE_CASES runs as a test of its
// own.
class LoadShapes : public StorageTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(LoadShapes, LoadYieldsTheShapedSet) {
    const auto& c = GetParam();
    ASSERT_TRUE(save_data(Json::parse(c.saved), c.name));
    CaptureStdout();
    const auto result = load_data_checked(c.name);
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(signature(result.data), signature(Json::parse(c.loaded)));
    // A row without a warning demands empty output, so a message that nobody expected fails the
    // test as well.
    if (*c.warning)
        EXPECT_THAT(out, HasSubstr(c.warning));
    else
        EXPECT_EQ(out, "");
}

// In keyed sets a record takes its key from the first usable field, otherwise from its position
// counted from 0. In the journal list, transaction_id 0 counts as none, so that record lands under
// its id 7; the third has an empty transaction_id and no id and becomes "2". The second "A"
// replaces the value of the first but keeps its place. An empty list stores no row at all, while
// an empty map stores one, though for zalihe both load as {}.
const ShapeCase SHAPE_CASES[] = {
    {"list keeps row order", "cenovnik", R"([{"a": 1}, {"b": 2}, 3])", R"([{"a": 1}, {"b": 2}, 3])", ""},
    {"empty list stores nothing so stock reads as an empty map", "zalihe", "[]", "{}", ""},
    {"empty map is one row and reads back", "zalihe", "{}", "{}", ""},
    {"stock map reads back whole", "zalihe", R"({"000123": {"serije": [{"kolicina": 1}]}, "000007": {}})",
     R"({"000123": {"serije": [{"kolicina": 1}]}, "000007": {}})", ""},
    {"list as stock gives its last record", "zalihe", R"([{"a": 1}, "x", {"b": 2}, 5])", R"({"b": 2})", ""},
    {"texts as stock give an empty map", "zalihe", R"(["a", "b"])", "{}",
     "[WARNING] SqlStorage.load(zalihe): expected dict, got string; returning {}"},
    {"company record reads back", "podaci_firme", R"({"naziv": "Kestrin d.o.o.", "jezik": "srpski"})",
     R"({"naziv": "Kestrin d.o.o.", "jezik": "srpski"})", ""},
    {"numbers as company record give an empty map", "podaci_firme", "[1, 2]", "{}",
     "[WARNING] SqlStorage.load(podaci_firme): expected dict, got number; returning {}"},
    {"settings take the first row", "accounting_settings", R"([{"a": 1}, {"b": 2}])", R"({"a": 1})", ""},
    {"settings whose first row is no record are empty", "accounting_settings", R"([5, {"b": 2}])", "{}", ""},
    {"journal entry loads under its transaction id", "accounting_knjizenja",
     R"({"K1": {"transaction_id": "T9", "iznos": 5}, "K2": {"iznos": 7}})",
     R"({"T9": {"transaction_id": "T9", "iznos": 5}, "K2": {"iznos": 7, "transaction_id": "K2"}})", ""},
    {"journal list keys by transaction id, id, then count", "accounting_knjizenja",
     R"([{"transaction_id": "A"}, {"transaction_id": 0, "id": 7}, {"transaction_id": "", "opis": "x"}, {"transaction_id": "A", "n": 2}])",
     R"({"A": {"transaction_id": "A", "n": 2}, "7": {"transaction_id": 0, "id": 7}, "2": {"transaction_id": "", "opis": "x"}})",
     ""},
    {"one journal row holding records is the whole map", "accounting_knjizenja",
     R"([{"T1": {"iznos": 1}, "T2": {"iznos": 2}}])", R"({"T1": {"iznos": 1}, "T2": {"iznos": 2}})", ""},
    {"accounts key by trimmed broj, then konto, else skipped", "accounting_kontni_okvir",
     R"([{"broj": " 100 ", "naziv": "Kasa"}, {"broj": "", "konto": "200"}, {"naziv": "bez broja"}])",
     R"({"100": {"broj": " 100 ", "naziv": "Kasa"}, "200": {"broj": "", "konto": "200"}})", ""},
    {"one account row whose first value is a record is the whole map", "accounting_kontni_okvir",
     R"([{"100": {"naziv": "Kasa"}}])", R"({"100": {"naziv": "Kasa"}})", ""},
    {"one plain account row is keyed", "accounting_kontni_okvir", R"([{"broj": "300", "naziv": "x"}])",
     R"({"300": {"broj": "300", "naziv": "x"}})", ""},
    {"sub-classes key by id, name, code, then count", "accounting_subclasses",
     R"([{"id": "S1"}, {"name": "N"}, {"code": "C"}, {"opis": "none"}])",
     R"({"S1": {"id": "S1"}, "N": {"name": "N"}, "C": {"code": "C"}, "3": {"opis": "none"}})", ""},
    {"subjects key by code, type, then count", "accounting_subjects", R"([{"code": "P1"}, {"type": "kupac"}, {"x": 1}])",
     R"({"P1": {"code": "P1"}, "kupac": {"type": "kupac"}, "2": {"x": 1}})", ""},
    {"cost centres key by name, code, then count", "accounting_cost_centers",
     R"([{"name": "Proizvodnja"}, {"code": "CC2"}, {}])",
     R"({"Proizvodnja": {"name": "Proizvodnja"}, "CC2": {"code": "CC2"}, "2": {}})", ""},
    {"stavke text of a list becomes the list", "otpremnice", R"([{"broj": "OTP-0001", "stavke": "[{\"kolicina\": 2}]"}])",
     R"([{"broj": "OTP-0001", "stavke": [{"kolicina": 2}]}])", ""},
    {"stavke text of a record becomes empty", "otpremnice", R"([{"stavke": "{\"a\": 1}"}])", R"([{"stavke": []}])",
     "[WARNING] Parsed stavke is not a list for otpremnice: object"},
    {"stavke text that is no JSON becomes empty", "fakture", R"([{"stavke": "nije json"}])", R"([{"stavke": []}])",
     "[WARNING] Could not parse stavke as JSON for fakture"},
    {"stavke of another kind becomes empty", "fakture", R"([{"stavke": 5}, {"stavke": [1]}, {"bez": 1}, 7])",
     R"([{"stavke": []}, {"stavke": [1]}, {"bez": 1}, 7])", "[WARNING] Invalid stavke type for fakture: number, converting to []"},
};

INSTANTIATE_TEST_SUITE_P(Shapes, LoadShapes, ::testing::ValuesIn(SHAPE_CASES),
                         [](const ::testing::TestParamInfo<ShapeCase>& shape) {
    // gtest accepts only letters, digits and underscores in a generated name, so the spaces and
    // commas of the sentence are replaced.
    std::string name = shape.param.behaviour;
    // The cast in this loop matters because isalnum is undefined for negative values, which a
    // plain char can hold.
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST_F(StorageTest, SaveConvertsTopLevelAmountsInTheCallersRecords) {
    // Amount fields are converted where the text is a number: "12" gives 12.0 and " 4.5 " gives
    // 4.5 despite its blanks. The whole number 3 becomes 3.0. Null, true and "12,5" stay as they
    // are, and so does the cena inside stavke, because only the top level of a record is touched.
    Json items = Json::parse(R"([
        {"cena": "12", "kolicina": 3, "ukupna_vrednost": " 4.5 ", "cena_po_jedinici": null, "stavke": [{"cena": "1"}]},
        {"cena": "12,5", "kolicina": true},
        "tekst"
    ])");
    ASSERT_TRUE(save_data(items, "cenovnik"));
    // The conversion happens in the list the caller passed, not in a private copy, so the caller
    // goes on with the values that were stored.
    EXPECT_TRUE(items[0]["cena"].is_number_float());
    EXPECT_TRUE(items[0]["kolicina"].is_number_float());
    EXPECT_EQ(items[1]["cena"], "12,5");
    EXPECT_EQ(items[1]["kolicina"], true);
    // Compared as text, since == treats 12 and 12.0 as equal. The texts also fix the layout: one
    // blank after each comma and colon, with keys in the order given.
    EXPECT_EQ(row_texts("cenovnik"),
              (std::vector<std::string>{
                  R"({"cena": 12.0, "kolicina": 3.0, "ukupna_vrednost": 4.5, "cena_po_jedinici": null, "stavke": [{"cena": "1"}]})",
                  R"({"cena": "12,5", "kolicina": true})", R"("tekst")"}));
    const Json loaded = load_data("cenovnik");
    // The ".0" in the stored text is what lets the number come back as a floating-point value.
    EXPECT_TRUE(loaded[0]["kolicina"].is_number_float());

    // Maps are stored as they are.
    ASSERT_TRUE(save_data(Json{{"000123", {{"kolicina", 3}}}}, "zalihe"));
    // The count 3 inside a map keeps its integer form; the conversion applies to lists of records.
    EXPECT_EQ(row_texts("zalihe"), std::vector<std::string>{R"({"000123": {"kolicina": 3}})"});
}

TEST_F(StorageTest, KeyedMapRowsCarryTheirKeyWithoutChangingTheCallersMap) {
    // Each entry becomes a row of its own, so its key has to travel inside the document. K1 gains
    // a transaction_id, the bare text of K2 is wrapped as "value" first, and K3 keeps the T3 it
    // already has, which means that its map key is not stored.
    Json journal = Json::parse(R"({"K1": {"iznos": 5}, "K2": "tekst", "K3": {"transaction_id": "T3"}})");
    const Json before = journal;
    ASSERT_TRUE(save_data(journal, "accounting_knjizenja"));
    // The keys are added to copies: the caller's map must not pick up transaction_id fields from
    // being saved.
    EXPECT_EQ(journal, before);
    EXPECT_EQ(row_texts("accounting_knjizenja"),
              (std::vector<std::string>{R"({"iznos": 5, "transaction_id": "K1"})",
                                        R"({"value": "tekst", "transaction_id": "K2"})",
                                        R"({"transaction_id": "T3"})"}));
}

TEST_F(StorageTest, DocumentsKeepTextOrderAndNumberKinds) {
    // The values sit at the edges of the format: z before a shows that keys are not sorted, 12.0
    // must not shrink to 12, and 18446744073709551615 is the largest unsigned 64-bit integer,
    // which a detour through a double would change.
    const Json record = Json::parse(R"({"naziv": "Kutija d.o.o. Čačak – 北京 😀", "z": 1, "a": 12.0, "m": -3,
        "veliki": 18446744073709551615, "sitan": 1e-300, "navodnici": "\"\\\n", "prazno": {}, "lista": [[], [1.5]]})");
    ASSERT_TRUE(save_data(record, "podaci_firme"));
    EXPECT_EQ(row_texts("podaci_firme"),
              std::vector<std::string>{
                  R"({"naziv": "Kutija d.o.o. Čačak – 北京 😀", "z": 1, "a": 12.0, "m": -3, "veliki": 18446744073709551615, )"
                  R"("sitan": 1e-300, "navodnici": "\"\\\n", "prazno": {}, "lista": [[], [1.5]]})"});
    EXPECT_EQ(signature(load_data("podaci_firme")), signature(record));
}

// A list nested `depth` deep, built without recursion.
Json nested(std::size_t depth) {
    Json value = Json::array();
    // The empty list already counts as one level, so the loop starts at 1: a depth of 3 wraps
    // twice and gives [[[]]].
    for (std::size_t i = 1; i < depth; ++i) {
        Json outer = Json::array();
        // Moving the inner list keeps each step cheap; a copy would walk through every level built
        // so far.
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

TEST_F(StorageTest, FailedSaveKeepsTheOldRowsAndSaysSo) {
    const Json old_rows = Json::parse(R"([{"naziv": "stari 1"}, {"naziv": "stari 2"}])");
    ASSERT_TRUE(save_data(old_rows, "cenovnik"));
    {
        auto db = raw();
        // The trigger is part of the file's schema, so it stays in force for the store after this
        // connection has closed.
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON cenovnik WHEN NEW.json LIKE '%kvar%' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    struct Case {
        const char* behaviour;
        Json data;
    };
    // The first case fails inside SQLite, after "novi" was accepted and "kvar" refused, so the
    // transaction has to restore the deleted rows. The others fail because no valid document can
    // be made of them: NaN has no JSON form, the bytes ff fe are not UTF-8, and the nesting
    // exceeds MAX_JSON_DEPTH by about a hundred levels.
    const Case cases[] = {
        {"a statement fails after rows were deleted", Json::parse(R"([{"naziv": "novi"}, {"naziv": "kvar"}])")},
        {"a number without a JSON form", Json::array({{{"cena", std::nan("")}}})},
        {"text that is not UTF-8", Json::array({{{"naziv", std::string("\xff\xfe")}}})},
        {"a document nested deeper than the bound", Json::array({{{"naziv", nested(MAX_JSON_DEPTH + 100)}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        CaptureStdout();
        EXPECT_FALSE(save_data(c.data, "cenovnik"));
        EXPECT_THAT(GetCapturedStdout(), HasSubstr("[ERROR] SqlStorage.save(cenovnik.json): "));
        // Checked after every case, so each one starts from the same two old rows.
        EXPECT_EQ(load_data("cenovnik"), old_rows);
    }
}

TEST_F(StorageTest, SaveRefusedByAnotherWorkstationsLockKeepsTheOldRows) {
    // A store of its own with a wait of 100 milliseconds, so the refusal comes quickly.
    SqlStorage store("velmora.db", false, /*busy_timeout_ms=*/100);
    Json old_rows = Json::array({{{"naziv", "stari"}}});
    ASSERT_TRUE(store.save("kupci.json", old_rows));
    auto other = raw();
    // Takes the write lock at once without changing anything, which is all it takes to stand in
    // for another workstation in the middle of a save.
    other.exec("BEGIN IMMEDIATE");
    Json new_rows = Json::array({{{"naziv", "novi"}}});
    CaptureStdout();
    EXPECT_FALSE(store.save("kupci.json", new_rows));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[ERROR] SqlStorage.save(kupci.json): database is locked"));
    // Ends the other transaction before the rows are read again, so the last check sees the file
    // without a competing writer.
    other.exec("ROLLBACK");
    EXPECT_EQ(store.load("kupci.json"), old_rows);
}

TEST_F(StorageTest, CorruptRowMakesTheCheckedLoadFail) {
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Kupac 1"}}}), "kupci"));
    // Written past the store, because a save produces complete documents. It lands behind the
    // saved record, so it is row 2; the message counts from 1.
    raw().exec("INSERT INTO kupci (json) VALUES ('{\"naziv\": ')");
    CaptureStdout();
    const auto result = load_data_checked("kupci");
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("[ERROR] SqlStorage.load(kupci.json): row 2 of kupci is not valid JSON"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    // Nothing of the set is returned, not even the readable first row: a partial list that was
    // saved again would delete the row that failed.
    EXPECT_EQ(result.data, Json::array());
    EXPECT_EQ(load_data("kupci"), Json::array());
}

TEST_F(StorageTest, LargeSetReadOnSeveralThreadsKeepsOrderAndNamesTheFirstBadRow) {
    Json items = Json::array();
    // The product numbers rise with i, so a part put back in the wrong place would show up in the
    // comparison below.
    for (int i = 0; i < 9000; ++i) items.push_back({{"sifra_proizvoda", std::to_string(100000 + i)}, {"cena", i * 0.5}});
    ASSERT_TRUE(save_data(items, "cenovnik"));
    EXPECT_EQ(load_data("cenovnik"), items);

    // Two bad rows in different parts: the lower one is named.
    raw().exec("UPDATE cenovnik SET json = '{' WHERE id IN (SELECT id FROM cenovnik ORDER BY id LIMIT 1 OFFSET 7000)");
    // OFFSET skips 2500 rows, so this is row 2501, and the one above is row 7001. Whichever part
    // finishes first, the message must name the lower row, so it does not depend on the timing of
    // the threads.
    raw().exec("UPDATE cenovnik SET json = '[' WHERE id IN (SELECT id FROM cenovnik ORDER BY id LIMIT 1 OFFSET 2500)");
    CaptureStdout();
    const auto result = load_data_checked("cenovnik");
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("row 2501 of cenovnik is not valid JSON"));
    EXPECT_FALSE(result.ok);
}

TEST_F(StorageTest, RowsReadWithTheirIdsCountTheRowsThatDoNotRead) {
    ASSERT_TRUE(save_data(Json::array({{{"opis", "a"}}, {{"opis", "b"}}, {{"opis", "c"}}}), "logovi"));
    // This row takes id 4 and does not parse; the good row after it gets id 5.
    raw().exec("INSERT INTO logovi (json) VALUES ('{\"opis\": ')");
    raw().exec("INSERT INTO logovi (json) VALUES ('{\"opis\": \"d\"}')");

    RowsResult r = load_rows("Logovi.json");
    // Unlike load_data_checked, a broken row does not fail this read: it is counted in unreadable
    // and left out, and the other rows are returned.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.unreadable, 1u);
    ASSERT_EQ(r.rows.size(), 4u);
    std::vector<std::int64_t> ids;
    for (const auto& row : r.rows) ids.push_back(row.row_id);
    // The gap at 4 shows that the ids come from the table and are not counted up from the rows
    // that could be read.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 5}));
    EXPECT_EQ(r.rows[3].document, (Json{{"opis", "d"}}));

    // A map-shaped set and an unknown name are refused without a statement.
    EXPECT_FALSE(load_rows("zalihe").ok);
    EXPECT_THAT(load_rows("no_such_set").error, HasSubstr("no such table"));
}

TEST_F(StorageTest, PathComesFromTheConfigurationOnce) {
    struct Case {
        const char* config;
        const char* path;
    };
    for (const Case& c : {Case{"[DATABASE]\ndatabase_path = druga.db\n", "druga.db"},
                          Case{"[DATABASE]\ndatabase_path =\n", "velmora.db"}, Case{"[UI]\ntheme = darkly\n", "velmora.db"}}) {
        SCOPED_TRACE(c.config);
        // The path is read once and then kept, so without a reset the later cases would still use
        // druga.db.
        reset_process_state();
        workdir_->write("config.ini", c.config);
        EXPECT_EQ(storage().path(), c.path);
        EXPECT_TRUE(workdir_->exists(c.path));
        // The last two cases both expect velmora.db; removing it makes sure that the file found
        // next was created by its own case.
        QFile::remove(c.path);
    }
}

TEST_F(StorageTest, ShareFolderModeUsesTheRollbackJournal) {
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share);
        reset_process_state();
        QFile::remove("velmora.db");
        workdir_->write("config.ini", std::string("[DATABASE]\nshare_folder_mode = ") + (share ? "true" : "false") + "\n");
        // The journal mode is kept in the file. Starting from WAL shows that the store actively
        // turns it off for a shared folder and leaves it on otherwise.
        raw().exec("PRAGMA journal_mode=WAL");
        ASSERT_TRUE(save_data(Json::array({1}), "kupci"));
        EXPECT_EQ(raw().execAndGet("PRAGMA journal_mode").getString(), share ? "delete" : "wal");
    }
}

TEST_F(StorageTest, ShareFolderModeNeverCreatesAMissingFile) {
    QDir().mkdir("share");  // an unmounted share looks like an empty folder
    workdir_->write("config.ini", "[DATABASE]\ndatabase_path = share/velmora.db\nshare_folder_mode = true\n");
    // Creating the store throws when the file is missing from the share, whereas the save and load
    // calls below turn the same problem into a failed result.
    EXPECT_THROW(storage(), std::exception);
    CaptureStdout();
    EXPECT_FALSE(save_data(Json::array({1}), "kupci"));
    EXPECT_FALSE(load_data_checked("kupci").ok);
    GetCapturedStdout();
    EXPECT_FALSE(workdir_->exists("share/velmora.db"));

    // Once the file is there it is used; when it goes again, it stays gone.
    { SQLite::Database made("share/velmora.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE); }
    // Begins again as a new start of the program would, now that the file exists.
    reset_process_state();
    ASSERT_TRUE(save_data(Json::array({1}), "kupci"));
    // The store was working a moment ago. The next save has to notice that the file has gone and
    // fail, rather than write into a fresh file on what may be an unmounted folder.
    QFile::remove("share/velmora.db");
    CaptureStdout();
    EXPECT_FALSE(save_data(Json::array({2}), "kupci"));
    GetCapturedStdout();
    EXPECT_FALSE(workdir_->exists("share/velmora.db"));
}

TEST(ParseStoredDocument, AgreesWithNlohmannOnTrickyDocuments) {
    // As many opening as closing brackets as the bound allows, so this is the deepest document
    // that must still be read.
    std::string deep(MAX_JSON_DEPTH, '[');
    deep += std::string(MAX_JSON_DEPTH, ']');
    // The documents sit where two parsers easily part: integers at and just beyond the 64-bit
    // limits, numbers too large or too small for a double, a repeated key, escaped surrogate pairs
    // and halves of pairs, and blanks around the value. What matters is that both readers agree,
    // so no expected values are written down.
    const std::vector<std::string> documents = {
        R"({"naziv": "Kutija Čačak – 北京 😀", "a": 1})",
        R"({"esc": "\"\\\/\b\f\n\r\t\u0041\u00e9\u4e2d\ud83d\ude00", "ctl": "\u0001"})",
        R"([0, -0, 1, -1, 9223372036854775807, -9223372036854775808, 9223372036854775808, 18446744073709551615])",
        R"([18446744073709551616, -9223372036854775809, 123456789012345678901234567890])",
        R"([12.0, 0.1, 1e2, 1E-2, -0.0, 0.30000000000000004, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308])",
        R"([1e400, -1e400, 1e-400])",
        R"({"b": 1, "a": 2, "b": 3})",
        R"({"a": [[], {}, [{"b": [1, [2, [3]]]}]], "c": {"d": {"e": null, "f": true, "g": false}}})",
        " \n {\"a\" : 1 } \t ",
        R"({"": ""})",
        R"("text")",
        "42",
        "null",
        "true",
        deep,
        // Not JSON: both refuse.
        "{broken",
        R"({"a": 1,})",
        "[1 2]",
        R"("\ud800")",
        R"("\udc00")",
        R"("\uDC00 high")",
        R"({"a": 01})",
        "NaN",
        R"("\x")",
        "\"\xff\"",
        "{} x",
        "",
    };
    for (const auto& text : documents) {
        SCOPED_TRACE(text.substr(0, 80));
        // With exceptions off, a text that does not parse yields a discarded value, which can be
        // compared with an empty optional.
        const Json theirs = Json::parse(text, nullptr, /*allow_exceptions=*/false);
        const auto ours = parse_stored_document(text);
        // Accepting too much counts as a fault just as refusing too much does, so the two verdicts
        // have to match before any values are compared.
        ASSERT_EQ(ours.has_value(), !theirs.is_discarded());
        if (ours) {
            EXPECT_EQ(signature(*ours), signature(theirs));
        }
    }
    // One level deeper than the bound reads in neither of our readers.
    EXPECT_FALSE(parse_stored_document("[" + deep + "]").has_value());
}

// ---- kept connections -------------------------------------------------------

// The store keeps a connection per thread; a file in write-ahead-log mode
// shows whether one is open: its "-wal" stays beside it until the last
// connection closes.
class KeptConnectionTest : public StorageTest {
protected:
    void SetUp() override {
        // The order matters: the base class prepares the work directory, storage() then makes the
        // file, and only after that is it switched to WAL. The mode stays in the file, so the
        // store's connections use it too.
        StorageTest::SetUp();
        storage();
        raw().exec("PRAGMA journal_mode=WAL");
    }
    static bool has_wal() { return std::filesystem::exists("velmora.db-wal"); }
    static Json kupci(const std::string& naziv) { return Json::array({Json{{"naziv", naziv}}}); }
};

TEST_F(KeptConnectionTest, ClosingTheKeptConnectionsClosesThoseOfEveryThread) {
    ASSERT_TRUE(save_data(kupci("A"), "kupci"));
    EXPECT_TRUE(has_wal()) << "the store keeps its connection";

    // Another thread reads and keeps its own connection while it lives.
    std::mutex m;
    std::condition_variable cv;
    // Both flags are guarded by m: read tells the test that the other thread has its connection,
    // and done lets that thread end.
    bool read = false, done = false;
    std::thread other([&] {
        EXPECT_EQ(load_data("kupci"), kupci("A"));
        std::unique_lock lock(m);
        read = true;
        cv.notify_all();
        // The thread has to stay alive here, because its connection would end with it and prove
        // nothing. Waiting releases the mutex, and the condition keeps a stray wake-up from ending
        // the wait.
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return read; });
    }
    // Called from this thread while the other one is idle but still holds its connection. If
    // either stayed open, the "-wal" would remain.
    close_store_connections();
    EXPECT_FALSE(has_wal()) << "a connection is still open";
    {
        std::lock_guard lock(m);
        // Set under the mutex, so the change cannot slip in between the other thread's check of
        // done and its going to sleep.
        done = true;
    }
    cv.notify_all();
    // The thread uses m, cv and the flags by reference, so it must have ended before they go out
    // of scope.
    other.join();

    // The next use opens again.
    EXPECT_EQ(load_data("kupci"), kupci("A"));
    ASSERT_TRUE(save_data(kupci("B"), "kupci"));
    EXPECT_EQ(load_data("kupci"), kupci("B"));
}

TEST_F(KeptConnectionTest, AFileReplacedUnderThePathIsOpenedAgainAndKeepsItsJournal) {
    ASSERT_TRUE(save_data(kupci("old"), "kupci"));
    ASSERT_TRUE(has_wal());
    // Someone else puts another file under the path, and holds it open
    // with a write still in its "-wal".
    {
        SQLite::Database build("replacement.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The replacement needs the store's tables, or the load below would fail for lack of kupci
        // rather than show which file was read.
        rows::create_tables(build);
    }
    // SQLite finds these companions by name, so leftovers of the old file would be taken for those
    // of the new one.
    for (const char* companion : {"velmora.db-wal", "velmora.db-shm"}) std::filesystem::remove(companion);
    // This rename replaces the existing file. The store's kept connection still points at the old
    // one, which no longer has a name.
    std::filesystem::rename("replacement.db", "velmora.db");
    // Stays open to the end of the test. As the last connection it would otherwise fold its "-wal"
    // into the file on closing, and there would be no journal left to protect.
    SQLite::Database writer("velmora.db", SQLite::OPEN_READWRITE);
    writer.exec("PRAGMA journal_mode=WAL");
    writer.exec(R"(INSERT INTO kupci (json) VALUES ('{"naziv": "new"}'))");
    ASSERT_TRUE(has_wal());

    // The store leaves the old file's connection without taking the new
    // file's journal with it.
    EXPECT_EQ(load_data("kupci"), kupci("new"));
    // Closing the old connection must not delete the "-wal" that now belongs to the new file,
    // although the name is the same.
    EXPECT_TRUE(has_wal());
    ASSERT_TRUE(save_data(kupci("newer"), "kupci"));
    // Read through the other program's connection: the store's save reached the file now under the
    // path and replaced its row.
    EXPECT_EQ(writer.execAndGet("SELECT json FROM kupci").getString(), R"({"naziv": "newer"})");
}

TEST_F(KeptConnectionTest, AChildProcessNeverUsesItsParentsConnection) {
    ASSERT_TRUE(save_data(kupci("parent"), "kupci"));
    ASSERT_TRUE(has_wal());
    // The two ways of ending differ in what they run: _exit() stops at once, while exit() also
    // runs clean-up, which could close the inherited connection and disturb the parent's locks.
    for (const bool clean_exit : {false, true}) {
        SCOPED_TRACE(clean_exit ? "the child ends through exit()" : "the child ends through _exit()");
        // fork() copies the parent's open connection into the child, and SQLite does not allow one
        // to be used across it. The child has to open its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child reports through its exit status, since a gtest failure recorded in its
            // copy of the process would never reach the parent.
            const bool ok = load_data("kupci").size() == 1 && save_data(kupci(clean_exit ? "exit" : "_exit"), "kupci");
            if (clean_exit) std::exit(ok ? 0 : 1);  // thread and static objects end
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        // Waiting for the child also sets the order: its write is finished before the parent
        // reads.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child ended by itself, so a crash is ruled out
        // first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The parent's connection still works and sees the child's write.
        EXPECT_EQ(load_data("kupci"), kupci(clean_exit ? "exit" : "_exit"));
        // Shows that the parent can still write as well as read, and leaves the single row that
        // the second round's child expects to find.
        ASSERT_TRUE(save_data(kupci("parent"), "kupci"));
        EXPECT_EQ(load_data("kupci"), kupci("parent"));
    }
}

}  // namespace
}  // namespace vlx::core
