// What the store's own files share: the statement cache, a set's row texts,
// the plan of a commit's row writes and the kept connections. Not for callers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "core/sql_names.h"
#include "core/utils_storage.h"

namespace simdjson::dom {
class parser;
}

namespace vlx::core {
namespace store_internal {

// ---- parsing (storage_parse.cpp)

simdjson::dom::parser& thread_parser();
std::optional<Json> parse_with(simdjson::dom::parser& parser, std::string_view text);
// Whether this thread parses a table's rows alone (parse_on_this_thread_only).
bool parses_on_this_thread_only();

// ---- stored text (stored_text.cpp)

// A row's stored text, refused when no load could give the value back.
std::string checked_text(const Json& value);
// Where each member's value stands in the stored text of an object, in
// order: its first character and one past its last.
using MemberSpans = std::vector<std::pair<std::size_t, std::size_t>>;
// The stored text of `now` made from `before_text`, the stored text of
// `before` (`before_spans` where its members stand; empty: found in it),
// when `now` is `before` with members of other values or with elements
// appended to a list member: only those members' and elements' texts are
// made, checked as checked_text checks them, so a large entry changed in a
// few places is not written out again whole. `spans` is given where the
// members of the new text stand. Nothing when `now` is no such change of
// `before` (other keys, or keys in another order) or `before_text` is not
// its text.
std::optional<std::string> amended_text(std::string_view before_text, const MemberSpans& before_spans,
                                        const Json& before, const Json& now, MemberSpans& spans);
// The same for `before` amended (EntryAmend::apply_to) without making the
// amended entry: nothing too when the amend sets a member `before` does not
// hold or the list, or `before` holds no such list.
std::optional<std::string> amend_text(std::string_view before_text, const MemberSpans& before_spans,
                                      const Json& before, const EntryAmend& amend, MemberSpans& spans);

// The stored document of one entry of a keyed map: the entry itself (a value
// that is no record wrapped under "value"), carrying its key in the set's
// first key field.
Json keyed_document(const DataSetInfo& set, const std::string& key, const Json& value);

// The stored texts of a save. One string per row: growing one big buffer
// costs more in copies and page faults than the texts themselves.
class RowTexts {
public:
    void add(const Json& value) { texts_.push_back(checked_text(value)); }
    // A text made from parts that were checked each.
    void add_text(std::string text) { texts_.push_back(std::move(text)); }
    void reserve(std::size_t n) { texts_.reserve(n); }
    std::size_t size() const { return texts_.size(); }
    std::string_view at(std::size_t i) const { return texts_[i]; }

private:
    std::vector<std::string> texts_;
};

// Whether two values have the same stored text, without writing either:
// integers of either signedness alike, a float never like an integer, -0.0
// not like 0.0, keys in order.
bool same_text(const Json& a, const Json& b);

RowTexts build_rows(std::string_view table, Json& data);

// ---- the statement cache

[[noreturn]] inline void throw_sqlite(sqlite3* handle, int rc) { throw SQLite::Exception(handle, rc); }

// What a kept connection keeps from one call to the next: the statements it
// prepared (a statement is parsed once per connection, not once per call),
// and the marks it read while no other connection committed and it changed
// nothing itself. Made when the connection opens, gone before it closes.
class ConnectionMemory {
public:
    explicit ConnectionMemory(sqlite3* handle) : handle_(handle) {}
    ~ConnectionMemory() {
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement.stmt);
    }
    ConnectionMemory(const ConnectionMemory&) = delete;
    ConnectionMemory& operator=(const ConnectionMemory&) = delete;

    sqlite3* handle() const { return handle_; }

    struct Statement {
        sqlite3_stmt* stmt = nullptr;
        bool in_use = false;
    };
    // The kept statement of `sql`, marked in use; null when it is in use
    // already (the caller then prepares one of its own) or too many are kept.
    Statement* take(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            if (statements_.size() >= MAX_STATEMENTS) return nullptr;
            sqlite3_stmt* stmt = nullptr;
            const int rc = sqlite3_prepare_v3(handle_, sql.c_str(), static_cast<int>(sql.size()),
                                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                throw SQLite::Exception(handle_, rc);
            }
            it = statements_.emplace(sql, Statement{stmt, false}).first;
        }
        if (it->second.in_use) return nullptr;
        it->second.in_use = true;
        return &it->second;
    }
    // Back for the next call: reset, its texts unbound.
    static void give_back(Statement& statement) {
        sqlite3_reset(statement.stmt);
        sqlite3_clear_bindings(statement.stmt);
        statement.in_use = false;
    }

