// The data store: every data set of the system in one SQLite file, one table
// per data set, one JSON document per row, each set read and replaced whole.
// Nothing here throws to its callers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/change.h"
#include "core/data_sets.h"
#include "core/json.h"
#include "core/log_entry.h"
#include "core/result.h"

namespace SQLite {
class Database;
}

namespace vlx::core {

// What tells whether a set was written since it was read, on this or any
// other workstation. Every write of ours raises the set's write counter in
// the same transaction (`writes`, kept in SET_WRITES_TABLE), which also sees
// a one-row set rewritten whole and a restore that puts rows back under their
// old ids. The table's AUTOINCREMENT sequence, its row count and the schema
// version stay beside it, so writes made without the counter are still seen.
// Beside the counter each write leaves a random stamp of its own: a file
// copied from this one counts the same writes after one write on each side,
// but never by chance carries the same stamp, so two marks that are equal
// mean the same stored rows, whichever file they were read from (a copy
// shares its twin's stamps only for the sets neither side wrote since).
// Read in the same read transaction as the rows it describes.
struct SetMark {
    std::int64_t sequence = -1;
    std::int64_t rows = -1;
    std::int64_t schema = -1;
    std::int64_t writes = -1;
    std::int64_t stamp = -1;  // 0: a file whose counters have no stamps yet
    bool operator==(const SetMark&) const = default;
};

// The table of the write counters: one row per set, by table name.
inline constexpr std::string_view SET_WRITES_TABLE = "set_writes";

// Our own restore, reset and delete-all change files under every reader's
// feet; they drop every mark taken so far, and holders compare epochs. The
// store's kept connections are closed with them.
void drop_set_marks();
std::uint64_t set_marks_epoch();

// A load that says whether the read succeeded, so code that reads, changes
// and writes back a whole set never writes over data it could not read.
struct LoadResult {
    Json data;          // the set, or its empty shape when the read failed
    bool ok = false;    // false: the set could not be read (data is the empty shape)
    std::string error;  // why, when !ok
};

// One stored row of a list data set: the table's row id (unique, never
// reused) and the document it holds.
struct StoredRow {
    std::int64_t row_id = 0;
    Json document;
};

// The rows of a list data set with their row ids, for code that changes
// single rows rather than the whole set. A row whose document does not read
// is counted, not returned; it stays stored as it is.
struct RowsResult {
    std::vector<StoredRow> rows;  // the readable rows, oldest first
    std::size_t unreadable = 0;   // rows left out because they do not read
    SetMark mark;                 // the set's mark, read with the rows
    bool ok = false;              // false: the table could not be read at all
    std::string error;            // why, when !ok
};

// Reads a data set by name (any case, with or without ".json" and blanks, or
// an English alias such as "inventory"). A failed read yields the set's empty
// shape, with the error line on the console.
Json load_data(std::string_view name);
LoadResult load_data_checked(std::string_view name);

// Replaces a data set whole, in one transaction. Converts the top-level
// cena/cena_po_jedinici/ukupna_vrednost/kolicina of list records to floats in
// the caller's records. Returns whether the data was stored; on failure the
// old rows stay.
bool save_data(Json& data, std::string_view name);
bool save_data(const Json& data, std::string_view name);

// The same by the set's id, the way pages reach the store: the load says
// whether it read; the save gives its failure back (the old rows stay).
LoadResult load_set(DataSetId id);
Status save_set(DataSetId id, Json& data, SetMark* mark_after = nullptr);

// What a load of `table` returns after `data` was saved there: the store's
// row split and numeric conversion, then the shaping of a load. Takes the
// value, so a caller done with it moves it in and nothing large is copied.
Json stored_form(DataSetId id, Json data);

// Row-level reading of a list data set (the activity log, say), for the
// owner of the loaded sets: rows that do not read are counted, never lost;
// rows go through Change::remove_rows. Map-shaped sets are refused.
RowsResult load_rows(std::string_view name);

// The rows stored after `after_id`, with what is left of those up to it (how
// many, the lowest id), in one read transaction: a holder of the earlier rows
// can tell whether it only missed appends and trims of the oldest.
struct RowsSince {
    RowsResult added;
    std::int64_t earlier_rows = 0;
    std::int64_t earlier_min_id = 0;
};
RowsSince load_rows_after(DataSetId id, std::int64_t after_id);

// A set changed entry by entry, the held value left as it is: new values of
// entries it holds, by place, and entries appended after them.
struct EntryChanges {
    // Places of the held entries (ascending, each once) and their new values.
    std::vector<std::pair<std::size_t, Json>> replaced;
    // Entries of a plain list amended where they are (ascending, each once,
    // none of them replaced).
    std::vector<EntryAmend> amended;
    // Elements after those of a held list, or members after those of a held
    // map (keys it does not hold); null: none.
    Json appended;
    // Set by a commit that wrote the set whole from a copy of the held set
    // with the changes: that copy, as a load returns it.
    std::optional<Json> whole;

