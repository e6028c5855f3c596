// The settings sub-tab: the settings record, the lock and password buttons,
// cost centres, subjects, classes, sub-classes and the period settings.
#include "accounting/ui/settings_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/accounting_operations.h"
#include "accounting/accounting_tab.h"
#include "accounting/chart_rules.h"
#include "accounting/reference_lists.h"
#include "accounting/ui/chart_view.h"
#include "accounting/ui/import_export_view.h"
#include "accounting/ui/journal_view.h"
#include "accounting/ui/view_support.h"
#include "core/constants.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/responsive_utils.h"
#include "ui/shown_windows.h"

namespace vlx::accounting {

using namespace views;

namespace {

namespace p = podesavanja;

// The colon is added here, so a translated text under key must not end in one itself.
QLabel* caption(const char* key, QWidget* parent) {
    auto* label = new QLabel(prevod(key) + QStringLiteral(":"), parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}
// The receiver doubles as the connection's context object: once it is destroyed, Qt drops the
// connection and action can no longer run on a dead view. The callers pass this, since their
// lambdas capture the view. The button itself belongs to parent.
QPushButton* button(const QString& text, QWidget* parent, QObject* receiver, std::function<void()> action) {
    auto* b = new QPushButton(text, parent);
    QObject::connect(b, &QPushButton::clicked, receiver, std::move(action));
    return b;
}
// Clearing first makes this a full refill, which also drops the selection. After any refresh a
// remove button therefore needs a new choice in the list.
void fill_list(QListWidget* list, const std::vector<std::string>& lines) {
    list->clear();
    for (const auto& line : lines) list->addItem(to_qstring(line));
}
// An empty string stands for nothing selected, and the remove methods test for exactly that before
// they go on. A selected row gives its visible text, so whatever a list shows is also what the
// caller has to look up or remove by.
std::string selected_line(const QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? std::string() : to_std_string(items.first()->text());
}

}  // namespace

// The data is loaded before any group is built, because the builders read the settings record, the
// cost centres, the subjects and the sub-classes while they create their widgets. The groups then
// go into one scrolled body from top to bottom. The widgets belong to their Qt parents, so the
// view deletes nothing itself.
SettingsView::SettingsView(AccountingTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    tab_.data().load_accounting_data();
    QWidget* inner = ui::add_scrolled_body(new QVBoxLayout(this), this);
    auto* layout = new QVBoxLayout(inner);
    auto* title = new QLabel(prevod("accounting_settings"), inner);
    title->setStyleSheet(QStringLiteral("font-weight: bold; color: #2E86AB;"));
    auto* subtitle = new QLabel(prevod("system_configuration_and_data_management"), inner);
    subtitle->setStyleSheet(QStringLiteral("color: #666666;"));
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(build_basic(inner));
    layout->addWidget(build_cost_centers(inner));
    layout->addWidget(build_subjects(inner));
    layout->addWidget(build_classes(inner));
    layout->addWidget(build_subclasses(inner));
    layout->addWidget(build_periods(inner));
    layout->addWidget(build_analysis(inner));
    // Leaves 120 pixels free under the last group; the stretch then takes up the remaining height,
    // so the groups stay together at the top of a tall window.
    layout->addSpacing(120);
    layout->addStretch();
}

// The five names fill FallbackClasses by position, so their order has to match its fields. Four
// are looked up in the current language, while "CAPITAL" is the same text in every language. They
// are read again at each call, and add_class and remove_class pass them on with their forms.
FallbackClasses SettingsView::fallback_classes() const {
    return {i18n::get_prevod("aktiva"), i18n::get_prevod("pasiva"), "CAPITAL", i18n::get_prevod("prihodi"),
            i18n::get_prevod("rashodi")};
}

// ---- the settings record -----------------------------------------------------

QWidget* SettingsView::build_basic(QWidget* parent) {
    // The order matters: build_basic_fields creates the widgets that place_basic_fields puts into
    // the grid, and the buttons go into the row below them.
    auto* box = new QGroupBox(prevod("basic_company_settings"), parent);
    auto* grid = new QGridLayout(box);
    build_basic_fields(box);
    place_basic_fields(box, grid);
    build_basic_buttons(box, grid);
    return box;
}

// Creates the inputs and fills them from the stored record, taken as one SettingsForm. Both class
// boxes must exist before the first refill, since on_settings_klasa_change reads the one and
// writes the other.
void SettingsView::build_basic_fields(QGroupBox* box) {
    const SettingsForm stored = settings_form_of(tab_.data().settings_data());
    naziv_firme_ = new QLineEdit(to_qstring(stored.naziv_firme), box);
    period_poslovanja_ = new QLineEdit(to_qstring(stored.period_poslovanja), box);
    valuta_ = new QComboBox(box);
    // The choices have to be in the box before the stored currency can be picked from them.
    for (auto code : core::SUPPORTED_CURRENCIES) valuta_->addItem(to_qstring(code));
    choose_text(valuta_, to_qstring(stored.default_valuta));
    kurs_ = new QLineEdit(to_qstring(stored.kurs), box);
    vlx::ui::takes_up_to(naziv_firme_, vlx::ui::longest::text(40));
    vlx::ui::takes_up_to(period_poslovanja_, vlx::ui::longest::text(15));
    vlx::ui::takes_up_to(kurs_, vlx::ui::longest::number());
    kontni_okvir_ = new QComboBox(box);
    for (auto s : CHART_STANDARDS) kontni_okvir_->addItem(to_qstring(s));
    default_klasa_ = new QComboBox(box);
    default_podklasa_ = new QComboBox(box);
    // The activated signal comes only from a choice made by the user, not from a change made in
    // code. That is why the stored class chosen further down needs its own call to
    // on_settings_klasa_change.
    connect(default_klasa_, &QComboBox::activated, this, [this] { on_settings_klasa_change(); });
    refresh_settings_class_dropdown();
    // The stored choices stay chosen, so a Save that touches nothing keeps them.
    choose_text(kontni_okvir_, to_qstring(stored.default_kontni_okvir));
    // Class first, then its sub-classes, then the stored sub-class: the sub-class box offers only
    // what fits the chosen class, so picking the stored sub-class before the refill would look for
    // it in the wrong list.
    choose_text(default_klasa_, to_qstring(stored.default_klasa));
    on_settings_klasa_change();
    choose_text(default_podklasa_, to_qstring(stored.default_podklasa));

}

// Lays the fields out in two columns, each caption in one row and its widget in the next. The left
// column has three pairs and fills rows 0 to 5, the right one has four and fills rows 0 to 7. The
// business period, second on the left, thus gets its caption in row 2 and its field in row 3.
void SettingsView::place_basic_fields(QGroupBox* box, QGridLayout* grid) {
    const std::pair<const char*, QWidget*> left[] = {
            {"company_name", naziv_firme_}, {"business_period", period_poslovanja_}, {"default_currency", valuta_}};
    const std::pair<const char*, QWidget*> right[] = {{"default_exchange_rate", kurs_},
                                                      {"default_chart_of_accounts", kontni_okvir_},
                                                      {"default_class", default_klasa_},
                                                      {"default_subclass", default_podklasa_}};
    int row = 0;
    for (const auto& [key, widget] : left) {
        grid->addWidget(caption(key, box), row++, 0);
        grid->addWidget(widget, row++, 0);
    }
    // The right column starts again from the top, beside the left one.
    row = 0;
    for (const auto& [key, widget] : right) {
        grid->addWidget(caption(key, box), row++, 1);
        grid->addWidget(widget, row++, 1);
    }
}

// Adds the save, lock and password buttons as one strip. Only saving is handled in this view;
// locking and changing the password are passed straight to the tab.
void SettingsView::build_basic_buttons(QGroupBox* box, QGridLayout* grid) {
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(button(prevod("save_settings"), box, this, [this] { sacuvaj_podesavanja(); }));
    auto* lock = button(prevod("lock_module"), box, this, [this] { tab_.lock_module(); });
    // The object name does not change with the language, so the button can be found by it whatever
    // its translated text is.
    lock->setObjectName(QStringLiteral("lock_module"));
    buttons->addWidget(lock);
    auto* password = button(prevod("sifra_racunovodstva"), box, this, [this] { tab_.change_password(); });
    password->setObjectName(QStringLiteral("change_password"));
    buttons->addWidget(password);
    buttons->addStretch();
    // Row 8 is the first one free under the longer right column, whose four pairs end in row 7,
    // and the strip spans both columns. Another pair on the right would need this number raised by
    // two.
    grid->addLayout(buttons, 8, 0, 1, 2);
}

// Collects all seven fields into one form and commits them together, so a change to a single field
// still writes the others as they stand on screen. The texts are passed on as typed, without
// trimming or a check of the exchange rate here. The success message appears only when stored
// returns true.
void SettingsView::sacuvaj_podesavanja() {
    // Designated initialisers must follow the order in which SettingsForm declares its fields; a
    // field added in the middle of the struct belongs at the same place here.
    const auto saved = core::commit(tab_.data().sets(), ops::save_settings,
                                    SettingsForm{.naziv_firme = to_std_string(naziv_firme_->text()),
                                                 .period_poslovanja = to_std_string(period_poslovanja_->text()),
                                                 .default_valuta = chosen_text(valuta_),
                                                 .kurs = to_std_string(kurs_->text()),
                                                 .default_kontni_okvir = chosen_text(kontni_okvir_),
                                                 .default_klasa = chosen_text(default_klasa_),
                                                 .default_podklasa = chosen_text(default_podklasa_)});
    // This failure text gets its own lead-in before the reason, which is why show_error is not
    // used.
    if (!tab_.stored(saved, "greska_pri_cuvanju_podesavanja", [this](const core::Failure& f) {
            tab_.dialogs().error(prevod("greska"),
                                 prevod("greska_pri_cuvanju_podesavanja") + QStringLiteral(": ") + to_qstring(f.text()));
        }))
        return;
    tab_.dialogs().info(prevod("uspeh"), prevod("podesavanja_su_uspesno_sacuvana"));
}

void SettingsView::show_error(const core::Failure& failure) {
    tab_.dialogs().error(prevod("error"), to_qstring(failure.text()));
}

// Refills only the default-class box. It runs once while the view is built and again from
// after_class_change; the sub-class box has its own refill in on_settings_klasa_change.
void SettingsView::refresh_settings_class_dropdown() {
    fill_combo(default_klasa_, settings_class_choices(tab_.data().settings_data()));
}

// Rebuilds the sub-class choices for the class now chosen, then asks for the earlier sub-class
// again, so that a choice which also fits the new class is not lost through the refill.
void SettingsView::on_settings_klasa_change() {
    // The text is copied before fill_combo replaces the entries. An index below zero means nothing
    // is chosen, as on the first call during construction, and then an empty text is carried over.
    const QString kept = default_podklasa_->currentIndex() < 0 ? QString() : default_podklasa_->currentText();
    fill_combo(default_podklasa_, settings_subclass_choices(chosen_text(default_klasa_), tab_.data().subclasses_data()));
    choose_text(default_podklasa_, kept);
}

// ---- cost centres --------------------------------------------------------------

QWidget* SettingsView::build_cost_centers(QWidget* parent) {
    auto* box = new QGroupBox(prevod("cost_center_management"), parent);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout();
    row->addWidget(caption("new_cost_center", box));
    cost_center_entry_ = new QLineEdit(box);
    vlx::ui::takes_up_to(cost_center_entry_, vlx::ui::longest::text(20));
    row->addWidget(cost_center_entry_);
    row->addWidget(button(QStringLiteral("➕ ") + prevod("dodaj"), box, this, [this] { add_cost_center(); }));
    row->addWidget(button(QStringLiteral("🗑️ ") + prevod("ukloni"), box, this, [this] { remove_cost_center(); }));
    layout->addLayout(row);
    layout->addWidget(caption("available_cost_centers", box));
    cost_centers_ = new QListWidget(box);
    cost_centers_->setMaximumHeight(90);
    layout->addWidget(cost_centers_);
    // The list must already exist here, as the refresh writes into it directly.
    refresh_cost_centers_list();
    return box;
}

// The journal view is asked for at each call and may be null; then there is nothing to refill and
// the change to the settings still stands.
void SettingsView::refill_journal_lists() {
    if (JournalView* journal = tab_.journal()) journal->_refresh_knjizenje_comboboxes();
}

void SettingsView::refresh_cost_centers_list() {
    fill_list(cost_centers_, cost_center_names(tab_.data().cost_centers_data()));
}

// Three outcomes are kept apart. A refused entry changes nothing on screen and leaves the typed
// text for correction. An entry that was not refused but could not be stored still refreshes the
// list, yet gives no success message. Only a stored one also refills the journal's lists and
// empties the field.
void SettingsView::add_cost_center() {
    const std::string typed = to_std_string(cost_center_entry_->text());
    // The raw text goes to the operation; the name used in the message is worked out separately by
    // cost_center_name once the entry has not been refused.
    const auto added = core::commit(tab_.data().sets(), ops::add_cost_center, ops::CostCenterForm{.naziv = typed});
    const bool saved = tab_.stored(added, "error", [this](const core::Failure& f) { show_error(f); });
    if (added.refused) return;
    const std::string name = cost_center_name(typed);
    // Comes before the test of saved, so that the list shows what the data holds even after a
    // failed save.
    refresh_cost_centers_list();
    if (!saved) return;
    refill_journal_lists();
    cost_center_entry_->clear();
    tab_.dialogs().info(prevod("success"), prevod("cost_center") + quoted(name) + QStringLiteral(" ") +
                                                   prevod("added_successfully") + QStringLiteral("!"));
}

// Checks in the order selection, permission, question, and commits only after all three. Each
// early return leaves the data and the list as they were.
void SettingsView::remove_cost_center() {
    const std::string name = selected_line(cost_centers_);
    if (name.empty()) {
        tab_.dialogs().error(prevod("error"), prevod("please_select_cost_center_to_remove"));
        return;
    }
    // Asked before the confirmation, so the user is not made to confirm a removal that the rules
    // turn down anyway.
    if (const auto removable = cost_center_removable(name); !removable) {
        tab_.dialogs().error(prevod("error"), to_qstring(removable.error().text()));
        return;
    }
    if (!tab_.dialogs().ask_yes_no(prevod("confirm"),
                                   prevod("are_you_sure_you_want_to_remove") + quoted(name) + QStringLiteral("?")))
        return;
    const auto removed = core::commit(tab_.data().sets(), ops::remove_cost_center, ops::CostCenterForm{.naziv = name});
    const bool saved = tab_.stored(removed, "error", [this](const core::Failure& f) { show_error(f); });
    // Runs after a failure too, so the list again matches the data; the journal's lists follow
    // only a removal that was stored.
    refresh_cost_centers_list();
    if (!saved) return;
    refill_journal_lists();
    tab_.dialogs().info(prevod("success"), prevod("cost_center") + quoted(name) + QStringLiteral(" ") +
                                                   prevod("removed_successfully") + QStringLiteral("!"));
}

// ---- subjects --------------------------------------------------------------------

QWidget* SettingsView::build_subjects(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral("👥 ") + prevod("subject_management"), parent);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout();
    row->addWidget(caption("new_subject", box));
    subject_entry_ = new QLineEdit(box);
    vlx::ui::takes_up_to(subject_entry_, vlx::ui::longest::text(30));
    row->addWidget(subject_entry_);
    row->addWidget(button(QStringLiteral("➕ ") + prevod("dodaj"), box, this, [this] { add_subject(); }));
    row->addWidget(button(QStringLiteral("🗑️ ") + prevod("ukloni"), box, this, [this] { remove_subject(); }));
    layout->addLayout(row);
    layout->addWidget(caption("available_subjects", box));
    subjects_ = new QListWidget(box);
    subjects_->setMaximumHeight(90);
    layout->addWidget(subjects_);
    refresh_subjects_list();
    return box;
}

// The rows are display lines made by subject_lines, not bare codes, so remove_subject has to take
// the code back out of the line.
void SettingsView::refresh_subjects_list() { fill_list(subjects_, subject_lines(tab_.data().subjects_data())); }

// Follows the same three outcomes as add_cost_center: refused, accepted but not stored, and
// stored. The operation gets the text as typed, while the success message uses the trimmed one.
void SettingsView::add_subject() {
    const std::string typed = to_std_string(subject_entry_->text());
    const auto added = core::commit(tab_.data().sets(), ops::add_subject, ops::SubjectForm{.naziv = typed});
    const bool saved = tab_.stored(added, "error", [this](const core::Failure& f) { show_error(f); });
    if (added.refused) return;
    const std::string name = core::trim_ascii(typed);
    refresh_subjects_list();
    if (!saved) return;
    refill_journal_lists();
    subject_entry_->clear();
    tab_.dialogs().info(prevod("success"), prevod("subject") + quoted(name) + QStringLiteral(" ") +
                                                   prevod("added_successfully") + QStringLiteral("! "));
}

// Works by code rather than by name: the chosen line is turned back into its code, the code is
// looked up in the current data, and only then is the user asked.
void SettingsView::remove_subject() {
    const std::string line = selected_line(subjects_);
    if (line.empty()) {
        tab_.dialogs().error(prevod("error"), prevod("please_select_subject_to_remove"));
        return;
    }
    // Depends on the line format of subject_lines; a change to how the lines are put together has
    // to be matched in subject_code_of_line.
    const std::string code = subject_code_of_line(line);
    const Json& subjects = tab_.data().subjects_data();
    // The type test has to stand before contains, and both before the at below, which needs an
    // existing key. A list line whose subject is no longer in the data ends here with a message.
    if (!subjects.is_object() || !subjects.contains(code)) {
        tab_.dialogs().error(prevod("error"), prevod("subject_not_found"));
        return;
    }
    // Held as a string of its own, taken before the commit, because the success message still
    // needs the name once the subject has been removed.
    const std::string name = core::text_of(subjects.at(code), "name", code);
    if (!tab_.dialogs().ask_yes_no(prevod("confirm"),
                                   prevod("are_you_sure_you_want_to_remove") + quoted(name) + QStringLiteral("?")))
        return;
    const auto removed = core::commit(tab_.data().sets(), ops::remove_subject, ops::SubjectChoice{.code = code});
    const bool saved = tab_.stored(removed, "error", [this](const core::Failure& f) { show_error(f); });
    refresh_subjects_list();
    if (!saved) return;
    refill_journal_lists();
    tab_.dialogs().info(prevod("success"), prevod("subject") + quoted(name) + QStringLiteral(" ") +
                                                   prevod("removed_successfully") + QStringLiteral("!"));
}

// ---- classes ---------------------------------------------------------------------

QWidget* SettingsView::build_classes(QWidget* parent) {
    auto* box = new QGroupBox(prevod("class_management"), parent);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout();
    row->addWidget(caption("new_class", box));
    class_entry_ = new QLineEdit(box);
    vlx::ui::takes_up_to(class_entry_, vlx::ui::longest::text(20));
    row->addWidget(class_entry_);
    row->addWidget(button(QStringLiteral("➕ ") + prevod("dodaj"), box, this, [this] { add_class(); }));
    row->addWidget(button(QStringLiteral("🗑️ ") + prevod("ukloni"), box, this, [this] { remove_class(); }));
    layout->addLayout(row);
    layout->addWidget(caption("available_classes", box));
    classes_ = new QListWidget(box);
    classes_->setMaximumHeight(90);
    layout->addWidget(classes_);
    refresh_class_list();
    return box;
}

// Shows the class names as form_class_choices gives them; remove_class later passes the chosen
// row's text on unchanged as the class name.
void SettingsView::refresh_class_list() { fill_list(classes_, form_class_choices(tab_.data().settings_data())); }

// Brings the class displays up to date after a stored change: the list in this view, the chart
// view's dropdown if that view exists, and the default-class box. Each reads the data again, so
// this must run after the commit and not before.
void SettingsView::after_class_change() {
    refresh_class_list();
    if (ChartView* chart = tab_.chart()) chart->refresh_class_dropdown();
    refresh_settings_class_dropdown();
}

// The name is trimmed before the commit, so the stored form and the success message use the same
// text. Unlike the cost centres and subjects, any failure returns at once without a refresh, and
// the typed text stays in the field.
void SettingsView::add_class() {
    const std::string name = core::trim_ascii(to_std_string(class_entry_->text()));
    const FallbackClasses fallback = fallback_classes();
    const auto added =
            core::commit(tab_.data().sets(), ops::add_class, ops::ClassForm{.naziv = name, .fallback = fallback});
    // A failed addition is shown as a warning, whereas remove_class reports its failures through
    // show_error as an error.
    if (!tab_.stored(added, "error",
                     [this](const core::Failure& f) { tab_.dialogs().warning(prevod("warning"), to_qstring(f.text())); }))
        return;
    after_class_change();
    class_entry_->clear();
    tab_.dialogs().info(prevod("success"), prevod("class_added_successfully") + quoted(name));
}

// The selected text serves as the class name both in the form and in the message. It is copied out
// of the list first, since after_class_change clears the list and its selection.
void SettingsView::remove_class() {
    const std::string line = selected_line(classes_);
    if (line.empty()) {
        tab_.dialogs().warning(prevod("warning"), prevod("please_select_class_to_remove"));
        return;
    }
    const FallbackClasses fallback = fallback_classes();
    const auto removed =
            core::commit(tab_.data().sets(), ops::remove_class, ops::ClassForm{.naziv = line, .fallback = fallback});
    if (!tab_.stored(removed, "error", [this](const core::Failure& f) { show_error(f); })) return;
    after_class_change();
    tab_.dialogs().info(prevod("success"), prevod("class_removed_successfully") + quoted(line));
}

// ---- sub-classes -----------------------------------------------------------------

QWidget* SettingsView::build_subclasses(QWidget* parent) {
    auto* box = new QGroupBox(prevod("subclass_management"), parent);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout();
    row->addWidget(caption("new_subclass", box));
    subclass_entry_ = new QLineEdit(box);
    vlx::ui::takes_up_to(subclass_entry_, vlx::ui::longest::text(20));
    row->addWidget(subclass_entry_);
    row->addWidget(caption("klasa", box));
    // Gives the class that a new sub-class will belong to; add_subclass reads the choice at the
    // moment of the click.
    subclass_class_ = new QComboBox(box);
    for (const auto& c : class_list_of(tab_.data().settings_data())) subclass_class_->addItem(to_qstring(c));
    row->addWidget(subclass_class_);
    row->addWidget(button(QStringLiteral("➕ ") + prevod("dodaj"), box, this, [this] { add_subclass(); }));
    row->addWidget(button(QStringLiteral("🗑️ ") + prevod("ukloni"), box, this, [this] { remove_subclass(); }));
    layout->addLayout(row);
    layout->addWidget(caption("available_subclasses", box));
    // Starts without rows and with four columns. The header labels and the widths below follow the
    // same column order, and remove_subclass relies on the name being in column 0.
    subclasses_ = new QTableWidget(0, 4, box);
    subclasses_->setHorizontalHeaderLabels(
            {prevod("naziv"), prevod("klasa"), prevod("opis"), prevod("datum_kreiranja")});
    // Whole rows, one at a time, and no editing in place: remove_subclass takes the first selected
    // row, and a cell edited here would show a name that the data does not have.
    subclasses_->setSelectionBehavior(QAbstractItemView::SelectRows);
    subclasses_->setSelectionMode(QAbstractItemView::SingleSelection);
    subclasses_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    subclasses_->setMaximumHeight(150);
    const int widths[] = {120, 80, 150, 100};
    // The loop bound, the widths array and the column count are all 4 and have to change together.
    for (int c = 0; c < 4; ++c) subclasses_->setColumnWidth(c, widths[c]);
    layout->addWidget(subclasses_);
    refresh_subclass_list();
    return box;
}

// The row count is set first, because setItem needs the row to exist; it also cuts off surplus
// rows when the list has become shorter. The table takes ownership of each new item and deletes
// the one it replaces.
void SettingsView::refresh_subclass_list() {
    const auto rows = subclass_rows(tab_.data().subclasses_data());
    subclasses_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            subclasses_->setItem(static_cast<int>(r), static_cast<int>(c),
                                 new QTableWidgetItem(to_qstring(rows[r][c])));
}

// Commits the trimmed name together with the chosen class. After a stored addition the data is
// loaded again before the table, the chart view's dropdown and the default sub-class box are
// refilled from it.
void SettingsView::add_subclass() {
    const std::string name = core::trim_ascii(to_std_string(subclass_entry_->text()));
    const std::string klasa = chosen_text(subclass_class_);
    const auto added =
            core::commit(tab_.data().sets(), ops::add_subclass, ops::SubclassForm{.naziv = name, .klasa = klasa});
    if (!tab_.stored(added, "error", [this](const core::Failure& f) {
            QString text = to_qstring(f.text());
            // This key's text is only the start of a sentence, so the word for class and an
            // exclamation mark are added. Other failures are shown with their own text.
            if (f.key == "please_select_a")
                text = prevod("please_select_a") + QStringLiteral(" ") + prevod("klasa") + QStringLiteral("!");
            tab_.dialogs().warning(prevod("warning"), text);
        }))
        return;
    // Both calls must come before the refreshes below, which read the data that they load and
    // adjust.
    tab_.data().load_accounting_data();
    tab_.data().fix_kapital_in_settings();
    refresh_subclass_list();
    if (ChartView* chart = tab_.chart()) chart->refresh_subclass_dropdown();
    // The new sub-class may belong to the default class now chosen, so that box is refilled as
    // well; the sub-class chosen there is asked for again afterwards.
    on_settings_klasa_change();
    subclass_entry_->clear();
    tab_.dialogs().info(prevod("success"), prevod("subclass_added_successfully") + quoted(name));
}

// Finds the name in the selected row, checks that it can be removed, asks the user and then
// commits. The same failure handler serves the early check and the commit, so a given reason looks
// the same from either.
void SettingsView::remove_subclass() {
    const auto rows = subclasses_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        tab_.dialogs().warning(prevod("warning"), prevod("please_select_subclass_to_remove"));
        return;
    }
    const QTableWidgetItem* item = subclasses_->item(rows.first().row(), 0);
    // A cell without an item gives a null pointer, which becomes an empty name and is left for
    // subclass_to_remove to judge.
    const std::string name = item ? core::trim_ascii(to_std_string(item->text())) : std::string();
    const auto refused = [this](const core::Failure& f) {
        // A missing choice is only a warning, the same kind of box as for an empty selection
        // above; other reasons appear as errors.
        if (f.key == "please_select_subclass_to_remove")
            tab_.dialogs().warning(prevod("warning"), to_qstring(f.text()));
        else
            show_error(f);
    };
    // Only success or failure matters here: the key found is not used further, and the operation
    // receives the name.
    if (const auto key = subclass_to_remove(tab_.data().subclasses_data(), name); !key) {
        refused(key.error());
        return;
    }
    if (!tab_.dialogs().ask_yes_no(prevod("confirm"),
                                   prevod("are_you_sure_you_want_to_remove") + quoted(name) + QStringLiteral("?")))
        return;
    const auto removed = core::commit(tab_.data().sets(), ops::remove_subclass, ops::SubclassForm{.naziv = name});
    if (!tab_.stored(removed, "error", refused)) return;
    refresh_subclass_list();
    if (ChartView* chart = tab_.chart()) chart->refresh_subclass_dropdown();
    tab_.dialogs().info(prevod("success"), prevod("podklasa_je_deaktivirana") + quoted(name));
}

