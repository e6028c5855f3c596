// The data store over one SQLite file. Rows are parsed with simdjson straight
// into our ordered records, which is what keeps a whole-set load cheap enough
// to run on every page refresh.
#include "core/utils_storage.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <simdjson.h>
#include <sqlite3.h>

#ifndef _WIN32
#include <pthread.h>
#include <unistd.h>
#endif

#include "core/config_manager.h"
#include "core/process_state.h"
#include "core/text.h"

namespace vlx::core {
namespace {

constexpr std::string_view JSON_SUFFIX = ".json";

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> ALIASES = {{
    {"inventory", "zalihe"},
    {"finances", "finansije"},
    {"delivery_notes", "otpremnice"},
    {"invoices", "fakture"},
    {"customers", "kupci"},
}};

// Names whose empty shape is a map; matched as pieces of the normalised name.
constexpr std::array<std::string_view, 8> MAP_SHAPED = {
    "zalihe", "podaci_firme", "accounting_knjizenja", "accounting_kontni_okvir",
    "accounting_subclasses", "accounting_subjects", "accounting_cost_centers", "accounting_settings"};

// The keyed accounting sets and the field that carries each entry's key.
struct KeyedSet {
    std::string_view table;
    std::string_view key_field;
};
constexpr std::array<KeyedSet, 5> KEYED_SETS = {{
    {"accounting_knjizenja", "transaction_id"},
    {"accounting_kontni_okvir", "broj"},
    {"accounting_subclasses", "id"},
    {"accounting_subjects", "code"},
    {"accounting_cost_centers", "name"},
}};

constexpr std::array<std::string_view, 4> NUMERIC_FIELDS = {"cena", "cena_po_jedinici", "ukupna_vrednost",
                                                            "kolicina"};

std::string ident(std::string_view table) {
    std::string q = "\"";
    q += table;
    q += '"';
    return q;
}

// ---- parsing --------------------------------------------------------------

void fill(Json& out, simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
        case T::OBJECT: {
            const simdjson::dom::object obj = e.get_object().value_unsafe();
            out = Json::object();
            auto& map = out.get_ref<Json::object_t&>();
            map.reserve(obj.size());
            // A repeated key keeps its first position and its last value, as
            // with nlohmann's own parser. Small records are searched in
            // place; a large map (the stock map keyed by product code) by a
            // hash of its keys, so its read stays linear.
            constexpr std::size_t LINEAR_SEARCH_LIMIT = 32;
            std::unordered_map<std::string_view, std::size_t> places;
            if (obj.size() > LINEAR_SEARCH_LIMIT) places.reserve(obj.size());
            for (auto field : obj) {
                std::size_t at = map.size();
                if (obj.size() > LINEAR_SEARCH_LIMIT) {
                    const auto [it, added] = places.emplace(field.key, map.size());
                    if (!added) at = it->second;
                } else {
                    auto same = std::find_if(map.begin(), map.end(),
                                             [&](const auto& entry) { return entry.first == field.key; });
                    at = static_cast<std::size_t>(same - map.begin());
                }
                if (at == map.size()) map.emplace_back(std::string(field.key), Json());
                fill((map.begin() + static_cast<std::ptrdiff_t>(at))->second, field.value);
            }
            break;
        }
        case T::ARRAY: {
            const simdjson::dom::array arr = e.get_array().value_unsafe();
            out = Json::array();
            auto& list = out.get_ref<Json::array_t&>();
            list.reserve(arr.size());
            for (auto child : arr) {
                list.emplace_back();
                fill(list.back(), child);
            }
            break;
        }
        case T::INT64: {
            const std::int64_t v = e.get_int64().value_unsafe();
            // nlohmann reads every non-negative integer as unsigned.
            if (v >= 0)
                out = static_cast<std::uint64_t>(v);
            else
                out = v;
            break;
        }
        case T::UINT64: out = e.get_uint64().value_unsafe(); break;
        case T::DOUBLE: out = e.get_double().value_unsafe(); break;
        case T::STRING: out = std::string(e.get_string().value_unsafe()); break;
        case T::BOOL: out = e.get_bool().value_unsafe(); break;
        case T::NULL_VALUE: out = nullptr; break;
    }
}

// simdjson passes a lone surrogate escape (\udc00) as bytes that are no UTF-8,
// where nlohmann refuses the document; such texts go to nlohmann.
bool has_surrogate_escape(std::string_view text) {
    for (auto pos = text.find("\\u"); pos != std::string_view::npos; pos = text.find("\\u", pos + 2)) {
        if (pos + 3 < text.size() && (text[pos + 2] == 'd' || text[pos + 2] == 'D')) {
            const char c = text[pos + 3];
            if ((c >= '8' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) return true;
        }
    }
    return false;
}

// "-0" reads as a signed integer in nlohmann and as the same zero as "0" in
// simdjson; a document that may hold one goes to nlohmann. Inside text (a
// date such as 2024-05-01) the minus follows a digit and does not count.
bool has_negative_zero(std::string_view text) {
    for (auto pos = text.find("-0"); pos != std::string_view::npos; pos = text.find("-0", pos + 2)) {
        const char before = pos == 0 ? ' ' : text[pos - 1];
        const char after = pos + 2 < text.size() ? text[pos + 2] : ' ';
        const bool starts_value = before == ':' || before == ',' || before == '[' || before == ' ' ||
                                  before == '\t' || before == '\n' || before == '\r';
        if (starts_value && after != '.' && after != 'e' && after != 'E') return true;
    }
    return false;
}

// Texts simdjson would read differently from nlohmann.
bool needs_nlohmann(std::string_view text) { return has_surrogate_escape(text) || has_negative_zero(text); }

simdjson::dom::parser& thread_parser() {
    thread_local simdjson::dom::parser parser;
    return parser;
}

std::optional<Json> parse_with(simdjson::dom::parser& parser, std::string_view text) {
    if (!needs_nlohmann(text)) {
        auto doc = parser.parse(text.data(), text.size());
        if (!doc.error()) {
            Json out;
            fill(out, doc.value_unsafe());
            return out;
        }
    }
    // Numbers past 64 bits and the escapes above: nlohmann decides, so both
    // readers agree on every text. Nesting beyond MAX_JSON_DEPTH reads in
    // neither.
    return parse_json(text);
}

// ---- writing --------------------------------------------------------------

// The stored texts of a save. One string per row: growing one big buffer
// costs more in copies and page faults than the texts themselves.
// A row's stored text, refused when no load could give the value back.
std::string checked_text(const Json& value) {
    // The checks and the writer below recurse: a bound on the nesting keeps
    // them within the stack.
    if (value_nested_deeper_than(value))
        throw StorageError("a document nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    if (!has_json_form(value)) throw StorageError("value without a JSON form (not a finite number)");
    std::string text = to_stored_text(value);
    if (!is_valid_utf8(text)) throw StorageError("text that is not valid UTF-8");
    return text;
}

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
bool same_text(const Json& a, const Json& b) {
    using T = Json::value_t;
    const T ta = a.type(), tb = b.type();
    const auto integral = [](T t) { return t == T::number_integer || t == T::number_unsigned; };
    if (ta != tb) return integral(ta) && integral(tb) && a == b;
    switch (ta) {
        case T::object: {
            const auto& x = a.get_ref<const Json::object_t&>();
            const auto& y = b.get_ref<const Json::object_t&>();
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (i->first != j->first || !same_text(i->second, j->second)) return false;
            return true;
        }
        case T::array: {
            const auto& x = a.get_ref<const Json::array_t&>();
            const auto& y = b.get_ref<const Json::array_t&>();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!same_text(x[i], y[i])) return false;
            return true;
        }
        case T::string: return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
        case T::boolean: return a.get<bool>() == b.get<bool>();
        case T::number_float:
            // Equal bits: the same shortest text, -0.0 apart from 0.0.
            return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
        case T::number_integer:
        case T::number_unsigned: return a == b;
        case T::null: return true;
        default: return false;
    }
}

const KeyedSet* keyed_set(std::string_view table) {
    for (const auto& k : KEYED_SETS)
        if (k.table == table) return &k;
    return nullptr;
}

RowTexts build_rows(std::string_view table, Json& data) {
    RowTexts rows;
    const KeyedSet* keyed = keyed_set(table);
    if (keyed && data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it) {
            Json record = it.value().is_object() ? it.value() : Json{{"value", it.value()}};
            const std::string key_field(keyed->key_field);
            if (!record.contains(key_field)) record[key_field] = it.key();
            rows.add(record);
        }
    } else if (data.is_array()) {
        convert_numeric_fields(data);
        rows.reserve(data.size());
        for (const auto& element : data) rows.add(element);
    } else {
        rows.add(data);
    }
    return rows;
}

std::vector<std::string> column_names(SQLite::Database& db, std::string_view table) {
    std::vector<std::string> names;
    SQLite::Statement info(db, "PRAGMA table_info(" + ident(table) + ")");
    while (info.executeStep()) names.emplace_back(info.getColumn(1).getText());
    return names;
}

bool has_column(const std::vector<std::string>& names, std::string_view column) {
    return std::find(names.begin(), names.end(), column) != names.end();
}

[[noreturn]] void throw_sqlite(sqlite3* handle, int rc) { throw SQLite::Exception(handle, rc); }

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
    // This connection wrote `tables`, inside the write transaction in which
    // it last checked its marks: the others still hold.
    void wrote(const std::vector<std::string_view>& tables) {
        for (const auto table : tables) {
            const auto it = marks_.find(table);
            if (it != marks_.end()) marks_.erase(it);
        }
        total_changes_ = sqlite3_total_changes64(handle_);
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
};

// The memory of the kept connection this thread's call is using.
thread_local ConnectionMemory* current_memory = nullptr;

ConnectionMemory* memory_of(sqlite3* handle) {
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

// ---- shaping --------------------------------------------------------------

// Key of the first of `fields` that is present and truthy, else the count.
std::string fallback_key(const Json& doc, std::initializer_list<std::string_view> fields, std::size_t count) {
    for (auto field : fields) {
        auto it = doc.find(field);
        if (it != doc.end() && core::truthy(*it)) return core::value_text(*it);
    }
    return std::to_string(count);
}

// A keyed map filled in row order, as `map[key] = record` fills it (a
// repeated key keeps its first place and takes the later record), with the
// keys hashed: the map's own lookup is a linear search, which made a journal
// of 100 000 lines take a minute to shape.
class KeyedMapBuilder {
public:
    std::size_t size() const { return places_.size(); }
    void set(std::string key, Json record) {
        auto& entries = map_.get_ref<Json::object_t&>();
        const auto [it, added] = places_.emplace(key, entries.size());
        if (added)
            entries.emplace_back(std::move(key), std::move(record));
        else
            (entries.begin() + static_cast<std::ptrdiff_t>(it->second))->second = std::move(record);
    }
    Json take() { return std::move(map_); }

private:
    Json map_ = Json::object();
    std::unordered_map<std::string, std::size_t> places_;
};

Json keyed_map(Json& documents, std::initializer_list<std::string_view> fields) {
    KeyedMapBuilder map;
    for (auto& doc : documents) {
        if (!doc.is_object()) continue;
        std::string key = fallback_key(doc, fields, map.size());
        map.set(std::move(key), std::move(doc));
    }
    return map.take();
}

// Moves the record out: the stock map is one large document, and a copy of
// it would cost as much as its parse.
Json last_record(std::string_view table, Json& documents) {
    for (auto it = documents.rbegin(); it != documents.rend(); ++it)
        if (it->is_object()) return std::move(*it);
    std::cout << "[WARNING] SqlStorage.load(" << table << "): expected dict, got " << documents.front().type_name()
              << "; returning {}" << std::endl;
    return Json::object();
}

void repair_stavke_of(std::string_view table, Json& doc) {
    if (!doc.is_object()) return;
    auto it = doc.find("stavke");
    if (it == doc.end()) return;
    Json& stavke = *it;
    if (stavke.is_string()) {
        auto parsed = parse_json(stavke.get_ref<const std::string&>());
        if (!parsed) {
            std::cout << "[WARNING] Could not parse stavke as JSON for " << table << std::endl;
            stavke = Json::array();
        } else if (parsed->is_array()) {
            stavke = std::move(*parsed);
        } else {
            std::cout << "[WARNING] Parsed stavke is not a list for " << table << ": " << parsed->type_name()
                      << std::endl;
            stavke = Json::array();
        }
    } else if (!stavke.is_array()) {
        std::cout << "[WARNING] Invalid stavke type for " << table << ": " << stavke.type_name()
                  << ", converting to []" << std::endl;
        stavke = Json::array();
    }
}

void repair_stavke(std::string_view table, Json& documents) {
    for (auto& doc : documents) repair_stavke_of(table, doc);
}

// The field a load keys a row of a keyed set by (not the chart of
// accounts, which trims it): the first of the set's fields present and
// truthy; nothing when the row would be keyed by its place in the table.
const Json* key_field_of(std::string_view table, const Json& doc) {
    // The fields shape_documents keys each set by, in its order.
    struct Fields {
        std::string_view table;
        std::array<std::string_view, 3> fields;
    };
    static constexpr std::array<Fields, 4> KEY_FIELDS = {{
        {"accounting_knjizenja", {"transaction_id", "id", ""}},
        {"accounting_subclasses", {"id", "name", "code"}},
        {"accounting_subjects", {"code", "type", ""}},
        {"accounting_cost_centers", {"name", "code", ""}},
    }};
    for (const auto& set : KEY_FIELDS) {
        if (set.table != table) continue;
        for (auto field : set.fields) {
            if (field.empty()) break;
            auto it = doc.find(field);
            if (it != doc.end() && core::truthy(*it)) return &*it;
        }
        return nullptr;
    }
    return nullptr;
}

// Whether a load keys the row `doc` of a keyed set by `key`, from the row
// alone (not by its place in the table, and not left out).
bool keyed_by_itself(std::string_view table, const Json& doc, const std::string& key) {
    if (!doc.is_object()) return false;
    if (table == "accounting_kontni_okvir") {
        std::string own = trim_ascii(text_of(doc, "broj"));
        if (own.empty() && doc.contains("konto")) own = text_of(doc, "konto");
        return !own.empty() && own == key;
    }
    const Json* field = key_field_of(table, doc);
    if (!field) return false;
    if (field->is_string()) return field->get_ref<const std::string&>() == key;
    return core::value_text(*field) == key;
}

// The table of a list data set, for the row-level operations.
std::string_view list_table(std::string_view name) {
    const auto table = table_for(name);
    if (!table) throw StorageError("no such table: " + std::string(name));
    if (empty_shape(name).is_object()) throw StorageError(std::string(name) + " is not a list data set");
    return *table;
}

// ---- the process's store --------------------------------------------------

std::unique_ptr<SqlStorage>& instance() {
    static std::unique_ptr<SqlStorage> store;
    return store;
}

}  // namespace

std::string configured_path() {
    try {
        std::string path = get_config().get_database_path();
        if (!path.empty()) return path;
    } catch (const std::exception& e) {
        std::cout << "[WARNING] Database path not readable from configuration: " << e.what() << std::endl;
    }
    return "velmora.db";
}

bool configured_share_mode() {
    try {
        return get_config().is_share_folder_mode();
    } catch (const std::exception& e) {
        std::cout << "[WARNING] Share folder mode not readable from configuration: " << e.what() << std::endl;
        return false;
    }
}

// ---- names and shapes -----------------------------------------------------

std::string normalize_filename(std::string_view name) {
    std::string base = trim_ascii(name);
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (base.size() >= JSON_SUFFIX.size() && std::string_view(base).substr(base.size() - JSON_SUFFIX.size()) == JSON_SUFFIX)
        base.resize(base.size() - JSON_SUFFIX.size());
    for (const auto& [alias, table] : ALIASES)
        if (base == alias) base = table;
    return base + std::string(JSON_SUFFIX);
}

std::optional<std::string_view> table_for(std::string_view normalized_name) {
    std::string_view base = normalized_name;
    if (base.size() >= JSON_SUFFIX.size() && base.substr(base.size() - JSON_SUFFIX.size()) == JSON_SUFFIX)
        base.remove_suffix(JSON_SUFFIX.size());
    for (auto table : DATA_SET_TABLES)
        if (table == base) return table;
    return std::nullopt;
}

Json empty_shape(std::string_view normalized_name) {
    for (auto piece : MAP_SHAPED)
        if (normalized_name.find(piece) != std::string_view::npos) return Json::object();
    return Json::array();
}

std::optional<Json> parse_stored_document(std::string_view text) { return parse_with(thread_parser(), text); }

namespace {
thread_local bool parse_here_only = false;
}  // namespace

void parse_on_this_thread_only(bool only) { parse_here_only = only; }

bool is_stored_document(std::string_view text) {
    if (!needs_nlohmann(text) && !thread_parser().parse(text.data(), text.size()).error()) return true;
    return parse_json(text).has_value();
}

bool has_json_form(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
        case Json::value_t::array:
            for (const auto& child : value)
                if (!has_json_form(child)) return false;
            return true;
        case Json::value_t::number_float: return std::isfinite(value.get<double>());
        case Json::value_t::binary:
        case Json::value_t::discarded: return false;
        default: return true;
    }
}

