// The activity log: the data set "logovi", oldest first, newest 5000 kept.
#pragma once

#include <string_view>

#include "core/json.h"

namespace vlx::system {

inline constexpr std::size_t MAX_LOG_ENTRIES = 5000;

// Appends one entry; never throws and never interrupts the caller. Returns
// whether the entry was stored. A log that could not be read is left as it is.
bool add_log_to_system(std::string_view tip_operacije, std::string_view opis,
                       const Json& detalji = Json::object(), std::string_view korisnik = "Sistem");

}  // namespace vlx::system
