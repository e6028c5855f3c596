// Shared-folder setup. A path is tried before it is recorded: a mistyped
// share would otherwise only show itself at the next start, when the store
// has no file to open.
#include "system/multiuser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "core/config_manager.h"
#include "core/text_lookup.h"
#include "core/utils_database.h"

using namespace vlx::core;

namespace vlx::system::multiuser {

// Tries out a database path, records it in the configuration, and reports on the configuration and
// the open database. Setup runs through apply_network_path, which trims the path, has
// check_shared_path try it on disk, and writes the configuration only when no refusal comes back.
// Refusals travel as Failure values: a text key, the values for its placeholders and an English
// wording. The summary and the connection test stand apart from that path and turn exceptions into
// result fields.
std::string sharing_instructions() {
    return lookup_text("share_folder_instructions",
           "\nSETUP INSTRUCTIONS:\n\n"
           "1. CREATE SHARED FOLDER:\n"
           "   • Create folder: C:\\VelmoraShared (on main computer)\n"
           "   • Right-click → Properties → Sharing → Advanced Sharing\n"
           "   • Check \"Share this folder\"\n"
           "   • Permissions: add only the user accounts of the workstations\n"
           "     that use the program (not Everyone) and give them Change\n\n"
           "2. UPDATE DATABASE PATH:\n"
           "   • For network access: \\\\COMPUTER-NAME\\VelmoraShared\\velmora.db\n"
           "   • For local access: C:\\VelmoraShared\\velmora.db\n\n"
           "3. INSTALL APPLICATION:\n"
           "   • Install the program on each workstation\n"
           "   • Do not run the program from the shared folder; only the database lives there\n\n"
           "4. TEST CONNECTION:\n"
           "   • Use \"Test Connection\" button to verify setup\n"
           "            ");
}

// An empty optional means the path passed. The cheap file-system checks come first so that common
// mistakes get their own message instead of a general SQLite error.
std::optional<Failure> check_shared_path(const QString& path) {
    const Json param{{"path", path.toStdString()}};
    const QFileInfo info(path);
#ifndef Q_OS_WIN
    // A Windows share name means nothing here; it must not become a file
    // with backslashes in its name in the working folder.
    if (path.contains(QLatin1Char('\\')))
        return Failure{"shared_path_folder_missing", param, "The folder of {path} does not exist or cannot be reached"};
#endif
    if (info.isDir())
        return Failure{"shared_path_is_folder", param, "{path} is a folder; give the path of the database file"};
    // For C:\VelmoraShared\velmora.db this looks for C:\VelmoraShared; a relative path is resolved
    // against the working folder.
    if (!info.absoluteDir().exists())
        return Failure{"shared_path_folder_missing", param, "The folder of {path} does not exist or cannot be reached"};
    // Must be read before the open below, since OPEN_CREATE can make the file; both removals rely
    // on it to spare a database that was already there.
    const bool existed = info.exists();
    try {
        {
            // Waits up to 5000 ms on a lock held by another user. The inner block closes the
            // database before the file is removed, because Windows does not delete a file that
            // SQLite still holds open.
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5000);
            // Reading the schema proves the file is a database we can use.
            SQLite::Statement probe(db, "SELECT count(*) FROM sqlite_master");
            probe.executeStep();
            // SQLite puts off writing a new file until something is stored, so this write shows
            // that the folder accepts data. An existing database is only read.
            if (!existed) db.exec("PRAGMA user_version = 0");
        }
        if (!existed) QFile::remove(path);
    } catch (const std::exception& e) {
        // A failed trial may already have left a file behind.
        if (!existed) QFile::remove(path);
        Json params = param;
        params["e"] = e.what();
        return Failure{"shared_path_cannot_open", params, "No database can be opened or created at {path}: {e}"};
    }
    return std::nullopt;
}

Applied apply_network_path(const QString& path) {
    Applied result;
    result.path = path.trimmed();
    // Input of spaces alone also ends here, before any disk access.
    if (result.path.isEmpty()) return result;
    if (auto refusal = check_shared_path(result.path)) {
        result.failure = *refusal;
        return result;
    }
    if (!get_config().enable_share_folder_mode(result.path.toStdString())) {
        result.failure = Failure{"config_nije_sacuvan", Json::object(),
                                 "config.ini could not be written; the path was not recorded"};
        return result;
    }
    result.ok = true;
    return result;
}

Summary config_summary() {
    Summary result;
    try {
        // If this throws, rows stays empty and ok stays false.
        result.rows = get_config().get_config_summary();
        result.ok = true;
    } catch (const std::exception& e) {
        result.failure = Failure{"config_summary_not_read", Json{{"e", e.what()}}, "The configuration could not be read: {e}"};
    }
    return result;
}

ConnectionTest test_database_connection() {
    ConnectionTest result;
    try {
        if (!utils_database::is_database_migrated()) {
            result.ishod = ConnectionTest::Ishod::not_migrated;
            return result;
        }
        auto connection = utils_database::get_database_connection();
        if (!connection) {
            result.ishod = ConnectionTest::Ishod::no_connection;
            return result;
        }
        SQLite::Statement count(*connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
        count.executeStep();
        // An aggregate query yields one row even when nothing matches, so a database without
        // tables gives 0 and still counts as connected.
        result.table_count = count.getColumn(0).getInt();
        result.ishod = ConnectionTest::Ishod::connected;
    } catch (const std::exception& e) {
        result.ishod = ConnectionTest::Ishod::failed;
        result.error = e.what();
    }
    return result;
}

}  // namespace vlx::system::multiuser
