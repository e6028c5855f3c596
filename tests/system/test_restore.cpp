// Restores from "data_backup" and from ZIP archives: a round trip brings back
// exactly the backed-up rows, and a backup that fails any check changes
// nothing at all.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "backup_fixtures.h"
#include "core/config_manager.h"
#include "system/reset_data.h"
#include "system/restore.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace vlx::system::restore {
namespace {

class RestoreTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        get_config();
        ctx.status = [this](const std::string& line) { lines.push_back(line); };
        hooks.empty_tables = [this] {
            ++emptied;
            reset_data::obrisi_podatke_iz_baze(get_config().get_database_path(), ctx);
        };
        hooks.ensure_store_tables = [] { storage().ensure_tables(); };
    }
    static Json customers(std::initializer_list<const char*> names) {
        Json list = Json::array();
        for (const char* n : names) list.push_back({{"naziv", n}});
        return list;
    }
    bool has_line(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    backup::Context ctx;
    Hooks hooks;
    int emptied = 0;
    std::vector<std::string> lines;
};

TEST_F(RestoreTest, FolderRoundTripBringsBackExactlyTheBackedUpRows) {
    ASSERT_TRUE(save_data(customers({"Alfa", "Beta"}), "kupci"));
    workdir_->write("kupci.json", "[\"file form\"]");
    workdir_->write("logovi.json", "[\"log\"]");
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);

    ASSERT_TRUE(save_data(customers({"Gama"}), "kupci"));
    workdir_->write("kupci.json", "[]");
    workdir_->write("logovi.json", "[]");
    // Another connection stays open across the restore, as a second
    // workstation's would; it must see the restored rows.
    SQLite::Database other("velmora.db", SQLite::OPEN_READONLY);

    const Result result = restore_iz_backup(ctx, hooks);

    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa", "Beta"}));
    SQLite::Statement count(other, "SELECT count(*) FROM kupci");
    ASSERT_TRUE(count.executeStep());
    EXPECT_EQ(count.getColumn(0).getInt(), 2);
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(workdir_->read("kupci.json"), "[\"file form\"]");
    EXPECT_EQ(workdir_->read("logovi.json"), "[]");  // not in the restore list
    EXPECT_EQ(emptied, 1);
    EXPECT_TRUE(has_line("[OK] Restore završen! 1 fajlova"));
}

TEST_F(RestoreTest, ZipRoundTripWritesOnlyTheFilesOfTheRestoreList) {
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    QTemporaryDir target;
    const backup::FolderBackup made = backup::backup_u_folder(target.path(), ctx);
    ASSERT_TRUE(made.ok) << made.failure.text();
    ASSERT_TRUE(save_data(customers({"Beta", "Gama"}), "kupci"));

    Result result = restore_iz_fajla(made.zip_path, ctx, hooks);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(load_data("kupci"), customers({"Alfa"}));
    EXPECT_FALSE(QFileInfo::exists("temp_restore"));

    // An archive may carry other JSON files; they never reach the folder.
    const std::string db = vlx::test::read_file("velmora.db");
    workdir_->write("users.json", "{\"kept\": true}");
    vlx::test::write_raw_zip("mixed.zip", {{"tarvid_pro_backup_20250314_093005.db", db},
                                           {"sub/cenovnik.json", "[1]"},
                                           {"users.json", "{}"},
                                           {"backup_settings.json", "{}"}});
    result = restore_iz_fajla("mixed.zip", ctx, hooks);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(workdir_->read("cenovnik.json"), "[1]");
    EXPECT_EQ(workdir_->read("users.json"), "{\"kept\": true}");
    EXPECT_FALSE(workdir_->exists("backup_settings.json"));
}

// Each of these archives is refused before anything live is touched.
TEST_F(RestoreTest, AnUnsafeOrIncompleteArchiveChangesNothing) {
    ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
    vlx::test::make_database("good_copy.db", {"backed up"});
    const std::string good = vlx::test::read_file("good_copy.db");
    const std::string copy = "tarvid_pro_backup_20250314_093005.db";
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        emptied = 0;
        vlx::test::write_raw_zip("bad.zip", c.members);
        const Result result = restore_iz_fajla("bad.zip", ctx, hooks);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.failure.text().find(c.reason), std::string::npos) << result.failure.text();
        EXPECT_EQ(emptied, 0);
        EXPECT_EQ(load_data("kupci"), customers({"Live"}));
        EXPECT_FALSE(workdir_->exists("evil.json"));
        EXPECT_FALSE(workdir_->exists("cenovnik.json"));
        EXPECT_FALSE(QFileInfo::exists("temp_restore"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("[ERROR] Greška pri restore-u iz ZIP: ", 0), 0u) << lines.back();
    }

    workdir_->write("not_a.zip", "plain text");
    EXPECT_NE(restore_iz_fajla("not_a.zip", ctx, hooks).failure.text().find("Not a readable ZIP"), std::string::npos);
    EXPECT_EQ(load_data("kupci"), customers({"Live"}));
}

