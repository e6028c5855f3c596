#include "stock/zalihe_tab.h"

#include <iostream>

#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::stock {

ZaliheTab::ZaliheTab(QWidget* parent, SharedJson zalihe_data_in, SharedJson cenovnik_data_in, std::function<void()> refresh_callback)
    : zalihe_data(std::move(zalihe_data_in)), cenovnik_data(std::move(cenovnik_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString ZaliheTab::title() const { return i18n::prevod("zalihe"); }

void ZaliheTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_zalihe();
}

void ZaliheTab::refresh_zalihe() {
    Json loaded = vlx::core::load_data("zalihe");
    if (!loaded.is_object()) {
        std::cout << "[WARNING] zalihe is not a map; using an empty map" << std::endl;
        loaded = Json::object();
    }
    zalihe_data = make_shared_json(std::move(loaded));
}

}  // namespace vlx::stock
