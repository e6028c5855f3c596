/*
 * Shows the bank accounts as a page with a form, a list and a status line, and lets the user open,
 * delete and fund accounts or look through their transactions. Actions on an existing account take
 * it from the combo box, not from the row selected in the list. Each change is committed to the
 * data sets through sacuvaj, and the page is then filled again from what they hold, so the widgets
 * are never the source of the stored data. create_tab has to run before the actions, since it
 * makes the widgets they read.
 */
#include "finance/bankovni_racun_tab.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_logger.h"
#include "core/constants.h"
#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text.h"
#include "finance/account_fields.h"
#include "finance/bank_accounts.h"
#include "finance/finance_changes.h"
#include "finance/finance_fields.h"
#include "finance/finance_records.h"
#include "finance/ui/page_widgets.h"
#include "ui/rows_model.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"
#include "ui/status_line.h"

namespace vlx::finance {

using core::DataSetId;
using core::MessageKind;
using core::to_qstring;
using i18n::prevod;

namespace {

// For prompts and status messages; the list and the transactions window print plain two-decimal
// amounts instead.
QString money(double iznos) { return to_qstring(i18n::format_valuta(iznos)); }

}  // namespace

// own_dialogs_ owns the object and dialogs_ only points at it. The actions ask through dialogs_,
// so what it points at has to outlive their use.
BankovniRacunTab::BankovniRacunTab(const vlx::ui::PageContext& context) : context_(context) {
    own_dialogs_ = std::make_unique<vlx::ui::WidgetDialogs>(context_.root);
    dialogs_ = own_dialogs_.get();
}

BankovniRacunTab::~BankovniRacunTab() = default;

QString BankovniRacunTab::title() const { return prevod("bankovni_racun_tab"); }

std::vector<vlx::ui::RefreshStep> BankovniRacunTab::refresh_steps() {
    // The step holds a bare pointer to this page, so it must not be run after the page is
    // destroyed.
    return {{"refresh_bankovni_racun", [this] { refresh_bankovni_racun(); }}};
}

void BankovniRacunTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget;
    notebook->addTab(page_, title());
    auto* layout = new QVBoxLayout(page_);
    // The form is built before the table because refresh_bankovni_racun takes an existing model_
    // as the sign that the combo box and the status label exist too. The first filling therefore
    // comes last.
    build_form(layout);
    build_table(layout);
    refresh_bankovni_racun();
}

void BankovniRacunTab::build_form(QVBoxLayout* layout) {
    auto* frame = new QGroupBox(prevod("upravljanje_bankovnim_racunom"), page_);
    auto* grid = new QGridLayout(frame);
    // The parts share one grid by fixed rows: 0 and 1 for the account choice and its hint, 2 and 3
    // for the entries, 4 for the buttons, 5 for the status. A third form_row in ACCOUNT_FIELDS
    // would land on the buttons' row, so those two would have to move down.
    build_account_choice(frame, grid);
    build_fields(frame, grid);
    build_buttons(frame, grid);
    build_status(frame, grid);
    layout->addWidget(frame);
}

void BankovniRacunTab::build_account_choice(QGroupBox* frame, QGridLayout* grid) {
    grid->addWidget(new QLabel(to_qstring(field_label(account_field(polja::broj))) + ":", frame), 0, 0);
    racun_combo_ = new QComboBox(frame);
    racun_combo_->setObjectName("racun_combo");
    racun_combo_->setMinimumContentsLength(25);
    vlx::ui::takes_up_to(racun_combo_, vlx::ui::longest::account());
    grid->addWidget(racun_combo_, 0, 1, 1, 2);
    auto* hint = new QLabel("(" + prevod("izaberite_postojeci_racun_za_operacije") + ")", frame);
    hint->setStyleSheet("color: grey; font-size: 8pt;");
    grid->addWidget(hint, 1, 1, 1, 3);
}

