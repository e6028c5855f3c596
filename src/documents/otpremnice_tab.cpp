#include "documents/otpremnice_tab.h"

#include "core/loaded_sets.h"
#include "ui/notebook.h"

namespace vlx::documents {

OtpremniceTab::OtpremniceTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "otpremnice", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> OtpremniceTab::refresh_steps() {
    return {
            {"refresh_otpremnice", [this] { refresh_otpremnice(); }},
            {"refresh_kupci_proizvodi", [this] { refresh_kupci_proizvodi(); }}};
}

void OtpremniceTab::refresh_otpremnice() {}
void OtpremniceTab::refresh_kupci_proizvodi() {}

void OtpremniceTab::on_created(vlx::ui::Notebook* notebook) {
    notebook->add_page_shown_reaction(page(), [this] {
        // Another workstation or a restore may have changed the list since.
        context().sets->reload_changed();
        refresh_otpremnice();
        refresh_kupci_proizvodi();
    });
}

}  // namespace vlx::documents