bool is_valid_utf8(std::string_view text) { return simdjson::validate_utf8(text.data(), text.size()); }

namespace {

// Whether a save writes the record's amounts as other numbers than it holds.
bool needs_numeric_conversion(const Json& record) {
    if (!record.is_object()) return false;
    for (auto field : NUMERIC_FIELDS) {
        auto it = record.find(field);
        if (it == record.end() || it->is_null() || it->is_number_float() || it->is_boolean()) continue;
        if (number_of(*it)) return true;
    }
    return false;
}

void convert_numeric_fields_of(Json& record) {
    if (!record.is_object()) return;
    for (auto field : NUMERIC_FIELDS) {
        auto it = record.find(field);
        if (it == record.end() || it->is_null() || it->is_number_float()) continue;
        if (it->is_boolean()) continue;
        if (auto number = number_of(*it)) *it = *number;
    }
}

}  // namespace

void convert_numeric_fields(Json& data) {
    if (!data.is_array()) return;
    for (auto& record : data) convert_numeric_fields_of(record);
}

Json shape_documents(std::string_view table, Json documents) {
    if (documents.empty()) return empty_shape(table);
    if (table == "zalihe" || table == "podaci_firme") return last_record(table, documents);
    if (table == "otpremnice" || table == "fakture") {
        repair_stavke(table, documents);
        return documents;
    }
    if (table == "accounting_settings") return documents.front().is_object() ? documents.front() : Json::object();
    if (table == "accounting_knjizenja") {
        // One row holding the whole map, as an older save stored it.
        if (documents.size() == 1 && documents.front().is_object()) {
            const Json& only = documents.front();
            if (std::any_of(only.begin(), only.end(), [](const Json& v) { return v.is_object(); })) return only;
        }
        return keyed_map(documents, {"transaction_id", "id"});
    }
    if (table == "accounting_kontni_okvir") {
        if (documents.size() == 1 && documents.front().is_object()) {
            const Json& only = documents.front();
            if (only.empty() || !only.begin()->is_string()) return only;
        }
        KeyedMapBuilder map;
        for (auto& doc : documents) {
            if (!doc.is_object()) continue;
            std::string key = trim_ascii(text_of(doc, "broj"));
            if (key.empty() && doc.contains("konto")) key = text_of(doc, "konto");
            if (key.empty()) continue;
            map.set(std::move(key), std::move(doc));
        }
        return map.take();
    }
    if (table == "accounting_subclasses") return keyed_map(documents, {"id", "name", "code"});
    if (table == "accounting_subjects") return keyed_map(documents, {"code", "type"});
    if (table == "accounting_cost_centers") return keyed_map(documents, {"name", "code"});
    return documents;
}

