// The activity log. An append is one write transaction that inserts a row
// and trims the oldest by row id, so two workstations appending at once both
// keep their entries, and no stored row is ever rewritten.
#include "system/activity_log.h"

#include <deque>
#include <iostream>
#include <mutex>
#include <utility>
#include <vector>

#include <QString>

#include "core/app_logger.h"
#include "core/process_state.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"

using namespace vlx::core;

namespace vlx::system {
namespace {

// Stores activity-log entries and tells the user when one could not be saved. An append goes
// straight to storage, unless a batch is open on its thread; then it waits in thread-local state
// until the outermost batch ends and stores everything together. A failure on either path goes
// through report_not_saved, which writes to the console and the application log and then passes a
// notice to the sink. Sink and waiting notices are shared by all threads under one mutex.
struct FailureNotices {
    std::mutex mutex;
    AppendFailureSink sink;
    std::deque<std::string> held;
};

FailureNotices& notices() {
    static FailureNotices n;
    return n;
}

void reset_notices() {
    auto& n = notices();
    const std::lock_guard lock(n.mutex);
    n.sink = nullptr;
    n.held.clear();
}

// The sink runs outside the lock, so it may itself append to the log.
void report_failure(const std::string& notice) {
    auto& n = notices();
    AppendFailureSink sink;
    {
        const std::lock_guard lock(n.mutex);
        register_reset(&reset_notices);
        if (!n.sink) {
            // At MAX_HELD_NOTICES the oldest notice makes room, so the newest ones survive.
            if (n.held.size() == MAX_HELD_NOTICES) n.held.pop_front();
            n.held.push_back(notice);
            return;
        }
        sink = n.sink;
    }
    sink(notice);
}

}  // namespace

void set_append_failure_sink(AppendFailureSink sink) {
    auto& n = notices();
    std::vector<std::string> pending;
    {
        const std::lock_guard lock(n.mutex);
        register_reset(&reset_notices);
        n.sink = sink;
        if (!sink) return;
        // Copied out under the lock and delivered after it: a sink that appends to the log and
        // fails would otherwise lock this non-recursive mutex twice.
        pending.assign(n.held.begin(), n.held.end());
        n.held.clear();
    }
    for (const auto& notice : pending) sink(notice);
}

namespace {

struct HeldEntries {
    bool batching = false;
    std::vector<core::LogEntry> entries;
};
HeldEntries& held_entries() {
    thread_local HeldEntries held;
    return held;
}

void report_not_saved(std::string_view opis, const std::string& error) {
    std::cout << lookup_text("greska_pri_dodavanju_loga", "Error adding log") << ": " << error << std::endl;
    const std::string what = std::string(opis) + " (" + error + ")";
    qCCritical(vlx_log).noquote() << QString::fromStdString("Activity log entry not saved: " + what);
    report_failure(lookup_text("unos_u_log_nije_sacuvan", "Activity log entry not saved") + ": " + what);
}

}  // namespace

// The initializer reads the flag before the body sets it, so only a batch that finds none open on
// the thread is outermost; nested ones leave the storing to it.
LogBatch::LogBatch() : outermost_(!held_entries().batching) { held_entries().batching = true; }

LogBatch::~LogBatch() {
    if (!outermost_) return;
    HeldEntries& held = held_entries();
    // Cleared before the store, so an entry appended while a failure is being reported is stored
    // directly instead of waiting for a batch that has already ended.
    held.batching = false;
    std::vector<core::LogEntry> entries = std::move(held.entries);
    held.entries.clear();
    if (entries.empty()) return;
    const core::CommitResult stored = core::store_log_entries(entries);
    if (!stored.ok) report_not_saved(entries.front().opis, stored.error);
}

bool add_log_to_system(std::string_view tip_operacije, std::string_view opis, const Json& detalji,
                       std::string_view korisnik) {
    HeldEntries& held = held_entries();
    // A held entry carries no user, so one under another user bypasses the batch and is stored at
    // once, ahead of entries already waiting.
    if (held.batching && korisnik == core::LOG_USER && !tip_operacije.empty()) {
        held.entries.push_back({std::string(tip_operacije), std::string(opis), detalji});
        return true;
    }
    std::string error;
    try {
        auto make_record = [&](std::size_t count) { return log_record(tip_operacije, opis, detalji, count, korisnik); };
        if (storage().append_record(json_file_name(DataSetId::logovi), make_record, MAX_LOG_ENTRIES, &error)) return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    report_not_saved(opis, error);
    return false;
}

}  // namespace vlx::system
