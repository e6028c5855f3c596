// Bringing a backup back: from the local folder "data_backup" or from a ZIP
// archive. A backup is opened and checked whole before anything live is
// touched; one that fails the check leaves the data exactly as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "system/backup.h"

namespace vlx::system::restore {

inline constexpr std::string_view TEMP_RESTORE = "temp_restore";
// No backup of this program comes near this; an archive that would unpack
// to more is refused before anything is written.
inline constexpr std::uint64_t MAX_RESTORE_BYTES = 4ULL * 1024 * 1024 * 1024;

// Whether the file is a database that passes SQLite's integrity check.
std::optional<Failure> check_database_copy(const QString& path);

struct ZipMember {
    std::uint64_t index = 0;
    QString name;  // as stored, with "/" between folders
    bool is_folder = false;
    std::uint64_t size = 0;
};
struct ZipCheck {
    bool ok = false;
    std::vector<ZipMember> members;
    Failure failure;
};
// Opens the archive and checks every member: no absolute name, no ".."
// part, nothing that resolves outside the extraction folder, no link, and a
// sane total size.
ZipCheck check_zip(const QString& zip_path, std::uint64_t max_bytes = MAX_RESTORE_BYTES);

// Puts the checked database copy in place of the live database `target`:
// through SQLite's backup API into the file (so open connections and the
// journal stay right), or, when that cannot be done, as a file with its
// "-wal" and "-shm" removed.
bool replace_live_database(const QString& copy, const QString& target, std::string& error);

struct Hooks {
    // Empties the stored tables (the deletion's obrisi_podatke_iz_baze).
    std::function<void()> empty_tables;
    // Creates the store's missing tables after the database was replaced.
    std::function<void()> ensure_store_tables;
};

struct Result {
    bool ok = false;
    int count = 0;  // data-set files brought back
    Failure failure;
};

// The newest database copy directly in `backup_dir` put in place of the
// configured database; false with a status line when it could not be.
bool restore_baze_podataka(const QString& backup_dir, const backup::Context& ctx, std::string& error);
// The same over the whole tree under `temp_dir`.
bool restore_baze_podataka_iz_zip(const QString& temp_dir, const backup::Context& ctx, std::string& error);

// The restore from "data_backup" after the user confirmed it.
Result restore_iz_backup(const backup::Context& ctx, const Hooks& hooks);
// The restore from a ZIP archive after the user confirmed it. Only the
// files of the restore list reach the working folder.
Result restore_iz_fajla(const QString& zip_path, const backup::Context& ctx, const Hooks& hooks);

}  // namespace vlx::system::restore
