#include "stock/zalihe_tab.h"

#include "ui/notebook.h"

namespace vlx::stock {

ZaliheTab::ZaliheTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "zalihe", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> ZaliheTab::refresh_steps() {
    return {
            {"refresh_zalihe", [this] { refresh_zalihe(); }}};
}

void ZaliheTab::refresh_zalihe() {}

}  // namespace vlx::stock
