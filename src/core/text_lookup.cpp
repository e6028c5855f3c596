/*
 * Keeps one process-wide lookup function, empty until one is installed; lookup_text tests it on
 * each call and copies the fallback while it is empty.
 */
#include "core/text_lookup.h"

namespace vlx::core {
namespace {
TextLookup& installed() {
    static TextLookup lookup;
    return lookup;
}
}  // namespace

void install_text_lookup(TextLookup lookup) { installed() = std::move(lookup); }

std::string lookup_text(std::string_view key, std::string_view fallback) {
    if (const auto& lookup = installed()) return lookup(key, fallback);
    return std::string(fallback);
}

}  // namespace vlx::core
