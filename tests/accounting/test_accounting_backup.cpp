
// The accounting backup, its restore, export-all and clear-all, over files
// in a fresh folder and the owner of the sets over that folder's store.
#include "accounting/accounting_backup.h"

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounting/chart_workbook.h"
#include "accounting/journal_workbook.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "support/accounting_store.h"
#include "support/progress_seen.h"
#include "support/workdir.h"
#include "support/workstations.h"
#include "support/xlsx_reader.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using ::testing::HasSubstr;
using test::LogEntry;

// Two lines that balance: 1500.5 on the debit side of account 1000 and the same on the credit side
// of 6000. The second has no "opis" and no "period", so the tests also cover lines with fields
// left out, and the letters of the first text check the encoding.
Json sample_journal() {
    return Json{{"TXN_20240101_100000_0", {{"transaction_id", "TXN_20240101_100000_0"},
                                           {"datum", "2024-01-01"},
                                           {"konto", "1000"},
                                           {"opis", "Uplata šećera"},
                                           {"duguje", 1500.5},
                                           {"potrazuje", 0.0},
                                           {"period", "2024"}}},
                {"TXN_20240101_100000_1", {{"transaction_id", "TXN_20240101_100000_1"},
                                           {"datum", "2024-01-01"},
                                           {"konto", "6000"},
                                           {"duguje", 0.0},
                                           {"potrazuje", 1500.5}}}};
}
// Account 6000 stands before 1000 because the export test expects the rows in this order. It has
// no "status", which that test expects to come out as "Active", while 1000 carries one of its own.
Json sample_chart() {
    return Json{{"6000", {{"broj", "6000"}, {"naziv", "Prihodi"}, {"klasa", "REVENUE"}, {"podklasa", "Prodaja"}}},
                {"1000", {{"broj", "1000"}, {"naziv", "Kasa"}, {"klasa", "ASSETS"}, {"podklasa", "Gotovina"},
                          {"status", "Neaktivan"}}}};
}

// Every test starts with the two sample sets in the store, the same sets loaded into data_, and an
// empty log. store_ shows what was written and data_ what the page sees; most tests compare both,
// since a failed operation could leave one changed and the other not.
class AccountingBackupTest : public test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        store_.put(DataSetId::accounting_knjizenja, sample_journal());
        store_.put(DataSetId::accounting_kontni_okvir, sample_chart());
        // put() changes the store alone; data_ has the sets after this load.
        ASSERT_TRUE(data_.load_accounting_data());
        // Whatever the load logged is dropped, so a test can compare the whole list with what its
        // own calls logged.
        log_.entries.clear();
    }
    // Puts the set in the store and lets the page read it.
    void hold(DataSetId id, Json value) {
        store_.put(id, std::move(value));
        ASSERT_TRUE(data_.load_accounting_data());
        log_.entries.clear();
    }
    // A stand-in for the database in use (the store of these tests is
    // another file).
    std::string database() const { return workdir_->file("live.db"); }

    test::StoredBooks store_;
    test::RecordingLog log_;
    test::FixedClock clock_;
    core::SetsOwner sets_;
    // Built from sets_, clock_ and log_, so it must be declared after them: members are
    // constructed in the order of their declaration.
    AccountingData data_{test::clocked(sets_, clock_), sets_.fresh(), log_.sink()};
};

