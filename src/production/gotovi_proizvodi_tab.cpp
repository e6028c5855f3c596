#include "production/gotovi_proizvodi_tab.h"

#include "ui/notebook.h"

namespace vlx::production {

GotoviProizvodiTab::GotoviProizvodiTab(const vlx::ui::PageContext& context)
    : PendingPage(context, "gotovi_proizvodi", "", vlx::ui::PageKind::plain) {}

std::vector<vlx::ui::RefreshStep> GotoviProizvodiTab::refresh_steps() {
    return {
            {"refresh_gotovi_proizvodi", [this] { refresh_gotovi_proizvodi(); }},
            {"refresh_dropdowns", [this] { refresh_dropdowns(); }}};
}

void GotoviProizvodiTab::refresh_gotovi_proizvodi() {}
void GotoviProizvodiTab::refresh_dropdowns() {}

void GotoviProizvodiTab::on_created(vlx::ui::Notebook* notebook) {
    notebook->add_page_shown_reaction(page(), [this] {
        refresh_dropdowns();
        refresh_gotovi_proizvodi();
    });
}

}  // namespace vlx::production
