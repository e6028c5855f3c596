// One activity-log entry that an operation computed, to be appended once what
// it changed is saved. Its texts are already in the language of the moment;
// an empty type means there is nothing to log.
#pragma once

#include <string>

#include "core/json.h"

namespace vlx::core {

struct LogEntry {
    std::string tip_operacije;
    std::string opis;
    Json detalji = Json::object();
};

}  // namespace vlx::core