    // The mark of `table` this connection read last, when nothing can have
    // changed it since: no other connection committed (the file's data
    // version is the same) and this one changed no row and no table.
    const SetMark* known_mark(std::string_view table, std::int64_t data_version, std::int64_t schema) {
        check(data_version, schema);
        const auto it = marks_.find(table);
        return it == marks_.end() ? nullptr : &it->second;
    }
    void keep_mark(std::string_view table, const SetMark& mark) { marks_.insert_or_assign(std::string(table), mark); }
    // A write transaction of this connection begins: what it moves is told
    // by wrote().
    void begin_write() { write_began_ = sqlite3_total_changes64(handle_); }
    // This connection wrote `tables` and nothing else since begin_write()
    // or the last wrote(), inside one write transaction: the marks of the
    // other tables still hold. When a change before that went untold, the
    // next check reads every mark again.
    void wrote(const std::vector<std::string_view>& tables) {
        for (const auto table : tables) {
            const auto it = marks_.find(table);
            if (it != marks_.end()) marks_.erase(it);
        }
        const std::int64_t now = sqlite3_total_changes64(handle_);
        if (write_began_ == total_changes_) total_changes_ = now;
        write_began_ = now;
    }
    void forget_marks() { marks_.clear(); }

private:
    static constexpr std::size_t MAX_STATEMENTS = 512;

    void check(std::int64_t data_version, std::int64_t schema) {
        const std::int64_t changes = sqlite3_total_changes64(handle_);
        if (data_version == data_version_ && changes == total_changes_ && schema == schema_) return;
        marks_.clear();
        data_version_ = data_version;
        total_changes_ = changes;
        schema_ = schema;
    }

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    sqlite3* handle_;
    std::unordered_map<std::string, Statement, TextHash, std::equal_to<>> statements_;
    std::unordered_map<std::string, SetMark, TextHash, std::equal_to<>> marks_;
    std::int64_t data_version_ = -1, total_changes_ = -1, schema_ = -1;
    std::int64_t write_began_ = -1;  // the rows changed when the current write began
};

// The memory of the kept connection this thread's call is using.
inline thread_local ConnectionMemory* current_memory = nullptr;

inline ConnectionMemory* memory_of(sqlite3* handle) {
    return current_memory && current_memory->handle() == handle ? current_memory : nullptr;
}

// A prepared statement on the C interface, for the loops that touch every
// row: text is bound and read without copies. On a kept connection the
// statement is the connection's own, prepared once.
class RawStatement {
public:
    RawStatement(SQLite::Database& db, const std::string& sql) : handle_(db.getHandle()) {
        if (ConnectionMemory* memory = memory_of(handle_)) {
            kept_ = memory->take(sql);
            if (kept_) {
                stmt_ = kept_->stmt;
                return;
            }
        }
        const int rc = sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            throw_sqlite(handle_, rc);
        }
    }
    ~RawStatement() {
        if (kept_)
            ConnectionMemory::give_back(*kept_);
        else
            sqlite3_finalize(stmt_);
    }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // The text must outlive the step.
    void bind_text(int index, std::string_view text) {
        const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (rc != SQLITE_OK) throw_sqlite(handle_, rc);
    }
    void bind_int64(int index, std::int64_t value) {
        const int rc = sqlite3_bind_int64(stmt_, index, value);
        if (rc != SQLITE_OK) throw_sqlite(handle_, rc);
    }
    // True while a row is there.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw_sqlite(handle_, rc);
    }
    // Runs a statement that returns no rows, ready to run again.
    void run() {
        step();
        sqlite3_reset(stmt_);
    }
    bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string_view text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
        return p ? std::string_view(p, n) : std::string_view();
    }
    std::int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3* handle_;
    sqlite3_stmt* stmt_ = nullptr;
    ConnectionMemory::Statement* kept_ = nullptr;
};

// ---- load shaping (storage_shapes.cpp)

void repair_stavke_of(std::string_view table, Json& doc);
// Whether a load keys the row `doc` of a keyed set by `key`, from the row
// alone (not by its place in the table, and not left out).
bool keyed_by_itself(const DataSetInfo& set, const Json& doc, const std::string& key);
// The table of a list data set, for the row-level operations.
std::string_view list_table(std::string_view name);
// Whether a save writes the record's amounts as other numbers than it holds.
bool needs_numeric_conversion(const DataSetInfo& set, const Json& record);
void convert_numeric_fields_of(const DataSetInfo& set, Json& record);

