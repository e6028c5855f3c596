// Small services every page uses: transaction ids and resource paths.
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


}  // namespace vlx::core
