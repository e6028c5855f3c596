// The customers page: the company's customers with their addresses,
// contacts and numbers; add, edit in a dialog, delete. What each action
// decides is in kupci.h; the page reads the form, runs the operation
// through the loaded sets (the list and its log entry stored together) and
// shows the outcome in a message box.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "masterdata/kupci.h"
#include "ui/page.h"

class QLineEdit;
class QTableView;
class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::masterdata {

class CustomerEditor;
class KupciModel;

// Owned by the main window; its page widget belongs to the notebook.
class KupciTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit KupciTab(const vlx::ui::PageContext& context);
    ~KupciTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override {
        return {{"refresh_kupci", [this] { refresh_kupci(); }}};
    }

    // Redraws the customers as held.
    void refresh_kupci();
    void dodaj_kupca();
    void izmeni_kupca();
    void obrisi_kupca();
    void ocisti_polja();

    // Tests put scripted dialogs here; the page does not own them.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_editor(CustomerEditor* editor) { editor_ = editor; }

    KupciModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    // The form's entry of the customer field of `key` (CUSTOMER_FIELDS);
    // nothing for any other key.
    QLineEdit* field(std::string_view key) const;

private:
    CustomerForm read_form() const;
    void fill_form(const CustomerForm& form);
    // The name in the first column of the first selected row.
    std::optional<QString> selected_name() const;
    // Stores an operation through the loaded sets: the message it shows, or
    // nothing after its refusal or the store's was shown in an error box.
    template <class Operation, class Form>
    std::optional<std::string> store(const Operation& operation, const Form& form);
    const Json& kupci_data() const;

    vlx::ui::PageContext context_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    std::unique_ptr<CustomerEditor> own_editor_;
    CustomerEditor* editor_ = nullptr;

    QWidget* page_ = nullptr;
    std::vector<std::pair<std::string_view, QLineEdit*>> fields_;
    QTableView* table_ = nullptr;
    KupciModel* model_ = nullptr;
};

}  // namespace vlx::masterdata
