// The pallets page: numbered pallets of finished goods and their labels.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::production {

class PaleteTab : public vlx::ui::PendingPage {
public:
    explicit PaleteTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_palete();
    void refresh_dropdowns();
};

}  // namespace vlx::production
