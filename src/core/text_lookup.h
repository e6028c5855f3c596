// Logic of the core area needs a few translated texts (the activity log's
// error line, say) but sits below the translation system. The translation
// system installs its lookup here when it is built; until then the fallback
// text is used.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vlx::core {

using TextLookup = std::function<std::string(std::string_view key, std::string_view fallback)>;

void install_text_lookup(TextLookup lookup);
// The text of a key in the current language, else the fallback.
std::string lookup_text(std::string_view key, std::string_view fallback);

}  // namespace vlx::core
