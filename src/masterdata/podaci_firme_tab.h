// The company-data page: the company record, its language, currency and theme.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::masterdata {

class PodaciFirmeTab : public vlx::ui::PendingPage {
public:
    explicit PodaciFirmeTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_tab();
};

}  // namespace vlx::masterdata
