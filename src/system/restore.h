// Bringing a backup back: from the local folder "data_backup" or from a ZIP
// archive. A backup is opened and checked whole before anything live is
// touched, and its rows replace the live ones in one write transaction: a
// refused backup, or a restore that dies half-way, leaves the books as they
// were.
#pragma once

#include <chrono>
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
// How long a restore waits for another workstation's write lock, and the
// pause between two attempts.
inline constexpr std::chrono::milliseconds LOCK_WAIT_LIMIT{10000};
inline constexpr std::chrono::milliseconds LOCK_WAIT_STEP{100};

// "<db_path>.before-restore", when an earlier version left one beside the
// database: it may hold the only copy of the rows from before a restore that
// failed, so no restore removes it.
std::optional<QString> stale_before_restore_copy(const QString& db_path);

// Whether the live database file fails SQLite's quick check: then its rows
// cannot be deleted and put back, and a restore replaces the file's pages
// whole, keeping the damaged bytes aside as "<db_path>.damaged-<stamp>".
// False for a missing file, a sound one, or one that cannot be looked at.
bool live_database_damaged(const QString& db_path);

// Removes the TEMP_RESTORE folder that a restore stopped half-way (the
// program killed, the machine switched off) left in the working folder;
// nothing when there was none or it is gone, else why it stayed.
std::optional<std::string> remove_leftover_temp_restore(FileOps& fs = real_file_ops());

// Whether the file is a database copy of ours: written in a format this
// version knows (a newer one is refused as core::newer_format_problem,
// `database_newer_format`, naming the copy); it passes SQLite's quick
// check of every page; it holds only the store's tables, `audit_log`, SQLite's own tables
// and our "idx_" indexes, no trigger and no view; each store table has at
// least id, json, created_at and updated_at (`audit_log` the columns of the
// reset layout); every stored document reads as JSON. The failure names the
// first problem found.
std::optional<Failure> check_database_copy(const QString& path);

// Whether a data-set file taken from a backup reads as JSON of its set's
// shape: its list or its map, or null; the stock map may be the older list.
std::optional<Failure> check_data_file(const QString& path);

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
// declared total within `max_bytes` and, when known, within `free_bytes`.
ZipCheck check_zip(const QString& zip_path, std::uint64_t max_bytes = MAX_RESTORE_BYTES,
                   std::optional<std::uint64_t> free_bytes = std::nullopt);

struct Options {
    // The write lock is tried every `lock_step` until `lock_limit` has been
    // waited; `pause` waits between attempts (the page keeps its window
    // painted there), a plain sleep when not set.
    std::chrono::milliseconds lock_limit = LOCK_WAIT_LIMIT;
    std::chrono::milliseconds lock_step = LOCK_WAIT_STEP;
    std::function<void(std::chrono::milliseconds)> pause;
    // Free bytes on the disk that holds `dir`, nothing when unknown; the
    // disk's own figure when not set.
    std::function<std::optional<std::uint64_t>(const QString& dir)> free_space;
    // Runs inside the write transaction once the live rows are deleted and
    // before the copy's rows are in: where a test ends the process.
    std::function<void()> after_delete;
};

struct Result {
    bool ok = false;
    int count = 0;                // data-set files brought back
    QString restored_copy;        // file name of the database copy brought back
    std::size_t rows = 0;         // the records it brought back
    QString kept_damaged;         // where the damaged live file was kept, when it was
    std::optional<Failure> note;  // said with the success: newer copies that were skipped
    Failure failure;
};

// The newest database copy directly in `backup_dir` that passes the check
// brought back in place of the live rows; false with a status line and the
// reason when none could be. A copy a newer version wrote refuses the
// restore whole: no older copy stands in for it.
bool restore_baze_podataka(const QString& backup_dir, const backup::Context& ctx, const Options& options,
                           std::string& error);
// The newest copy anywhere under `temp_dir`, only that one.
bool restore_baze_podataka_iz_zip(const QString& temp_dir, const backup::Context& ctx, const Options& options,
                                  std::string& error);

// The restore from "data_backup" after the user confirmed it.
Result restore_iz_backup(const backup::Context& ctx, const Options& options = {});
// The restore from a ZIP archive after the user confirmed it. Only the
// files of the restore list reach the working folder.
Result restore_iz_fajla(const QString& zip_path, const backup::Context& ctx, const Options& options = {});

}  // namespace vlx::system::restore
