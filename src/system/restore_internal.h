// What the files of the restore share: its refusals, the checks of a
// database copy, the write lock it waits for, the archive's unpacking and the
// replacement of a damaged live file. Only the restore's own files include it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "core/data_sets.h"
#include "core/progress.h"
#include "core/sql_names.h"
#include "core/text.h"
#include "system/restore.h"

namespace vlx::system::restore::detail {

using core::column_names;
using core::ident;
using core::to_std_string;

inline const std::string_view AUDIT_LOG = core::AUDIT_LOG_TABLE;
// The columns of the reset layout's `audit_log`, which a restore reads from
// a copy and writes back beside the store's tables.
inline constexpr std::array<std::string_view, 5> AUDIT_LOG_COLUMNS = {"id", "datum", "korisnik", "akcija", "detalji"};

// Where unpacking an archive and checking the copy end on the progress scale.
inline constexpr std::size_t UNPACK_END = 150;
inline constexpr std::size_t CHECK_END = 500;

// A backup the restore will not bring back, or a restore that could not
// be made; the live data is as it was. Also a data-set file that could not
// follow the database brought back.
struct Refused {
    Failure failure;
};

// The key of core::newer_format_problem: a copy a newer version wrote.
inline constexpr std::string_view NEWER_FORMAT_KEY = "database_newer_format";

inline Failure no_copy_failure() {
    return Failure{"backup_no_database_copy", Json::object(), "The backup holds no database copy; nothing was changed"};
}

inline Failure zip_slip() { return Failure{"zip_slip_detected", Json::object(), "Unsafe path in ZIP (zip slip detected)"}; }

// `why` is the system's own words, or a keyed field worded where the
// refusal is shown.
inline Failure corrupt(const QString& name, Json why) {
    return Failure{"backup_database_corrupt", Json{{"name", to_std_string(name)}, {"e", std::move(why)}},
                   "The database copy {name} fails the integrity check ({e}); nothing was changed"};
}

inline Failure not_ours(const QString& name, Json why) {
    return Failure{"backup_copy_not_ours", Json{{"name", to_std_string(name)}, {"e", std::move(why)}},
                   "The database copy {name} is not one of this program's ({e}); nothing was changed"};
}

inline Failure in_use() {
    return Failure{"restore_database_in_use", Json::object(),
                   "The database is in use on another workstation; nothing was changed"};
}

// A data-set file of the backup that could not take its place in the
// working folder.
inline Failure file_not_restored(const QString& name, const QString& why) {
    return Failure{"restore_file_not_copied", Json{{"name", to_std_string(name)}, {"e", to_std_string(why)}},
                   "The file {name} could not be brought back ({e})"};
}

inline Failure replace_failed(const std::string& why) {
    return Failure{"restore_database_failed", Json{{"e", why}}, "The database could not be replaced: {e}"};
}

// ---- checks of a database copy (restore_checks.cpp)

// A database copy as it can be read: the file itself, or for a copy in WAL
// mode (made by an older version) a temporary copy of it in rollback-journal
// mode, so the backup folder gains no journal files.
class ReadableCopy {
public:
    explicit ReadableCopy(const QString& path);
    const QString& path() const { return path_; }

    Json error;  // why the temporary copy could not be made, as corrupt() takes it; null when it was

private:
    QString path_;
    std::unique_ptr<QTemporaryDir> temp_;
};

// The checks of check_database_copy over a file that can be read as it is;
// `name` is the backup's own file name. `progress` hears the pages read of
// twice the file's (its check reads them all, the documents most again);
// `documents`, when given, is set to the stored documents it checked.
std::optional<Failure> check_readable(const QString& path, const QString& name, const core::Progress& progress = {},
                                      std::size_t* documents = nullptr);

// The copy as a read-only URI, so ATTACH can never write into it.
std::string read_only_uri(const QString& path);

// ---- the write lock (restore.cpp)

// BEGIN IMMEDIATE (or `begin`), tried until the wait reaches the limit.
// Each attempt returns at once; the waiting is the pause between attempts,
// so the page can keep its window alive while another workstation writes.
bool begin_write(SQLite::Database& db, const Options& options, const backup::Context& ctx,
                 const char* begin = "BEGIN IMMEDIATE");

// ---- the archive (restore_zip.cpp)

std::optional<std::uint64_t> disk_free_space(const QString& dir);
// Every member of a checked archive unpacked under `base`; why not, when
// not. `progress` hears the bytes unpacked of all the members declare.
std::optional<Failure> unpack(const QString& zip_path, const std::vector<ZipMember>& members, const QString& base,
                              const core::Progress& progress);

// ---- a damaged live file (restore_damaged.cpp)

// A live file that fails the quick check cannot have its rows deleted and
// put back. Under an exclusive lock on it (no other connection reads or
// writes the file meanwhile; refused as in use when one holds it past the
// wait) its bytes, with its write-ahead log, are kept aside; the checked
// copy is written beside it, checked again, and renamed over it, so the
// live name always stands for the old file or the whole copy. Gives the
// file the damaged bytes were kept in. Throws Refused.
QString replace_damaged_database(const QString& copy, const Options& options, const backup::Context& ctx);

}  // namespace vlx::system::restore::detail