TEST_F(AccountingBackupTest, BackupClearRestoreGivesTheSameBooks) {
    // Copies, not references: clearing and restoring change the data these are compared with at
    // the end.
    const Json journal = data_.knjizenja_data();
    const Json chart = data_.kontni_okvir_data();
    const std::string file = workdir_->file("books.db");
    ASSERT_TRUE(create_accounting_backup(data_, file, database(), clock_).ok());
    // Written entry by entry, in the form of the whole document.
    EXPECT_EQ(workdir_->read("books.db"), core::to_indented_text(Json{{"knjizenja", journal},
                                                                     {"kontni_okvir", chart},
                                                                     {"mapping", Json::object()},
                                                                     {"datum_backup", "2024-06-15 10:30:00"}}));
    EXPECT_THAT(workdir_->read("books.db"), HasSubstr("Uplata šećera")) << "letters written as they are";

    // Loose files named after the sets. Clearing must delete them from the folder as well as empty
    // the sets in the store.
    workdir_->write("accounting_knjizenja.json", "{}");
    workdir_->write("accounting_uspeh.json", "[]");
    ASSERT_TRUE(clear_accounting_data(data_, workdir_->path().toStdString(), log_.sink()).ok());
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), Json::object());
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), Json::object());
    EXPECT_FALSE(workdir_->exists("accounting_knjizenja.json"));
    EXPECT_FALSE(workdir_->exists("accounting_uspeh.json"));
    EXPECT_EQ(log_.entries, (std::vector<LogEntry>{{"Sistem", "Deleted file: accounting_knjizenja.json"},
                                                   {"Sistem", "Deleted file: accounting_uspeh.json"}}));

    // The store holds two empty objects at this point, so what is compared below can only have
    // come from the backup file.
    auto restored = restore_accounting_backup(data_, file);
    ASSERT_TRUE(restored.ok()) << restored.error().text();
    EXPECT_EQ(*restored, RestoreOutcome::restored);
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), journal);
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), chart);
    EXPECT_EQ(data_.knjizenja_data(), journal);
    EXPECT_EQ(data_.kontni_okvir_data(), chart);
    EXPECT_EQ(test::stored_log().back(), (LogEntry{"Sistem", "Data saved successfully to accounting_knjizenja"}));
}

TEST_F(AccountingBackupTest, RestoreRefusesWhatIsNoBackupAndChangesNothing) {
    const Json journal = data_.knjizenja_data();
    const Json chart = data_.kontni_okvir_data();
    // Comparing the contents alone would miss a write of the same value; the counts of writes show
    // that the refused restores did not touch the store.
    const auto journal_writes = store_.writes(DataSetId::accounting_knjizenja);
    const auto chart_writes = store_.writes(DataSetId::accounting_kontni_okvir);
    const struct {
        const char* name;
        const char* text;
        // A part of the message each refusal must contain: a general text where the file is no
        // JSON object, otherwise the key at fault.
        const char* names;
    } cases[] = {
        {"no JSON", "not json at all", "no accounting backup"},
        {"a list", "[1, 2]", "no accounting backup"},
        {"other object", R"({"settings": {"a": 1}})", "\"knjizenja\""},
        {"chart missing", R"({"knjizenja": {}})", "\"kontni_okvir\""},
        {"journal a list", R"({"knjizenja": [], "kontni_okvir": {}})", "\"knjizenja\""},
        {"entry no record", R"({"knjizenja": {"T": 5}, "kontni_okvir": {}})", "\"knjizenja\""},
        // Read as it stands, the second chart would empty the stored one.
        {"a second chart",
         R"({"knjizenja": {}, "kontni_okvir": {"1000": {"broj": "1000"}}, "mapping": {}, "kontni_okvir": {}})",
         "the file gives the key \"kontni_okvir\" twice in one map; nothing was restored"},
        {"a name twice in one account",
         R"({"knjizenja": {}, "kontni_okvir": {"1000": {"broj": "1000", "naziv": "Kasa", "naziv": "Banka"}}})",
         "the key \"kontni_okvir\" > \"1000\" > \"naziv\" twice"},
    };
    // All cases use one file name and are followed by a single check of the sets, so a change made
    // by any of them shows at the end.
    for (const auto& c : cases) {
        workdir_->write("x.db", c.text);
        auto restored = restore_accounting_backup(data_, workdir_->file("x.db"));
        ASSERT_FALSE(restored.ok()) << c.name;
        EXPECT_THAT(restored.error().text(), HasSubstr("Error during restore: ")) << c.name;
        EXPECT_THAT(restored.error().text(), HasSubstr(c.names)) << c.name;
    }
    // An empty object is no failure: the restore succeeds with an outcome of its own and writes
    // nothing, unlike the missing file at the end, which is an error.
    workdir_->write("empty.db", "{}");
    auto empty = restore_accounting_backup(data_, workdir_->file("empty.db"));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, RestoreOutcome::empty_file);
    EXPECT_EQ(data_.knjizenja_data(), journal);
    EXPECT_EQ(data_.kontni_okvir_data(), chart);
    EXPECT_EQ(store_.writes(DataSetId::accounting_knjizenja), journal_writes);
    EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), chart_writes);
    EXPECT_FALSE(restore_accounting_backup(data_, workdir_->file("missing.db")).ok());
}

