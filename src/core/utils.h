// Small services every page uses: transaction ids, resource paths and the
// company record.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace vlx::core {

// tip + "_" + local time "%Y%m%d_%H%M%S" + "_" + 8 lower-case hex digits of a
// random UUID; prefix length + 25 characters.
std::string generate_transaction_id(std::string_view tip = {});

// Where a resource file (an optional image such as "logo.png") would lie:
// the working directory's absolute path joined with the name. Nothing checks
// that the file exists.
std::string resource_path(std::string_view relative_path);

// The company record, read through the older database layer; an empty map
// when none is stored or it cannot be read. Never throws.
Json get_podaci_firme();

}  // namespace vlx::core
