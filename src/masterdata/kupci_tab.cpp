#include "masterdata/kupci_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::masterdata {

KupciTab::KupciTab(QWidget* parent, SharedJson kupci_data_in, std::function<void()> refresh_callback)
    : kupci_data(std::move(kupci_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString KupciTab::title() const { return i18n::prevod("clients_tab", "Clients"); }

void KupciTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_kupci();
}

void KupciTab::refresh_kupci() {}

}  // namespace vlx::masterdata
