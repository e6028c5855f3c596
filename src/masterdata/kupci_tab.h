// The customers page.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::masterdata {

class KupciTab : public vlx::ui::PendingPage {
public:
    explicit KupciTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_kupci();
};

}  // namespace vlx::masterdata
