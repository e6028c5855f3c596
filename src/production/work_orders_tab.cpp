#include "production/work_orders_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::production {

WorkOrdersTab::WorkOrdersTab(QWidget* parent, SharedJson work_orders_data_in, SharedJson bom_data_in, SharedJson gotovi_proizvodi_data_in, std::function<void()> refresh_callback)
    : work_orders_data(std::move(work_orders_data_in)), bom_data(std::move(bom_data_in)), gotovi_proizvodi_data(std::move(gotovi_proizvodi_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString WorkOrdersTab::title() const { return i18n::prevod("work_orders"); }

void WorkOrdersTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_work_orders();
    refresh_dropdowns();
}

void WorkOrdersTab::refresh_work_orders() {}

void WorkOrdersTab::refresh_dropdowns() {}

}  // namespace vlx::production
