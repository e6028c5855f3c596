// The clearing of a page's status line: a message stays its whole delay, and
// a newer message restarts the wait, so an older message's timer never
// clears the newer one. And the line inside a dialog that says why the
// dialog refused what was typed.
#pragma once

#include <functional>
#include <vector>

#include "core/data_sets.h"

class QLabel;
class QString;
class QWidget;

namespace vlx::core {
class LoadedSets;
}

namespace vlx::ui {

// The colour of a refusal, on a status line and in a dialog.
inline constexpr const char* ERROR_COLOUR = "red";

// Runs `clear` (by default the label's clear()) `delay_ms` after this call;
// a later call for the same label restarts the wait and replaces what runs.
// Nothing runs once the label is gone.
void clear_status_after(QLabel* label, int delay_ms, std::function<void()> clear = {});

// After a page drew `shown`: while one of them could not be read, the page
// shows what it read last and its status line says so, in red, until it is
// read again; then the notice goes.
void say_whether_read(QLabel* label, const core::LoadedSets& sets, const std::vector<core::DataSetId>& shown);

// A dialog's refusal line, named "refusal": the error colour, wrapped to the
// dialog's width, hidden until show_refusal gives it a text. Callers place it.
QLabel* refusal_line(QWidget* parent);
void show_refusal(QLabel* line, const QString& text);

}  // namespace vlx::ui