void BankovniRacunTab::build_fields(QGroupBox* frame, QGridLayout* grid) {
    // Each typed field's label and entry on its row, left to right; the
    // negative-balance choice closes the last row.
    constexpr int first_row = 2;
    int last_row = first_row, next_column = 0;
    // Goes on until a row has no field, so form_row values must run from 1 without a gap: with row
    // 2 empty, a field in row 3 would get no entry.
    for (int row = 1;; ++row) {
        bool any = false;
        int column = 0;
        for (const AccountField& field : ACCOUNT_FIELDS) {
            if (field.form_row != row) continue;
            any = true;
            auto* e = new QLineEdit(frame);
            // The key is a string_view, so its length is passed along instead of relying on a
            // closing zero. The entry's object name is thus the key of the stored field.
            e->setObjectName(QString::fromUtf8(field.key.data(), static_cast<qsizetype>(field.key.size())));
            // Ten pixels for each character: a width of 20 gives at most 200 pixels.
            e->setMaximumWidth(field.width * 10);
            vlx::ui::takes_up_to(e, field.kind == FieldKind::amount ? vlx::ui::longest::number()
                                                                     : vlx::ui::longest::text(field.width));
            e->setText(to_qstring(field.standard));
            // Each field takes two columns, label then entry. In form_row 1 the bank, balance and
            // currency fill columns 0 to 5 of grid row 2; the account name fills columns 0 and 1
            // of grid row 3.
            grid->addWidget(new QLabel(to_qstring(field_label(field)) + ":", frame), first_row + row - 1, column);
            grid->addWidget(e, first_row + row - 1, column + 1);
            column += 2;
            entries_.emplace_back(field.key, e);
        }
        // Leaves before last_row and next_column are set, so they still describe the last row that
        // had a field. With the present table that is grid row 3, column 2, where the check box
        // goes.
        if (!any) break;
        last_row = first_row + row - 1;
        next_column = column;
    }
    negativno_ = new QCheckBox(prevod("dozvoli_negativno_stanje", "Dozvoli negativno stanje:"), frame);
    negativno_->setChecked(core::ALLOW_NEGATIVE_BALANCE);
    grid->addWidget(negativno_, last_row, next_column, 1, 2);
}

// Null for a key that has no entry on the form, such as the account number, whose form_row is 0.
QLineEdit* BankovniRacunTab::entry(std::string_view key) const {
    for (const auto& [field, e] : entries_)
        if (field == key) return e;
    return nullptr;
}

void BankovniRacunTab::build_buttons(QGroupBox* frame, QGridLayout* grid) {
    auto* buttons = new QHBoxLayout;
    // A generic lambda, because each slot below is a lambda with a type of its own.
    const auto button = [&](const char* key, auto slot) { key_button(frame, buttons, key, this, slot); };
    button("dodaj_racun", [this] { dodaj_bankovni_racun(); });
    button("obrisi_racun", [this] { obrisi_bankovni_racun(); });
    button("dodaj_novac", [this] { dodaj_novac_racunu(); });
    button("osvezi", [this] { refresh_bankovni_racun(); });
    button("prikazi_transakcije", [this] { prikazi_transakcije_racuna(); });
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0, 1, 6);
}

void BankovniRacunTab::build_status(QGroupBox* frame, QGridLayout* grid) {
    status_label_ = new QLabel(frame);
    status_label_->setObjectName("status_label");
    grid->addWidget(status_label_, 5, 0, 1, 6);
    // The actions' messages and the read state reported by refresh_bankovni_racun share this one
    // label, so an action has to show its message after refreshing or it could be replaced.
    status_line_.attach(status_label_);
}

void BankovniRacunTab::build_table(QVBoxLayout* layout) {
    QStringList headings;
    // Headings, column widths and the cells filled in on refresh all follow the order of
    // ACCOUNT_FIELDS, so column c belongs to ACCOUNT_FIELDS[c] throughout.
    for (const AccountField& field : ACCOUNT_FIELDS) headings << to_qstring(column_heading(field));
    model_ = new RowsModel(headings, this);
    racuni_tree_ = new QTableView(page_);
    racuni_tree_->setObjectName("racuni_tree");
    racuni_tree_->setModel(model_);
    racuni_tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    racuni_tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    racuni_tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    racuni_tree_->verticalHeader()->hide();
    for (std::size_t c = 0; c < ACCOUNT_FIELDS.size(); ++c)
        racuni_tree_->setColumnWidth(static_cast<int>(c), ACCOUNT_FIELDS[c].column_width);
    layout->addWidget(racuni_tree_, 1);
}

