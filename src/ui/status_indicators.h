// Pieces of the main window: the status-bar indicators with their clock, the
// selected-tab look, and the stripping of developer tags from widget texts.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QString>

class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;

namespace vlx::ui {

class ThemeStyle;

struct StatusIndicators {
    QLabel* system_status = nullptr;  // green "System Active"
    QLabel* time_label = nullptr;     // ticks every second
};

// Adds the indicators at the right end of the bar and starts the clock;
// nothing when building them failed.
std::optional<StatusIndicators> create_status_indicators(QStatusBar* status_bar);

// The selected notebook tab gets a light-blue background, every tab 10/5 px
// padding. Kept by the theme layer across theme changes when one is given.
void apply_active_tab_style(ThemeStyle* style);
QString active_tab_style_sheet();

// DEBUG_UI set to "true" in any letter case keeps every developer tag.
bool debug_ui_enabled();

// Removes one leading developer tag ("[OK] ", "[DATA] ", ...) from the text
// of every label, button and group box below `root`, once.
void sanitize_widget_texts(QWidget* root);
// The text with its first leading tag removed, as the walk does it.
QString strip_leading_tag(const QString& text);
// The text as a widget shows it once the walk has been: without its leading
// tag unless DEBUG_UI keeps it. For texts set on a widget already shown.
QString shown_text(const QString& text);
// The text as create_clean_button leaves it: of the first five tags, the
// first one the text begins with is removed wherever it occurs.
QString clean_button_text(const QString& text);

QPushButton* create_clean_button(QWidget* parent, const QString& text, std::function<void()> command = {});

}  // namespace vlx::ui
