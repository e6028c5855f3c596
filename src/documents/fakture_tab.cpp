#include "documents/fakture_tab.h"

#include <iostream>

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::documents {

FaktureTab::FaktureTab(QWidget* parent, SharedJson fakture_data_in, SharedJson gotovi_proizvodi_data_in, SharedJson kupci_data_in, SharedJson cenovnik_data_in, SharedJson zalihe_data_in, std::function<void()> refresh_callback)
    : fakture_data(std::move(fakture_data_in)), gotovi_proizvodi_data(std::move(gotovi_proizvodi_data_in)), kupci_data(std::move(kupci_data_in)), cenovnik_data(std::move(cenovnik_data_in)), zalihe_data(std::move(zalihe_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString FaktureTab::title() const { return i18n::prevod("fakture"); }

void FaktureTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_fakture();
    refresh_kupci_proizvodi();
    notebook->add_tab_change_reaction([this, notebook](int) {
        std::cout << "[REFRESH] Tab changed to: " << notebook->selected_title().toStdString() << std::endl;
        if (notebook->selected_title() != i18n::prevod("fakture")) return;
        refresh_kupci_proizvodi();
    });
}

void FaktureTab::refresh_fakture(const QString& /*search_term*/) {}

void FaktureTab::refresh_kupci_proizvodi() {}

}  // namespace vlx::documents
