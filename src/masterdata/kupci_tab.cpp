/*
 * Lets the user add, edit and delete customers from a form and a table whose rows come from the
 * loaded customer set. Each write goes through core::commit; on success the table is rebuilt from
 * the held data, on failure an error box opens and the table is left alone. The selected row's
 * name is the key that edit and delete work by. create_tab has to run before the actions, because
 * it makes the entries, the model and the table that they read.
 */
#include "masterdata/kupci_tab.h"

#include <iostream>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/customer_edit_dialog.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/ui/kupci_model.h"
#include "masterdata/ui/page_widgets.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using core::to_qstring;
using core::to_std_string;
using i18n::prevod;

// Gives the widths in the order columns_of yields the fields, so a width belongs to a table column
// by position alone.
std::vector<int> column_widths() {
    std::vector<int> widths;
    for (const RecordField* field : columns_of(CUSTOMER_FIELDS)) widths.push_back(field->column_width);
    return widths;
}

}  // namespace

// The raw pointers start at the owned objects, which works because the header declares each owner
// before its pointer. set_dialogs and set_editor swap only the raw pointer, so the owned object
// lives on until the page is destroyed.
KupciTab::KupciTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      own_editor_(std::make_unique<CustomerEditDialog>(context.root)),
      editor_(own_editor_.get()) {}

// Defined here because the header only forward-declares the dialog and editor types, and
// unique_ptr needs the complete type to delete them.
KupciTab::~KupciTab() = default;

QString KupciTab::title() const { return prevod("clients_tab", "Clients"); }

// After a failed read, what was read last.
const Json& KupciTab::kupci_data() const { return context_.sets->last_good(DataSetId::kupci); }

void KupciTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget;
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);

    auto* form = new QGroupBox(prevod("dodavanje_editovanje_customers"), page_);
    auto* form_layout = new QVBoxLayout(form);
    auto* grid = new QGridLayout();
    form_layout->addLayout(grid);
    for (const RecordField& field : CUSTOMER_FIELDS) {
        if (!field.typed()) continue;
        // Two fields share a row, each taking a label column and an entry column. The position
        // comes from the entries made so far, so a skipped field leaves no gap: with 3 entries
        // made, the next label goes to row 1, column 2 and its entry to column 3.
        const int row = static_cast<int>(fields_.size() / 2);
        const int col = static_cast<int>(fields_.size() % 2) * 2;
        grid->addWidget(new QLabel(prevod(field.label_key, field.label_fallback) + ":", form), row, col);
        auto* edit = new QLineEdit(form);
        // Room for the field's character count in zeros of the current font, plus 12 pixels: 50
        // characters at 8 pixels each give 412.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * field.chars + 12);
        vlx::ui::takes_up_to(edit, vlx::ui::longest::text(field.chars));
        grid->addWidget(edit, row, col + 1, Qt::AlignLeft);
        fields_.emplace_back(field.key, edit);
    }
    // Columns 0 to 3 hold the fields; the empty fifth one takes the spare width and keeps them at
    // the left.
    grid->setColumnStretch(4, 1);

    auto* buttons = new QHBoxLayout();
    action_button(form, buttons, prevod("dodaj_kupca"), this, [this] { dodaj_kupca(); });
    action_button(form, buttons, prevod("izmeni_dugme"), this, [this] { izmeni_kupca(); });
    action_button(form, buttons, prevod("obrisi_kupca"), this, [this] { obrisi_kupca(); });
    // The other redraws use the data as held; this button asks for the set to be made fresh first,
    // then redraws.
    action_button(form, buttons, prevod("osvezi_kupce"), this, [this] {
        context_.fresh({DataSetId::kupci});
        refresh_kupci();
    });
    buttons->addStretch(1);
    form_layout->addLayout(buttons);
    main->addWidget(form);

    model_ = new KupciModel(this);
    table_ = list_view(page_, QStringLiteral("kupci_tree"), model_, column_widths());
    // The check keeps a double click without a selected row silent, where izmeni_kupca would show
    // its warning.
    connect(table_, &QTableView::doubleClicked, this, [this] {
        if (selected_name()) izmeni_kupca();
    });
    main->addWidget(table_, 1);

    refresh_kupci();
}

void KupciTab::refresh_kupci() {
    // Before create_tab there is no model, so an early refresh step does nothing.
    if (!model_) return;
    const Json& kupci = kupci_data();
    model_->set_customers(kupci);
    std::cout << "[LIST] Loaded " << (kupci.is_array() ? kupci.size() : 0) << " customers from JSON" << std::endl;
}

