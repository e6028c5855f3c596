// The finances page: income and expense records with VAT, posted to bank accounts.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::finance {

class FinansijeTab : public vlx::ui::PendingPage {
public:
    explicit FinansijeTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_finansije();
    void refresh_dropdowns();
};

}  // namespace vlx::finance