// ---- row operations -------------------------------------------------------

namespace rows {
void raise_writes(SQLite::Database& db, std::string_view table);
}

namespace {

std::function<void(std::string_view)>& commit_step_hook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

// Every row of the table replaced by `texts`, its write counter raised;
// inside the caller's write transaction. With `ids`, the new rows' ids.
void write_all_rows(SQLite::Database& db, std::string_view table, const RowTexts& texts,
                    std::vector<std::int64_t>* ids = nullptr) {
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
    // found from the oldest end.
    if (count > keep_last) {
        RawStatement trim(db, "DELETE FROM " + t + " WHERE id IN (SELECT id FROM " + t + " ORDER BY id LIMIT ?)");
        trim.bind_int64(1, static_cast<std::int64_t>(count - keep_last));
        trim.run();
        count = keep_last;
    }
    rows::raise_writes(db, table);
    if (auto& hook = commit_step_hook()) hook(table);
    return count;
}

}  // namespace

namespace rows {

void create_tables(SQLite::Database& db) {
    SQLite::Transaction tx(db);
    create_tables_in_transaction(db);
    tx.commit();
}

void create_tables_in_transaction(SQLite::Database& db) {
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
    if (!exists(std::string(SET_WRITES_TABLE))) create_write_counters(db);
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
        parse_here_only ? 1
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
    write_all_rows(db, table, texts);
    if (mark_after) *mark_after = read_mark(db, table);
    tx.commit();
}

std::int64_t read_writes(SQLite::Database& db, std::string_view table, std::string_view schema) {
    const std::string sql = "SELECT writes FROM " + std::string(schema) + "." + ident(SET_WRITES_TABLE) + " WHERE name = ?";
    std::optional<RawStatement> writes;
    try {
        writes.emplace(db, sql);
    } catch (const SQLite::Exception&) {
        return 0;  // a file that has no counters yet (an older version's) counts as 0
    }
    writes->bind_text(1, table);
    return writes->step() ? writes->int64(0) : 0;
}

void create_write_counters(SQLite::Database& db) {
    RawStatement create(db, "CREATE TABLE IF NOT EXISTS " + ident(SET_WRITES_TABLE) +
                                " (name TEXT PRIMARY KEY NOT NULL, writes INTEGER NOT NULL DEFAULT 0)");
    create.run();
}

void raise_writes_above(SQLite::Database& db, std::string_view table, std::int64_t floor) {
    create_write_counters(db);
    RawStatement raise(db, "INSERT INTO " + ident(SET_WRITES_TABLE) +
                               " (name, writes) VALUES (?1, ?2 + 1) ON CONFLICT(name) DO UPDATE SET writes ="
                               " max(writes, ?2) + 1");
    raise.bind_text(1, table);
    raise.bind_int64(2, floor);
    raise.run();
}

void raise_writes(SQLite::Database& db, std::string_view table) { raise_writes_above(db, table, 0); }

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
    }
    mark.writes = read_writes(db, table);
    if (memory) memory->keep_mark(table, mark);
    return mark;
}

}  // namespace rows

// ---- row-level writes -----------------------------------------------------

namespace {
constexpr int WINDOW_CACHE_KIB = 16 * 1024;
}

namespace {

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

}  // namespace

struct SqlStorage::RowMemory {
    // The rows of a set at `mark`, as this store last read or wrote them.
    struct Rows {
        SetMark mark;
        std::uint64_t epoch = 0;
        RowIds ids;                            // in row order
        std::vector<std::string> entry_texts;  // a one-row map: "key": value of each entry, in order
        // Every row loads as a whole save of the loaded set would store it
        // (each row keyed by itself, amounts in their stored form): rows
        // appended need no look at the others.
        bool stored_form = false;
    };
    std::mutex mutex;
    std::array<std::shared_ptr<const Rows>, DATA_SETS.size()> sets;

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
        fresh->ids = RowIds(std::move(ids));
        rows = std::move(fresh);
    }
};

