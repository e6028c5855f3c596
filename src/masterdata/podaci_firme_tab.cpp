#include "masterdata/podaci_firme_tab.h"

#include "core/company_record.h"
#include "ui/notebook.h"

namespace vlx::masterdata {

PodaciFirmeTab::PodaciFirmeTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "podaci_firme", "[OFFICE] Podaci Firme", vlx::ui::PageKind::scrollable) {
    // A first start stores the default record before any page is shown.
    core::ensure_company_record(*context.sets);
}

std::vector<vlx::ui::RefreshStep> PodaciFirmeTab::refresh_steps() {
    return {
            {"refresh_tab", [this] { refresh_tab(); }}};
}

void PodaciFirmeTab::refresh_tab() { core::ensure_company_record(*context().sets); }

}  // namespace vlx::masterdata
