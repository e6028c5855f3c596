// One activity-log entry that an operation computed, to be stored with what
// it changed. Its texts are already in the language of the moment; an empty
// type means there is nothing to log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vlx::core {

struct LogEntry {
    std::string tip_operacije;
    std::string opis;
    Json detalji = Json::object();
    // "%Y-%m-%d %H:%M:%S": the owner puts its context's time here as it
    // commits; empty, the time the entry is stored.
    std::string datum_vreme{};
};

// The activity log keeps the newest this many entries.
inline constexpr std::size_t MAX_LOG_ENTRIES = 5000;
// Who every entry names as its user.
inline constexpr std::string_view LOG_USER = "Sistem";

// The stored record of an entry: `id` one past the entries stored before it,
// the local time of the moment, empty details as an empty record.
Json log_record(std::string_view tip_operacije, std::string_view opis, const Json& detalji, std::size_t stored,
                std::string_view korisnik = LOG_USER);
Json log_record(const LogEntry& entry, std::size_t stored);

}  // namespace vlx::core