// Returns a reference into the held data set, or to a static empty list when what is held is no
// array. Treat it, and any place found in it, as good only until the set is read again or changed.
const Json& BankovniRacunTab::bankovni_racuni() const {
    static const Json empty = Json::array();
    // After a failed read, what was read last.
    const Json& held = context_.sets->last_good(DataSetId::bankovni_racuni);
    return held.is_array() ? held : empty;
}

void BankovniRacunTab::refresh_bankovni_racun() {
    // Called from button clicks, and Qt does not support exceptions leaving a slot, so a failure
    // ends here in the log.
    try {
        // What another workstation stored since is read again.
        context_.fresh({DataSetId::bankovni_racuni});
        // Before create_tab there is nothing to fill, but the data set has already been brought up
        // to date above.
        if (!model_) return;
        std::vector<RowsModel::Row> rows;
        QStringList numbers;
        for (const auto& a : bankovni_racuni()) {
            const QString broj = to_qstring(core::text_of(a, polja::broj));
            RowsModel::Row row{{}, broj};
            row.cells.reserve(static_cast<qsizetype>(ACCOUNT_FIELDS.size()));
            for (const AccountField& field : ACCOUNT_FIELDS) row.cells << to_qstring(shown_value(a, field));
            rows.push_back(std::move(row));
            numbers << broj;
        }
        model_->set_rows(std::move(rows));
        // Refilling drops the user's choice and selects the first account again, so the actions
        // keep the chosen number in a variable of their own. With no accounts the index is -1, the
        // text is empty, and the actions answer with their warning.
        racun_combo_->clear();
        racun_combo_->addItems(numbers);
        racun_combo_->setCurrentIndex(numbers.isEmpty() ? -1 : 0);
        vlx::ui::say_whether_read(status_label_, *context_.sets, {DataSetId::bankovni_racuni});
    } catch (const std::exception& e) {
        qCCritical(lcFinance).noquote().nospace() << "refresh_bankovni_racun: " << e.what();
    }
}

// Gives the chosen number with its place in the list, or shows the reason and gives nothing. The
// place fits the list as held at this moment; the number is what stays valid across a dialog or a
// refresh.
std::optional<std::pair<std::string, std::size_t>> BankovniRacunTab::izabrani_racun(const char* warning_key) {
    const std::string value = racun_combo_ ? racun_combo_->currentText().toStdString() : std::string();
    if (value.empty()) {
        status_line_.show_message(prevod(warning_key), MessageKind::warning);
        return std::nullopt;
    }
    // The combo box is filled with bare numbers, so normally no separator is found and the whole
    // text is taken. Otherwise the part before the first " - " counts, the reverse of
    // broj_iz_reference, which takes the part after the last.
    const std::string broj = value.substr(0, value.find(" - "));
    const auto i = find_account_exact(bankovni_racuni(), broj);
    if (!i) {
        status_line_.show_message(prevod("racun_sa_brojem") + " '" + to_qstring(broj) + "' " + prevod("nije_pronadjen"),
                                  MessageKind::error);
        return std::nullopt;
    }
    return std::make_pair(broj, *i);
}

// Hands the operation and its form to core::commit. On failure the reason is already on the status
// line when false comes back, so callers just return, leaving the form as typed for another try.
template <class Form, class Op>
bool BankovniRacunTab::sacuvaj(Op&& operation, const Form& form) {
    const auto committed = core::commit(*context_.sets, std::forward<Op>(operation), form);
    if (committed) return true;
    status_line_.show_message(to_qstring(poruka(committed.error())), MessageKind::error);
    return false;
}

