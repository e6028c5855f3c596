// The chart-of-accounts sub-tab: the account form, the overview with its
// search, and its additions, edits and deletions.
#include "accounting/ui/chart_view.h"

#include <functional>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "accounting/accounting_operations.h"
#include "accounting/accounting_tab.h"
#include "accounting/ui/import_export_view.h"
#include "accounting/ui/journal_view.h"
#include "accounting/ui/view_support.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "system/activity_log.h"
#include "ui/dialogs.h"
#include "ui/shown_windows.h"

namespace vlx::accounting {

using namespace views;

// Selects the entry with this text, or no entry when the text is empty. A text that is not in the
// list is appended first, so a stored value that is no longer offered can still be shown; it stays
// in the list until the combo is filled again. The search is exact and case-sensitive, so another
// spelling becomes an entry of its own.
void choose_text(QComboBox* combo, const QString& text) {
    if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int i = combo->findText(text);
    if (i < 0) {
        combo->addItem(text);
        i = combo->count() - 1;
    }
    combo->setCurrentIndex(i);
}

void fill_combo(QComboBox* combo, const std::vector<std::string>& entries) {
    combo->clear();
    for (const auto& e : entries) combo->addItem(to_qstring(e));
    // Qt selects the first entry added to an empty combo by itself; this takes that choice back,
    // so every refill ends with nothing chosen.
    combo->setCurrentIndex(-1);
}

// ---- model -------------------------------------------------------------------

void ChartModel::set_rows(std::vector<std::pair<std::string, OverviewRow>> rows) {
    // take_rows gets two comparisons: the whole row, and the key alone. With them, an account
    // whose cells changed can be told from a different account.
    const auto same_account = [](const auto& a, const auto& b) { return a.first == b.first; };
    take_rows(rows_, std::move(rows), std::equal_to<>(), same_account);
}

int ChartModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChartModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column_count; }

// Every column answers UserRole with the account's key in the chart. Editing and deleting find the
// account through it and not through the displayed text.
QVariant ChartModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= column_count) return {};
    const auto& [key, row] = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return to_qstring(row[static_cast<std::size_t>(index.column())]);
    if (role == Qt::UserRole) return to_qstring(key);
    return {};
}

QVariant ChartModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        section >= column_count) return {};
    // The order must follow the cells of OverviewRow, as data() picks a cell by the same column
    // number. The translation is looked up at each call, not stored in the model.
    static const char* keys[column_count] = {"broj_konta",         "naziv_konta", "klasa",  "tip_izvestaja", "podklasa",
                                             "medjunarodni_naziv", "standard",    "status", "datum_kreiranja"};
    return prevod(keys[section]);
}

// ---- view --------------------------------------------------------------------

ChartView::ChartView(AccountingTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    // Builds the three tabs but loads no accounts: the overview stays empty until
    // refresh_kontni_okvir or a search runs.
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(prevod("kontni_okvir"), this);
    header->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(header);
    inner_ = new QTabWidget(this);
    layout->addWidget(inner_, 1);
    // The form has to stay the first tab, because edit_konto switches to index 0 to show the
    // account it loaded.
    inner_->addTab(build_form_tab(), QStringLiteral("➕ ") + prevod("novi_konto"));
    inner_->addTab(build_overview_tab(), QStringLiteral("Overview"));
    inner_->addTab(build_exchange_tab(), QStringLiteral("📥📤 ") + prevod("import_export"));
}

QWidget* ChartView::build_form_tab() {
    auto* page = new QWidget(inner_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(prevod("dodavanje") + QStringLiteral(" ") + prevod("konto"), page));
    build_account_fields(page, layout);
    build_account_buttons(page, layout);
    layout->addStretch();

    refresh_class_dropdown();
    // Without classes to choose from, nothing could narrow the sub-classes, so all of them are
    // offered. Otherwise the list stays empty until a class is chosen.
    if (klasa_->count() == 0) fill_combo(podklasa_, all_subclass_names(tab_.data().subclasses_data()));
    return page;
}

