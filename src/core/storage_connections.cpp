// The connections each thread keeps to the store's file, and the lease a
// call holds on one; closed before a fork, a restore or a replaced file.
#include "core/storage_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vlx::core {

using namespace store_internal;

namespace {

constexpr int WINDOW_CACHE_KIB = 16 * 1024;

}  // namespace

// ---- kept connections -----------------------------------------------------

// Each thread keeps its connections to the store's file (opening one reads
// the schema again, which cost more than most reads). A connection is used
// by its own thread only; close_store_connections() closes those of every
// thread, waiting for a call in progress to end.
namespace kept {

struct Registry {
    std::mutex mutex;
    std::vector<Connection*> all;
};

// Never destroyed: threads end, and close their connections, after static
// objects may be gone.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

long this_process() {
#ifndef _WIN32
    return static_cast<long>(::getpid());
#else
    return 0;
#endif
}

// Whether the path holds another file now than the one the connection has
// open (replaced, moved or deleted): the open file's number cannot go to a
// new file while the connection holds it.
bool file_moved(SQLite::Database& db) {
    int moved = 0;
    if (sqlite3_file_control(db.getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
    return moved != 0;
}

// Closes the connection (the caller holds its use). A child process drops
// its parent's connection unclosed: closing it would end the parent's
// journal. When the path holds another file now, its "-wal" and "-shm" are
// that file's and stay (SQLite skips the checkpoint of a moved file; the
// journal is kept by name besides).
void close(Connection& c) {
    if (!c.db) return;
    if (current_memory == c.memory.get()) current_memory = nullptr;
    if (c.pid != this_process()) {
        (void)c.memory.release();
        (void)c.db.release();
        return;
    }
    c.memory.reset();
    if (file_moved(*c.db)) {
        int persist = 1;
        sqlite3_file_control(c.db->getHandle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
    c.db.reset();
}

// The path as it names a file now: a relative one names another file after
// the working folder changed.
std::string absolute_path(const std::string& path) {
    std::error_code error;
    // The last answer of this thread, while the path and the folder stay.
    thread_local std::string last_path, last_folder, last_absolute;
    std::string folder;
    if (!std::filesystem::path(path).is_absolute()) {
        folder = std::filesystem::current_path(error).string();
        if (error) return path;
    }
    if (!last_absolute.empty() && path == last_path && folder == last_folder) return last_absolute;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    last_path = path;
    last_folder = std::move(folder);
    last_absolute = absolute.lexically_normal().string();
    return last_absolute;
}

std::optional<FileState> file_state(const std::string& path) {
    FileState state;
#ifndef _WIN32
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    state.device = static_cast<std::uint64_t>(info.st_dev);
    state.inode = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<std::int64_t>(info.st_size);
    state.written_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
#else
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    state.size = static_cast<std::int64_t>(size);
    state.written_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
#endif
    return state;
}

// Which file each path named when a connection to it last opened, so a file
// put in its place while no connection was open is still found out.
bool names_another_file(const std::string& path) {
    static std::mutex mutex;
    static auto* opened = new std::unordered_map<std::string, FileState>;  // outlives the threads' connections
    const auto now = file_state(path);
    if (!now) return false;
    std::lock_guard lock(mutex);
    const auto [it, first] = opened->try_emplace(path, *now);
    const bool another = !first && !it->second.same_file(*now);
    it->second = *now;
    return another;
}

constexpr std::size_t KEPT_PER_THREAD = 4;

struct ThreadConnections {
    std::vector<std::unique_ptr<Connection>> kept;  // the most recently used first
    int active = 0;                                 // leases held by this thread
    ~ThreadConnections() {
        std::lock_guard lock(registry().mutex);
        auto& all = registry().all;
        for (auto& c : kept) {
            all.erase(std::remove(all.begin(), all.end(), c.get()), all.end());
            std::lock_guard use(c->use);
            close(*c);
        }
    }
};

ThreadConnections& of_this_thread() {
    thread_local ThreadConnections connections;
    return connections;
}

// The VFS every connection opens through (set_store_vfs); none: SQLite's default.
std::atomic<const char*> vfs_name{nullptr};

std::unique_ptr<SQLite::Database> open(const std::string& path, int flags, int busy_timeout_ms, bool rollback_journal) {
    auto db = std::make_unique<SQLite::Database>(path.c_str(), flags, busy_timeout_ms, vfs_name.load());
    if (rollback_journal) {
        // Leaves a file that another connection still holds in WAL as it is.
        try {
            db->exec("PRAGMA journal_mode=DELETE");
        } catch (const SQLite::Exception&) {
        }
    }
    return db;
}

}  // namespace kept

SqlStorage::Lease::Lease(kept::Connection& c) : kept_(&c), lock_(c.use) {
    c.in_use = true;
    ++kept::of_this_thread().active;
}

SqlStorage::Lease::~Lease() {
    if (!kept_) return;
    // After an error, or with a transaction left open, the next call
    // opens again.
    if (kept_->db && (kept_->close_after || std::uncaught_exceptions() > exceptions_ ||
                      !sqlite3_get_autocommit(kept_->db->getHandle())))
        kept::close(*kept_);
    kept_->left = kept_->db ? kept::file_state(kept_->path) : std::nullopt;
    kept_->close_after = false;
    kept_->in_use = false;
    if (current_memory == kept_->memory.get()) current_memory = nullptr;
    --kept::of_this_thread().active;
}

namespace kept {

// A process that forks closes its kept connections first: a child that
// inherits an open connection inherits SQLite's record of the locks it
// holds, which the child does not hold. The child opens its own.
void close_before_fork() {
#ifndef _WIN32
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork([] { close_store_connections(); }, nullptr, nullptr); });
#endif
}

}  // namespace kept

SqlStorage::Lease SqlStorage::connection() const {
    kept::close_before_fork();
    const int flags = create_missing_ ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE : SQLite::OPEN_READWRITE;
    auto& mine = kept::of_this_thread();
    // Inside another call of this thread: a connection of its own, as every
    // call had before.
    if (mine.active > 0) return Lease(kept::open(path_, flags, busy_timeout_ms_, rollback_journal_));
    const std::string path = kept::absolute_path(path_);
    const char* vfs = kept::vfs_name.load();
    auto same = std::find_if(mine.kept.begin(), mine.kept.end(), [&](const auto& c) {
        return c->path == path && c->vfs == vfs && c->flags == flags && c->busy_timeout_ms == busy_timeout_ms_ &&
               c->rollback_journal == rollback_journal_;
    });
    if (same == mine.kept.end()) {
        auto c = std::make_unique<kept::Connection>();
        c->path = path;
        c->vfs = vfs;
        c->flags = flags;
        c->busy_timeout_ms = busy_timeout_ms_;
        c->rollback_journal = rollback_journal_;
        c->owner = std::this_thread::get_id();
        std::lock_guard lock(kept::registry().mutex);
        if (mine.kept.size() >= kept::KEPT_PER_THREAD) {
            auto& last = mine.kept.back();
            auto& all = kept::registry().all;
            all.erase(std::remove(all.begin(), all.end(), last.get()), all.end());
            {
                std::lock_guard use(last->use);
                kept::close(*last);
            }
            mine.kept.pop_back();
        }
        kept::registry().all.push_back(c.get());
        mine.kept.insert(mine.kept.begin(), std::move(c));
        same = mine.kept.begin();
    } else if (same != mine.kept.begin()) {
        std::rotate(mine.kept.begin(), same, same + 1);
        same = mine.kept.begin();
    }
    kept::Connection& c = **same;
    Lease lease(c);
    bool replaced = false;
    if (c.db && c.pid != kept::this_process()) kept::close(c);
    if (c.db && kept::file_moved(*c.db)) {
        replaced = true;
        kept::close(c);
    }
    if (c.db) {
        // Written since this connection's last call by someone else: by
        // another workstation's commit, which SQLite sees, or by a file
        // copied into it, which may count as many commits as the file it
        // replaced. Its cached pages and the marks it kept are not vouched
        // for: they are read again from the file.
        if (const auto now = kept::file_state(path); !now || !c.left || *now != *c.left) {
            sqlite3_db_release_memory(c.db->getHandle());
            c.memory->forget_marks();
        }
    } else {
        c.db = kept::open(path_, flags, busy_timeout_ms_, rollback_journal_);
        replaced = kept::names_another_file(path) || replaced;
        c.pid = kept::this_process();
        // A set's mark counts its rows through an index; for the journal's
        // 100 000 lines that index outgrows the default cache of 2 MB and is
        // read from the file at every count. The reading threads keep the
        // default, so a start does not hold a cache per thread.
        if (std::this_thread::get_id() == made_on_) c.db->exec("PRAGMA cache_size = -" + std::to_string(WINDOW_CACHE_KIB));
        c.memory = std::make_unique<ConnectionMemory>(c.db->getHandle());
    }
    // Another file under the path (a file server's restore renamed or
    // copied one over it): what any holder read vouches for nothing in it.
    if (replaced) forget_set_marks();
    current_memory = c.memory.get();
    return lease;
}

void set_store_vfs(const char* name) {
    close_store_connections();
    kept::vfs_name = name;
}

const char* store_vfs() { return kept::vfs_name.load(); }

void close_store_connections() {
    std::lock_guard lock(kept::registry().mutex);
    const auto me = std::this_thread::get_id();
    for (kept::Connection* c : kept::registry().all) {
        if (c->owner == me) {
            if (c->in_use) {
                c->close_after = true;  // this thread's call in progress closes it at its end
                continue;
            }
            kept::close(*c);
            continue;
        }
        std::lock_guard use(c->use);
        kept::close(*c);
    }
}

}  // namespace vlx::core
