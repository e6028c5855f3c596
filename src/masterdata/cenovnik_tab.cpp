#include "masterdata/cenovnik_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::masterdata {

CenovnikTab::CenovnikTab(QWidget* parent, SharedJson cenovnik_data_in, std::function<void()> refresh_callback)
    : cenovnik_data(std::move(cenovnik_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString CenovnikTab::title() const { return i18n::prevod("price_list"); }

void CenovnikTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::scrollable);
    refresh_cenovnik();
}

void CenovnikTab::refresh_cenovnik() {}

}  // namespace vlx::masterdata
