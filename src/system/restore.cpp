// Restores from "data_backup" and from ZIP archives. The order is always:
// find and check the database copy (and the whole archive), then, on one
// connection with the copy attached read-only, replace the live rows inside
// one write transaction. A refused backup has changed nothing, and a restore
// that stops anywhere leaves either the old rows or the new ones. A live
// file too damaged for that is replaced whole by the checked copy.
#include "system/restore.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <zip.h>

#include "core/config_manager.h"
#include "core/text.h"
#include "core/utils_storage.h"
#include "system/reset_data.h"

using namespace vlx::core;

namespace vlx::system::restore {
namespace {

constexpr std::uint32_t UNIX_FILE_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_SYMLINK = 0120000;
constexpr std::string_view AUDIT_LOG = core::AUDIT_LOG_TABLE;
// The columns every store table has, and those of the reset layout's
// `audit_log`: what a restore reads from a copy and writes back.
constexpr std::array<std::string_view, 4> STORE_COLUMNS = {"id", "json", "created_at", "updated_at"};
constexpr std::array<std::string_view, 5> AUDIT_LOG_COLUMNS = {"id", "datum", "korisnik", "akcija", "detalji"};
constexpr std::array<std::string_view, 2> WRITE_COUNTER_COLUMNS = {"name", "writes"};
constexpr std::string_view COPY_SCHEMA = "backup_copy";
// The page cache of the restore's connection, in KiB.
constexpr int RESTORE_CACHE_KIB = 256 * 1024;
// Documents checked between two progress reports.
constexpr std::size_t PROGRESS_ROWS = 500;
// Where unpacking an archive and checking the copy end on the progress scale.
constexpr std::size_t UNPACK_END = 150;
constexpr std::size_t CHECK_END = 500;

// A backup the restore will not bring back, or a restore that could not
// be made; the live data is as it was.
struct Refused {
    Failure failure;
};

Failure no_copy_failure() {
    return Failure{"backup_no_database_copy", Json::object(), "The backup holds no database copy; nothing was changed"};
}

Failure zip_slip() { return Failure{"zip_slip_detected", Json::object(), "Unsafe path in ZIP (zip slip detected)"}; }

Failure corrupt(const QString& name, const std::string& why) {
    return Failure{"backup_database_corrupt", Json{{"name", to_std_string(name)}, {"e", why}},
                   "The database copy {name} fails the integrity check ({e}); nothing was changed"};
}

Failure not_ours(const QString& name, const std::string& why) {
    return Failure{"backup_copy_not_ours", Json{{"name", to_std_string(name)}, {"e", why}},
                   "The database copy {name} is not one of this program's ({e}); nothing was changed"};
}

Failure in_use() {
    return Failure{"restore_database_in_use", Json::object(),
                   "The database is in use on another workstation; nothing was changed"};
}

Failure replace_failed(const std::string& why) {
    return Failure{"restore_database_failed", Json{{"e", why}}, "The database could not be replaced: {e}"};
}

std::string ident(std::string_view name) { return "\"" + std::string(name) + "\""; }

bool in_restore_list(const QString& file_name) {
    for (std::size_t i = 0; i < backup::RESTORE_FILES; ++i)
        if (file_name == to_qstring(backup::backup_list()[i])) return true;
    return false;
}

bool is_store_table(std::string_view name) {
    return std::find(DATA_SET_TABLES.begin(), DATA_SET_TABLES.end(), name) != DATA_SET_TABLES.end();
}

// A member name is safe when it names a place inside the extraction folder
// without any help from "..", a root or a drive.
bool safe_member_name(QString name, const QString& base) {
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0))) return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':')) return false;
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QStringLiteral("..")) return false;
    const QString resolved = QDir::cleanPath(base + QLatin1Char('/') + name);
    return resolved == base || resolved.startsWith(base + QLatin1Char('/'));
}

