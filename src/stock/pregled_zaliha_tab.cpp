#include "stock/pregled_zaliha_tab.h"

#include "ui/notebook.h"

namespace vlx::stock {

PregledZalihaTab::PregledZalihaTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "pregled_zaliha", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> PregledZalihaTab::refresh_steps() {
    return {
            {"refresh_pregled_zaliha", [this] { refresh_pregled_zaliha(); }}};
}

void PregledZalihaTab::refresh_pregled_zaliha() {}

}  // namespace vlx::stock