namespace {

// What a commit writes of one set.
struct RowPlan {
    bool whole = true;
    RowTexts texts;  // whole: every row
    // Row by row: the rows that stay keep their places.
    std::vector<std::pair<std::int64_t, std::string>> updates;
    std::vector<std::int64_t> deletes;
    RowTexts inserts;
    std::vector<std::int64_t> kept_ids;             // the ids that stay, in order
    std::optional<RowIds> kept_known;               // instead: all the known rows stay, in order
    std::vector<std::pair<std::size_t, Json>> shaped;  // places of the new value and what a load gives there
    std::vector<std::size_t> repaired;                 // places of documents whose lines a load repairs
    std::vector<std::string> entry_texts;              // a one-row map: each entry's text
    bool stored_form = false;                          // every row after the write loads as a whole save stores it
    // After the write: the ids of the rows in order (after `kept_known`,
    // the ids of the rows inserted).
    std::vector<std::int64_t> ids;
    bool wrote = false;

    std::size_t rows_after() const { return (kept_known ? kept_known->size() : 0) + ids.size(); }
    RowIds ids_after() { return kept_known ? kept_known->with(ids) : RowIds(std::move(ids)); }

    bool writes_nothing() const { return !whole && updates.empty() && deletes.empty() && inserts.size() == 0; }
};

// The parts of a set's value a row-level write pairs: list elements, or the
// entries of a keyed map.
struct Pairing {
    std::size_t prefix = 0, suffix = 0;  // equal at the start and at the end
};

template <typename Equal>
Pairing pair_up(std::size_t n, std::size_t m, Equal equal) {
    Pairing p;
    while (p.prefix < n && p.prefix < m && equal(p.prefix, p.prefix)) ++p.prefix;
    while (p.suffix < n - p.prefix && p.suffix < m - p.prefix && equal(n - 1 - p.suffix, m - 1 - p.suffix)) ++p.suffix;
    return p;
}

// A write that touches more than half of the rows is a whole replacement.
bool touches_most(std::size_t writes, std::size_t n, std::size_t m) { return writes * 2 > std::max(n, m); }

// Rows of a list set or of a keyed map: the elements in the middle are
// paired in order (changed ones updated in place), the held ones left over
// deleted, the new ones left over appended. New rows before rows that stay
// would need a place in between: that, and a change of most rows, is a whole
// replacement.
template <typename Equal, typename RowOf>
RowPlan plan_pairs(std::size_t n, std::size_t m, const RowIds& ids, Equal equal, RowOf row_of) {
    RowPlan plan;
    const Pairing p = pair_up(n, m, equal);
    const std::size_t held_middle = n - p.prefix - p.suffix, new_middle = m - p.prefix - p.suffix;
    if (p.suffix > 0 && new_middle > held_middle) return plan;
    const std::size_t common = std::min(held_middle, new_middle);
    std::vector<std::size_t> changed;
    for (std::size_t k = p.prefix; k < p.prefix + common; ++k)
        if (!equal(k, k)) changed.push_back(k);
    const std::size_t removed = held_middle - common, added = new_middle - common;
    if (touches_most(changed.size() + removed + added, n, m)) return plan;
    plan.whole = false;
    for (std::size_t k : changed) {
        auto text = row_of(k);
        if (!text) return RowPlan{};
        plan.updates.emplace_back(ids[k], std::move(*text));
    }
    for (std::size_t k = p.prefix + common; k < p.prefix + held_middle; ++k) plan.deletes.push_back(ids[k]);
    for (std::size_t k = p.prefix + common; k < p.prefix + new_middle; ++k) {
        auto text = row_of(k);
        if (!text) return RowPlan{};
        plan.inserts.add_text(std::move(*text));
    }
    plan.kept_ids.reserve(ids.size() - (held_middle - common));
    for (std::size_t k = 0; k < p.prefix + common; ++k) plan.kept_ids.push_back(ids[k]);
    for (std::size_t k = p.prefix + held_middle; k < ids.size(); ++k) plan.kept_ids.push_back(ids[k]);
    return plan;
}

bool is_document_table(std::string_view table) { return table == "otpremnice" || table == "fakture"; }

bool is_one_row_table(std::string_view table) {
    return table == "zalihe" || table == "podaci_firme" || table == "accounting_settings";
}

RowPlan plan_list(std::string_view table, Json& value, const Json& held, const RowIds& ids) {
    const auto& now = value.get_ref<const Json::array_t&>();
    const auto& before = held.get_ref<const Json::array_t&>();
    std::vector<std::size_t> written;
    RowPlan plan = plan_pairs(
        before.size(), now.size(), ids, [&](std::size_t i, std::size_t j) { return same_text(before[i], now[j]); },
        [&](std::size_t j) -> std::optional<std::string> {
            written.push_back(j);
            return checked_text(now[j]);
        });
    if (!plan.whole && is_document_table(table)) plan.repaired = std::move(written);
    plan.stored_form = !plan.whole;  // the new value was converted whole, and kept rows are like it
    return plan;
}

// The entry's row as a whole save stores it, when a load keys that row by
// the entry's own key.
std::optional<Json> keyed_row(std::string_view table, const KeyedSet& keyed, const std::string& key, const Json& value) {
    Json record = value.is_object() ? value : Json{{"value", value}};
    const std::string key_field(keyed.key_field);
    if (!record.contains(key_field)) record[key_field] = key;
    if (!keyed_by_itself(table, record, key)) return std::nullopt;
    return record;
}

RowPlan plan_keyed(std::string_view table, const KeyedSet& keyed, Json& value, const Json& held,
                   const RowIds& ids) {
    const auto& now = value.get_ref<const Json::object_t&>();
    const auto& before = held.get_ref<const Json::object_t&>();
    // One row may hold the whole map (an older save's form): only a map of
    // rows that a load keys by themselves is written row by row.
    if (before.size() == 1) return {};
    for (const auto& [key, record] : before)
        if (!record.is_object() || !record.contains(keyed.key_field) || !keyed_by_itself(table, record, key)) return {};
    std::vector<std::pair<std::size_t, Json>> rows;
    RowPlan plan = plan_pairs(
        before.size(), now.size(), ids,
        [&](std::size_t i, std::size_t j) {
            const auto& a = *(before.begin() + static_cast<std::ptrdiff_t>(i));
            const auto& b = *(now.begin() + static_cast<std::ptrdiff_t>(j));
            return a.first == b.first && same_text(a.second, b.second);
        },
        [&](std::size_t j) -> std::optional<std::string> {
            const auto& entry = *(now.begin() + static_cast<std::ptrdiff_t>(j));
            auto record = keyed_row(table, keyed, entry.first, entry.second);
            if (!record) return std::nullopt;
            std::string text = checked_text(*record);
            rows.emplace_back(j, std::move(*record));
            return text;
        });
    if (!plan.whole) plan.shaped = std::move(rows);
    plan.stored_form = !plan.whole;  // held rows checked above, written ones keyed by themselves
    return plan;
}

// One entry of a one-row map as its row holds it.
std::string entry_text(const std::string& key, const Json& entry) {
    std::string text = checked_text(Json(key));
    text += ": ";
    text += checked_text(entry);
    return text;
}

// A one-row map's row from its entries' texts (`length` about its size).
std::string one_row_of(const std::vector<std::string>& entry_texts, std::size_t length) {
    std::string row;
    row.reserve(length);
    row.push_back('{');
    for (std::size_t j = 0; j < entry_texts.size(); ++j) {
        if (j) row += ", ";
        row += entry_texts[j];
    }
    row.push_back('}');
    return row;
}

// A one-row map: the row is made of each entry's text, and an entry that is
// as held keeps the text it had. Without texts at hand every entry is
// written once.
RowPlan plan_one_row(const Json& value, const Json* held, const SqlStorage::RowMemory::Rows* known) {
    RowPlan plan;
    const auto& now = value.get_ref<const Json::object_t&>();
    const Json::object_t* before = held && held->is_object() ? &held->get_ref<const Json::object_t&>() : nullptr;
    const bool have_texts = before && known && known->entry_texts.size() == before->size();
    std::unordered_map<std::string_view, std::size_t> places;
    if (have_texts) {
        places.reserve(before->size());
        for (std::size_t i = 0; i < before->size(); ++i)
            places.emplace((before->begin() + static_cast<std::ptrdiff_t>(i))->first, i);
    }
    bool same = before && before->size() == now.size();
    plan.entry_texts.reserve(now.size());
    std::size_t length = 2;
    for (std::size_t j = 0; j < now.size(); ++j) {
        const auto& [key, entry] = *(now.begin() + static_cast<std::ptrdiff_t>(j));
        if (have_texts) {
            auto at = places.find(key);
            if (at != places.end() && same_text((before->begin() + static_cast<std::ptrdiff_t>(at->second))->second, entry)) {
                plan.entry_texts.push_back(known->entry_texts[at->second]);
                if (at->second != j) same = false;
                length += plan.entry_texts.back().size() + 2;
                continue;
            }
        }
        if (same && !have_texts) {
            const auto& held_entry = *(before->begin() + static_cast<std::ptrdiff_t>(j));
            same = held_entry.first == key && same_text(held_entry.second, entry);
        } else {
            same = false;
        }
        plan.entry_texts.push_back(entry_text(key, entry));
        length += plan.entry_texts.back().size() + 2;
    }
    std::string row = one_row_of(plan.entry_texts, length);
    if (known && known->ids.size() == 1 && before) {
        plan.whole = false;
        plan.kept_known = known->ids;
        if (!same) plan.updates.emplace_back(known->ids.front(), std::move(row));
    } else {
        plan.texts.add_text(std::move(row));
    }
    return plan;
}

// A one-row map changed in place: the entries given new values and those
// appended are written again, the others keep the texts they had.
RowPlan plan_one_row_in_place(const Json& value, const std::vector<std::size_t>& replaced, std::size_t appended,
                              const SqlStorage::RowMemory::Rows* known) {
    const auto& now = value.get_ref<const Json::object_t&>();
    const std::size_t n = now.size() - std::min(appended, now.size());
    if (!known || known->entry_texts.size() != n || (!replaced.empty() && replaced.back() >= n))
        return plan_one_row(value, nullptr, nullptr);
    RowPlan plan;
    plan.entry_texts.reserve(now.size());
    std::size_t length = 2;
    for (std::size_t j = 0, r = 0; j < now.size(); ++j) {
        if (j < n && !(r < replaced.size() && replaced[r] == j)) {
            plan.entry_texts.push_back(known->entry_texts[j]);
        } else {
            if (r < replaced.size() && replaced[r] == j) ++r;
            const auto& [key, entry] = *(now.begin() + static_cast<std::ptrdiff_t>(j));
            plan.entry_texts.push_back(entry_text(key, entry));
        }
        length += plan.entry_texts.back().size() + 2;
    }
    std::string row = one_row_of(plan.entry_texts, length);
    if (known->ids.size() == 1) {
        plan.whole = false;
        plan.kept_known = known->ids;
        plan.updates.emplace_back(known->ids.front(), std::move(row));
    } else {
        plan.texts.add_text(std::move(row));
    }
    return plan;
}

// Entries of the held rows given new values, and entries appended: only
// their rows are updated or inserted, when a load of the other held rows
// gives back exactly what a whole save of them would store (every row keyed
// by itself, every amount in its stored form), so they need no rewrite.
// Nothing when a whole write is needed.
std::optional<RowPlan> plan_in_place(std::string_view table, const KeyedSet* keyed, Json& value,
                                     const std::vector<std::size_t>& replaced, std::size_t appended,
                                     const SqlStorage::RowMemory::Rows& known) {
    const RowIds& ids = known.ids;
    if (appended > value.size() || value.size() - appended != ids.size()) return std::nullopt;
    const std::size_t n = ids.size();
    if (!replaced.empty() && replaced.back() >= n) return std::nullopt;
    // Whether every held row that stays passes `check`, unless an earlier
    // commit looked at them already.
    const auto kept_rows_pass = [&](auto check) {
        if (known.stored_form) return true;
        for (std::size_t i = 0, r = 0; i < n; ++i) {
            if (r < replaced.size() && replaced[r] == i) {
                ++r;
                continue;
            }
            if (!check(i)) return false;
        }
        return true;
    };
    RowPlan plan;
    plan.whole = false;
    plan.stored_form = true;
    plan.kept_known = ids;
    plan.inserts.reserve(appended);
    if (keyed && value.is_object()) {
        auto& map = value.get_ref<Json::object_t&>();
        // One row may hold the whole map (an older save's form).
        if (n < 2) return std::nullopt;
        if (!kept_rows_pass([&](std::size_t i) {
                const auto& [key, record] = *(map.begin() + static_cast<std::ptrdiff_t>(i));
                return record.is_object() && record.contains(keyed->key_field) && keyed_by_itself(table, record, key);
            }))
            return std::nullopt;
        const auto row_at = [&](std::size_t j) -> std::optional<Json> {
            const auto& [key, entry] = *(map.begin() + static_cast<std::ptrdiff_t>(j));
            return keyed_row(table, *keyed, key, entry);
        };
        for (const std::size_t j : replaced) {
            auto record = row_at(j);
            if (!record) return std::nullopt;
            plan.updates.emplace_back(ids[j], checked_text(*record));
            plan.shaped.emplace_back(j, std::move(*record));
        }
        for (std::size_t j = n; j < map.size(); ++j) {
            auto record = row_at(j);
            if (!record) return std::nullopt;
            plan.inserts.add(*record);
            plan.shaped.emplace_back(j, std::move(*record));
        }
        return plan;
    }
    if (!keyed && value.is_array()) {
        auto& list = value.get_ref<Json::array_t&>();
        if (!kept_rows_pass([&](std::size_t i) { return !needs_numeric_conversion(list[i]); })) return std::nullopt;
        for (const std::size_t j : replaced) {
            convert_numeric_fields_of(list[j]);
            plan.updates.emplace_back(ids[j], checked_text(list[j]));
            if (is_document_table(table)) plan.repaired.push_back(j);
        }
        for (std::size_t j = n; j < list.size(); ++j) {
            convert_numeric_fields_of(list[j]);
            plan.inserts.add(list[j]);
            if (is_document_table(table)) plan.repaired.push_back(j);
        }
        return plan;
    }
    return std::nullopt;
}

// Every row of the set, the held value left as it is until the write holds
// (its appended entries come off again when it does not).
RowTexts rows_of_unchanged(std::string_view table, Json& value) {
    if (!value.is_array()) return build_rows(table, value);  // changes only lists
    RowTexts rows;
    rows.reserve(value.size());
    for (const auto& element : value) {
        if (!needs_numeric_conversion(element)) {
            rows.add(element);
            continue;
        }
        Json converted = element;
        convert_numeric_fields_of(converted);
        rows.add(converted);
    }
    return rows;
}

// What the commit writes of one set, decided before the write lock.
RowPlan plan_rows(const SetWrite& write, const SqlStorage::RowMemory::Rows* known) {
    const std::string_view table = table_name(write.id);
    Json& value = *write.value;
    const KeyedSet* keyed = keyed_set(table);
    const bool row_level = known && write.held && known->ids.size() == static_cast<std::size_t>(known->mark.rows);
    if (write.appended > 0 || !write.replaced.empty()) {
        if (is_one_row_table(table) && value.is_object())
            return plan_one_row_in_place(value, write.replaced, write.appended, row_level ? known : nullptr);
        if (row_level && !is_one_row_table(table))
            if (auto plan = plan_in_place(table, keyed, value, write.replaced, write.appended, *known))
                return std::move(*plan);
        RowPlan plan;
        plan.texts = rows_of_unchanged(table, value);
        return plan;
    }
    if (is_one_row_table(table) && value.is_object()) return plan_one_row(value, write.held, row_level ? known : nullptr);
    if (row_level && keyed && value.is_object() && write.held->is_object() && write.held->size() == known->ids.size()) {
        RowPlan plan = plan_keyed(table, *keyed, value, *write.held, known->ids);
        if (!plan.whole) return plan;
    } else if (row_level && !keyed && value.is_array() && write.held->is_array() &&
               write.held->size() == known->ids.size()) {
        convert_numeric_fields(value);
        RowPlan plan = plan_list(table, value, *write.held, known->ids);
        if (!plan.whole) return plan;
    }
    RowPlan plan;
    plan.texts = build_rows(table, value);
    return plan;
}

// The plan's rows written inside the caller's write transaction, the write
// counter raised when anything was written.
void write_planned_rows(SQLite::Database& db, std::string_view table, RowPlan& plan) {
    if (plan.whole) {
        plan.kept_known.reset();
        write_all_rows(db, table, plan.texts, &plan.ids);
        plan.wrote = true;
        return;
    }
    plan.ids = std::move(plan.kept_ids);
    if (plan.writes_nothing()) return;
    const std::string t = ident(table);
    auto gone = [&](std::int64_t id) {
        return StorageError("row " + std::to_string(id) + " of " + std::string(table) + " is gone");
    };
    if (!plan.updates.empty()) {
        RawStatement update(db, "UPDATE " + t + " SET json = ?, updated_at = CURRENT_TIMESTAMP WHERE id = ?");
        for (const auto& [id, text] : plan.updates) {
            update.bind_text(1, text);
            update.bind_int64(2, id);
            update.run();
            if (sqlite3_changes(db.getHandle()) != 1) throw gone(id);
        }
    }
    if (!plan.deletes.empty()) {
        RawStatement remove(db, "DELETE FROM " + t + " WHERE id = ?");
        for (const std::int64_t id : plan.deletes) {
            remove.bind_int64(1, id);
            remove.run();
            if (sqlite3_changes(db.getHandle()) != 1) throw gone(id);
        }
    }
    if (plan.inserts.size() > 0) {
        RawStatement insert(db, "INSERT INTO " + t + " (json) VALUES (?)");
        for (std::size_t i = 0; i < plan.inserts.size(); ++i) {
            insert.bind_text(1, plan.inserts.at(i));
            insert.run();
            plan.ids.push_back(sqlite3_last_insert_rowid(db.getHandle()));
        }
    }
    rows::raise_writes(db, table);
    plan.wrote = true;
    if (auto& hook = commit_step_hook()) hook(table);
}

// The set's value left as a load returns it after the write: the whole
// value shaped again, or only the places that were written.
void leave_stored_form(DataSetId id, Json& value, RowPlan& plan) {
    if (plan.whole) {
        value = stored_form(id, std::move(value));
        return;
    }
    for (auto& [place, record] : plan.shaped)
        (value.get_ref<Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(place))->second = std::move(record);
    for (const std::size_t place : plan.repaired) repair_stavke_of(table_name(id), value[place]);
}

// The mark of a table right after the commit wrote it, with its row count
// known: a count of a large table costs as much as a read of its ids.
SetMark mark_after(SQLite::Database& db, std::string_view table, std::int64_t rows) {
    SetMark mark;
    {
        RawStatement seq(db, "SELECT seq FROM sqlite_sequence WHERE name = ?");
        seq.bind_text(1, table);
        mark.sequence = seq.step() ? seq.int64(0) : 0;
    }
    mark.rows = rows;
    {
        RawStatement schema(db, "PRAGMA schema_version");
        mark.schema = schema.step() ? schema.int64(0) : 0;
    }
    mark.writes = rows::read_writes(db, table);
    return mark;
}

}  // namespace