void BankovniRacunTab::dodaj_bankovni_racun() {
    const auto answer = dialogs_->ask_text(prevod("novi_racun"), prevod("unesite_broj_novog_racuna") + ":");
    if (!answer || answer->isEmpty()) return;
    NewAccountForm form;
    form.broj = answer->toStdString();
    // Each entry is written to the form member its table row points to. The number is not among
    // the entries, so the answer from the dialog is not overwritten. A key outside the table would
    // resolve to the first field, which is the number.
    for (const auto& [key, e] : entries_) form.*account_field(key).typed = e->text().toStdString();
    form.allow_negative_balance = negativno_->isChecked();
    if (!sacuvaj(open_account, form)) return;
    // refresh_all may be unset, so the page also refreshes itself.
    if (context_.refresh_all) context_.refresh_all();
    refresh_bankovni_racun();
    // The currency has a standard and so keeps its present text: after an opening in "EUR" it
    // still reads "EUR". The check box keeps its state too.
    for (const auto& [key, e] : entries_)
        if (account_field(key).standard.empty()) e->clear();
    status_line_.show_message(prevod("bankovni_racun_uspesno_dodat"), MessageKind::success);
}

void BankovniRacunTab::obrisi_bankovni_racun() {
    const auto chosen = izabrani_racun("izaberite_racun_za_brisanje");
    if (!chosen) return;
    const auto& [broj, place] = *chosen;
    const QString number = to_qstring(broj);
    // Checked before any question is asked, so the standard account is turned away whether or not
    // it has transactions.
    if (broj == STANDARDNI_DINARSKI_RACUN) {
        dialogs_->warning(prevod("upozorenje"), prevod("standardni_dinarski_racun_ne_moze_biti_obrisan") + "\n" +
                                                        prevod("ovaj_racun_je_potreban_za_osnovne_operacije_sistema"));
        return;
    }
    const Json account = bankovni_racuni()[place];
    // A missing list, or something else in its place, counts as no transactions. An account with
    // three transactions brings up two questions, one with none only the second; a no to either
    // leaves everything as it was.
    const std::size_t count =
            account.contains(polja::transakcije) && account[polja::transakcije].is_array() ? account[polja::transakcije].size() : 0;
    if (count > 0 &&
        !dialogs_->ask_yes_no(prevod("upozorenje"),
                              prevod("racun_ima_transakcija") + " '" + number + "' " + prevod("ima") + " " +
                                      QString::number(count) + " " + prevod("transakcija") + "!\n" +
                                      prevod("brisanje_ovog_racuna_moze_uticati_na_integritet_podataka") + "\n\n" +
                                      prevod("da_li_ste_sigurni_da_zelite_da_nastavite") + "?"))
        return;
    if (!dialogs_->ask_yes_no(prevod("potvrda"),
                              prevod("da_li_ste_sigurni_da_zelite_da_obrisete_racun") + " '" + number + "'?"))
        return;
    // Passes the number and not the place, which was looked up before the questions and may no
    // longer fit the list.
    if (!sacuvaj(delete_account, AccountChoice{.broj = broj})) return;
    if (context_.refresh_all) context_.refresh_all();
    refresh_bankovni_racun();
    status_line_.show_message(prevod("racun") + " '" + number + "' " + prevod("je_uspesno_obrisan"),
                              MessageKind::success);
}

void BankovniRacunTab::dodaj_novac_racunu() {
    const auto chosen = izabrani_racun("izaberite_racun_za_dodavanje_novca");
    if (!chosen) return;
    const auto& [broj, place] = *chosen;
    const Json& account = bankovni_racuni()[place];
    const double stanje = core::number_field(account, polja::stanje);
    const QString prompt =
            prevod("unesite_iznos_za_dodavanje_na_racun") + " " + to_qstring(broj) + ":\n" + prevod("trenutno_stanje") +
            ": " + money(stanje) + "\n(" +
            prevod("pozitivna_vrednost_dodaje_negativna_oduzima", "Pozitivna = dodaje, Negativna = oduzima") + ")";
    // The prompt and the lower limit are worked out from the account before the dialog opens.
    // Afterwards only the number and the typed amount are used, because the reference may not
    // survive a new reading of the list.
    const auto iznos = dialogs_->ask_number(prevod("dodaj_novac"), prompt, najmanji_iznos(account));
    if (!iznos) return;
    // The amount keeps its sign, so for an account that may go negative -50 is sent as a
    // withdrawal through the same form.
    if (!sacuvaj(deposit, DepositForm{.broj = broj, .iznos = *iznos})) return;
    if (context_.refresh_all) context_.refresh_all();
    refresh_bankovni_racun();
    status_line_.show_message(
            prevod("dodato") + " " + money(*iznos) + " " + prevod("na_racun") + " " + to_qstring(broj),
            MessageKind::success);
}

