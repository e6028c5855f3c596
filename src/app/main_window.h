// The main window: the root window, the notebook of eighteen pages, the
// status bar, the owner of the loaded data sets it hands to the pages, and
// the refresh protocol that keeps the pages in step after a change.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "ui/page.h"

class QLabel;
class QStatusBar;

namespace vlx::core {
class UserManager;
}
namespace vlx::ui {
class Notebook;
class RootWindow;
}  // namespace vlx::ui

namespace vlx::app {

// Seams for tests: how data sets are read, and a hook run before each page
// is constructed (a test makes one throw).
struct MainWindowHooks {
    std::function<Json(core::DataSetId id)> load;  // default: the store, after the older layer's connection set-up
    std::function<void(std::string_view page_field)> before_page;
};

// Converts the older list form of the stock map into a map keyed by
// material name (later duplicates win; elements without `naziv` dropped).
Json convert_old_stock_list(const Json& list);

class MainWindow : public QObject {
    Q_OBJECT
public:
    explicit MainWindow(ui::RootWindow* root, MainWindowHooks hooks = {});
    ~MainWindow() override;

    void load_all_data();
    void create_gui();
    void create_all_tabs();
    void create_responsive_status_bar();
    void login_current_user();
    void refresh_all();

    // The steps of the pages built so far, in protocol order, each named
    // "<page field>.<step>".
    std::vector<ui::RefreshStep> refresh_steps();
    // The page steps the last refresh_all ran: those of the pages one of
    // whose sets was replaced since they last drew, and of the pages that
    // show no held set.
    const std::vector<QString>& refreshed_steps() const { return refreshed_; }
    // Runs steps in order; the first failing step is logged and ends the run.
    // Returns how many steps completed.
    static std::size_t run_refresh_steps(const std::vector<ui::RefreshStep>& steps);

    // The page built under that field ("cenovnik_tab"), nothing before.
    ui::Page* page(std::string_view field) const;
    core::LoadedSets& sets() { return *sets_; }

    ui::RootWindow* root;
    std::unique_ptr<core::UserManager> user_manager;
    Json current_user;
    ui::Notebook* notebook = nullptr;
    QStatusBar* status_bar = nullptr;
    QLabel* status_label = nullptr;

private:
    struct BuiltPage {
        std::string_view field;
        int refresh_position;  // 0: never refreshed
        std::unique_ptr<ui::Page> page;
        std::optional<core::SetVersions> drawn;  // the sets it draws from; none: every refresh
    };
    std::vector<BuiltPage*> refresh_order();
    static QString step_prefix(const BuiltPage& built);
    // refresh_steps(), each page's steps run only when the page is due.
    std::vector<ui::RefreshStep> due_refresh_steps();
    void refresh_page(std::string_view field);
    ui::PageContext page_context();

    MainWindowHooks hooks_;
    std::unique_ptr<core::LoadedSets> sets_;
    std::vector<BuiltPage> pages_;  // notebook order
    std::vector<QString> refreshed_;
};

}  // namespace vlx::app
