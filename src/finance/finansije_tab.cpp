/*
 * Runs the finances page: two entry forms, a searchable list of the held records, and the actions
 * that add, edit, delete, re-status and export them. Changes go through core::commit on the shared
 * loaded sets; a failure is told to the user or logged, and a success is followed by a refresh of
 * the pages concerned. The list draws from those same sets, keeping in shown_ which record each
 * row stands for and at which version, so that it can update single rows. Nothing is drawn before
 * the page is first shown, since both refreshes return while first_show_ is pending.
 */
#include "finance/finansije_tab.h"

#include <cctype>
#include <iostream>

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_logger.h"
#include "core/loaded_sets.h"
#include "core/text.h"
#include "core/utils.h"
#include "core/utils_storage.h"
#include "finance/bank_accounts.h"
#include "finance/finance_fields.h"
#include "finance/record_fields.h"
#include "finance/finansije_dialogs.h"
#include "finance/multi_item.h"
#include "finance/finance_changes.h"
#include "finance/ui/page_widgets.h"
#include "ui/rows_model.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/responsive_utils.h"
#include "ui/shown_windows.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/first_show.h"
#include "ui/status_line.h"

namespace vlx::finance {

using core::DataSetId;
using core::MessageKind;
using core::to_qstring;
using i18n::prevod;

namespace {

QString today() { return QDate::currentDate().toString("yyyy-MM-dd"); }

std::string company_currency() { return i18n::get_trenutna_valuta(); }

// Looks up the lower-cased code, so "EUR" is sought as "currency_eur", and passes the code itself
// along as the second argument.
QString currency_label() {
    std::string code = company_currency();
    std::string key = "currency_";
    // The cast to unsigned char matters: std::tolower is undefined for a negative char value.
    for (char c : code) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string text = i18n::get_prevod(key, code);
    return to_qstring(text);
}

// These two accept null and give an empty string. The multi-item finish leans on that for the
// category, a box that is made for expenses alone.
std::string text_of(const QLineEdit* e) { return e ? e->text().toStdString() : std::string(); }
std::string text_of(const QComboBox* c) { return c ? c->currentText().toStdString() : std::string(); }

// Puts new choices into a box without losing what the user has in it. The comparison goes by
// position, so the same values in another order count as a change.
void set_combo_choices(QComboBox* combo, const std::vector<std::string>& values) {
    if (!combo) return;
    // The same choices stay as they are: filled again, the box would be
    // measured, laid out and painted again with its page.
    if (static_cast<std::size_t>(combo->count()) == values.size()) {
        bool same = true;
        for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == to_qstring(values[static_cast<std::size_t>(i)]);
        if (same) return;
    }
    // clear() would take the typed text with it. The text is saved first and put back last, and as
    // the boxes filled here are editable it returns even if the new list no longer holds it.
    const QString current = combo->currentText();
    combo->clear();
    for (const auto& v : values) combo->addItem(to_qstring(v));
    combo->setCurrentText(current);
}

// A random free code against the held price list.
CodeSource code_generator(const core::LoadedSets& sets) {
    // Holds a reference to the sets and reads the price list at each call, so a code asked for
    // later is checked against the list as it is then. The sets must outlive the returned
    // function.
    return [&sets] { return masterdata::generate_product_code(masterdata::get_all_product_codes(sets.get(DataSetId::cenovnik))); };
}

}  // namespace

// The unique_ptrs own the three helpers and the plain pointers are what the other methods call.
// The kinds are set here because build_form and its row functions choose their fields by them.
FinansijeTab::FinansijeTab(const vlx::ui::PageContext& context) : context_(context) {
    own_dialogs_ = std::make_unique<vlx::ui::WidgetDialogs>(context_.root);
    own_editor_ = std::make_unique<WidgetFinanceEditor>(context_.root);
    own_opener_ = std::make_unique<WidgetMultiItemOpener>(context_.root);
    dialogs_ = own_dialogs_.get();
    editor_ = own_editor_.get();
    opener_ = own_opener_.get();
    prihod_.vrsta = Vrsta::prihod;
    rashod_.vrsta = Vrsta::rashod;
}

// Defined here, where the included headers make the types behind the unique_ptr members complete,
// as their deletion requires.
FinansijeTab::~FinansijeTab() = default;

QString FinansijeTab::title() const { return prevod("finansije"); }

std::vector<vlx::ui::RefreshStep> FinansijeTab::refresh_steps() {
    return {{"refresh_finansije", [this] { refresh_finansije(); }},
            {"refresh_dropdowns", [this] { refresh_dropdowns(); }}};
}

namespace {

QLineEdit* form_entry(QGroupBox* frame, int width, const QString& text = {}) {
    auto* e = new QLineEdit(text, frame);
    // The width counts characters at 6 pixels each: a field of 20 gets at least 120 pixels.
    e->setMinimumWidth(width * 6);
    return e;
}

QComboBox* form_choice(QGroupBox* frame, bool editable, const QStringList& items = {}) {
    auto* c = new QComboBox(frame);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

// The field's label (with `suffix`) and its widget on the grid, the widget
// noted as the one the field is typed into.
void place_field(EntryForm& f, FieldGrid& fields, std::string_view key, QWidget* widget, const QString& suffix = {}) {
    const RecordField& field = record_field(key);
    fields.place(to_qstring(field_label(field)) + suffix, widget);
    f.typed.emplace_back(field.key, widget);
}

// An entry as wide as the field's characters.
QLineEdit* field_entry(QGroupBox* frame, std::string_view key, const QString& text = {}) {
    return form_entry(frame, record_field(key).width, text);
}

// The rows of an entry form, top to bottom; each ends its row.
void place_product_row(EntryForm& f, FieldGrid& fields, QGroupBox* frame) {
    const bool prihod = f.vrsta == Vrsta::prihod;
    const std::string_view subjekt = prihod ? polja::kupac : polja::dobavljac;
    f.opis = field_entry(frame, polja::opis);
    f.sifra = field_entry(frame, polja::sifra_proizvoda);
    vlx::ui::takes_up_to(f.opis, vlx::ui::longest::text(record_field(polja::opis).width));
    vlx::ui::takes_up_to(f.sifra, vlx::ui::longest::code());
    f.tip_proizvoda = form_choice(frame, false, {"Material", "Finished goods"});
    // The two long choices are 25 characters at least: wider, the form
    // needs a sideways scroll on a common screen.
    f.subjekt = form_choice(frame, true);
    f.subjekt->setMinimumContentsLength(record_field(subjekt).width);
    vlx::ui::takes_up_to(f.subjekt, vlx::ui::longest::text(record_field(subjekt).width));
    place_field(f, fields, polja::opis, f.opis);
    place_field(f, fields, polja::sifra_proizvoda, f.sifra);
    fields.place(prevod("tip_proizvoda"), f.tip_proizvoda);
    place_field(f, fields, subjekt, f.subjekt);
    fields.next_row();
}

// The date and the 20 percent rate are set before build_form connects its signals, so these
// starting texts set off no VAT calculation.
void place_amount_row(EntryForm& f, FieldGrid& fields, QGroupBox* frame) {
    const bool prihod = f.vrsta == Vrsta::prihod;
    const QString cur = " (" + currency_label() + ")";
    f.datum = field_entry(frame, polja::datum, today());
    f.osnovica = field_entry(frame, polja::osnovica);
    f.pdv_procenat = field_entry(frame, polja::pdv_procenat, "20");
    vlx::ui::takes_up_to(f.datum, vlx::ui::longest::date());
    for (QLineEdit* number : {f.osnovica, f.pdv_procenat}) vlx::ui::takes_up_to(number, vlx::ui::longest::number());
    place_field(f, fields, polja::datum, f.datum);
    place_field(f, fields, polja::osnovica, f.osnovica, cur);
    if (prihod) {
        auto* note = new QLabel("(" + prevod("ukupan_iznos_po_transakciji") + ")", frame);
        note->setStyleSheet("color: grey; font-family: Arial; font-size: 8pt;");
        fields.add(note);
    }
    place_field(f, fields, polja::pdv_procenat, f.pdv_procenat);
    fields.next_row();
}

void place_vat_row(EntryForm& f, FieldGrid& fields, QGroupBox* frame) {
    const QString cur = " (" + currency_label() + ")";
    f.pdv = field_entry(frame, polja::pdv_iznos);
    f.ukupno = field_entry(frame, polja::ukupan_iznos);
    f.racun = form_choice(frame, true);
    f.racun->setMinimumContentsLength(record_field(polja::bankovni_racun).width);
    for (QLineEdit* number : {f.pdv, f.ukupno}) vlx::ui::takes_up_to(number, vlx::ui::longest::number());
    vlx::ui::takes_up_to(f.racun, vlx::ui::longest::text(record_field(polja::bankovni_racun).width));
    place_field(f, fields, polja::pdv_iznos, f.pdv, cur);
    place_field(f, fields, polja::ukupan_iznos, f.ukupno, cur);
    place_field(f, fields, polja::bankovni_racun, f.racun);
    fields.next_row();
}

void place_payment_row(EntryForm& f, FieldGrid& fields, QGroupBox* frame) {
    const bool prihod = f.vrsta == Vrsta::prihod;
    if (!prihod) {
        f.kategorija = form_choice(frame, true, {"Materijal", "Usluge", "Oprema", "Marketing", "Ostalo"});
        // Adding the items selected the first of them. Emptying the text keeps "Materijal" from
        // being saved for an expense whose category the user never touched.
        f.kategorija->setCurrentText({});
        vlx::ui::takes_up_to(f.kategorija, vlx::ui::longest::text(record_field(polja::kategorija).width));
        place_field(f, fields, polja::kategorija, f.kategorija);
    }
    f.valuta = field_entry(frame, polja::valuta, to_qstring(company_currency()));
    vlx::ui::takes_up_to(f.valuta, vlx::ui::longest::text(record_field(polja::valuta).width));
    place_field(f, fields, polja::valuta, f.valuta);
    f.status = form_choice(frame, false);
    // Each item shows the translated word and carries the stored value as its data. Code that
    // needs the value must read currentData, as zavrsi_vise_stavki does, or it would get a word
    // that changes with the language.
    if (prihod) {
        f.status->addItem(prevod("collected"), to_qstring(COLLECTED));
        f.status->addItem(prevod("not_collected"), to_qstring(NOT_COLLECTED));
    } else {
        f.status->addItem(prevod("paid"), to_qstring(PAID));
        f.status->addItem(prevod("not_paid"), to_qstring(NOT_PAID));
    }
    // Index 1 is the uncollected or unpaid item in both branches, so the two items must keep their
    // order. ocisti returns to the same index.
    f.status->setCurrentIndex(1);
    place_field(f, fields, polja::status, f.status);
    fields.next_row();
}

}  // namespace

// Adds the frame to the parent's layout, so the parent must already have one. `f` has to be a form
// that lives as long as the page, since the connections keep a pointer to it.
void FinansijeTab::build_form(EntryForm& f, QWidget* parent) {
    const bool prihod = f.vrsta == Vrsta::prihod;
    auto* frame = new QGroupBox(prevod(prihod ? "dodavanje_prihoda" : "dodavanje_rashoda"), parent);
    frame->setObjectName(prihod ? "prihod_form" : "rashod_form");
    auto* grid = new QGridLayout(frame);
    FieldGrid fields(grid, frame);
    place_product_row(f, fields, frame);
    place_amount_row(f, fields, frame);
    place_vat_row(f, fields, frame);
    place_payment_row(f, fields, frame);
    build_form_buttons(prihod, frame, grid, fields.row());
    parent->layout()->addWidget(frame);

    EntryForm* form = &f;
    // The failure that auto_vat returns is dropped here on purpose of quiet typing: a half-typed
    // number raises no message. The calculate button calls the same method and does show it.
    connect(f.osnovica, &QLineEdit::textChanged, this, [this, form] { auto_vat(*form); });
    connect(f.pdv_procenat, &QLineEdit::textChanged, this, [this, form] { auto_vat(*form); });
}

// Both forms use some of the same keys, so the prefix keeps them apart: "prihod_izmeni_dugme" and
// "rashod_izmeni_dugme". `prihod` is captured by value because the slots run long after this call
// has returned.
void FinansijeTab::build_form_buttons(bool prihod, QGroupBox* frame, QGridLayout* grid, int row) {
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const char* key, auto slot) {
        key_button(frame, buttons, key, this, slot, QString(prihod ? "prihod_" : "rashod_") + key);
    };
    button("izracunaj_pdv", [this, prihod] { prihod ? izracunaj_prihod_pdv() : izracunaj_rashod_pdv(); });
    button(prihod ? "dodaj_prihod" : "dodaj_rashod", [this, prihod] { prihod ? dodaj_prihod() : dodaj_rashod(); });
    button("add_multiple_items",
           [this, prihod] { prihod ? dodaj_vise_stavki_prihod() : dodaj_vise_stavki_rashod(); });
    button("izmeni_dugme", [this, prihod] { prihod ? izmeni_prihod() : izmeni_rashod(); });
    if (prihod) button("obrisi_prihod", [this] { obrisi_prihod(); });
    buttons->addStretch(1);
    grid->addLayout(buttons, row, 0, 1, 8);
}

// The layout is set on `content` first because build_form looks it up there. first_fill comes
// last, as filling needs the table, the boxes and the status label to exist.
void FinansijeTab::create_tab(vlx::ui::Notebook* notebook) {
    QWidget* content = nullptr;
    std::tie(page_, content) = vlx::ui::ScrollableTab::add_to(notebook, title());
    auto* layout = new QVBoxLayout(content);
    build_form(prihod_, content);
    build_form(rashod_, content);
    build_buttons(content, layout);
    build_status(content, layout);
    build_search_row(content, layout);
    build_table(content, layout);
    first_fill(notebook);
}

void FinansijeTab::build_buttons(QWidget* content, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    const auto button = [&](const char* key, auto slot) { key_button(content, row, key, this, slot); };
    button("obrisi_finansiju", [this] { obrisi_finansiju(); });
    button("osvezi_finansije", [this] { refresh_finansije(); });
    button("osvezi_podatke", [this] { refresh_dropdowns(); });
    button("prikazi_pregled", [this] { prikazi_finansijski_pregled(); });
    button("legenda", [this] { dodaj_legend_proizvoda(); });
    row->addStretch(1);
    layout->addLayout(row);
}

void FinansijeTab::build_status(QWidget* content, QVBoxLayout* layout) {
    status_label_ = new QLabel(content);
    status_label_->setObjectName("status_label");
    layout->addWidget(status_label_);
    // Messages from the actions and the read report of refresh_finansije end up on this one label,
    // so the later of the two is the one seen.
    status_line_.attach(status_label_);
}

void FinansijeTab::build_search_row(QWidget* content, QVBoxLayout* layout) {
    auto* search_row = new QHBoxLayout;
    search_row->addWidget(new QLabel(prevod("pametna_pretraga") + ":", content));
    search_ = new QLineEdit(content);
    search_->setObjectName("search");
    search_->setMinimumWidth(180);
    vlx::ui::takes_up_to(search_, vlx::ui::longest::text(25));
    search_row->addWidget(search_);
    auto* search_button = new QPushButton(prevod("pretrazi"), content);
    connect(search_button, &QPushButton::clicked, this, [this] { pretrazi_finansije(); });
    search_row->addWidget(search_button);
    auto* all = new QPushButton(prevod("prikazi_sve"), content);
    connect(all, &QPushButton::clicked, this, [this] { prikazi_sve_finansije(); });
    search_row->addWidget(all);
    search_row->addStretch(1);
    auto* export_button = new QPushButton(prevod("izvezi_u_excel"), content);
    connect(export_button, &QPushButton::clicked, this, [this] { izvezi_finansije_excel(); });
    search_row->addWidget(export_button);
    layout->addLayout(search_row);
}

// The order of list_columns fixes what each cell index means. Deleting and the status menu read
// cells 2, 3 and 9 by number, so moving a column means changing them too.
void FinansijeTab::build_table(QWidget* content, QVBoxLayout* layout) {
    auto* list = new QGroupBox(prevod("trenutne_finansije"), content);
    auto* list_layout = new QVBoxLayout(list);
    const std::vector<ListColumn> columns = list_columns();
    QStringList headings;
    for (const ListColumn& column : columns) headings << to_qstring(column.heading);
    model_ = new RowsModel(headings, this);
    tree_ = new QTableView(list);
    tree_->setObjectName("finansije_tree");
    tree_->setModel(model_);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->verticalHeader()->hide();
    tree_->setMinimumHeight(15 * 22);
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0) tree_->setColumnWidth(static_cast<int>(c), columns[c].width);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QTableView::doubleClicked, this, [this] { on_double_click_finansije(); });
    // The menu belongs to the selected row; `at` just says where to open it. popup() returns at
    // once, so the menu must outlive this handler and is told to delete itself on closing.
    connect(tree_, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = status_menu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tree_->viewport()->mapToGlobal(at));
        }
    });
    list_layout->addWidget(tree_);
    layout->addWidget(list, 1);
}

