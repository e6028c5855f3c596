#include "accounting/refusal_fields.h"

#include <algorithm>
#include <string>

#include "core/form_text.h"

namespace vlx::accounting {
namespace {

// A keyed field without a key of its own is worded by its text alone.
constexpr std::string_view NO_KEY{};
// The field of a form that the core's readers name.
constexpr std::string_view FIELD = "polje";
// A field is found among its template's fields by a walk, so a long list is
// worded in groups of at most this many parts, and groups of groups.
constexpr std::size_t GROUP = 32;

// The text with its braces doubled, so the filler takes it as written.
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out.push_back(c);
        if (c == '{' || c == '}') out.push_back(c);
    }
    return out;
}

Json joined_group(std::vector<Json>::iterator first, std::vector<Json>::iterator last, const std::string& separator) {
    std::string text;
    Json fields = Json::object();
    for (std::size_t i = 0; first != last; ++first, ++i) {
        const std::string name = "p" + std::to_string(i);
        if (i > 0) text += separator;
        text += "{" + name + "}";
        fields[name] = std::move(*first);
    }
    return core::keyed_field(NO_KEY, text, std::move(fields));
}

}  // namespace

Json refusal_field(const core::Failure& cause) { return core::keyed_field(cause.key, cause.fallback, cause.params); }

Json joined_field(std::vector<Json> parts, std::string_view separator) {
    if (parts.empty()) return "";
    if (parts.size() == 1) return std::move(parts.front());
    const std::string between = escaped(separator);
    while (parts.size() > GROUP) {
        std::vector<Json> groups;
        groups.reserve(parts.size() / GROUP + 1);
        for (std::size_t at = 0; at < parts.size(); at += GROUP) {
            const auto first = parts.begin() + static_cast<std::ptrdiff_t>(at);
            const auto last = parts.begin() + static_cast<std::ptrdiff_t>(std::min(at + GROUP, parts.size()));
            groups.push_back(joined_group(first, last, between));
        }
        parts = std::move(groups);
    }
    return joined_group(parts.begin(), parts.end(), between);
}

Json lines_field(std::vector<Json> parts) {
    if (parts.empty()) return "";
    return core::keyed_field(NO_KEY, "\n{lines}", Json{{"lines", joined_field(std::move(parts), "\n")}});
}

core::Failure naming_field(core::Failure refused, std::string_view label_key, std::string_view fallback) {
    if (refused.params.is_object() && refused.params.contains(FIELD))
        refused.params[std::string(FIELD)] = core::keyed_field(label_key, fallback);
    return refused;
}

std::optional<core::Failure> impossible_date_in(std::string_view text, std::string_view label_key,
                                                std::string_view fallback) {
    auto refused = core::impossible_date(text, fallback);
    if (!refused) return std::nullopt;
    return naming_field(std::move(*refused), label_key, fallback);
}

}  // namespace vlx::accounting