    std::size_t appended_count() const { return appended.is_null() ? 0 : appended.size(); }
};

// One set an operation changed and the mark of the read the change was
// computed from; without a mark the set is written unchecked. The change is
// the set's whole new value, or its entries changed (the held set, as read
// at that mark, stays as it is). With `held`, the value as read at that mark
// (what a load returned then), only the rows that differ from it are
// written: changed rows in place, removed rows deleted, new rows appended; a
// change that reorders the rows or touches most of them replaces the set
// whole. Either way a load afterwards returns the same set. After a commit
// that wrote, `value`, or else the changed entries (or `entries->whole`),
// hold what a load gives for them.
struct SetWrite {
    DataSetId id;
    Json* value = nullptr;  // none: a set only read or changed entry by entry
    std::optional<SetMark> expected;
    const Json* held = nullptr;
    // The set's entries changed; `held` is then the set they change. When
    // the store knows the held rows, only the changed and new ones are written.
    EntryChanges* entries = nullptr;
    // With no value: stored rows taken out by their row ids (rows that do
    // not read among them), and stored rows given new documents by their
    // row ids; the set's other rows left as they are.
    std::vector<std::int64_t> removed_rows{};
    std::vector<std::pair<std::int64_t, Json>> rewritten_rows{};

    // Neither a value nor entries: its mark is checked, nothing written
    // (unless rows are written by their ids).
    bool writes_rows() const { return value || entries; }
    bool by_row_id() const { return !removed_rows.empty() || !rewritten_rows.empty(); }
};

// What a commit did. When a set's stored mark was not the one expected,
// nothing was written and `moved` names every such set.
struct CommitResult {
    bool ok = false;
    std::vector<DataSetId> moved;
    std::vector<SetMark> marks;  // when ok: each set's mark right after the write, in order
    std::string error;           // when neither written nor moved: why
    int code = 0;                // the database's result code of that failure (SQLITE_FULL, ...), 0: none
    // The commit failed after it began to write and the file could not be
    // read to tell whether it stands: it may or may not be stored.
    bool unconfirmed = false;
};

// Writes every set of an operation and its log entries in one BEGIN
// IMMEDIATE transaction, or nothing: the marks are compared first, under the
// write lock, so the check still holds at the commit. The log entries are
// appended as the activity log appends (the newest MAX_LOG_ENTRIES kept).
// Every set with rows written has its write counter raised; a set whose new
// value is the one held writes nothing. When the COMMIT, or any step after
// the first write, fails, the file is read again over a fresh connection:
// a commit that stands all the same is reported as written.
CommitResult commit_sets(std::vector<SetWrite>& writes, const std::vector<LogEntry>& logs);

// Log entries alone, appended as commit_sets appends them, but without
// waiting for the disk where the journal allows it: in write-ahead mode a
// killed program leaves the file whole, and a power loss can lose only such
// entries, until the next synced commit writes them to the disk with its
// own. Under the rollback journal (a shared folder) they are synced.
CommitResult store_log_entries(const std::vector<LogEntry>& logs);

// For tests that end the process in the middle of a write: called inside the
// write transaction after each table a save, a commit or a log append wrote
// (before its COMMIT). Empty: nothing.
void set_commit_step_hook(std::function<void(std::string_view table)> hook);

// The set's mark as stored now; nothing when it cannot be read.
std::optional<SetMark> read_set_mark(DataSetId id);

// How long a store connection waits for another workstation's lock.
inline constexpr int STORE_BUSY_TIMEOUT_MS = 5000;

// "  Zalihe.JSON " -> "zalihe.json", "inventory" -> "zalihe.json": trimmed,
// lower-cased, one ".json" dropped, aliases replaced, ".json" put back.
std::string normalize_filename(std::string_view name);

// The table of a normalised name, taken from DATA_SET_TABLES; nothing when the
// name is no known data set (a file path, a typo, anything from outside).
std::optional<std::string_view> table_for(std::string_view normalized_name);

// The value a set yields when it is empty or could not be read: an empty map
// for the stock map, the single-record sets and the keyed accounting maps
// (decided on the name, so "zalihe.json" and the like), else an empty list.
Json empty_shape(std::string_view normalized_name);

// Whether the documents a read on this thread takes are parsed on it alone
// rather than shared out over threads of their own: for a thread that is
// one of several reading at once, where more threads only compete for the
// cores (and for the allocator) with the window being built.
void parse_on_this_thread_only(bool only);

// One stored document parsed into our records (simdjson; nlohmann's reader
// for the rare forms simdjson declines), giving exactly what nlohmann's
// parser gives: key order, integer versus float, unsigned for non-negative
// integers. Nothing when the text is no JSON.
std::optional<Json> parse_stored_document(std::string_view text);
// Whether parse_stored_document reads the text, without building the
// document: what a check of many stored rows needs.
bool is_stored_document(std::string_view text);

// The documents of a table (a list, in row order) shaped as a load yields
// them: the last record of the single-record sets, the `stavke` repair of
// documents, the keyed accounting maps. Shape warnings go to the console.
Json shape_documents(std::string_view table, Json documents);

// Whether a value can be stored: floats that are not finite, and the binary
// kind, have no JSON form (our writer would quietly turn them into null).
bool has_json_form(const Json& value);
bool is_valid_utf8(std::string_view text);

// The set's numeric fields (cena, cena_po_jedinici, ukupna_vrednost and
// kolicina) at the top of each record of a list become floats where they read
// as numbers; other values stay as they are. A non-list is left alone.
void convert_numeric_fields(DataSetId id, Json& data);


// A failure of the store itself (no such table, a row without a document, a
// value without a JSON form); database failures arrive as SQLite::Exception.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The format of the tables this version writes, recorded in the file's
// header (PRAGMA user_version) by rows::create_tables. 0: a file of a
// version from before the format was recorded, brought to this one when
// opened. A file of a higher number was written by a newer version, whose
// tables this one may read or write wrongly: it is never opened for use.
inline constexpr int STORE_FORMAT = 1;

// A file of a newer format than STORE_FORMAT: thrown by rows::create_tables
// before anything is written.
class NewerFormatError : public StorageError {
public:
    explicit NewerFormatError(int found_format);
    int found;
};

// Row operations over an open connection, shared by the store and the older
// database layer. They throw on failure; replace_rows rolls its own
// transaction back first.
namespace rows {

// Creates the missing tables with their columns and indexes, upgrades a
// table of an older layout in place (json, created_at, updated_at added) and
// marks the file with STORE_FORMAT. A file already marked only has its
// header read; one to update is updated under the write lock, taken first,
// so a second workstation starting at the same moment waits for it (the
// busy timeout) and then finds the work done. Throws NewerFormatError for a
// file of a newer format, SQLite::Exception (SQLITE_BUSY) when the lock did
// not come in time.
void create_tables(SQLite::Database& db);
// The same inside a write transaction the caller holds. With a database
// attached the tables are still main's: a table created without a schema
// goes there, and a name without one finds main's table first.
void create_tables_in_transaction(SQLite::Database& db);
// The format main's file records (its user_version).
int stored_format(SQLite::Database& db);

// Every document of a table in ascending id order, as a list. A row whose
// document is empty or no JSON fails the whole read. With `ids`, the row ids
// in the same order.
Json read_documents(SQLite::Database& db, std::string_view table, std::vector<std::int64_t>* ids = nullptr);

// Replaces every row of a table with the rows of `data` in one transaction:
// one row per list element, per entry of a keyed accounting map, or one row
// for any other value. The numeric conversion is made in `data` itself.
void replace_rows(SQLite::Database& db, std::string_view table, Json& data, SetMark* mark_after = nullptr);

// The mark of one table on this connection (inside the caller's transaction).
SetMark read_mark(SQLite::Database& db, std::string_view table);
// How many marks were made by counting a table's rows, a walk over the whole
// table, since the program started: a mark the connection kept, untouched by
// any other write since, is taken without one.
std::uint64_t marks_counted();

// The write counter of a table (0 when none is stored yet), and its raise by
// one, inside the caller's write transaction. Raising creates the counter
// table when it is missing and gives the counter a new stamp.
std::int64_t read_writes(SQLite::Database& db, std::string_view table, std::string_view schema = "main");
// The counter with the stamp of the write that last raised it (0 when the
// file keeps no stamps).
struct WriteCounter {
    std::int64_t writes = 0;
    std::int64_t stamp = 0;
};
WriteCounter read_counter(SQLite::Database& db, std::string_view table, std::string_view schema = "main");
void raise_writes(SQLite::Database& db, std::string_view table);
// Sets the counter of a table to one above `floor` and above its own value.
void raise_writes_above(SQLite::Database& db, std::string_view table, std::int64_t floor);
// Creates the counter table when it is missing.
void create_write_counters(SQLite::Database& db);

}  // namespace rows

// The storage interface; its operations take the normalised name.
class Storage {
public:
    virtual ~Storage() = default;
    // Both fail as not implemented here.
    virtual LoadResult load_checked(std::string_view name);
    virtual bool save(std::string_view name, Json& data);
    Json load(std::string_view name) { return load_checked(name).data; }
};

// The store over one SQLite file. Each thread keeps its own connection to
// it for the program's life; one is opened again after an error, after
// close_store_connections() and when the file under the path is another
// file than the one it opened (replaced or deleted by someone else). A child
// process never uses its parent's connection.
class SqlStorage : public Storage {
public:
    // Creates the missing tables (throws when it cannot). With
    // rollback_journal every connection uses journal_mode=DELETE, since
    // write-ahead logging is unsafe on a network share. Without
    // create_missing no connection creates the file when it is absent.
    explicit SqlStorage(std::string db_path, bool rollback_journal = false,
                        int busy_timeout_ms = STORE_BUSY_TIMEOUT_MS, bool create_missing = true);