void FinansijeTab::first_fill(vlx::ui::Notebook* notebook) {
    // Hands over the first drawing instead of doing it here. Both calls return early while
    // first_show_ is pending, so they draw only once that has ended.
    first_show_.fill(context_, notebook, page_, [this] {
        refresh_finansije();
        refresh_dropdowns();
    });
}

// Works out the VAT and the total from the base and the rate of one form. On a failure the two
// result fields keep their text. The flag is shared by both forms, and a call that arrives while
// it is set returns nothing, just as a success does.
std::optional<core::Failure> FinansijeTab::auto_vat(EntryForm& f) {
    if (racunam_pdv_ || !f.pdv || !f.ukupno) return std::nullopt;
    // The namespace is spelled out because the member of the same name hides the free function.
    const auto vat = finance::auto_vat(text_of(f.osnovica), text_of(f.pdv_procenat));
    if (!vat) return vat.error();
    racunam_pdv_ = true;
    f.pdv->setText(to_qstring(vat->pdv));
    f.ukupno->setText(to_qstring(vat->ukupno));
    racunam_pdv_ = false;
    return std::nullopt;
}

// Recalculates on request even though typing already does so, and this path reports the outcome.
// It also restores the computed amounts after the user has overwritten them by hand.
void FinansijeTab::izracunaj_prihod_pdv() {
    if (const auto refused = auto_vat(prihod_)) {
        status_line_.show_message(to_qstring(poruka(*refused)), MessageKind::error);
        return;
    }
    status_line_.show_message(prevod("pdv_je_izracunat"), MessageKind::success);
}

