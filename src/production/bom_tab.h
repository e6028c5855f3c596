// The bills-of-materials page.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::production {

class BOMTab : public vlx::ui::PendingPage {
public:
    explicit BOMTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_bom();

protected:
    void on_created(vlx::ui::Notebook* notebook) override;
};

}  // namespace vlx::production
