// Deleting all data and the reset's empty files and tables.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "backup_fixtures.h"
#include "core/config_manager.h"
#include "system/reset_data.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace vlx::system::reset_data {
namespace {

// Fails the removal of one named file, as a file held open elsewhere would.
class FailingRemoval : public FileOps {
public:
    // The name is compared without its folder, so "kupci.json" would also block "data/kupci.json".
    explicit FailingRemoval(QString name) : name_(std::move(name)) {}
    bool remove_file(const QString& path, QString& error) override {
        if (QFileInfo(path).fileName() == name_) {
            error = "file is in use";
            return false;
        }
        // Other paths really are removed, which lets a test see how far the deletion got before
        // the failure.
        return FileOps::remove_file(path, error);
    }

private:
    QString name_;
};

// Fixture whose ctx is handed to the code under test and whose lines collects what that code
// reports. Tests check the messages by prefix count or by the last line, so a test running two
// operations clears lines between them.
class ResetDataTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        get_config();
        ctx.status = [this](const std::string& line) { lines.push_back(line); };
    }
    int count_prefix(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 matches at the start of the line only, and the bool adds 0 or 1 to
        // the count.
        for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    std::vector<std::string> tables(const std::string& db_path) const {
        SQLite::Database db(db_path, SQLite::OPEN_READONLY);
        // sqlite_sequence is made by SQLite itself for AUTOINCREMENT columns, so it is left out to
        // keep the totals to the program's own tables.
        SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'");
        std::vector<std::string> out;
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    }

    backup::Context ctx;
    std::vector<std::string> lines;
};

// Pins both lists by size and by position, so inserting or removing a name shifts the indexes
// checked here. The total of 41 is repeated in the test that writes the empty files.
TEST(ResetLists, HoldTheDocumentedNamesAndShapes) {
    const auto files = deleted_files();
    ASSERT_EQ(files.size(), 53u);
    EXPECT_EQ(files[24], "backup_settings.json");
    EXPECT_EQ(files[26], "vlx.sqlite");
    EXPECT_EQ(files[27], "data/cenovnik.json");
    // The log's JSON file must not be on the deletion list.
    EXPECT_EQ(std::count(files.begin(), files.end(), "data/logovi.json"), 0);
    EXPECT_EQ(files.back(), "data/vlx.sqlite");

    const auto empty = reset_files();
    ASSERT_EQ(empty.size(), 41u);
    // The second value is the exact text written to the file: "{}" for an object, "[]" for a list.
    EXPECT_EQ(empty[1], (std::pair<std::string, std::string>{"zalihe.json", "{}"}));
    EXPECT_EQ(empty[13], (std::pair<std::string, std::string>{"accounting_knjizenja.json", "[]"}));
    EXPECT_EQ(empty[14], (std::pair<std::string, std::string>{"accounting_kontni_okvir.json", "[]"}));
    EXPECT_EQ(empty[15], (std::pair<std::string, std::string>{"accounting_mapping.json", "{}"}));
    EXPECT_EQ(empty[21].first, "data/cenovnik.json");
}

