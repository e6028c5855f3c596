// The checks start-up makes before it writes anything.
#include "core/database_check.h"

#include <exception>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"

namespace vlx::core {
namespace {

// A probe that supplies its own function replaces the disk query altogether. Otherwise -1 stands
// for a size that could not be found out.
std::int64_t free_bytes_of(const QString& folder, const DiskProbe& probe) {
    if (probe.free_bytes) return probe.free_bytes(folder);
    const QStorageInfo disk(folder);
    return disk.isValid() ? disk.bytesAvailable() : -1;
}

DatabaseFileCheck refused(FileProblem problem) { return {DatabaseFileState::refused, std::move(problem)}; }

// The folder takes a new file and has room; `path` names what is being
// written there, for the message.
std::optional<FileProblem> folder_problem(const QString& folder, const std::string& path, const DiskProbe& probe) {
    const std::string where = QDir::toNativeSeparators(folder).toStdString();
    {
        // Creates a real file instead of reading permission flags, which may not tell the truth on
        // a network share. The inner block ends its life before the space is measured, and its
        // destructor removes it from the folder.
        QTemporaryFile trial(QDir(folder).filePath(QStringLiteral(".velmora-write-check-XXXXXX")));
        if (!trial.open())
            return FileProblem{"folder_cannot_be_written",
                               {{"folder", where}, {"path", path}, {"reason", trial.errorString().toStdString()}},
                               "The folder {folder} cannot be written ({reason}), so {path} cannot be used. "
                               "Ask the administrator for write access to the folder."};
    }
    const std::int64_t free = free_bytes_of(folder, probe);
    // An unknown size (-1) passes, so a disk that does not report its space does not stop
    // start-up. Exactly MIN_FREE_BYTES passes too; one byte less is refused.
    if (free >= 0 && free < MIN_FREE_BYTES)
        return FileProblem{"disk_full",
                           {{"folder", where}, {"path", path}, {"free", std::to_string(free)}},
                           "The disk of {folder} is full ({free} bytes free), so {path} cannot be written. "
                           "Free some space and start the program again."};
    return std::nullopt;
}

}  // namespace

// The names in braces in the text must match the field names in the list, as in the other problems
// built here.
FileProblem newer_format_problem(const std::string& path, int found) {
    return {"database_newer_format",
            {{"path", path}, {"found", std::to_string(found)}, {"known", std::to_string(STORE_FORMAT)}},
            "The database {path} was written by a newer version of Velmora (file format {found}; this version "
            "knows format {known} and older), so it was not opened and nothing was written to it. Every "
            "workstation that works on one shared file has to be updated at the same time: install the version "
            "the others use on this workstation, then start it again."};
}

FileProblem database_in_use_problem(const std::string& path, const std::string& reason) {
    return {"database_in_use",
            {{"path", path}, {"reason", reason}},
            "The database {path} is locked by another program or workstation ({reason}). Try again in a moment."};
}

// Goes from the most specific cause to the general one. The exception has to arrive by reference,
// since a copy made as std::exception would lose the type both casts look for.
FileProblem store_open_problem(const std::string& path, const std::exception& e) {
    if (const auto* newer = dynamic_cast<const NewerFormatError*>(&e)) return newer_format_problem(path, newer->found);
    if (const auto* database = dynamic_cast<const SQLite::Exception*>(&e)) {
        // The low byte of an SQLite result code is the primary code; the higher bits add detail.
        // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives 5, which is SQLITE_BUSY.
        const int code = database->getErrorCode() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return database_in_use_problem(path, e.what());
    }
    return {std::string(CANNOT_BE_OPENED_KEY),
            {{"path", path}, {"reason", e.what()}},
            "The database {path} cannot be opened ({reason})."};
}

std::optional<FileProblem> check_writable_folder(const QString& folder, const DiskProbe& probe) {
    // isDir() is false for a missing path as well as for a plain file, so one message covers both.
    if (!QFileInfo(folder).isDir())
        return FileProblem{"folder_unreachable",
                           {{"folder", QDir::toNativeSeparators(folder).toStdString()}},
                           "The folder {folder} does not exist or cannot be reached."};
    return folder_problem(folder, QDir(folder).filePath(QStringLiteral("config.ini")).toStdString(), probe);
}

// Runs from the cheap checks to the costly ones and stops at the first refusal. The folder is
// proved writable before a missing file is reported, so "missing" also tells the caller that the
// folder took a new file a moment ago. Messages carry the absolute native path, while SQLite is
// given the path as it came.
DatabaseFileCheck check_database_file(const std::string& path, const DiskProbe& probe) {
    const QFileInfo info(to_qstring(path));
    const QString folder = info.absolutePath();
    const std::string shown = QDir::toNativeSeparators(info.absoluteFilePath()).toStdString();
    if (!QFileInfo(folder).isDir())
        return refused({"database_folder_unreachable",
                        {{"path", shown}, {"folder", QDir::toNativeSeparators(folder).toStdString()}},
                        "The folder of the database {path} does not exist or cannot be reached. "
                        "If it is a shared folder, check that the share is connected."});
    // Caught here because SQLite would report a folder only as a file it is unable to open.
    if (info.exists() && !info.isFile())
        return refused({"database_not_a_file", {{"path", shown}}, "The database {path} is a folder, not a file."});
    if (auto problem = folder_problem(folder, shown, probe)) return refused(std::move(*problem));
    if (!info.exists()) return {DatabaseFileState::missing, std::nullopt};

    try {
        // Without the create flag: the check never makes a file.
        SQLite::Database db(path, SQLite::OPEN_READWRITE, STORE_BUSY_TIMEOUT_MS);
        try {
            // Opening alone does not read the file: SQLite looks at the header when the first
            // statement needs it. A text file under the database's name is therefore found out
            // here and not at the constructor.
            db.execAndGet("SELECT count(*) FROM sqlite_master");
        } catch (const SQLite::Exception& e) {
            // Other errors, a lock for instance, go on to the outer handler, where
            // store_open_problem words them.
            if ((e.getErrorCode() & 0xff) != SQLITE_NOTADB) throw;
            return refused({"database_not_a_database",
                            {{"path", shown}, {"reason", e.what()}},
                            "{path} is not a database file ({reason}). It was left as it is; "
                            "restore the database from a backup or correct the path in config.ini."});
        }
        // Comes before the write trial, so a file of a newer format is refused without a write
        // lock being taken on it.
        if (const int found = rows::stored_format(db); found > STORE_FORMAT)
            return refused(newer_format_problem(shown, found));
        const auto read_only = [&](const std::string& reason) {
            return refused({"database_read_only",
                            {{"path", shown}, {"reason", reason}},
                            "The database {path} can only be read ({reason}). "
                            "Ask the administrator for write access to the file."});
        };
        // SQLite may quietly open a write-protected file for reading even when asked for both, so
        // a successful open proves nothing about writing. The call returns 1 for read-only, 0 for
        // writable and -1 for an unknown database name.
        if (sqlite3_db_readonly(db.getHandle(), "main") == 1) return read_only("opened for reading only");
        try {
            // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
            // first write. The rollback gives it back with nothing changed. Another writer makes
            // this wait up to STORE_BUSY_TIMEOUT_MS before it counts as busy.
            db.exec("BEGIN IMMEDIATE");
            db.exec("ROLLBACK");
        } catch (const SQLite::Exception& e) {
            const int code = e.getErrorCode() & 0xff;
            if (code == SQLITE_READONLY) return read_only(e.what());
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return refused(database_in_use_problem(shown, e.what()));
            // Lands in the outer handler below, which turns whatever is left into a refusal, so
            // failures of the SQLite steps reach the caller as a result and not as an exception.
            throw;
        }
    } catch (const std::exception& e) {
        return refused(store_open_problem(shown, e));
    }
    return {DatabaseFileState::usable, std::nullopt};
}

std::optional<FileProblem> create_database_file(const std::string& path) {
    const QString file = to_qstring(path);
    // Has to be read before the open, because the create flag may make the file and the answer
    // would then be lost.
    const bool existed = QFileInfo::exists(file);
    try {
        SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, STORE_BUSY_TIMEOUT_MS);
        rows::create_tables(db);
        return std::nullopt;
    } catch (const std::exception& e) {
        // Takes away a half-made file, which the next start would otherwise find as an existing
        // database without its tables. A file that was there before is left alone. The connection
        // is already closed here, since leaving the try block destroyed it, and Windows would not
        // delete a file still open.
        if (!existed) QFile::remove(file);
        return FileProblem{"database_cannot_be_created",
                           {{"path", QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()).toStdString()},
                            {"reason", e.what()}},
                           "The database {path} cannot be created ({reason})."};
    }
}

