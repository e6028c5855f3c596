#include "documents/fakture_tab.h"

#include <iostream>

#include "core/loaded_sets.h"
#include "ui/notebook.h"

namespace vlx::documents {

FaktureTab::FaktureTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "fakture", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> FaktureTab::refresh_steps() {
    return {
            {"refresh_fakture", [this] { refresh_fakture(); }},
            {"refresh_kupci_proizvodi", [this] { refresh_kupci_proizvodi(); }}};
}

void FaktureTab::refresh_fakture() {}
void FaktureTab::refresh_kupci_proizvodi() {}

void FaktureTab::on_created(vlx::ui::Notebook* notebook) {
    notebook->add_tab_change_reaction([notebook](int) {
        std::cout << "[REFRESH] Tab changed to: " << notebook->selected_title().toStdString() << std::endl;
    });
    notebook->add_page_shown_reaction(page(), [this] {
        // Another workstation or a restore may have changed the list since.
        context().sets->reload_changed();
        refresh_fakture();
        refresh_kupci_proizvodi();
    });
}

}  // namespace vlx::documents
