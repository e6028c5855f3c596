// The work-orders page: orders whose run consumes materials and receives finished goods.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::production {

class WorkOrdersTab : public vlx::ui::PendingPage {
public:
    explicit WorkOrdersTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_work_orders();
    void refresh_dropdowns();
};

}  // namespace vlx::production
