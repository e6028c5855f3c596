/*
 * Puts short coloured messages on a label and takes them away through one single-shot timer, kept
 * as a named direct child of that label. show_message colours and fills the label and passes it to
 * clear_status_after, which restarts that timer with a new callback. say_whether_read finds the
 * same timer by its name and stops it, so its notice outlasts the delay of an earlier message. The
 * refusal line at the end stands apart: it has no timer and stays once shown.
 */
#include "ui/status_line.h"

#include <algorithm>

#include <QLabel>
#include <QTimer>

#include "core/loaded_sets.h"
#include "i18n/jezici.h"

namespace vlx::ui {
namespace {

const QString TIMER_NAME = QStringLiteral("status_clear_timer");

// A style sheet set again, even the same one, polishes the label anew and
// lays out and paints the whole page around it: it is set only when the
// colour changes.
void set_colour(QLabel* label, const char* colour) {
    const QString sheet = QStringLiteral("color: %1;").arg(QLatin1String(colour));
    if (label->styleSheet() != sheet) label->setStyleSheet(sheet);
}

}  // namespace

void clear_status_after(QLabel* label, int delay_ms, std::function<void()> clear) {
    if (!label) return;
    auto* timer = label->findChild<QTimer*>(TIMER_NAME, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(label);
        timer->setObjectName(TIMER_NAME);
        timer->setSingleShot(true);
    }
    // The earlier call's callback goes first; left connected, it would run beside the new one at
    // the next timeout.
    QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    if (!clear) clear = [label] { label->clear(); };
    QObject::connect(timer, &QTimer::timeout, label, std::move(clear));
    timer->start(delay_ms);
}

void StatusLine::show_message(const QString& text, core::MessageKind kind, std::optional<int> delay_ms) {
    // A kind that is turned down returns before anything is touched, so the message already
    // standing keeps its text and its running timer.
    if (!label_ || (shows_ && !shows_(kind))) return;
    const char* colour = ERROR_COLOUR;
    switch (kind) {
        case core::MessageKind::info: colour = colours_.info; break;
        case core::MessageKind::warning: colour = colours_.warning; break;
        case core::MessageKind::success: colour = colours_.success; break;
        case core::MessageKind::error: break;
    }
    QLabel* line = label_.data();
    set_colour(line, colour);
    line->setText(text);
    if (hide_when_empty_) line->show();
    std::function<void()> clear = clear_;
    // A callback from set_clear replaces the hiding too: with hide_when_empty_ set, the label then
    // stays visible unless that callback hides it.
    if (!clear)
        clear = [line, hide = hide_when_empty_] {
            line->clear();
            if (hide) line->hide();
        };
    clear_status_after(line, delay_ms.value_or(delay_ms_), std::move(clear));
}

void say_whether_read(QLabel* label, const core::LoadedSets& sets, const std::vector<core::DataSetId>& shown) {
    if (!label) return;
    const QString notice = i18n::prevod("prikazano_poslednje_procitano");
    const bool all_read =
        std::all_of(shown.begin(), shown.end(), [&](core::DataSetId id) { return sets.read_ok(id); });
    if (all_read) {
        // Only its own notice is removed; any other message keeps its text and its timer. An empty
        // `shown` counts as all read.
        if (label->text() == notice) label->clear();
        return;
    }
    // It stands while the page shows what it read last: no earlier
    // message's timer clears it.
    if (auto* timer = label->findChild<QTimer*>(TIMER_NAME, Qt::FindDirectChildrenOnly))
        timer->stop();
    set_colour(label, ERROR_COLOUR);
    label->setText(notice);
    label->show();
}

QLabel* refusal_line(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(QStringLiteral("refusal"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(ERROR_COLOUR)));
    line->setWordWrap(true);
    line->hide();
    return line;
}

void show_refusal(QLabel* line, const QString& text) {
    if (!line) return;
    line->setText(text);
    line->show();
}

}  // namespace vlx::ui
