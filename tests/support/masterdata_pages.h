// What the master-data page tests share besides the page fixture: scripted
// edit dialogs, the page built over the fixture as the main window builds it,
// and the stored activity log.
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
#include "support/page_test.h"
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

// No edit dialog to answer.
struct NoEditor {};

// A master-data page over the shared page fixture, as the main window builds
// it: scripted message boxes (and edit dialog, unless `Editor` is NoEditor),
// then create_tab in a notebook. The refresh of all pages rereads what moved
// and reruns the page's own refresh; `root` stands for the main window
// (default: the fixture's own window).
template <class Tab, class Editor = NoEditor>
class MasterdataPageTest : public PageTest<Tab> {
protected:
    void open_page(void (Tab::*own_refresh)(), QWidget* root = nullptr) {
        this->after_refresh_ = [this, own_refresh] { (this->tab_.get()->*own_refresh)(); };
        typename PageTest<Tab>::Open how;
        how.root = root;
        how.reread_on_refresh = true;
        if constexpr (!std::is_same_v<Editor, NoEditor>) how.before_create = [this](Tab& tab) { tab.set_editor(&editor_); };
        PageTest<Tab>::open_page(how);
    }

    std::string status() const { return this->tab_->status_label()->text().toStdString(); }
    std::string status_colour() const { return this->tab_->status_label()->styleSheet().toStdString(); }

    Editor editor_;
};

inline void select_row(QTableView* table, int row) {
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

inline Json stored(core::DataSetId id) { return core::load_set(id).data; }
inline Json stored_log() { return stored(core::DataSetId::logovi); }

}  // namespace vlx::test
