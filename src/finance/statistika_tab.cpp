#include "finance/statistika_tab.h"

#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::finance {

StatistikaTab::StatistikaTab(QWidget* parent, std::function<void()> refresh_callback)
    : parent_(parent), refresh_callback_(std::move(refresh_callback)) {
}

QString StatistikaTab::title() const { return i18n::prevod("statistika"); }

void StatistikaTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::plain);
    refresh_statistike();
}

void StatistikaTab::refresh_statistike() {}

}  // namespace vlx::finance
