#include "production/work_orders_tab.h"

#include "ui/notebook.h"

namespace vlx::production {

WorkOrdersTab::WorkOrdersTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "work_orders", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> WorkOrdersTab::refresh_steps() {
    return {
            {"refresh_work_orders", [this] { refresh_work_orders(); }},
            {"refresh_dropdowns", [this] { refresh_dropdowns(); }}};
}

void WorkOrdersTab::refresh_work_orders() {}
void WorkOrdersTab::refresh_dropdowns() {}

}  // namespace vlx::production
