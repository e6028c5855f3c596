// The text a save stores for each row, refused when no load could give the
// value back, and equality as stored texts see it.
#include "core/storage_internal.h"

#include <bit>
#include <cmath>

#include <simdjson.h>

#include "core/text.h"

namespace vlx::core {

using namespace store_internal;

namespace store_internal {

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

Json keyed_document(const DataSetInfo& set, const std::string& key, const Json& value) {
    Json record = value.is_object() ? value : Json{{"value", value}};
    const std::string key_field(set.key_fields.front());
    if (!record.contains(key_field)) record[key_field] = key;
    return record;
}

RowTexts build_rows(std::string_view table, Json& data) {
    const auto id = data_set_of_table(table);
    if (!id) throw StorageError("no such table: " + std::string(table));
    const DataSetInfo& set = info(*id);
    RowTexts rows;
    if (set.layout == RowLayout::keyed_map && data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it) rows.add(keyed_document(set, it.key(), it.value()));
    } else if (data.is_array()) {
        convert_numeric_fields(*id, data);
        rows.reserve(data.size());
        for (const auto& element : data) rows.add(element);
    } else {
        rows.add(data);
    }
    return rows;
}

}  // namespace store_internal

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

}  // namespace vlx::core
