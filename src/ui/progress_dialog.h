// The progress dialog of long work on the window's thread: it is up half a
// second into the work for work that steps a few times a second (shown at
// the first step a tenth of a second before; at once, for work whose first
// step is known to be slow), keeps other clicks out of the
// window, repaints it at every step and, for work that leaves nothing behind
// when it stops (an export), offers to cancel. Once up, it stays until the
// work is done.
#pragma once

#include <functional>
#include <utility>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "core/progress.h"
#include "ui/busy_cursor.h"

class QProgressDialog;
class QWidget;

namespace vlx::ui {

class WorkProgress {
public:
    enum class Cancel { allowed, never };
    // Work whose first step takes long before it can tell anything (the
    // fonts and the layout of a PDF, the first read of a large set) shows
    // its dialog before that step; other work once it has run for half a
    // second.
    enum class Show { after_half_a_second, at_once };

    // `title` names the work ("Backup to ZIP").
    WorkProgress(QWidget* parent, const QString& title, Cancel cancel, Show show = Show::after_half_a_second);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // The callback for the work: sets the dialog's range and value (which
    // repaints the window) and answers false once the user cancelled.
    core::Progress callback();
    bool canceled() const;
    QProgressDialog& dialog() { return *dialog_; }

    // Called with the dialog after each step, where a test looks at it or
    // presses its cancel; nothing when not set.
    static void set_observer(std::function<void(QProgressDialog&)> observer);

private:
    bool step(std::size_t done, std::size_t total);
    void show_now();

    QProgressDialog* dialog_;
    bool cancellable_;
    QElapsedTimer running_;  // since the work began
    QElapsedTimer painted_;  // since the window last handled its events
};

// Disables a widget (the button that started the work) while it lives, so
// one click cannot start the work again before it ended.
class DisabledWhile {
public:
    explicit DisabledWhile(QWidget* widget);
    ~DisabledWhile();
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

private:
    QPointer<QWidget> widget_;
    bool was_enabled_ = false;
};

// Runs `work(progress)` under the busy cursor with a progress dialog titled
// `title` on the window of `widget`, and `widget` (the button, or the view
// holding it) disabled meanwhile; the dialog closes before it returns, so a
// box that tells the result comes after it. `canceled` tells whether the
// user cancelled.
template <class Work>
decltype(auto) with_progress(QWidget* widget, const QString& title, WorkProgress::Cancel cancel,
                             WorkProgress::Show show, Work&& work, bool* canceled = nullptr) {
    const DisabledWhile off(widget);
    WorkProgress progress(widget, title, cancel, show);
    const BusyCursor busy;
    auto result = work(progress.callback());
    if (canceled) *canceled = progress.canceled();
    return result;
}

template <class Work>
decltype(auto) with_progress(QWidget* widget, const QString& title, WorkProgress::Cancel cancel, Work&& work,
                             bool* canceled = nullptr) {
    return with_progress(widget, title, cancel, WorkProgress::Show::after_half_a_second, std::forward<Work>(work),
                         canceled);
}

}  // namespace vlx::ui
