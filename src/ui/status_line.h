// The clearing of a page's status line: a message stays its whole delay, and
// a newer message restarts the wait, so an older message's timer never
// clears the newer one.
#pragma once

#include <functional>

class QLabel;

namespace vlx::ui {

// Runs `clear` (by default the label's clear()) `delay_ms` after this call;
// a later call for the same label restarts the wait and replaces what runs.
// Nothing runs once the label is gone.
void clear_status_after(QLabel* label, int delay_ms, std::function<void()> clear = {});

}  // namespace vlx::ui
