// The older database layer. Names, shapes and row replacement are the data
// store's own (core/utils_storage.h); only the connections and the file mode
// are this layer's.
#include "core/utils_database.h"

#include <cstdint>
#include <iostream>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>

#include "core/app_logger.h"
#include "core/atomic_file.h"
#include "core/config_manager.h"
#include "core/process_state.h"
#include "core/text.h"
#include "core/utils.h"

namespace vlx::core::utils_database {
namespace {

// The settings of this layer, copied from the configuration once and then kept. Of the three, only
// use_database changes afterwards, through toggle_database_mode; the others stay until a reset.
struct LayerState {
    std::string database_path;
    bool use_database = false;
    bool share_folder_mode = false;
};

// The state sits behind a pointer so that a reset can drop it whole and the next state() call
// builds it anew. References handed out by state() or DATABASE_PATH() end with that reset and must
// not be held across it.
std::unique_ptr<LayerState>& instance() {
    static std::unique_ptr<LayerState> layer;
    return layer;
}

// Builds the state on first use. The fresh object is put in place only once it is filled, so if
// reading the path throws, nothing is kept and the next call tries again. A flag that cannot be
// read is logged and stays false, which means file mode and no share folder.
LayerState& state() {
    auto& layer = instance();
    if (!layer) {
        register_reset(&reset_database_layer);
        auto fresh = std::make_unique<LayerState>();
        auto& config = get_config();
        fresh->database_path = config.get_database_path();
        try {
            fresh->use_database = config.is_database_mode();
        } catch (const std::exception& e) {
            qCWarning(lcCore).noquote().nospace() << "use_database not readable, using JSON file mode: " << e.what();
        }
        try {
            fresh->share_folder_mode = config.is_share_folder_mode();
        } catch (const std::exception& e) {
            qCWarning(lcCore).noquote().nospace() << "share_folder_mode not readable: " << e.what();
        }
        layer = std::move(fresh);
    }
    return *layer;
}

// The flag is tested first, so with the flag off no file is looked at. With it on, a database file
// that has vanished or holds no core table turns loads and saves to the JSON files.
bool in_database_mode() { return state().use_database && is_database_migrated(); }

// The table named by a file name, "zalihe" for "Zalihe.json"; the base name
// itself (for the error line) when it is no data set.
std::string base_name(std::string_view filename) {
    // The cut relies on the normalized name ending in ".json": "cenovnik.json" has 13 characters,
    // and the first 8 remain.
    std::string normalized = normalize_filename(filename);
    normalized.resize(normalized.size() - 5);  // ".json"
    return normalized;
}

// An unknown table, a missing connection and a failed read all end in the one catch below, which
// gives an empty list with ok false and the error text. The connection lives only for this call.
LoadResult read_from_database(std::string_view table_name) {
    try {
        const auto table = table_for(table_name);
        if (!table) throw StorageError("no such table: " + std::string(table_name));
        auto db = get_database_connection();
        if (!db) throw StorageError("no database connection");
        return {rows::read_documents(*db, *table), true, {}};
    } catch (const std::exception& e) {
        std::cout << "Error loading data from " << table_name << ": " << e.what() << std::endl;
        return {Json::array(), false, e.what()};
    }
}

LoadResult load_json_file(std::string_view filename) {
    const QString path = to_qstring(filename);
    // The shape comes from the normalized name, while the path above uses the name exactly as
    // given.
    const Json empty = empty_shape(normalize_filename(filename));
    // A missing file counts as a successful load of an empty data set. Only a file that exists but
    // cannot be opened or parsed gives ok false, so a caller can tell "nothing yet" from "not
    // readable".
    if (!QFileInfo::exists(path)) {
        std::cout << "Warning: " << filename << " does not exist, returning empty default" << std::endl;
        return {empty, true, {}};
    }
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw StorageError(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        // Depth is measured on the raw bytes, so text nested too deep is refused before any Json
        // value is built from it.
        if (nested_deeper_than(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            throw StorageError("nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
        Json value = Json::parse(bytes.constBegin(), bytes.constEnd());
        // A file holding just null parses without error but has no usable shape, so it is replaced
        // by the empty one and still counts as loaded.
        if (value.is_null()) {
            std::cout << "Warning: " << filename << " loaded as None, returning empty default" << std::endl;
            return {empty, true, {}};
        }
        return {std::move(value), true, {}};
    } catch (const std::exception& e) {
        std::cout << "Error loading " << filename << ": " << e.what() << std::endl;
        return {empty, false, e.what()};
    }
}

}  // namespace

const std::string& DATABASE_PATH() { return state().database_path; }

bool USE_DATABASE() { return state().use_database; }

void reset_database_layer() { instance().reset(); }

namespace {

// The file a path names now (device and file number); none where unknown.
std::optional<std::pair<std::uint64_t, std::uint64_t>> file_identity(const std::string& path) {
#ifndef _WIN32
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(static_cast<std::uint64_t>(info.st_dev),
                                                   static_cast<std::uint64_t>(info.st_ino));
#else
    (void)path;
    return std::nullopt;
#endif
}

// The file last found to hold our tables, per thread: nothing of ours drops
// them, so the same file needs no new connection to be asked again (a
// restore or a reset puts another file, or none, under the path).
struct MigratedFile {
    std::string path;
    std::pair<std::uint64_t, std::uint64_t> identity;
};
thread_local std::optional<MigratedFile> migrated_file;

}  // namespace

bool is_database_migrated() {
    const std::string& path = DATABASE_PATH();
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path))) return false;
    // The identity is taken before the database is opened. If the file is swapped in between, the
    // remembered pair is that of the old file, and the next call sees a difference and asks again.
    const auto identity = file_identity(path);
    if (identity && migrated_file && migrated_file->path == path && migrated_file->identity == *identity) return true;
    // Only a positive answer is remembered. A file without core tables is asked again at each
    // call, so tables created later are noticed.
    const auto found = [&] {
        if (identity) migrated_file = MigratedFile{path, *identity};
        return true;
    };
    try {
        // Read-write without create: a WAL file needs its shared-memory file,
        // and the test must never make a database file.
        SQLite::Database db(path, SQLite::OPEN_READWRITE, STORE_BUSY_TIMEOUT_MS);
        SQLite::Statement lookup(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        for (const DataSetId id : CORE_SETS) {
            lookup.bind(1, std::string(table_name(id)));
            if (lookup.executeStep()) return found();
            // SQLite refuses to bind a statement that has been stepped and not reset, so this must
            // come before the next table name is bound.
            lookup.reset();
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void toggle_database_mode(bool use_db) {
    auto& layer = state();
    // Asking for database mode is not enough: with use_db true and no migrated file the flag ends
    // up false, and the configuration is not written.
    layer.use_database = use_db && is_database_migrated();
    if (layer.use_database) {
        get_config().enable_database_mode(layer.database_path);
        std::cout << "Switched to SQLite database mode" << std::endl;
    } else {
        std::cout << "Using JSON file mode" << std::endl;
    }
}

std::unique_ptr<SQLite::Database> get_database_connection(bool force_connection) {
    const auto& layer = state();
    // Only the flag is tested here, not whether the file is migrated. Forcing opens the file even
    // in file mode, and outside share-folder mode that can create it.
    if (!layer.use_database && !force_connection) return nullptr;
    try {
        if (layer.database_path.empty()) throw StorageError("no database path configured");
        // A missing shared file is left missing (an unmounted share looks
        // like an empty folder); start-up asks before one is made.
        const int flags =
            layer.share_folder_mode ? SQLite::OPEN_READWRITE : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
        // The timeout is passed at opening so that it already holds for the journal_mode change
        // below, which may itself have to wait for a lock.
        auto db = std::make_unique<SQLite::Database>(layer.database_path, flags, LAYER_BUSY_TIMEOUT_MS);
        // Write-ahead logging needs shared memory on one host; on a network
        // share the rollback journal is the safe form.
        db->exec(layer.share_folder_mode ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
        // With write-ahead logging this level syncs at checkpoints and not at each commit: a power
        // cut can lose the latest commits but does not corrupt the file.
        db->exec("PRAGMA synchronous=NORMAL");
        db->exec("PRAGMA cache_size=10000");
        db->exec("PRAGMA temp_store=MEMORY");
        // The value is in bytes: 256 * 1024 * 1024, or 256 MiB of the file that may be read
        // through a memory map.
        db->exec("PRAGMA mmap_size=268435456");
        // The same wait as LAYER_BUSY_TIMEOUT_MS, set again by number; a change to one needs the
        // other changed too, as this later setting wins.
        db->exec("PRAGMA busy_timeout=60000");
        // SQLite keeps this setting per connection and not in the file, so each new connection has
        // to switch it on.
        db->exec("PRAGMA foreign_keys=ON");
        return db;
    } catch (const std::exception& e) {
        std::cout << "Database connection error: " << e.what() << std::endl;
        return nullptr;
    }
}

Json load_data_from_database(std::string_view table_name) { return read_from_database(table_name).data; }

bool save_data_to_database(std::string_view table_name, Json& data) {
    try {
        const auto table = table_for(table_name);
        if (!table) throw StorageError("no such table: " + std::string(table_name));
        auto db = get_database_connection();
        if (!db) throw StorageError("no database connection");
        rows::replace_rows(*db, *table, data);
        return true;
    } catch (const std::exception& e) {
        std::cout << "Error saving data to " << table_name << ": " << e.what() << std::endl;
        return false;
    }
}

Json load_data_from_json(std::string_view filename) { return load_json_file(filename).data; }

bool save_data_to_json(const Json& data, std::string_view filename) {
    try {
        // Both checks come before the write, so a refused value leaves the existing file as it
        // was. The UTF-8 test runs on the finished text and so covers keys as well as values.
        if (!has_json_form(data)) throw StorageError("value without a JSON form (not a finite number)");
        const std::string text = to_indented_text(data);
        if (!is_valid_utf8(text)) throw StorageError("text that is not valid UTF-8");
        if (const auto error = write_file_atomically(to_qstring(filename), text)) throw StorageError(*error);
        return true;
    } catch (const std::exception& e) {
        std::cout << "Error saving " << filename << ": " << e.what() << std::endl;
        return false;
    }
}

// The mode is decided once per call. A database read gives a plain list of documents, which
// shape_documents turns into the form the set has in its JSON file; a failed read gives the empty
// form with the error, and does not fall back to the JSON file.
LoadResult load_data_checked(std::string_view filename) {
    if (!in_database_mode()) return load_json_file(filename);
    const std::string table = base_name(filename);
    auto read = read_from_database(table);
    if (!read.ok) return {empty_shape(normalize_filename(filename)), false, read.error};
    return {shape_documents(table, std::move(read.data)), true, {}};
}

Json load_data(std::string_view filename) { return load_data_checked(filename).data; }

bool save_data(Json& data, std::string_view filename) {
    if (in_database_mode()) return save_data_to_database(base_name(filename), data);
    // In file mode the numeric fields are converted in the caller's own object, so it may differ
    // after the call. A name that is no data set is written without conversion.
    if (const auto id = data_set_of_table(base_name(filename))) convert_numeric_fields(*id, data);
    return save_data_to_json(data, filename);
}

bool save_data(const Json& data, std::string_view filename) {
    // Saving may change the value it is given, so a const caller's data is copied first, at the
    // cost of a second copy of the whole set in memory.
    Json copy = data;
    return save_data(copy, filename);
}

std::string resource_path(std::string_view relative_path) { return core::resource_path(relative_path); }

}  // namespace vlx::core::utils_database
