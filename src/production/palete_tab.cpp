#include "production/palete_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::production {

PaleteTab::PaleteTab(QWidget* parent, SharedJson palete_data_in, SharedJson cenovnik_data_in, SharedJson gotovi_proizvodi_data_in, SharedJson zalihe_data_in, SharedJson kupci_data_in, std::function<void()> refresh_callback)
    : palete_data(std::move(palete_data_in)), cenovnik_data(std::move(cenovnik_data_in)), gotovi_proizvodi_data(std::move(gotovi_proizvodi_data_in)), zalihe_data(std::move(zalihe_data_in)), kupci_data(std::move(kupci_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString PaleteTab::title() const { return i18n::prevod("palete"); }

void PaleteTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_palete();
    refresh_dropdowns();
}

void PaleteTab::refresh_palete() {}

void PaleteTab::refresh_dropdowns() {}

}  // namespace vlx::production
