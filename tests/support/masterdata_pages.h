// What the master-data page tests share: a page context over a fresh owner
// of the loaded sets, scripted edit dialogs, the page built as the main
// window builds it, and the stored activity log.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QItemSelectionModel>
#include <QTableView>
#include <QWidget>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "masterdata/customer_edit_dialog.h"
#include "masterdata/material_edit_dialog.h"
#include "support/fake_dialogs.h"
#include "support/workdir.h"
#include "ui/notebook.h"
#include "ui/page.h"

namespace vlx::test {

// Answers the edit dialogs: each answer gets what the dialog shows and
// returns what the user saves (nothing: cancel). With no answer left the
// dialog is cancelled.
template <class Form, class Shown>
struct ScriptedEditor {
    using Answer = std::function<std::optional<Form>(Form typed)>;
    std::deque<Answer> answers;
    std::vector<std::pair<Shown, Form>> shown;

    std::optional<Form> answer(const Shown& what, const Form& typed) {
        shown.emplace_back(what, typed);
        if (answers.empty()) return std::nullopt;
        Answer next = std::move(answers.front());
        answers.pop_front();
        return next(typed);
    }
};

// The price-list dialog stays open while the page's save refuses: each
// answer after a refusal gets what was typed, and the refusals are kept.
struct FakeMaterialEditor : masterdata::MaterialEditor,
                            ScriptedEditor<masterdata::MaterialForm, masterdata::MaterialRow> {
    std::vector<QString> refusals;

    std::optional<masterdata::MaterialForm> edit_material(const masterdata::MaterialRow& row,
                                                          const masterdata::MaterialForm& typed,
                                                          const masterdata::MaterialSave& save) override {
        shown.emplace_back(row, typed);
        masterdata::MaterialForm current = typed;
        while (!answers.empty()) {
            Answer next = std::move(answers.front());
            answers.pop_front();
            const auto form = next(current);
            if (!form) return std::nullopt;
            current = *form;
            const auto refused = save(current);
            if (!refused) return current;
            refusals.push_back(*refused);
        }
        return std::nullopt;
    }
};

struct FakeCustomerEditor : masterdata::CustomerEditor, ScriptedEditor<masterdata::CustomerForm, QString> {
    std::optional<masterdata::CustomerForm> edit_customer(const QString& naziv,
                                                          const masterdata::CustomerForm& typed) override {
        return answer(naziv, typed);
    }
};

// A context as the main window gives it: the root window, the owner of the
// sets (read at once) and a refresh of all pages that rereads what changed
// and then runs `after_refresh`.
struct PageFixture {
    QWidget window;
    core::LoadedSets sets;
    int refreshes = 0;
    std::function<void()> after_refresh;

    ui::PageContext context(QWidget* root = nullptr) {
        sets.load();
        ui::PageContext c;
        c.root = root ? root : &window;
        c.sets = &sets;
        c.refresh_all = [this] {
            ++refreshes;
            sets.reload_changed();
            if (after_refresh) after_refresh();
        };
        return c;
    }
};

// No edit dialog to answer.
struct NoEditor {};

// A master-data page over a PageFixture, as the main window builds it: its
// context, scripted message boxes (and edit dialog, unless `Editor` is
// NoEditor), then create_tab in a notebook. The refresh of all pages reruns
// the page's own refresh; `root` stands for the main window (default: the
// fixture's own window).
template <class Tab, class Editor = NoEditor>
class MasterdataPageTest : public WorkdirTest {
protected:
    void open_page(void (Tab::*own_refresh)(), QWidget* root = nullptr) {
        fixture_ = std::make_unique<PageFixture>();
        fixture_->after_refresh = [this, own_refresh] { (tab_.get()->*own_refresh)(); };
        tab_ = std::make_unique<Tab>(fixture_->context(root));
        tab_->set_dialogs(&dialogs_);
        if constexpr (!std::is_same_v<Editor, NoEditor>) tab_->set_editor(&editor_);
        notebook_ = std::make_unique<ui::Notebook>(&fixture_->window);
        tab_->create_tab(notebook_.get());
    }
    void TearDown() override {
        tab_.reset();
        notebook_.reset();
        fixture_.reset();
        WorkdirTest::TearDown();
    }

    std::string status() const { return tab_->status_label()->text().toStdString(); }
    std::string status_colour() const { return tab_->status_label()->styleSheet().toStdString(); }

    std::unique_ptr<PageFixture> fixture_;
    std::unique_ptr<ui::Notebook> notebook_;
    FakeDialogs dialogs_;
    Editor editor_;
    std::unique_ptr<Tab> tab_;
};

inline void select_row(QTableView* table, int row) {
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

inline Json stored(core::DataSetId id) { return core::load_set(id).data; }
inline Json stored_log() { return stored(core::DataSetId::logovi); }

}  // namespace vlx::test
