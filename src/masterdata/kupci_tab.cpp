#include "masterdata/kupci_tab.h"

#include "ui/notebook.h"

namespace vlx::masterdata {

KupciTab::KupciTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "clients_tab", "Clients", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> KupciTab::refresh_steps() {
    return {
            {"refresh_kupci", [this] { refresh_kupci(); }}};
}

void KupciTab::refresh_kupci() {}

}  // namespace vlx::masterdata
