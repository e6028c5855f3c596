// The material-stock page: receipts, issues and corrections with FIFO lots.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::stock {

class ZaliheTab : public vlx::ui::PendingPage {
public:
    explicit ZaliheTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_zalihe();
};

}  // namespace vlx::stock