void ChartView::build_account_fields(QWidget* page, QVBoxLayout* layout) {
    auto* form = new QFormLayout();
    broj_ = new QLineEdit(page);
    naziv_ = new QLineEdit(page);
    klasa_ = new QComboBox(page);
    tip_ = new QComboBox(page);
    podklasa_ = new QComboBox(page);
    medjunarodni_ = new QLineEdit(page);
    vlx::ui::takes_up_to(broj_, vlx::ui::longest::text(10));
    vlx::ui::takes_up_to(naziv_, vlx::ui::longest::text(40));
    vlx::ui::takes_up_to(medjunarodni_, vlx::ui::longest::text(10));
    standard_ = new QComboBox(page);
    status_ = new QComboBox(page);
    for (auto t : REPORT_TYPES) tip_->addItem(to_qstring(t));
    // No report type is chosen at the start; the class may set it later through
    // on_tip_izvestaja_change.
    tip_->setCurrentIndex(-1);
    for (auto s : ACCOUNT_STANDARDS) standard_->addItem(to_qstring(s));
    standard_->setCurrentText(to_qstring(DEFAULT_STANDARD));
    status_->addItem(prevod("aktivan"));
    status_->addItem(prevod("neaktivan"));
    status_->setCurrentIndex(0);
    const std::pair<const char*, QWidget*> fields[] = {
            {"broj_konta", broj_}, {"naziv_konta", naziv_},  {"klasa", klasa_},
            {"tip_izvestaja", tip_}, {"podklasa", podklasa_}, {"medjunarodni_naziv", medjunarodni_},
            {"standard", standard_}, {"status", status_}};
    for (const auto& [key, widget] : fields) form->addRow(prevod(key) + QStringLiteral(":"), widget);
    layout->addLayout(form);
    // activated comes only from a choice made by the user, not from setCurrentIndex or a refill.
    // Code that changes the class itself therefore has to call on_klasa_change, as edit_konto
    // does, and the handlers cannot set each other off.
    connect(klasa_, &QComboBox::activated, this, [this] { on_klasa_change(); });
    connect(tip_, &QComboBox::activated, this, [this] { on_tip_izvestaja_change(); });
}

void ChartView::build_account_buttons(QWidget* page, QVBoxLayout* layout) {
    auto* buttons = new QHBoxLayout();
    auto add_button = [&](const QString& text, auto action) {
        auto* b = new QPushButton(text, page);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
    };
    add_button(QStringLiteral("➕ ") + prevod("dodaj_konto"), [this] { dodaj_konto(); });
    add_button(QStringLiteral("✏️ ") + prevod("izmeni_konto"), [this] { izmeni_konto(); });
    add_button(prevod("osvezi"), [this] { refresh_kontni_okvir(); });
    // This button only empties the form. Deleting a stored account is done from the overview,
    // through obrisi_konto.
    add_button(QStringLiteral("🗑️ ") + prevod("obrisi"), [this] { clear_kontni_form(); });
    layout->addLayout(buttons);
}

QWidget* ChartView::build_overview_tab() {
    auto* page = new QWidget(inner_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(prevod("pregled_kontnog_okvira"), page));
    build_overview_table(page, layout);
    build_overview_search(page, layout);
    build_overview_buttons(page, layout);
    return page;
}

void ChartView::build_overview_table(QWidget* page, QVBoxLayout* layout) {
    model_ = new ChartModel(this);
    overview_ = new QTableView(page);
    overview_->setModel(model_);
    overview_->setSelectionBehavior(QAbstractItemView::SelectRows);
    overview_->setSelectionMode(QAbstractItemView::SingleSelection);
    overview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One width per column, in the order of the headers. A column added to the model needs an
    // entry here too, since the loop runs up to column_count.
    const int widths[] = {100, 200, 100, 120, 150, 200, 100, 100, 150};
    for (int c = 0; c < ChartModel::column_count; ++c) overview_->setColumnWidth(c, widths[c]);
    connect(overview_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { edit_konto(i); });
    layout->addWidget(overview_, 1);
}

void ChartView::build_overview_search(QWidget* page, QVBoxLayout* layout) {
    auto* search_box = new QGroupBox(prevod("pametna_pretraga"), page);
    auto* search_row = new QHBoxLayout(search_box);
    search_row->addWidget(new QLabel(prevod("pretraga") + QStringLiteral(":"), search_box));
    search_ = new QLineEdit(search_box);
    vlx::ui::takes_up_to(search_, vlx::ui::longest::text(30));
    // The search runs at each change of the text. The button below repeats the same search for an
    // unchanged text, which matters when the chart has changed in the meantime.
    connect(search_, &QLineEdit::textChanged, this, [this] { search_kontni(); });
    search_row->addWidget(search_);
    auto* find = new QPushButton(prevod("pretrazi"), search_box);
    connect(find, &QPushButton::clicked, this, [this] { search_kontni(); });
    search_row->addWidget(find);
    auto* reset = new QPushButton(prevod("resetuj"), search_box);
    connect(reset, &QPushButton::clicked, this, [this] { reset_kontni_search(); });
    search_row->addWidget(reset);
    layout->addWidget(search_box);
}

