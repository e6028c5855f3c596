// Restores from "data_backup" and from ZIP archives. The order is always:
// find and check the database copy (and the whole archive), then, on one
// connection with the copy attached read-only, replace the live rows inside
// one write transaction. A refused backup has changed nothing, and a restore
// that stops anywhere leaves either the old rows or the new ones. A live
// file too damaged for that is replaced whole by the checked copy.
#include "system/restore_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "core/config_manager.h"
#include "core/database_check.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"
#include "system/reset_data.h"

using namespace vlx::core;

namespace vlx::system::restore {
namespace detail {

bool begin_write(SQLite::Database& db, const Options& options, const backup::Context& ctx,
                 const char* begin) {
    const auto step = std::max(options.lock_step, std::chrono::milliseconds(1));
    std::chrono::milliseconds waited{0};
    db.setBusyTimeout(0);
    for (;;) {
        const int rc = sqlite3_exec(db.getHandle(), begin, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) throw SQLite::Exception(db.getHandle(), rc);
        if (waited >= options.lock_limit) return false;
        if (waited.count() == 0) ctx.log("[WARNING] " + lookup_text("database_busy_waiting", "The database is in use on another workstation, waiting..."));
        const auto pause = std::min(step, options.lock_limit - waited);
        if (options.pause)
            options.pause(pause);
        else
            std::this_thread::sleep_for(pause);
        waited += pause;
    }
}

}  // namespace detail

namespace {

using namespace detail;

constexpr std::string_view COPY_SCHEMA = "backup_copy";
// The page cache of the restore's connection, in KiB.
constexpr int RESTORE_CACHE_KIB = 256 * 1024;

bool in_restore_list(const QString& file_name) {
    for (std::size_t i = 0; i < backup::RESTORE_FILES; ++i)
        if (file_name == to_qstring(backup::backup_list()[i])) return true;
    return false;
}

std::set<std::string> tables_in(SQLite::Database& db, std::string_view schema) {
    std::set<std::string> names;
    SQLite::Statement list(db, "SELECT name FROM " + std::string(schema) + ".sqlite_master WHERE type = 'table'");
    while (list.executeStep()) names.insert(list.getColumn(0).getString());
    return names;
}

std::string joined(std::string_view schema, std::string_view table) {
    return std::string(schema) + "." + ident(table);
}

// Where the rows are in within their part of a restore's progress: the
// commit writes them to the file after that.
constexpr std::size_t ROWS_IN = 800;
constexpr std::size_t ROWS_UNITS = 1000;

// Inside the write transaction on `db`, with the copy attached: every live
// row deleted, the copy's rows put in, every set's counter raised, and the
// commit (`committing` raised before it). Gives the rows put in.
std::size_t put_rows_back(SQLite::Database& db, const Options& options, std::atomic<bool>& committing) {
    std::size_t rows_in = 0;
    rows::create_tables_in_transaction(db);
    const auto in_copy = tables_in(db, COPY_SCHEMA);
    const bool copy_has_audit_log = in_copy.count(std::string(AUDIT_LOG)) > 0;
    if (copy_has_audit_log) db.exec("CREATE TABLE IF NOT EXISTS main." + std::string(*reset_data::reset_layout_of(AUDIT_LOG)));
    const bool live_has_audit_log = tables_in(db, "main").count(std::string(AUDIT_LOG)) > 0;

    for (const auto table : DATA_SET_TABLES) db.exec("DELETE FROM " + joined("main", table));
    if (live_has_audit_log) db.exec("DELETE FROM " + joined("main", AUDIT_LOG));
    if (options.after_delete) options.after_delete();

    // The store's own columns; extra columns of an upgraded table carry
    // nothing the store reads and stay empty.
    for (const auto table : DATA_SET_TABLES) {
        if (!in_copy.count(std::string(table))) continue;
        rows_in += static_cast<std::size_t>(
                db.exec("INSERT INTO " + joined("main", table) +
                        " (id, json, created_at, updated_at) SELECT id, json, coalesce(created_at, CURRENT_TIMESTAMP),"
                        " coalesce(updated_at, CURRENT_TIMESTAMP) FROM " +
                        joined(COPY_SCHEMA, table) + " ORDER BY id"));
    }
    if (copy_has_audit_log) {
        std::string columns;
        for (const auto column : AUDIT_LOG_COLUMNS) columns += (columns.empty() ? "" : ", ") + std::string(column);
        db.exec("INSERT INTO " + joined("main", AUDIT_LOG) + " (" + columns + ") SELECT " + columns + " FROM " +
                joined(COPY_SCHEMA, AUDIT_LOG) + " ORDER BY id");
    }
    // The rows came back with their own ids: every set's counter goes
    // above both the live one and the copy's, so every workstation's
    // next refresh reads the restored sets.
    const bool copy_has_counters = in_copy.count(std::string(SET_WRITES_TABLE)) > 0;
    for (const auto table : DATA_SET_TABLES) {
        const std::int64_t live = rows::read_writes(db, table, "main");
        const std::int64_t copied = copy_has_counters ? rows::read_writes(db, table, COPY_SCHEMA) : 0;
        rows::raise_writes_above(db, table, std::max(live, copied));
    }
    committing = true;
    db.exec("COMMIT");
    return rows_in;
}

// Replaces every live row with the rows of the checked copy at `copy`, in
// one write transaction on one connection. Table names come from our own
// lists, never from the copy. Gives the rows put in. Throws Refused when
// the lock is not had. `progress` hears the pages read of the live file
// (whose rows go) and the copy, then the commit.
std::size_t copy_rows_back(const QString& copy, const Options& options, const backup::Context& ctx,
                           const core::Progress& progress) {
    const std::string live_path = get_config().get_database_path();
    int flags = SQLite::OPEN_READWRITE | SQLite::OPEN_URI;
    // A shared database that is not there is an unmounted share, never a
    // place to start new books.
    if (!get_config().is_share_folder_mode()) flags |= SQLite::OPEN_CREATE;
    SQLite::Database db(live_path, flags, 0);
    {
        SQLite::Statement attach(db, "ATTACH DATABASE ? AS " + std::string(COPY_SCHEMA));
        attach.bind(1, read_only_uri(copy));
        attach.exec();
    }
    // Every row of the books changes in this one transaction: with the
    // default page cache its pages would spill to the file and be written
    // again before the commit.
    db.exec("PRAGMA cache_size = -" + std::to_string(RESTORE_CACHE_KIB));
    if (!begin_write(db, options, ctx)) throw Refused{in_use()};
    db.setBusyTimeout(STORE_BUSY_TIMEOUT_MS);
    // The statements run beside, on a thread of their own: the deletion of a
    // large table is one step of SQLite's that tells nothing on its way, and
    // so is the commit that writes every page. There they count the pages
    // read; this thread tells the count meanwhile, and nothing else uses the
    // connection until they end.
    const std::size_t pages = backup::database_pages(to_qstring(live_path)) + backup::database_pages(copy);
    std::atomic<std::size_t> pages_read{0};
    std::atomic<bool> committing{false};
    std::size_t rows_in = 0;
    try {
        const backup::PagesRead counted(db.getHandle(), pages, [&pages_read](std::size_t done, std::size_t) {
            pages_read = done;
            return true;
        });
        core::report_progress(progress, 0, ROWS_UNITS);
        rows_in = core::run_telling([&] { return put_rows_back(db, options, committing); }, [&] {
            core::report_progress(progress, committing ? ROWS_IN : ROWS_IN * pages_read / pages, ROWS_UNITS);
        });
        core::drop_set_marks();
    } catch (...) {
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    core::report_progress(progress, ROWS_UNITS, ROWS_UNITS);
    return rows_in;
}

struct Restored {
    QString name;          // the copy brought back
    std::size_t rows = 0;  // its records
    QStringList skipped;   // newer copies that failed the check
    QString kept_damaged;  // where the damaged live file was kept, when it was
};

// The newest copy in `dir` that passes the check, brought back. From the
// local folder an older copy stands in for a damaged newer one; an archive
// is restored as it was made or not at all.
Restored restore_database(const QString& dir, bool from_zip, const backup::Context& ctx, const Options& options) {
    // The check up to CHECK_END, then the rows put back; an archive was
    // unpacked before (up to UNPACK_END).
    const std::size_t start = from_zip ? UNPACK_END : 0;
    const auto check_progress = backup::progress_part(ctx.progress, start, CHECK_END);
    const auto copy_progress = backup::progress_part(ctx.progress, CHECK_END, backup::PROGRESS_UNITS);
    std::vector<QString> copies = backup::database_copies(dir, from_zip);
    if (copies.empty()) {
        ctx.log("[WARNING] " + (from_zip ? lookup_text("no_database_backup_in_zip", "No database backup in the ZIP")
                                          : lookup_text("no_database_backup", "No database backup")));
        throw Refused{no_copy_failure()};
    }
    if (from_zip) copies.resize(1);
    // Whether the live file is damaged decides how the copy goes in; its
    // check reads the whole live file, beside the check of the copy.
    auto live_damaged = std::async(std::launch::async, [live = to_qstring(get_config().get_database_path())] {
        return live_database_damaged(live);
    });
    std::optional<Failure> first_failure;
    Restored restored;
    for (const QString& path : copies) {
        const QString name = QFileInfo(path).fileName();
        const ReadableCopy readable(path);
        std::size_t documents = 0;
        const auto failure = readable.error.is_null() ? check_readable(readable.path(), name, check_progress, &documents)
                                                      : corrupt(name, readable.error);
        if (failure) {
            ctx.log("[WARNING] " + failure->text());
            // An older copy would bring back less than that newer version
            // wrote, without a word of it: nothing is restored.
            if (failure->key == NEWER_FORMAT_KEY) throw Refused{*failure};
            if (!first_failure) first_failure = failure;
            restored.skipped << name;
            continue;
        }
        const std::string error_line =
            "[ERROR] " +
            (from_zip ? lookup_text("database_restore_error_zip", "Error restoring the database from the ZIP")
                      : lookup_text("database_restore_error", "Error restoring the database")) +
            ": ";
        try {
            // The live file's check may still run.
            while (live_damaged.wait_for(core::STILL_RUNNING_EVERY) != std::future_status::ready)
                core::report_progress(copy_progress, 0, 1);
            if (live_damaged.get()) {
                restored.kept_damaged = replace_damaged_database(readable.path(), options, ctx);
                restored.rows = documents;
            } else {
                restored.rows = copy_rows_back(readable.path(), options, ctx, copy_progress);
            }
        } catch (const Refused& refused) {
            ctx.log(error_line + refused.failure.text());
            throw;
        } catch (const std::exception& e) {
            ctx.log(error_line + e.what());
            throw Refused{replace_failed(e.what())};
        }
        ctx.log("🗄️ " +
                (from_zip ? lookup_text("database_restore_from_zip", "Database restore from the ZIP")
                          : lookup_text("database_restore", "Database restore")) +
                ": " + to_std_string(name));
        restored.name = name;
        return restored;
    }
    throw Refused{*first_failure};
}

bool restore_database_reporting(const QString& dir, bool from_zip, const backup::Context& ctx, const Options& options,
                                std::string& error) {
    try {
        restore_database(dir, from_zip, ctx, options);
        return true;
    } catch (const Refused& refused) {
        error = refused.failure.text();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

}  // namespace

std::optional<std::string> remove_leftover_temp_restore(FileOps& fs) {
    const QString temp = to_qstring(TEMP_RESTORE);
    if (!QFileInfo::exists(temp) && !QFileInfo(temp).isSymLink()) return std::nullopt;
    QString error;
    if (fs.remove_tree(temp, error)) return std::nullopt;
    return to_std_string(error);
}

std::optional<QString> stale_before_restore_copy(const QString& db_path) {
    const QString kept = db_path + QStringLiteral(".before-restore");
    if (QFileInfo::exists(kept)) return kept;
    return std::nullopt;
}

bool restore_baze_podataka(const QString& backup_dir, const backup::Context& ctx, const Options& options,
                           std::string& error) {
    return restore_database_reporting(backup_dir, false, ctx, options, error);
}

bool restore_baze_podataka_iz_zip(const QString& temp_dir, const backup::Context& ctx, const Options& options,
                                  std::string& error) {
    return restore_database_reporting(temp_dir, true, ctx, options, error);
}

Result restore_iz_backup(const backup::Context& ctx, const Options& options) {
    Result result;
    try {
        ctx.log("[REFRESH] " + lookup_text("starting_restore", "Starting the restore from the backup..."));
        const QString dir = to_qstring(backup::BACKUP_DIR);
        const Restored restored = restore_database(dir, false, ctx, options);
        result.restored_copy = restored.name;
        result.rows = restored.rows;
        result.kept_damaged = restored.kept_damaged;
        if (!restored.skipped.isEmpty())
            result.note = Failure{"restore_skipped_newer",
                                  Json{{"restored", to_std_string(restored.name)},
                                       {"skipped", to_std_string(restored.skipped.join(QStringLiteral(", ")))}},
                                  "Restored from {restored}; newer copies that failed the check were skipped: {skipped}"};

        for (std::size_t i = 0; i < backup::RESTORE_FILES; ++i) {
            const QString name = to_qstring(backup::backup_list()[i]);
            const QString source = QDir(dir).filePath(name);
            if (!QFileInfo(source).isFile()) {
                ctx.log("[WARNING] " + lookup_text("backup_file_missing", "Backup file does not exist") + ": " + to_std_string(name));
                continue;
            }
            QString error;
            if (!ctx.fs->copy_file(source, name, error)) throw Refused{file_not_restored(name, error)};
            ++result.count;
            ctx.log("[OK] " + lookup_text("file_restored", "Restored") + ": " + to_std_string(name));
        }
        ctx.log("[OK] " + fail("restore_finished_files", "Restore finished! {count} files", Json{{"count", result.count}}).text());
        result.ok = true;
    } catch (const Refused& refused) {
        result.failure = refused.failure;
    } catch (const std::exception& e) {
        result.failure = system_error(e.what());
    }
    if (!result.ok)
        ctx.log("[ERROR] " + lookup_text("greska_pri_restore_u", "Error during restore") + ": " + result.failure.text());
    return result;
}

Result restore_iz_fajla(const QString& zip_path, const backup::Context& ctx, const Options& options) {
    Result result;
    const QString temp = to_qstring(TEMP_RESTORE);
    bool temp_made = false;
    try {
        ctx.log("[REFRESH] " + lookup_text("restore_from_zip_file", "Restore from the ZIP file") + ": " + to_std_string(zip_path));
        // The open database is no archive, and opening it here would drop
        // the window's locks on it.
        if (auto refusal = core::live_database_refusal(to_std_string(zip_path))) throw Refused{*refusal};
        const QString here = QDir::currentPath();
        const ZipCheck check =
            check_zip(zip_path, MAX_RESTORE_BYTES, options.free_space ? options.free_space(here) : detail::disk_free_space(here));
        if (!check.ok) throw Refused{check.failure};

        QString error;
        if (QFileInfo::exists(temp) && !ctx.fs->remove_tree(temp, error)) throw Refused{folder_not_removed(temp, error)};
        if (!QDir().mkpath(temp)) throw Refused{folder_not_created(temp)};
        temp_made = true;

        if (auto unpack_failure = detail::unpack(zip_path, check.members, QDir(temp).absolutePath(),
                                                 backup::progress_part(ctx.progress, 0, UNPACK_END)))
            throw Refused{*unpack_failure};

        // Only the data sets of the restore list; "users.json",
        // "backup_settings.json" and anything else stay out.
        QStringList files;
        QDirIterator it(temp, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (in_restore_list(QFileInfo(path).fileName())) files << path;
        }
        files.sort();
        for (const QString& path : files)
            if (auto failure = check_data_file(path)) throw Refused{*failure};

        const Restored restored = restore_database(temp, true, ctx, options);
        result.restored_copy = restored.name;
        result.rows = restored.rows;
        result.kept_damaged = restored.kept_damaged;

        for (const QString& path : files) {
            const QString name = QFileInfo(path).fileName();
            QString copy_error;
            if (!ctx.fs->copy_file(path, name, copy_error)) throw Refused{file_not_restored(name, copy_error)};
            ++result.count;
            ctx.log("[OK] " + lookup_text("file_restored", "Restored") + ": " + to_std_string(name));
        }
        ctx.fs->remove_tree(temp, error);
        ctx.log("[OK] " +
                fail("restore_zip_finished_files", "Restore from the ZIP finished! {count} files", Json{{"count", result.count}})
                        .text());
        result.ok = true;
    } catch (const Refused& refused) {
        result.failure = refused.failure;
    } catch (const std::exception& e) {
        result.failure = system_error(e.what());
    }
    if (!result.ok) {
        if (temp_made) {
            QString ignored;
            ctx.fs->remove_tree(temp, ignored);
        }
        ctx.log("[ERROR] " + lookup_text("greska_pri_restore_u_iz_zip", "Error during restore from ZIP") + ": " +
                result.failure.text());
    }
    return result;
}

}  // namespace vlx::system::restore
