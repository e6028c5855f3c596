#include "production/gotovi_proizvodi_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::production {

GotoviProizvodiTab::GotoviProizvodiTab(QWidget* parent, SharedJson gotovi_proizvodi_data_in, SharedJson cenovnik_data_in, SharedJson zalihe_data_in, SharedJson bom_data_in, std::function<void()> refresh_callback)
    : gotovi_proizvodi_data(std::move(gotovi_proizvodi_data_in)), cenovnik_data(std::move(cenovnik_data_in)), zalihe_data(std::move(zalihe_data_in)), bom_data(std::move(bom_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString GotoviProizvodiTab::title() const { return i18n::prevod("gotovi_proizvodi"); }

void GotoviProizvodiTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_gotovi_proizvodi();
    refresh_dropdowns();
    notebook->add_tab_change_reaction([this, notebook](int) {
        if (notebook->selected_title() != i18n::prevod("gotovi_proizvodi")) return;
        refresh_dropdowns();
        refresh_gotovi_proizvodi();
    });
}

void GotoviProizvodiTab::refresh_gotovi_proizvodi() {}

void GotoviProizvodiTab::refresh_dropdowns() {}

}  // namespace vlx::production
