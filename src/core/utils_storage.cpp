// The process's one store and the calls the program makes on it: load and
// save by name, the row operations of the list sets, and a set's mark.
#include "core/storage_internal.h"

#include <iostream>
#include <memory>

#include <simdjson.h>

#include "core/app_logger.h"
#include "core/config_manager.h"
#include "core/process_state.h"

namespace vlx::core {

using namespace store_internal;

namespace {

// The static is made on the first call and returned by reference, so storage() can fill the slot,
// reset_storage() can empty it, and open_store_path() can look at it without building a store.
std::unique_ptr<SqlStorage>& instance() {
    static std::unique_ptr<SqlStorage> store;
    return store;
}

}  // namespace

// An empty path and a configuration that throws both end at the same default, but only the throw
// leaves a warning in the log.
std::string configured_path() {
    try {
        std::string path = get_config().get_database_path();
        if (!path.empty()) return path;
    } catch (const std::exception& e) {
        qCWarning(lcCore).noquote().nospace() << "Database path not readable from configuration: " << e.what();
    }
    return "velmora.db";
}

bool configured_share_mode() {
    try {
        return get_config().is_share_folder_mode();
    } catch (const std::exception& e) {
        qCWarning(lcCore).noquote().nospace() << "Share folder mode not readable from configuration: " << e.what();
        // With false, storage() builds the store as for a local disk: no rollback journal, and a
        // missing file may be created.
        return false;
    }
}

SqlStorage& storage() {
    auto& store = instance();
    if (!store) {
        register_reset(&reset_storage);
        // A shared file that has gone missing is an unmounted share far more
        // often than a deleted database: never make a new, empty one there.
        const bool share = configured_share_mode();
        // When the constructor throws, the slot is still empty, so the next call reads the
        // configuration again and makes a new attempt.
        store = std::make_unique<SqlStorage>(configured_path(), share, STORE_BUSY_TIMEOUT_MS, !share);
    }
    return *store;
}

// Destroys the store object, so a reference kept from storage() dangles afterwards. Take it anew
// for each call, as the functions below do.
void reset_storage() {
    close_store_connections();
    instance().reset();
}

std::optional<std::string> open_store_path() {
    if (!instance()) return std::nullopt;
    return instance()->path();
}

namespace {

// A commit that could not begin (no store to be had).
CommitResult not_begun(const std::exception& e) {
    CommitResult failed;
    failed.error = e.what();
    // Only a database exception carries a result code. Any other, such as StorageError, leaves the
    // code at 0.
    if (const auto* database = dynamic_cast<const SQLite::Exception*>(&e)) failed.code = database->getErrorCode();
    return failed;
}

// A set the store did not save, with the store's own words.
Failure not_stored(DataSetId id, const std::string& error) {
    return Failure{"skup_nije_sacuvan", Json{{"skup", shown_name_field(id)}, {"e", error}}, "Not saved ({skup}): {e}"};
}

}  // namespace

CommitResult commit_sets(std::vector<SetWrite>& writes, const std::vector<LogEntry>& logs) {
    try {
        return storage().commit(writes, logs);
    } catch (const std::exception& e) {
        return not_begun(e);
    }
}

CommitResult store_log_entries(const std::vector<LogEntry>& logs) {
    try {
        // commit() takes its writes by non-const reference, so even an empty list needs a named
        // variable. The false passed below is its `synced` argument.
        std::vector<SetWrite> none;
        return storage().commit(none, logs, false);
    } catch (const std::exception& e) {
        return not_begun(e);
    }
}

// ---- the facade -----------------------------------------------------------

LoadResult load_data_checked(std::string_view name) {
    // Normalised before the try, because the catch needs the name both for its message and to
    // choose the empty shape.
    const std::string normalized = normalize_filename(name);
    try {
        return storage().load_checked(normalized);
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.load(" << normalized << "): " << e.what() << std::endl;
        return {empty_shape(normalized), false, e.what()};
    }
}

// Drops `ok` and `error`, so a failed read looks like an empty set here. Code that writes the set
// back needs load_data_checked().
Json load_data(std::string_view name) { return load_data_checked(name).data; }

RowsResult load_rows(std::string_view name) {
    const std::string normalized = normalize_filename(name);
    try {
        return storage().load_rows(normalized);
    } catch (const std::exception& e) {
        RowsResult failed;
        failed.error = e.what();
        return failed;
    }
}

bool save_data(Json& data, std::string_view name) {
    const std::string normalized = normalize_filename(name);
    try {
        return storage().save(normalized, data);
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.save(" << normalized << "): " << e.what() << std::endl;
        return false;
    }
}

bool save_data(const Json& data, std::string_view name) {
    // Saving converts numeric fields in the records it is given, so a const caller pays for a
    // whole copy. The copy is not const, which selects the overload above.
    Json copy = data;
    return save_data(copy, name);
}

LoadResult load_set(DataSetId id) { return load_data_checked(table_name(id)); }

// A save that returns false and one that throws both become the same Failure; only the throw also
// prints a console line. An empty Status means stored.
Status save_set(DataSetId id, Json& data, SetMark* mark_after) {
    const std::string_view table = table_name(id);
    try {
        std::string error;
        if (storage().save(json_file_name(id), data, &error, mark_after)) return {};
        return not_stored(id, error);
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.save(" << table << ".json): " << e.what() << std::endl;
        return not_stored(id, e.what());
    }
}

// With ids 3 to 10 stored and after_id 7, `added` gets rows 8, 9 and 10, earlier_rows is 5 and
// earlier_min_id is 3.
RowsSince load_rows_after(DataSetId id, std::int64_t after_id) {
    RowsSince since;
    try {
        const std::string_view table = table_name(id);
        if (info(id).empty != EmptyShape::list) throw StorageError(std::string(table) + " is not a list data set");
        auto lease = storage().connection();
        SQLite::Database& db = *lease;
        // The mark, the count and the rows must come from one snapshot. Without the transaction, a
        // write between the reads could give a mark that does not describe the rows returned.
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::DEFERRED);
        since.added.mark = rows::read_mark(db, table);
        {
            // min() over no rows is NULL, which coalesce turns into 0, so earlier_min_id means
            // something only when earlier_rows is above 0.
            RawStatement earlier(db, "SELECT count(*), coalesce(min(id), 0) FROM " + ident(table) + " WHERE id <= ?");
            earlier.bind_int64(1, after_id);
            if (earlier.step()) {
                since.earlier_rows = earlier.int64(0);
                since.earlier_min_id = earlier.int64(1);
            }
        }
        RawStatement select(db, "SELECT id, json FROM " + ident(table) + " WHERE id > ? ORDER BY id");
        select.bind_int64(1, after_id);
        auto& parser = thread_parser();
        while (select.step()) {
            std::optional<Json> parsed;
            // A NULL document and one that does not parse are both counted as unreadable, and
            // neither stops the read.
            if (!select.is_null(1)) parsed = parse_with(parser, select.text(1));
            if (!parsed) {
                ++since.added.unreadable;
                continue;
            }
            since.added.rows.push_back({select.int64(0), std::move(*parsed)});
        }
        tx.commit();
        since.added.ok = true;
    } catch (const std::exception& e) {
        // Throws away rows gathered before the failure, so a partial read cannot pass for a
        // complete one.
        since = RowsSince{};
        since.added.error = e.what();
    }
    return since;
}

std::optional<SetMark> read_set_mark(DataSetId id) {
    try {
        auto lease = storage().connection();
        SQLite::Database& db = *lease;
        return rows::read_mark(db, table_name(id));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace vlx::core
