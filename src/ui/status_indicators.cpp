/*
 * Builds a status-bar clock that re-arms itself, adds the look of the selected tab, and takes
 * bracketed tags off widget texts. Texts lose their tags in two ways: a walk over a finished
 * widget tree strips one leading tag from each text through the full tag table, while buttons made
 * here are cleaned as they are built, against the table's first few entries. Both leave texts
 * alone while the debug switch is on.
 */
#include "ui/status_indicators.h"

#include <array>
#include <iostream>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include "core/app_logger.h"
#include "i18n/jezici.h"
#include "ui/theme.h"

namespace vlx::ui {
namespace {

// Order matters: clean_button_text reads only the first kCleanButtonTags entries, so a new tag
// belongs after those. Each entry ends in a space, so "[OK]Save" is not matched.
constexpr std::array<const char*, 23> kTags = {
    "[REFRESH] ", "[DATA] ",   "[ERROR] ", "[MONEY] ", "[CHART] ",     "[FILE] ", "[LIST] ",
    "[NOTE] ",    "[GAME] ",   "[KEY] ",   "[SECURE] ", "[START] ",    "[OK] ",   "[BLOCKED] ",
    "[WATERMARK] ", "[TOOL] ", "[DEBUG] ", "[FONT] ",  "[MOBILE] ",    "[RULER] ", "[SEARCH] ",
    "[SAVE] ",    "[CANCEL] ",
};
constexpr std::size_t kCleanButtonTags = 5;

void tick(QPointer<QLabel> clock) {
    if (!clock) return;  // the window is gone
    try {
        clock->setText(QStringLiteral("🕐 ") + QTime::currentTime().toString("HH:mm:ss"));
        // One shot per call, re-armed here, so the clock stops if setting the text throws. With
        // the label as context, a pending shot is dropped when the label is destroyed.
        QTimer::singleShot(1000, clock, [clock] { tick(clock); });
    } catch (const std::exception& e) {
        std::cout << "Error updating time: " << e.what() << std::endl;
    }
}

void sanitize_one(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const QString cleaned = strip_leading_tag(button->text());
        if (cleaned != button->text()) button->setText(cleaned);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QString cleaned = strip_leading_tag(label->text());
        if (cleaned != label->text()) label->setText(cleaned);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        const QString cleaned = strip_leading_tag(group->title());
        if (cleaned != group->title()) group->setTitle(cleaned);
    }
}

// Depth first, root included. A second walk over the same tree would strip again: "[OK] [DATA]
// Sales" becomes "[DATA] Sales", then "Sales".
void walk(QWidget* widget) {
    sanitize_one(widget);
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child)) walk(w);
}

}  // namespace

std::optional<StatusIndicators> create_status_indicators(QStatusBar* status_bar) {
    try {
        auto* frame = new QWidget(status_bar);
        auto* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(5, 0, 0, 0);
        layout->setSpacing(5);
        StatusIndicators indicators;
        indicators.time_label = new QLabel(frame);
        indicators.time_label->setObjectName("time_label");
        indicators.system_status =
            new QLabel(QStringLiteral("🟢 ") + i18n::prevod("sistem_aktivan", "System Active"), frame);
        indicators.system_status->setObjectName("system_status");
        indicators.system_status->setStyleSheet("color: green;");
        layout->addWidget(indicators.time_label);
        layout->addWidget(indicators.system_status);
        status_bar->addPermanentWidget(frame);
        // The first tick sets the time at once, so the label isn't blank for its first second.
        tick(indicators.time_label);
        return indicators;
    } catch (const std::exception& e) {
        std::cout << "Error creating status indicators: " << e.what() << std::endl;
        return std::nullopt;
    }
}

QString active_tab_style_sheet() {
    return QStringLiteral(
        "QTabBar::tab { padding: 5px 10px; }"
        "QTabBar::tab:selected { background: #D6EBFF; color: black; }");
}

void apply_active_tab_style(ThemeStyle* style) {
    if (style)
        style->set_extra_style_sheet(active_tab_style_sheet());
    else if (qApp)
        qApp->setStyleSheet(qApp->styleSheet() + active_tab_style_sheet());
    qCInfo(vlx_log) << "Active tab style applied (light blue for selected tab)";
}

// Read from the environment at each call, not cached; an unset variable counts as off.
bool debug_ui_enabled() { return qEnvironmentVariable("DEBUG_UI").toLower() == QLatin1String("true"); }

QString strip_leading_tag(const QString& text) {
    for (const char* tag : kTags) {
        const QLatin1String t(tag);
        if (text.startsWith(t)) return text.mid(t.size());
    }
    return text;
}

QString shown_text(const QString& text) { return debug_ui_enabled() ? text : strip_leading_tag(text); }

QString clean_button_text(const QString& text) {
    if (debug_ui_enabled()) return text;
    for (std::size_t i = 0; i < kCleanButtonTags; ++i) {
        const QLatin1String tag(kTags[i]);
        if (text.startsWith(tag)) {
            // A copy is edited because remove() works in place and takes out each occurrence:
            // "[DATA] A [DATA] B" gives "A B", where strip_leading_tag would give "A [DATA] B".
            // "[OK] Save" stays as it is here, its tag lying past the first five.
            QString cleaned = text;
            cleaned.remove(tag);
            return cleaned;
        }
    }
    return text;
}

void sanitize_widget_texts(QWidget* root) {
    if (!root || debug_ui_enabled()) return;
    walk(root);
}

QPushButton* create_clean_button(QWidget* parent, const QString& text, std::function<void()> command) {
    auto* button = new QPushButton(clean_button_text(text), parent);
    // An empty command is left unconnected, since calling an empty std::function throws.
    if (command) QObject::connect(button, &QPushButton::clicked, button, [command = std::move(command)] { command(); });
    return button;
}

}  // namespace vlx::ui
