// "config.ini": the defaults, the read and written forms, typed getters and
// what happens to a file the program cannot read.
#include <map>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/config_manager.h"
#include "support/workdir.h"

using namespace vlx::core;

namespace {

// The exact bytes of a first-start file: section order, key order, "key = value" spacing and a
// blank line after each section, the last one included. Tests compare whole files with it and also
// cut and extend copies of it by searching for pieces such as "use_database = false", so a changed
// default has to be changed here and in those pieces together.
const char* kDefaultFile =
    "[DATABASE]\ndatabase_path = velmora.db\nshare_folder_mode = false\nuse_database = false\n\n"
    "[NETWORK]\nmax_users = 20\ntimeout = 30\nnetwork_enabled = false\n\n"
    "[LOGGING]\nlog_level = INFO\naudit_log_enabled = true\naudit_retention_days = 365\n\n"
    "[USER]\nauto_detect = true\ntrack_activity = true\n\n"
    "[BACKUP]\nauto_backup = true\nbackup_interval = 24\nbackup_retention = 30\ncompress_backups = true\n\n"
    "[PERFORMANCE]\ncache_size = 10000\nwal_mode = true\nsynchronous_mode = NORMAL\nmmap_size = 268435456\n\n"
    "[SECURITY]\nencrypt_data = false\nsession_timeout = 480\n\n"
    "[UI]\ntheme = flatly\n\n";

// The tests mix workdir_ calls with bare relative names such as "config.ini", so the process's
// working folder has to be the folder workdir_ stands for.
class ConfigTest : public vlx::test::WorkdirTest {};

}  // namespace

TEST_F(ConfigTest, FirstStartWritesTheDefaultFile) {
    // Construction alone creates the file; no save is called before the read below.
    ConfigManager config;
    EXPECT_EQ(workdir_->read("config.ini"), kDefaultFile);
    // Passing the current path back leaves database_path as it was, so use_database is the one
    // line that may differ.
    config.enable_database_mode(config.get_database_path());
    std::string expected = kDefaultFile;
    // 20 is the length of "use_database = false": 12 for the key, 3 for " = " and 5 for the value.
    // The replacement is one character shorter, which replace allows.
    expected.replace(expected.find("use_database = false"), 20, "use_database = true");
    EXPECT_EQ(workdir_->read("config.ini"), expected);

    // Order counts, since vectors are compared. The summary shows booleans as "True" and "False",
    // not in the file's lower case, and the interval 24 as "24h". Database Mode is "True" because
    // of the call above.
    const std::vector<std::pair<std::string, std::string>> summary = {
        {"Database Mode", "True"}, {"Share Folder Mode", "False"}, {"Network Enabled", "False"},
        {"Database Path", "velmora.db"}, {"Max Users", "20"}, {"Audit Enabled", "True"},
        {"Auto Backup", "True"}, {"Backup Interval", "24h"}};
    EXPECT_EQ(config.get_config_summary(), summary);
}

TEST_F(ConfigTest, HandEditedFileKeepsItsSectionsAndKeys) {
    workdir_->write("config.ini",
                    "# my notes\n[UI]\ntheme = darkly\n\n; another\n[EXTRA]\nMy_Key: some value\n");
    // This text parses, so it is taken as it stands: a colon separates as well as an equals sign,
    // and absent keys are no error.
    ConfigManager config;
    EXPECT_EQ(config.get_ui_theme(), "darkly");
    EXPECT_EQ(config.get("EXTRA", "my_key"), "some value");
    // The file has neither a DATABASE nor a NETWORK section, so this value and the 20 below come
    // from the fallbacks of the getters.
    EXPECT_FALSE(config.is_share_folder_mode());
    EXPECT_EQ(config.get_max_users(), 20);
    config.enable_database_mode(config.get_database_path());
    // Saving drops the comment lines, turns the colon into " = " and puts the missing section at
    // the end. That section gets just the two keys being set, use_database first; the other
    // defaults are not filled in.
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
    // The empty value stays as "database_path = " with its trailing space, so the key is still
    // present when the file is read again.
    EXPECT_EQ(workdir_->read("config.ini"), "[DATABASE]\nuse_database = true\ndatabase_path = \n\n");
}