// ---- kept connections -----------------------------------------------------

// Each thread keeps its connections to the store's file (opening one reads
// the schema again, which cost more than most reads). A connection is used
// by its own thread only; close_store_connections() closes those of every
// thread, waiting for a call in progress to end.
namespace kept {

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
    std::unique_ptr<ConnectionMemory> memory;  // of `db`, finalized before it closes
    long pid = 0;
};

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

class SqlStorage::Lease {
public:
    // This thread's kept connection, locked for the lease.
    explicit Lease(kept::Connection& c) : kept_(&c), lock_(c.use) {
        c.in_use = true;
        ++kept::of_this_thread().active;
    }
    // A connection of the lease's own (a call made inside another call).
    explicit Lease(std::unique_ptr<SQLite::Database> own) : own_(std::move(own)) {}
    Lease(Lease&& other) noexcept
        : kept_(std::exchange(other.kept_, nullptr)), lock_(std::move(other.lock_)), own_(std::move(other.own_)),
          exceptions_(other.exceptions_) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
        if (!kept_) return;
        // After an error, or with a transaction left open, the next call
        // opens again.
        if (kept_->db && (kept_->close_after || std::uncaught_exceptions() > exceptions_ ||
                          !sqlite3_get_autocommit(kept_->db->getHandle())))
            kept::close(*kept_);
        kept_->close_after = false;
        kept_->in_use = false;
        if (current_memory == kept_->memory.get()) current_memory = nullptr;
        --kept::of_this_thread().active;
    }

    kept::Connection* kept() const { return kept_; }
    SQLite::Database& operator*() const { return kept_ ? *kept_->db : *own_; }

