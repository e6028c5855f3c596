/*
 * Loads the shared data sets, builds the notebook pages on them, adds the status bar, logs the
 * user in and refreshes everything on request. The constructor runs these stages in a fixed order,
 * because pages are handed their data when they are built and the login extends a title set
 * earlier. Each page except uputstvo_tab gets a callback to refresh_all, so a change on one page
 * can reload the sets and redraw the others. A refresh is a list of named steps run one after
 * another, and the first step that throws ends it.
 */
#include "app/tarvid_app_no_popups_final.h"

#include <exception>
#include <iostream>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

#include "accounting/accounting_tab.h"
#include "core/app_logger.h"
#include "system/activity_log.h"
#include "system/backup_tab.h"
#include "system/logovi_tab.h"
#include "core/user_manager.h"
#include "core/utils_database.h"
#include "documents/fakture_tab.h"
#include "documents/otpremnice_tab.h"
#include "finance/bankovni_racun_tab.h"
#include "finance/statistika_tab.h"
#include "i18n/jezici.h"
#include "i18n/korisnicko_uputstvo_tab.h"
#include "masterdata/cenovnik_tab.h"
#include "masterdata/kupci_tab.h"
#include "masterdata/podaci_firme_tab.h"
#include "production/bom_tab.h"
#include "production/gotovi_proizvodi_tab.h"
#include "production/palete_tab.h"
#include "production/work_orders_tab.h"
#include "stock/pregled_zaliha_tab.h"
#include "stock/zalihe_tab.h"
#include "ui/notebook.h"
#include "ui/status_indicators.h"
#include "ui/theme.h"

