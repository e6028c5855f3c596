// Restores from "data_backup" and from ZIP archives. The order is always:
// find and check the database copy (and the whole archive), then empty and
// replace; a refused backup has changed nothing.
#include "system/restore.h"

#include <chrono>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <zip.h>

#include "core/config_manager.h"
#include "core/text.h"

using namespace vlx::core;

namespace vlx::system::restore {
namespace {

constexpr int DB_BUSY_TIMEOUT_MS = 5000;
constexpr int BACKUP_BUSY_RETRIES = 50;
constexpr std::uint32_t UNIX_FILE_TYPE_MASK = 0170000;
constexpr std::uint32_t UNIX_SYMLINK = 0120000;


Failure no_copy_failure() {
    return Failure{"backup_no_database_copy", Json::object(), "The backup holds no database copy; nothing was changed"};
}

Failure zip_slip() { return Failure{"zip_slip_detected", Json::object(), "Unsafe path in ZIP (zip slip detected)"}; }

bool in_restore_list(const QString& file_name) {
    for (std::size_t i = 0; i < backup::RESTORE_FILES; ++i)
        if (file_name == to_qstring(backup::BACKUP_LIST[i])) return true;
    return false;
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

void copy_pages(SQLite::Database& to, SQLite::Database& from) {
    SQLite::Backup copy(to, from);
    for (int retries = 0;;) {
        const int rc = copy.executeStep(-1);
        if (rc == SQLITE_DONE) return;
        if (rc != SQLITE_OK && ++retries > BACKUP_BUSY_RETRIES) throw std::runtime_error("database is busy");
        if (rc != SQLITE_OK) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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

}  // namespace

std::optional<Failure> check_database_copy(const QString& path) {
    const std::string name = to_std_string(QFileInfo(path).fileName());
    auto corrupt = [&](const std::string& why) {
        return Failure{"backup_database_corrupt", Json{{"name", name}, {"e", why}},
                       "The database copy {name} fails the integrity check ({e}); nothing was changed"};
    };
    try {
        SQLite::Database db(to_std_string(path), SQLite::OPEN_READONLY);
        SQLite::Statement check(db, "PRAGMA integrity_check");
        std::vector<std::string> problems;
        while (check.executeStep()) problems.push_back(check.getColumn(0).getString());
        if (problems != std::vector<std::string>{"ok"}) return corrupt(problems.empty() ? "no answer" : problems.front());
        // An empty file passes the check but holds no data at all.
        SQLite::Statement tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
        if (!tables.executeStep() || tables.getColumn(0).getInt() == 0) return corrupt("no tables");
    } catch (const std::exception& e) {
        return corrupt(e.what());
    }
    return std::nullopt;
}

ZipCheck check_zip(const QString& zip_path, std::uint64_t max_bytes) {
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
    result.ok = true;
    return result;
}

bool replace_live_database(const QString& copy, const QString& target, std::string& error) {
    if (QFileInfo(target).isFile()) {
        try {
            SQLite::Database from(to_std_string(copy), SQLite::OPEN_READONLY, DB_BUSY_TIMEOUT_MS);
            SQLite::Database to(to_std_string(target), SQLite::OPEN_READWRITE, DB_BUSY_TIMEOUT_MS);
            copy_pages(to, from);
            return true;
        } catch (const std::exception& e) {
            // A live file SQLite cannot write into (damaged, another page
            // size under WAL) is replaced as a file below.
            error = e.what();
        }
    }
    const QString partial = target + QStringLiteral(".restore-part");
    QFile::remove(partial);
    QString copy_error;
    if (!real_file_ops().copy_file(copy, partial, copy_error)) {
        error = to_std_string(copy_error);
        return false;
    }
    // The journal of the old file must not be replayed into the new one.
    for (const char* companion : {"-wal", "-shm"}) QFile::remove(target + QLatin1String(companion));
    if ((QFileInfo::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        error = "cannot replace " + to_std_string(target);
        return false;
    }
    error.clear();
    return true;
}

bool restore_baze_podataka(const QString& backup_dir, const backup::Context& ctx, std::string& error) {
    const auto newest = backup::newest_database_copy(backup_dir, false);
    if (!newest) {
        ctx.log("[WARNING] Nema backup-a baze podataka");
        error = no_copy_failure().text();
        return false;
    }
    if (!replace_live_database(*newest, to_qstring(get_config().get_database_path()), error)) {
        ctx.log("[ERROR] Greška pri restore-u baze podataka: " + error);
        return false;
    }
    ctx.log("🗄️ Restore baze podataka: " + to_std_string(QFileInfo(*newest).fileName()));
    return true;
}

bool restore_baze_podataka_iz_zip(const QString& temp_dir, const backup::Context& ctx, std::string& error) {
    const auto newest = backup::newest_database_copy(temp_dir, true);
    if (!newest) {
        ctx.log("[WARNING] Nema backup-a baze podataka u ZIP-u");
        error = no_copy_failure().text();
        return false;
    }
    if (!replace_live_database(*newest, to_qstring(get_config().get_database_path()), error)) {
        ctx.log("[ERROR] Greška pri restore-u baze podataka iz ZIP-a: " + error);
        return false;
    }
    ctx.log("🗄️ Restore baze podataka iz ZIP-a: " + to_std_string(QFileInfo(*newest).fileName()));
    return true;
}

namespace {

void remove_database_file(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
}

// Shared by both restores once the backup has passed its checks. The live
// tables are emptied before the copy lands; should the copy then fail, the
// rows would be gone, so a copy of the live file is kept and put back.
void replace_database(const QString& dir, bool from_zip, const backup::Context& ctx, const Hooks& hooks) {
    const QString live = to_qstring(get_config().get_database_path());
    const QString kept = live + QStringLiteral(".before-restore");
    const bool keeping = QFileInfo(live).isFile();
    if (keeping) {
        remove_database_file(kept);
        SQLite::Database from(to_std_string(live), SQLite::OPEN_READONLY, DB_BUSY_TIMEOUT_MS);
        SQLite::Database to(to_std_string(kept), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, DB_BUSY_TIMEOUT_MS);
        copy_pages(to, from);  // a failure here ends the restore before anything changed
    }
    if (hooks.empty_tables) hooks.empty_tables();
    std::string error;
    const bool ok = from_zip ? restore_baze_podataka_iz_zip(dir, ctx, error) : restore_baze_podataka(dir, ctx, error);
    if (!ok) {
        if (keeping) {
            std::string back_error;
            if (replace_live_database(kept, live, back_error)) {
                remove_database_file(kept);
                ctx.log("[INFO] Prethodni podaci su vraćeni u bazu");
            } else {
                ctx.log("[ERROR] Prethodni podaci nisu vraćeni, sačuvani su u " + to_std_string(kept) + ": " + back_error);
            }
        }
        throw std::runtime_error(
            Failure{"restore_database_failed", Json{{"e", error}}, "The database could not be replaced: {e}"}.text());
    }
    if (keeping) remove_database_file(kept);
    if (hooks.ensure_store_tables) hooks.ensure_store_tables();
}

}  // namespace

Result restore_iz_backup(const backup::Context& ctx, const Hooks& hooks) {
    Result result;
    try {
        ctx.log("[REFRESH] Započinjem restore iz backup-a...");
        const QString dir = to_qstring(backup::BACKUP_DIR);
        const auto newest = backup::newest_database_copy(dir, false);
        if (!newest) {
            ctx.log("[WARNING] Nema backup-a baze podataka");
            throw std::runtime_error(no_copy_failure().text());
        }
        if (auto failure = check_database_copy(*newest)) throw std::runtime_error(failure->text());

        replace_database(dir, false, ctx, hooks);

        for (std::size_t i = 0; i < backup::RESTORE_FILES; ++i) {
            const QString name = to_qstring(backup::BACKUP_LIST[i]);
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
    } catch (const std::exception& e) {
        result.failure = plain_failure(e.what());
        ctx.log("[ERROR] Greška pri restore-u: " + std::string(e.what()));
    }
    return result;
}

Result restore_iz_fajla(const QString& zip_path, const backup::Context& ctx, const Hooks& hooks) {
    Result result;
    const QString temp = to_qstring(TEMP_RESTORE);
    bool temp_made = false;
    try {
        ctx.log("[REFRESH] Restore iz ZIP fajla: " + to_std_string(zip_path));
        const ZipCheck check = check_zip(zip_path);
        if (!check.ok) throw std::runtime_error(check.failure.text());

        QString error;
        if (QFileInfo::exists(temp) && !ctx.fs->remove_tree(temp, error)) throw std::runtime_error(to_std_string(error));
        if (!QDir().mkpath(temp)) throw std::runtime_error("cannot create folder " + to_std_string(temp));
        temp_made = true;

        int code = 0;
        zip_t* archive = zip_open(zip_path.toLocal8Bit().constData(), ZIP_RDONLY, &code);
        if (!archive) throw std::runtime_error("cannot open " + to_std_string(zip_path));
        const QString base = QDir(temp).absolutePath();
        for (const ZipMember& member : check.members) {
            std::string extract_error;
            if (!extract(archive, member, base, extract_error)) {
                zip_close(archive);
                throw std::runtime_error(extract_error);
            }
        }
        zip_close(archive);

        const auto newest = backup::newest_database_copy(temp, true);
        if (!newest) {
            ctx.log("[WARNING] Nema backup-a baze podataka u ZIP-u");
            throw std::runtime_error(no_copy_failure().text());
        }
        if (auto failure = check_database_copy(*newest)) throw std::runtime_error(failure->text());

        replace_database(temp, true, ctx, hooks);

        QStringList files;
        QDirIterator it(temp, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        files.sort();
        for (const QString& path : files) {
            const QString name = QFileInfo(path).fileName();
            // Only the data sets of the restore list; "users.json",
            // "backup_settings.json" and anything else stay out.
            if (!in_restore_list(name)) continue;
            QString copy_error;
            if (!ctx.fs->copy_file(path, name, copy_error)) throw std::runtime_error(to_std_string(copy_error));
            ++result.count;
            ctx.log("[OK] Restore: " + to_std_string(name));
        }
        ctx.fs->remove_tree(temp, error);
        ctx.log("[OK] Restore iz ZIP završen! " + std::to_string(result.count) + " fajlova");
        result.ok = true;
    } catch (const std::exception& e) {
        if (temp_made) {
            QString ignored;
            ctx.fs->remove_tree(temp, ignored);
        }
        result.failure = plain_failure(e.what());
        ctx.log("[ERROR] Greška pri restore-u iz ZIP: " + std::string(e.what()));
    }
    return result;
}

}  // namespace vlx::system::restore
