/*
 * Turns refusals and their fields into text only when asked, so the words follow the language
 * current at that moment. The keyed functions pack a key or a list into a Json object with marked
 * members, and field_text recognises those marks. Wording is recursive: a keyed text fills its
 * placeholders from fields that may themselves be keyed texts or lists.
 */
#include "core/result.h"

#include "core/placeholders.h"
#include "core/text_lookup.h"

namespace vlx::core {
namespace {

constexpr std::string_view KEY = "$key";
constexpr std::string_view FALLBACK = "$text";
constexpr std::string_view FIELDS = "$fields";
constexpr std::string_view LINES = "$lines";
constexpr std::string_view SEPARATOR = "$between";

bool is_keyed(const Json& value) { return value.is_object() && value.contains(KEY) && value.contains(FALLBACK); }
// A list has no members but these two, so an object with $lines beside other data is not taken for
// one.
bool is_lines(const Json& value) {
    return value.is_object() && value.contains(LINES) &&
           (value.size() == 1 || (value.size() == 2 && value.contains(SEPARATOR)));
}
bool is_worded(const Json& value) { return is_keyed(value) || is_lines(value); }

std::string keyed_text(const Json& value);

// A keyed field or a list of them in the current language.
std::string worded_text(const Json& value) {
    if (!is_lines(value)) return keyed_text(value);
    const auto separator = value.find(SEPARATOR);
    const std::string between =
            separator != value.end() && separator->is_string() ? separator->get<std::string>() : std::string("\n");
    std::string out;
    bool first = true;
    for (const Json& item : value.at(LINES)) {
        // An empty item still gets its separator: "a", null and "b" joined with ", " give "a, ,
        // b".
        if (!first) out += between;
        first = false;
        out += field_text(item);
    }
    return out;
}

// The fields with each keyed one made its text in the current language.
Json shown_fields(const Json& params) {
    if (!params.is_object()) return params;
    bool any = false;
    // Looks at direct members only; a keyed field inside a plain nested object is left as it is.
    for (const auto& [name, value] : params.items()) any = any || is_worded(value);
    if (!any) return params;
    Json shown = params;
    for (auto& [name, value] : shown.items())
        if (is_worded(value)) value = worded_text(value);
    return shown;
}

std::string keyed_text(const Json& value) {
    const std::string key = text_of(value, KEY);
    const std::string fallback = text_of(value, FALLBACK);
    const auto fields = value.find(FIELDS);
    return fill_placeholders_keeping(key.empty() ? fallback : lookup_text(key, fallback),
                                     fields == value.end() ? Json::object() : shown_fields(*fields));
}

}  // namespace

Json keyed_field(std::string_view key, std::string_view fallback, Json fields) {
    return Json{{KEY, key}, {FALLBACK, fallback}, {FIELDS, std::move(fields)}};
}

// Carries over the key, fallback and parameters alone; the refusal's kind and on_status_line are
// dropped.
Json keyed_field(const Failure& refusal) { return keyed_field(refusal.key, refusal.fallback, refusal.params); }

Json keyed_field(FieldLabel label) { return keyed_field(label.key, label.fallback); }

Json keyed_lines(Json items) { return Json{{LINES, items.is_array() ? std::move(items) : Json::array()}}; }

Json keyed_list(Json items, std::string_view separator) {
    Json list = keyed_lines(std::move(items));
    // A line break is what worded_text joins with when no separator is stored, so it is left out.
    if (separator != "\n") list[std::string(SEPARATOR)] = std::string(separator);
    return list;
}

std::string Failure::text() const {
    return fill_placeholders_keeping(key.empty() ? fallback : lookup_text(key, fallback), shown_fields(params));
}

std::string Failure::field(std::string_view name) const {
    if (!params.is_object()) return {};
    const auto it = params.find(name);
    if (it == params.end()) return {};
    return field_text(*it);
}

std::string field_text(const Json& value) {
    // Must come before the plain cases: a keyed field is an object and would otherwise be shown as
    // stored text.
    if (is_worded(value)) return worded_text(value);
    if (value.is_null()) return {};
    return value.is_string() ? value.get<std::string>() : to_stored_text(value);
}

// With an empty key, text() skips the lookup and words the message itself.
Failure plain_failure(std::string message) { return Failure{{}, Json::object(), std::move(message)}; }

}  // namespace vlx::core
