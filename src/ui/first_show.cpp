/*
 * Runs a page's fill at once or hands it to the notebook as a page-shown reaction.
 */
#include "ui/first_show.h"

#include "ui/notebook.h"

namespace vlx::ui {

bool FirstShow::waits(const PageContext& context, const Notebook* notebook, const QWidget* page) {
    return context.build_when_shown && notebook && !notebook->is_selected(page);
}

void FirstShow::fill(const PageContext& context, Notebook* notebook, QWidget* page, std::function<void()> fill) {
    if (!waits(context, notebook, page)) {
        fill();
        return;
    }
    pending_ = true;
    // The reaction stays registered and captures `this`, so the object must outlive it; `pending_`
    // makes later selections do nothing.
    notebook->add_page_shown_reaction(page, [this, fill = std::move(fill)] {
        if (!pending_) return;
        pending_ = false;
        fill();
    });
}

}  // namespace vlx::ui
