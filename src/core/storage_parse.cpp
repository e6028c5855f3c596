// Reading a stored row: simdjson straight into our ordered records, which
// keeps a whole-set load cheap enough to run on every page refresh.
#include "core/storage_internal.h"

#include <optional>
#include <string_view>

#include <simdjson.h>

#include "core/text.h"

namespace vlx::core {

using namespace store_internal;

namespace {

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

}  // namespace

namespace store_internal {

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

namespace {
thread_local bool parse_here_only = false;
}  // namespace

bool parses_on_this_thread_only() { return parse_here_only; }

}  // namespace store_internal

std::optional<Json> parse_stored_document(std::string_view text) { return parse_with(thread_parser(), text); }

void parse_on_this_thread_only(bool only) { store_internal::parse_here_only = only; }

bool is_stored_document(std::string_view text) {
    if (!needs_nlohmann(text) && !store_internal::thread_parser().parse(text.data(), text.size()).error()) return true;
    return parse_json(text).has_value();
}

}  // namespace vlx::core
