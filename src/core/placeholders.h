// The one filler of named fields in a text, for the translated texts, the
// refusals and every message built from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vlx::core {

// Fills the fields of a text the way the translation tables write them:
// "{name}" takes the parameter's value (a text as it is, a number in its
// shortest form, true/false as True/False, null as None), "{name:format}"
// formats it first (",.2f", ">8", ...), "{{" and "}}" are single braces. The
// text is read once, so a value holding "{x}" stays as given. Nothing when a
// field names no given parameter, has no name or only a position, a brace is
// unmatched or the format does not fit the value.
std::optional<std::string> fill_placeholders(std::string_view text, const Json& params);

// The same filling for a message that must show in any case: a field that
// cannot be filled, and a lone brace, stay as written.
std::string fill_placeholders_keeping(std::string_view text, const Json& params);

}  // namespace vlx::core
