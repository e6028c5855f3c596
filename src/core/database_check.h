// Whether the database file and the folders start-up writes in can be used,
// asked before anything is written, so that a start that must be refused
// leaves every file as it was.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "core/json.h"
#include "core/result.h"

namespace vlx::core {

// Why a file or folder cannot be used: a translation key, its parameters
// ({path}, {folder}, {reason}, {free}) and the English text behind the key.
using FileProblem = Failure;

// Less free space than this on a disk start-up writes to counts as full: a
// save needs room for its journal and its pages.
inline constexpr std::int64_t MIN_FREE_BYTES = 1024 * 1024;

// How the checks see the disks; an empty function asks the file system.
struct DiskProbe {
    // Free bytes on the disk holding `folder`; negative when unknown.
    std::function<std::int64_t(const QString& folder)> free_bytes;
};

// A folder start-up writes in (the working folder, for config.ini): it must
// exist, take a new file and have room. A probe file is made and removed.
std::optional<FileProblem> check_writable_folder(const QString& folder, const DiskProbe& probe = {});

enum class DatabaseFileState {
    usable,   // there, a database, and it takes a write lock
    missing,  // its folder is fine but the file is not there
    refused,  // see the problem
};

struct DatabaseFileCheck {
    DatabaseFileState state = DatabaseFileState::usable;
    std::optional<FileProblem> problem;  // when refused
};

// The database file at `path`: its folder reached, writable and with room;
// the file, when there, a database of a format this version knows
// (STORE_FORMAT or older) that we may write. A read-only file opens
// read-write without an error and even takes BEGIN IMMEDIATE, so the
// connection is asked whether it writes, and then a write lock is taken and
// rolled back (another workstation holding it past the busy timeout).
// Never creates or changes the file.
DatabaseFileCheck check_database_file(const std::string& path, const DiskProbe& probe = {});

// The refusal of a database file that a newer version wrote, in a format
// (`found`) this version does not know; `path` as shown. Key
// `database_newer_format`.
FileProblem newer_format_problem(const std::string& path, int found);
// The refusal of a database file another program or workstation holds
// locked; `reason` is the database's own words. Key `database_in_use`.
FileProblem database_in_use_problem(const std::string& path, const std::string& reason);

// Why the store could not be opened on the file at `path` (as shown), from
// what its opening threw: a newer format (NewerFormatError), a lock another
// workstation held past the busy timeout (database_in_use), else
// CANNOT_BE_OPENED_KEY with the reason.
inline constexpr std::string_view CANNOT_BE_OPENED_KEY = "database_cannot_be_opened";
FileProblem store_open_problem(const std::string& path, const std::exception& e);

// Makes a new database file at `path` holding the store's tables; nothing
// when done. A file this call made is removed again when it fails.
std::optional<FileProblem> create_database_file(const std::string& path);

// Whether `path` names the database the store has open (open_store_path();
// none before the store is built) or one of its "-wal", "-shm" and
// "-journal" files: the same name, or the same file under another name (a
// link, another spelling). Asked through stat alone: opening and closing
// any descriptor of the file would drop every lock the window's connection
// holds on it.
bool names_live_database(const std::string& path);

// The refusal of a file the user chose to read or write that is the open
// database or one of its journal files (`live_database_chosen` {file});
// nothing for any other file. Such a file is only ever read and written
// through the store's own connection.
std::optional<FileProblem> live_database_refusal(const std::string& path);

}  // namespace vlx::core
