#include "masterdata/cenovnik_tab.h"

#include "ui/notebook.h"

namespace vlx::masterdata {

CenovnikTab::CenovnikTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "price_list", "", vlx::ui::PageKind::scrollable) {}

std::vector<vlx::ui::RefreshStep> CenovnikTab::refresh_steps() {
    return {
            {"refresh_cenovnik", [this] { refresh_cenovnik(); }}};
}

void CenovnikTab::refresh_cenovnik() {}

}  // namespace vlx::masterdata
