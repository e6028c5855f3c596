// The checks of a database copy and of a data-set file taken from a backup,
// made before the restore touches anything live.
#include "system/restore_internal.h"

#include <algorithm>
#include <array>
#include <set>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Statement.h>

#include "core/database_check.h"
#include "core/text.h"
#include "core/utils_storage.h"

using namespace vlx::core;

namespace vlx::system::restore {
namespace detail {
namespace {

// The columns every store table has: what a restore reads from a copy and
// writes back.
constexpr std::array<std::string_view, 4> STORE_COLUMNS = {"id", "json", "created_at", "updated_at"};
constexpr std::array<std::string_view, 2> WRITE_COUNTER_COLUMNS = {"name", "writes"};
// A copy without a table of ours is no copy at all: refused as corrupt.
constexpr std::string_view NO_TABLES_KEY = "copy_without_tables";

bool is_store_table(std::string_view name) {
    return std::find(DATA_SET_TABLES.begin(), DATA_SET_TABLES.end(), name) != DATA_SET_TABLES.end();
}

// Whether the file's header marks it as a database in WAL mode: reading
// one, even read-only, leaves "-wal" and "-shm" beside it.
bool in_wal_mode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArray("SQLite format 3\0", 16)) &&
           (header[18] == 2 || header[19] == 2);
}

}  // namespace

ReadableCopy::ReadableCopy(const QString& path) : path_(path) {
    if (!in_wal_mode(path)) return;
    temp_ = std::make_unique<QTemporaryDir>();
    const QString copy = temp_->filePath(QStringLiteral("copy.db"));
    if (!temp_->isValid() || !QFile::copy(path, copy)) {
        error = keyed_field("copy_not_readable_in_place", "no temporary copy of {file} could be made to read it",
                            Json{{"file", to_std_string(path)}});
        return;
    }
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        SQLite::Database db(to_std_string(copy), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA journal_mode=DELETE");
    } catch (const std::exception& e) {
        error = e.what();
        return;
    }
    path_ = copy;
}

namespace {

// What of a copy is not ours, as the refusal of it tells.
Failure foreign(std::string_view key, Json params, std::string_view fallback) {
    return Failure{std::string(key), std::move(params), std::string(fallback)};
}

// The first reason the database is not a copy of ours, or nothing; the
// reason of a copy without tables is `copy_without_tables`. `documents`
// counts the stored documents checked.
std::optional<Failure> foreign_part(SQLite::Database& db, std::size_t& documents) {
    std::set<std::string> tables;
    SQLite::Statement schema(db, "SELECT type, name, coalesce(sql, '') FROM sqlite_master ORDER BY rowid");
    while (schema.executeStep()) {
        const std::string type = schema.getColumn(0).getString();
        const std::string name = schema.getColumn(1).getString();
        const std::string sql = schema.getColumn(2).getString();
        if (type == "table") {
            if (name.starts_with("sqlite_")) continue;
            if (!is_store_table(name) && name != AUDIT_LOG && name != SET_WRITES_TABLE)
                return foreign("copy_foreign_table", Json{{"name", name}}, "a table {name} of another program");
            if (sql.size() >= 14 && QString::fromStdString(sql.substr(0, 14)).compare("CREATE VIRTUAL", Qt::CaseInsensitive) == 0)
                return foreign("copy_virtual_table", Json{{"name", name}}, "a virtual table {name}");
            tables.insert(name);
        } else if (type == "index") {
            if (!name.starts_with("idx_") && !name.starts_with("sqlite_autoindex_"))
                return foreign("copy_foreign_index", Json{{"name", name}}, "an index {name} of another program");
        } else if (type == "trigger") {
            return foreign("copy_trigger", Json{{"name", name}}, "a trigger {name}");  // runs code of its own
        } else {
            return foreign("copy_view", Json{{"name", name}}, "a view {name}");
        }
    }
    if (tables.empty()) return foreign(NO_TABLES_KEY, Json::object(), "no tables");

    auto lacks = [&](std::string_view table, const auto& required) -> std::optional<Failure> {
        const auto columns = column_names(db, table);
        for (const auto column : required)
            if (std::find(columns.begin(), columns.end(), column) == columns.end())
                return foreign("copy_table_without_column", Json{{"table", std::string(table)}, {"column", std::string(column)}},
                               "the table {table} has no column {column}");
        return std::nullopt;
    };
    for (const auto table : DATA_SET_TABLES) {
        if (!tables.count(std::string(table))) continue;
        if (auto missing = lacks(table, STORE_COLUMNS)) return missing;
    }
    std::size_t& checked = documents;
    for (const auto table : DATA_SET_TABLES) {
        if (!tables.count(std::string(table))) continue;
        SQLite::Statement rows(db, "SELECT json FROM " + ident(table) + " ORDER BY id");
        for (std::size_t row = 1; rows.executeStep(); ++row) {
            const Json where{{"row", row}, {"table", std::string(table)}};
            const auto column = rows.getColumn(0);
            if (column.isNull()) return foreign("copy_row_without_document", where, "row {row} of {table} has no document");
            // Checked without building it: the rows are read into documents
            // once, by the load after the restore.
            const auto* bytes = static_cast<const char*>(column.getBlob());  // before its size, as SQLite asks
            const std::string_view text(bytes, static_cast<std::size_t>(column.size()));
            if (!is_stored_document(text)) return foreign("copy_row_not_json", where, "row {row} of {table} is not JSON");
            ++checked;
        }
    }
    if (tables.count(std::string(AUDIT_LOG)))
        if (auto missing = lacks(AUDIT_LOG, AUDIT_LOG_COLUMNS)) return missing;
    if (tables.count(std::string(SET_WRITES_TABLE)))
        if (auto missing = lacks(SET_WRITES_TABLE, WRITE_COUNTER_COLUMNS)) return missing;
    return std::nullopt;
}

}  // namespace

