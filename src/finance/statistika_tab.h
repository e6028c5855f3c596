// The statistics page: figures over the main data sets, with PDF and workbook exports.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::finance {

class StatistikaTab : public vlx::ui::PendingPage {
public:
    explicit StatistikaTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_statistike();
};

}  // namespace vlx::finance