// Each backup breaks the types a journal line or an account must have; the
// first bad entry is named and nothing changes, copies or store.
TEST_F(AccountingBackupTest, RestoreRefusesEntriesOfTheWrongTypesNamingTheFirst) {
    const Json journal = data_.knjizenja_data();
    const Json chart = data_.kontni_okvir_data();
    const auto journal_writes = store_.writes(DataSetId::accounting_knjizenja);
    const auto chart_writes = store_.writes(DataSetId::accounting_kontni_okvir);
    // A line the restore accepts, with whole numbers as amounts. The cases below start from it, so
    // each one is refused for its single changed field.
    const Json good_line = {{"konto", "1000"}, {"datum", "2024-01-01"}, {"duguje", 10}, {"potrazuje", 0}};
    // Takes a copy, so one case does not leak into the next. A field the good line lacks, such as
    // "broj_dokumenta", is added rather than replaced.
    auto line_with = [&](const char* field, Json value) {
        Json l = good_line;
        l[field] = std::move(value);
        return l;
    };
    const Json good_account = {{"broj", "1000"}, {"naziv", "Kasa"}, {"klasa", "ASSETS"}, {"podklasa", "Gotovina"}};
    // The same for an account: one field of a good record is changed and the rest stays valid.
    auto account_with = [&](const char* field, Json value) {
        Json a = good_account;
        a[field] = std::move(value);
        return a;
    };
    // In the debit case T1 is sound and T2 is not, so the message must name T2, not simply the
    // first entry. In the first case the account's own fields are taken for entries of the chart,
    // so "broj", whose value is a text, is the first that is no record.
    const struct {
        const char* behaviour;
        Json backup;
        const char* named;
    } cases[] = {
        {"a chart given as one account record",
         {{"knjizenja", Json::object()},
          {"kontni_okvir", {{"broj", "1000"}, {"naziv", "Kasa"}, {"klasa", "ASSETS"}, {"podklasa", "Gotovina"}}}},
         "\"kontni_okvir\": the entry \"broj\" is no record"},
        {"a debit that is no number",
         {{"knjizenja", {{"T1", good_line}, {"T2", line_with("duguje", "abc")}}}, {"kontni_okvir", Json::object()}},
         "\"knjizenja\": \"duguje\" of the entry \"T2\" is no amount (abc)"},
        {"a credit that is a flag",
         {{"knjizenja", {{"T1", line_with("potrazuje", true)}}}, {"kontni_okvir", Json::object()}},
         "\"potrazuje\" of the entry \"T1\" is no amount (true)"},
        {"a debit given as a list",
         {{"knjizenja", {{"T1", line_with("duguje", Json::array({1}))}}}, {"kontni_okvir", Json::object()}},
         "\"duguje\" of the entry \"T1\" is no amount ([1])"},
        {"a line without its account",
         {{"knjizenja", {{"T1", {{"duguje", 5}}}}}, {"kontni_okvir", Json::object()}},
         "\"knjizenja\": the entry \"T1\" has no \"konto\""},
        {"an account of a line given as a number",
         {{"knjizenja", {{"T1", line_with("konto", 1000)}}}, {"kontni_okvir", Json::object()}},
         "\"konto\" of the entry \"T1\" is no text"},
        {"a document number that is a map",
         {{"knjizenja", {{"T1", line_with("broj_dokumenta", Json::object())}}}, {"kontni_okvir", Json::object()}},
         "\"broj_dokumenta\" of the entry \"T1\" is no text"},
        {"an account number given as a number",
         {{"knjizenja", Json::object()}, {"kontni_okvir", {{"1000", account_with("broj", 1000)}}}},
         "\"kontni_okvir\": \"broj\" of the entry \"1000\" is no text"},
        {"an account name that is null",
         {{"knjizenja", Json::object()}, {"kontni_okvir", {{"1000", account_with("naziv", nullptr)}}}},
         "\"naziv\" of the entry \"1000\" is no text"},
        {"a class given as a list",
         {{"knjizenja", Json::object()}, {"kontni_okvir", {{"1000", account_with("klasa", Json::array())}}}},
         "\"klasa\" of the entry \"1000\" is no text"},
        {"a mapping entry that is no record",
         {{"knjizenja", Json::object()}, {"kontni_okvir", Json::object()}, {"mapping", {{"1000", "ASSETS"}}}},
         "\"mapping\": the entry \"1000\" is no record"},
    };
    // The sets and the counts of writes are checked within each case, so a change is reported
    // under the case that made it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        workdir_->write("typed.db", c.backup.dump());
        auto restored = restore_accounting_backup(data_, workdir_->file("typed.db"));
        ASSERT_FALSE(restored.ok());
        EXPECT_THAT(restored.error().text(), HasSubstr("Error during restore: "));
        EXPECT_THAT(restored.error().text(), HasSubstr(c.named));
        EXPECT_THAT(restored.error().text(), HasSubstr("nothing was restored"));
        EXPECT_EQ(data_.knjizenja_data(), journal);
        EXPECT_EQ(data_.kontni_okvir_data(), chart);
        EXPECT_EQ(store_.writes(DataSetId::accounting_knjizenja), journal_writes);
        EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), chart_writes);
    }

    // Amounts written as text the decimal rule reads are amounts.
    const Json texts = {{"T1", line_with("duguje", "1.234,50")}, {"T2", line_with("potrazuje", " 12,5 ")}};
    workdir_->write("texts.db", Json{{"knjizenja", texts}, {"kontni_okvir", {{"1000", good_account}}}}.dump());
    auto restored = restore_accounting_backup(data_, workdir_->file("texts.db"));
    ASSERT_TRUE(restored.ok()) << restored.error().text();
    // The amount comes back as the text it was in the file: the restore checks that it can be read
    // as an amount but does not turn it into a number.
    EXPECT_EQ(data_.knjizenja_data().at("T1").at("duguje"), "1.234,50");
}

