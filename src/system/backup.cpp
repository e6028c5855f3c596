// Local and folder backups. The database copy goes through SQLite's online
// backup API rather than a byte copy, so a file another workstation is
// writing to still yields a consistent copy.
#include "system/backup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <zip.h>

#include "core/config_manager.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"

using namespace vlx::core;

namespace vlx::system::backup {

const std::array<std::string, core::BACKUP_SETS.size()>& backup_list() {
    static const auto files = [] {
        std::array<std::string, core::BACKUP_SETS.size()> names;
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = core::json_file_name(core::BACKUP_SETS[i]);
        return names;
    }();
    return files;
}
namespace {

constexpr int DB_BUSY_TIMEOUT_MS = 5000;
constexpr int BACKUP_BUSY_RETRIES = 50;
// Pages of the database copy between two progress reports (1 MB of 4 KB
// pages): a step takes a few hundredths of a second, so the progress dialog
// can be up within half a second even while the machine is busy, where a
// first step of 16 MB took up to a second and a half.
constexpr int COPY_PAGES_PER_STEP = 256;
// Where the database copy ends within a backup to ZIP: compressing it takes
// most of the time.
constexpr std::size_t ZIP_COPY_SHARE = 250;
// Where the database copy with its check, and then the data-set files, end
// within a local backup.
constexpr std::size_t LOCAL_COPY_SHARE = 900;
constexpr std::size_t LOCAL_FILES_END = 980;
constexpr auto BACKUP_BUSY_WAIT = std::chrono::milliseconds(100);
// What a copy stopped through its progress says.
constexpr const char* CANCELED = "canceled";
// Pages read between two reports of a long statement (1 MB of 4 KB pages).
constexpr std::size_t PAGES_PER_REPORT = 256;
// Instructions of a statement between two looks at the pages read.
constexpr int INSTRUCTIONS_PER_LOOK = 2000;

std::string tr(std::string_view key, std::string_view english) { return lookup_text(key, english); }


QString backup_dir() { return to_qstring(BACKUP_DIR); }

// Database mode is read at each use; an unreadable flag counts as off.
bool in_database_mode() {
    try {
        return get_config().is_database_mode();
    } catch (const std::exception&) {
        return false;
    }
}

// The ".json" names directly in a folder, in listing order.
QStringList json_names(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The same-second counter of a copy's name: "<stamp>.db" is 0, "<stamp>_3.db" 3.
std::pair<QString, int> copy_order_key(const QString& name) {
    const QString core = name.chopped(static_cast<qsizetype>(DB_COPY_SUFFIX.size()));
    const qsizetype stamp_end = static_cast<qsizetype>(DB_COPY_PREFIX.size()) + 15;
    if (core.size() > stamp_end + 1 && core[stamp_end] == QLatin1Char('_')) {
        bool ok = false;
        const int counter = core.mid(stamp_end + 1).toInt(&ok);
        if (ok) return {core.left(stamp_end), counter};
    }
    return {core, 0};
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t KB = 1024;
    constexpr std::uint64_t MB = 1024 * 1024;
    if (bytes < KB) return std::to_string(bytes) + " B";
    if (bytes < MB) return core::format_fixed(static_cast<double>(bytes) / static_cast<double>(KB), 1) + " KB";
    return core::format_fixed(static_cast<double>(bytes) / static_cast<double>(MB), 1) + " MB";
}

std::optional<std::uint64_t> folder_size(const QString& dir) {
    if (!QFileInfo(dir).isDir()) return 0;
    std::uint64_t total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.exists()) return std::nullopt;  // a dangling link, or gone while we walked
        total += static_cast<std::uint64_t>(info.size());
    }
    return total;
}

std::string izracunaj_velicinu_backup(const QString& dir) {
    const auto size = folder_size(dir);
    return size ? size_text(*size) : std::string("N/A");
}

PagesRead::PagesRead(sqlite3* db, std::size_t pages, core::Progress progress)
    : db_(db), pages_(std::max<std::size_t>(pages, 1)), progress_(std::move(progress)) {
    if (!progress_ || !db_) return;
    misses_at_start_ = read();
    told_at_ = std::chrono::steady_clock::now();
    sqlite3_progress_handler(db_, INSTRUCTIONS_PER_LOOK, &PagesRead::tick, this);
}

PagesRead::~PagesRead() {
    if (progress_ && db_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

// Pages the connection had to read from its files: each a miss of its cache.
std::size_t PagesRead::read() const {
    int misses = 0;
    int highest = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
    return static_cast<std::size_t>(std::max(misses, 0));
}

int PagesRead::tick(void* self) {
    auto& told = *static_cast<PagesRead*>(self);
    const std::size_t misses = told.read();
    const std::size_t now_read = std::min(misses - std::min(misses, told.misses_at_start_), told.pages_);
    const auto now = std::chrono::steady_clock::now();
    if (now_read < told.told_ + PAGES_PER_REPORT && now - told.told_at_ < core::STILL_RUNNING_EVERY) return 0;
    told.told_ = now_read;
    told.told_at_ = now;
    if (!told.progress_(now_read, told.pages_)) told.stopped_ = true;
    return told.stopped_ ? 1 : 0;
}

void run_statements_beside(sqlite3* db, const core::Progress& progress, std::size_t done, std::size_t total,
                           const std::function<void()>& work) {
    if (!progress) return work();
    bool interrupted = false;
    core::run_telling(work, [&] {
        if (!interrupted && !progress(done, total)) {
            interrupted = true;
            sqlite3_interrupt(db);
        }
    });
}

std::size_t database_pages(const QString& path) {
    constexpr qint64 PAGE = 4096;
    return static_cast<std::size_t>(std::max<qint64>(1, (QFileInfo(path).size() + PAGE - 1) / PAGE));
}
namespace {

// The partial copy with the files SQLite keeps beside it. A journal left by
// an earlier attempt would be played back into the next copy of that name.
void remove_partial_copy(const QString& partial) {
    for (const char* companion : {"", "-journal", "-wal", "-shm"}) QFile::remove(partial + QLatin1String(companion));
}

}  // namespace

bool copy_database(const QString& source, const QString& target, Json& error, bool* damaged,
                   const core::Progress& progress) {
    const QString partial = target + QStringLiteral(".part");
    remove_partial_copy(partial);
    if (damaged) *damaged = false;
    try {
        SQLite::Database from(to_std_string(source).c_str(), SQLite::OPEN_READONLY, DB_BUSY_TIMEOUT_MS, store_vfs());
        {
            SQLite::Database to(to_std_string(partial).c_str(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                DB_BUSY_TIMEOUT_MS, store_vfs());
            SQLite::Backup copy(to, from);
            // Without a listener the file goes across in one step. With one,
            // the pages go across beside this thread, which tells how far
            // they got every STILL_RUNNING_EVERY: the copy's last step and
            // the change of its journal write and sync the whole file, which
            // on a slow disk takes longer than the dialog may wait.
            const int pages_per_step = progress ? COPY_PAGES_PER_STEP : -1;
            std::atomic<std::size_t> copied{0}, total{0};
            std::atomic<bool> stop{false};
            const auto copy_pages = [&] {
                int retries = 0;
                for (;;) {
                    if (stop) throw std::runtime_error(CANCELED);
                    const int rc = copy.executeStep(pages_per_step);
                    if (rc == SQLITE_DONE) break;
                    if (rc == SQLITE_OK) {
                        const auto pages = static_cast<std::size_t>(std::max(copy.getTotalPageCount(), 0));
                        const auto left = static_cast<std::size_t>(std::max(copy.getRemainingPageCount(), 0));
                        total = pages;
                        copied = pages - std::min(left, pages);
                        continue;
                    }
                    if (++retries > BACKUP_BUSY_RETRIES) throw std::runtime_error("database is busy");
                    std::this_thread::sleep_for(BACKUP_BUSY_WAIT);
                }
                // The pages keep the source's header: a live file in WAL mode
                // would give a copy that leaves "-wal" and "-shm" wherever it is read.
                to.exec("PRAGMA journal_mode=DELETE");
            };
            if (progress) {
                core::run_telling(copy_pages, [&] {
                    if (!stop && !progress(copied, 2 * std::max<std::size_t>(total, 1))) stop = true;
                });
                if (stop) throw std::runtime_error(CANCELED);
            } else {
                copy_pages();
            }
            const auto pages = static_cast<std::size_t>(std::max(copy.getTotalPageCount(), 1));
            if (progress && !progress(pages, 2 * pages)) throw std::runtime_error(CANCELED);
            std::string problem;
            try {
                // The check reads every page again, about as long as the copy.
                run_statements_beside(to.getHandle(), progress, pages, 2 * pages, [&] {
                    SQLite::Statement check(to, "PRAGMA quick_check");
                    if (!check.executeStep()) problem = "no answer";
                    else if (check.getColumn(0).getString() != "ok") problem = check.getColumn(0).getString();
                });
            } catch (const SQLite::Exception& e) {
                if ((e.getErrorCode() & 0xff) == SQLITE_INTERRUPT) throw std::runtime_error(CANCELED);
                problem = e.what();  // a page too broken to walk
            }
            if (problem.empty() && progress && !progress(2 * pages, 2 * pages)) throw std::runtime_error(CANCELED);
            if (!problem.empty()) {
                if (damaged) *damaged = true;
                throw std::runtime_error("quick_check: " + problem);
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
        remove_partial_copy(partial);
        return false;
    }
    if ((QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        error = core::keyed_field(file_not_replaced(target));
        remove_partial_copy(partial);
        return false;
    }
    return true;
}

bool is_database_copy_name(const QString& file_name) {
    return file_name.startsWith(to_qstring(DB_COPY_PREFIX), Qt::CaseSensitive) &&
           file_name.endsWith(to_qstring(DB_COPY_SUFFIX), Qt::CaseSensitive);
}

std::vector<QString> database_copies(const QString& dir, bool recursive) {
    std::vector<std::pair<std::pair<QString, int>, QString>> found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (!is_database_copy_name(name)) continue;
        // Within a tree the full path decides, as for the names in one folder.
        const QString rel_folder = QFileInfo(QDir(dir).relativeFilePath(path)).path();
        auto [stem, counter] = copy_order_key(name);
        found.push_back({{rel_folder + QLatin1Char('/') + stem, counter}, path});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<QString> copies;
    for (auto& entry : found) copies.push_back(std::move(entry.second));
    return copies;
}

std::optional<QString> newest_database_copy(const QString& dir, bool recursive) {
    auto copies = database_copies(dir, recursive);
    if (copies.empty()) return std::nullopt;
    return std::move(copies.front());
}

DatabaseCopy backup_baze_podataka(const QString& backup_dir_path, const Context& ctx) {
    DatabaseCopy result;
    bool damaged = false;
    try {
        const QString db_path = to_qstring(get_config().get_database_path());
        if (db_path.isEmpty() || !QFileInfo(db_path).isFile()) {
            ctx.log("[WARNING] " + tr("database_missing", "The database does not exist"));
            result.ishod = DatabaseCopy::Ishod::no_database;
            return result;
        }
        const QString stamp = to_qstring(file_time_stamp(ctx.clock->now()));
        const QDir dir(backup_dir_path);
        QString name = to_qstring(DB_COPY_PREFIX) + stamp + to_qstring(DB_COPY_SUFFIX);
        for (int counter = 1; QFileInfo::exists(dir.filePath(name)); ++counter)
            name = to_qstring(DB_COPY_PREFIX) + stamp + QStringLiteral("_%1").arg(counter) + to_qstring(DB_COPY_SUFFIX);
        if (copy_database(db_path, dir.filePath(name), result.error, &damaged, ctx.progress)) {
            ctx.log("🗄️ " + tr("database_backed_up", "Database backup") + ": " + to_std_string(name));
            result.ishod = DatabaseCopy::Ishod::copied;
            result.file = dir.filePath(name);
            return result;
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    if (result.error == CANCELED) {
        // Stopped by the user: the caller says so, once.
        result.ishod = DatabaseCopy::Ishod::canceled;
        return result;
    }
    result.ishod = damaged ? DatabaseCopy::Ishod::damaged : DatabaseCopy::Ishod::failed;
    ctx.log("[ERROR] " + tr("database_backup_error", "Database backup error") + ": " + core::field_text(result.error));
    return result;
}

namespace {

// The database copy is the one real backup in database mode: a backup
// without it must not end as a success.
std::optional<Failure> database_copy_failure(const DatabaseCopy& copy) {
    if (copy.ishod == DatabaseCopy::Ishod::damaged)
        return Failure{"database_copy_damaged", Json{{"e", copy.error}},
                       "The copy of the database fails the check ({e}): the live database is damaged"};
    if (copy.ishod == DatabaseCopy::Ishod::failed)
        return Failure{"database_backup_error_detail", Json{{"e", copy.error}},
                       "Database backup error: {e}"};
    if (copy.ishod == DatabaseCopy::Ishod::no_database && in_database_mode())
        return Failure{"baza_podataka_ne_postoji", Json::object(), "The database file does not exist"};
    return std::nullopt;
}

// Beside its target until the backup has every piece: the copies of the
// older file form and "backup_info.json" replace the last backup's only
// once nothing can fail for want of space.
const QString STAGED_SUFFIX = QStringLiteral(".new");

// A refused backup's message: why, and that it left nothing, or what it
// could not remove.
Failure refused_backup(const Failure& why, const std::vector<QString>& left) {
    if (left.empty())
        return Failure{"backup_nothing_kept", Json{{"e", core::keyed_field(why)}},
                       "{e}\nNothing of this backup was kept."};
    std::string names;
    for (const QString& path : left) names += (names.empty() ? "" : ", ") + to_std_string(path);
    return Failure{"backup_leftovers_not_removed", Json{{"e", core::keyed_field(why)}, {"left", names}},
                   "{e}\nWhat this backup left could not all be removed: {left}"};
}

// Removes what a refused backup made; the paths it could not remove.
std::vector<QString> remove_made(FileOps& fs, const std::vector<QString>& made) {
    std::vector<QString> left;
    for (const QString& path : made) {
        QString ignored;
        if (QFileInfo::exists(path) && !fs.remove_file(path, ignored)) left.push_back(path);
    }
    return left;
}

}  // namespace

LocalBackup kreiraj_backup(const Context& ctx) {
    LocalBackup result;
    // What this backup has written so far, to be removed when it is refused.
    std::vector<QString> made;
    const auto refuse = [&](const Failure& why) {
        result.ok = false;
        result.failure = refused_backup(why, remove_made(*ctx.fs, made));
        ctx.log("[ERROR] " + tr("greska_pri_kreiranju_backup_a", "Error creating backup") + ": " + result.failure.text());
        return result;
    };
    try {
        ctx.log("[REFRESH] " + tr("starting_backup_creation", "Starting backup creation..."));
        const QString dir = backup_dir();
        if (!QFileInfo(dir).isDir()) {
            if (!QDir().mkpath(dir)) return refuse(folder_not_created(dir));
            ctx.log("[FOLDER] " + tr("created_backup_directory", "Created backup directory") + ": " + to_std_string(dir));
        }
        // The database copy and its check, then the data-set files one by
        // one, then the size and the information file; told at the end of
        // each. The local backup is not stopped halfway: the answers are
        // not heard.
        Context copy_ctx = ctx;
        copy_ctx.progress = progress_part(ctx.progress, 0, LOCAL_COPY_SHARE);
        const DatabaseCopy copy = backup_baze_podataka(dir, copy_ctx);
        if (auto failure = database_copy_failure(copy)) return refuse(*failure);
        if (copy.ishod == DatabaseCopy::Ishod::copied) made.push_back(copy.file);
        const auto files_progress = progress_part(ctx.progress, LOCAL_COPY_SHARE, LOCAL_FILES_END);
        core::report_progress(files_progress, 0, backup_list().size());

        Json names = Json::array();
        std::vector<QString> staged;  // in the order of the list, each beside its target
        std::uint64_t replaced_bytes = 0;
        for (std::size_t i = 0; i < backup_list().size(); ++i) {
            const std::string& name = backup_list()[i];
            names.push_back(name);
            const QString file = to_qstring(name);
            if (QFileInfo(file).isFile()) {
                const QString target = QDir(dir).filePath(file);
                QString error;
                made.push_back(target + STAGED_SUFFIX);
                if (!ctx.fs->copy_file(file, target + STAGED_SUFFIX, error)) return refuse(system_error(to_std_string(error)));
                staged.push_back(target);
                if (const QFileInfo old(target); old.isFile()) replaced_bytes += static_cast<std::uint64_t>(old.size());
                ++result.broj_fajlova;
                ctx.log("[OK] " + tr("file_backed_up", "Backed up") + ": " + name);
            } else {
                ctx.log("[WARNING] " + tr("file_not_exists", "File does not exist") + ": " + name);
            }
            core::report_progress(files_progress, i + 1, backup_list().size());
        }

        // The folder as it will stand once the staged copies have replaced
        // the older ones, the older "backup_info.json" still in it.
        const auto size = folder_size(dir);
        result.velicina = size && *size >= replaced_bytes ? size_text(*size - replaced_bytes) : std::string("N/A");
        Json info = Json::object();
        info["datum_kreiranja"] = readable_time(ctx.clock->now());
        info["broj_fajlova"] = result.broj_fajlova;
        info["fajlovi"] = names;
        info["velicina_backup"] = result.velicina;
        const QString info_path = QDir(dir).filePath(to_qstring(BACKUP_INFO_FILE));
        QString error;
        made.push_back(info_path + STAGED_SUFFIX);
        if (!ctx.fs->write_file(info_path + STAGED_SUFFIX, QByteArray::fromStdString(to_indented_text(info)), error))
            return refuse(system_error(to_std_string(error)));
        staged.push_back(info_path);

        // Every piece is written: they take their names, the information last.
        for (const QString& target : staged) {
            if ((QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(target + STAGED_SUFFIX, target))
                return refuse(file_not_replaced(target));
        }

        ctx.log("[OK] " + tr("backup_successfully_created", "Backup successfully created") + "! " +
                std::to_string(result.broj_fajlova) + " " + tr("fajlova", "Files"));
        ctx.log("[DATA] " + tr("backup_size", "Backup size") + ": " + result.velicina);
        core::report_progress(ctx.progress, PROGRESS_UNITS, PROGRESS_UNITS);
        result.ok = true;
    } catch (const std::exception& e) {
        return refuse(system_error(e.what()));
    }
    return result;
}

core::Progress progress_part(const core::Progress& whole, std::size_t from, std::size_t to) {
    return core::progress_part(whole, from, to, PROGRESS_UNITS);
}

namespace {

// What libzip's callbacks share while an archive is written.
struct ZipListener {
    const core::Progress* progress = nullptr;
    bool stop = false;
};

void on_zip_progress(zip_t*, double share, void* state) {
    auto* listener = static_cast<ZipListener*>(state);
    if (listener->stop) return;
    const auto done = static_cast<std::size_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(PROGRESS_UNITS));
    if (!(*listener->progress)(done, PROGRESS_UNITS)) listener->stop = true;
}

int on_zip_cancel(zip_t*, void* state) { return static_cast<ZipListener*>(state)->stop ? 1 : 0; }

}  // namespace

bool write_zip(const QString& folder, const QString& zip_path, std::string& error, const core::Progress& progress,
               bool* canceled) {
    if (canceled) *canceled = false;
    // Names inside the archive are relative to the folder as a whole path:
    // from a relative folder they would still carry the folder itself.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QStringList members;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) members << root.relativeFilePath(it.next());
    members.sort();

    QFile::remove(zip_path);
    if (members.isEmpty()) {
        // libzip writes no file for an archive without members; an empty ZIP
        // is only its end record.
        QFile out(zip_path);
        const QByteArray end_record = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        if (!out.open(QIODevice::WriteOnly) || out.write(end_record) != end_record.size() || !out.flush()) {
            error = to_std_string(out.errorString());
            out.close();
            QFile::remove(zip_path);
            return false;
        }
        return true;
    }

    int code = 0;
    zip_t* archive = zip_open(zip_path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = why;
        zip_discard(archive);
        QFile::remove(zip_path);
        return false;
    };
    for (const QString& member : members) {
        const QString path = root.filePath(member);
        zip_source_t* source = zip_source_file(archive, path.toLocal8Bit().constData(), 0, -1);
        if (!source) return fail(zip_strerror(archive));
        const zip_int64_t index = zip_file_add(archive, member.toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return fail(zip_strerror(archive));
        }
        const auto mtime = static_cast<time_t>(QFileInfo(path).lastModified().toSecsSinceEpoch());
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, ZIP_DEFLATE_LEVEL) != 0 ||
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), mtime, 0) != 0)
            return fail(zip_strerror(archive));
    }
    // libzip writes into a temporary file beside the target and renames it
    // once complete; a cancelled close removes it.
    ZipListener listener{&progress, false};
    if (progress) {
        zip_register_progress_callback_with_state(archive, 0.005, on_zip_progress, nullptr, &listener);
        zip_register_cancel_callback_with_state(archive, on_zip_cancel, nullptr, &listener);
    }
    if (zip_close(archive) != 0) {
        if (listener.stop && canceled) *canceled = true;
        return fail(listener.stop ? std::string("canceled") : std::string(zip_strerror(archive)));
    }
    return true;
}

FolderBackup backup_u_folder(const QString& chosen, const Context& ctx) {
    FolderBackup result;
    // A relative folder is taken from the working folder, and named whole.
    const QString folder = QDir::cleanPath(QDir(chosen).absolutePath());
    QString work;  // the working folder once this backup has made it
    // A refused backup leaves nothing in the chosen folder: its working
    // folder goes (a partly written archive is removed where it is written).
    const auto refuse = [&](const Failure& why) {
        std::vector<QString> left;
        QString ignored;
        if (!work.isEmpty() && !ctx.fs->remove_tree(work, ignored)) left.push_back(work);
        result.failure = refused_backup(why, left);
        ctx.log("[ERROR] " + tr("greska_pri_backup_u", "Error during backup") + ": " + result.failure.text());
        return result;
    };
    try {
        ctx.log("[REFRESH] " + tr("kreiranje_backup_a_u_folder", "Creating the backup in the folder") + ": " +
                to_std_string(folder));
        const QString stamp = to_qstring(file_time_stamp(ctx.clock->now()));
        const QString wanted = QDir(folder).filePath(to_qstring(FOLDER_BACKUP_PREFIX) + stamp);
        // Someone else's folder of that name is no leftover of ours.
        if (QFileInfo::exists(wanted)) {
            result.failure = Failure{"backup_folder_exists", Json{{"folder", to_std_string(wanted)}},
                                     "The folder {folder} is there already; the backup was not written into it"};
            ctx.log("[ERROR] " + tr("greska_pri_backup_u", "Error during backup") + ": " + result.failure.text());
            return result;
        }
        if (!QDir().mkdir(wanted)) return refuse(folder_not_created(wanted));
        work = wanted;

        // A stop asked for through the progress is heard here and ends the
        // backup with its folder removed.
        bool stopped = false;
        Context copy_ctx = ctx;
        if (ctx.progress)
            copy_ctx.progress = [&stopped, part = progress_part(ctx.progress, 0, ZIP_COPY_SHARE)](std::size_t done,
                                                                                                 std::size_t total) {
                stopped = stopped || !part(done, total);
                return !stopped;
            };
        const DatabaseCopy copy = backup_baze_podataka(work, copy_ctx);
        // A stop leaves nothing behind: the working folder goes, no archive stays.
        const auto canceled = [&] {
            QString ignored;
            ctx.fs->remove_tree(work, ignored);
            // The page tells the user, once.
            result.canceled = true;
            result.failure = Failure{"backup_zip_otkazan", Json::object(),
                                     "The ZIP backup was cancelled; no file was left behind"};
            return result;
        };
        if (stopped) return canceled();
        if (auto failure = database_copy_failure(copy)) return refuse(*failure);

        for (std::size_t i = 0; i < FOLDER_BACKUP_FILES; ++i) {
            const QString file = to_qstring(backup_list()[i]);
            if (!QFileInfo(file).isFile()) continue;
            QString error;
            if (!ctx.fs->copy_file(file, QDir(work).filePath(file), error)) return refuse(system_error(to_std_string(error)));
            ctx.log("[OK] " + tr("file_backed_up", "Backed up") + ": " + to_std_string(file));
        }

        const QString zip_path = QDir::cleanPath(QFileInfo(work).absoluteFilePath()) + QStringLiteral(".zip");
        std::string error;
        bool zip_canceled = false;
        if (!write_zip(work, zip_path, error, progress_part(ctx.progress, ZIP_COPY_SHARE, PROGRESS_UNITS), &zip_canceled)) {
            if (!zip_canceled) return refuse(file_not_written(zip_path, to_qstring(error)));
            return canceled();
        }
        QString remove_error;
        if (!ctx.fs->remove_tree(work, remove_error)) {
            QFile::remove(zip_path);  // a backup that succeeds whole or leaves nothing
            return refuse(folder_not_removed(work, remove_error));
        }

        ctx.log("[OK] " + tr("backup_zip_kreiran", "Backup ZIP created") + ": " + to_std_string(zip_path));
        core::report_progress(ctx.progress, PROGRESS_UNITS, PROGRESS_UNITS);
        result.ok = true;
        result.zip_path = zip_path;
    } catch (const std::exception& e) {
        return refuse(system_error(e.what()));
    }
    return result;
}

InfoText backup_info_text() {
    InfoText result;
    try {
        const QString dir = backup_dir();
        if (!QFileInfo(dir).isDir()) {
            result.no_backup_dir = true;
            return result;
        }
        std::string text;
        const QString info_path = QDir(dir).filePath(to_qstring(BACKUP_INFO_FILE));
        if (QFileInfo(info_path).isFile()) {
            QFile file(info_path);
            if (!file.open(QIODevice::ReadOnly)) {
                result.failure = Failure{"backup_info_not_read",
                                         Json{{"file", to_std_string(info_path)}, {"e", to_std_string(file.errorString())}},
                                         "The file {file} could not be read ({e})"};
                return result;
            }
            const auto info = parse_json(file.readAll().toStdString());
            if (!info || !info->is_object()) {
                result.failure = Failure{"backup_info_not_json", Json{{"file", to_std_string(info_path)}},
                                         "{file} is not a valid JSON object"};
                return result;
            }
            auto field = [&](const char* key) {
                const auto it = info->find(key);
                if (it == info->end() || it->is_null()) return std::string("N/A");
                return it->is_string() ? it->get<std::string>() : it->dump();
            };
            text = QString::fromStdString(tr("backup_informacije", "Backup Information")).toUpper().toStdString() + ":\n\n";
            text += tr("backup_created_on", "Created on") + ": " + field("datum_kreiranja") + "\n";
            text += tr("number_of_files", "Number of files") + ": " + field("broj_fajlova") + "\n";
            text += tr("size", "Size") + ": " + field("velicina_backup") + "\n\n";
            text += tr("files_in_backup", "Files in the backup") + ":";
            const auto files = info->find("fajlovi");
            if (files != info->end() && files->is_array()) {
                for (const auto& entry : *files) {
                    const std::string name = entry.is_string() ? entry.get<std::string>() : entry.dump();
                    const QFileInfo copy(QDir(dir).filePath(QString::fromStdString(name)));
                    if (copy.isFile())
                        text += "\n[OK] " + name + " (" + std::to_string(copy.size()) + " B)";
                    else
                        text += "\n[ERROR] " + name + " (" + tr("file_missing_mark", "missing") + ")";
                }
            }
        } else {
            const QStringList names = json_names(dir);
            text = QString::fromStdString(tr("backup_informacije", "Backup Information")).toUpper().toStdString() +
                   ":\n\n";
            text += tr("direktorijum", "Directory") + ": " + to_std_string(dir) + "\n";
            text += tr("broj_json_fajlova", "Number of JSON files") + ": " + std::to_string(names.size()) + "\n";
            text += tr("velicina", "Size") + ": " + izracunaj_velicinu_backup(dir) + "\n\n";
            text += tr("fajlovi", "Files") + ":";
            for (const QString& name : names)
                text += "\n[FILE] " + to_std_string(name) + " (" + std::to_string(QFileInfo(QDir(dir).filePath(name)).size()) +
                        " B)";
        }
        result.ok = true;
        result.text = std::move(text);
    } catch (const std::exception& e) {
        result.failure = system_error(e.what());
    }
    return result;
}

void refresh_backup(const Context& ctx) {
    try {
        ctx.log("[REFRESH] " + tr("refreshing_backup_status", "Refreshing backup status..."));
        const QString dir = backup_dir();
        if (!QFileInfo(dir).isDir()) {
            if (!QDir().mkpath(dir)) {
                ctx.log("[ERROR] " + tr("status_refresh_error", "Error refreshing the status") + ": " +
                        folder_not_created(dir).text());
                return;
            }
            ctx.log("[FOLDER] " + tr("created_backup_directory", "Created backup directory") + ": " + to_std_string(dir));
        }
        const QStringList names = json_names(dir);
        ctx.log("[FOLDER] " + tr("backup_directory", "Backup directory") + ": " + to_std_string(dir));
        ctx.log("[DATA] " + tr("number_of_files", "Number of files") + ": " + std::to_string(names.size()));
        ctx.log("[SAVE] " + tr("size", "Size") + ": " + izracunaj_velicinu_backup(dir));
        if (!names.isEmpty()) {
            ctx.log("[LIST] " + tr("latest_backup_files", "Latest backup files") + ":");
            for (qsizetype i = std::max<qsizetype>(0, names.size() - 5); i < names.size(); ++i) {
                const QDateTime modified = QFileInfo(QDir(dir).filePath(names[i])).lastModified();
                ctx.log("   [FILE] " + to_std_string(names[i]) + " (" + to_std_string(modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"))) +
                        ")");
            }
        }
        ctx.log("[OK] " + tr("backup_status_refreshed", "Backup status refreshed"));
    } catch (const std::exception& e) {
        ctx.log("[ERROR] " + tr("status_refresh_error", "Error refreshing the status") + ": " + std::string(e.what()));
    }
}

}  // namespace vlx::system::backup