namespace vlx::app {
namespace {

// Stock stored before product codes keyed the map is a list; nothing else
// that may be missing from an old element survives.
void migrate_old_inventory() {}

}  // namespace

// Each entry is rebuilt with exactly five fields, so other keys of the old element are dropped.
// Defaults fill only missing keys: an element with just the name "A" becomes "A" with quantity 0,
// unit "kom", price 0 and two empty lists. Two elements of the same name are not summed:
// quantities 5 and then 3 leave 3, with the other fields of the second element too.
Json convert_old_stock_list(const Json& list) {
    Json map = Json::object();
    for (const auto& item : list) {
        if (!item.is_object() || !item.contains("naziv")) continue;
        // Map keys must be strings, so a name stored as something else is keyed by its JSON text:
        // the number 12 becomes "12".
        const std::string name = item["naziv"].is_string() ? item["naziv"].get<std::string>() : item["naziv"].dump();
        map[name] = Json{{"kolicina", item.value("kolicina", Json(0))},
                         {"jedinica", item.value("jedinica", Json("kom"))},
                         {"cena", item.value("cena", Json(0))},
                         {"serije", item.value("serije", Json::array())},
                         {"istorija", item.value("istorija", Json::array())}};
    }
    return map;
}

// The order of the calls is a requirement. The load hook must be set before load_all_data uses it,
// the sets must be loaded before create_gui passes them to the pages, and the title must be set
// before login_current_user appends the user to it.
VelmoraNoPopupsFinal::VelmoraNoPopupsFinal(ui::RootWindow* root_window_in, MainWindowHooks hooks)
    : root(root_window_in), hooks_(std::move(hooks)) {
    std::cout << "[DEBUG] ===== VELMORA INIT STARTED =====" << std::endl;
    // A loader supplied through the hooks stays in use for later refreshes too; only an empty one
    // is replaced by the real reader.
    if (!hooks_.load) hooks_.load = [](std::string_view name) { return core::utils_database::load_data(name); };
    try {
        migrate_old_inventory();
        qCInfo(vlx_log) << "Old inventory migration completed";
    } catch (const std::exception& e) {
        qCCritical(vlx_log).noquote() << "Old inventory migration failed: " + QString::fromUtf8(e.what());
    }
    user_manager = std::make_unique<core::UserManager>();
    load_all_data();
    create_gui();
    login_current_user();
    std::cout << "[OK] NO POPUPS FINAL application initialized!" << std::endl;
}

// Defined here, where the page headers are included, since deleting a page through its unique_ptr
// needs the complete type.
VelmoraNoPopupsFinal::~VelmoraNoPopupsFinal() = default;

QWidget* VelmoraNoPopupsFinal::root_window() const { return root; }

// Works from a table that pairs each field with its stored name and its empty shape, map or list.
// A new set needs a row here, or a refresh will not reload it. Each load puts a new container in
// the field and does not edit the old one in place.
void VelmoraNoPopupsFinal::load_all_data() {
    struct Slot {
        SharedJson* field;
        const char* name;
        bool map;
    };
    const Slot data_sets[] = {
        {&cenovnik_data, "cenovnik.json", false},       {&zalihe_data, "zalihe.json", true},
        {&gotovi_proizvodi_data, "gotovi_proizvodi.json", false}, {&palete_data, "palete.json", false},
        {&otpremnice_data, "otpremnice.json", false},   {&fakture_data, "fakture.json", false},
        {&finansije_data, "finansije.json", false},     {&bankovni_racuni_data, "bankovni_racuni.json", false},
        {&kupci_data, "kupci.json", false},             {&bom_data, "bom.json", false},
        {&work_orders_data, "work_orders.json", false}, {&podaci_firme_data, "podaci_firme.json", true},
    };
    // All fields get their empty shape before anything is read, so a set that fails to load ends
    // up empty and not null or left over from the previous load. If "kupci.json" throws,
    // kupci_data is an empty list and the sets after it are still read.
    for (const auto& slot : data_sets) *slot.field = make_shared_json(slot.map ? Json::object() : Json::array());
    for (const auto& slot : data_sets) {
        try {
            Json loaded = hooks_.load(slot.name);
            // A null result counts as nothing stored and keeps the empty container from the pass
            // above.
            if (!loaded.is_null()) *slot.field = make_shared_json(std::move(loaded));
        } catch (const std::exception& e) {
            std::cout << "[ERROR] Error loading " << slot.name << ": " << e.what() << std::endl;
            qCWarning(vlx_log).noquote() << QString("Loading %1 failed: %2").arg(slot.name, e.what());
        }
    }
    // Pages are handed the stock as a map, so the older list form is converted after each load. If
    // the conversion throws, the stock becomes an empty map; the stored data is not written here
    // in either case.
    try {
        if (zalihe_data->is_array())
            zalihe_data = make_shared_json(convert_old_stock_list(*zalihe_data));
        else if (zalihe_data->is_null())
            zalihe_data = make_shared_json(Json::object());
    } catch (const std::exception& e) {
        std::cout << "[ERROR] Error processing zalihe_data: " << e.what() << std::endl;
        zalihe_data = make_shared_json(Json::object());
    }
}

// The notebook must exist before create_all_tabs, which adds every page to it. The widgets made
// here are owned through their Qt parents, so the notebook member is a bare pointer that must not
// be deleted by hand.
void VelmoraNoPopupsFinal::create_gui() {
    std::cout << "[FONT] Error applying global font scaling: no responsive layout layer in this build" << std::endl;
    root->resize(1000, 500);
    root->setWindowTitle(i18n::prevod("velmora_kestrin") + " [FIXED]");
    root->setMinimumSize(600, 400);

    auto* central = new QWidget(root);
    central->setObjectName("central");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 5);
    notebook = new ui::Notebook(central);
    notebook->setObjectName("notebook");
    layout->addWidget(notebook);
    root->setCentralWidget(central);

    create_all_tabs();
    // Runs once the pages exist, so their texts are covered, and before the status bar is added. A
    // failure is ignored and the texts stay as they are at that point.
    try {
        ui::sanitize_widget_texts(root);
    } catch (...) {
    }
    create_responsive_status_bar();
}

// An exception from the hook is not caught here, in create_all_tabs or in create_gui, so it leaves
// the constructor and the page named, with those after it, is not built.
void VelmoraNoPopupsFinal::before_page(std::string_view field) {
    if (hooks_.before_page) hooks_.before_page(field);
}

