#include "production/palete_tab.h"

#include "ui/notebook.h"

namespace vlx::production {

PaleteTab::PaleteTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "palete", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> PaleteTab::refresh_steps() {
    return {
            {"refresh_palete", [this] { refresh_palete(); }},
            {"refresh_dropdowns", [this] { refresh_dropdowns(); }}};
}

void PaleteTab::refresh_palete() {}
void PaleteTab::refresh_dropdowns() {}

}  // namespace vlx::production
