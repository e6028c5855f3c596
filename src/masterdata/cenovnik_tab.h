// The price-list page: products with their codes, units, prices and types.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::masterdata {

class CenovnikTab : public vlx::ui::PendingPage {
public:
    explicit CenovnikTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_cenovnik();
};

}  // namespace vlx::masterdata
