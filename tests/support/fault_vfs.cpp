// The failing VFS: every call goes to the default VFS, and the armed faults
// are counted against the calls of their file kind and step.
#include "support/fault_vfs.h"

#include <cstring>
#include <mutex>
#include <thread>
#include <string_view>
#include <utility>
#include <vector>

namespace vlx::test {
namespace {

// `seen` counts the calls matching the fault's file and step since arming, so two faults armed on
// the same file and step each keep their own count.
struct Armed {
    Fault fault;
    int seen = 0;
};

// One set of faults serves every connection opened through this VFS. SQLite may call in from
// several threads, so each access to these fields holds `mutex`.
struct Faults {
    std::mutex mutex;
    std::vector<Armed> armed;
    int made = 0;
    std::function<void()> at_open;
    std::chrono::milliseconds sync_delay{0};
};

Faults& faults() {
    static Faults f;
    return f;
}

// Whether this call is one that an armed fault fails; the error code when so.
int fault_for(FaultFile file, FaultStep step) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    // At most one fault fails a call, the one armed earliest. The loop returns there, so faults
    // further down the list do not count that call.
    for (auto it = f.armed.begin(); it != f.armed.end(); ++it) {
        if (it->fault.file != file || it->fault.step != step) continue;
        // With nth 3 and times 2, calls 1 and 2 pass here, and calls 3 and 4 fail. At call 4 the
        // test below reads 4 >= 3 + 2 - 1, so the entry is dropped and call 5 goes through.
        if (++it->seen < it->fault.nth) continue;
        const int code = it->fault.code;
        // Erasing destroys the entry and invalidates the iterator, which is why the code was
        // copied out first and the loop is left right after.
        if (it->seen >= it->fault.nth + it->fault.times - 1) f.armed.erase(it);
        ++f.made;
        return code;
    }
    return SQLITE_OK;
}

// A null name asks SQLite for its default VFS. The answer is kept from the first call on, so all
// wrappers forward to the same one.
sqlite3_vfs* real_vfs() {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real;
}

// Our file: the kind it is, and the default VFS's own file right after it.
struct File {
    // Must stay the first member: SQLite only knows the sqlite3_file, and the wrappers cast that
    // pointer back to File.
    sqlite3_file base;
    FaultFile kind;
    bool armable;
    // Points into the same block of memory that SQLite allocated for this File, so it is never
    // freed on its own.
    sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
// The fault of this call of the file, SQLITE_OK when none.
int fault_of(sqlite3_file* f, FaultStep step) {
    const auto* file = reinterpret_cast<File*>(f);
    return file->armable ? fault_for(file->kind, step) : SQLITE_OK;
}

int file_close(sqlite3_file* f) {
    sqlite3_file* real = real_of(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int file_read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
    // SQLITE_OK is zero, so only a fault enters the branch, and it returns before the default VFS
    // is asked. The write, truncate and sync wrappers follow the same order.
    if (const int code = fault_of(f, FaultStep::read)) return code;
    return real_of(f)->pMethods->xRead(real_of(f), out, amount, offset);
}
int file_write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (const int code = fault_of(f, FaultStep::write)) return code;
    return real_of(f)->pMethods->xWrite(real_of(f), data, amount, offset);
}
int file_truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int code = fault_of(f, FaultStep::truncate)) return code;
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
}
int file_sync(sqlite3_file* f, int flags) {
    if (const int code = fault_of(f, FaultStep::sync)) return code;
    if (reinterpret_cast<File*>(f)->armable) {
        std::chrono::milliseconds delay{0};
        {
            // The delay is copied under the lock and slept outside it; sleeping while holding the
            // mutex would stall the other threads' file calls too.
            std::lock_guard lock(faults().mutex);
            delay = faults().sync_delay;
        }
        std::this_thread::sleep_for(delay);
    }
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int file_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
int file_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int file_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int file_reserved(sqlite3_file* f, int* out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
int file_control(sqlite3_file* f, int op, void* arg) {
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int file_sector(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int file_device(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int file_shm_map(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
}
int file_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void file_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int file_shm_unmap(sqlite3_file* f, int delete_flag) {
    return real_of(f)->pMethods->xShmUnmap(real_of(f), delete_flag);
}
// Memory-mapped pages come through here instead of file_read, so they do not advance the count of
// a read fault.
int file_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real_of(f)->pMethods->xFetch(real_of(f), offset, amount, out);
}
int file_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return real_of(f)->pMethods->xUnfetch(real_of(f), offset, page);
}

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 tells
// SQLite that the shared-memory calls (from version 2) and fetch and unfetch (from version 3) are
// present.
const sqlite3_io_methods FILE_METHODS = {
    3,           file_close,      file_read,     file_write,       file_truncate, file_sync,
    file_size,   file_lock,       file_unlock,   file_reserved,    file_control,  file_sector,
    file_device, file_shm_map,    file_shm_lock, file_shm_barrier, file_shm_unmap, file_fetch,
    file_unfetch};

bool ends_with(std::string_view text, std::string_view end) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    if (flags & SQLITE_OPEN_MAIN_DB) {
        std::function<void()> then;
        {
            auto& all = faults();
            std::lock_guard lock(all.mutex);
            // Taking the hook out before running it makes it run once, even if it opens a database
            // through this VFS itself. It runs after the lock is released, since such an open, or
            // arming a fault, takes the same mutex.
            then = std::exchange(all.at_open, {});
        }
        if (then) then();
    }
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose after an open, even a failed one, when pMethods is set. It stays null
    // until the default VFS has set its own.
    file->base.pMethods = nullptr;
    // The default VFS's file starts directly behind ours, in the extra room that szOsFile asks for
    // at registration.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // Temporary files and the like are never failed.
    file->armable = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    // Every other type of file also ends up as `database` here, but `armable` keeps it from being
    // counted.
    file->kind = (flags & SQLITE_OPEN_WAL)            ? FaultFile::wal
                 : (flags & SQLITE_OPEN_MAIN_JOURNAL) ? FaultFile::journal
                                                      : FaultFile::database;
    const int rc = real_vfs()->xOpen(real_vfs(), name, file->real, flags, out_flags);
    if (file->real->pMethods) file->base.pMethods = &FILE_METHODS;
    return rc;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    // A string_view cannot be built from a null pointer, hence the empty text.
    const std::string_view n = name ? name : "";
    const int rc = real_vfs()->xDelete(real_vfs(), name, sync_dir);
    if (rc != SQLITE_OK) return rc;
    // A delete carries no open flags, so the kind is read from the name: "shop.db-journal" counts
    // as a journal. A delete that really failed has already returned its own error and is not
    // counted.
    if (ends_with(n, "-journal")) {
        if (const int code = fault_for(FaultFile::journal, FaultStep::delete_done)) return code;
    } else if (ends_with(n, "-wal")) {
        if (const int code = fault_for(FaultFile::wal, FaultStep::delete_done)) return code;
    }
    return rc;
}
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return real_vfs()->xAccess(real_vfs(), name, flags, out);
}
int vfs_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real_vfs()->xFullPathname(real_vfs(), name, size, out);
}
void* vfs_dl_open(sqlite3_vfs*, const char* name) { return real_vfs()->xDlOpen(real_vfs(), name); }
void vfs_dl_error(sqlite3_vfs*, int size, char* out) { real_vfs()->xDlError(real_vfs(), size, out); }
void (*vfs_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return real_vfs()->xDlSym(real_vfs(), handle, symbol);
}
void vfs_dl_close(sqlite3_vfs*, void* handle) { real_vfs()->xDlClose(real_vfs(), handle); }
int vfs_randomness(sqlite3_vfs*, int size, char* out) { return real_vfs()->xRandomness(real_vfs(), size, out); }
int vfs_sleep(sqlite3_vfs*, int micros) { return real_vfs()->xSleep(real_vfs(), micros); }
int vfs_current_time(sqlite3_vfs*, double* out) { return real_vfs()->xCurrentTime(real_vfs(), out); }
int vfs_last_error(sqlite3_vfs*, int size, char* out) {
    return real_vfs()->xGetLastError ? real_vfs()->xGetLastError(real_vfs(), size, out) : 0;
}
int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
    return real_vfs()->xCurrentTimeInt64(real_vfs(), out);
}

}  // namespace