// ---- schema, marks and counters (storage_schema.cpp)

// A random number above 0 that no other write, here or on another
// workstation, draws by chance.
std::int64_t new_write_stamp();
// Adds the stamps to counters an older version made; false when they have
// them already.
bool add_write_stamps(SQLite::Database& db);
// Every mark taken so far stops vouching for what it was read from (the
// file under the path is another one now); the connections stay open.
void forget_set_marks();

std::function<void(std::string_view)>& commit_step_hook();
// Every row of the table replaced by `texts`, its write counter raised;
// inside the caller's write transaction. With `ids`, the new rows' ids.
void write_all_rows(SQLite::Database& db, std::string_view table, const RowTexts& texts,
                    std::vector<std::int64_t>* ids = nullptr);
// Appends records to a list table, each made from the number of rows stored
// before it, and keeps only the newest `keep_last`; inside the caller's write
// transaction. Only inserts and trims by row id, so a stored row that does
// not read stays and does not stop the append.
// Returns how many rows the table has after.
std::size_t append_rows(SQLite::Database& db, std::string_view table, std::size_t records,
                        const std::function<Json(std::size_t stored)>& make_record, std::size_t keep_last);

// ---- row-write planning (commit_plan.cpp)

// The row ids of a set in row order. Ids added after the known ones share
// those: a commit that appends rows to a large set copies only the ids
// added since the last time they were all put together.
class RowIds {
public:
    RowIds() : base_(std::make_shared<const std::vector<std::int64_t>>()) {}
    explicit RowIds(std::vector<std::int64_t> ids)
        : base_(std::make_shared<const std::vector<std::int64_t>>(std::move(ids))) {}

    std::size_t size() const { return base_->size() + tail_.size(); }
    std::int64_t operator[](std::size_t i) const { return i < base_->size() ? (*base_)[i] : tail_[i - base_->size()]; }
    std::int64_t front() const { return (*this)[0]; }

    // These ids and `more` after them.
    RowIds with(const std::vector<std::int64_t>& more) const {
        RowIds out;
        if (tail_.size() + more.size() <= std::max<std::size_t>(4096, base_->size() / 16)) {
            out.base_ = base_;
            out.tail_.reserve(tail_.size() + more.size());
            out.tail_ = tail_;
            out.tail_.insert(out.tail_.end(), more.begin(), more.end());
            return out;
        }
        std::vector<std::int64_t> all;
        all.reserve(size() + more.size());
        all.insert(all.end(), base_->begin(), base_->end());
        all.insert(all.end(), tail_.begin(), tail_.end());
        all.insert(all.end(), more.begin(), more.end());
        out.base_ = std::make_shared<const std::vector<std::int64_t>>(std::move(all));
        return out;
    }
    bool operator==(const std::vector<std::int64_t>& ids) const {
        return ids.size() == size() && std::equal(base_->begin(), base_->end(), ids.begin()) &&
               std::equal(tail_.begin(), tail_.end(), ids.begin() + static_cast<std::ptrdiff_t>(base_->size()));
    }

private:
    std::shared_ptr<const std::vector<std::int64_t>> base_;
    std::vector<std::int64_t> tail_;
};

// A one-row map's row as written: "{", the texts of its entries ("key":
// value) joined by ", ", and "}", with where each entry's text ends. The
// next row of the map is put together from it, only the changed entries'
// texts made, into the room of a row written before: a large row is neither
// made again from every entry nor given new memory at every change.
class OneRowText {
public:
    std::size_t entries() const { return ends_.size(); }
    std::string_view entry(std::size_t i) const {
        const std::size_t begin = begin_of(i);
        return std::string_view(row_).substr(begin, ends_[i] - begin);
    }
    const std::string& row() const { return row_; }