private:
    kept::Connection* kept_ = nullptr;
    std::unique_lock<std::mutex> lock_;
    std::unique_ptr<SQLite::Database> own_;
    int exceptions_ = std::uncaught_exceptions();
};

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
    if (c.db && (c.pid != kept::this_process() || kept::file_moved(*c.db))) kept::close(c);
    if (!c.db) {
        c.db = kept::open(path_, flags, busy_timeout_ms_, rollback_journal_);
        c.pid = kept::this_process();
        // A set's mark counts its rows through an index; for the journal's
        // 100 000 lines that index outgrows the default cache of 2 MB and is
        // read from the file at every count. The reading threads keep the
        // default, so a start does not hold a cache per thread.
        if (std::this_thread::get_id() == made_on_) c.db->exec("PRAGMA cache_size = -" + std::to_string(WINDOW_CACHE_KIB));
        c.memory = std::make_unique<ConnectionMemory>(c.db->getHandle());
    }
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

// ---- Storage and SqlStorage -----------------------------------------------

LoadResult Storage::load_checked(std::string_view) { throw std::logic_error("Storage.load is not implemented"); }

bool Storage::save(std::string_view, Json&) { throw std::logic_error("Storage.save is not implemented"); }

SqlStorage::SqlStorage(std::string db_path, bool rollback_journal, int busy_timeout_ms, bool create_missing)
    : path_(std::move(db_path)),
      rollback_journal_(rollback_journal),
      busy_timeout_ms_(busy_timeout_ms),
      create_missing_(create_missing),
      memory_(std::make_shared<RowMemory>()) {
    ensure_tables();
}

void SqlStorage::ensure_tables() {
    auto lease = connection();
    SQLite::Database& db = *lease;
    rows::create_tables(db);
}

LoadResult SqlStorage::load_checked(std::string_view name) {
    try {
        const auto table = table_for(name);
        if (!table) throw StorageError("no such table: " + std::string(name));
        auto lease = connection();
        SQLite::Database& db = *lease;
        return {shape_documents(*table, rows::read_documents(db, *table)), true, {}};
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.load(" << name << "): " << e.what() << std::endl;
        return {empty_shape(name), false, e.what()};
    }
}

bool SqlStorage::save(std::string_view name, Json& data) { return save(name, data, nullptr); }