    LoadResult load_checked(std::string_view name) override;
    bool save(std::string_view name, Json& data) override;
    // The same, with the reason in `error` when it fails and the set's mark
    // right after the write, taken inside its transaction.
    bool save(std::string_view name, Json& data, std::string* error, SetMark* mark_after = nullptr);

    // One read transaction: the mark of each set, and the rows of each set
    // whose mark differs from the one known (none known: always read).
    struct MarkedRead {
        bool read = false;  // the rows were read (or their read failed)
        LoadResult result;  // when read
        SetMark mark;       // the mark now; unknown (-1) after a failure
    };
    std::vector<MarkedRead> read_changed(const std::vector<DataSetId>& ids,
                                         const std::vector<std::optional<SetMark>>& known);

    // Creates every missing table and upgrades older ones; throws on failure.
    void ensure_tables();

    // Appends one record to a list data set inside one write transaction
    // (BEGIN IMMEDIATE), so appends of two workstations cannot lose each
    // other's entries. Only inserts and trims by row id: a stored row that
    // does not read stays and does not stop the append. make_record receives
    // the number of rows stored; only the newest keep_last rows stay. Returns
    // whether the record was stored, with the reason in `error` when not.
    bool append_record(std::string_view name, const std::function<Json(std::size_t count)>& make_record,
                       std::size_t keep_last, std::string* error = nullptr);

