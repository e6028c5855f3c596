// The clearing of a page's status line: a message stays its whole delay, and
// a newer message restarts the wait, so an older message's timer never
// clears the newer one.
#pragma once

#include <functional>
#include <vector>

#include "core/data_sets.h"

class QLabel;

namespace vlx::core {
class LoadedSets;
}

namespace vlx::ui {

// Runs `clear` (by default the label's clear()) `delay_ms` after this call;
// a later call for the same label restarts the wait and replaces what runs.
// Nothing runs once the label is gone.
void clear_status_after(QLabel* label, int delay_ms, std::function<void()> clear = {});

// After a page drew `shown`: while one of them could not be read, the page
// shows what it read last and its status line says so, in red, until it is
// read again; then the notice goes.
void say_whether_read(QLabel* label, const core::LoadedSets& sets, const std::vector<core::DataSetId>& shown);

}  // namespace vlx::ui