void ChartView::build_overview_buttons(QWidget* page, QVBoxLayout* layout) {
    auto* buttons = new QHBoxLayout();
    auto* refresh = new QPushButton(prevod("osvezi"), page);
    connect(refresh, &QPushButton::clicked, this, [this] { refresh_kontni_okvir(); });
    auto* remove = new QPushButton(QStringLiteral("🗑️ ") + prevod("obrisi_konto"), page);
    connect(remove, &QPushButton::clicked, this, [this] { obrisi_konto(); });
    buttons->addWidget(refresh);
    buttons->addWidget(remove);
    auto* to_workbook = new QPushButton(QStringLiteral("📤 ") + prevod("export_excel"), page);
    // The exchange tab has buttons with the same captions, so the object names are what sets these
    // two apart.
    to_workbook->setObjectName(QStringLiteral("overview_export_excel"));
    connect(to_workbook, &QPushButton::clicked, this, [this] { exchange(&ImportExportView::export_kontni_excel); });
    auto* to_pdf = new QPushButton(prevod("export_pdf"), page);
    to_pdf->setObjectName(QStringLiteral("overview_export_pdf"));
    connect(to_pdf, &QPushButton::clicked, this, [this] { exchange(&ImportExportView::export_kontni_pdf); });
    buttons->addWidget(to_workbook);
    buttons->addWidget(to_pdf);
    buttons->addStretch();
    layout->addLayout(buttons);
}

QWidget* ChartView::build_exchange_tab() {
    auto* page = new QWidget(inner_);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(prevod("import_export_kontnog_okvira"), page));
    using Operation = void (ImportExportView::*)();
    // Pairs each caption with the operation it starts, so another exchange button needs only
    // another entry.
    const std::pair<QString, Operation> actions[] = {
        {QStringLiteral("📥 ") + prevod("import_excel"), &ImportExportView::import_kontni_excel},
        {QStringLiteral("📤 ") + prevod("export_excel"), &ImportExportView::export_kontni_excel},
        {prevod("export_pdf"), &ImportExportView::export_kontni_pdf},
        {prevod("generisi_template"), &ImportExportView::generate_kontni_template},
    };
    for (const auto& [text, operation] : actions) {
        auto* button = new QPushButton(text, page);
        // The operation is captured by value, because the click comes long after the loop has
        // ended.
        connect(button, &QPushButton::clicked, this, [this, operation] { exchange(operation); });
        layout->addWidget(button);
    }
    layout->addStretch();
    return page;
}

// Runs any ImportExportView operation that takes no arguments. The view is asked for at the click
// and not when the buttons are built; if there is none, the click does nothing.
void ChartView::exchange(void (ImportExportView::*operation)()) {
    // The chart's workbook and PDF exchange lives with the page's other
    // file exchange; these buttons reach the same operations.
    if (ImportExportView* io = tab_.import_export()) (io->*operation)();
}

// Gathers the fields without checking them; adding and editing pass the result straight to their
// stored operations.
AccountForm ChartView::read_form() const {
    AccountForm f;
    f.broj = text_of(broj_);
    f.naziv = text_of(naziv_);
    f.klasa = chosen_text(klasa_);
    f.tip_izvestaja = chosen_text(tip_);
    f.podklasa = chosen_text(podklasa_);
    f.medjunarodni_naziv = text_of(medjunarodni_);
    f.standard = chosen_text(standard_);
    f.status = chosen_text(status_);
    return f;
}

// Puts the report type that belongs to the chosen class into tip_. It also runs when the user
// picks a report type, so where the class prescribes one, a different choice is replaced at once.
// If form_report_type gives none, the choice stays.
void ChartView::on_tip_izvestaja_change() {
    if (const auto type = form_report_type(chosen_text(klasa_))) choose_text(tip_, to_qstring(*type));
}

