// A page's first fill, put off until the page is first selected when it was
// built out of view (PageContext::build_when_shown): the window opens
// without reading and drawing what nobody looks at yet.
#pragma once

#include <functional>

#include "ui/page.h"

class QWidget;

namespace vlx::ui {

class Notebook;

class FirstShow {
public:
    // Runs `fill` now, or when `page` is first selected if the context lets
    // a page out of view wait and `page` is not the selected one.
    void fill(const PageContext& context, Notebook* notebook, QWidget* page, std::function<void()> fill);
    // Whether a page built now waits to be shown before it draws: for a page
    // whose own reaction to being shown draws it every time.
    static bool waits(const PageContext& context, const Notebook* notebook, const QWidget* page);
    // Whether the first fill is still to come: refreshes have nothing to
    // redraw until then.
    bool pending() const { return pending_; }

private:
    bool pending_ = false;
};

}  // namespace vlx::ui