TEST_F(ConfigTest, BooleanWordsAndIntegers) {
    // One key for each accepted word in mixed case, then the bad ones: "enabled" is no boolean,
    // and 12x starts with digits but is not a whole number.
    workdir_->write("config.ini", "[T]\na = On\nb = YES\nc = 1\nd = off\ne = enabled\nn = -12\nm = 12x\n");
    ConfigManager config;
    EXPECT_TRUE(config.get_bool("T", "a"));
    EXPECT_TRUE(config.get_bool("T", "b"));
    EXPECT_TRUE(config.get_bool("T", "c"));
    // The fallback is true here, so a false can only have come from the word "off".
    EXPECT_FALSE(config.get_bool("T", "d", true));
    EXPECT_TRUE(config.get_bool("T", "missing", true));
    try {
        config.get_bool("T", "e");
        // FAIL records the failure and returns from the test; it throws nothing that the catch
        // below could swallow.
        FAIL() << "a word that is no boolean must fail";
    } catch (const ConfigValueError& e) {
        // The message has to quote the bad word, so that a user can find it in the file.
        EXPECT_NE(std::string(e.what()).find("enabled"), std::string::npos);
    }
    EXPECT_EQ(config.get_int("T", "n"), -12);
    EXPECT_EQ(config.get_int("T", "missing", 7), 7);
    // A value that is present but malformed throws; the fallback is for missing keys, and 12x must
    // not be cut down to 12.
    EXPECT_THROW(config.get_int("T", "m"), ConfigValueError);
    // Without a fallback a missing key gives nullopt, which tells it apart from a key with an
    // empty value.
    EXPECT_EQ(config.get("T", "missing"), std::nullopt);
    EXPECT_EQ(config.get("T", "missing", "fb"), "fb");
}

