// Backups of the data: the local backup folder "data_backup", the ZIP archive
// in a folder of the user's choice, what the last backup holds, and the size
// text. Every step reports through the page's status log; the page shows the
// closing message box from the result.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/data_sets.h"
#include "core/progress.h"
#include "system/backup_env.h"

struct sqlite3;

namespace vlx::system::backup {

inline constexpr std::string_view BACKUP_DIR = "data_backup";
inline constexpr std::string_view BACKUP_INFO_FILE = "backup_info.json";
inline constexpr std::string_view DB_COPY_PREFIX = "tarvid_pro_backup_";
inline constexpr std::string_view DB_COPY_SUFFIX = ".db";
inline constexpr std::string_view FOLDER_BACKUP_PREFIX = "velmora_backup_";
// The scale on which a backup or a restore reports its progress.
inline constexpr std::size_t PROGRESS_UNITS = 1000;
// The deflate level of a backup archive (plain deflate, which every unzip
// reads). On a database copy of a few years of data, level 3 takes about
// 0.6 of the default level's time for an archive about a tenth larger;
// level 1 is no faster and grows it twice as much.
inline constexpr int ZIP_DEFLATE_LEVEL = 3;

// The data-set files of the older file form that backups carry beside the
// database copy ("cenovnik.json", ...), in the registry's order. The local
// backup takes all of them, the folder backup the first FOLDER_BACKUP_FILES,
// a restore brings back the first RESTORE_FILES.
inline constexpr std::size_t FOLDER_BACKUP_FILES = core::FOLDER_BACKUP_SETS;
inline constexpr std::size_t RESTORE_FILES = core::RESTORE_SETS;
const std::array<std::string, core::BACKUP_SETS.size()>& backup_list();

// "1023 B", "1.0 KB", "1024.0 KB", "1.0 MB", ... (no unit above MB).
std::string size_text(std::uint64_t bytes);
// Total bytes of every file under `dir`; 0 for a folder that does not exist,
// nothing when a file cannot be measured.
std::optional<std::uint64_t> folder_size(const QString& dir);
// size_text of the folder tree, or "N/A".
std::string izracunaj_velicinu_backup(const QString& dir);

struct Context {
    StatusSink status;
    const Clock* clock = &system_clock();
    FileOps* fs = &real_file_ops();
    // Told how far a backup or a restore has got, on a scale of
    // PROGRESS_UNITS; a false answer stops a backup to ZIP, which then leaves
    // nothing behind. The other operations go on to their end.
    core::Progress progress;

    void log(const std::string& line) const {
        if (status) status(line);
    }
};

// While one lives, long statements on `db` tell `progress` how far they
// have got: the pages read from the file (its attached files included)
// since it was made, of the `pages` they are expected to read, each few
// hundred pages, and at least every STILL_RUNNING_EVERY while the pages come
// from the cache. A false answer interrupts the statement running
// (SQLITE_INTERRUPT) and marks it stopped.
class PagesRead {
public:
    PagesRead(sqlite3* db, std::size_t pages, core::Progress progress);
    ~PagesRead();
    PagesRead(const PagesRead&) = delete;
    PagesRead& operator=(const PagesRead&) = delete;
    bool stopped() const { return stopped_; }

private:
    static int tick(void* self);
    std::size_t read() const;

