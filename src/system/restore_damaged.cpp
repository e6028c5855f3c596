// A live database file too damaged to have its rows replaced: its bytes
// kept aside and the checked copy put in its place whole, so the live name
// always stands for the old file or the whole copy.
#include "system/restore_internal.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "core/config_manager.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"

using namespace vlx::core;

namespace vlx::system::restore {
namespace detail {
namespace {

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

// The first line of SQLite's check (`pragma`: quick_check or
// integrity_check) that is not "ok", or nothing.
std::optional<std::string> check_problem(SQLite::Database& db, const char* pragma = "quick_check") {
    SQLite::Statement check(db, std::string("PRAGMA ") + pragma);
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

// Bytes of the live file read at a time while they are kept aside.
constexpr sqlite3_int64 KEEP_CHUNK = 1024 * 1024;

// The live file's bytes as they are into the new file `kept`, read through
// the connection's own handle of it: a descriptor of the file opened and
// closed beside it would drop the exclusive lock the connection holds.
bool keep_bytes(SQLite::Database& db, const QString& kept, std::string& error) {
    sqlite3_file* live = nullptr;
    if (sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &live) != SQLITE_OK || !live ||
        !live->pMethods) {
        error = "the database file cannot be read through its connection";
        return false;
    }
    sqlite3_int64 size = 0;
    if (const int rc = live->pMethods->xFileSize(live, &size); rc != SQLITE_OK) {
        error = sqlite3_errstr(rc);
        return false;
    }
    QFile out(kept);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = to_std_string(out.errorString());
        return false;
    }
    std::vector<char> buffer(static_cast<std::size_t>(std::min(size, KEEP_CHUNK)));
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = static_cast<int>(std::min(size - at, KEEP_CHUNK));
        if (const int rc = live->pMethods->xRead(live, buffer.data(), n, at); rc != SQLITE_OK) {
            error = sqlite3_errstr(rc);
            return false;
        }
        if (out.write(buffer.data(), n) != n) {
            error = to_std_string(out.errorString());
            return false;
        }
        at += n;
    }
    if (!out.flush()) {
        error = to_std_string(out.errorString());
        return false;
    }
    return true;
}

}  // namespace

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
    if (std::string kept_error; !keep_bytes(db, kept, kept_error)) throw refuse(kept_error);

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
        // The whole file takes the live one's place, its indexes too: the
        // full check, beyond the pages the rows needed.
        if (const auto problem = check_problem(target, "integrity_check"))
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
        if (const auto problem = check_problem(db))
            throw Refused{replace_failed("the database fails its check after the restore: " + *problem)};
    }
    ctx.log("[WARNING] " + lookup_text("damaged_database_kept_as", "Damaged database kept as") + ": " +
            to_std_string(QFileInfo(kept).fileName()));
    core::drop_set_marks();
    return kept;
}

}  // namespace detail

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

}  // namespace vlx::system::restore