// Returns the window it opened, or null when no account is chosen or the number is not found. The
// caller does not own the window and must not use the pointer once it has been closed.
QWidget* BankovniRacunTab::prikazi_transakcije_racuna() {
    const std::string value = racun_combo_ ? racun_combo_->currentText().toStdString() : std::string();
    if (value.empty()) {
        status_line_.show_message(prevod("izaberite_racun_za_prikaz_transakcija"), MessageKind::warning);
        return nullptr;
    }
    const std::string broj = value.substr(0, value.find(" - "));
    const auto i = find_account_exact(bankovni_racuni(), broj);
    if (!i) {
        status_line_.show_message(prevod("racun_nije_pronadjen"), MessageKind::error);
        return nullptr;
    }
    const Json& account = bankovni_racuni()[*i];
    auto* window = new QDialog(context_.root);
    window->setObjectName("transakcije_window");
    // Closing deletes the window, and with it the model, table and buttons parented to it, so
    // repeated openings do not pile up.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(prevod("transakcije") + " - " + to_qstring(broj));
    window->resize(800, 600);
    auto* layout = new QVBoxLayout(window);
    auto* heading = new QLabel(prevod("transakcije_racuna") + ": " + to_qstring(broj), window);
    heading->setStyleSheet("font-weight: bold; font-size: 14pt;");
    layout->addWidget(heading);
    auto* model = new RowsModel({prevod("datum"), prevod("opis"), prevod("iznos"), prevod("tip"), prevod("stanje_nakon")},
                                window);
    std::vector<RowsModel::Row> rows;
    // The entries are copied into text rows in stored order, so nothing in the window refers to
    // the data set afterwards. A deposit made while it is open appears only when the window is
    // opened anew.
    if (account.contains(polja::transakcije) && account[polja::transakcije].is_array())
        for (const auto& t : account[polja::transakcije])
            rows.push_back({{to_qstring(core::text_of(t, polja::datum)), to_qstring(core::text_of(t, polja::opis)),
                             to_qstring(core::format_two_decimals(core::number_field(t, polja::iznos))),
                             to_qstring(core::text_of(t, polja::tip)),
                             to_qstring(core::format_two_decimals(core::number_field(t, polja::stanje_nakon)))},
                            {}});
    model->set_rows(std::move(rows));
    auto* table = new QTableView(window);
    table->setObjectName("transakcije_tree");
    table->setModel(model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One width for each of the five headings above; a new column needs its heading, cell and
    // width, and a higher loop bound.
    const int widths[] = {100, 300, 100, 100, 100};
    for (int c = 0; c < 5; ++c) table->setColumnWidth(c, widths[c]);
    layout->addWidget(table, 1);
    auto* close = new QPushButton(prevod("zatvori"), window);
    connect(close, &QPushButton::clicked, window, &QDialog::close);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    layout->addLayout(row);
    // Not modal, so the page stays usable and several accounts' transactions can be open side by
    // side.
    window->setModal(false);
    window->show();
    return window;
}

std::pair<bool, double> BankovniRacunTab::proveri_dostupnost_sredstava(const std::string& broj_racuna,
                                                                       double potrebni_iznos) const {
    // The namespace is spelled out because this method's own name hides the free function. The
    // answer rests on the list last read; no new reading is started here.
    return finance::proveri_dostupnost_sredstava(bankovni_racuni(), broj_racuna, potrebni_iznos);
}

}  // namespace vlx::finance