// ---- periods ---------------------------------------------------------------------

QWidget* SettingsView::build_periods(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral("📅 ") + prevod("period_management"), parent);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout();
    row->addWidget(caption("current_period", box));
    const Json& settings = tab_.data().settings_data();
    // With no period stored the field opens with the current calendar year, so in 2031 it would
    // show 2031. That value is only a proposal and is not written until the update button is
    // pressed.
    const std::string stored = core::text_of(settings, p::CURRENT_PERIOD);
    period_entry_ = new QLineEdit(
            stored.empty() ? QString::number(QDate::currentDate().year()) : to_qstring(stored), box);
    vlx::ui::takes_up_to(period_entry_, vlx::ui::longest::text(4));
    row->addWidget(period_entry_);
    row->addWidget(button(prevod("update"), box, this, [this] { update_current_period(); }));
    row->addStretch();
    layout->addLayout(row);
    auto_period_ = new QCheckBox(prevod("auto_detect_period_from_transaction_date"), box);
    // Counts as off only when the record holds a real boolean false. A missing key, a value of
    // another type or a record that is no object leaves the box ticked. The tests run from left to
    // right, so at and get are reached only when the key exists and the value is a boolean.
    const bool off = settings.is_object() && settings.contains(p::AUTO_PERIOD_DETECTION) &&
                     settings.at(p::AUTO_PERIOD_DETECTION).is_boolean() &&
                     !settings.at(p::AUTO_PERIOD_DETECTION).get<bool>();
    auto_period_->setChecked(!off);
    // The clicked signal is not sent by setChecked, so showing the stored state does not write it
    // back.
    connect(auto_period_, &QCheckBox::clicked, this, [this] { toggle_auto_period(); });
    layout->addWidget(auto_period_);
    return box;
}