// Refills the sub-classes for the chosen class, which drops the sub-class chosen before, then
// adjusts the report type. A caller that wants a certain sub-class must set it after this call.
void ChartView::on_klasa_change() {
    const AccountingData& books = tab_.data();
    fill_combo(podklasa_, subclass_choices(chosen_text(klasa_), books.subclasses_data(), books.kontni_okvir_data()));
    on_tip_izvestaja_change();
}

// The refill also clears the chosen class, while the sub-class list stays as it was.
void ChartView::refresh_class_dropdown() { fill_combo(klasa_, form_class_choices(tab_.data().settings_data())); }

// With a class chosen, the sub-classes are narrowed to it and the report type is adjusted as well;
// without one, all names are offered. Either way the sub-class chosen before is lost.
void ChartView::refresh_subclass_dropdown() {
    if (klasa_->currentIndex() >= 0)
        on_klasa_change();
    else
        fill_combo(podklasa_, all_subclass_names(tab_.data().subclasses_data()));
}

void ChartView::show_error(const core::Failure& failure) {
    tab_.dialogs().error(prevod("greska"), to_qstring(failure.text()));
}

// The account is stored before anything on the screen changes. If that fails, the method ends with
// the form as it was typed, so the user can correct it and try again. Only after a success are the
// overview redrawn and the form emptied.
void ChartView::dodaj_konto() {
    const AccountForm form = read_form();
    const auto added = core::commit(tab_.data().sets(), ops::add_account, form);
    if (!tab_.stored(added, "greska_pri_dodavanju_konta", [this](const core::Failure& f) { show_error(f); })) return;
    refresh_kontni_okvir();
    clear_kontni_form();
    tab_.dialogs().info(prevod("uspeh"), prevod("konto_uspesno_dodat"));
}

// Follows the same steps as dodaj_konto. The operation gets the form alone: the view does not
// remember which account edit_konto loaded, so nothing here links the edit to the row that was
// double-clicked.
void ChartView::izmeni_konto() {
    const AccountForm form = read_form();
    const auto edited = core::commit(tab_.data().sets(), ops::edit_account, form);
    if (!tab_.stored(edited, "greska_pri_izmeni_konta", [this](const core::Failure& f) { show_error(f); })) return;
    refresh_kontni_okvir();
    clear_kontni_form();
    tab_.dialogs().info(prevod("uspeh"), prevod("konto_uspesno_izmenjen"));
}

void ChartView::edit_konto(const QModelIndex& index) {
    if (!index.isValid()) return;
    const std::string key = to_std_string(model_->data(index, Qt::UserRole).toString());
    const Json& chart = tab_.data().kontni_okvir_data();
    // The row may have been drawn from an earlier state of the chart, so the account is looked up
    // again and a missing one is ignored.
    if (!chart.is_object() || !chart.contains(key)) return;
    const AccountForm form = form_from_account(chart.at(key));
    broj_->setText(to_qstring(form.broj));
    naziv_->setText(to_qstring(form.naziv));
    // The order of these calls matters. on_klasa_change refills the sub-classes and may set a
    // report type, so the stored type and sub-class are put in after it; set earlier, the
    // sub-class would be cleared and the type could be replaced.
    choose_text(klasa_, to_qstring(form.klasa));
    on_klasa_change();
    choose_text(tip_, to_qstring(form.tip_izvestaja));
    choose_text(podklasa_, to_qstring(form.podklasa));
    choose_text(status_, to_qstring(form.status));
    inner_->setCurrentIndex(0);
}

