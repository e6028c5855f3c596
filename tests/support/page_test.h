// The set-up page tests share: a working folder whose sets the test stores
// first, then the page built as the main window builds it (the owner loaded,
// the constructor with a PageContext over a window, the fake dialogs, any
// seams the test sets, create_tab), and torn down page first, owner last.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/page.h"

namespace vlx::test {

template <class Tab, class Dialogs = FakeDialogs>
class PageTest : public WorkdirTest {
protected:
    struct Open {
        // Seams of the page (a printer, a chooser) set before create_tab.
        std::function<void(Tab&)> before_create = {};
        // The sets the owner loads first; every set when empty.
        std::vector<core::DataSetId> load = {};
        // Whether the page is given the window as its root.
        bool with_root = true;
    };

    void TearDown() override {
        close_page();
        WorkdirTest::TearDown();
    }

    // The page, then its notebook, then the owner it read through.
    void close_page() {
        tab_.reset();
        notebook_.reset();
        sets_.reset();
    }

    // Builds the page anew over what is stored now; a refresh it asks for
    // counts in refreshes_, then runs after_refresh_ when set.
    void open_page(const Open& how = {}) {
        tab_.reset();
        notebook_ = std::make_unique<ui::Notebook>(&window_);
        sets_ = std::make_unique<core::LoadedSets>();
        sets_->load(how.load);
        ui::PageContext context;
        context.root = how.with_root ? &window_ : nullptr;
        context.sets = sets_.get();
        context.refresh_all = [this] {
            ++refreshes_;
            if (after_refresh_) after_refresh_();
        };
        tab_ = std::make_unique<Tab>(context);
        tab_->set_dialogs(&dialogs_);
        if (how.before_create) how.before_create(*tab_);
        tab_->create_tab(notebook_.get());
    }

    static Json stored(core::DataSetId id) { return core::load_set(id).data; }

    QWidget window_;
    Dialogs dialogs_;
    std::unique_ptr<ui::Notebook> notebook_;
    std::unique_ptr<core::LoadedSets> sets_;
    std::unique_ptr<Tab> tab_;
    int refreshes_ = 0;
    std::function<void()> after_refresh_;
};

}  // namespace vlx::test
