#include "app/main_window.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QVBoxLayout>

#include "accounting/accounting_data.h"
#include "accounting/accounting_tab.h"
#include "core/app_logger.h"
#include "core/user_manager.h"
#include "core/utils_database.h"
#include "documents/fakture_tab.h"
#include "documents/otpremnice_tab.h"
#include "documents/paletna_etiketa.h"
#include "finance/bankovni_racun_tab.h"
#include "finance/finansije_tab.h"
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
#include "system/activity_log.h"
#include "system/backup_tab.h"
#include "system/logovi_tab.h"
#include "ui/notebook.h"
#include "ui/responsive_utils.h"
#include "ui/shown_windows.h"
#include "ui/status_indicators.h"
#include "ui/theme.h"

namespace vlx::app {
namespace {

using core::DataSetId;

// The scale of a refresh that tells its progress, and where its reading of
// the sets ends on it: the pages in view draw from what is held.
constexpr std::size_t REFRESH_UNITS = 1000;
constexpr std::size_t READ_SHARE = 800;

// Stock stored before product codes keyed the map is a list; nothing else
// that may be missing from an old element survives.
void migrate_old_inventory() {}

template <class T>
std::unique_ptr<ui::Page> make(const ui::PageContext& context) {
    return std::make_unique<T>(context);
}

// The pages in notebook order, each with its place in the refresh protocol
// (0: not refreshed) and the held sets it draws from: a refresh runs its
// steps only when one of them was replaced since it last drew. The company
// record counts for every page (language and currency); a page of no sets
// is refreshed every time it is in view, else when it is next shown: it
// shows what no held set holds (files, the activity log), or it is a form
// whose refresh puts back what is stored.
// A page out of view draws what moved when it is shown: the window runs its
// steps then, unless the page redraws itself whenever it is shown
// (`redraws_when_shown`). A new page is one line here.
struct PageRow {
    std::string_view field;
    int refresh_position;
    std::unique_ptr<ui::Page> (*make)(const ui::PageContext&);
    std::vector<DataSetId> shows;
    bool redraws_when_shown = false;
    // The page puts its own content in and out of its frame (the accounting
    // page, locked and unlocked), so the window leaves its scrolling to it.
    bool scrolls_itself = false;
};

using D = DataSetId;
const std::vector<DataSetId> EVERY_SET(core::BUSINESS_SETS.begin(), core::BUSINESS_SETS.end());
const std::vector<DataSetId> ACCOUNTING_SHOWN = [] {
    std::vector<DataSetId> ids;
    for (const DataSetId id : accounting::ACCOUNTING_SETS)
        if (id != DataSetId::accounting_mapping) ids.push_back(id);
    return ids;
}();
const PageRow PAGE_TABLE[] = {
    {"podaci_firme_tab", 1, make<masterdata::PodaciFirmeTab>, {}},  // a form: shows the stored record again,
    {"cenovnik_tab", 2, make<masterdata::CenovnikTab>, {D::cenovnik, D::gotovi_proizvodi}},
    {"zalihe_tab", 3, make<stock::ZaliheTab>, {D::zalihe, D::cenovnik, D::otpremnice}},
    {"gotovi_proizvodi_tab", 4, make<production::GotoviProizvodiTab>,
     {D::gotovi_proizvodi, D::cenovnik, D::bom, D::zalihe, D::otpremnice, D::work_orders},
     true},
    {"palete_tab", 5,
     [](const ui::PageContext& c) -> std::unique_ptr<ui::Page> {
         auto page = std::make_unique<production::PaleteTab>(c);
         page->set_label_printer(&documents::print_pallet_label);
         return page;
     },
     {D::palete, D::kupci, D::zalihe, D::gotovi_proizvodi, D::cenovnik}},
    {"otpremnice_tab", 6, make<documents::OtpremniceTab>,
     {D::otpremnice, D::kupci, D::cenovnik, D::gotovi_proizvodi, D::zalihe},
     true},
    {"fakture_tab", 7, make<documents::FaktureTab>, {D::fakture, D::kupci, D::cenovnik, D::gotovi_proizvodi}, true},
    {"bankovni_racun_tab", 9, make<finance::BankovniRacunTab>, {D::bankovni_racuni}},
    {"finansije_tab", 8, make<finance::FinansijeTab>,
     {D::finansije, D::bankovni_racuni, D::kupci, D::cenovnik, D::gotovi_proizvodi}},
    {"kupci_tab", 10, make<masterdata::KupciTab>, {D::kupci}},
    {"backup_tab", 11,
     [](const ui::PageContext& c) -> std::unique_ptr<ui::Page> {
         auto page = std::make_unique<system::BackupTab>(c.root, c.data_replaced);
         page->set_reporting_refresh(c.data_replaced_reporting);
         return page;
     },
     {}},
    {"work_orders_tab", 17, make<production::WorkOrdersTab>,
     {D::work_orders, D::bom, D::cenovnik, D::gotovi_proizvodi, D::zalihe}},
    {"statistika_tab", 12, make<finance::StatistikaTab>, EVERY_SET},
    {"pregled_zaliha_tab", 13, make<stock::PregledZalihaTab>, {D::zalihe, D::cenovnik, D::gotovi_proizvodi}},
    {"logovi_tab", 14,
     [](const ui::PageContext& c) -> std::unique_ptr<ui::Page> {
         return std::make_unique<system::LogoviTab>(c);
     },
     {}},
    {"bom_tab", 15, make<production::BOMTab>, {D::bom, D::cenovnik, D::gotovi_proizvodi}, true},
    {"accounting_tab", 16, make<accounting::AccountingTab>, ACCOUNTING_SHOWN, false, true},
    {"uputstvo_tab", 0,
     [](const ui::PageContext& c) -> std::unique_ptr<ui::Page> {
         return std::make_unique<i18n::KorisnickoUputstvoTab>(c.root);
     },
     {}},
};

// The window's owner of the sets reads through the store's marked reads;
// in database mode the older layer's own connection set-up runs once first
// (it puts a local file in write-ahead logging).
std::unique_ptr<core::SetsOwner> make_sets() {
    if (core::utils_database::USE_DATABASE() && core::utils_database::is_database_migrated())
        core::utils_database::get_database_connection();
    return std::make_unique<core::SetsOwner>();
}

}  // namespace

Json convert_old_stock_list(const Json& list) {
    Json map = Json::object();
    for (const auto& item : list) {
        if (!item.is_object() || !item.contains("naziv")) continue;
        const std::string name = item["naziv"].is_string() ? item["naziv"].get<std::string>() : item["naziv"].dump();
        map[name] = Json{{"kolicina", item.value("kolicina", Json(0))},
                         {"jedinica", item.value("jedinica", Json("kom"))},
                         {"cena", item.value("cena", Json(0))},
                         {"serije", item.value("serije", Json::array())},
                         {"istorija", item.value("istorija", Json::array())}};
    }
    return map;
}

std::optional<Json> stock_in_current_shape(const Json& stock) {
    try {
        if (stock.is_array()) return convert_old_stock_list(stock);
        if (!stock.is_object()) return Json::object();
    } catch (const std::exception& e) {
        std::cout << "[ERROR] Error processing zalihe_data: " << e.what() << std::endl;
        return Json::object();
    }
    return std::nullopt;
}

MainWindow::MainWindow(ui::RootWindow* root_window_in, MainWindowHooks hooks)
    : root(root_window_in), hooks_(std::move(hooks)) {
    std::cout << "[DEBUG] ===== VELMORA INIT STARTED =====" << std::endl;
    try {
        migrate_old_inventory();
        qCInfo(vlx_log) << "Old inventory migration completed";
    } catch (const std::exception& e) {
        qCCritical(vlx_log).noquote() << "Old inventory migration failed: " + QString::fromUtf8(e.what());
    }
    user_manager = std::make_unique<core::UserManager>();
    sets_ = make_sets();
    load_all_data();
    // From here the texts and the currency follow the company record the
    // window holds, not a read of the store of their own; after a read of it
    // failed, the record read last (the window stays in its language).
    i18n::set_company_record_source([sets = sets_.get()] { return sets->last_good(DataSetId::podaci_firme); });
    create_gui();
    login_current_user();
    std::cout << "[OK] NO POPUPS FINAL application initialized!" << std::endl;
}

MainWindow::~MainWindow() { i18n::set_company_record_source({}); }

void MainWindow::load_all_data(const core::Progress& progress) {
    if (core::version_of(*sets_, DataSetId::cenovnik) == 0) {
        // What the page shown first draws is read now; the other business
        // sets come in while the pages are built, in the order the pages
        // need them. The books are read when their page is first shown.
        std::vector<DataSetId> now{DataSetId::podaci_firme}, later;
        const auto listed = [&](DataSetId id) {
            return std::find(now.begin(), now.end(), id) != now.end() ||
                   std::find(later.begin(), later.end(), id) != later.end();
        };
        const auto business = [](DataSetId id) {
            return std::find(core::BUSINESS_SETS.begin(), core::BUSINESS_SETS.end(), id) != core::BUSINESS_SETS.end();
        };
        for (const DataSetId id : PAGE_TABLE[0].shows)
            if (business(id) && !listed(id)) now.push_back(id);
        for (const PageRow& row : PAGE_TABLE)
            for (const DataSetId id : row.shows)
                if (business(id) && !listed(id)) later.push_back(id);
        for (const DataSetId id : core::BUSINESS_SETS)
            if (!listed(id)) later.push_back(id);
        sets_->load(now);
        sets_->load_in_background(later, [](DataSetId id, const Json& read) -> std::optional<Json> {
            if (id != DataSetId::zalihe) return std::nullopt;
            return stock_in_current_shape(read);
        });
        return;
    }
    if (progress)
        sets_->reload_changed(progress);
    else
        sets_->reload_changed();
    hold_stock_in_current_shape();
}

std::size_t MainWindow::read_fresh(const std::vector<DataSetId>& ids, const core::Progress& progress) {
    const std::size_t read = sets_->load_changed(ids, progress);
    if (std::find(ids.begin(), ids.end(), DataSetId::zalihe) != ids.end()) hold_stock_in_current_shape();
    return read;
}

void MainWindow::hold_stock_in_current_shape() {
    if (auto shaped = stock_in_current_shape(sets_->get(DataSetId::zalihe)))
        sets_->replace(DataSetId::zalihe, std::move(*shaped));
}

void MainWindow::create_gui() {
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
    try {
        ui::sanitize_widget_texts(root);
    } catch (...) {
    }
    // Windows and dialogs built from now on are cleaned when first shown.
    ui::prepare_windows_when_shown(root);
    create_responsive_status_bar();
}

ui::PageContext MainWindow::page_context() {
    ui::PageContext context;
    context.root = root;
    context.sets = sets_.get();
    context.fresh = core::FreshSets(
            [this](const std::vector<DataSetId>& ids, const core::Progress& progress) {
                return read_fresh(ids, progress);
            },
            [this](DataSetId id) { return sets_->load_changed_rows(id); });
    context.refresh_all = [this] { refresh_all(); };
    context.data_replaced_reporting = [this](const core::Progress& progress) { data_replaced(progress); };
    context.refresh_page = [this](std::string_view field) { refresh_page(field); };
    context.data_replaced = [this] { data_replaced(); };
    context.build_when_shown = true;
    return context;
}

void MainWindow::create_all_tabs() {
    const ui::PageContext context = page_context();
    for (const PageRow& row : PAGE_TABLE) {
        if (hooks_.before_page) hooks_.before_page(row.field);
        pages_.push_back({row.field, row.refresh_position, row.make(context), std::nullopt, row.redraws_when_shown});
        BuiltPage& built = pages_.back();
        built.page->create_tab(notebook);
        // A page wider or taller than the window scrolls, never squeezes.
        if (!row.scrolls_itself) ui::scroll_page_content(built.page->page());
        if (!row.shows.empty()) {
            // What the first fill drew from.
            std::vector<DataSetId> shows = row.shows;
            if (std::find(shows.begin(), shows.end(), DataSetId::podaci_firme) == shows.end())
                shows.push_back(DataSetId::podaci_firme);
            built.drawn.emplace(std::move(shows));
            built.drawn->moved(*sets_);
        }
    }
    notebook->setCurrentIndex(0);
    // After the pages' own reactions to being shown (the notebook's, made first).
    connect(notebook, &QTabWidget::currentChanged, this, [this](int) { draw_shown_page(); });
}

ui::Page* MainWindow::page(std::string_view field) const {
    for (const auto& built : pages_)
        if (built.field == field) return built.page.get();
    return nullptr;
}

void MainWindow::refresh_page(std::string_view field) {
    // In view the page draws what moved now; out of view, when it is shown.
    for (auto& built : pages_)
        if (built.field == field) {
            run_refresh_steps(page_steps(built, true));
            return;
        }
}

void MainWindow::create_responsive_status_bar() {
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
    status_bar->addWidget(status_label, 1);
    ui::create_status_indicators(status_bar);
    // Failed activity-log appends, those held while the pages were built first.
    system::set_append_failure_sink([bar = QPointer<QStatusBar>(status_bar)](const std::string& notice) {
        if (bar) bar->showMessage(QString::fromStdString(notice), 5000);
    });
}

void MainWindow::login_current_user() {
    try {
        if (!user_manager) return;
        current_user = user_manager->login_user();
        if (current_user.is_object()) {
            const std::string username = core::text_of(current_user, "username");
            std::cout << "[USER] User logged in: " << username << " on " << core::text_of(current_user, "computer_name")
                      << std::endl;
            root->setWindowTitle(root->windowTitle() + " - User: " + QString::fromStdString(username));
        } else {
            std::cout << "[ERROR] Failed to login user" << std::endl;
        }
    } catch (const std::exception& e) {
        std::cout << "[ERROR] Error logging in user: " << e.what() << std::endl;
    }
}

std::vector<MainWindow::BuiltPage*> MainWindow::refresh_order() {
    std::vector<BuiltPage*> order;
    for (auto& built : pages_)
        if (built.refresh_position > 0) order.push_back(&built);
    std::stable_sort(order.begin(), order.end(),
                     [](const BuiltPage* a, const BuiltPage* b) { return a->refresh_position < b->refresh_position; });
    return order;
}

QString MainWindow::step_prefix(const BuiltPage& built) {
    return QString::fromUtf8(built.field.data(), static_cast<qsizetype>(built.field.size())) + ".";
}

std::vector<ui::RefreshStep> MainWindow::refresh_steps() {
    std::vector<ui::RefreshStep> steps;
    for (const BuiltPage* built : refresh_order()) {
        const QString prefix = step_prefix(*built);
        for (auto& step : built->page->refresh_steps()) steps.push_back({prefix + step.name, std::move(step.run)});
    }
    return steps;
}

std::vector<ui::RefreshStep> MainWindow::due_refresh_steps() {
    std::vector<ui::RefreshStep> steps;
    for (BuiltPage* built : refresh_order())
        for (auto& step : page_steps(*built, true)) steps.push_back(std::move(step));
    return steps;
}

bool MainWindow::in_view(const BuiltPage& built) const {
    return notebook && built.page->page() && notebook->currentWidget() == built.page->page();
}

std::vector<ui::RefreshStep> MainWindow::page_steps(BuiltPage& built_page, bool wait_out_of_view) {
    BuiltPage* built = &built_page;
    std::vector<ui::RefreshStep> steps;
    const QString prefix = step_prefix(*built);
    // Decided when the page's turn comes, after the changed sets were read.
    auto due = std::make_shared<bool>(false);
    bool first = true;
    for (auto& step : built->page->refresh_steps()) {
        QString name = prefix + step.name;
        steps.push_back({name, [this, built, due, first, wait_out_of_view, name, run = std::move(step.run)] {
                             if (first && !built->drawn) {
                                 // What no held set holds: drawn when the page is in view.
                                 built->stale = wait_out_of_view && !in_view(*built);
                                 *due = !built->stale;
                             } else if (first) {
                                 *due = built->drawn->moved(*sets_);
                                 // A page out of view draws what moved when it is shown.
                                 if (*due && wait_out_of_view && !in_view(*built)) {
                                     built->drawn->forget();
                                     *due = false;
                                 }
                             }
                             if (!*due) return;
                             try {
                                 run();
                             } catch (...) {
                                 if (built->drawn) built->drawn->forget();  // not drawn: due next time
                                 throw;
                             }
                             refreshed_.push_back(name);
                         }});
        first = false;
    }
    return steps;
}

void MainWindow::draw_shown_page() {
    for (auto& built : pages_) {
        if (built.refresh_position == 0 || !in_view(built)) continue;
        if (!built.drawn && !built.stale) return;
        if (built.redraws_when_shown) {
            built.drawn->moved(*sets_);  // its own reaction to being shown drew it
            return;
        }
        const i18n::CurrencyScope currency(sets_->last_good(DataSetId::podaci_firme));
        run_refresh_steps(page_steps(built, false));
        return;
    }
}

std::size_t MainWindow::run_refresh_steps(const std::vector<ui::RefreshStep>& steps) {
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

void MainWindow::data_replaced(const core::Progress& progress) {
    for (auto& built : pages_) built.page->data_replaced();
    refresh_all(progress);
}

void MainWindow::refresh_all(const core::Progress& progress) {
    // The sets another workstation changed are read first. The language is
    // built again only when the company record moved, and the pages format
    // their amounts with the currency it then names; nothing saves the
    // record on the way. Told, the reading is most of the way and each
    // step after it one part of the rest.
    std::optional<i18n::CurrencyScope> currency;
    std::vector<ui::RefreshStep> steps;
    steps.push_back({"load_all_data", [this, &progress] {
                         load_all_data(core::progress_part(progress, 0, READ_SHARE, REFRESH_UNITS));
                     }});
    steps.push_back({"osvezi_jezik", [this, &currency] {
                         if (company_record_.moved(*sets_)) i18n::osvezi_jezik();
                         currency.emplace(sets_->last_good(DataSetId::podaci_firme));
                     }});
    refreshed_.clear();
    for (auto& step : due_refresh_steps()) steps.push_back(std::move(step));
    if (progress) {
        // Each step after the reading counts as one part of what is left.
        const std::size_t after = steps.size() - 1;
        for (std::size_t i = 1; i < steps.size(); ++i)
            steps[i].run = [run = std::move(steps[i].run), &progress, i, after] {
                run();
                progress(READ_SHARE + (REFRESH_UNITS - READ_SHARE) * i / after, REFRESH_UNITS);
            };
    }
    run_refresh_steps(steps);
}

}  // namespace vlx::app