TEST_F(ResetDataTest, DeleteAllLeavesEmptyStoreTablesAndNoneOfTheListedFilesOrFolders) {
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Alfa"}}}), "kupci"));
    ASSERT_TRUE(save_data(Json::array({{{"opis", "log"}}}), "logovi"));
    // A mix of listed files, files inside folders that go whole, and two names, users.json and
    // notes.txt, that must survive.
    for (const char* f : {"cenovnik.json", "backup_settings.json", "data/kupci.json", "data/backup_config.json",
                          "data_backup/x.json", "backup_json_2024/y.json", "excel_izvestaji/a.xlsx",
                          "PDF_izvestaji/b.pdf", "users.json", "notes.txt", "velmora.db-shm"}) {
        QDir().mkpath(QFileInfo(f).path());
        workdir_->write(f, "x");
    }

    // The callback stands for the step that brings the tables back once the old database file is
    // gone; without it the deletion itself would not be shown to leave a usable store.
    const Result result = obrisi_sve_podatke(ctx, [] { storage().ensure_tables(); });

    ASSERT_TRUE(result.ok) << result.failure.text();
    // velmora.db and its -shm, four files, four folders
    EXPECT_EQ(result.count, 2 + 4 + 4);
    for (const char* gone : {"cenovnik.json", "backup_settings.json", "data/kupci.json", "data/backup_config.json",
                             "data_backup", "backup_json_2024", "excel_izvestaji", "PDF_izvestaji", "velmora.db-shm"})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone;
    EXPECT_TRUE(workdir_->exists("users.json"));
    EXPECT_TRUE(workdir_->exists("notes.txt"));
    // The store's file came back with every table, all empty, and its write counters.
    EXPECT_EQ(tables("velmora.db").size(), DATA_SET_TABLES.size() + 1);
    EXPECT_EQ(load_data("kupci"), Json::array());
    // The log is empty too, because the database file itself was deleted; a database elsewhere
    // keeps its log, as the next test shows.
    EXPECT_EQ(load_data("logovi"), Json::array());
    EXPECT_TRUE(save_data(Json::array({{{"naziv", "Nova"}}}), "kupci"));
    // A table that cannot be emptied gives a warning and the deletion goes on: 22 emptied and this
    // one make up the 23 tables counted in the last test.
    EXPECT_EQ(count_prefix("[WARNING] Error emptying the table audit_log"), 1);
    EXPECT_EQ(count_prefix("🗑️ Table emptied: "), 22);
    EXPECT_EQ(lines.back(), "[OK] Deletion finished! 10 files/folders deleted");
}

TEST_F(ResetDataTest, ADatabaseElsewhereIsEmptiedButKeepsItsLog) {
    QDir().mkpath("shared");
    // Set before the store is first used in this test, so that the rows below land in the shared
    // file.
    get_config().set("DATABASE", "database_path", "shared/live.db");
    storage();  // the store now works on the shared file
    ASSERT_TRUE(save_data(Json::array({{{"naziv", "Alfa"}}}), "kupci"));
    ASSERT_TRUE(save_data(Json::array({{{"opis", "log"}}}), "logovi"));
    ASSERT_TRUE(obrisi_sve_podatke(ctx, [] { storage().ensure_tables(); }).ok);
    EXPECT_TRUE(workdir_->exists("shared/live.db"));
    EXPECT_EQ(load_data("kupci"), Json::array());
    EXPECT_EQ(load_data("logovi").size(), 1u);
}

TEST_F(ResetDataTest, AFileThatCannotBeRemovedStopsTheDeletionWithItsReason) {
    workdir_->write("cenovnik.json", "[]");
    workdir_->write("kupci.json", "[]");
    workdir_->write("palete.json", "[]");
    // Relies on the deletion order cenovnik, kupci, palete: the block on the middle file leaves
    // one file on each side to check.
    FailingRemoval fs("kupci.json");
    // ctx keeps a bare pointer, so fs has to live until the deletion has returned.
    ctx.fs = &fs;
    bool ensured = false;
    const Result result = obrisi_sve_podatke(ctx, [&] { ensured = true; });
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure.text().find("file is in use"), std::string::npos);
    EXPECT_FALSE(workdir_->exists("cenovnik.json"));  // removed before the failure
    EXPECT_TRUE(workdir_->exists("palete.json"));     // after it: untouched
    // The tables are not recreated after a failed deletion; the callback is reached only on
    // success.
    EXPECT_FALSE(ensured);
    EXPECT_EQ(lines.back().rfind("[ERROR] Error deleting data: ", 0), 0u);
}

