// Records of every data set are ordered JSON documents: key order, integers
// versus floats and non-ASCII text survive a round trip through the store.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vlx {

using Json = nlohmann::ordered_json;

// A data copy shared between the main window and the pages it was handed to:
// the main window replaces its copies on a reload, while a page that keeps
// its list (delivery notes, invoices) goes on holding the old object.
using SharedJson = std::shared_ptr<Json>;

inline SharedJson make_shared_json(Json value = Json()) { return std::make_shared<Json>(std::move(value)); }

}  // namespace vlx

namespace vlx::core {

// The stored form of a database row: one line, keys in order, UTF-8 kept raw,
// ", " between items and ": " after keys.
std::string to_stored_text(const Json& value);

// The form of the JSON data files: two-space indent, UTF-8 kept raw.
std::string to_indented_text(const Json& value);

// Shortest text that reads back as the same double, with ".0" kept on whole
// numbers (12.0) and exponents only where a decimal would be unwieldy
// (1e+16, 1e-05). Non-finite values have no JSON form and give "null".
std::string format_float(double value);

// How deep lists and maps may nest in a document read from a file or
// saved: far beyond any record of ours, and where the readers and writers
// still have stack to spare.
inline constexpr std::size_t MAX_JSON_DEPTH = 1024;

// Whether the text nests lists and maps deeper than `limit` ("[]" is one
// level, "[[]]" two). Walks the text once, without recursion; brackets in
// strings do not count.
bool nested_deeper_than(std::string_view text, std::size_t limit = MAX_JSON_DEPTH);
// The same for a value, without recursion.
bool value_nested_deeper_than(const Json& value, std::size_t limit = MAX_JSON_DEPTH);

// Parses a document; nothing on malformed text, and for a document nested
// deeper than MAX_JSON_DEPTH (never throws).
std::optional<Json> parse_json(std::string_view text);

// The first key that one map of the document gives twice, with the keys
// (and list places, as "[2]") that lead to it, each key quoted:
// "\"knjizenja\" > \"T1\" > \"konto\"". Our readers keep the last of such
// keys silently, so a document that repeats one cannot be taken as it
// reads. Nothing when no map repeats a key (text that is no JSON tells at
// most what comes before its fault). Walks the text once without building
// the document.
std::optional<std::string> first_repeated_key(std::string_view text);

// Text of a field: strings as they stand, numbers and booleans in their JSON
// form, the fallback when the field is absent, null, or the value is no record.
std::string text_of(const Json& record, std::string_view key, std::string_view fallback = {});

// A lenient number: a JSON number, or decimal text such as "12.5" or " 3 ".
// Booleans, other text, and non-finite values give nothing.
std::optional<double> number_of(const Json& value);

// number_of applied to a field, the fallback when it gives nothing.
double number_field(const Json& record, std::string_view key, double fallback = 0.0);

// Whether a value counts as set: not null, false, 0, "", or an empty list or map.
bool truthy(const Json& value);

// A value as text: a string as it stands, anything else in its stored form.
std::string value_text(const Json& value);

// The first of several alias keys present (and not null) in a record.
const Json* first_present(const Json& record, std::initializer_list<std::string_view> keys);

// The members of a keyed set by key. The set's own map finds a key by walking
// its members, so a loop that looks many keys up builds this once. The index
// points into `set`, which must outlive it unchanged.
using MemberIndex = std::unordered_map<std::string_view, const Json*>;
MemberIndex index_members(const Json& set);
// The member under `key`, or null.
const Json* member_of(const MemberIndex& index, std::string_view key);

// The member of a map at `place` (in the map's order), key and value.
using Member = std::pair<const std::string, Json>;
Member& member_at(Json& map, std::size_t place);
const Member& member_at(const Json& map, std::size_t place);

}  // namespace vlx::core