QLineEdit* KupciTab::field(std::string_view key) const {
    for (const auto& [name, edit] : fields_)
        if (name == key) return edit;
    // Also the result for a customer field that is not typed, and for any key before create_tab
    // has run.
    return nullptr;
}

CustomerForm KupciTab::read_form() const {
    CustomerForm form;
    for (const auto& [key, edit] : fields_) form.set(key, to_std_string(edit->text()));
    return form;
}

void KupciTab::fill_form(const CustomerForm& form) {
    for (const auto& [key, edit] : fields_) edit->setText(to_qstring(form[key]));
}

void KupciTab::ocisti_polja() {
    for (const auto& [key, edit] : fields_) edit->clear();
}

std::optional<QString> KupciTab::selected_name() const {
    const auto first = first_selected_row(table_);
    if (!first) return std::nullopt;
    // Reads the user-role data of column 0 rather than the displayed text, since the result is
    // used as the lookup key.
    return model_->index(*first, 0).data(Qt::UserRole).toString();
}

// Joins both kinds of failure, a refusal by the operation and one by the store, into one error box
// and an empty result. Callers therefore only have to stop on an empty result. An edit needs to
// tell the two apart, so izmeni_kupca calls core::commit itself.
template <class Operation, class Form>
std::optional<std::string> KupciTab::store(const Operation& operation, const Form& form) {
    const auto committed = core::commit(*context_.sets, operation, form);
    if (committed) return committed.shown.message;
    dialogs_->error(prevod("greska"), to_qstring(committed.error().text()));
    return std::nullopt;
}

void KupciTab::dodaj_kupca() {
    const auto message = store(masterdata::dodaj_kupca, read_form());
    // Returning before ocisti_polja keeps the typed customer in the form, so the user can correct
    // it and try again.
    if (!message) return;
    refresh_kupci();
    ocisti_polja();
    dialogs_->info(prevod("uspeh"), to_qstring(*message));
}

void KupciTab::izmeni_kupca() {
    const auto name = selected_name();
    if (!name) {
        dialogs_->warning(prevod("upozorenje"), prevod("izaberite_kupca_za_izmenu"));
        return;
    }
    // The old name is fixed before the dialog opens, because it must still identify the record
    // when the user types a new name.
    const std::string stari_naziv = to_std_string(*name);
    const auto found = pronadji_kupca(kupci_data(), stari_naziv);
    if (!found) {
        dialogs_->error(prevod("greska"), to_qstring(found.error().text()));
        return;
    }
    CustomerForm typed = customer_form(*found);
    // The page's form takes the record's values too, and keeps them if the dialog is cancelled.
    fill_form(typed);
    // A failed save leaves the dialog open with what was typed.
    while (auto answer = editor_->edit_customer(*name, typed)) {
        // Carried into the next round, so after a store failure the dialog reopens with these
        // values instead of the stored ones. A cancel gives no answer and ends the loop with
        // nothing written.
        typed = *answer;
        const auto edited = core::commit(*context_.sets, masterdata::izmeni_kupca,
                                         CustomerEdit{.stari_naziv = stari_naziv, .form = typed});
        if (!edited) {
            dialogs_->error(prevod("greska"), to_qstring(edited.error().text()));
            // Nobody has the old name any more: nothing to store or log.
            if (edited.refused) return;
            continue;
        }
        refresh_kupci();
        // refresh_all may be unset, and calling an empty function would throw.
        if (context_.refresh_all) context_.refresh_all();
        dialogs_->info(prevod("uspeh"), to_qstring(edited.shown.message));
        return;
    }
}

void KupciTab::obrisi_kupca() {
    const auto name = selected_name();
    if (!name) {
        dialogs_->warning(prevod("upozorenje"), prevod("izaberite_kupca_za_brisanje"));
        return;
    }
    const Json params{{"naziv_kupca", to_std_string(*name)}};
    // The question names the customer, and anything but a yes leaves before the commit.
    if (!dialogs_->ask_yes_no(prevod("potvrda"), to_qstring(i18n::format_prevod("potvrda_brisanja_kupca", params))))
        return;
    const auto message = store(masterdata::obrisi_kupca, CustomerDeletion{.naziv = to_std_string(*name)});
    if (!message) return;
    if (context_.refresh_all) context_.refresh_all();
    refresh_kupci();
    dialogs_->info(prevod("uspeh"), to_qstring(*message));
}

}  // namespace vlx::masterdata