void register_fault_vfs() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        // SQLite keeps the pointer it is given, so the structure has to outlive the registration.
        static sqlite3_vfs vfs{};
        sqlite3_vfs* real = real_vfs();
        // Version 2 is what makes SQLite look at xCurrentTimeInt64.
        vfs.iVersion = 2;
        // SQLite allocates this many bytes per file: our File followed by the default VFS's own.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = FAULT_VFS_NAME;
        vfs.xOpen = vfs_open;
        vfs.xDelete = vfs_delete;
        vfs.xAccess = vfs_access;
        vfs.xFullPathname = vfs_full_pathname;
        vfs.xDlOpen = vfs_dl_open;
        vfs.xDlError = vfs_dl_error;
        vfs.xDlSym = vfs_dl_sym;
        vfs.xDlClose = vfs_dl_close;
        vfs.xRandomness = vfs_randomness;
        vfs.xSleep = vfs_sleep;
        vfs.xCurrentTime = vfs_current_time;
        vfs.xGetLastError = vfs_last_error;
        vfs.xCurrentTimeInt64 = vfs_current_time_int64;
        // The 0 leaves the default VFS as it was; only connections that name this one use it.
        sqlite3_vfs_register(&vfs, 0);
    });
}

void arm_fault(const Fault& fault) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.armed.push_back({fault, 0});
}

// Also resets the count of failed calls and drops a pending open hook, so nothing carries over to
// the next test.
void clear_faults() {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.armed.clear();
    f.made = 0;
    f.at_open = {};
    f.sync_delay = std::chrono::milliseconds{0};
}

// Replaces the earlier delay rather than adding to it.
void slow_syncs(std::chrono::milliseconds each) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.sync_delay = each;
}

// Only one hook is held: a second call before the next open replaces the first.
void at_next_open(std::function<void()> then) {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    f.at_open = std::move(then);
}

// Counts failed calls, so a single fault with times 2 adds 2 once both have failed.
int faults_made() {
    auto& f = faults();
    std::lock_guard lock(f.mutex);
    return f.made;
}

}  // namespace vlx::test