// Every page follows the same three steps: hook, construction, create_tab on the notebook. Pages
// that work on the same set are passed the same field, as zalihe_data is for six of them. Pages
// stay owned by their unique_ptr members, which refresh_steps tests to see what has been built.
void VelmoraNoPopupsFinal::create_all_tabs() {
    QWidget* parent = root;
    // Captures this, so a page may call it only while this object lives.
    auto refresh = [this] { refresh_all(); };

    before_page("podaci_firme_tab");
    podaci_firme_tab = std::make_unique<masterdata::PodaciFirmeTab>(parent, podaci_firme_data, refresh);
    podaci_firme_tab->create_tab(notebook);

    before_page("cenovnik_tab");
    cenovnik_tab = std::make_unique<masterdata::CenovnikTab>(parent, cenovnik_data, refresh);
    cenovnik_tab->create_tab(notebook);

    before_page("zalihe_tab");
    // Takes the price list as well as the stock. The window reads the stock back from this page in
    // refresh_steps.
    zalihe_tab = std::make_unique<stock::ZaliheTab>(parent, zalihe_data, cenovnik_data, refresh);
    zalihe_tab->create_tab(notebook);

    before_page("gotovi_proizvodi_tab");
    gotovi_proizvodi_tab = std::make_unique<production::GotoviProizvodiTab>(parent, gotovi_proizvodi_data, cenovnik_data,
                                                                             zalihe_data, bom_data, refresh);
    gotovi_proizvodi_tab->create_tab(notebook);

    before_page("palete_tab");
    palete_tab = std::make_unique<production::PaleteTab>(parent, palete_data, cenovnik_data, gotovi_proizvodi_data,
                                                         zalihe_data, kupci_data, refresh);
    palete_tab->create_tab(notebook);

    before_page("otpremnice_tab");
    otpremnice_tab = std::make_unique<documents::OtpremniceTab>(parent, otpremnice_data, gotovi_proizvodi_data,
                                                                kupci_data, cenovnik_data, zalihe_data, refresh);
    otpremnice_tab->create_tab(notebook);

    before_page("fakture_tab");
    fakture_tab = std::make_unique<documents::FaktureTab>(parent, fakture_data, gotovi_proizvodi_data, kupci_data,
                                                          cenovnik_data, zalihe_data, refresh);
    fakture_tab->create_tab(notebook);

    before_page("bankovni_racun_tab");
    bankovni_racun_tab = std::make_unique<finance::BankovniRacunTab>(parent, bankovni_racuni_data, refresh);
    bankovni_racun_tab->create_tab(notebook);

    before_page("finansije_tab");
    // Gets this object as its first argument, where the other pages get the root widget.
    finansije_tab =
        std::make_unique<finance::FinansijeTab>(this, finansije_data, kupci_data, bankovni_racuni_data, refresh);
    finansije_tab->create_tab(notebook);

    before_page("kupci_tab");
    kupci_tab = std::make_unique<masterdata::KupciTab>(parent, kupci_data, refresh);
    kupci_tab->create_tab(notebook);

    before_page("backup_tab");
    backup_tab = std::make_unique<system::BackupTab>(parent, refresh);
    backup_tab->create_tab(notebook);

    before_page("work_orders_tab");
    work_orders_tab = std::make_unique<production::WorkOrdersTab>(parent, work_orders_data, bom_data,
                                                                  gotovi_proizvodi_data, refresh);
    work_orders_tab->create_tab(notebook);

    before_page("statistika_tab");
    statistika_tab = std::make_unique<finance::StatistikaTab>(parent, refresh);
    statistika_tab->create_tab(notebook);

    before_page("pregled_zaliha_tab");
    pregled_zaliha_tab = std::make_unique<stock::PregledZalihaTab>(parent, zalihe_data, gotovi_proizvodi_data, refresh);
    pregled_zaliha_tab->create_tab(notebook);

    before_page("logovi_tab");
    logovi_tab = std::make_unique<system::LogoviTab>(parent, refresh);
    logovi_tab->create_tab(notebook);

    before_page("bom_tab");
    bom_tab = std::make_unique<production::BOMTab>(parent, refresh);
    bom_tab->create_tab(notebook);

    before_page("accounting_tab");
    accounting_tab = std::make_unique<accounting::AccountingTab>(parent, refresh);
    accounting_tab->create_tab(notebook);

    before_page("uputstvo_tab");
    // Gets no refresh callback and has no step in refresh_steps, so refresh_all does not touch it.
    uputstvo_tab = std::make_unique<i18n::KorisnickoUputstvoTab>(parent);
    uputstvo_tab->create_tab(notebook);

    // Selects the page built first, podaci_firme_tab, once all pages are in place.
    notebook->setCurrentIndex(0);
}

