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

}  // namespace vlx::masterdata::detail
