// The set-up page tests share: a working folder whose sets the test stores
// first, then the page built as the main window builds it (the owner loaded,
// the constructor with a PageContext over a window, the fake dialogs, any
// seams the test sets, create_tab), and torn down page first, owner last.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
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
        // Whether the page is given a root, and which (the fixture's window
        // when not named).
        bool with_root = true;
        QWidget* root = nullptr;
        // Whether a refresh first rereads what moved, as the main window's does.
        bool reread_on_refresh = false;
        // Whether the page may ask for another page's refresh alone; each
        // such ask is kept in pages_refreshed_.
        bool page_refreshes = false;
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
        sets_ = std::make_unique<core::SetsOwner>();
        sets_->load(how.load);
        context_ = ui::PageContext{};
        context_.root = !how.with_root ? nullptr : how.root ? how.root : &window_;
        context_.sets = sets_.get();
        context_.fresh = sets_->fresh();
        context_.refresh_all = [this, reread = how.reread_on_refresh] {
            ++refreshes_;
            if (reread) sets_->reload_changed();
            if (after_refresh_) after_refresh_();
        };
        if (how.page_refreshes)
            context_.refresh_page = [this](std::string_view page) { pages_refreshed_.emplace_back(page); };
        tab_ = std::make_unique<Tab>(context_);
        tab_->set_dialogs(&dialogs_);
        if (how.before_create) how.before_create(*tab_);
        tab_->create_tab(notebook_.get());
    }

    static Json stored(core::DataSetId id) { return core::load_set(id).data; }

    QWidget window_;
    Dialogs dialogs_;
    std::unique_ptr<ui::Notebook> notebook_;
    std::unique_ptr<core::SetsOwner> sets_;
    std::unique_ptr<Tab> tab_;
    ui::PageContext context_;  // as the page was given it
    int refreshes_ = 0;
    std::function<void()> after_refresh_;
    std::vector<std::string> pages_refreshed_;
};

}  // namespace vlx::test
