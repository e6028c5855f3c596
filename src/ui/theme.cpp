/*
 * Holds a fixed table of colour themes and turns one of them into the palette and style sheet of
 * the whole application. theme_use looks a name up and passes the entry to apply, which also
 * records the name; set_extra_style_sheet uses that record to apply the current theme again with
 * the new sheet at its end. RootWindow only carries the style object and ends its life.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace vlx::ui {

const std::vector<Theme>& themes() {
    // Built at the first call and kept until the program ends, so the pointers find_theme gives
    // out stay valid. The values of a row follow the order of Theme's fields, so a field added in
    // the middle shifts every row.
    static const std::vector<Theme> list = {
        {"flatly", false, "#ffffff", "#ffffff", "#212529", "#2c3e50", "#18bc9c", "#ced4da"},
        {"cosmo", false, "#ffffff", "#ffffff", "#373a3c", "#2780e3", "#3fb618", "#ced4da"},
        {"litera", false, "#ffffff", "#ffffff", "#343a40", "#4582ec", "#02b875", "#dee2e6"},
        {"minty", false, "#ffffff", "#ffffff", "#5a5a5a", "#78c2ad", "#f3969a", "#ced4da"},
        {"pulse", false, "#ffffff", "#ffffff", "#444444", "#593196", "#13b955", "#cbc8d0"},
        {"sandstone", false, "#ffffff", "#ffffff", "#3e3f3a", "#325d88", "#93c54b", "#dfd7ca"},
        {"yeti", false, "#ffffff", "#ffffff", "#222222", "#008cba", "#43ac6a", "#cccccc"},
        {"darkly", true, "#222222", "#2f2f2f", "#ffffff", "#375a7f", "#00bc8c", "#444444"},
        {"superhero", true, "#2b3e50", "#32465a", "#ebebeb", "#df6919", "#5cb85c", "#4e5d6c"},
        {"cyborg", true, "#060606", "#222222", "#ffffff", "#2a9fd6", "#77b300", "#333333"},
    };
    return list;
}

QStringList theme_names() {
    QStringList names;
    for (const auto& t : themes()) names << t.name;
    return names;
}

const Theme* find_theme(const QString& name) {
    for (const auto& t : themes())
        if (t.name == name) return &t;
    return nullptr;
}

bool ThemeStyle::theme_use(const QString& name) {
    const Theme* theme = find_theme(name);
    if (!theme) return false;
    apply(*theme);
    return true;
}

void ThemeStyle::set_extra_style_sheet(const QString& sheet) {
    extra_sheet_ = sheet;
    // Before the first theme_use no name is recorded and nothing is applied; the sheet waits in
    // extra_sheet_ for the first theme.
    if (const Theme* theme = find_theme(current_)) apply(*theme);
}

void ThemeStyle::apply(const Theme& t) {
    app_->setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    // The factors are percentages: lighter(140) multiplies the brightness by 1.4, darker(108)
    // divides it by 1.08, so a white window gives a grey of about 236 of 255.
    const QColor mid = t.dark ? t.base.lighter(140) : t.window.darker(108);
    p.setColor(QPalette::Window, t.window);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.base);
    p.setColor(QPalette::AlternateBase, t.dark ? t.base.lighter(115) : QColor("#f2f4f6"));
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::Button, t.dark ? t.base.lighter(120) : QColor("#f8f9fa"));
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, QColor("#ffffff"));
    p.setColor(QPalette::ToolTipBase, t.base);
    p.setColor(QPalette::ToolTipText, t.text);
    p.setColor(QPalette::PlaceholderText, t.dark ? QColor("#9a9a9a") : QColor("#868e96"));
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::Mid, mid);
    // setColor without a group sets the role in all groups, so the disabled greys must come after
    // the general colours or be overwritten by them.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#888888"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#888888"));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#888888"));
    app_->setPalette(p);

    const QString sheet = QStringLiteral(
        "QPushButton { background: %1; color: #ffffff; border: 1px solid %1; border-radius: 3px; padding: 4px 12px; }"
        "QPushButton:hover { background: %2; }"
        "QPushButton:pressed { background: %3; }"
        "QPushButton:disabled { background: %4; border-color: %4; color: #dddddd; }"
        "QHeaderView::section { background: %1; color: #ffffff; padding: 4px; border: 0; border-right: 1px solid %4; }"
        "QGroupBox { border: 1px solid %4; border-radius: 3px; margin-top: 10px; padding-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: %5; }"
        "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QPlainTextEdit, QTextEdit"
        " { border: 1px solid %4; border-radius: 3px; padding: 2px 4px; }"
        "QLineEdit:focus, QComboBox:focus { border-color: %1; }")
                              .arg(t.primary.name(), t.primary.lighter(115).name(), t.primary.darker(115).name(),
                                   t.border.name(), t.dark ? t.text.name() : t.primary.name());
    // The extra sheet comes last, so its rules win over the theme's where both are equally
    // specific.
    app_->setStyleSheet(sheet + extra_sheet_);
    current_ = t.name;
}

RootWindow::RootWindow(ThemeStyle* style, QWidget* parent) : QMainWindow(parent), style_(style) {}

// The window owns the style object, so it must come from `new` and have no other owner; for a
// plain window this deletes null, which does nothing.
RootWindow::~RootWindow() { delete style_; }

}  // namespace vlx::ui
