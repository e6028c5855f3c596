#include "production/bom_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::production {

BOMTab::BOMTab(QWidget* parent, std::function<void()> refresh_callback)
    : parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString BOMTab::title() const { return i18n::prevod("bom"); }

void BOMTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_bom();
    notebook->add_tab_change_reaction([this, notebook](int) {
        if (notebook->currentWidget() != page_) return;
        refresh_bom();
    });
}

void BOMTab::refresh_bom() {}

}  // namespace vlx::production
