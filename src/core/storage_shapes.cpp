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

// The first key field of the row present and truthy, or null.
const Json* first_truthy_field(const DataSetInfo& set, const Json& doc) {
    for (auto field : set.key_fields) {
        auto it = doc.find(field);
        if (it != doc.end() && core::truthy(*it)) return &*it;
    }
    return nullptr;
}

// The key of a row of a chart-of-accounts kind: the first field trimmed,
// else the second when the row has it; empty when neither gives one.
std::string trimmed_key(const DataSetInfo& set, const Json& doc) {
    std::string key = trim_ascii(text_of(doc, set.key_fields[0]));
    if (key.empty() && set.key_fields.size() > 1 && doc.contains(set.key_fields[1]))
        key = text_of(doc, set.key_fields[1]);
    return key;
}

// The key a load gives the row `doc` of a keyed map holding `count` entries
// so far; nothing when the row is left out.
std::optional<std::string> load_key(const DataSetInfo& set, const Json& doc, std::size_t count) {
    if (set.key_rule == KeyRule::trimmed_or_second) {
        std::string key = trimmed_key(set, doc);
        if (key.empty()) return std::nullopt;
        return key;
    }
    if (const Json* field = first_truthy_field(set, doc)) return core::value_text(*field);
    return std::to_string(count);
}

// Whether the only row of a keyed map holds the whole map.
bool holds_whole_map(const DataSetInfo& set, const Json& only) {
    switch (set.whole_map_row) {
        case WholeMapRow::never: return false;
        case WholeMapRow::some_value_is_record:
            return std::any_of(only.begin(), only.end(), [](const Json& v) { return v.is_object(); });
        case WholeMapRow::first_value_not_text: return only.empty() || !only.begin()->is_string();
    }
    return false;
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

Json keyed_map(const DataSetInfo& set, Json& documents) {
    if (documents.size() == 1 && documents.front().is_object() && holds_whole_map(set, documents.front()))
        return std::move(documents.front());
    KeyedMapBuilder map;
    for (auto& doc : documents) {
        if (!doc.is_object()) continue;
        auto key = load_key(set, doc, map.size());
        if (!key) continue;
        map.set(std::move(*key), std::move(doc));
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

}  // namespace

namespace store_internal {

// Whether a load keys the row `doc` of a keyed set by `key`, from the row
// alone (not by its place in the table, and not left out).
bool keyed_by_itself(const DataSetInfo& set, const Json& doc, const std::string& key) {
    if (!doc.is_object()) return false;
    if (set.key_rule == KeyRule::trimmed_or_second) {
        const std::string own = trimmed_key(set, doc);
        return !own.empty() && own == key;
    }
    const Json* field = first_truthy_field(set, doc);
    if (!field) return false;
    if (field->is_string()) return field->get_ref<const std::string&>() == key;
    return core::value_text(*field) == key;
}

// The table of a list data set, for the row-level operations.
std::string_view list_table(std::string_view name) {
    const auto table = table_for(name);
    if (!table) throw StorageError("no such table: " + std::string(name));
    if (info(*data_set_of_table(*table)).empty == EmptyShape::map)
        throw StorageError(std::string(name) + " is not a list data set");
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
    if (const auto aliased = data_set_of_alias(base)) base = table_name(*aliased);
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
    for (const auto& set : DATA_SETS)
        if (set.empty == EmptyShape::map && normalized_name.find(set.table) != std::string_view::npos)
            return Json::object();
    return Json::array();
}

namespace store_internal {

// Whether a save writes the record's amounts as other numbers than it holds.
bool needs_numeric_conversion(const DataSetInfo& set, const Json& record) {
    if (!record.is_object()) return false;
    for (auto field : set.numeric_fields) {
        auto it = record.find(field);
        if (it == record.end() || it->is_null() || it->is_number_float() || it->is_boolean()) continue;
        if (number_of(*it)) return true;
    }
    return false;
}

void convert_numeric_fields_of(const DataSetInfo& set, Json& record) {
    if (!record.is_object()) return;
    for (auto field : set.numeric_fields) {
        auto it = record.find(field);
        if (it == record.end() || it->is_null() || it->is_number_float()) continue;
        if (it->is_boolean()) continue;
        if (auto number = number_of(*it)) *it = *number;
    }
}

}  // namespace store_internal

void convert_numeric_fields(DataSetId id, Json& data) {
    if (!data.is_array()) return;
    for (auto& record : data) convert_numeric_fields_of(info(id), record);
}

Json shape_documents(std::string_view table, Json documents) {
    if (documents.empty()) return empty_shape(table);
    const auto id = data_set_of_table(table);
    if (!id) return documents;
    const DataSetInfo& set = info(*id);
    switch (set.layout) {
        case RowLayout::list: return documents;
        case RowLayout::documents: repair_stavke(table, documents); return documents;
        case RowLayout::one_row:
            if (set.one_row == OneRowPick::last_record) return last_record(table, documents);
            return documents.front().is_object() ? std::move(documents.front()) : Json::object();
        case RowLayout::keyed_map: return keyed_map(set, documents);
    }
    return documents;
}

Json stored_form(DataSetId id, Json data) {
    const DataSetInfo& set = info(id);
    Json documents = Json::array();
    if (set.layout == RowLayout::keyed_map && data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it)
            documents.push_back(keyed_document(set, it.key(), it.value()));
    } else if (data.is_array()) {
        convert_numeric_fields(id, data);
        documents = std::move(data);
    } else {
        documents.push_back(std::move(data));
    }
    return shape_documents(set.table, std::move(documents));
}

}  // namespace vlx::core