bool SqlStorage::save(std::string_view name, Json& data, std::string* error, SetMark* mark_after) {
    try {
        const auto table = table_for(name);
        if (!table) throw StorageError("no such table: " + std::string(name));
        auto lease = connection();
        SQLite::Database& db = *lease;
        rows::replace_rows(db, *table, data, mark_after);
        return true;
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.save(" << name << "): " << e.what() << std::endl;
        if (error) *error = e.what();
        return false;
    }
}

std::vector<SqlStorage::MarkedRead> SqlStorage::read_changed(const std::vector<DataSetId>& ids,
                                                             const std::vector<std::optional<SetMark>>& known) {
    std::vector<MarkedRead> out(ids.size());
    try {
        auto lease = connection();
        SQLite::Database& db = *lease;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::DEFERRED);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string_view table = table_name(ids[i]);
            auto& slot = out[i];
            try {
                slot.mark = rows::read_mark(db, table);
                if (i < known.size() && known[i] && *known[i] == slot.mark) continue;
                slot.read = true;
                std::vector<std::int64_t> row_ids;
                slot.result = {shape_documents(table, rows::read_documents(db, table, &row_ids)), true, {}};
                memory_->read(ids[i], slot.mark, std::move(row_ids));
            } catch (const std::exception& e) {
                std::cout << "[ERROR] SqlStorage.load(" << table << ".json): " << e.what() << std::endl;
                slot = MarkedRead{true, {empty_value(ids[i]), false, e.what()}, SetMark{}};
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (out[i].read && out[i].result.ok) continue;
            std::cout << "[ERROR] SqlStorage.load(" << table_name(ids[i]) << ".json): " << e.what() << std::endl;
            out[i] = MarkedRead{true, {empty_value(ids[i]), false, e.what()}, SetMark{}};
        }
    }
    return out;
}

bool SqlStorage::append_record(std::string_view name, const std::function<Json(std::size_t)>& make_record,
                               std::size_t keep_last, std::string* error) {
    try {
        const std::string_view table = list_table(name);
        if (keep_last == 0) throw StorageError("nothing would be kept");
        auto lease = connection();
        SQLite::Database& db = *lease;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        append_rows(db, table, 1, make_record, keep_last);
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

namespace {

// The connection's synchronous setting lowered to NORMAL for one write in
// write-ahead mode, and put back after it.
class UnsyncedWrite {
public:
    UnsyncedWrite(SQLite::Database& db, bool wanted) : db_(db) {
        if (!wanted) return;
        {
            RawStatement mode(db, "PRAGMA journal_mode");
            if (!mode.step() || mode.text(0) != "wal") return;
        }
        RawStatement level(db, "PRAGMA synchronous");
        before_ = level.step() ? level.int64(0) : -1;
        if (before_ <= 1) return;  // NORMAL or OFF already
        db.exec("PRAGMA synchronous=NORMAL");
    }
    ~UnsyncedWrite() {
        if (before_ <= 1) return;
        try {
            db_.exec("PRAGMA synchronous=" + std::to_string(before_));
        } catch (const std::exception&) {
            // The connection closes after the failed call, and opens as before.
        }
    }
    UnsyncedWrite(const UnsyncedWrite&) = delete;
    UnsyncedWrite& operator=(const UnsyncedWrite&) = delete;

private:
    SQLite::Database& db_;
    std::int64_t before_ = -1;
};

}  // namespace

namespace {

// The counters' row that names the last commit: every commit that writes
// puts a number of its own there, in its own transaction. No table has a
// name that begins with '#'.
constexpr std::string_view LAST_COMMIT_ROW = "#last_commit";

std::int64_t new_commit_number() {
    static std::mutex mutex;
    static std::mt19937_64 numbers{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::int64_t number = 0;
    while (number == 0) number = static_cast<std::int64_t>(numbers() >> 1);
    return number;
}

void write_commit_number(SQLite::Database& db, std::int64_t number) {
    rows::create_write_counters(db);
    RawStatement put(db, "INSERT INTO " + ident(SET_WRITES_TABLE) +
                             " (name, writes) VALUES (?1, ?2) ON CONFLICT(name) DO UPDATE SET writes = ?2");
    put.bind_text(1, LAST_COMMIT_ROW);
    put.bind_int64(2, number);
    put.run();
}

// What a commit leaves to tell afterwards whether it stands: its number and
// the counter of every table it writes as it was before.
struct CommitWitness {
    std::int64_t number = 0;
    std::vector<std::pair<std::string_view, std::int64_t>> before;

    void add(SQLite::Database& db, std::string_view table) {
        for (const auto& [known, writes] : before)
            if (known == table) return;
        before.emplace_back(table, rows::read_writes(db, table));
    }
};

enum class CommitOutcome { stored, not_stored, unknown };

// Whether the commit of `witness` is in the file, read over a connection
// of its own (the one that failed is closed by then): its number in place
// means it stands; every counter as it was before means it does not (a
// counter only ever rises). Anything else, or a read that fails, leaves
// it unknown.
CommitOutcome stored_outcome(const std::string& path, int busy_timeout_ms, bool rollback_journal,
                             const CommitWitness& witness) {
    try {
        const auto db = kept::open(path, SQLite::OPEN_READWRITE, busy_timeout_ms, rollback_journal);
        SQLite::Transaction tx(*db, SQLite::TransactionBehavior::DEFERRED);
        if (rows::read_writes(*db, LAST_COMMIT_ROW) == witness.number) return CommitOutcome::stored;
        for (const auto& [table, writes] : witness.before)
            if (rows::read_writes(*db, table) != writes) return CommitOutcome::unknown;
        tx.commit();
        return CommitOutcome::not_stored;
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.commit: the outcome could not be read: " << e.what() << std::endl;
        return CommitOutcome::unknown;
    }
}

}  // namespace

CommitResult SqlStorage::commit(std::vector<SetWrite>& writes, const std::vector<LogEntry>& logs, bool synced) {
    CommitResult result;
    std::vector<RowPlan> plans;
    std::vector<const LogEntry*> entries;
    for (const auto& entry : logs)
        if (!entry.tip_operacije.empty()) entries.push_back(&entry);
    std::optional<SetMark> log_mark;
    // Set once the first write begins: from then on a failure may come
    // after the commit stood, and the file is asked.
    std::optional<CommitWitness> witness;
    try {
        // What to write is decided, and the texts made, before the write
        // lock is taken: rows the store knows at the expected mark are
        // written one by one, the rest whole.
        plans.reserve(writes.size());
        for (auto& write : writes) {
            if (!write.value) {  // read only: its mark is checked, nothing written
                if (!write.expected) throw StorageError("no value for " + std::string(table_name(write.id)));
                plans.emplace_back();
                plans.back().whole = false;
                continue;
            }
            std::shared_ptr<const RowMemory::Rows> known;
            if (write.expected && write.held) known = memory_->at(write.id, *write.expected);
            plans.push_back(plan_rows(write, known.get()));
        }
        auto lease = connection();
        SQLite::Database& db = *lease;
        const UnsyncedWrite unsynced(db, !synced && writes.empty());
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const auto& write : writes) {
            if (!write.expected) continue;
            if (rows::read_mark(db, table_name(write.id)) != *write.expected) result.moved.push_back(write.id);
        }
        if (!result.moved.empty()) return result;  // rolled back: nothing written
        {
            CommitWitness before{new_commit_number(), {}};
            for (const auto& write : writes)
                if (write.value) before.add(db, table_name(write.id));
            if (!entries.empty()) before.add(db, table_name(DataSetId::logovi));
            witness = std::move(before);
        }
        std::vector<std::string_view> written;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (!writes[i].value) continue;
            write_planned_rows(db, table_name(writes[i].id), plans[i]);
            if (plans[i].wrote) written.push_back(table_name(writes[i].id));
        }
        if (!entries.empty()) {
            std::size_t next = 0;
            const std::string_view log_table = table_name(DataSetId::logovi);
            const std::size_t log_rows = append_rows(
                    db, log_table, entries.size(),
                    [&](std::size_t stored) { return log_record(*entries[next++], stored); }, MAX_LOG_ENTRIES);
            written.push_back(log_table);
            log_mark = mark_after(db, log_table, static_cast<std::int64_t>(log_rows));
        }
        ConnectionMemory* connection_memory = memory_of(db.getHandle());
        if (connection_memory) connection_memory->wrote(written);
        for (std::size_t i = 0; i < writes.size(); ++i) {
            const std::string_view table = table_name(writes[i].id);
            const RowPlan& plan = plans[i];
            if (writes[i].id == DataSetId::logovi && log_mark)
                result.marks.push_back(*log_mark);
            else if (!plan.wrote)
                result.marks.push_back(*writes[i].expected);
            else
                result.marks.push_back(mark_after(db, table, static_cast<std::int64_t>(plan.rows_after())));
        }
        if (!written.empty()) write_commit_number(db, witness->number);
        tx.commit();
        // Only a commit that held leaves its marks for the next reads.
        if (connection_memory) {
            for (std::size_t i = 0; i < writes.size(); ++i)
                if (plans[i].wrote) connection_memory->keep_mark(table_name(writes[i].id), result.marks[i]);
            if (log_mark) connection_memory->keep_mark(table_name(DataSetId::logovi), *log_mark);
        }
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.commit: " << e.what() << std::endl;
        // The failed connection is closed by now (its lease ended with the
        // failure), so a rollback it could still make is made.
        const CommitOutcome outcome = witness ? stored_outcome(path_, busy_timeout_ms_, rollback_journal_, *witness)
                                              : CommitOutcome::not_stored;
        if (outcome != CommitOutcome::stored) {
            result = CommitResult{};
            result.error = e.what();
            result.unconfirmed = outcome == CommitOutcome::unknown;
            return result;
        }
        std::cout << "[INFO] SqlStorage.commit: the file holds the commit all the same" << std::endl;
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (!writes[i].value) continue;
        RowPlan& plan = plans[i];
        auto rows = std::make_shared<RowMemory::Rows>();
        rows->mark = result.marks[i];
        rows->epoch = set_marks_epoch();
        rows->ids = plan.ids_after();
        rows->entry_texts = std::move(plan.entry_texts);
        rows->stored_form = plan.stored_form;
        if (writes[i].id == DataSetId::logovi && !entries.empty())
            memory_->keep(writes[i].id, nullptr);
        else
            memory_->keep(writes[i].id, std::move(rows));
        leave_stored_form(writes[i].id, *writes[i].value, plan);
        writes[i].only_in_place = (writes[i].appended > 0 || !writes[i].replaced.empty()) && !plan.whole;
    }
    result.ok = true;
    return result;
}

RowsResult SqlStorage::load_rows(std::string_view name) {
    RowsResult result;
    try {
        const std::string_view table = list_table(name);
        auto lease = connection();
        SQLite::Database& db = *lease;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::DEFERRED);
        result.mark = rows::read_mark(db, table);
        {
            RawStatement select(db, "SELECT id, json FROM " + ident(table) + " ORDER BY id");
            auto& parser = thread_parser();
            while (select.step()) {
                std::optional<Json> parsed;
                if (!select.is_null(1)) parsed = parse_with(parser, select.text(1));
                if (!parsed) {
                    ++result.unreadable;
                    continue;
                }
                result.rows.push_back({select.int64(0), std::move(*parsed)});
            }
        }
        tx.commit();
        result.ok = true;
    } catch (const std::exception& e) {
        result = RowsResult{};
        result.error = e.what();
    }
    return result;
}

