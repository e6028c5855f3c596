// The delivery-notes page: notes that deduct stock, printed as PDF.
// The page's place, title and refresh steps are wired; its body comes with a
// later version.
#pragma once

#include "ui/pending_page.h"

namespace vlx::documents {

class OtpremniceTab : public vlx::ui::PendingPage {
public:
    explicit OtpremniceTab(const vlx::ui::PageContext& context);

    std::vector<vlx::ui::RefreshStep> refresh_steps() override;
    void refresh_otpremnice();
    void refresh_kupci_proizvodi();

protected:
    void on_created(vlx::ui::Notebook* notebook) override;
};

}  // namespace vlx::documents
