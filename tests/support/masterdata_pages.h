// What the master-data page tests share: a page context over a fresh owner
// of the loaded sets, scripted edit dialogs, and the stored activity log.
#pragma once

#include <deque>
#include <functional>
#include <optional>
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

struct FakeMaterialEditor : masterdata::MaterialEditor,
                            ScriptedEditor<masterdata::MaterialForm, masterdata::MaterialRow> {
    std::optional<masterdata::MaterialForm> edit_material(const masterdata::MaterialRow& row,
                                                          const masterdata::MaterialForm& typed) override {
        return answer(row, typed);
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

inline void select_row(QTableView* table, int row) {
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

inline Json stored(core::DataSetId id) { return core::load_set(id).data; }
inline Json stored_log() { return stored(core::DataSetId::logovi); }

}  // namespace vlx::test