bool extract(zip_t* archive, const ZipMember& member, const QString& base, std::string& error) {
    const QString path = QDir(base).filePath(QString(member.name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (member.is_folder) {
        if (QDir().mkpath(path)) return true;
        error = "cannot create " + to_std_string(path);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = "cannot create " + to_std_string(QFileInfo(path).absolutePath());
        return false;
    }
    zip_file_t* in = zip_fopen_index(archive, member.index, 0);
    if (!in) {
        error = zip_strerror(archive);
        return false;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(in);
        error = to_std_string(out.errorString());
        return false;
    }
    char buffer[64 * 1024];
    std::uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
        if (n < 0) {
            error = zip_file_strerror(in);
            zip_fclose(in);
            return false;
        }
        if (n == 0) break;
        written += static_cast<std::uint64_t>(n);
        // Never more than the archive declared and the check allowed.
        if (written > member.size || out.write(buffer, n) != n) {
            error = "cannot extract " + to_std_string(member.name);
            zip_fclose(in);
            return false;
        }
    }
    zip_fclose(in);
    return true;
}

std::optional<std::uint64_t> disk_free_space(const QString& dir) {
    const QStorageInfo disk(dir);
    if (!disk.isValid() || !disk.isReady() || disk.bytesAvailable() < 0) return std::nullopt;
    return static_cast<std::uint64_t>(disk.bytesAvailable());
}

// Whether the file's header marks it as a database in WAL mode: reading
// one, even read-only, leaves "-wal" and "-shm" beside it.
bool in_wal_mode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArray("SQLite format 3\0", 16)) &&
           (header[18] == 2 || header[19] == 2);
}

