// The shared-folder database: checking a path before it is recorded in
// "config.ini", the configuration summary, and the connection test.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "system/backup_env.h"

namespace vlx::system::multiuser {

// The path offered in the setup dialog.
inline constexpr std::string_view PRESET_NETWORK_PATH = "\\\\COMPUTER-NAME\\VelmoraShared\\velmora.db";

// The setup dialog's instructions: access for the workstations' own users
// only, and the program installed on each workstation.
std::string sharing_instructions();

// A path is fit to record when its folder exists and a database can be
// opened there, or created (the trial file is removed again).
std::optional<Failure> check_shared_path(const QString& path);

struct Applied {
    bool ok = false;
    QString path;  // trimmed, as recorded
    Failure failure;
};
// Checks the trimmed path and records it through enable_share_folder_mode;
// a path refused by the check or a config.ini that could not be written is
// a failure. An empty path is neither (ok false, failure empty key and text).
Applied apply_network_path(const QString& path);

struct Summary {
    bool ok = false;
    std::vector<std::pair<std::string, std::string>> rows;
    Failure failure;
};
Summary config_summary();

struct ConnectionTest {
    enum class Ishod { not_migrated, connected, no_connection, failed };
    Ishod ishod = Ishod::failed;
    int table_count = 0;
    std::string error;
};
// Tests the database file the program opened at start-up.
ConnectionTest test_database_connection();

}  // namespace vlx::system::multiuser