void FinansijeTab::izracunaj_rashod_pdv() {
    if (const auto refused = auto_vat(rashod_)) {
        status_line_.show_message(to_qstring(poruka(*refused)), MessageKind::error);
        return;
    }
    status_line_.show_message(prevod("pdv_je_izracunat"), MessageKind::success);
}

// `places` holds, for each row to draw, the index of its record in the held list: with {3, 7} row
// 1 shows record 7. The ids are copied now as row keys, while the cells are made later from the
// places. `whole` says that the rows cover the full list in order, which fill_all_rows needs to
// know before it patches rows.
void FinansijeTab::fill_rows(const std::vector<std::size_t>& places, bool whole) {
    if (!model_) return;
    // Each row's cells are made when the list shows it, from the held records
    // while they are still the ones drawn (or grew only at their end).
    std::vector<QString> keys;
    keys.reserve(places.size());
    const Json& records = prihodi_rashodi_data();
    for (const std::size_t i : places) keys.push_back(to_qstring(core::text_of(records[i], polja::id)));
    const core::LoadedSets& sets = *context_.sets;
    shown_ = std::make_shared<core::ShownPlaces>(
        core::ShownPlaces{DataSetId::finansije, places, core::version_of(sets, DataSetId::finansije), whole});
    // The function shares the ShownPlaces object with shown_ instead of copying it. When
    // fill_all_rows moves the version on and adds places, the rows made afterwards see both.
    model_->set_rows_made(std::move(keys), [this, &sets, shown = shown_](std::size_t r) {
        QStringList list;
        // With another version the saved places could point to other records or past the end of
        // the list, so such a row gets no cells at all. Callers that index into cells check their
        // number first.
        if (core::version_of(sets, DataSetId::finansije) != shown->version) return list;  // replaced: drawn again soon
        for (const auto& c : finance_row(prihodi_rashodi_data()[shown->places[r]])) list << to_qstring(c);
        return list;
    });
}

