#include "finance/bankovni_racun_tab.h"

#include "ui/notebook.h"

namespace vlx::finance {

BankovniRacunTab::BankovniRacunTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "bankovni_racun_tab", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> BankovniRacunTab::refresh_steps() {
    return {
            {"refresh_bankovni_racun", [this] { refresh_bankovni_racun(); }}};
}

void BankovniRacunTab::refresh_bankovni_racun() {}

}  // namespace vlx::finance
