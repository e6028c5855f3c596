// Small helpers the master-data modules share over records and texts.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/text.h"
#include "core/text_lookup.h"

namespace vlx::masterdata::detail {

// The record holds the field with a value (null counts as absent).
inline bool has_field(const Json& record, std::string_view key) {
    if (!record.is_object()) return false;
    const auto it = record.find(key);
    return it != record.end() && !it->is_null();
}

// ASCII decimal digits only, and at least one.
inline bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text of `key` in the current language (else `fallback`) with each
// "{name}" field filled from the members of `params`.
inline std::string format_text(std::string_view key, std::string_view fallback, const Json& params) {
    std::string out = core::lookup_text(key, fallback);
    for (const auto& [name, value] : params.items()) {
        const std::string field = "{" + name + "}";
        const std::string replacement = value.is_string() ? value.get<std::string>() : value.dump();
        for (auto pos = out.find(field); pos != std::string::npos; pos = out.find(field, pos + replacement.size()))
            out.replace(pos, field.size(), replacement);
    }
    return out;
}

// Lower case over all of Unicode.
inline std::string lowered(std::string_view text) { return core::to_std_string(core::to_qstring(text).toLower()); }

}  // namespace vlx::masterdata::detail