    sqlite3* db_;
    std::size_t pages_;
    core::Progress progress_;
    std::size_t misses_at_start_ = 0;
    std::size_t told_ = 0;
    std::chrono::steady_clock::time_point told_at_;
    bool stopped_ = false;
};

// Runs `work`, statements on `db` that tell nothing on their way (SQLite's
// check of every page is one step of its own, so is the deletion of a large
// table and a commit), on a thread of its own while this thread tells
// `progress` `done` of `total` every STILL_RUNNING_EVERY. A false answer
// interrupts them (SQLITE_INTERRUPT, which `work` then throws). Throws what
// `work` threw. Nothing else may use `db` meanwhile.
void run_statements_beside(sqlite3* db, const core::Progress& progress, std::size_t done, std::size_t total,
                           const std::function<void()>& work);

// Pages of a database file, from its size (4 KB pages); at least 1.
std::size_t database_pages(const QString& path);

// Copies the SQLite file at `source` into `target` through SQLite's online
// backup API, so the copy is consistent while another connection writes.
// The copy is left in rollback-journal mode and appears under its name only
// once it passes SQLite's quick check; a copy that fails it is removed and
// `damaged` set, since the pages came from the live file as they are.
// `progress` hears the pages copied and then the pages the check read,
// of twice the file's pages; a false answer stops the copy, which then
// leaves no file. `error` is why not: the system's own words, or a keyed
// field (core::keyed_field) worded where it is shown.
bool copy_database(const QString& source, const QString& target, Json& error, bool* damaged = nullptr,
                   const core::Progress& progress = {});

struct DatabaseCopy {
    enum class Ishod { copied, no_database, failed, damaged, canceled };
    Ishod ishod = Ishod::no_database;
    QString file;  // the copy's path when copied
    Json error;    // why, when failed, as copy_database gives it
};
// Writes one copy of the configured database into `backup_dir` as
// "tarvid_pro_backup_" + stamp + ".db"; a second copy within the same second
// gets "_1", "_2", ... after the stamp instead of replacing the first.
DatabaseCopy backup_baze_podataka(const QString& backup_dir, const Context& ctx);

struct LocalBackup {
    bool ok = false;
    int broj_fajlova = 0;
    std::string velicina;
    Failure failure;  // when !ok
};
// The local backup into "data_backup". Succeeds only when the database copy
// did (or, outside database mode, when there is no database file to copy).
// Refused, it leaves "data_backup" as the last backup that succeeded left
// it: its own copies are removed, and the older copies and
// "backup_info.json" are replaced only once every piece is written. The
// refusal says so (`backup_nothing_kept` {e}), or names what could not be
// removed (`backup_leftovers_not_removed` {e, left}).
LocalBackup kreiraj_backup(const Context& ctx);

struct FolderBackup {
    bool ok = false;
    bool canceled = false;  // stopped through the progress; nothing of it is left
    QString zip_path;
    Failure failure;
};
// The ZIP archive "velmora_backup_" + stamp + ".zip" inside `folder` (a
// relative one inside the working folder), with the same rule for the
// database copy as the local backup. Stopped through
// ctx.progress, it removes what it wrote and reports `canceled`; refused
// (a full or vanished disk), it removes its working folder and any partial
// archive, with the refusals of the local backup.
FolderBackup backup_u_folder(const QString& folder, const Context& ctx);

// Writes every file under `folder` into a new ZIP at `zip_path` (deflate at
// ZIP_DEFLATE_LEVEL, top-level names relative to the folder, modification
// times kept). The archive takes its name only once complete; `progress`
// hears the share written of PROGRESS_UNITS, and a false answer stops the
// writing with no archive left (`canceled` set when given).
bool write_zip(const QString& folder, const QString& zip_path, std::string& error, const core::Progress& progress = {},
               bool* canceled = nullptr);

// A part of a whole's progress: the part's own count, from 0 to its total,
// told to `whole` as the units from `from` to `to` of PROGRESS_UNITS.
core::Progress progress_part(const core::Progress& whole, std::size_t from, std::size_t to);

struct InfoText {
    bool ok = false;
    bool no_backup_dir = false;
    std::string text;
    Failure failure;
};
// The text of the backup information box.
InfoText backup_info_text();

// The status refresh: creates "data_backup" when missing and lists what it
// holds. Failures become one status line.
void refresh_backup(const Context& ctx);

// The database copies directly in `dir` (or anywhere below it), newest
// first by name: a later stamp, then a higher same-second counter.
std::vector<QString> database_copies(const QString& dir, bool recursive);
std::optional<QString> newest_database_copy(const QString& dir, bool recursive);
bool is_database_copy_name(const QString& file_name);

}  // namespace vlx::system::backup