    // A new row of about `length` characters begins; the room stays, with
    // some to spare when it must grow, since each change tends to add.
    void start(std::size_t length) {
        row_.clear();
        ends_.clear();
        if (length > row_.capacity()) row_.reserve(length + length / 8);
        row_.push_back('{');
    }
    void add(std::string_view text) {
        if (!ends_.empty()) row_ += ", ";
        row_ += text;
        ends_.push_back(row_.size());
    }
    // The entries [first, last) of `from`, in one piece.
    void add_run(const OneRowText& from, std::size_t first, std::size_t last) {
        if (first >= last) return;
        if (!ends_.empty()) row_ += ", ";
        const std::size_t begin = from.begin_of(first);
        const std::size_t at = row_.size();
        row_.append(from.row_, begin, from.ends_[last - 1] - begin);
        for (std::size_t i = first; i < last; ++i) ends_.push_back(from.ends_[i] - begin + at);
    }
    void finish() { row_.push_back('}'); }

private:
    std::size_t begin_of(std::size_t i) const { return i == 0 ? 1 : ends_[i - 1] + 2; }

    std::string row_;
    std::vector<std::size_t> ends_;
};

}  // namespace store_internal

struct SqlStorage::RowMemory {
    // The rows of a set at `mark`, as this store last read or wrote them.
    struct Rows {
        SetMark mark;
        std::uint64_t epoch = 0;
        store_internal::RowIds ids;  // in row order
        // A one-row map: its row as written, read by the plans of the
        // next writes and never changed.
        std::shared_ptr<store_internal::OneRowText> one_row;
        // Every row loads as a whole save of the loaded set would store it
        // (each row keyed by itself, amounts in their stored form): rows
        // appended need no look at the others.
        bool stored_form = false;
        // A list's rows that the commit which left this mark updated, by
        // row id, with the texts it wrote: the next change of one of them
        // makes its text from this one (amended_text). A few rows at most.
        struct KeptRow {
            std::int64_t id = 0;
            std::string text;
            store_internal::MemberSpans spans;  // empty: not known
        };
        std::shared_ptr<const std::vector<KeptRow>> updated;

        // The row of `id` as the commit that left this mark wrote it;
        // nothing when it wrote no such row.
        const KeptRow* updated_row(std::int64_t id) const {
            if (!updated) return nullptr;
            for (const KeptRow& row : *updated)
                if (row.id == id) return &row;
            return nullptr;
        }
    };
    // The most rows a commit's texts are kept of for the next (see Rows).
    static constexpr std::size_t KEPT_ROW_TEXTS = 8;
    std::mutex mutex;
    std::array<std::shared_ptr<const Rows>, DATA_SETS.size()> sets;
    // Per one-row map, the room of a row written before, for the next.
    std::array<std::shared_ptr<store_internal::OneRowText>, DATA_SETS.size()> spare_rows;

    // The room for a one-row map's next row: one kept, else a new one.
    std::shared_ptr<store_internal::OneRowText> take_spare_row(DataSetId id) {
        std::lock_guard lock(mutex);
        auto spare = std::move(spare_rows[static_cast<std::size_t>(id)]);
        return spare ? spare : std::make_shared<store_internal::OneRowText>();
    }
    void keep_spare_row(DataSetId id, std::shared_ptr<store_internal::OneRowText> row) {
        std::lock_guard lock(mutex);
        spare_rows[static_cast<std::size_t>(id)] = std::move(row);
    }

    std::shared_ptr<const Rows> at(DataSetId id, const SetMark& mark) {
        std::lock_guard lock(mutex);
        const auto& rows = sets[static_cast<std::size_t>(id)];
        if (!rows || rows->mark != mark || rows->epoch != set_marks_epoch()) return nullptr;
        return rows;
    }
    void keep(DataSetId id, std::shared_ptr<const Rows> rows) {
        std::lock_guard lock(mutex);
        sets[static_cast<std::size_t>(id)] = std::move(rows);
    }
    // Rows read at `mark`; what was known at the same mark stays.
    void read(DataSetId id, const SetMark& mark, std::vector<std::int64_t> ids) {
        std::lock_guard lock(mutex);
        auto& rows = sets[static_cast<std::size_t>(id)];
        if (rows && rows->mark == mark && rows->epoch == set_marks_epoch() && rows->ids == ids) return;
        auto fresh = std::make_shared<Rows>();
        fresh->mark = mark;
        fresh->epoch = set_marks_epoch();
        fresh->ids = store_internal::RowIds(std::move(ids));
        rows = std::move(fresh);
    }
};