// A document nested far beyond any record is refused before it is parsed;
// stored, it would end the program in the writer that recurses.
TEST_F(AccountingBackupTest, RestoreRefusesAFileNestedTooDeep) {
    const Json journal = data_.knjizenja_data();
    const auto journal_writes = store_.writes(DataSetId::accounting_knjizenja);
    // Far above the limit of 1024 levels, so the test does not depend on how the levels around the
    // list are counted.
    constexpr std::size_t deep = 100000;
    // As many closing brackets as opening ones, inside a text field of an otherwise complete
    // backup: the document is valid JSON, and its depth is what gets it refused.
    const std::string text = R"({"knjizenja": {"T1": {"konto": "1000", "opis": )" + std::string(deep, '[') +
                             std::string(deep, ']') + R"(}}, "kontni_okvir": {}})";
    workdir_->write("deep.db", text);
    auto restored = restore_accounting_backup(data_, workdir_->file("deep.db"));
    ASSERT_FALSE(restored.ok());
    EXPECT_THAT(restored.error().text(),
                HasSubstr("the file nests its values deeper than 1024 levels; nothing was restored"));
    EXPECT_EQ(data_.knjizenja_data(), journal);
    EXPECT_EQ(store_.writes(DataSetId::accounting_knjizenja), journal_writes);
}

TEST_F(AccountingBackupTest, AFailedWriteIsReportedAndNeitherSetChanges) {
    // A backup of empty books is made first and the sample sets are put back afterwards. File and
    // store then differ in both sets, so a journal restored without its chart would show up as an
    // empty object.
    const std::string file = workdir_->file("empty_books.db");
    const Json journal = data_.knjizenja_data();
    hold(DataSetId::accounting_knjizenja, Json::object());
    hold(DataSetId::accounting_kontni_okvir, Json::object());
    ASSERT_TRUE(create_accounting_backup(data_, file, database(), clock_).ok());
    hold(DataSetId::accounting_knjizenja, journal);
    hold(DataSetId::accounting_kontni_okvir, sample_chart());

    // The chart cannot be written: the journal, written first, is not
    // restored either.
    store_.refuse_saves.insert(DataSetId::accounting_kontni_okvir);
    // The error must carry the store's own reason. Since the journal is written before the chart,
    // its old content below shows that the first write was taken back.
    auto refused = restore_accounting_backup(data_, file);
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error().text(), HasSubstr("database is locked"));
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), journal);
    EXPECT_EQ(data_.knjizenja_data(), journal);
    EXPECT_EQ(data_.kontni_okvir_data(), sample_chart()) << "the chart the store still holds";

    // The chart still cannot be saved, so clearing fails in the same way and must leave the
    // journal whole as well.
    auto cleared = clear_accounting_data(data_, workdir_->path().toStdString(), log_.sink());
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), journal);
    EXPECT_EQ(data_.kontni_okvir_data(), sample_chart());

    // With saves allowed again the same file restores, which shows that the refusal came from the
    // store and not from the backup.
    store_.refuse_saves.clear();
    ASSERT_TRUE(restore_accounting_backup(data_, file).ok());
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), Json::object()) << "an empty chart restores empty";
}

