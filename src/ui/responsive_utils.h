// Page containers for content larger than the window: a notebook page whose
// whole content scrolls, and a page with a fixed header over a scrolling body.
// The content always spans the visible width; when it needs more than that
// (a row of buttons each showing its whole text), the page scrolls sideways.
#pragma once

#include <utility>

#include <QWidget>

class QBoxLayout;
class QScrollArea;
class QTabWidget;

namespace vlx::ui {

class ScrollableTab {
public:
    // Adds a scrolling page as the notebook's last page; returns the outer
    // frame (the page) and the content frame callers fill.
    static std::pair<QWidget*, QWidget*> add_to(QTabWidget* notebook, const QString& title);
};

class ScrollPage {
public:
    // Builds the page inside `parent` and lays it out there.
    explicit ScrollPage(QWidget* parent);

    QWidget* root = nullptr;    // fills the parent
    QWidget* header = nullptr;  // stays in view
    QWidget* body = nullptr;    // scrolls
    QScrollArea* area = nullptr;
};

// Moves what the page's layout holds into a scroll area filling the page, so
// a page wider or taller than the window scrolls instead of squeezing its
// widgets below their size. The page stays the widget the notebook holds.
// Nothing for a page without a layout, or one that is a single scroll area.
void scroll_page_content(QWidget* page);

// A plain scroll area (both scroll bars as needed, content resized with it)
// added to `layout` with the room left; returns the widget it scrolls, which
// callers lay out and fill.
QWidget* add_scrolled_body(QBoxLayout* layout, QWidget* parent);

// Wheel steps as the pages use them: minus delta / 120, truncated toward
// zero (a notch away from the user is one unit up); one unit is a tenth of
// the visible height.
int wheel_units(int delta);

}  // namespace vlx::ui