// The text is checked before anything is committed. From then on only the value returned by
// valid_period is used, both for storing and in the message, not the raw text of the field.
void SettingsView::update_current_period() {
    const auto period = valid_period(to_std_string(period_entry_->text()));
    if (!period) {
        tab_.dialogs().error(prevod("error"), to_qstring(period.error().text()));
        return;
    }
    const auto updated = core::commit(tab_.data().sets(), ops::set_current_period, ops::PeriodForm{.period = *period});
    if (!tab_.stored(updated, "error", [this](const core::Failure& f) { show_error(f); })) return;
    tab_.dialogs().info(prevod("success"), prevod("current_period_updated_to") + QStringLiteral(" ") +
                                                   to_qstring(*period) + QStringLiteral("!"));
}

// Qt has already switched the box when clicked arrives, so isChecked gives the new state and not
// the earlier one. Success stays silent, as the tick itself shows it; only a failure opens a box.
void SettingsView::toggle_auto_period() {
    const bool on = auto_period_->isChecked();
    const auto set = core::commit(tab_.data().sets(), ops::set_auto_period, ops::AutoPeriodForm{.on = on});
    tab_.stored(set, "error", [this](const core::Failure& f) { show_error(f); });
}

QWidget* SettingsView::build_analysis(QWidget* parent) {
    auto* box = new QGroupBox(prevod("data_analysis"), parent);
    auto* layout = new QVBoxLayout(box);
    auto* analyse = new QPushButton(prevod("analyze_imported_data"), box);
    analyse->setObjectName(QStringLiteral("analyze_imported_data"));
    // The import and export view is looked up at the click, not when the button is built, so it
    // may come into being later. While there is none, the click does nothing.
    connect(analyse, &QPushButton::clicked, this, [this] {
        if (ImportExportView* io = tab_.import_export()) io->analyze_imported_data();
    });
    layout->addWidget(analyse, 0, Qt::AlignLeft);
    return box;
}

}  // namespace vlx::accounting
