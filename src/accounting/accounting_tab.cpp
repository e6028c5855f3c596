#include "accounting/accounting_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::accounting {

AccountingTab::AccountingTab(QWidget* parent, std::function<void()> refresh_callback)
    : parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString AccountingTab::title() const { return i18n::prevod("accounting_tab", "Accounting"); }

void AccountingTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_accounting();
}

void AccountingTab::refresh_accounting() {}

}  // namespace vlx::accounting
