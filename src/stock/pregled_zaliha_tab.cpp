#include "stock/pregled_zaliha_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::stock {

PregledZalihaTab::PregledZalihaTab(QWidget* parent, SharedJson zalihe_data_in, SharedJson gotovi_proizvodi_data_in, std::function<void()> refresh_callback)
    : zalihe_data(std::move(zalihe_data_in)), gotovi_proizvodi_data(std::move(gotovi_proizvodi_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString PregledZalihaTab::title() const { return i18n::prevod("pregled_zaliha"); }

void PregledZalihaTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_pregled_zaliha();
}

void PregledZalihaTab::refresh_pregled_zaliha() {}

}  // namespace vlx::stock
