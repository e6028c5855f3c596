// "config.ini": the defaults, the read and written forms, typed getters and
// what happens to a file the program cannot read.
#include <gtest/gtest.h>

#include "core/config_manager.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace {

const char* kDefaultFile =
    "[DATABASE]\ndatabase_path = velmora.db\nshare_folder_mode = false\nuse_database = false\n\n"
    "[NETWORK]\nmax_users = 20\ntimeout = 30\nnetwork_enabled = false\n\n"
    "[LOGGING]\nlog_level = INFO\naudit_log_enabled = true\naudit_retention_days = 365\n\n"
    "[USER]\nauto_detect = true\ntrack_activity = true\n\n"
    "[BACKUP]\nauto_backup = true\nbackup_interval = 24\nbackup_retention = 30\ncompress_backups = true\n\n"
    "[PERFORMANCE]\ncache_size = 10000\nwal_mode = true\nsynchronous_mode = NORMAL\nmmap_size = 268435456\n\n"
    "[SECURITY]\nencrypt_data = false\nsession_timeout = 480\n\n"
    "[UI]\ntheme = flatly\n\n";

class ConfigTest : public vlx::test::WorkdirTest {};

}  // namespace

TEST_F(ConfigTest, FirstStartWritesTheDefaultFile) {
    ConfigManager config;
    EXPECT_EQ(workdir_->read("config.ini"), kDefaultFile);
    config.enable_database_mode(config.get_database_path());
    std::string expected = kDefaultFile;
    expected.replace(expected.find("use_database = false"), 20, "use_database = true");
    EXPECT_EQ(workdir_->read("config.ini"), expected);

    const std::vector<std::pair<std::string, std::string>> summary = {
        {"Database Mode", "True"}, {"Share Folder Mode", "False"}, {"Network Enabled", "False"},
        {"Database Path", "velmora.db"}, {"Max Users", "20"}, {"Audit Enabled", "True"},
        {"Auto Backup", "True"}, {"Backup Interval", "24h"}};
    EXPECT_EQ(config.get_config_summary(), summary);
}

TEST_F(ConfigTest, HandEditedFileKeepsItsSectionsAndKeys) {
    workdir_->write("config.ini",
                    "# my notes\n[UI]\ntheme = darkly\n\n; another\n[EXTRA]\nMy_Key: some value\n");
    ConfigManager config;
    EXPECT_EQ(config.get_ui_theme(), "darkly");
    EXPECT_EQ(config.get("EXTRA", "my_key"), "some value");
    EXPECT_FALSE(config.is_share_folder_mode());
    EXPECT_EQ(config.get_max_users(), 20);
    config.enable_database_mode(config.get_database_path());
    EXPECT_EQ(workdir_->read("config.ini"),
              "[UI]\ntheme = darkly\n\n[EXTRA]\nmy_key = some value\n\n"
              "[DATABASE]\nuse_database = true\ndatabase_path = velmora.db\n\n");
}

TEST_F(ConfigTest, KeysMatchInAnyCaseAndAreWrittenLowerCase) {
    workdir_->write("config.ini", "[DATABASE]\nUse_Database = TRUE\ndatabase_path =\n");
    ConfigManager config;
    EXPECT_TRUE(config.is_database_mode());
    EXPECT_EQ(config.get_database_path(), "");  // an empty value is not the fallback
    config.enable_database_mode("");            // an empty path leaves the key alone
    EXPECT_EQ(workdir_->read("config.ini"), "[DATABASE]\nuse_database = true\ndatabase_path = \n\n");
}

TEST_F(ConfigTest, BooleanWordsAndIntegers) {
    workdir_->write("config.ini", "[T]\na = On\nb = YES\nc = 1\nd = off\ne = enabled\nn = -12\nm = 12x\n");
    ConfigManager config;
    EXPECT_TRUE(config.get_bool("T", "a"));
    EXPECT_TRUE(config.get_bool("T", "b"));
    EXPECT_TRUE(config.get_bool("T", "c"));
    EXPECT_FALSE(config.get_bool("T", "d", true));
    EXPECT_TRUE(config.get_bool("T", "missing", true));
    try {
        config.get_bool("T", "e");
        FAIL() << "a word that is no boolean must fail";
    } catch (const ConfigValueError& e) {
        EXPECT_NE(std::string(e.what()).find("enabled"), std::string::npos);
    }
    EXPECT_EQ(config.get_int("T", "n"), -12);
    EXPECT_EQ(config.get_int("T", "missing", 7), 7);
    EXPECT_THROW(config.get_int("T", "m"), ConfigValueError);
    EXPECT_EQ(config.get("T", "missing"), std::nullopt);
    EXPECT_EQ(config.get("T", "missing", "fb"), "fb");
}

TEST_F(ConfigTest, UnreadableFileIsKeptAsideBeforeDefaults) {
    const std::vector<std::string> broken = {
        "[DATABASE]\ndatabase_path = x.db\ndatabase_path = y.db\n",   // a key twice
        "[A]\nk = 1\n[A]\nj = 2\n",                                   // a section twice
        "orphan = 1\n[A]\n",                                          // text before a header
        "[A]\njust words\n",                                          // no separator
    };
    for (const auto& text : broken) {
        workdir_->write("config.ini", text);
        ConfigManager config;
        EXPECT_EQ(workdir_->read("config.ini.unreadable"), text);
        EXPECT_EQ(workdir_->read("config.ini"), kDefaultFile);
    }
}

TEST_F(ConfigTest, SettersKeepPlacesAndAppendNewKeys) {
    ConfigManager config;
    config.set("UI", "Theme", "cyborg");
    config.set("UI", "new_key", "v");
    config.set("NEW", "k", "1");
    ASSERT_TRUE(config.save_config());
    ConfigManager again;
    EXPECT_EQ(again.get_ui_theme(), "cyborg");
    EXPECT_EQ(again.content().back().first, "NEW");
    EXPECT_EQ(again.content()[7].second.back().first, "new_key");

    EXPECT_TRUE(again.enable_share_folder_mode("/share/velmora.db"));
    EXPECT_TRUE(again.is_share_folder_mode());
    EXPECT_TRUE(again.is_network_enabled());
    EXPECT_EQ(again.get_database_path(), "/share/velmora.db");
    EXPECT_TRUE(again.set_ui_theme("minty"));
    EXPECT_EQ(ConfigManager().get_ui_theme(), "minty");
}

TEST_F(ConfigTest, FailedWriteIsReported) {
    ConfigManager config("no_such_folder/config.ini");
    EXPECT_FALSE(config.save_config());
    EXPECT_FALSE(config.set_ui_theme("pulse"));
    EXPECT_EQ(config.get_ui_theme(), "pulse");  // memory keeps the new value
}

TEST_F(ConfigTest, SingletonIsBuiltOnceFromTheWorkingFolder) {
    auto& a = get_config();
    auto& b = get_config();
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(workdir_->exists("config.ini"));
}
