// The stock-overview page and its reports.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::stock {

class PregledZalihaTab : public vlx::ui::PendingPage {
public:
    explicit PregledZalihaTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_pregled_zaliha();
};

}  // namespace vlx::stock