std::optional<Failure> check_readable(const QString& path, const QString& name, const core::Progress& progress,
                                      std::size_t* documents) {
    try {
        SQLite::Database db(to_std_string(path), SQLite::OPEN_READONLY);
        // A newer version's tables may mean what this one would read or
        // write wrongly: refused before a page is read.
        if (const int found = rows::stored_format(db); found > STORE_FORMAT) return newer_format_problem(to_std_string(name), found);
        const std::size_t pages = backup::database_pages(path);
        std::vector<std::string> problems;
        // The rows are read from the copy's tables alone, never through its
        // indexes, so the quick check of every page is the check they need;
        // a copy that takes the place of a damaged live file whole is
        // checked in full there.
        backup::run_statements_beside(db.getHandle(), progress, 0, 2 * pages, [&] {
            SQLite::Statement check(db, "PRAGMA quick_check");
            while (check.executeStep()) problems.push_back(check.getColumn(0).getString());
        });
        if (problems != std::vector<std::string>{"ok"})
            return corrupt(name, problems.empty() ? "no answer" : problems.front());
        // The documents read the tables' pages again.
        core::report_progress(progress, pages, 2 * pages);
        const backup::PagesRead told(db.getHandle(), pages, core::progress_part(progress, pages, 2 * pages, 2 * pages));
        std::size_t checked = 0;
        if (auto problem = foreign_part(db, checked))
            return problem->key == NO_TABLES_KEY ? corrupt(name, keyed_field(*problem))
                                                 : not_ours(name, keyed_field(*problem));
        if (documents) *documents = checked;
    } catch (const std::exception& e) {
        return corrupt(name, e.what());
    }
    core::report_progress(progress, 1, 1);
    return std::nullopt;
}

std::string read_only_uri(const QString& path) {
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    return to_std_string(url) + "?mode=ro";
}

}  // namespace detail

std::optional<Failure> check_database_copy(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const detail::ReadableCopy readable(path);
    if (!readable.error.is_null()) return detail::corrupt(name, readable.error);
    return detail::check_readable(readable.path(), name);
}

std::optional<Failure> check_data_file(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Why: the system's own words, or a keyed field.
    auto refuse = [&](Json why) {
        return Failure{"backup_file_wrong_shape", Json{{"name", to_std_string(name)}, {"e", std::move(why)}},
                       "The file {name} in the backup does not read as its data set ({e}); nothing was changed"};
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse(to_std_string(file.errorString()));
    const std::string text = file.readAll().toStdString();
    if (nested_deeper_than(text))
        return refuse(keyed_field("data_file_nested_too_deep", "nested deeper than {levels} levels",
                                  Json{{"levels", MAX_JSON_DEPTH}}));
    const auto data = parse_json(text);
    if (!data) return refuse(keyed_field("data_file_not_json", "not JSON"));
    if (data->is_null()) return std::nullopt;
    const std::string normalized = normalize_filename(to_std_string(name));
    if (empty_shape(normalized).is_object()) {
        // The stock map was a list of lots in older versions.
        if (data->is_object() || (normalized == json_file_name(DataSetId::zalihe) && data->is_array())) return std::nullopt;
        return refuse(keyed_field("data_file_map_expected", "a map was expected"));
    }
    if (data->is_array()) return std::nullopt;
    return refuse(keyed_field("data_file_list_expected", "a list was expected"));
}

}  // namespace vlx::system::restore