TEST_F(ResetDataTest, LinkedFoldersGoAsLinksAndWhatTheyPointAtStays) {
    // Folders outside the working folder, reached only through links.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QDir out(outside.path());
    ASSERT_TRUE(out.mkpath("backups") && out.mkpath("archive/deep"));
    // A failed ASSERT inside the lambda leaves only the lambda; the test is marked failed but
    // carries on.
    auto write_outside = [&](const QString& name) {
        QFile f(out.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    };
    for (const char* name : {"backups/copy.db", "backups/.hidden", "archive/deep/report.xlsx", "single.pdf"})
        write_outside(name);

    // data_backup is itself a link; inside the report folders a folder link,
    // a file link and a link that points nowhere.
    ASSERT_TRUE(QFile::link(out.filePath("backups"), "data_backup"));
    QDir().mkpath("excel_izvestaji/own");
    workdir_->write("excel_izvestaji/own/a.xlsx", "x");
    // The link sits one level down, so links have to be recognised at each depth of the recursive
    // removal and not just at the top folder.
    ASSERT_TRUE(QFile::link(out.filePath("archive"), "excel_izvestaji/own/archive"));
    QDir().mkpath("PDF_izvestaji");
    ASSERT_TRUE(QFile::link(out.filePath("single.pdf"), "PDF_izvestaji/single.pdf"));
    // exists() is false for a link without a target, so removal that skipped missing files would
    // leave this one behind and its folder not empty.
    ASSERT_TRUE(QFile::link(out.filePath("missing"), "PDF_izvestaji/dangling"));

    const Result result = obrisi_sve_podatke(ctx, [] {});
    ASSERT_TRUE(result.ok) << result.failure.text();
    // exists() follows links, so a leftover link with a deleted target would look gone;
    // isSymLink() catches it.
    for (const char* gone : {"data_backup", "excel_izvestaji", "PDF_izvestaji"})
        EXPECT_FALSE(QFileInfo(gone).exists() || QFileInfo(gone).isSymLink()) << gone;
    for (const char* kept : {"backups/copy.db", "backups/.hidden", "archive/deep/report.xlsx", "single.pdf"})
        EXPECT_TRUE(QFileInfo::exists(out.filePath(kept))) << kept;
    EXPECT_EQ(count_prefix("🗑️ Backup folder deleted: data_backup"), 1);
}

TEST_F(ResetDataTest, ResetWritesTheFortyOneEmptyFiles) {
    Result result = napravi_prazne_fajlove(ctx);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.count, 41);
    EXPECT_EQ(count_prefix("[FOLDER] Data folder created"), 1);
    for (const auto& [name, content] : reset_files()) EXPECT_EQ(workdir_->read(name), content) << name;
    EXPECT_EQ(lines.back(), "[OK] Reset finished! 41 files created");

    // Cleared so that the count covers the second run alone, where the data folder already exists
    // and is not reported as created.
    lines.clear();
    ASSERT_TRUE(napravi_prazne_fajlove(ctx).ok);
    EXPECT_EQ(count_prefix("[FOLDER] "), 0);
}

TEST_F(ResetDataTest, EmptyTablesAreCreatedOnlyWhereMissing) {
    // One of the 23 tables is there beforehand with a row, so 22 are added and the row "kept"
    // proves the existing table was not replaced.
    vlx::test::make_database("velmora.db", {"kept"}, "cenovnik");
    kreiraj_prazne_tabele_u_bazi("velmora.db", ctx);
    EXPECT_EQ(tables("velmora.db").size(), 23u);
    EXPECT_EQ(vlx::test::read_rows("velmora.db"), std::vector<std::string>{"kept"});
    EXPECT_EQ(lines.back(), "[OK] Empty tables created in the database");

    lines.clear();
    obrisi_podatke_iz_baze("velmora.db", ctx);
    // All 23 are emptied this time, with no warning taking the place of one, since each was
    // created or present beforehand.
    EXPECT_EQ(count_prefix("🗑️ Table emptied: "), 23);
    EXPECT_EQ(lines.back(), "[OK] Deleting from the database finished! 23 tables emptied");
    EXPECT_TRUE(vlx::test::read_rows("velmora.db").empty());
}

}  // namespace
}  // namespace vlx::system::reset_data