TEST_F(RestoreTest, AnArchiveThatWouldUnpackTooLargeIsRefused) {
    vlx::test::write_raw_zip("big.zip", {{"a.json", std::string(3000, 'a')}, {"b.json", std::string(3000, 'b')}});
    EXPECT_TRUE(check_zip("big.zip").ok);
    const ZipCheck check = check_zip("big.zip", 5000);
    EXPECT_FALSE(check.ok);
    EXPECT_NE(check.failure.text().find("would unpack to more than"), std::string::npos);
}

TEST_F(RestoreTest, FolderRestoreRefusesABadNewestCopyAndTakesTheNewestGoodOne) {
    ASSERT_TRUE(save_data(customers({"Live"}), "kupci"));
    QDir().mkpath("data_backup");
    Result result = restore_iz_backup(ctx, hooks);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure.text().find("no database copy"), std::string::npos);

    vlx::test::make_database("data_backup/tarvid_pro_backup_20250101_000000.db", {"old"});
    workdir_->write("data_backup/tarvid_pro_backup_20250314_093005.db", std::string(4096, 'x'));
    result = restore_iz_backup(ctx, hooks);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.failure.text().find("tarvid_pro_backup_20250314_093005.db"), std::string::npos);
    EXPECT_EQ(emptied, 0);
    EXPECT_EQ(load_data("kupci"), customers({"Live"}));

    QFile::remove("data_backup/tarvid_pro_backup_20250314_093005.db");
    vlx::test::make_database("data_backup/tarvid_pro_backup_20250314_093005_1.db", {"newest"});
    result = restore_iz_backup(ctx, hooks);
    ASSERT_TRUE(result.ok) << result.failure.text();
    EXPECT_EQ(vlx::test::read_rows("velmora.db"), std::vector<std::string>{"newest"});
    EXPECT_TRUE(has_line("🗄️ Restore baze podataka: tarvid_pro_backup_20250314_093005_1.db"));
}

TEST_F(RestoreTest, ALiveFileSqliteCannotWriteIsReplacedWithoutItsOldJournal) {
    vlx::test::make_database("copy.db", {"restored"});
    workdir_->write("live.db", std::string(4096, 'x'));
    workdir_->write("live.db-wal", "stale journal");
    workdir_->write("live.db-shm", "stale index");
    std::string error;
    ASSERT_TRUE(replace_live_database("copy.db", "live.db", error)) << error;
    EXPECT_FALSE(workdir_->exists("live.db-wal"));
    EXPECT_FALSE(workdir_->exists("live.db-shm"));
    EXPECT_EQ(vlx::test::read_rows("live.db"), std::vector<std::string>{"restored"});
}

TEST_F(RestoreTest, ADatabaseReplacementThatFailsLeavesTheLiveRowsInPlace) {
    ASSERT_TRUE(save_data(customers({"Alfa"}), "kupci"));
    ASSERT_TRUE(backup::kreiraj_backup(ctx).ok);
    ASSERT_TRUE(save_data(customers({"Beta", "Gama"}), "kupci"));
    // The backup copy vanishes once the checks have passed (a removed
    // stick, a dropped share): neither way of replacing the file can work.
    const auto emptying = hooks.empty_tables;
    hooks.empty_tables = [&] {
        emptying();
        QDir(QString::fromUtf8(backup::BACKUP_DIR.data(), static_cast<qsizetype>(backup::BACKUP_DIR.size()))).removeRecursively();
    };

    const Result result = restore_iz_backup(ctx, hooks);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(load_data("kupci"), customers({"Beta", "Gama"}));
    EXPECT_FALSE(QFileInfo::exists("velmora.db.before-restore"));
}

}  // namespace
}  // namespace vlx::system::restore