TEST_F(ConfigTest, UnreadableFileIsKeptAsideWithWhatStillReads) {
    struct Case {
        const char* name;
        std::string text;
        // Unlike a readable file with gaps, a recovered one is written out in full: recovered
        // values replace defaults and every other default line is present.
        std::string database_lines;  // the DATABASE section written in its place
        std::string logging_extra;   // after the LOGGING defaults
        // Key names in a fixed order, not the order of the text: the second case reads
        // use_database first yet lists database_path first. Not every readable key is taken over
        // either; that case's theme = darkly is not listed, and the new file has flatly.
        std::vector<std::string> recovered;
        // True when a password line was there but gave no value. The new file then holds
        // "unrecoverable" in its place, so the loss does not look like a password that was never
        // set.
        bool password_lost;
    };
    // Must match the DATABASE lines of kDefaultFile exactly, because the loop searches for this
    // text to replace it.
    const std::string defaults_db = "database_path = velmora.db\nshare_folder_mode = false\nuse_database = false\n";
    const Case cases[] = {
        {"a key twice: the later line wins",
         "[DATABASE]\ndatabase_path = x.db\nDatabase_Path = books.db\nshare_folder_mode = true\n"
         "[LOGGING]\nlog_delete_password = 1234\nlog_delete_password = pbkdf2_sha256$1$00$ab\n",
         "database_path = books.db\nshare_folder_mode = true\nuse_database = false\n",
         "log_delete_password = pbkdf2_sha256$1$00$ab\n",
         {"database_path", "share_folder_mode", "log_delete_password"}, false},
        {"a section twice",
         "[DATABASE]\nuse_database = true\n[UI]\ntheme = darkly\n[DATABASE]\ndatabase_path = /share/v.db\n",
         "database_path = /share/v.db\nshare_folder_mode = false\nuse_database = true\n", "",
         {"database_path", "use_database"}, false},
        {"keys count only in their own section",
         "orphan = 1\ndatabase_path = lost.db\n[UI]\nuse_database = true\n[DATABASE]\njust words\n", defaults_db, "",
         {}, false},
        {"a password line that does not read is a lost password",
         "[LOGGING]\nlog_delete_password\n[DATABASE]\ndatabase_path = a.db\n",
         "database_path = a.db\nshare_folder_mode = false\nuse_database = false\n",
         "log_delete_password = unrecoverable\n", {"database_path"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one folder, so the previous round's copy is removed; otherwise an old
        // copy could stand in for the one this round should make.
        QFile::remove("config.ini.unreadable");
        workdir_->write("config.ini", c.text);
        // The constructor does the whole job: it finds the text unreadable, keeps a copy, recovers
        // what it can and writes a new config.ini.
        ConfigManager config;
        // The copy is the original text unchanged, duplicates and stray lines included.
        EXPECT_EQ(workdir_->read("config.ini.unreadable"), c.text);
        std::string expected = kDefaultFile;
        expected.replace(expected.find(defaults_db), defaults_db.size(), c.database_lines);
        const std::string logging_end = "audit_retention_days = 365\n";
        // The position is searched for after the replacement above, which may have changed the
        // length. The extra line lands after audit_retention_days, the last LOGGING default; an
        // empty extra changes nothing.
        expected.insert(expected.find(logging_end) + logging_end.size(), c.logging_extra);
        EXPECT_EQ(workdir_->read("config.ini"), expected);

        const auto& outcome = config.read_outcome();
        EXPECT_EQ(outcome.state, ConfigReadOutcome::State::unreadable);
        EXPECT_FALSE(outcome.error.empty());
        EXPECT_EQ(outcome.recovered, c.recovered);
        EXPECT_EQ(outcome.password_lost, c.password_lost);
        EXPECT_EQ(outcome.kept_as, "config.ini.unreadable");
    }
}

TEST_F(ConfigTest, DeferredReadWritesNothingUntilAsked) {
    {
        ConfigManager config("config.ini", ConfigWrites::deferred);
        EXPECT_EQ(config.read_outcome().state, ConfigReadOutcome::State::absent);
        EXPECT_TRUE(config.has_pending_write());
        EXPECT_EQ(config.get_database_path(), "velmora.db");
        // The defaults are already in memory and readable, yet the folder holds no file at all.
        EXPECT_TRUE(workdir_->snapshot().empty());
        EXPECT_TRUE(config.write_pending());
        EXPECT_EQ(workdir_->read("config.ini"), kDefaultFile);
    }
    const std::string broken = "[DATABASE]\ndatabase_path = a.db\ndatabase_path = b.db\n";
    workdir_->write("config.ini", broken);
    ConfigManager config("config.ini", ConfigWrites::deferred);
    // Recovery has already run in memory, with the later of the two lines winning.
    EXPECT_EQ(config.get_database_path(), "b.db");
    // The whole folder is compared, so this also shows that no .unreadable copy has been made yet.
    EXPECT_EQ(workdir_->snapshot(), (std::map<std::string, std::string>{{"config.ini", broken}}));
    // One call does both delayed steps: keeping the old text aside and writing the new file.
    EXPECT_TRUE(config.write_pending());
    EXPECT_EQ(workdir_->read("config.ini.unreadable"), broken);
    EXPECT_NE(workdir_->read("config.ini").find("database_path = b.db"), std::string::npos);
    EXPECT_FALSE(config.has_pending_write());
}

TEST_F(ConfigTest, FileAndItsUnreadableCopyAreForTheOwnerOnly) {
    const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto bits = [](const char* name) {
        // Only the Unix bits: Qt adds the *User flags for the current user.
        return QFile::permissions(name) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    };
    ConfigManager fresh;
    EXPECT_EQ(bits("config.ini"), owner_only);

    // A file others could read keeps that only until the next save.
    QFile::setPermissions("config.ini", owner_only | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_TRUE(fresh.set_ui_theme("minty"));
    EXPECT_EQ(bits("config.ini"), owner_only);

    // The doubled key makes the file unreadable, and both the copy and the new file then carry
    // password text.
    workdir_->write("config.ini", "[LOGGING]\nlog_delete_password = 1\nlog_delete_password = 2\n");
    // Opened to group and others on purpose: the copy must not take over the permissions of its
    // source.
    QFile::setPermissions("config.ini", owner_only | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // A second manager is needed because the file is read at construction; fresh still holds its
    // earlier content.
    ConfigManager unreadable;
    EXPECT_EQ(bits("config.ini.unreadable"), owner_only);
    EXPECT_EQ(bits("config.ini"), owner_only);
}

TEST_F(ConfigTest, UnreadableFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    const std::string broken = "[DATABASE]\ndatabase_path = a.db\ndatabase_path = b.db\n";
    workdir_->write("config.ini", broken);
    QDir().mkdir("config.ini.unreadable");  // a folder in the way of the copy
    // The file inside keeps the folder from being removed as an empty one to make room for the
    // copy.
    workdir_->write("config.ini.unreadable/keep", "x");
    ConfigManager config;
    EXPECT_EQ(config.read_outcome().kept_as, "");
    // The setter reports false because saving is refused: with no copy kept, writing would destroy
    // the only record of the user's text.
    EXPECT_FALSE(config.enable_database_mode("b.db"));
    EXPECT_EQ(workdir_->read("config.ini"), broken);
    EXPECT_EQ(config.get_database_path(), "b.db");  // memory holds what was recovered
}

TEST_F(ConfigTest, SettersKeepPlacesAndAppendNewKeys) {
    ConfigManager config;
    // "Theme" finds the existing theme key, so the value changes in its place and no second key
    // appears.
    config.set("UI", "Theme", "cyborg");
    config.set("UI", "new_key", "v");
    config.set("NEW", "k", "1");
    ASSERT_TRUE(config.save_config());
    // A new manager reads from disk, so the values below have been through a save and a load.
    ConfigManager again;
    EXPECT_EQ(again.get_ui_theme(), "cyborg");
    EXPECT_EQ(again.content().back().first, "NEW");
    // Index 7 is UI, the eighth section of the default file; a new key goes to the end of its
    // section.
    EXPECT_EQ(again.content()[7].second.back().first, "new_key");

    // Sharing the folder also switches the network on, as the checks below show.
    EXPECT_TRUE(again.enable_share_folder_mode("/share/velmora.db"));
    EXPECT_TRUE(again.is_share_folder_mode());
    EXPECT_TRUE(again.is_network_enabled());
    EXPECT_EQ(again.get_database_path(), "/share/velmora.db");
    EXPECT_TRUE(again.set_ui_theme("minty"));
    EXPECT_EQ(ConfigManager().get_ui_theme(), "minty");
}

TEST_F(ConfigTest, FailedWriteIsReported) {
    // A missing folder does not make the constructor throw; the failure shows in the result of
    // each save.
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
