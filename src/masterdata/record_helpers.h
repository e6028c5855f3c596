// Small helpers the master-data modules share over records and texts.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/text.h"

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

// Lower case over all of Unicode.
inline std::string lowered(std::string_view text) { return core::to_std_string(core::to_qstring(text).toLower()); }

}  // namespace vlx::masterdata::detail