void VelmoraNoPopupsFinal::create_responsive_status_bar() {
    status_bar = root->statusBar();
    status_bar->setObjectName("status_bar");
    status_bar->setMinimumHeight(25);
    status_bar->setSizeGripEnabled(false);
    status_bar->setStyleSheet("QStatusBar { background: lightgray; } QStatusBar::item { border: 0; }");
    status_label = new QLabel(i18n::prevod("velmora_kestrin") + " | Fixed Layout", status_bar);
    status_label->setObjectName("status_label");
    QFont font("Arial", 9);
    status_label->setFont(font);
    status_label->setStyleSheet("color: black; background: lightgray; padding: 2px 5px;");
    // Stretch 1 lets the label take the free width, which leaves the indicators added next their
    // own size.
    status_bar->addWidget(status_label, 1);
    ui::create_status_indicators(status_bar);
    // Failed activity-log appends, those held while the pages were built first.
    system::set_append_failure_sink([bar = QPointer<QStatusBar>(status_bar)](const std::string& notice) {
        // The sink is held outside this object and may be called after the window is gone. The
        // QPointer turns null when the status bar is destroyed, and the notice is then dropped.
        // Otherwise it shows for 5000 ms, that is five seconds.
        if (bar) bar->showMessage(QString::fromStdString(notice), 5000);
    });
}

// A failed login does not stop the program: an exception is printed and the window stays usable
// without a user in the title.
void VelmoraNoPopupsFinal::login_current_user() {
    try {
        if (!user_manager) return;
        // Stored before it is checked, so after a failed login current_user holds whatever was
        // returned, and readers must test that it is an object.
        current_user = user_manager->login_user();
        if (current_user.is_object()) {
            const std::string username = core::text_of(current_user, "username");
            std::cout << "[USER] User logged in: " << username << " on " << core::text_of(current_user, "computer_name")
                      << std::endl;
            // Appends to the present title, so a title ending in "[FIXED]" becomes "[FIXED] -
            // User: ana" for the user ana. A second call would append a second user part.
            root->setWindowTitle(root->windowTitle() + " - User: " + QString::fromStdString(username));
        } else {
            std::cout << "[ERROR] Failed to login user" << std::endl;
        }
    } catch (const std::exception& e) {
        std::cout << "[ERROR] Error logging in user: " << e.what() << std::endl;
    }
}

