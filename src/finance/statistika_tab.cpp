#include "finance/statistika_tab.h"

#include "ui/notebook.h"

namespace vlx::finance {

StatistikaTab::StatistikaTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "statistika", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> StatistikaTab::refresh_steps() {
    return {
            {"refresh_statistike", [this] { refresh_statistike(); }}};
}

void StatistikaTab::refresh_statistike() {}

}  // namespace vlx::finance
