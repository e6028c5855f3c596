#include "masterdata/kupci_tab.h"

#include <array>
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

// Label key and entry width in characters of each form field, in column order.
struct FormField {
    const char* label_key;
    int chars;
};
constexpr std::array<FormField, KupciModel::column_count> kFormFields = {{{"naziv_kupca", 30},
                                                                          {"adresa_kupca", 40},
                                                                          {"telefon_kupca", 20},
                                                                          {"email_kupca", 30},
                                                                          {"pib", 15},
                                                                          {"maticni_broj", 15}}};
constexpr std::array<int, KupciModel::column_count> kColumnWidths = {200, 200, 200, 200, 120, 120};

CustomerForm form_of(const Json& record) {
    return CustomerForm{core::text_of(record, fields::NAZIV), core::text_of(record, fields::ADRESA),
                        core::text_of(record, fields::TELEFON), core::text_of(record, fields::EMAIL),
                        core::text_of(record, fields::PIB),   core::text_of(record, fields::MATICNI_BROJ)};
}

}  // namespace

KupciTab::KupciTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      own_editor_(std::make_unique<CustomerEditDialog>(context.root)),
      editor_(own_editor_.get()) {}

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
    for (std::size_t i = 0; i < kFormFields.size(); ++i) {
        const int row = static_cast<int>(i / 2);
        const int col = static_cast<int>(i % 2) * 2;
        grid->addWidget(new QLabel(prevod(kFormFields[i].label_key) + ":", form), row, col);
        auto* edit = new QLineEdit(form);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * kFormFields[i].chars + 12);
        vlx::ui::takes_up_to(edit, vlx::ui::longest::text(kFormFields[i].chars));
        grid->addWidget(edit, row, col + 1, Qt::AlignLeft);
        fields_.push_back(edit);
    }
    grid->setColumnStretch(4, 1);

    auto* buttons = new QHBoxLayout();
    action_button(form, buttons, prevod("dodaj_kupca"), this, [this] { dodaj_kupca(); });
    action_button(form, buttons, prevod("izmeni_dugme"), this, [this] { izmeni_kupca(); });
    action_button(form, buttons, prevod("obrisi_kupca"), this, [this] { obrisi_kupca(); });
    action_button(form, buttons, prevod("osvezi_kupce"), this, [this] {
        context_.fresh({DataSetId::kupci});
        refresh_kupci();
    });
    buttons->addStretch(1);
    form_layout->addLayout(buttons);
    main->addWidget(form);

    model_ = new KupciModel(this);
    table_ = list_view(page_, QStringLiteral("kupci_tree"), model_, kColumnWidths);
    connect(table_, &QTableView::doubleClicked, this, [this] {
        if (selected_name()) izmeni_kupca();
    });
    main->addWidget(table_, 1);

    refresh_kupci();
}

void KupciTab::refresh_kupci() {
    if (!model_) return;
    const Json& kupci = kupci_data();
    model_->set_customers(kupci);
    std::cout << "[LIST] Loaded " << (kupci.is_array() ? kupci.size() : 0) << " customers from JSON" << std::endl;
}

CustomerForm KupciTab::read_form() const {
    const auto text = [this](int column) { return to_std_string(fields_.at(static_cast<std::size_t>(column))->text()); };
    return CustomerForm{text(KupciModel::naziv), text(KupciModel::adresa), text(KupciModel::telefon),
                        text(KupciModel::email), text(KupciModel::pib),    text(KupciModel::maticni_broj)};
}

void KupciTab::fill_form(const CustomerForm& form) {
    const std::array<const std::string*, KupciModel::column_count> values = {
        &form.naziv, &form.adresa, &form.telefon, &form.email, &form.pib, &form.maticni_broj};
    for (std::size_t i = 0; i < values.size(); ++i) fields_[i]->setText(to_qstring(*values[i]));
}

void KupciTab::ocisti_polja() {
    for (auto* edit : fields_) edit->clear();
}

std::optional<QString> KupciTab::selected_name() const {
    const auto first = first_selected_row(table_);
    if (!first) return std::nullopt;
    return model_->index(*first, KupciModel::naziv).data(Qt::UserRole).toString();
}

std::optional<std::string> KupciTab::store(const CustomerOperation& operation) {
    const auto committed = core::commit(*context_.sets, operation);
    if (committed) return committed.shown.message;
    dialogs_->error(prevod("greska"), to_qstring(committed.error().text()));
    return std::nullopt;
}

void KupciTab::dodaj_kupca() {
    const auto message = store(customer_add_operation(read_form()));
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
    const std::string stari_naziv = to_std_string(*name);
    const auto found = pronadji_kupca(kupci_data(), stari_naziv);
    if (!found) {
        dialogs_->error(prevod("greska"), to_qstring(found.error().text()));
        return;
    }
    CustomerForm typed = form_of(*found);
    fill_form(typed);
    // A failed save leaves the dialog open with what was typed.
    while (auto answer = editor_->edit_customer(*name, typed)) {
        typed = *answer;
        const auto edited = core::commit(*context_.sets, customer_edit_operation(stari_naziv, typed));
        if (!edited) {
            dialogs_->error(prevod("greska"), to_qstring(edited.error().text()));
            // Nobody has the old name any more: nothing to store or log.
            if (edited.refused) return;
            continue;
        }
        refresh_kupci();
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
    if (!dialogs_->ask_yes_no(prevod("potvrda"), to_qstring(i18n::format_prevod("potvrda_brisanja_kupca", params))))
        return;
    const auto message = store(customer_deletion_operation(to_std_string(*name)));
    if (!message) return;
    if (context_.refresh_all) context_.refresh_all();
    refresh_kupci();
    dialogs_->info(prevod("uspeh"), to_qstring(*message));
}

}  // namespace vlx::masterdata
