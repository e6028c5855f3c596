#include "finance/finansije_tab.h"

#include <iostream>

#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::finance {

FinansijeTab::FinansijeTab(FinansijeHost* parent, SharedJson finansije_data_in, SharedJson kupci_data_in,
                           SharedJson bankovni_racuni_data_in, std::function<void()> refresh_callback)
    : finansije_data(std::move(finansije_data_in)),
      kupci_data(std::move(kupci_data_in)),
      bankovni_racuni_data(std::move(bankovni_racuni_data_in)),
      parent_(parent),
      refresh_callback_(std::move(refresh_callback)) {}

QString FinansijeTab::title() const { return i18n::prevod("finansije"); }

void FinansijeTab::create_tab(vlx::ui::Notebook* notebook) {
    dialog_master_ = parent_ ? parent_->root_window() : nullptr;
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::scrollable);
    refresh_finansije();
    refresh_dropdowns();
}

void FinansijeTab::refresh_finansije() {}

void FinansijeTab::refresh_dropdowns() {
    try {
        bankovni_racuni_data = make_shared_json(vlx::core::load_data("bankovni_racuni"));
        kupci_data = make_shared_json(vlx::core::load_data("kupci"));
        if (parent_) {
            parent_->set_bankovni_racuni_data(bankovni_racuni_data);
            parent_->set_kupci_data(kupci_data);
        }
        std::cout << "[DEBUG] refresh_dropdowns: Osveženo " << bankovni_racuni_data->size() << " računa, "
                  << kupci_data->size() << " kupaca" << std::endl;
    } catch (const std::exception& e) {
        std::cout << "[ERROR] refresh_dropdowns: " << e.what() << std::endl;
    }
}

}  // namespace vlx::finance
