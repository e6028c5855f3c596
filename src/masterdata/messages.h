// What the master-data logic hands its pages besides the data: the text for
// the status line with its kind, and the activity-log entry to append.
#pragma once

#include <string>

#include "core/json.h"
#include "core/log_entry.h"
#include "core/result.h"

namespace vlx::masterdata {

struct StatusMessage {
    std::string text;
    core::MessageKind kind = core::MessageKind::info;
};

// One entry for system::add_log_to_system; the user field keeps its default.
using LogEntry = core::LogEntry;

}  // namespace vlx::masterdata
