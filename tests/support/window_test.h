// Tests of the whole window: the program started offscreen without its event
// loop, the window handed to a check once it is ready, and every page that
// may ask or warn made to ask a test's dialogs instead.
#pragma once

#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "accounting/accounting_tab.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "documents/fakture_tab.h"
#include "documents/otpremnice_tab.h"
#include "finance/bankovni_racun_tab.h"
#include "finance/finansije_tab.h"
#include "finance/statistika_tab.h"
#include "masterdata/cenovnik_tab.h"
#include "masterdata/kupci_tab.h"
#include "production/bom_tab.h"
#include "production/gotovi_proizvodi_tab.h"
#include "production/palete_tab.h"
#include "production/work_orders_tab.h"
#include "stock/pregled_zaliha_tab.h"
#include "stock/zalihe_tab.h"
#include "support/workdir.h"

namespace vlx::test {

class WindowTest : public WorkdirTest {
protected:
    // Starts the program without its event loop and hands the window to `check`.
    int start(std::function<void(app::MainWindow&)> check, app::MainWindowHooks hooks = {}) {
        app::StartupOptions options;
        options.run_event_loop = false;
        options.hooks = std::move(hooks);
        options.on_ready = std::move(check);
        return app::run_velmora(*qApp, options);
    }
};

template <class Page>
void answer_on(app::MainWindow& w, std::string_view field, ui::Dialogs* dialogs) {
    auto* page = dynamic_cast<Page*>(w.page(field));
    ASSERT_NE(page, nullptr) << field;
    page->set_dialogs(dialogs);
}

// Every page that may ask or warn once shown asks `dialogs` instead.
inline void answer_on_every_page(app::MainWindow& w, ui::Dialogs* dialogs) {
    answer_on<masterdata::CenovnikTab>(w, "cenovnik_tab", dialogs);
    answer_on<stock::ZaliheTab>(w, "zalihe_tab", dialogs);
    answer_on<production::GotoviProizvodiTab>(w, "gotovi_proizvodi_tab", dialogs);
    answer_on<production::PaleteTab>(w, "palete_tab", dialogs);
    answer_on<documents::OtpremniceTab>(w, "otpremnice_tab", dialogs);
    answer_on<documents::FaktureTab>(w, "fakture_tab", dialogs);
    answer_on<finance::FinansijeTab>(w, "finansije_tab", dialogs);
    answer_on<finance::BankovniRacunTab>(w, "bankovni_racun_tab", dialogs);
    answer_on<masterdata::KupciTab>(w, "kupci_tab", dialogs);
    answer_on<production::WorkOrdersTab>(w, "work_orders_tab", dialogs);
    answer_on<finance::StatistikaTab>(w, "statistika_tab", dialogs);
    answer_on<stock::PregledZalihaTab>(w, "pregled_zaliha_tab", dialogs);
    answer_on<production::BOMTab>(w, "bom_tab", dialogs);
    answer_on<accounting::AccountingTab>(w, "accounting_tab", dialogs);
}

}  // namespace vlx::test
