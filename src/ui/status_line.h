// A page's status line: a message in the colour of its kind stays its whole
// delay, and a newer message restarts the wait, so an older message's timer
// never clears the newer one. And the line inside a dialog that says why the
// dialog refused what was typed.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QLabel>
#include <QPointer>

#include "core/data_sets.h"
#include "core/result.h"

class QString;
class QWidget;

namespace vlx::core {
class LoadedSets;
}

namespace vlx::ui {

// The colour of a refusal, on a status line and in a dialog.
inline constexpr const char* ERROR_COLOUR = "red";

// The message line of a page, over a label the page placed.
class StatusLine {
public:
    // The colour of each kind but the error, which is ERROR_COLOUR.
    struct Colours {
        const char* info = "blue";
        const char* warning = "orange";
        const char* success = "green";
    };

    StatusLine() = default;
    explicit StatusLine(Colours colours) : colours_(colours) {}

    // The label it writes on; before one is given, and once it is gone,
    // messages go nowhere.
    void attach(QLabel* label) { label_ = label; }
    QLabel* label() const { return label_; }

    // How long a message stays when its call names no delay (3000 ms).
    void set_delay_ms(int ms) { delay_ms_ = ms; }
    // What runs once a message's delay ran out, in place of emptying the label.
    void set_clear(std::function<void()> clear) { clear_ = std::move(clear); }
    // Messages of the kinds `shows` turns down are not shown at all.
    void set_shown_kinds(std::function<bool(core::MessageKind)> shows) { shows_ = std::move(shows); }
    // The label is visible only while it holds a message.
    void hide_when_empty() { hide_when_empty_ = true; }

    // `text` in the colour of `kind`, taken away `delay_ms` later (the
    // line's delay when not given) unless a newer message came.
    void show_message(const QString& text, core::MessageKind kind = core::MessageKind::info,
                      std::optional<int> delay_ms = std::nullopt);

private:
    QPointer<QLabel> label_;
    Colours colours_;
    int delay_ms_ = 3000;
    std::function<void()> clear_;
    std::function<bool(core::MessageKind)> shows_;
    bool hide_when_empty_ = false;
};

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