// Asks once for the deletion and a second time if the account has journal lines. Refusing either
// question leaves everything as it is.
void ChartView::obrisi_konto() {
    const QModelIndexList selected = overview_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        tab_.dialogs().warning(prevod("upozorenje"), prevod("molimo_izaberite_konto_koji_zelite_da_obrisete"));
        return;
    }
    const QModelIndex row = selected.first();
    const std::string broj = to_std_string(model_->data(row, Qt::UserRole).toString());
    // The name is the one displayed in the row. It appears in the question and goes on to the
    // deletion together with the key.
    const std::string naziv = to_std_string(model_->index(row.row(), ChartModel::naziv).data().toString());
    if (!tab_.dialogs().ask_yes_no(prevod("potvrda_brisanja"),
                                   prevod("da_li_ste_sigurni_da_zelite_da_obrisete_konto") + quoted(broj) +
                                           QStringLiteral(" -") + quoted(naziv) + QStringLiteral("?")))
        return;
    // The question about journal lines asks about the lines stored now.
    AccountingData& books = tab_.data();
    books.read_fresh({DataSetId::accounting_knjizenja});
    // Counted after the fresh read and after the first answer, so lines posted while that question
    // was open are seen too.
    const bool with_lines = journal_lines_on(books.knjizenja_data(), broj) > 0;
    if (with_lines && !tab_.dialogs().ask_yes_no(prevod("upozorenje"), prevod("konto_se_koristi_u_knjizenju") +
                                                                             quoted(broj) + QStringLiteral(". ") +
                                                                             prevod("da_li_zelite_da_forsira_brisanje") +
                                                                             QStringLiteral("?")))
        return;
    // with_lines carries the outcome of the count into the operation: true means that the user was
    // told about the lines and still agreed.
    const auto deleted = core::commit(books.sets(), ops::delete_account,
                                      ops::AccountDeletion{.broj = broj, .naziv = naziv, .with_lines = with_lines});
    if (!tab_.stored(deleted, "greska_pri_brisanju_konta", [this](const core::Failure& f) { show_error(f); })) return;
    // The whole page is refreshed, where adding and editing refresh only the chart and the journal
    // form's choices.
    tab_.refresh_all_accounting_tabs();
    tab_.dialogs().info(prevod("uspeh"), prevod("konto") + quoted(broj) + QStringLiteral(" ") +
                                                 prevod("je_uspesno_obrisan") + QStringLiteral("!"));
}

void ChartView::clear_kontni_form() {
    broj_->clear();
    naziv_->clear();
    medjunarodni_->clear();
    // Setting the index does not emit activated, so no handler runs and the sub-class list keeps
    // the entries of the last chosen class. The standard and the status are left without a choice
    // too.
    for (QComboBox* c : {klasa_, tip_, podklasa_, standard_, status_}) c->setCurrentIndex(-1);
}

// Shows the given accounts in the order of the keys, for the whole chart as well as for search
// results. Keys that the chart does not hold are left out.
void ChartView::show_keys(const std::vector<std::string>& keys) {
    whole_in_.reset();  // the caller says when these are the whole chart
    const Json& chart = tab_.data().kontni_okvir_data();
    std::vector<std::pair<std::string, OverviewRow>> rows;
    rows.reserve(keys.size());
    // The index is built once for the call, so that each key need not search the chart again.
    const auto accounts = core::index_members(chart);
    for (const auto& key : keys)
        if (const Json* account = core::member_of(accounts, key)) rows.emplace_back(key, overview_row(key, *account));
    model_->set_rows(std::move(rows));
}

void ChartView::refresh_kontni_okvir() {
    const Json& chart = tab_.data().kontni_okvir_data();
    // A posting moves the journal only: the whole chart drawn stays.
    const bool moved = whole_from_.moved(tab_.data().sets());
    const std::string language = i18n::get_jezik_sistem().trenutni_jezik();
    // whole_in_ holds the language in which the whole chart was last drawn, and nothing while
    // search results are shown. The rows are therefore rebuilt after a change of the chart, after
    // a change of language and after a search, and otherwise kept.
    if (moved || whole_in_ != language) {
        std::vector<std::string> keys;
        if (chart.is_object())
            for (const auto& [key, account] : chart.items()) keys.push_back(key);
        show_keys(keys);
        // Must come after show_keys, which resets it; set before, the mark would be lost and every
        // refresh would rebuild the rows.
        whole_in_ = language;
    }
    // An account just added is offered in the journal form at once.
    if (JournalView* journal = tab_.journal()) journal->_refresh_knjizenje_comboboxes();
    system::add_log_to_system("Sistem", "Chart of accounts refreshed successfully");
}

// Called on every change of the search text and by the search button. A query of nothing but
// spaces counts as empty and brings the whole chart back through refresh_kontni_okvir.
void ChartView::search_kontni() {
    const std::string query = core::trim_ascii(text_of(search_));
    if (query.empty()) {
        refresh_kontni_okvir();
        return;
    }
    const auto keys = search_chart(tab_.data().kontni_okvir_data(), query);
    show_keys(keys);
    system::add_log_to_system("Sistem", "Chart of accounts search: " + std::to_string(keys.size()) + " results found");
}

// Clearing the field emits textChanged, which runs search_kontni with an empty query and so
// restores the whole chart. If the field is already empty, no signal comes and the table stays as
// it is.
void ChartView::reset_kontni_search() { search_->clear(); }

}  // namespace vlx::accounting
