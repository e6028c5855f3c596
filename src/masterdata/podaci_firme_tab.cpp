#include "masterdata/podaci_firme_tab.h"

#include <iostream>

#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "ui/notebook.h"
#include "ui/pending_page.h"

namespace vlx::masterdata {

namespace {

// The record stored when none is: Serbian, dinars, placeholders the user
// replaces on the company-data page.
Json default_company_record() {
    return Json{{"naziv", "Moja Firma d.o.o."}, {"adresa", "Adresa bb, Grad"}, {"pib", "000000000"},
                {"maticni", "00000000"}, {"email", ""}, {"telefon", ""}, {"website", ""},
                {"valuta", "RSD"}, {"jezik", "srpski"}};
}

// Loads the company record; stores and uses the default one when none is
// stored; on a failed read uses the default without storing it.
Json load_company_record() {
    const auto loaded = vlx::core::load_data_checked("podaci_firme.json");
    if (!loaded.ok) {
        std::cout << "Error učitavanju podataka firme: " << loaded.error << std::endl;
        return default_company_record();
    }
    if (!loaded.data.is_object() || loaded.data.empty()) {
        Json record = default_company_record();
        vlx::core::save_data(record, "podaci_firme.json");
        return record;
    }
    return loaded.data;
}

}  // namespace

PodaciFirmeTab::PodaciFirmeTab(QWidget* parent, SharedJson podaci_firme_data_in, std::function<void()> refresh_callback)
    : podaci_firme_data(std::move(podaci_firme_data_in)), parent_(parent), refresh_callback_(std::move(refresh_callback)) {
    company_record_ = load_company_record();
}

QString PodaciFirmeTab::title() const { return i18n::prevod("podaci_firme", "[OFFICE] Podaci Firme"); }

void PodaciFirmeTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = vlx::ui::add_pending_page(notebook, title(), vlx::ui::PageKind::scrollable);
    refresh_tab();
}

void PodaciFirmeTab::refresh_tab() { podaci_firme_data = make_shared_json(load_company_record()); }

}  // namespace vlx::masterdata
