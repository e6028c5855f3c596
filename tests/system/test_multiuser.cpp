// The shared-folder setup: a path is tried before "config.ini" records it;
// the summary and the connection test report the real figures.
#include <QDir>
#include <QFileInfo>

#include "backup_fixtures.h"
#include "core/config_manager.h"
#include "system/multiuser.h"
#include "core/process_state.h"
#include "core/utils_database.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace vlx::system::multiuser {
namespace {

// Exercises the switch to a shared database path, the configuration summary, the connection test
// and the sharing advice. The fixture loads the configuration inside a work folder, and the
// relative paths in the tests resolve there. A candidate path goes through apply_network_path(),
// and the tests then look at the returned reason, the configuration in memory and config.ini on
// disk. The connection test is run twice on one file, first without the store's tables and then
// with them.
class MultiuserTest : public vlx::test::WorkdirTest {
protected:
    void SetUp() override {
        WorkdirTest::SetUp();
        get_config();
    }
};

TEST_F(MultiuserTest, AGoodPathIsRecordedAndABadOneIsRefusedWithoutATrace) {
    QDir().mkpath("share");
    // The accepted path has to stay last. Each refused case expects the path to be "velmora.db"
    // still and share mode off, which an earlier success would have changed.
    const struct {
        const char* name;
        QString path;
        bool ok;
        const char* reason;
    } cases[] = {
        {"missing folder", "nowhere/velmora.db", false, "does not exist"},
        {"a folder", "share", false, "is a folder"},
        {"windows share name", "\\\\COMPUTER-NAME\\VelmoraShared\\velmora.db", false, "does not exist"},
        {"not a database", "share/notes.db", false, "No database can be opened"},
        {"new file in an existing folder", "  share/velmora.db  ", true, ""},
    };
    // 4096 bytes of 'x' exist as a file but carry no SQLite header, so this case gets past the
    // existence check and fails on opening.
    workdir_->write("share/notes.db", std::string(4096, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Applied applied = apply_network_path(c.path);
        EXPECT_EQ(applied.ok, c.ok);
        if (!c.ok) {
            EXPECT_NE(applied.failure.text().find(c.reason), std::string::npos) << applied.failure.text();
            EXPECT_EQ(get_config().get_database_path(), "velmora.db");
            EXPECT_FALSE(get_config().is_share_folder_mode());
        }
    }
    const std::string ini = workdir_->read("config.ini");
    EXPECT_NE(ini.find("share_folder_mode = true"), std::string::npos);
    // The path was given with two spaces in front; finding it right after "= " shows they were
    // trimmed before it was recorded.
    EXPECT_NE(ini.find("database_path = share/velmora.db"), std::string::npos);
    EXPECT_NE(ini.find("network_enabled = true"), std::string::npos);
    EXPECT_FALSE(workdir_->exists("share/velmora.db"));  // the trial file is gone again
    // Where a backslash is an ordinary file name character, as on Linux, trying the share name
    // could create a file of that name in the work folder.
    EXPECT_EQ(QDir().entryList({"*COMPUTER*"}).size(), 0);
}

TEST_F(MultiuserTest, AConfigThatCannotBeWrittenIsAFailure) {
    QDir().mkpath("share");
    // A folder where the file should go makes every write of it fail.
    QFile::remove("config.ini");
    QDir().mkpath("config.ini");
    // The previous test accepts this same path, so the failure here comes from recording it.
    const Applied applied = apply_network_path("share/velmora.db");
    EXPECT_FALSE(applied.ok);
    EXPECT_NE(applied.failure.text().find("config.ini could not be written"), std::string::npos);
}

TEST_F(MultiuserTest, SummaryAndConnectionTestShowTheRealFigures) {
    const Summary summary = config_summary();
    ASSERT_TRUE(summary.ok);
    // An assert, not an expect: the rows are read by position below, up to index 7.
    ASSERT_EQ(summary.rows.size(), 8u);
    EXPECT_EQ(summary.rows[4], (std::pair<std::string, std::string>{"Max Users", "20"}));
    EXPECT_EQ(summary.rows[7], (std::pair<std::string, std::string>{"Backup Interval", "24h"}));

    // A valid database holding just "notes" opens without trouble, so the answer must be
    // not_migrated and not a plain connection.
    vlx::test::make_database("velmora.db", {"x"}, "notes");
    EXPECT_EQ(test_database_connection().ishod, ConnectionTest::Ishod::not_migrated);

    vlx::core::reset_process_state();
    storage();  // the store's tables
    utils_database::toggle_database_mode(true);
    const ConnectionTest test = test_database_connection();
    ASSERT_EQ(test.ishod, ConnectionTest::Ishod::connected) << test.error;
    SQLite::Database db("velmora.db", SQLite::OPEN_READONLY);
    // Counted again over a separate connection, so the reported figure is compared with the file
    // itself; SQLite's own tables in sqlite_master count too.
    SQLite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(test.table_count, q.getColumn(0).getInt());
    EXPECT_GT(test.table_count, 26);  // the store's tables, "notes" and the counters table
}

TEST(SharingInstructions, AdviseOwnUsersOnlyAndAnInstallOnEachWorkstation) {
    const std::string text = sharing_instructions();
    EXPECT_EQ(text.find("Everyone → Full Control"), std::string::npos);
    EXPECT_NE(text.find("not Everyone"), std::string::npos);
    EXPECT_NE(text.find("Install the program on each workstation"), std::string::npos);
    EXPECT_EQ(text.find("All users run from shared location"), std::string::npos);
}

}  // namespace
}  // namespace vlx::system::multiuser
