// Named colour themes over Qt's Fusion style: each a palette and a small
// style sheet. "flatly" is the default; the last three are dark.
#pragma once

#include <vector>

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class QApplication;

namespace vlx::ui {

struct Theme {
    QString name;
    bool dark;
    QColor window, base, text, primary, secondary, border;
};

// The ten themes, in the order the company-data page offers them.
const std::vector<Theme>& themes();
QStringList theme_names();
const Theme* find_theme(const QString& name);

// The theme layer's style object: applies a theme to the whole application.
class ThemeStyle {
public:
    explicit ThemeStyle(QApplication* app) : app_(app) {}
    // Applies a known theme at once; false (nothing changed) for any other name.
    bool theme_use(const QString& name);
    QString current() const { return current_; }
    // Sheet kept after every theme's own (the selected-tab look).
    void set_extra_style_sheet(const QString& sheet);

private:
    void apply(const Theme& theme);
    QApplication* app_;
    QString current_;
    QString extra_sheet_;
};

// The top-level window. A themed one carries the theme layer's style object;
// a plain one (the theme could not be applied) has none.
class RootWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit RootWindow(ThemeStyle* style = nullptr, QWidget* parent = nullptr);
    ~RootWindow() override;
    ThemeStyle* style_object() const { return style_; }

private:
    ThemeStyle* style_;
};

}  // namespace vlx::ui
