#include "documents/otpremnice_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::documents {

OtpremniceTab::OtpremniceTab(QWidget* parent, SharedJson otpremnice_data_in, SharedJson gotovi_proizvodi_data_in, SharedJson kupci_data_in, SharedJson cenovnik_data_in, SharedJson zalihe_data_in, std::function<void()> refresh_callback)
    : otpremnice_data(std::move(otpremnice_data_in)), gotovi_proizvodi_data(std::move(gotovi_proizvodi_data_in)), kupci_data(std::move(kupci_data_in)), cenovnik_data(std::move(cenovnik_data_in)), zalihe_data(std::move(zalihe_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString OtpremniceTab::title() const { return i18n::prevod("otpremnice"); }

void OtpremniceTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_otpremnice();
    refresh_kupci_proizvodi();
    notebook->add_tab_change_reaction([this, notebook](int) {
        if (notebook->selected_title() != i18n::prevod("otpremnice")) return;
        refresh_kupci_proizvodi();
    });
}

void OtpremniceTab::refresh_otpremnice() {}

void OtpremniceTab::refresh_kupci_proizvodi() {}

}  // namespace vlx::documents
