// The bank-accounts page: accounts, deposits, withdrawals and their transactions.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::finance {

class BankovniRacunTab : public vlx::ui::PendingPage {
public:
    explicit BankovniRacunTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_bankovni_racun();
};

}  // namespace vlx::finance
