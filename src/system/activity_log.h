// The activity log: the data set "logovi", oldest first, newest 5000 kept.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/log_entry.h"

namespace vlx::system {

inline constexpr std::size_t MAX_LOG_ENTRIES = core::MAX_LOG_ENTRIES;

// Appends one entry; never throws and never interrupts the caller. Returns
// whether the entry was stored. Stored rows are never rewritten, so one that
// does not read stays as it is. A failed append goes to the console, to the
// application log at ERROR and, as a translated notice, to the failure sink.
bool add_log_to_system(std::string_view tip_operacije, std::string_view opis,
                       const Json& detalji = Json::object(), std::string_view korisnik = "Sistem");
// The same for an entry an operation computed.
inline bool add_log_to_system(const core::LogEntry& entry) {
    return add_log_to_system(entry.tip_operacije, entry.opis, entry.detalji);
}

// While one lives on this thread, the entries appended on it under the
// default user are held and stored together, in one transaction, when the
// outermost batch ends: work that logs each of its steps (a page's refresh)
// pays one synced write instead of one per entry. A failed store of the batch
// is reported as a failed append is.
class LogBatch {
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

private:
    bool outermost_;
};

// Where the user hears of a failed append: the main window installs its
// status bar here once it exists. Notices of failures before that are held
// and handed to the sink, oldest first, as it is installed. An empty sink
// uninstalls (notices are held again). Called on the thread of the append.
using AppendFailureSink = std::function<void(const std::string& notice)>;
void set_append_failure_sink(AppendFailureSink sink);

// At most this many notices wait for a sink; older ones are dropped.
inline constexpr std::size_t MAX_HELD_NOTICES = 100;

}  // namespace vlx::system
