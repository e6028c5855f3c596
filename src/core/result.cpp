#include "core/result.h"

#include "core/text_lookup.h"

namespace vlx::core {

std::string Failure::text() const {
    std::string out = key.empty() ? fallback : lookup_text(key, fallback);
    if (!params.is_object()) return out;
    for (const auto& [name, value] : params.items()) {
        const std::string field = "{" + name + "}";
        const std::string replacement = value.is_string() ? value.get<std::string>() : value.dump();
        for (auto pos = out.find(field); pos != std::string::npos; pos = out.find(field, pos + replacement.size()))
            out.replace(pos, field.size(), replacement);
    }
    return out;
}

Failure plain_failure(std::string message) { return Failure{{}, Json::object(), std::move(message)}; }

}  // namespace vlx::core
