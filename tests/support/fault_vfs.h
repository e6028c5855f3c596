// A disk that fails on purpose: an SQLite VFS, registered under its own name,
// that passes everything to the default VFS but fails a chosen write, sync,
// truncation or deletion of a database's files, the way SQLite tests its own
// recovery from I/O errors (and a read, for what comes after). Open a connection through FAULT_VFS_NAME (the
// store: core::set_store_vfs) and arm the faults to make.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <sqlite3.h>

namespace vlx::test {

inline constexpr const char* FAULT_VFS_NAME = "velmora-fault";

enum class FaultFile { database, journal, wal };

enum class FaultStep {
    read,      // xRead fails, nothing read
    write,     // xWrite fails, nothing written
    sync,      // xSync fails, nothing flushed (what was written stays in the file)
    truncate,  // xTruncate fails, the size stays
    // The file is deleted, then an error is returned: a delete whose answer
    // was lost (a directory that did not sync, a share that did not reply).
    delete_done,
};

struct Fault {
    FaultFile file = FaultFile::database;
    FaultStep step = FaultStep::write;
    int nth = 1;    // the nth such call after arming fails first
    int times = 1;  // and so many in a row from there
    int code = SQLITE_IOERR_WRITE;
};

// Registers the VFS once (never as the default one); safe to call again.
void register_fault_vfs();

// Adds a fault, its calls counted from now.
void arm_fault(const Fault& fault);
// Makes every sync of a database, journal or WAL file take `each` longer,
// as on a slow or shared disk; cleared by clear_faults.
void slow_syncs(std::chrono::milliseconds each);
// Drops the faults not made yet, and the slow syncs.
void clear_faults();
// How many armed faults have failed a call since the last clear.
int faults_made();

// Runs `then` once, on the thread that next opens a database file through
// the VFS, before that file opens: another workstation's work between two
// steps of ours (a commit that failed and the look at what it left). Dropped
// by clear_faults.
void at_next_open(std::function<void()> then);

}  // namespace vlx::test
