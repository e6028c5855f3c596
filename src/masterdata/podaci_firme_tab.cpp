#include "masterdata/podaci_firme_tab.h"

#include "core/loaded_sets.h"
#include "masterdata/podaci_firme.h"
#include "ui/notebook.h"

namespace vlx::masterdata {

PodaciFirmeTab::PodaciFirmeTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "podaci_firme", "[OFFICE] Podaci Firme", vlx::ui::PageKind::scrollable) {
    // A first start stores the default record before any page is shown.
    context.sets->replace(core::DataSetId::podaci_firme, load_podaci_firme());
}

std::vector<vlx::ui::RefreshStep> PodaciFirmeTab::refresh_steps() {
    return {
            {"refresh_tab", [this] { refresh_tab(); }}};
}

void PodaciFirmeTab::refresh_tab() { context().sets->replace(core::DataSetId::podaci_firme, load_podaci_firme()); }

}  // namespace vlx::masterdata
