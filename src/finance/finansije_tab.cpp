#include "finance/finansije_tab.h"

#include <iostream>

#include "core/loaded_sets.h"
#include "ui/notebook.h"

namespace vlx::finance {

FinansijeTab::FinansijeTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "finansije", "", vlx::ui::PageKind::scrollable) {}

std::vector<vlx::ui::RefreshStep> FinansijeTab::refresh_steps() {
    return {{"refresh_finansije", [this] { refresh_finansije(); }},
            {"refresh_dropdowns", [this] {
                 refresh_dropdowns();
                 std::cout << "[DEBUG] refresh_bankovni_racuni: Osvežen finansije_tab dropdown sa bankovnim računima"
                           << std::endl;
             }}};
}

void FinansijeTab::refresh_finansije() {}
void FinansijeTab::refresh_dropdowns() {
    const auto& sets = *context().sets;
    std::cout << "[DEBUG] refresh_dropdowns: Osveženo " << sets.get(core::DataSetId::bankovni_racuni).size()
              << " računa, " << sets.get(core::DataSetId::kupci).size() << " kupaca" << std::endl;
}

}  // namespace vlx::finance