DeleteResult SqlStorage::delete_rows(std::string_view name, const std::vector<std::int64_t>& row_ids) {
    DeleteResult result;
    try {
        const std::string_view table = list_table(name);
        auto lease = connection();
        SQLite::Database& db = *lease;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        RawStatement remove(db, "DELETE FROM " + ident(table) + " WHERE id = ?");
        for (const std::int64_t id : row_ids) {
            remove.bind_int64(1, id);
            remove.run();
            if (sqlite3_changes(db.getHandle()) > 0) result.deleted.push_back(id);
        }
        if (!result.deleted.empty()) rows::raise_writes(db, table);
        tx.commit();
        result.ok = true;
    } catch (const std::exception& e) {
        result = DeleteResult{};
        result.error = e.what();
    }
    return result;
}

SqlStorage& storage() {
    auto& store = instance();
    if (!store) {
        register_reset(&reset_storage);
        // A shared file that has gone missing is an unmounted share far more
        // often than a deleted database: never make a new, empty one there.
        const bool share = configured_share_mode();
        store = std::make_unique<SqlStorage>(configured_path(), share, STORE_BUSY_TIMEOUT_MS, !share);
    }
    return *store;
}

void reset_storage() {
    close_store_connections();
    instance().reset();
}

CommitResult commit_sets(std::vector<SetWrite>& writes, const std::vector<LogEntry>& logs) {
    try {
        return storage().commit(writes, logs);
    } catch (const std::exception& e) {
        CommitResult failed;
        failed.error = e.what();
        return failed;
    }
}

CommitResult store_log_entries(const std::vector<LogEntry>& logs) {
    try {
        std::vector<SetWrite> none;
        return storage().commit(none, logs, false);
    } catch (const std::exception& e) {
        CommitResult failed;
        failed.error = e.what();
        return failed;
    }
}

void set_commit_step_hook(std::function<void(std::string_view table)> hook) { commit_step_hook() = std::move(hook); }

// ---- the facade -----------------------------------------------------------

LoadResult load_data_checked(std::string_view name) {
    const std::string normalized = normalize_filename(name);
    try {
        return storage().load_checked(normalized);
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.load(" << normalized << "): " << e.what() << std::endl;
        return {empty_shape(normalized), false, e.what()};
    }
}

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

DeleteResult delete_rows(std::string_view name, const std::vector<std::int64_t>& row_ids) {
    const std::string normalized = normalize_filename(name);
    try {
        return storage().delete_rows(normalized, row_ids);
    } catch (const std::exception& e) {
        DeleteResult failed;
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
    Json copy = data;
    return save_data(copy, name);
}

LoadResult load_set(DataSetId id) { return load_data_checked(table_name(id)); }

Status save_set(DataSetId id, Json& data, SetMark* mark_after) {
    const std::string_view table = table_name(id);
    try {
        std::string error;
        if (storage().save(json_file_name(id), data, &error, mark_after)) return {};
        return plain_failure("SqlStorage.save(" + std::string(table) + "): " + error);
    } catch (const std::exception& e) {
        std::cout << "[ERROR] SqlStorage.save(" << table << ".json): " << e.what() << std::endl;
        return plain_failure("SqlStorage.save(" + std::string(table) + "): " + e.what());
    }
}

RowsSince load_rows_after(DataSetId id, std::int64_t after_id) {
    RowsSince since;
    try {
        const std::string_view table = table_name(id);
        if (info(id).empty != EmptyShape::list) throw StorageError(std::string(table) + " is not a list data set");
        auto lease = storage().connection();
        SQLite::Database& db = *lease;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::DEFERRED);
        since.added.mark = rows::read_mark(db, table);
        {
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

Json stored_form(DataSetId id, Json data) {
    const std::string_view table = table_name(id);
    Json documents = Json::array();
    const KeyedSet* keyed = keyed_set(table);
    if (keyed && data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it) {
            Json record = it.value().is_object() ? it.value() : Json{{"value", it.value()}};
            const std::string key_field(keyed->key_field);
            if (!record.contains(key_field)) record[key_field] = it.key();
            documents.push_back(std::move(record));
        }
    } else if (data.is_array()) {
        convert_numeric_fields(data);
        documents = std::move(data);
    } else {
        documents.push_back(std::move(data));
    }
    return shape_documents(table, std::move(documents));
}

namespace {
std::atomic<std::uint64_t> marks_epoch{0};
}

void drop_set_marks() {
    ++marks_epoch;
    close_store_connections();
}

std::uint64_t set_marks_epoch() { return marks_epoch.load(); }

}  // namespace vlx::core