namespace {

// The name as one path to compare: absolute and without "." or "..".
QString plain_path(const std::string& path) { return QDir::cleanPath(QFileInfo(to_qstring(path)).absoluteFilePath()); }

bool same_file(const std::string& a, const std::string& b) {
    // Comparing names first also works for files that do not exist, which the identity checks
    // below cannot handle.
    if (plain_path(a) == plain_path(b)) return true;
#ifndef _WIN32
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    // Inode numbers are unique within one device only, so both have to match. This recognises the
    // same file through a symbolic or hard link under another name.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#else
    const QString canonical = QFileInfo(to_qstring(a)).canonicalFilePath();
    // A missing file has an empty canonical path; without the first test two missing files would
    // count as the same one.
    return !canonical.isEmpty() && canonical == QFileInfo(to_qstring(b)).canonicalFilePath();
#endif
}

}  // namespace

bool names_live_database(const std::string& path) {
    const auto live = open_store_path();
    // With no store open there is nothing to protect, and an empty path would otherwise resolve to
    // the working directory.
    if (path.empty() || !live) return false;
    // The empty suffix stands for the database itself, the others for the side files SQLite puts
    // next to it: for "a.db" also "a.db-wal", "a.db-shm" and "a.db-journal". These come and go
    // during work, and a name match catches them even while they are absent.
    for (const char* companion : {"", "-wal", "-shm", "-journal"})
        if (same_file(path, *live + companion)) return true;
    return false;
}

// Returns nothing when the path may be used. The message shows the chosen path made absolute,
// which can differ from the database's own name when a link led there.
std::optional<FileProblem> live_database_refusal(const std::string& path) {
    if (!names_live_database(path)) return std::nullopt;
    return FileProblem{"live_database_chosen",
                       {{"file", QDir::toNativeSeparators(plain_path(path)).toStdString()}},
                       "{file} is the database the program has open, or one of its journal files: it is read and "
                       "written only by the program itself. Choose another file."};
}

}  // namespace vlx::core
