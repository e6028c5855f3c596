#include "accounting/accounting_tab.h"

#include "ui/notebook.h"

namespace vlx::accounting {

AccountingTab::AccountingTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "accounting_tab", "Accounting", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> AccountingTab::refresh_steps() {
    return {
            {"refresh_accounting", [this] { refresh_accounting(); }}};
}

void AccountingTab::refresh_accounting() {}

}  // namespace vlx::accounting
