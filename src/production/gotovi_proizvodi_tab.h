// The finished-goods page: production from a bill of materials, issues, deletion.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::production {

class GotoviProizvodiTab : public vlx::ui::PendingPage {
public:
    explicit GotoviProizvodiTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_gotovi_proizvodi();
    void refresh_dropdowns();

protected:
    void on_created(vlx::ui::Notebook* notebook) override;
};

}  // namespace vlx::production
