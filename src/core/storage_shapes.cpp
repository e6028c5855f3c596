// Names and shapes: a file name to its table, and the documents a load reads
// shaped into the set's value (keyed maps, the one-record sets, repaired lines).
#include "core/storage_internal.h"

#include <algorithm>
#include <iostream>

#include "core/text.h"

namespace vlx::core {

using namespace store_internal;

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

constexpr std::array<std::string_view, 4> NUMERIC_FIELDS = {"cena", "cena_po_jedinici", "ukupna_vrednost",
                                                            "kolicina"};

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

}  // namespace

namespace store_internal {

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

}  // namespace store_internal

namespace {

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

}  // namespace

namespace store_internal {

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

}  // namespace store_internal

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

namespace store_internal {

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

}  // namespace store_internal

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

Json stored_form(DataSetId id, Json data) {
    const std::string_view table = table_name(id);
    Json documents = Json::array();
    const KeyedSet* keyed = keyed_set(table);
    if (keyed && data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it)
            documents.push_back(keyed_document(*keyed, it.key(), it.value()));
    } else if (data.is_array()) {
        convert_numeric_fields(data);
        documents = std::move(data);
    } else {
        documents.push_back(std::move(data));
    }
    return shape_documents(table, std::move(documents));
}

}  // namespace vlx::core
