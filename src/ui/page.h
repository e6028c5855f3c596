// What every page of the notebook is to the main window: a title, its
// widget built into the notebook, and the named steps its refresh runs. What
// a page is given to work with is its context: the root window, the loaded
// data sets and the way to ask for them fresh, the refresh of all pages and
// the refresh of one other page.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <QString>

#include "core/fresh_sets.h"
#include "core/progress.h"

class QWidget;

namespace vlx::core {
class LoadedSets;
}

namespace vlx::ui {

class Notebook;

struct RefreshStep {
    QString name;
    std::function<void()> run;
};

struct PageContext {
    QWidget* root = nullptr;
    // What the sets hold, and core::commit through them.
    core::LoadedSets* sets = nullptr;
    // Has the window read the named sets as stored now (those written since
    // they were read, here or on another workstation, and those not read
    // yet), in the shape it holds them; what they hold is then read through
    // `sets`. Also the rows of a set held row by row (the activity log).
    core::FreshSets fresh{};
    std::function<void()> refresh_all{};
    // Has the page of that field ("bankovni_racun_tab") draw what moved: at
    // once when it is in view, else when it is next shown. For the one page
    // that asks another to redraw after it moved money.
    std::function<void(std::string_view page_field)> refresh_page{};
    // Tells every page that the stored data were replaced as a whole (a
    // restore, a reset, a deletion of all data), then refreshes all pages:
    // for the page that replaces them.
    std::function<void()> data_replaced{};
    // A page that is not in view once it is in the notebook may read and
    // draw what it shows when it is first selected instead (the main window;
    // a page made alone builds at once).
    bool build_when_shown = false;
    // data_replaced for long work that shows its progress and counts the
    // refresh in it (a restore, which every set moved with): `progress`
    // hears the sets read and the pages drawn.
    std::function<void(const core::Progress& progress)> data_replaced_reporting = {};
};

class Page {
public:
    virtual ~Page() = default;
    virtual QString title() const = 0;
    // Adds the page to the notebook under its title, builds its widgets and
    // ends with its first fill.
    virtual void create_tab(Notebook* notebook) = 0;
    // The widget the notebook holds for the page (nothing before create_tab).
    virtual QWidget* page() const = 0;
    // The page's refresh operations, in the order they run.
    virtual std::vector<RefreshStep> refresh_steps() { return {}; }
    // The stored data were replaced as a whole: what the page holds that is
    // not stored (a document being composed) is dropped, since it may name
    // records that no longer exist. The refresh that draws the new data
    // follows.
    virtual void data_replaced() {}
};

}  // namespace vlx::ui