namespace store_internal {

// What a commit writes of one set.
struct RowPlan {
    bool whole = true;
    RowTexts texts;  // whole: every row
    // Row by row: the rows that stay keep their places.
    std::vector<std::pair<std::int64_t, std::string>> updates;
    // Beside `updates`, where known: where the members of each update's
    // text stand (empty: not known).
    std::vector<MemberSpans> update_spans;
    std::vector<std::int64_t> deletes;
    RowTexts inserts;
    std::vector<std::int64_t> kept_ids;             // the ids that stay, in order
    std::optional<RowIds> kept_known;               // instead: all the known rows stay, in order
    std::vector<std::pair<std::size_t, Json>> shaped;  // places of the new value and what a load gives there
    std::vector<std::size_t> repaired;                 // places of documents whose lines a load repairs
    // A one-row map: its row as put together; an update of the plan has no
    // text of its own then, it writes this row.
    std::shared_ptr<OneRowText> one_row;
    bool stored_form = false;                          // every row after the write loads as a whole save stores it
    // After the write: the ids of the rows in order (after `kept_known`,
    // the ids of the rows inserted).
    std::vector<std::int64_t> ids;
    bool wrote = false;

    std::size_t rows_after() const { return (kept_known ? kept_known->size() : 0) + ids.size(); }
    RowIds ids_after() { return kept_known ? kept_known->with(ids) : RowIds(std::move(ids)); }

    bool writes_nothing() const { return !whole && updates.empty() && deletes.empty() && inserts.size() == 0; }
};

// What the commit writes of one set, decided before the write lock.
RowPlan plan_rows(const SetWrite& write, const SqlStorage::RowMemory::Rows* known, SqlStorage::RowMemory& memory);
// The plan's rows written inside the caller's write transaction, the write
// counter raised when anything was written.
void write_planned_rows(SQLite::Database& db, std::string_view table, RowPlan& plan);
// What the write left as a load returns it (the value, or the changed
// entries): the whole value shaped again, or only the places written.
void leave_stored_form(const SetWrite& write, RowPlan& plan);
// The mark of a table right after the commit wrote it, with its row count
// known: a count of a large table costs as much as a read of its ids.
SetMark mark_after(SQLite::Database& db, std::string_view table, std::int64_t rows);

}  // namespace store_internal

// ---- kept connections (storage_connections.cpp)

namespace kept {

// What the file under a path is and when it was last written.
struct FileState {
    std::uint64_t device = 0, inode = 0;  // 0 where the system keeps no file numbers
    std::int64_t size = 0;
    std::int64_t written_ns = 0, changed_ns = 0;

    bool operator==(const FileState&) const = default;
    // The same file, whatever was written into it.
    bool same_file(const FileState& other) const { return device == other.device && inode == other.inode; }
};
std::optional<FileState> file_state(const std::string& path);

struct Connection {
    std::string path;
    const char* vfs = nullptr;
    int flags = 0;
    int busy_timeout_ms = 0;
    bool rollback_journal = false;
    std::thread::id owner;
    std::mutex use;       // held by the owning thread for the length of a call
    bool in_use = false;  // owner only
    bool close_after = false;
    std::unique_ptr<SQLite::Database> db;
    std::unique_ptr<store_internal::ConnectionMemory> memory;  // of `db`, finalized before it closes
    long pid = 0;
    // The file as this connection left it at the end of its last call.
    std::optional<FileState> left;
};

// A new connection to `path`, through the store's VFS (set_store_vfs).
std::unique_ptr<SQLite::Database> open(const std::string& path, int flags, int busy_timeout_ms, bool rollback_journal);
void close(Connection& c);

}  // namespace kept

class SqlStorage::Lease {
public:
    // This thread's kept connection, locked for the lease.
    explicit Lease(kept::Connection& c);
    // A connection of the lease's own (a call made inside another call).
    explicit Lease(std::unique_ptr<SQLite::Database> own) : own_(std::move(own)) {}
    Lease(Lease&& other) noexcept
        : kept_(std::exchange(other.kept_, nullptr)), lock_(std::move(other.lock_)), own_(std::move(other.own_)),
          exceptions_(other.exceptions_) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    kept::Connection* kept() const { return kept_; }
    SQLite::Database& operator*() const { return kept_ ? *kept_->db : *own_; }

private:
    kept::Connection* kept_ = nullptr;
    std::unique_lock<std::mutex> lock_;
    std::unique_ptr<SQLite::Database> own_;
    int exceptions_ = std::uncaught_exceptions();
};

}  // namespace vlx::core