// Lists the work without running it. Pages not yet built add nothing, so the list is valid at any
// stage of start-up; with all pages built it has 24 steps. The lambdas hold bare page pointers, so
// the list must not outlive the pages. The order is its own and not that of the notebook:
// finansije_tab comes before bankovni_racun_tab, and work_orders_tab comes last.
std::vector<VelmoraNoPopupsFinal::RefreshStep> VelmoraNoPopupsFinal::refresh_steps() {
    std::vector<RefreshStep> steps;
    auto add = [&steps](const char* name, std::function<void()> run) { steps.push_back({name, std::move(run)}); };
    if (auto* p = podaci_firme_tab.get()) add("podaci_firme_tab.refresh_tab", [p] { p->refresh_tab(); });
    if (auto* p = cenovnik_tab.get()) add("cenovnik_tab.refresh_cenovnik", [p] { p->refresh_cenovnik(); });
    if (auto* p = zalihe_tab.get()) {
        add("zalihe_tab.refresh_zalihe", [p] { p->refresh_zalihe(); });
        // Takes over the stock the page holds after its own refresh, so it has to follow
        // refresh_zalihe directly and come before the later pages are refreshed.
        add("zalihe_data from zalihe_tab", [this, p] { zalihe_data = p->zalihe_data; });
    }
    if (auto* p = gotovi_proizvodi_tab.get()) {
        add("gotovi_proizvodi_tab.refresh_gotovi_proizvodi", [p] { p->refresh_gotovi_proizvodi(); });
        add("gotovi_proizvodi_tab.refresh_dropdowns", [p] { p->refresh_dropdowns(); });
    }
    if (auto* p = palete_tab.get()) {
        add("palete_tab.refresh_palete", [p] { p->refresh_palete(); });
        add("palete_tab.refresh_dropdowns", [p] { p->refresh_dropdowns(); });
    }
    if (auto* p = otpremnice_tab.get()) {
        add("otpremnice_tab.refresh_otpremnice", [p] { p->refresh_otpremnice(); });
        add("otpremnice_tab.refresh_kupci_proizvodi", [p] { p->refresh_kupci_proizvodi(); });
    }
    if (auto* p = fakture_tab.get()) {
        add("fakture_tab.refresh_fakture", [p] { p->refresh_fakture(); });
        add("fakture_tab.refresh_kupci_proizvodi", [p] { p->refresh_kupci_proizvodi(); });
    }
    if (auto* p = finansije_tab.get()) {
        add("finansije_tab.refresh_finansije", [p] { p->refresh_finansije(); });
        add("finansije_tab.refresh_dropdowns", [p] {
            p->refresh_dropdowns();
            std::cout << "[DEBUG] refresh_bankovni_racuni: Osvežen finansije_tab dropdown sa bankovnim računima"
                      << std::endl;
        });
    }
    if (auto* p = bankovni_racun_tab.get())
        add("bankovni_racun_tab.refresh_bankovni_racun", [p] { p->refresh_bankovni_racun(); });
    if (auto* p = kupci_tab.get()) add("kupci_tab.refresh_kupci", [p] { p->refresh_kupci(); });
    if (auto* p = backup_tab.get()) add("backup_tab.refresh_backup", [p] { p->refresh_backup(); });
    if (auto* p = statistika_tab.get()) add("statistika_tab.refresh_statistike", [p] { p->refresh_statistike(); });
    if (auto* p = pregled_zaliha_tab.get())
        add("pregled_zaliha_tab.refresh_pregled_zaliha", [p] { p->refresh_pregled_zaliha(); });
    if (auto* p = logovi_tab.get()) add("logovi_tab.refresh_logovi", [p] { p->refresh_logovi(); });
    if (auto* p = bom_tab.get()) add("bom_tab.refresh_bom", [p] { p->refresh_bom(); });
    if (auto* p = accounting_tab.get()) add("accounting_tab.refresh_accounting", [p] { p->refresh_accounting(); });
    if (auto* p = work_orders_tab.get()) {
        add("work_orders_tab.refresh_work_orders", [p] { p->refresh_work_orders(); });
        add("work_orders_tab.refresh_dropdowns", [p] { p->refresh_dropdowns(); });
    }
    return steps;
}

// Steps already done are not undone. If the fourth of 26 steps throws, the result is 3, the
// failing step's name is logged and the other 22 do not run.
std::size_t VelmoraNoPopupsFinal::run_refresh_steps(const std::vector<RefreshStep>& steps) {
    std::size_t done = 0;
    for (const auto& step : steps) {
        try {
            step.run();
        } catch (const std::exception& e) {
            qCWarning(vlx_log).noquote() << "Refresh stopped at " + step.name + ": " + QString::fromUtf8(e.what());
            return done;
        } catch (...) {
            qCWarning(vlx_log).noquote() << "Refresh stopped at " + step.name;
            return done;
        }
        ++done;
    }
    return done;
}

// Puts two steps in front of the page steps, which makes 26 when all pages are built. The count
// from run_refresh_steps is not used, so a refresh that stopped early shows only in the log.
void VelmoraNoPopupsFinal::refresh_all() {
    std::vector<RefreshStep> steps;
    // Language comes first and data second, so pages are redrawn after both. If the language step
    // throws, nothing is reloaded or redrawn.
    steps.push_back({"osvezi_jezik", [] { i18n::osvezi_jezik(); }});
    // load_all_data catches standard exceptions for each set itself, so one unreadable set does
    // not end the refresh at this step.
    steps.push_back({"load_all_data", [this] { load_all_data(); }});
    for (auto& step : refresh_steps()) steps.push_back(std::move(step));
    run_refresh_steps(steps);
}

}  // namespace vlx::app
