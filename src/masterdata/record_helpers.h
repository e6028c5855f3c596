// Small helpers the master-data modules share over records and texts.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include <QDate>
#include <QDateTime>

#include "core/context.h"
#include "core/json.h"
#include "core/placeholders.h"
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
// "{name}" field filled from the members of `params` (one that no member
// names stays as written).
inline std::string format_text(std::string_view key, std::string_view fallback, const Json& params) {
    return core::fill_placeholders_keeping(core::lookup_text(key, fallback), params);
}

// The day of the context's clock, "yyyy-MM-dd": the day a record is added.
inline std::string day_of(const core::Context& ctx) {
    return core::to_std_string(ctx.now().date().toString(QStringLiteral("yyyy-MM-dd")));
}

}  // namespace vlx::masterdata::detail
