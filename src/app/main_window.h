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
#include "core/sets_owner.h"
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

// A seam for tests: a hook run before each page is constructed (a test
// makes one throw).
struct MainWindowHooks {
    std::function<void(std::string_view page_field)> before_page;
};

// Converts the older list form of the stock map into a map keyed by
// material name (later duplicates win; elements without `naziv` dropped).
Json convert_old_stock_list(const Json& list);
// The stock map to hold in place of `stock` when it is not a map: the older
// list converted, anything else empty; nothing when it is one.
std::optional<Json> stock_in_current_shape(const Json& stock);

class MainWindow : public QObject {
    Q_OBJECT
public:
    explicit MainWindow(ui::RootWindow* root, MainWindowHooks hooks = {});
    ~MainWindow() override;

    // With `progress`, the sets that moved are read as work that shows its
    // progress reads them.
    void load_all_data(const core::Progress& progress = {});
    void create_gui();
    void create_all_tabs();
    void create_responsive_status_bar();
    void login_current_user();
    // `progress`, when given, hears the sets read and then the pages drawn.
    void refresh_all(const core::Progress& progress = {});
    // After a restore, a reset or a deletion of all data: every page drops
    // what it holds that is not stored, then refresh_all.
    void data_replaced(const core::Progress& progress = {});

    // The steps of the pages built so far, in protocol order, each named
    // "<page field>.<step>".
    std::vector<ui::RefreshStep> refresh_steps();
    // The page steps run since the last refresh_all began: those of the
    // pages in view one of whose sets was replaced since they last drew, of
    // the pages in view that show no held set, and of each page drawn since
    // when it was shown. A page out of view draws what moved when it is
    // shown.
    const std::vector<QString>& refreshed_steps() const { return refreshed_; }
    // Runs steps in order; the first failing step is logged and ends the run.
    // Returns how many steps completed.
    static std::size_t run_refresh_steps(const std::vector<ui::RefreshStep>& steps);

    // The page built under that field ("cenovnik_tab"), nothing before.
    ui::Page* page(std::string_view field) const;
    core::SetsOwner& sets() { return *sets_; }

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
        std::optional<core::SetVersions> drawn;  // the sets it draws from; none: every refresh in view
        bool redraws_when_shown = false;
        bool stale = false;  // of no sets, and a refresh passed it out of view: drawn when shown
    };
    std::vector<BuiltPage*> refresh_order();
    static QString step_prefix(const BuiltPage& built);
    // refresh_steps(), each page's steps run only when the page is due.
    std::vector<ui::RefreshStep> due_refresh_steps();
    // The page's steps, each run only when the page is due; with
    // `wait_out_of_view`, a page not in view stays due instead.
    std::vector<ui::RefreshStep> page_steps(BuiltPage& built, bool wait_out_of_view);
    bool in_view(const BuiltPage& built) const;
    // Draws the page just shown when one of its sets moved since it drew.
    void draw_shown_page();
    void refresh_page(std::string_view field);
    // What a page asks for through its context: the named sets read as
    // stored now, and held in the shape the pages expect.
    std::size_t read_fresh(const std::vector<core::DataSetId>& ids, const core::Progress& progress);
    void hold_stock_in_current_shape();
    ui::PageContext page_context();

    MainWindowHooks hooks_;
    std::unique_ptr<core::SetsOwner> sets_;
    // The company record the language was last built from.
    core::SetVersions company_record_{{core::DataSetId::podaci_firme}};
    std::vector<BuiltPage> pages_;  // notebook order
    std::vector<QString> refreshed_;
};

}  // namespace vlx::app
