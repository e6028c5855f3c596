// What the master-data logic hands its pages besides the data: the text for
// the status line with its kind, and the activity-log entry to append.
#pragma once

#include <string>

#include "core/json.h"
#include "core/log_entry.h"

namespace vlx::masterdata {

// The kinds of the price-list status line, each with its own colour.
enum class MessageKind { info, warning, error, success };

struct StatusMessage {
    std::string text;
    MessageKind kind = MessageKind::info;
};

// One entry for system::add_log_to_system; the user field keeps its default.
using LogEntry = core::LogEntry;

}  // namespace vlx::masterdata
