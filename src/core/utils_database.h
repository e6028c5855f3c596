// The older way into the database file: its own connections with their
// PRAGMAs, a database-mode flag recorded in config.ini, and a file mode in
// which each data set is an indented JSON file in the working directory. In
// database mode it yields and stores exactly what the data store does.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <SQLiteCpp/Database.h>

#include "core/json.h"
#include "core/utils_storage.h"

namespace vlx::core::utils_database {

// A file holding any of these counts as a migrated database.
inline constexpr std::array<DataSetId, 6> CORE_SETS = {DataSetId::podaci_firme, DataSetId::cenovnik,
                                                      DataSetId::zalihe,       DataSetId::otpremnice,
                                                      DataSetId::fakture,      DataSetId::work_orders};

// How long a connection of this layer waits for another workstation's lock.
inline constexpr int LAYER_BUSY_TIMEOUT_MS = 60000;

// The database file, get_config().get_database_path() taken on first use
// (empty when the configuration holds an empty path: then no file matches and
// the layer stays in file mode).
const std::string& DATABASE_PATH();
// The database-mode flag; its first value is the configuration's use_database.
bool USE_DATABASE();

// True when the file at DATABASE_PATH exists and holds a core table. Never
// creates the file; any failure gives false.
bool is_database_migrated();

// Flag = use_db and the file is migrated; when on, database mode is recorded
// in config.ini.
void toggle_database_mode(bool use_db = true);

// A connection with this layer's settings (WAL, or the rollback journal in
// share-folder mode, and the cache, memory-map and timeout PRAGMAs); nothing
// when the flag is off and not forced, or when it cannot be opened. In
// share-folder mode a missing file is not created.
std::unique_ptr<SQLite::Database> get_database_connection(bool force_connection = false);

// A data set by file name ("cenovnik.json"). Database mode (flag on and the
// file migrated, decided at each call) reads the store's tables; otherwise
// the JSON file of that name. A failure yields the set's empty shape.
Json load_data(std::string_view filename);
LoadResult load_data_checked(std::string_view filename);

// Stores a data set whole; true when stored. Never throws.
bool save_data(Json& data, std::string_view filename);
bool save_data(const Json& data, std::string_view filename);

// The database steps: the documents of one table (a list, in row order;
// empty on failure), and the replacement of its rows.
Json load_data_from_database(std::string_view table_name);
bool save_data_to_database(std::string_view table_name, Json& data);

// The file-mode steps: the file of exactly that name, written indented by two
// spaces, UTF-8 kept raw.
Json load_data_from_json(std::string_view filename);
bool save_data_to_json(const Json& data, std::string_view filename);

// The same as core::resource_path.
std::string resource_path(std::string_view relative_path);

// Forgets the path and the flag; the next use takes them from the
// configuration again.
void reset_database_layer();

}  // namespace vlx::core::utils_database
