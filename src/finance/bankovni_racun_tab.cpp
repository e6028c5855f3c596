#include "finance/bankovni_racun_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::finance {

BankovniRacunTab::BankovniRacunTab(QWidget* parent, SharedJson bankovni_racuni_data_in, std::function<void()> refresh_callback)
    : bankovni_racuni_data(std::move(bankovni_racuni_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString BankovniRacunTab::title() const { return i18n::prevod("bankovni_racun_tab"); }

void BankovniRacunTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_bankovni_racun();
}

void BankovniRacunTab::refresh_bankovni_racun() {}

}  // namespace vlx::finance
