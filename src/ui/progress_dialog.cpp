// The progress dialog of long work and the button guard beside it.
#include "ui/progress_dialog.h"

#include <algorithm>
#include <limits>

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

namespace vlx::ui {
namespace {

constexpr int SHOW_AFTER_MS = 500;
// Work that steps at least every STILL_RUNNING_EVERY has its dialog up
// within half a second of its start: shown at the first step this late.
constexpr auto SHOW_AT_STEP_AFTER_MS = SHOW_AFTER_MS - core::STILL_RUNNING_EVERY.count();
// While the dialog is up the window handles its events (paints, the
// dialog's cancel) at steps at least this far apart.
constexpr int EVENTS_EVERY_MS = 40;

std::function<void(QProgressDialog&)>& observer() {
    static std::function<void(QProgressDialog&)> hook;
    return hook;
}

// QProgressDialog counts in int; larger totals are scaled down.
int scaled(std::size_t value, std::size_t total) {
    constexpr auto LIMIT = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (total <= LIMIT) return static_cast<int>(value);
    return static_cast<int>(value / (total / LIMIT + 1));
}

}  // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& title, Cancel cancel, Show show)
    // On the window, not the widget: the widget may be disabled while the
    // work runs, and the dialog's cancel must stay live.
    : dialog_(new QProgressDialog(parent ? parent->window() : nullptr)), cancellable_(cancel == Cancel::allowed) {
    dialog_->setWindowTitle(title);
    dialog_->setLabelText(title);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(SHOW_AFTER_MS);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setRange(0, 0);
    if (!cancellable_) dialog_->setCancelButton(nullptr);
    dialog_->setValue(0);
    running_.start();
    if (show == Show::at_once) show_now();
}

WorkProgress::~WorkProgress() {
    dialog_->close();
    delete dialog_;
}

void WorkProgress::set_observer(std::function<void(QProgressDialog&)> hook) { observer() = std::move(hook); }

core::Progress WorkProgress::callback() {
    return [this](std::size_t done, std::size_t total) { return step(done, total); };
}

bool WorkProgress::canceled() const { return cancellable_ && dialog_->wasCanceled(); }

void WorkProgress::show_now() {
    dialog_->show();
    // Painted now: the window under it (a file dialog that just closed
    // included) before the work's first step.
    QCoreApplication::processEvents();
    painted_.start();
}

bool WorkProgress::step(std::size_t done, std::size_t total) {
    if (canceled()) return false;
    const int maximum = scaled(total, total);
    if (dialog_->maximum() != maximum) dialog_->setMaximum(maximum);
    dialog_->setValue(std::min(scaled(done, total), maximum));
    // Shown here rather than by the dialog's own guess of the time left,
    // which keeps it hidden while a step repeats its count or the steps
    // ahead are slower than those behind. Once up, every step keeps the
    // window painted while the work runs on its thread.
    if (!dialog_->isVisible()) {
        if (running_.elapsed() >= SHOW_AT_STEP_AFTER_MS) show_now();
    } else if (!painted_.isValid() || painted_.elapsed() >= EVENTS_EVERY_MS) {
        QCoreApplication::processEvents();
        painted_.start();
    }
    if (observer()) observer()(*dialog_);
    return !canceled();
}

DisabledWhile::DisabledWhile(QWidget* widget) : widget_(widget) {
    if (!widget_) return;
    was_enabled_ = widget_->isEnabled();
    widget_->setEnabled(false);
}

DisabledWhile::~DisabledWhile() {
    if (widget_ && was_enabled_) widget_->setEnabled(true);
}

}  // namespace vlx::ui
