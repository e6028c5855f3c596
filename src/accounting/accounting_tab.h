// The accounting page: chart of accounts, journal and statements.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::accounting {

class AccountingTab : public vlx::ui::PendingPage {
public:
    explicit AccountingTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_accounting();
};

}  // namespace vlx::accounting