TEST_F(AccountingBackupTest, TheLiveDatabaseIsNoBackupTarget) {
    // Gives the file a known text, so that a single byte written to it by a refused backup would
    // show in the check after the loop.
    workdir_->write("live.db", "live");
    // SQLite keeps its write-ahead log and shared memory in files with these two endings, and a
    // backup written over either would damage the open database. The last target is the same file
    // spelled with "/./", so comparing the paths as plain text would let it through.
    for (const std::string& target : std::vector<std::string>{database(), database() + "-wal", database() + "-shm",
                                     workdir_->path().toStdString() + "/./live.db"}) {
        auto made = create_accounting_backup(data_, target, database(), clock_);
        ASSERT_FALSE(made.ok()) << target;
        EXPECT_THAT(made.error().text(), HasSubstr("Error creating backup: ")) << target;
    }
    EXPECT_EQ(workdir_->read("live.db"), "live");
    // A name that merely begins like the database's is allowed; the last call fails because its
    // folder does not exist and is not created.
    EXPECT_TRUE(create_accounting_backup(data_, workdir_->file("live_backup.db"), database(), clock_).ok());
    EXPECT_FALSE(create_accounting_backup(data_, workdir_->file("no/such/x.db"), database(), clock_).ok());
}

// The open database (or a journal file of it) chosen as the file to restore
// or import is refused unread: reading it would drop the locks the
// window's connection holds on it.
TEST_F(AccountingBackupTest, TheOpenDatabaseIsNeitherRestoredNorImported) {
    // The store's connections are closed so that the mode is changed by a separate connection,
    // whose block ends before the load below opens the store again.
    core::close_store_connections();
    {
        SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE);
        // The mode is kept in the database file itself, so the connection opened by the load uses
        // it too and works with the "-wal" and "-shm" files named in the cases.
        db.exec("PRAGMA journal_mode=WAL");
    }
    ASSERT_TRUE(data_.load_accounting_data());
    const auto locks = test::locks_held_on("velmora.db");
    // Without a lock to lose, the comparisons in the loop would pass whatever the calls did.
    ASSERT_FALSE(locks.empty());
    const struct {
        const char* name;
        // The three calls return different result types; wrapping each down to its Failure lets
        // them share one table. The call runs when the loop invokes it. The paths differ on
        // purpose: a full one, a relative one and one that starts with "./".
        std::function<core::Failure()> refused;
    } cases[] = {
        {"the restore of a backup",
         [&] { return restore_accounting_backup(data_, workdir_->file("velmora.db")).error(); }},
        {"the journal's import", [&] { return import_knjizenja_excel(data_, "velmora.db-wal").error(); }},
        {"the chart's import", [&] { return import_kontni_excel(data_, "./velmora.db-shm").error(); }},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(c.refused().text(), HasSubstr("is the database the program has open")) << c.name;
        // POSIX drops a process's record locks on a file when it closes any descriptor of that
        // file, so even opening and closing it would change this list.
        EXPECT_EQ(test::locks_held_on("velmora.db"), locks) << c.name;
    }
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), sample_journal());
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), sample_chart());
}

