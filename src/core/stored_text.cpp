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

namespace {

// The checked text of a value standing `levels` deep inside a row.
std::string checked_piece(const Json& value, std::size_t levels) {
    // The checks and the writer below recurse: a bound on the nesting keeps
    // them within the stack.
    if (value_nested_deeper_than(value, MAX_JSON_DEPTH - levels))
        throw StorageError("a document nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    if (!has_json_form(value)) throw StorageError("value without a JSON form (not a finite number)");
    std::string text = to_stored_text(value);
    if (!is_valid_utf8(text)) throw StorageError("text that is not valid UTF-8");
    return text;
}

// One past the end of the value that starts at `at` in a stored text, the
// enclosing object's "," or "}" after a plain value; npos when the text
// ends first.
std::size_t value_end(std::string_view text, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        switch (text[i]) {
            case '"':
                for (++i; i < text.size() && text[i] != '"'; ++i)
                    if (text[i] == '\\') ++i;
                if (i >= text.size()) return std::string_view::npos;
                if (depth == 0) return i + 1;
                break;
            case '{':
            case '[': ++depth; break;
            case '}':
            case ']':
                if (depth == 0) return i;
                if (--depth == 0) return i + 1;
                break;
            case ',':
                if (depth == 0) return i;
                break;
            default: break;
        }
    }
    return depth == 0 ? text.size() : std::string_view::npos;
}

// Where each member's value stands in the stored text of `object`, in
// order; nothing when the text is not an object of those keys in that order.
std::optional<MemberSpans> member_spans(std::string_view text, const Json& object) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return std::nullopt;
    MemberSpans spans;
    spans.reserve(object.size());
    std::size_t at = 1;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!spans.empty()) {
            if (text.substr(at, 2) != ", ") return std::nullopt;
            at += 2;
        }
        const std::string key = to_stored_text(Json(it.key()));
        if (text.substr(at, key.size()) != key || text.substr(at + key.size(), 2) != ": ") return std::nullopt;
        at += key.size() + 2;
        const std::size_t end = value_end(text, at);
        if (end == std::string_view::npos || end <= at) return std::nullopt;
        spans.emplace_back(at, end);
        at = end;
    }
    if (at != text.size() - 1) return std::nullopt;
    return spans;
}

}  // namespace

// A row's stored text, refused when no load could give the value back.
std::string checked_text(const Json& value) { return checked_piece(value, 0); }

namespace {

// The text of `before`, whose stored text is `before_text` (`before_spans`
// where its members stand; empty: found in it), with each member's value
// written by `write_value(member, its old text, out)`; the keys and what
// stands between the members kept as the text holds them. `spans` is given
// where the members of the new text stand. Nothing when the members are not
// found in the text or `write_value` says no.
template <class WriteValue>
std::optional<std::string> spliced(std::string_view before_text, const MemberSpans& before_spans, const Json& before,
                                   MemberSpans& spans, WriteValue&& write_value) {
    std::optional<MemberSpans> found;
    if (before_spans.size() != before.size()) {
        found = member_spans(before_text, before);
        if (!found) return std::nullopt;
    }
    const MemberSpans& at = found ? *found : before_spans;
    spans.clear();
    spans.reserve(before.size());
    std::string out;
    out.reserve(before_text.size() + before_text.size() / 8);
    out.push_back('{');
    std::size_t i = 0;
    for (auto b = before.begin(); b != before.end(); ++b, ++i) {
        const auto [from, to] = at[i];
        // The key as the text holds it, with what stands between the members.
        const std::size_t member = i == 0 ? 1 : at[i - 1].second;
        out.append(before_text, member, from - member);
        const std::size_t start = out.size();
        if (!write_value(b, before_text.substr(from, to - from), out)) return std::nullopt;
        spans.emplace_back(start, out.size());
    }
    out.push_back('}');
    return out;
}

// The stored text `old_list` of a list of `held` elements, with the
// elements of `items` from `first` on after them.
void append_to_list(std::string& out, std::string_view old_list, std::size_t held, const Json& items,
                    std::size_t first) {
    out.append(old_list, 0, old_list.size() - 1);  // up to its "]"
    std::size_t k = held;
    for (std::size_t j = first; j < items.size(); ++j) {
        if (k++ > 0) out += ", ";
        out += checked_piece(items[j], 2);
    }
    out.push_back(']');
}

}  // namespace

std::optional<std::string> amended_text(std::string_view before_text, const MemberSpans& before_spans,
                                        const Json& before, const Json& now, MemberSpans& spans) {
    if (!before.is_object() || !now.is_object() || before.size() != now.size()) return std::nullopt;
    auto n = now.begin();
    return spliced(before_text, before_spans, before, spans,
                   [&n](const Json::const_iterator& b, std::string_view old_value, std::string& out) {
                       const auto member = n++;
                       if (b.key() != member.key()) return false;
                       const Json& was = b.value();
                       const Json& is = member.value();
                       const auto grown = [&] {
                           if (!was.is_array() || !is.is_array() || is.size() <= was.size()) return false;
                           for (std::size_t k = 0; k < was.size(); ++k)
                               if (!same_text(was[k], is[k])) return false;
                           return true;
                       };
                       if (same_text(was, is))
                           out += old_value;
                       else if (grown())
                           append_to_list(out, old_value, was.size(), is, was.size());
                       else
                           out += checked_piece(is, 1);
                       return true;
                   });
}

std::optional<std::string> amend_text(std::string_view before_text, const MemberSpans& before_spans,
                                      const Json& before, const EntryAmend& amend, MemberSpans& spans) {
    if (!before.is_object() || !amend.members.is_object() || !amend.items.is_array()) return std::nullopt;
    for (const auto& [key, value] : amend.members.items())
        if (key == amend.list || !before.contains(key)) return std::nullopt;
    const auto list = before.find(amend.list);
    if (list == before.end() || !list->is_array()) return std::nullopt;
    return spliced(before_text, before_spans, before, spans,
                   [&amend](const Json::const_iterator& b, std::string_view old_value, std::string& out) {
                       if (const auto set = amend.members.find(b.key()); set != amend.members.end())
                           out += checked_piece(*set, 1);
                       else if (b.key() == amend.list)
                           append_to_list(out, old_value, b.value().size(), amend.items, 0);
                       else
                           out += old_value;
                       return true;
                   });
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
