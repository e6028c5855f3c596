#include "core/result.h"

#include "core/placeholders.h"
#include "core/text_lookup.h"

namespace vlx::core {

std::string Failure::text() const {
    return fill_placeholders_keeping(key.empty() ? fallback : lookup_text(key, fallback), params);
}

Failure plain_failure(std::string message) { return Failure{{}, Json::object(), std::move(message)}; }

}  // namespace vlx::core