TEST_F(AccountingBackupTest, ClearAllLogsDeletionsAndFailuresAndGoesOn) {
    workdir_->write("accounting_kontni_okvir.json", "{}");
    workdir_->write("accounting_mapping.json", "[]");
    // Fails for the mapping file alone and passes every other path to the real remover, so one run
    // shows both a deletion and a failure.
    const FileRemover stubborn = [](const std::string& path, std::string& error) {
        if (path.find("mapping") != std::string::npos) {
            error = "Permission denied";
            return false;
        }
        return remove_file()(path, error);
    };
    // A file that cannot be deleted does not fail the call: it is logged as a warning, and the
    // sets are emptied all the same, as the journal below shows.
    ASSERT_TRUE(clear_accounting_data(data_, workdir_->path().toStdString(), log_.sink(), stubborn).ok());
    EXPECT_EQ(log_.entries,
              (std::vector<LogEntry>{{"Sistem", "Deleted file: accounting_kontni_okvir.json"},
                                     {"Upozorenje", "Could not delete accounting_mapping.json: Permission denied"}}));
    EXPECT_EQ(data_.knjizenja_data(), Json::object());

    // The second run uses the default remover. The chart's file is already gone and adds no entry,
    // so one entry is left, the one for the mapping file.
    log_.entries.clear();
    ASSERT_TRUE(clear_accounting_data(data_, workdir_->path().toStdString(), log_.sink()).ok());
    EXPECT_EQ(log_.entries.size(), 1u) << "only the file that is still there";
}

TEST_F(AccountingBackupTest, ExportAllWritesTheSheetsThatHaveRows) {
    const std::string file = workdir_->file("all.xlsx");
    ASSERT_TRUE(export_all_accounting_data(data_, file).ok());
    {
        // The reader lives in a block of its own, so it is gone before the same file is written
        // again below.
        test::xlsx::WorkbookReader book(file);
        EXPECT_EQ(book.sheet_names().size(), 2u);
        // The arguments are sheet, row and column, counted from zero. Sheet 0 is the journal and
        // sheet 1 the chart; the first entry stands in row 1.
        EXPECT_EQ(book.cell(0, 1, 2).text, "Uplata šećera");
        EXPECT_DOUBLE_EQ(book.cell(0, 1, 6).number, 1500.5);
        EXPECT_EQ(book.cell(1, 1, 0).text, "6000");
        EXPECT_EQ(book.cell(1, 1, 4).text, "Active") << "an account without status";
        EXPECT_EQ(book.cell(1, 2, 4).text, "Neaktivan");
    }
    // Without accounts the chart's sheet is left out rather than written empty, and the new export
    // replaces the older workbook of two sheets.
    hold(DataSetId::accounting_kontni_okvir, Json::object());
    ASSERT_TRUE(export_all_accounting_data(data_, file).ok());
    EXPECT_EQ(test::xlsx::WorkbookReader(file).sheet_names().size(), 1u);

    // Now both sets are empty: the export reports an error and leaves no file under the new name.
    hold(DataSetId::accounting_knjizenja, Json::object());
    auto none = export_all_accounting_data(data_, workdir_->file("none.xlsx"));
    ASSERT_FALSE(none.ok());
    EXPECT_THAT(none.error().text(), HasSubstr("Error during export: "));
    EXPECT_FALSE(workdir_->exists("none.xlsx"));
}

// A journal of `count` lines on two accounts.
Json long_journal(std::size_t count) {
    // Starts as an object, so that a count of zero gives an empty journal and not a null value.
    Json journal = Json::object();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "TXN_" + std::to_string(i);
        // Even lines debit 10 to account 1000, odd ones credit 10 to 6000, so an even count
        // balances: 1200 lines give 6000 on each side.
        journal[id] = {{"transaction_id", id}, {"datum", "2024-01-01"}, {"konto", i % 2 ? "6000" : "1000"},
                       {"duguje", i % 2 ? 0.0 : 10.0}, {"potrazuje", i % 2 ? 10.0 : 0.0}};
    }
    return journal;
}