// Updates the list in place when it can and draws it whole otherwise. Patching needs a full list
// on screen, a known set of changes since its version, no fewer records than before and as many
// places as there were records. After a search `whole` is false, so the list is drawn anew.
void FinansijeTab::fill_all_rows() {
    const core::LoadedSets& sets = *context_.sets;
    const Json& records = prihodi_rashodi_data();
    const bool held_list = sets.last_good(DataSetId::finansije).is_array();
    // Records given new values or added since the last whole draw change
    // only their rows: there a row's place is its record's.
    if (model_ && held_list && shown_ && shown_->whole)
        if (const auto changes = core::changed_since(sets, DataSetId::finansije, shown_->version);
            changes && changes->size_before <= records.size() && shown_->places.size() == changes->size_before) {
            // The version goes first: a row made while the old one still stood would be taken for
            // outdated and come out empty.
            shown_->version = core::version_of(sets, DataSetId::finansije);
            for (const std::size_t i : changes->replaced)
                model_->remake_row(static_cast<int>(i), to_qstring(core::text_of(records[i], polja::id)));
            std::vector<QString> keys;
            // With 5 records before and 7 now, places 5 and 6 are added and the earlier rows stay.
            // Each place is stored before the model learns of the new rows, because the model may
            // ask for their cells at once.
            for (std::size_t i = changes->size_before; i < records.size(); ++i) {
                shown_->places.push_back(i);
                keys.push_back(to_qstring(core::text_of(records[i], polja::id)));
            }
            model_->append_rows_made(std::move(keys));
            return;
        }
    std::vector<std::size_t> all(records.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    fill_rows(all, true);
}

void FinansijeTab::fill_choices() {
    // Each list is filled again only when its set moved: a record moves the
    // accounts' balances, not the customers.
    const core::LoadedSets& sets = *context_.sets;
    if (customer_choices_from_.moved(sets)) {
        const auto kupci = customer_choices(list_of(DataSetId::kupci));
        // Both forms offer the same names, whichever side of the trade they stand for. What the
        // user has typed so far is kept by set_combo_choices.
        for (EntryForm* f : {&prihod_, &rashod_}) set_combo_choices(f->subjekt, kupci);
    }
    if (account_choices_from_.moved(sets)) {
        const auto racuni = account_choices(list_of(DataSetId::bankovni_racuni));
        for (EntryForm* f : {&prihod_, &rashod_}) set_combo_choices(f->racun, racuni);
    }
}

// Returns a reference into the held set, so it must not be kept across anything that can replace
// that set. The empty array is static for the same reason: a local one would be gone when the
// caller reads it.
const Json& FinansijeTab::list_of(DataSetId id) const {
    static const Json empty = Json::array();
    // After a failed read, what was read last.
    const Json& held = context_.sets->last_good(id);
    return held.is_array() ? held : empty;
}

const Json& FinansijeTab::prihodi_rashodi_data() const { return list_of(DataSetId::finansije); }

// The order counts: the sets are brought up to date, then the boxes and rows are drawn from them,
// and the label finally tells whether the reading worked. Actions with a message of their own show
// it after this call, or it could be overwritten.
void FinansijeTab::refresh_finansije() {
    if (first_show_.pending()) return;  // drawn when first shown
    // What another workstation stored since is read again, nothing else.
    context_.fresh({DataSetId::finansije, DataSetId::bankovni_racuni, DataSetId::kupci});
    fill_choices();
    fill_all_rows();
    vlx::ui::say_whether_read(status_label_, *context_.sets,
                              {DataSetId::finansije, DataSetId::bankovni_racuni, DataSetId::kupci});
}

void FinansijeTab::refresh_dropdowns() {
    if (first_show_.pending()) return;
    // An exception ends in the log here and the boxes keep their former choices, so a failed
    // refresh does not stop the caller.
    try {
        // The main window holds the accounts and customers: asking it for
        // them fresh hands over what was written since (nothing is read when
        // nothing changed).
        context_.fresh({DataSetId::bankovni_racuni, DataSetId::kupci});
        fill_choices();
    } catch (const std::exception& e) {
        qCCritical(lcFinance).noquote().nospace() << "refresh_dropdowns: " << e.what();
    }
}

Choices FinansijeTab::choices() const {
    return Choices{customer_choices(list_of(DataSetId::kupci)), account_choices(list_of(DataSetId::bankovni_racuni))};
}

template <class Shown>
bool FinansijeTab::shown_failure(const core::Committed<Shown>& committed) {
    if (committed) return false;
    const core::Failure& f = committed.error();
    status_line_.show_message(to_qstring(poruka(f)), committed.refused ? f.kind : MessageKind::error);
    return true;
}

void FinansijeTab::ask_bank_page_refresh() {
    if (context_.refresh_page) context_.refresh_page("bankovni_racun_tab");
}

// Copies the widgets into the form by their field keys, commits it, and clears the entry form only
// after success, so a refused record can be corrected without typing it again.
void FinansijeTab::dodaj(EntryForm& f) {
    const bool prihod = f.vrsta == Vrsta::prihod;
    FinanceForm typed;
    for (const auto& [key, widget] : f.typed) {
        const RecordField& field = record_field(key);
        if (field.typed) typed.*field.typed = typed_text(widget);
    }
    const NewRecordForm form{.vrsta = f.vrsta, .polja = std::move(typed)};
    const auto added = core::commit(*context_.sets, add_record, form);
    if (shown_failure(added)) return;
    if (context_.refresh_all) context_.refresh_all();
    ask_bank_page_refresh();
    ocisti(f);
    status_line_.show_message(prevod(prihod ? "prihod_je_uspesno_dodat" : "rashod_je_uspesno_dodat") +
                                      " - ID: " + to_qstring(added.shown.id),
                              MessageKind::success);
}

void FinansijeTab::ocisti(EntryForm& f) {
    // The currency of the held company record: a cleared form reads nothing.
    const i18n::CurrencyScope currency(context_.sets->get(DataSetId::podaci_firme));
    for (QLineEdit* e : {f.opis, f.sifra, f.osnovica, f.pdv, f.ukupno})
        if (e) e->clear();
    f.subjekt->setCurrentText({});
    f.racun->setCurrentText({});
    // The income form has no category box, hence the test.
    if (f.kategorija) f.kategorija->setCurrentText({});
    f.datum->setText(today());
    f.pdv_procenat->setText("20");
    f.valuta->setText(to_qstring(company_currency()));
    f.status->setCurrentIndex(1);
    // The rate's reset computed VAT on an empty base; the fields end empty.
    f.pdv->clear();
    f.ukupno->clear();
}

// The key of a row is the record's id, set when the rows were filled, so the answer holds for
// searched lists as well, where row and record numbers differ.
std::optional<std::string> FinansijeTab::selected_id() const {
    if (!tree_ || !tree_->selectionModel()) return std::nullopt;
    const auto rows = tree_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return model_->key_at(rows.first().row()).toStdString();
}

// Returns the first match, or null if the record has left the list since it was drawn. The pointer
// leads into the held list and is good only until that list is replaced.
const Json* FinansijeTab::record_by_id(const std::string& id) const {
    for (const auto& r : prihodi_rashodi_data())
        if (core::text_of(r, polja::id) == id) return &r;
    return nullptr;
}

// The id and the description are copied before the question is asked. The list may be redrawn
// while it is open, and the record deleted must be the one the question named.
void FinansijeTab::obrisi_finansiju() {
    const auto id = selected_id();
    if (!id) {
        status_line_.show_message(prevod("izaberite_finansiju_za_brisanje"), MessageKind::warning);
        return;
    }
    const auto* shown = model_->row_at(tree_->selectionModel()->selectedRows().first().row());
    // A row drawn from an outdated version has no cells. Nothing is deleted then, as the user
    // could not be told which record it is.
    if (!shown || shown->cells.size() < 10) return;
    const QString opis = shown->cells[3];
    if (!dialogs_->ask_yes_no(prevod("potvrda"), prevod("potvrda_brisanja_finansije") + " '" + opis + "'?")) return;
    const auto deleted = core::commit(*context_.sets, delete_record, RecordChoice{.id = *id});
    if (shown_failure(deleted)) return;
    refresh_finansije();
    // The bank page is asked to refresh only when the deletion moved an account's balance, unlike
    // after a status change, where it is asked in each case.
    if (context_.refresh_all) context_.refresh_all();
    if (deleted.shown.accounts_moved) ask_bank_page_refresh();
    status_line_.show_message(prevod("finansija") + " '" + opis + "' " + prevod("je_uspesno_obrisana"),
                              MessageKind::success);
}

// Takes the id and not a row, since the menu that calls it may stay open while the rows change.
// Without a refresh_all from the main window the page redraws itself.
void FinansijeTab::promeni_status(const std::string& transaction_id, const std::string& novi_status) {
    const StatusChange form{.id = transaction_id, .novi_status = novi_status};
    if (shown_failure(core::commit(*context_.sets, change_status, form))) return;
    if (context_.refresh_all)
        context_.refresh_all();
    else
        refresh_finansije();
    ask_bank_page_refresh();
    status_line_.show_message(prevod("status_promenjen_u") + ": " + to_qstring(novi_status), MessageKind::success);
}

void FinansijeTab::prikazi_finansijski_pregled() {
    // The lines go to standard output, and the flush makes them appear at once even when the
    // output is buffered. The page itself shows just a notice.
    for (const auto& line : pregled_lines(finansijski_pregled(prihodi_rashodi_data()))) std::cout << line << "\n";
    std::cout << std::flush;
    status_line_.show_message("Finansijski pregled prikazan u konzoli", MessageKind::info);
}

void FinansijeTab::izmeni(Vrsta vrsta) {
    const auto id = selected_id();
    if (!id) {
        status_line_.show_message(
                prevod(vrsta == Vrsta::prihod ? "izaberite_prihod_za_izmenu" : "izaberite_rashod_za_izmenu"),
                MessageKind::warning);
        return;
    }
    const Json* shown = record_by_id(*id);
    if (!shown) return;
    // A copy, because the window runs its own event loop: a refresh in the meantime may replace
    // the list and leave `shown` pointing at nothing.
    const Json opened = *shown;
    // What the edit would refuse over the sets held now is said in the window.
    const EditCheck check = [&](const FinanceForm& form) -> std::optional<core::Failure> {
        auto edited = edit_record(RecordEdit{.id = *id, .vrsta = vrsta, .polja = form}, *context_.sets,
                                  context_.sets->context());
        if (!edited) return edited.error();
        return std::nullopt;
    };
    const auto saved_form = editor_->edit(vrsta, opened, choices(), check);
    if (!saved_form) return;
    // The record as held when the change runs: the list may have been
    // reloaded while the window was open, or changed on another workstation.
    const auto edited =
            core::commit(*context_.sets, edit_record, RecordEdit{.id = *id, .vrsta = vrsta, .polja = *saved_form});
    // This one refusal is written to the log and leaves the status line unchanged; other failures
    // go on to shown_failure.
    if (!edited && edited.refused && edited.error().key == "molimo_unesite_ispravne_brojcani_vrednosti") {
        qCCritical(lcFinance).noquote().nospace() << "save_changes: " << to_qstring(edited.error().text());
        return;
    }
    if (shown_failure(edited)) return;
    if (context_.refresh_all)
        context_.refresh_all();
    else
        refresh_finansije();
    if (edited.shown.accounts_moved) ask_bank_page_refresh();
    status_line_.show_message(prevod(vrsta == Vrsta::prihod ? "prihod" : "rashod") + " " + prevod("uspesno_azuriran"),
                              MessageKind::success);
}

// A record that is gone counts as an expense here, which does no harm: izmeni looks it up again,
// finds nothing and opens no window.
void FinansijeTab::on_double_click_finansije() {
    const auto id = selected_id();
    if (!id) return;
    const Json* r = record_by_id(*id);
    const bool prihod = r && core::text_of(*r, polja::tip) == PRIHOD;
    izmeni(prihod ? Vrsta::prihod : Vrsta::rashod);
}

// Offers the opposite status for the selected row, or returns null when there is no selection or
// the row has no cells. The caller gets a menu owned by the table and decides when it is deleted.
QMenu* FinansijeTab::status_menu() {
    const auto id = selected_id();
    if (!id) return nullptr;
    const auto* shown = model_->row_at(tree_->selectionModel()->selectedRows().first().row());
    if (!shown || shown->cells.size() < 10) return nullptr;
    const auto& cells = shown->cells;
    const std::string tip = cells[2].toStdString();
    const std::string status = cells[9].toStdString();
    std::string target;
    // A status other than COLLECTED on income leads to COLLECTED, and one other than PAID on the
    // rest leads to PAID, so an unknown value can be brought back into use. The comparison works
    // on cell text, so finance_row has to give these columns as stored and not translated.
    if (tip == PRIHOD)
        target = status == COLLECTED ? NOT_COLLECTED : COLLECTED;
    else
        target = status == PAID ? NOT_PAID : PAID;
    auto* menu = new QMenu(tree_);
    menu->setObjectName("status_menu");
    const std::string chosen = *id;
    // The id and the target are captured by value, so the choice applies to the record the menu
    // was opened for even if the selection moves.
    menu->addAction(prevod("promeni_u") + ": " + to_qstring(target), this,
                    [this, chosen, target] { promeni_status(chosen, target); });
    menu->addSeparator();
    menu->addAction(prevod("otkazi"), menu, &QMenu::close);
    return menu;
}

// Searches the records as held and reads nothing anew. An empty needle shows the full list. The
// rows found are drawn with `whole` left at its default, so the next refresh replaces them with a
// complete drawing.
void FinansijeTab::pretrazi_finansije() {
    const std::string needle = search_needle(text_of(search_));
    if (needle.empty()) {
        prikazi_sve_finansije();
        return;
    }
    std::vector<std::size_t> places;
    const Json& records = prihodi_rashodi_data();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (matches_search(records[i], needle)) places.push_back(i);
    fill_rows(places);
    status_line_.show_message(
            "Pronađeno " + QString::number(places.size()) + " rezultata za '" + to_qstring(needle) + "'",
            MessageKind::info);
}

// The search field is emptied by code, which starts no search, as searching hangs on the button.
// The message follows the refresh so that it is the one left on the label.
void FinansijeTab::prikazi_sve_finansije() {
    if (search_) search_->clear();
    refresh_finansije();
    status_line_.show_message("Prikazani svi podaci", MessageKind::info);
}

void FinansijeTab::izvezi_finansije_excel() {
    const QString path = dialogs_->choose_save_file(prevod("save_finances_excel"), {},
                                                    "Excel files (*.xlsx);;All files (*.*)");
    if (path.isEmpty()) return;
    std::vector<Row> rows;
    // Takes the rows of the list and not the held records, so after a search the file has just the
    // rows found. The cells are copied to plain strings by column position, which frees the
    // writing from the model.
    for (const auto& shown : model_->rows()) {
        Row row;
        for (std::size_t c = 0; c < BROJ_KOLONA; ++c) row[c] = shown.cells[static_cast<int>(c)].toStdString();
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        status_line_.show_message("Nema podataka za izvoz!", MessageKind::warning);
        return;
    }
    vlx::ui::Export how;
    // The button that was clicked, or null when the method was not called through a signal.
    how.widget = qobject_cast<QWidget*>(sender());
    how.progress_title = prevod("napredak_izvoz_finansija");
    how.told = vlx::ui::ExportTold::on_status_line(status_line_);
    how.failed = [](const core::Failure& failure) { return "Greška pri izvozu: " + to_qstring(failure.text()); };
    how.done = [](const QString& file) { return "Podaci uspešno izvezeni u " + file; };
    vlx::ui::export_to(how, to_qstring(export_file_path(path.toStdString())),
                       [&](const QString& file, const core::Progress& progress) {
                           return write_export(file.toStdString(), rows, progress);
                       });
}

// The text is put together once, when the window opens, and does not follow later changes to the
// products. The window deletes itself on closing, so the returned pointer is good only until then.
QWidget* FinansijeTab::dodaj_legend_proizvoda() {
    auto* window = new QDialog(context_.root);
    window->setObjectName("legend_window");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(prevod("product_legend", "Product Legend"));
    window->resize(600, 400);
    auto* layout = new QVBoxLayout(window);
    auto* text = new QPlainTextEdit(window);
    text->setObjectName("legend_text");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->document()->setDocumentMargin(10);
    text->setPlainText(to_qstring(legend_text(context_.sets->get(DataSetId::cenovnik),
                                              context_.sets->get(DataSetId::gotovi_proizvodi))));
    layout->addWidget(text, 1);
    auto* close = new QPushButton("Zatvori", window);
    connect(close, &QPushButton::clicked, window, &QDialog::close);
    layout->addWidget(close);
    window->setModal(false);
    window->show();
    return window;
}

void FinansijeTab::vise_stavki(Vrsta vrsta) {
    MultiItemSetup setup;
    // Brought up to date before the copies are taken, because the dialog works with these copies
    // for as long as it is open. Only the code source keeps looking at the live sets.
    context_.fresh({DataSetId::cenovnik, DataSetId::gotovi_proizvodi});
    setup.cenovnik = context_.sets->get(DataSetId::cenovnik);
    setup.gotovi_proizvodi = context_.sets->get(DataSetId::gotovi_proizvodi);
    setup.choices = choices();
    setup.new_code = code_generator(*context_.sets);
    // Returns while the dialog is still open. The finish keeps a pointer to this page, which
    // therefore has to exist when the user ends the dialog.
    opener_->open(vrsta, std::move(setup), [this, vrsta](const Json& items) { return zavrsi_vise_stavki(vrsta, items); });
}

// The party, date, category, account, currency and status come from the page's own form at the
// moment of finishing, so edits made there while the dialog was open count. A refusal is returned
// as text for the dialog to show, not put on the page's status line.
std::optional<QString> FinansijeTab::zavrsi_vise_stavki(Vrsta vrsta, const Json& items) {
    const bool prihod = vrsta == Vrsta::prihod;
    const EntryForm& f = prihod ? prihod_ : rashod_;
    const MultiItemAddition form{.vrsta = vrsta,
                                 .items = items,
                                 .polja = MultiRecordForm{.kupac = text_of(f.subjekt),
                                                          .datum = text_of(f.datum),
                                                          .kategorija = text_of(f.kategorija),
                                                          .bankovni_racun = text_of(f.racun),
                                                          .valuta = text_of(f.valuta),
                                                          .status = f.status->currentData().toString().toStdString()}};
    const auto added = core::commit(*context_.sets, add_multi_item_record, form);
    if (!added) return to_qstring(poruka(added.error()));
    if (context_.refresh_all) context_.refresh_all();
    ask_bank_page_refresh();
    status_line_.show_message(prevod(prihod ? "uspesno_dodato_stavki_prihod" : "uspesno_dodato_stavki_rashod") + ": " +
                                      QString::number(items.size()),
                              MessageKind::success);
    // Tells the dialog that the items were taken, upon which it closes.
    return std::nullopt;
}

}  // namespace vlx::finance