// A database copy as it can be read: the file itself, or for a copy in WAL
// mode (made by an older version) a temporary copy of it in rollback-journal
// mode, so the backup folder gains no journal files.
class ReadableCopy {
public:
    explicit ReadableCopy(const QString& path) : path_(path) {
        if (!in_wal_mode(path)) return;
        temp_ = std::make_unique<QTemporaryDir>();
        const QString copy = temp_->filePath(QStringLiteral("copy.db"));
        if (!temp_->isValid() || !QFile::copy(path, copy)) {
            error = "cannot make a temporary copy of " + to_std_string(path);
            return;
        }
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        try {
            SQLite::Database db(to_std_string(copy), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA journal_mode=DELETE");
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        path_ = copy;
    }
    const QString& path() const { return path_; }

    std::string error;  // when the temporary copy could not be made

private:
    QString path_;
    std::unique_ptr<QTemporaryDir> temp_;
};

std::vector<std::string> column_names(SQLite::Database& db, std::string_view table) {
    std::vector<std::string> names;
    SQLite::Statement info(db, "PRAGMA table_info(" + ident(table) + ")");
    while (info.executeStep()) names.emplace_back(info.getColumn(1).getString());
    return names;
}

// The first reason the database is not a copy of ours, or nothing.
// `progress` hears the documents checked of all the store tables hold.
std::optional<std::string> foreign_part(SQLite::Database& db, const core::Progress& progress) {
    std::set<std::string> tables;
    SQLite::Statement schema(db, "SELECT type, name, coalesce(sql, '') FROM sqlite_master ORDER BY rowid");
    while (schema.executeStep()) {
        const std::string type = schema.getColumn(0).getString();
        const std::string name = schema.getColumn(1).getString();
        const std::string sql = schema.getColumn(2).getString();
        if (type == "table") {
            if (name.starts_with("sqlite_")) continue;
            if (!is_store_table(name) && name != AUDIT_LOG && name != SET_WRITES_TABLE)
                return "a table " + name + " of another program";
            if (sql.size() >= 14 && QString::fromStdString(sql.substr(0, 14)).compare("CREATE VIRTUAL", Qt::CaseInsensitive) == 0)
                return "a virtual table " + name;
            tables.insert(name);
        } else if (type == "index") {
            if (!name.starts_with("idx_") && !name.starts_with("sqlite_autoindex_")) return "an index " + name + " of another program";
        } else {
            return "a " + type + " " + name;  // a trigger or a view runs code of its own
        }
    }
    if (tables.empty()) return "no tables";

    auto lacks = [&](std::string_view table, const auto& required) -> std::optional<std::string> {
        const auto columns = column_names(db, table);
        for (const auto column : required)
            if (std::find(columns.begin(), columns.end(), column) == columns.end())
                return "the table " + std::string(table) + " has no column " + std::string(column);
        return std::nullopt;
    };
    std::size_t all_rows = 0;
    for (const auto table : DATA_SET_TABLES) {
        if (!tables.count(std::string(table))) continue;
        if (auto missing = lacks(table, STORE_COLUMNS)) return missing;
        if (progress) all_rows += static_cast<std::size_t>(db.execAndGet("SELECT count(*) FROM " + ident(table)).getInt64());
    }
    std::size_t checked = 0;
    for (const auto table : DATA_SET_TABLES) {
        if (!tables.count(std::string(table))) continue;
        SQLite::Statement rows(db, "SELECT json FROM " + ident(table) + " ORDER BY id");
        for (std::size_t row = 1; rows.executeStep(); ++row) {
            const auto where = [&] { return "row " + std::to_string(row) + " of " + std::string(table); };
            const auto column = rows.getColumn(0);
            if (column.isNull()) return where() + " has no document";
            // Checked without building it: the rows are read into documents
            // once, by the load after the restore.
            const auto* bytes = static_cast<const char*>(column.getBlob());  // before its size, as SQLite asks
            const std::string_view text(bytes, static_cast<std::size_t>(column.size()));
            if (!is_stored_document(text)) return where() + " is not JSON";
            if (++checked % PROGRESS_ROWS == 0) core::report_progress(progress, checked, all_rows);
        }
    }
    core::report_progress(progress, checked, all_rows);
    if (tables.count(std::string(AUDIT_LOG)))
        if (auto missing = lacks(AUDIT_LOG, AUDIT_LOG_COLUMNS)) return missing;
    if (tables.count(std::string(SET_WRITES_TABLE)))
        if (auto missing = lacks(SET_WRITES_TABLE, WRITE_COUNTER_COLUMNS)) return missing;
    return std::nullopt;
}

// The checks of check_database_copy over a file that can be read as it is;
// `name` is the backup's own file name.
std::optional<Failure> check_readable(const QString& path, const QString& name, const core::Progress& progress = {}) {
    try {
        SQLite::Database db(to_std_string(path), SQLite::OPEN_READONLY);
        {
            SQLite::Statement check(db, "PRAGMA integrity_check");
            std::vector<std::string> problems;
            while (check.executeStep()) problems.push_back(check.getColumn(0).getString());
            if (problems != std::vector<std::string>{"ok"})
                return corrupt(name, problems.empty() ? "no answer" : problems.front());
        }
        if (auto problem = foreign_part(db, progress)) return *problem == "no tables" ? corrupt(name, *problem) : not_ours(name, *problem);
    } catch (const std::exception& e) {
        return corrupt(name, e.what());
    }
    return std::nullopt;
}

// The copy as a read-only URI, so ATTACH can never write into it.
std::string read_only_uri(const QString& path) {
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    return to_std_string(url) + "?mode=ro";
}

std::set<std::string> tables_in(SQLite::Database& db, std::string_view schema) {
    std::set<std::string> names;
    SQLite::Statement list(db, "SELECT name FROM " + std::string(schema) + ".sqlite_master WHERE type = 'table'");
    while (list.executeStep()) names.insert(list.getColumn(0).getString());
    return names;
}

// BEGIN IMMEDIATE (or `begin`), tried until the wait reaches the limit.
// Each attempt returns at once; the waiting is the pause between attempts,
// so the page can keep its window alive while another workstation writes.
bool begin_write(SQLite::Database& db, const Options& options, const backup::Context& ctx,
                 const char* begin = "BEGIN IMMEDIATE") {
    const auto step = std::max(options.lock_step, std::chrono::milliseconds(1));
    std::chrono::milliseconds waited{0};
    db.setBusyTimeout(0);
    for (;;) {
        const int rc = sqlite3_exec(db.getHandle(), begin, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) throw SQLite::Exception(db.getHandle(), rc);
        if (waited >= options.lock_limit) return false;
        if (waited.count() == 0) ctx.log("[WARNING] Baza podataka je zauzeta na drugoj radnoj stanici, čekam...");
        const auto pause = std::min(step, options.lock_limit - waited);
        if (options.pause)
            options.pause(pause);
        else
            std::this_thread::sleep_for(pause);
        waited += pause;
    }
}

std::string joined(std::string_view schema, std::string_view table) {
    return std::string(schema) + "." + ident(table);
}

// Replaces every live row with the rows of the checked copy at `copy`, in
// one write transaction on one connection. Table names come from our own
// lists, never from the copy. Throws Refused when the lock is not had.
void copy_rows_back(const QString& copy, const Options& options, const backup::Context& ctx,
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
    try {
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
        std::size_t copied_tables = 0;
        for (const auto table : DATA_SET_TABLES) {
            core::report_progress(progress, copied_tables++, DATA_SET_TABLES.size());
            if (!in_copy.count(std::string(table))) continue;
            db.exec("INSERT INTO " + joined("main", table) +
                    " (id, json, created_at, updated_at) SELECT id, json, coalesce(created_at, CURRENT_TIMESTAMP),"
                    " coalesce(updated_at, CURRENT_TIMESTAMP) FROM " +
                    joined(COPY_SCHEMA, table) + " ORDER BY id");
        }
        core::report_progress(progress, copied_tables, DATA_SET_TABLES.size());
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
        db.exec("COMMIT");
        core::drop_set_marks();
    } catch (...) {
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The place beside the live file where its damaged bytes are kept:
// "velmora.db.damaged-20250314_093005", "_1", "_2", ... when taken.
QString damaged_copy_path(const QString& live, const QDateTime& at) {
    const QString base = live + QStringLiteral(".damaged-") + to_qstring(file_time_stamp(at));
    QString path = base;
    for (int n = 1; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-wal")); ++n)
        path = base + QStringLiteral("_") + QString::number(n);
    return path;
}

// Every page of the database at `source` (a path or URI) into `target`,
// in one transaction of SQLite's online backup.
void copy_pages(SQLite::Database& target, const std::string& source_name) {
    SQLite::Database source(source_name, SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    sqlite3_backup* pages = sqlite3_backup_init(target.getHandle(), "main", source.getHandle(), "main");
    if (!pages) throw std::runtime_error(sqlite3_errmsg(target.getHandle()));
    const int rc = sqlite3_backup_step(pages, -1);
    sqlite3_backup_finish(pages);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errstr(rc));
}

// The first line of SQLite's quick check that is not "ok", or nothing.
std::optional<std::string> quick_check_problem(SQLite::Database& db) {
    SQLite::Statement check(db, "PRAGMA quick_check");
    while (check.executeStep())
        if (check.getColumn(0).getString() != "ok") return check.getColumn(0).getString();
    return std::nullopt;
}

// Renames `from` to `to`, replacing `to` in one step.
bool rename_over(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()), std::filesystem::path(to.toStdWString()), error);
    return !error;
}

// The write counter of a table of a file that may be damaged; 0 when it
// cannot be read.
std::int64_t writes_or_zero(SQLite::Database& db, std::string_view table) {
    try {
        return rows::read_writes(db, table);
    } catch (const std::exception&) {
        return 0;
    }
}

// A live file that fails the quick check cannot have its rows deleted and
// put back. Under an exclusive lock on it (no other connection reads or
// writes the file meanwhile; refused as in use when one holds it past the
// wait) its bytes, with its write-ahead log, are kept aside; the checked
// copy is written beside it, checked again, and renamed over it, so the
// live name always stands for the old file or the whole copy. Gives the
// file the damaged bytes were kept in.
QString replace_damaged_database(const QString& copy, const Options& options, const backup::Context& ctx) {
    const QString live = to_qstring(get_config().get_database_path());
    // The store's own kept connections would hold the file open (and keep the
    // exclusive lock from being taken), and one closed after the swap would
    // remove the new file's "-wal" by its name.
    core::close_store_connections();
    SQLite::Database db(to_std_string(live), SQLite::OPEN_READWRITE, 0);
    // Once taken, the exclusive lock is held until the connection closes.
    db.exec("PRAGMA locking_mode=EXCLUSIVE");
    if (!begin_write(db, options, ctx, "BEGIN EXCLUSIVE")) throw Refused{in_use()};
    db.exec("COMMIT");
    // Closing must never remove "-wal" by its name: by then the name
    // belongs to the file put in place.
    int persist_wal = 1;
    sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist_wal);

    const QString kept = damaged_copy_path(live, ctx.clock->now());
    const QString wal = live + QStringLiteral("-wal"), kept_wal = kept + QStringLiteral("-wal");
    const QString beside = live + QStringLiteral(".restoring");
    // Until the copy is in, a refusal leaves no trace: what was written goes again.
    auto refuse = [&](const std::string& why) {
        QString ignored;
        for (const QString& file : {kept, kept_wal, beside, beside + QStringLiteral("-journal")})
            if (QFileInfo::exists(file)) ctx.fs->remove_file(file, ignored);
        return Refused{replace_failed(why)};
    };
    QString error;
    for (const QString& file : {beside, beside + QStringLiteral("-journal")})
        if (QFileInfo::exists(file) && !ctx.fs->remove_file(file, error)) throw refuse(to_std_string(error));
    if (!ctx.fs->copy_file(live, kept, error)) throw refuse(to_std_string(error));

    try {
        SQLite::Database target(to_std_string(beside), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        copy_pages(target, read_only_uri(copy));
        // No journal file beside the new file when it takes the live name;
        // the store sets its own mode when it opens it.
        target.exec("PRAGMA journal_mode=DELETE");
        rows::create_tables(target);
        // The copy's rows replace what every workstation read: each set's
        // counter goes above the damaged file's (where it still reads) and
        // the copy's, so their next refresh reads the restored sets.
        target.exec("BEGIN IMMEDIATE");
        for (const auto table : DATA_SET_TABLES)
            rows::raise_writes_above(target, table, std::max(writes_or_zero(db, table), rows::read_writes(target, table)));
        target.exec("COMMIT");
        if (const auto problem = quick_check_problem(target))
            throw refuse("the copy fails its check after it was written: " + *problem);
    } catch (const Refused&) {
        throw;
    } catch (const std::exception& e) {
        throw refuse(e.what());
    }

    // The damaged file's log goes aside with it (an empty one holds nothing
    // to keep): beside the new file it would be read as the new file's own.
    QString ignored;
    bool swapped = true;
    if (QFileInfo::exists(wal))
        swapped = QFileInfo(wal).size() == 0 ? ctx.fs->remove_file(wal, ignored) : rename_over(wal, kept_wal);
    if (swapped) {
        const QString shm = live + QStringLiteral("-shm");
        if (QFileInfo::exists(shm)) ctx.fs->remove_file(shm, ignored);
        swapped = rename_over(beside, live);
        if (!swapped && QFileInfo::exists(kept_wal)) rename_over(kept_wal, wal);
    }
    if (!swapped) {
        // A system that renames no file in use: the pages of the checked
        // file replace the live file's in one transaction instead, the
        // lock still held.
        if (QFileInfo(wal).size() > 0 && !ctx.fs->copy_file(wal, kept_wal, error)) throw refuse(to_std_string(error));
        try {
            db.setBusyTimeout(STORE_BUSY_TIMEOUT_MS);
            copy_pages(db, to_std_string(beside));
        } catch (const std::exception& e) {
            throw refuse(e.what());
        }
        ctx.fs->remove_file(beside, error);
        // The pages are in: the kept bytes stay, whatever the check says.
        if (const auto problem = quick_check_problem(db))
            throw Refused{replace_failed("the database fails its check after the restore: " + *problem)};
    }
    ctx.log("[WARNING] Oštećena baza podataka sačuvana kao: " + to_std_string(QFileInfo(kept).fileName()));
    core::drop_set_marks();
    return kept;
}

struct Restored {
    QString name;          // the copy brought back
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
        ctx.log(from_zip ? "[WARNING] Nema backup-a baze podataka u ZIP-u" : "[WARNING] Nema backup-a baze podataka");
        throw Refused{no_copy_failure()};
    }
    if (from_zip) copies.resize(1);
    std::optional<Failure> first_failure;
    Restored restored;
    for (const QString& path : copies) {
        const QString name = QFileInfo(path).fileName();
        const ReadableCopy readable(path);
        const auto failure =
            readable.error.empty() ? check_readable(readable.path(), name, check_progress) : corrupt(name, readable.error);
        if (failure) {
            ctx.log("[WARNING] " + failure->text());
            if (!first_failure) first_failure = failure;
            restored.skipped << name;
            continue;
        }
        const std::string error_line =
            from_zip ? "[ERROR] Greška pri restore-u baze podataka iz ZIP-a: " : "[ERROR] Greška pri restore-u baze podataka: ";
        try {
            if (live_database_damaged(to_qstring(get_config().get_database_path())))
                restored.kept_damaged = replace_damaged_database(readable.path(), options, ctx);
            else
                copy_rows_back(readable.path(), options, ctx, copy_progress);
        } catch (const Refused& refused) {
            ctx.log(error_line + refused.failure.text());
            throw;
        } catch (const std::exception& e) {
            ctx.log(error_line + e.what());
            throw Refused{replace_failed(e.what())};
        }
        ctx.log((from_zip ? "🗄️ Restore baze podataka iz ZIP-a: " : "🗄️ Restore baze podataka: ") + to_std_string(name));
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

bool live_database_damaged(const QString& db_path) {
    if (!QFileInfo(db_path).isFile()) return false;
    try {
        SQLite::Database db(to_std_string(db_path), SQLite::OPEN_READONLY, STORE_BUSY_TIMEOUT_MS);
        SQLite::Statement check(db, "PRAGMA quick_check");
        while (check.executeStep())
            if (check.getColumn(0).getString() != "ok") return true;
        return false;
    } catch (const SQLite::Exception& e) {
        return (e.getErrorCode() & 0xff) == SQLITE_CORRUPT;
    }
}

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

std::optional<Failure> check_database_copy(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const ReadableCopy readable(path);
    if (!readable.error.empty()) return corrupt(name, readable.error);
    return check_readable(readable.path(), name);
}

std::optional<Failure> check_data_file(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    auto refuse = [&](const std::string& why) {
        return Failure{"backup_file_wrong_shape", Json{{"name", to_std_string(name)}, {"e", why}},
                       "The file {name} in the backup does not read as its data set ({e}); nothing was changed"};
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse(to_std_string(file.errorString()));
    const std::string text = file.readAll().toStdString();
    if (nested_deeper_than(text)) return refuse("nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    const auto data = parse_json(text);
    if (!data) return refuse("not JSON");
    if (data->is_null()) return std::nullopt;
    const std::string normalized = normalize_filename(to_std_string(name));
    if (empty_shape(normalized).is_object()) {
        // The stock map was a list of lots in older versions.
        if (data->is_object() || (normalized == json_file_name(DataSetId::zalihe) && data->is_array())) return std::nullopt;
        return refuse("a map was expected");
    }
    if (data->is_array()) return std::nullopt;
    return refuse("a list was expected");
}

ZipCheck check_zip(const QString& zip_path, std::uint64_t max_bytes, std::optional<std::uint64_t> free_bytes) {
    ZipCheck result;
    int code = 0;
    zip_t* archive = zip_open(zip_path.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        result.failure = Failure{"zip_not_readable", Json{{"e", zip_error_strerror(&ze)}}, "Not a readable ZIP archive: {e}"};
        zip_error_fini(&ze);
        return result;
    }
    const QString base = QDir(to_qstring(TEMP_RESTORE)).absolutePath();
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            result.failure = Failure{"zip_not_readable", Json{{"e", zip_strerror(archive)}}, "Not a readable ZIP archive: {e}"};
            zip_close(archive);
            return result;
        }
        const QString name = QString::fromUtf8(st.name);
        if (!safe_member_name(name, base)) {
            result.failure = zip_slip();
            zip_close(archive);
            return result;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX &&
            ((attributes >> 16) & UNIX_FILE_TYPE_MASK) == UNIX_SYMLINK) {
            result.failure = Failure{"zip_link_member", Json{{"name", to_std_string(name)}},
                                     "The ZIP holds a link, which a backup never does: {name}"};
            zip_close(archive);
            return result;
        }
        const std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        total += size;
        if (total > max_bytes) {
            result.failure = Failure{"zip_too_large", Json{{"max", max_bytes / (1024 * 1024)}},
                                     "The ZIP would unpack to more than {max} MB"};
            zip_close(archive);
            return result;
        }
        result.members.push_back({index, name, name.endsWith(QLatin1Char('/')), size});
    }
    zip_close(archive);
    if (free_bytes && total > *free_bytes) {
        result.failure = Failure{"zip_no_space", Json{{"need", backup::size_text(total)}, {"free", backup::size_text(*free_bytes)}},
                                 "Not enough free space to unpack the ZIP: {need} needed, {free} free"};
        return result;
    }
    result.ok = true;
    return result;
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
        ctx.log("[REFRESH] Započinjem restore iz backup-a...");
        const QString dir = to_qstring(backup::BACKUP_DIR);
        const Restored restored = restore_database(dir, false, ctx, options);
        result.restored_copy = restored.name;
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
                ctx.log("[WARNING] Backup fajl ne postoji: " + to_std_string(name));
                continue;
            }
            QString error;
            if (!ctx.fs->copy_file(source, name, error)) throw std::runtime_error(to_std_string(error));
            ++result.count;
            ctx.log("[OK] Restore: " + to_std_string(name));
        }
        ctx.log("[OK] Restore završen! " + std::to_string(result.count) + " fajlova");
        result.ok = true;
    } catch (const Refused& refused) {
        result.failure = refused.failure;
    } catch (const std::exception& e) {
        result.failure = plain_failure(e.what());
    }
    if (!result.ok) ctx.log("[ERROR] Greška pri restore-u: " + result.failure.text());
    return result;
}

Result restore_iz_fajla(const QString& zip_path, const backup::Context& ctx, const Options& options) {
    Result result;
    const QString temp = to_qstring(TEMP_RESTORE);
    bool temp_made = false;
    try {
        ctx.log("[REFRESH] Restore iz ZIP fajla: " + to_std_string(zip_path));
        const QString here = QDir::currentPath();
        const ZipCheck check =
            check_zip(zip_path, MAX_RESTORE_BYTES, options.free_space ? options.free_space(here) : disk_free_space(here));
        if (!check.ok) throw Refused{check.failure};

        QString error;
        if (QFileInfo::exists(temp) && !ctx.fs->remove_tree(temp, error)) throw std::runtime_error(to_std_string(error));
        if (!QDir().mkpath(temp)) throw std::runtime_error("cannot create folder " + to_std_string(temp));
        temp_made = true;

        int code = 0;
        zip_t* archive = zip_open(zip_path.toLocal8Bit().constData(), ZIP_RDONLY, &code);
        if (!archive) throw std::runtime_error("cannot open " + to_std_string(zip_path));
        const QString base = QDir(temp).absolutePath();
        const auto unpack_progress = backup::progress_part(ctx.progress, 0, UNPACK_END);
        std::uint64_t all_bytes = 0, unpacked = 0;
        for (const ZipMember& member : check.members) all_bytes += member.size;
        for (const ZipMember& member : check.members) {
            core::report_progress(unpack_progress, static_cast<std::size_t>(unpacked), static_cast<std::size_t>(all_bytes));
            unpacked += member.size;
            std::string extract_error;
            if (!extract(archive, member, base, extract_error)) {
                zip_close(archive);
                throw std::runtime_error(extract_error);
            }
        }
        zip_close(archive);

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
        result.kept_damaged = restored.kept_damaged;

        for (const QString& path : files) {
            const QString name = QFileInfo(path).fileName();
            QString copy_error;
            if (!ctx.fs->copy_file(path, name, copy_error)) throw std::runtime_error(to_std_string(copy_error));
            ++result.count;
            ctx.log("[OK] Restore: " + to_std_string(name));
        }
        ctx.fs->remove_tree(temp, error);
        ctx.log("[OK] Restore iz ZIP završen! " + std::to_string(result.count) + " fajlova");
        result.ok = true;
    } catch (const Refused& refused) {
        result.failure = refused.failure;
    } catch (const std::exception& e) {
        result.failure = plain_failure(e.what());
    }
    if (!result.ok) {
        if (temp_made) {
            QString ignored;
            ctx.fs->remove_tree(temp, ignored);
        }
        ctx.log("[ERROR] Greška pri restore-u iz ZIP: " + result.failure.text());
    }
    return result;
}

}  // namespace vlx::system::restore