// The backup and the export of everything: each tells its progress up to
// its total, and a stop at its first report leaves no file behind and an
// older file under the name as it was.
TEST_F(AccountingBackupTest, BackupAndExportRiseToTheirTotalAndAStopLeavesNoFile) {
    // Long enough for reports along the way; two sample lines could be finished before a first one
    // was due.
    hold(DataSetId::accounting_knjizenja, long_journal(1200));
    const std::size_t entries = 1200 + 2;  // the lines and the two accounts, each one row or entry
    // A folder that holds nothing but the exports, so listing it shows any file a stopped export
    // left behind.
    ASSERT_TRUE(QDir(workdir_->path()).mkpath(QStringLiteral("out")));
    using Export = std::function<core::Status(const std::string&, const core::Progress&)>;
    const struct {
        const char* name;
        Export write;
    } cases[] = {
        {"out/books.db",
         [&](const std::string& f, const core::Progress& p) {
             return create_accounting_backup(data_, f, database(), clock_, p);
         }},
        {"out/all.xlsx",
         [&](const std::string& f, const core::Progress& p) { return export_all_accounting_data(data_, f, p); }},
    };
    const QDir out(workdir_->path() + QStringLiteral("/out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = workdir_->file(c.name);
        test::ProgressSeen seen;
        ASSERT_TRUE(c.write(file, seen.recorder()).ok());
        ASSERT_GE(seen.done.size(), 3U) << "a long export reports before its end";
        EXPECT_TRUE(std::is_sorted(seen.done.begin(), seen.done.end()));
        EXPECT_EQ(seen.total, entries);
        EXPECT_EQ(seen.done.back(), entries);

        workdir_->write(c.name, "older");
        std::size_t calls = 0;
        // Answers false to the first report and true to later ones. An export that ignored the
        // refusal would run on, and the count of calls would show it.
        const auto stopped = c.write(file, [&](std::size_t, std::size_t) { return ++calls > 1; });
        ASSERT_FALSE(stopped.ok());
        EXPECT_EQ(stopped.error().key, "izvoz_otkazan");
        EXPECT_EQ(calls, 1U) << "the export stops at the first refusal";
        EXPECT_EQ(workdir_->read(c.name), "older");
        // Hidden files are listed too, so a temporary file under a dotted name would not go
        // unnoticed.
        EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(QString::fromUtf8(c.name)).fileName()});
        // Removed so that the next case finds the folder empty; otherwise books.db would appear in
        // the listing for all.xlsx.
        ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    }
}

// The restore tells the entries it checked and all of them once stored;
// it is not stopped halfway by a false answer.
TEST_F(AccountingBackupTest, RestoreRisesToItsTotalOnceStoredAndIsNotStopped) {
    hold(DataSetId::accounting_knjizenja, long_journal(1200));
    const Json journal = data_.knjizenja_data();
    const std::string file = workdir_->file("books.db");
    ASSERT_TRUE(create_accounting_backup(data_, file, database(), clock_).ok());
    // Empties the journal in the store, so the 1200 lines counted at the last report can only have
    // been put there by the restore.
    hold(DataSetId::accounting_knjizenja, Json::object());

    std::vector<std::pair<std::size_t, std::size_t>> seen;
    std::size_t stored_at_last_report = 0;
    // Each report overwrites the stored count, which leaves the one from the last report. Every
    // answer is false, which would stop an export at once, yet this restore must go on to its end.
    auto restored = restore_accounting_backup(data_, file, [&](std::size_t done, std::size_t total) {
        seen.emplace_back(done, total);
        stored_at_last_report = store_.stored(DataSetId::accounting_knjizenja).size();
        return false;
    });
    ASSERT_TRUE(restored.ok()) << restored.error().text();
    ASSERT_GE(seen.size(), 3U);
    EXPECT_EQ(seen.front(), (std::pair<std::size_t, std::size_t>{0, 0})) << "reading the file tells no count";
    // Pairs are ordered by their first number and then by the second, so this checks that the
    // count of entries done does not fall, and {0, 0} fits in front although the total is not yet
    // known there.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), (std::pair<std::size_t, std::size_t>{1202, 1202}));
    // The last report before the end comes at 1000 of 1202 entries; the remaining 202 are told
    // together with the final one, after the sets are stored.
    EXPECT_EQ(seen[seen.size() - 2].first, 1000U) << "every few hundred entries checked";
    EXPECT_EQ(stored_at_last_report, 1200U) << "all of them is told once they are stored";
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), journal);
}

}  // namespace
}  // namespace vlx::accounting