    // `synced`: false lets a commit of log entries alone skip the disk
    // flush in write-ahead mode (store_log_entries).
    CommitResult commit(std::vector<SetWrite>& writes, const std::vector<LogEntry>& logs, bool synced = true);

    RowsResult load_rows(std::string_view name);

    const std::string& path() const { return path_; }

    // This thread's connection, for the caller's use until the lease ends;
    // only the store's own code can use it.
    class Lease;
    Lease connection() const;

    // What the store remembers of the rows it last read or wrote, per set.
    struct RowMemory;

private:
    std::string path_;
    bool rollback_journal_;
    int busy_timeout_ms_;
    bool create_missing_;
    // The thread the store was made on (the window's): its connection keeps
    // a larger page cache, for the marks of large sets.
    std::thread::id made_on_ = std::this_thread::get_id();
    std::shared_ptr<RowMemory> memory_;
};

// Closes every connection the store keeps, on every thread (a thread in the
// middle of a call finishes it first). Called before our own restore, reset
// or deletion replaces or deletes the database file: closing the last
// connection of a write-ahead-logged file removes its "-wal" by name, which
// after a replacement would be the new file's. The next use opens again.
void close_store_connections();

// The SQLite VFS, by its registered name, that every store connection opens
// through from now on (the kept ones are closed); nullptr: SQLite's default.
// The name must stay valid while it is set. For tests that make the disk fail.
void set_store_vfs(const char* name);
const char* store_vfs();

// The file the store opens: get_config().get_database_path(), "velmora.db"
// when empty or unreadable.
std::string configured_path();
// Whether the configuration puts the file in a shared folder (false when the
// value is unreadable).
bool configured_share_mode();

// The process's one store, built on first use: the path is configured_path(),
// fixed until the store is reset; the tables are created then. In
// shared-folder mode no connection creates a missing file. Throws when the
// tables cannot be made (start-up reports that); load_data and save_data
// catch it.
SqlStorage& storage();
// Drops the store; the next use builds it again from the configuration.
void reset_storage();
// The path of the file the store opens once it is built; nothing before.
std::optional<std::string> open_store_path();

}  // namespace vlx::core
