// The tables, their upgrade, whole-table reads and writes, and the marks and
// write counters that tell whether a set changed since it was read.
#include "core/storage_internal.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <random>
#include <system_error>

namespace vlx::core {

using namespace store_internal;

std::vector<std::string> column_names(SQLite::Database& db, std::string_view table) {
    std::vector<std::string> names;
    SQLite::Statement info(db, "PRAGMA table_info(" + ident(table) + ")");
    while (info.executeStep()) names.emplace_back(info.getColumn(1).getText());
    return names;
}

namespace {

bool has_column(const std::vector<std::string>& names, std::string_view column) {
    return std::find(names.begin(), names.end(), column) != names.end();
}

}  // namespace

namespace store_internal {

std::int64_t new_write_stamp() {
    // Drawn from the system each time (the device keeps no state of its
    // own): a forked process, or another workstation started at the same
    // moment, never repeats a sequence. Opened once per thread.
    thread_local std::random_device device;
    std::int64_t stamp = 0;
    while (stamp <= 0)
        stamp = static_cast<std::int64_t>(((static_cast<std::uint64_t>(device()) << 32) | device()) >> 1);
    return stamp;
}

bool add_write_stamps(SQLite::Database& db) {
    if (has_column(column_names(db, SET_WRITES_TABLE), "stamp")) return false;
    db.exec("ALTER TABLE " + ident(SET_WRITES_TABLE) + " ADD COLUMN stamp INTEGER NOT NULL DEFAULT 0");
    return true;
}

std::function<void(std::string_view)>& commit_step_hook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

// Every row of the table replaced by `texts`, its write counter raised;
// inside the caller's write transaction. With `ids`, the new rows' ids.
void write_all_rows(SQLite::Database& db, std::string_view table, const RowTexts& texts,
                    std::vector<std::int64_t>* ids) {
    const std::string t = ident(table);
    db.exec("DELETE FROM " + t);
    RawStatement insert(db, "INSERT INTO " + t + " (json) VALUES (?)");
    if (ids) {
        ids->clear();
        ids->reserve(texts.size());
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        insert.bind_text(1, texts.at(i));
        insert.run();
        if (ids) ids->push_back(sqlite3_last_insert_rowid(db.getHandle()));
    }
    rows::raise_writes(db, table);
    if (auto& hook = commit_step_hook()) hook(table);
}

// Appends records to a list table, each made from the number of rows stored
// before it, and keeps only the newest `keep_last`; inside the caller's write
// transaction. Only inserts and trims by row id, so a stored row that does
// not read stays and does not stop the append.
// Returns how many rows the table has after.
std::size_t append_rows(SQLite::Database& db, std::string_view table, std::size_t records,
                        const std::function<Json(std::size_t stored)>& make_record, std::size_t keep_last) {
    const std::string t = ident(table);
    // The count the table's mark holds (inside the caller's transaction).
    auto count = static_cast<std::size_t>(rows::read_mark(db, table).rows);
    RawStatement insert(db, "INSERT INTO " + t + " (json) VALUES (?)");
    for (std::size_t i = 0; i < records; ++i) {
        Json list = Json::array({make_record(count++)});
        const RowTexts text = build_rows(table, list);
        insert.bind_text(1, text.at(0));
        insert.run();
    }
    // Row ids grow with every insert: the oldest rows past the kept ones go,
    // those below the id of the first row kept (one range of ids, no list
    // of them made).
    if (count > keep_last) {
        RawStatement trim(db, "DELETE FROM " + t + " WHERE id < (SELECT id FROM " + t + " ORDER BY id LIMIT 1 OFFSET ?)");
        trim.bind_int64(1, static_cast<std::int64_t>(count - keep_last));
        trim.run();
        count = keep_last;
    }
    rows::raise_writes(db, table);
    if (auto& hook = commit_step_hook()) hook(table);
    return count;
}

}  // namespace store_internal

NewerFormatError::NewerFormatError(int found_format)
    : StorageError("the file was written in format " + std::to_string(found_format) + " of a newer version; this one knows format " +
                   std::to_string(STORE_FORMAT)),
      found(found_format) {}

namespace rows {

int stored_format(SQLite::Database& db) {
    RawStatement version(db, "PRAGMA main.user_version");
    return version.step() ? static_cast<int>(version.int64(0)) : 0;
}

namespace {

// The file's format, refused when newer than ours.
int usable_format(SQLite::Database& db) {
    const int format = stored_format(db);
    if (format > STORE_FORMAT) throw NewerFormatError(format);
    return format;
}

}  // namespace

void create_tables(SQLite::Database& db) {
    if (usable_format(db) == STORE_FORMAT) return;
    // Reading the schema and then altering it in one deferred transaction
    // would be refused at once, without waiting, when another workstation
    // took the write lock in between.
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    create_tables_in_transaction(db);
    tx.commit();
}

void create_tables_in_transaction(SQLite::Database& db) {
    // Read again under the caller's lock: another workstation may have
    // updated the file meanwhile.
    const int format = usable_format(db);
    // What is there already needs no statement: a start over existing tables
    // only reads the schema.
    std::vector<std::string> existing;
    {
        RawStatement names(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'index')");
        while (names.step()) existing.emplace_back(names.text(0));
    }
    auto exists = [&](const std::string& name) {
        return std::find(existing.begin(), existing.end(), name) != existing.end();
    };
    for (auto table : DATA_SET_TABLES) {
        const std::string t = ident(table);
        if (!exists(std::string(table)))
            db.exec("CREATE TABLE IF NOT EXISTS " + t +
                    " (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL,"
                    " created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
                    " updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
        const auto columns = column_names(db, table);
        if (!has_column(columns, "json")) {
            try {
                db.exec("ALTER TABLE " + t + " ADD COLUMN json TEXT");
                std::cout << "[INFO] Added 'json' column to " << table << " table" << std::endl;
            } catch (const std::exception& e) {
                std::cout << "[WARNING] Could not add 'json' column to " << table << ": " << e.what() << std::endl;
            }
        }
        for (const char* stamp : {"created_at", "updated_at"}) {
            if (has_column(columns, stamp)) continue;
            db.exec("ALTER TABLE " + t + " ADD COLUMN " + stamp + " TEXT");
            db.exec("UPDATE " + t + " SET " + stamp + " = CURRENT_TIMESTAMP");
        }
        for (const char* stamp : {"created_at", "updated_at"}) {
            const std::string index = "idx_" + std::string(table) + "_" + stamp;
            if (!exists(index))
                db.exec("CREATE INDEX IF NOT EXISTS " + ident(index) + " ON " + t + " (" + stamp + ")");
        }
    }
    if (!exists(std::string(SET_WRITES_TABLE)))
        create_write_counters(db);
    else
        add_write_stamps(db);
    if (format < STORE_FORMAT) db.exec("PRAGMA main.user_version = " + std::to_string(STORE_FORMAT));
}

Json read_documents(SQLite::Database& db, std::string_view table, std::vector<std::int64_t>* ids) {
    RawStatement select(db, "SELECT json, id FROM " + ident(table) + " ORDER BY id");
    if (ids) ids->clear();
    auto fail = [&](std::size_t row, const char* what) {
        return StorageError("row " + std::to_string(row) + " of " + std::string(table) + " " + what);
    };
    // The texts first, so a large set is parsed on several threads; rows are
    // independent and each thread has its own parser.
    std::vector<std::string> texts;
    while (select.step()) {
        if (select.is_null(0)) throw fail(texts.size() + 1, "has no document");
        texts.emplace_back(select.text(0));
        if (ids) ids->push_back(select.int64(1));
    }
    Json documents = Json::array();
    auto& list = documents.get_ref<Json::array_t&>();
    list.resize(texts.size());
    constexpr std::size_t ROWS_PER_THREAD = 2048;
    const std::size_t threads =
        parses_on_this_thread_only()
                ? 1
                : std::clamp<std::size_t>(texts.size() / ROWS_PER_THREAD, 1,
                                          std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> first_bad{texts.size()};
    std::mutex error_mutex;
    std::exception_ptr error;  // what a worker could not handle, thrown here
    auto parse_rows = [&](std::size_t from, std::size_t to) {
        auto& parser = thread_parser();
        for (std::size_t i = from; i < to; ++i) {
            auto parsed = parse_with(parser, texts[i]);
            if (!parsed) {
                std::size_t seen = first_bad.load();
                while (i < seen && !first_bad.compare_exchange_weak(seen, i)) {
                }
                return;
            }
            list[i] = std::move(*parsed);
        }
    };
    auto parse_range = [&](std::size_t from, std::size_t to) noexcept {
        try {
            parse_rows(from, to);
        } catch (...) {
            std::lock_guard lock(error_mutex);
            if (!error) error = std::current_exception();
        }
    };
    const std::size_t chunk = (texts.size() + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t from = t * chunk, to = std::min(texts.size(), (t + 1) * chunk);
        try {
            workers.emplace_back(parse_range, from, to);
        } catch (const std::system_error&) {
            parse_range(from, to);  // no thread to be had: this one does it
        }
    }
    parse_range(0, std::min(texts.size(), chunk));
    for (auto& worker : workers) worker.join();
    if (error) std::rethrow_exception(error);
    if (first_bad.load() < texts.size()) throw fail(first_bad.load() + 1, "is not valid JSON");
    return documents;
}

void replace_rows(SQLite::Database& db, std::string_view table, Json& data, SetMark* mark_after) {
    const std::string t = ident(table);
    if (!has_column(column_names(db, table), "json")) {
        try {
            db.exec("ALTER TABLE " + t + " ADD COLUMN json TEXT");
            std::cout << "[INFO] Added 'json' column to " << table << " table in save() method" << std::endl;
        } catch (const std::exception& e) {
            std::cout << "[WARNING] Could not add 'json' column to " << table << " in save(): " << e.what()
                      << std::endl;
        }
    }
    // Texts are made before the write lock is taken, so another workstation
    // waits only for the database work.
    const RowTexts texts = build_rows(table, data);

    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    ConnectionMemory* memory = memory_of(db.getHandle());
    if (memory) memory->begin_write();
    write_all_rows(db, table, texts);
    // Only this table moved: the marks kept of the others still hold.
    if (memory) memory->wrote({table});
    if (mark_after) *mark_after = read_mark(db, table);
    tx.commit();
}

std::int64_t read_writes(SQLite::Database& db, std::string_view table, std::string_view schema) {
    return read_counter(db, table, schema).writes;
}

namespace {

// A statement that names a table or column the file does not have (a file of
// an older version): SQLite says so when it prepares the statement, or when
// it prepares a kept one again after the schema changed.
bool names_what_is_missing(const SQLite::Exception& e) { return (e.getErrorCode() & 0xff) == SQLITE_ERROR; }

}  // namespace

WriteCounter read_counter(SQLite::Database& db, std::string_view table, std::string_view schema) {
    const std::string from = " FROM " + std::string(schema) + "." + ident(SET_WRITES_TABLE) + " WHERE name = ?";
    try {
        RawStatement counter(db, "SELECT writes, stamp" + from);
        counter.bind_text(1, table);
        if (!counter.step()) return {};
        return {counter.int64(0), counter.int64(1)};
    } catch (const SQLite::Exception& e) {
        if (!names_what_is_missing(e)) throw;
    }
    // Counters without stamps, or none at all (counted as 0).
    try {
        RawStatement counter(db, "SELECT writes" + from);
        counter.bind_text(1, table);
        return {counter.step() ? counter.int64(0) : 0, 0};
    } catch (const SQLite::Exception& e) {
        if (!names_what_is_missing(e)) throw;
        return {};
    }
}

void create_write_counters(SQLite::Database& db) {
    RawStatement create(db, "CREATE TABLE IF NOT EXISTS " + ident(SET_WRITES_TABLE) +
                                " (name TEXT PRIMARY KEY NOT NULL, writes INTEGER NOT NULL DEFAULT 0,"
                                " stamp INTEGER NOT NULL DEFAULT 0)");
    create.run();
}

void raise_writes_above(SQLite::Database& db, std::string_view table, std::int64_t floor) {
    create_write_counters(db);
    const auto raise = [&] {
        RawStatement upsert(db, "INSERT INTO " + ident(SET_WRITES_TABLE) +
                                       " (name, writes, stamp) VALUES (?1, ?2 + 1, ?3) ON CONFLICT(name) DO UPDATE"
                                       " SET writes = max(writes, ?2) + 1, stamp = ?3");
        upsert.bind_text(1, table);
        upsert.bind_int64(2, floor);
        upsert.bind_int64(3, new_write_stamp());
        upsert.run();
    };
    try {
        raise();
    } catch (const SQLite::Exception& e) {
        // Counters an older version made: their stamps are added first.
        if (!names_what_is_missing(e) || !add_write_stamps(db)) throw;
        raise();
    }
}

void raise_writes(SQLite::Database& db, std::string_view table) { raise_writes_above(db, table, 0); }

namespace {
std::atomic<std::uint64_t> counted_marks{0};
}  // namespace

std::uint64_t marks_counted() { return counted_marks.load(); }

SetMark read_mark(SQLite::Database& db, std::string_view table) {
    SetMark mark;
    // The data version first: a commit of another connection after it is
    // seen at the next read, never hidden under a mark kept from before.
    ConnectionMemory* memory = memory_of(db.getHandle());
    std::int64_t data_version = 0;
    if (memory) {
        RawStatement version(db, "PRAGMA data_version");
        data_version = version.step() ? version.int64(0) : 0;
    }
    {
        RawStatement schema(db, "PRAGMA schema_version");
        mark.schema = schema.step() ? schema.int64(0) : 0;
    }
    if (memory)
        if (const SetMark* known = memory->known_mark(table, data_version, mark.schema)) return *known;
    {
        RawStatement seq(db, "SELECT seq FROM sqlite_sequence WHERE name = ?");
        seq.bind_text(1, table);
        mark.sequence = seq.step() ? seq.int64(0) : 0;
    }
    {
        RawStatement count(db, "SELECT count(*) FROM " + ident(table));
        mark.rows = count.step() ? count.int64(0) : 0;
        ++counted_marks;
    }
    const WriteCounter counter = read_counter(db, table);
    mark.writes = counter.writes;
    mark.stamp = counter.stamp;
    if (memory) memory->keep_mark(table, mark);
    return mark;
}

}  // namespace rows

void set_commit_step_hook(std::function<void(std::string_view table)> hook) { commit_step_hook() = std::move(hook); }

namespace {
std::atomic<std::uint64_t> marks_epoch{0};
}

void drop_set_marks() {
    ++marks_epoch;
    close_store_connections();
}

void store_internal::forget_set_marks() { ++marks_epoch; }

std::uint64_t set_marks_epoch() { return marks_epoch.load(); }

}  // namespace vlx::core
