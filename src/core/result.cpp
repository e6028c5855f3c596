#include "core/result.h"

#include "core/placeholders.h"
#include "core/text_lookup.h"

namespace vlx::core {
namespace {

constexpr std::string_view KEY = "$key";
constexpr std::string_view FALLBACK = "$text";
constexpr std::string_view FIELDS = "$fields";

bool is_keyed(const Json& value) { return value.is_object() && value.contains(KEY) && value.contains(FALLBACK); }

std::string keyed_text(const Json& value);

// The fields with each keyed one made its text in the current language.
Json shown_fields(const Json& params) {
    if (!params.is_object()) return params;
    bool any = false;
    for (const auto& [name, value] : params.items()) any = any || is_keyed(value);
    if (!any) return params;
    Json shown = params;
    for (auto& [name, value] : shown.items())
        if (is_keyed(value)) value = keyed_text(value);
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

std::string Failure::text() const {
    return fill_placeholders_keeping(key.empty() ? fallback : lookup_text(key, fallback), shown_fields(params));
}

std::string Failure::field(std::string_view name) const {
    if (!params.is_object()) return {};
    const auto it = params.find(name);
    if (it == params.end()) return {};
    return is_keyed(*it) ? keyed_text(*it) : text_of(params, name);
}

Failure plain_failure(std::string message) { return Failure{{}, Json::object(), std::move(message)}; }

}  // namespace vlx::core
