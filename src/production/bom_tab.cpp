#include "production/bom_tab.h"

#include "ui/notebook.h"

namespace vlx::production {

BOMTab::BOMTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "bom", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> BOMTab::refresh_steps() {
    return {
            {"refresh_bom", [this] { refresh_bom(); }}};
}

void BOMTab::refresh_bom() {}

void BOMTab::on_created(vlx::ui::Notebook* notebook) {
    notebook->add_page_shown_reaction(page(), [this] {
        refresh_bom();
    });
}

}  // namespace vlx::production
