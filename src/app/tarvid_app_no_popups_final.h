// The main window: the root window, the notebook of eighteen pages, the
// status bar, the twelve data copies it hands to the pages, and the refresh
// protocol that keeps the pages in step after a change.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "core/json.h"
#include "finance/finansije_tab.h"

class QLabel;
class QStatusBar;

namespace vlx::core {
class UserManager;
}
namespace vlx::system {
class BackupTab;
class LogoviTab;
}  // namespace vlx::system
namespace vlx::ui {
class Notebook;
class RootWindow;
}  // namespace vlx::ui
namespace vlx::i18n {
class KorisnickoUputstvoTab;
}
namespace vlx::masterdata {
class PodaciFirmeTab;
class CenovnikTab;
class KupciTab;
}  // namespace vlx::masterdata
namespace vlx::stock {
class ZaliheTab;
class PregledZalihaTab;
}  // namespace vlx::stock
namespace vlx::production {
class GotoviProizvodiTab;
class PaleteTab;
class WorkOrdersTab;
class BOMTab;
}  // namespace vlx::production
namespace vlx::documents {
class OtpremniceTab;
class FaktureTab;
}  // namespace vlx::documents
namespace vlx::finance {
class StatistikaTab;
}
namespace vlx::accounting {
class AccountingTab;
}

namespace vlx::app {

// Seams for tests: how data sets are read, and a hook run before each page
// is constructed (a test makes one throw).
struct MainWindowHooks {
    std::function<Json(std::string_view name)> load;  // default: the older database layer
    std::function<void(std::string_view page_field)> before_page;
};

// Converts the older list form of the stock map into a map keyed by
// material name (later duplicates win; elements without `naziv` dropped).
Json convert_old_stock_list(const Json& list);

class VelmoraNoPopupsFinal : public QObject, public finance::FinansijeHost {
    Q_OBJECT
public:
    explicit VelmoraNoPopupsFinal(ui::RootWindow* root, MainWindowHooks hooks = {});
    ~VelmoraNoPopupsFinal() override;

    void load_all_data();
    void create_gui();
    void create_all_tabs();
    void create_responsive_status_bar();
    void login_current_user();
    void refresh_all();

    // One named step of the refresh protocol.
    struct RefreshStep {
        QString name;
        std::function<void()> run;
    };
    // The steps for the pages built so far, in protocol order.
    std::vector<RefreshStep> refresh_steps();
    // Runs steps in order; the first failing step is logged and ends the run.
    // Returns how many steps completed.
    static std::size_t run_refresh_steps(const std::vector<RefreshStep>& steps);

    // FinansijeHost
    QWidget* root_window() const override;
    finance::BankovniRacunTab* bankovni_racun_page() const override { return bankovni_racun_tab.get(); }
    void set_bankovni_racuni_data(SharedJson data) override { bankovni_racuni_data = std::move(data); }
    void set_kupci_data(SharedJson data) override { kupci_data = std::move(data); }

    ui::RootWindow* root;
    std::unique_ptr<core::UserManager> user_manager;
    Json current_user;
    ui::Notebook* notebook = nullptr;
    QStatusBar* status_bar = nullptr;
    QLabel* status_label = nullptr;

    SharedJson cenovnik_data, zalihe_data, gotovi_proizvodi_data, palete_data, otpremnice_data, fakture_data,
        finansije_data, bankovni_racuni_data, kupci_data, bom_data, work_orders_data, podaci_firme_data;

    std::unique_ptr<masterdata::PodaciFirmeTab> podaci_firme_tab;
    std::unique_ptr<masterdata::CenovnikTab> cenovnik_tab;
    std::unique_ptr<stock::ZaliheTab> zalihe_tab;
    std::unique_ptr<production::GotoviProizvodiTab> gotovi_proizvodi_tab;
    std::unique_ptr<production::PaleteTab> palete_tab;
    std::unique_ptr<documents::OtpremniceTab> otpremnice_tab;
    std::unique_ptr<documents::FaktureTab> fakture_tab;
    std::unique_ptr<finance::BankovniRacunTab> bankovni_racun_tab;
    std::unique_ptr<finance::FinansijeTab> finansije_tab;
    std::unique_ptr<masterdata::KupciTab> kupci_tab;
    std::unique_ptr<system::BackupTab> backup_tab;
    std::unique_ptr<production::WorkOrdersTab> work_orders_tab;
    std::unique_ptr<finance::StatistikaTab> statistika_tab;
    std::unique_ptr<stock::PregledZalihaTab> pregled_zaliha_tab;
    std::unique_ptr<system::LogoviTab> logovi_tab;
    std::unique_ptr<production::BOMTab> bom_tab;
    std::unique_ptr<accounting::AccountingTab> accounting_tab;
    std::unique_ptr<i18n::KorisnickoUputstvoTab> uputstvo_tab;

private:
    void before_page(std::string_view field);
    MainWindowHooks hooks_;
};

}  // namespace vlx::app
