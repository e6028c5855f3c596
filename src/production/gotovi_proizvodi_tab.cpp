// The finished-goods page over production/gotovi_proizvodi.h: its form,
// table, issue, edit dialog, deletion and analysis windows, each change
// stored through core::commit.
#include "production/gotovi_proizvodi_tab.h"

#include <algorithm>
#include <iostream>
#include <set>

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/constants.h"
#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "production/bom.h"
#include "production/production_fields.h"
#include "production/ui/keyed_button.h"
#include "production/ui/rows_model.h"
#include "production/valuation.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_fields.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/first_show.h"
#include "ui/shown_windows.h"
#include "ui/notebook.h"
#include "ui/status_line.h"

namespace vlx::production {

using core::MessageKind;
using vlx::i18n::get_prevod;
using vlx::i18n::prevod;
namespace f = fields;
namespace sf = stock::fields;

namespace {

// The std::string is read as UTF-8, and toStdString writes UTF-8 back, so text shown in a field
// and read again compares equal to the stored text.
QString q(const std::string& s) { return QString::fromStdString(s); }
// For display. Values that are saved back go through core::format_float in the edit dialog
// instead, because a quantity of 1.234 shown as 1.23 would otherwise be stored as 1.23.
QString two(double x) { return q(core::format_two_decimals(x)); }
QString money(double x) { return q(vlx::i18n::format_valuta(x)); }

// Translation keys, not stored units: both unit combos show prevod(key) and the forms hand on the
// combo's current text, so what reaches an operation is the word in the user's language.
constexpr const char* kUnitKeys[] = {"kom", "kg", "m", "m2", "m3"};

// The parent owns the field, as Qt does with child widgets, so the page keeps plain pointers that
// stay valid as long as the page widget lives. The object name lets the field be found with
// findChild.
QLineEdit* entry(QWidget* parent, const char* name, const QString& text = {}) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Compared after trimming and lowering the case, so " Finished Goods " passes as well. An item
// without the type gives an empty text and fails.
bool finished_type(const Json& item) {
    const QString t = q(core::text_of(item, f::TIP_PROIZVODA)).trimmed().toLower();
    return t == "finished goods" || t == "finished product";
}

}  // namespace

// dialogs_ is a plain pointer into own_dialogs_. Members are initialised in the order the class
// declares them, so own_dialogs_ has to be declared before dialogs_. The edit dialog's lambda
// reads page_ when it is called, not here, where create_tab has not yet made the page.
GotoviProizvodiTab::GotoviProizvodiTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      edit_dialog_([this](const Json& record, const std::optional<EditForm>& typed) {
          return run_finished_good_edit_dialog(page_, record, typed);
      }) {}

GotoviProizvodiTab::~GotoviProizvodiTab() = default;

QString GotoviProizvodiTab::title() const { return prevod("gotovi_proizvodi"); }

// The steps capture this and must not be run after the page object is gone. The first step already
// refreshes the dropdowns; the second then returns early unless one of the sets was replaced in
// between.
std::vector<vlx::ui::RefreshStep> GotoviProizvodiTab::refresh_steps() {
    return {{"refresh_gotovi_proizvodi", [this] { refresh_gotovi_proizvodi(); }},
            {"refresh_dropdowns", [this] { refresh_dropdowns(); }}};
}

// These three hand out references to the held sets, not copies. Code that needs a record beyond a
// commit or a fresh read takes its own copy, as izmeni_gotov_proizvod does.
const Json& GotoviProizvodiTab::gotovi() const { return context_.sets->last_good(core::DataSetId::gotovi_proizvodi); }
const Json& GotoviProizvodiTab::cenovnik() const { return context_.sets->last_good(core::DataSetId::cenovnik); }
const Json& GotoviProizvodiTab::boms() const { return context_.sets->last_good(core::DataSetId::bom); }

// The build order is the order of the parts from top to bottom. first_fill has to come last,
// because it may draw at once and the drawing uses the combos, the table model and the status
// label that the build steps create.
void GotoviProizvodiTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    build_form(main);
    build_search(main);
    build_buttons(main);
    build_materials(main);
    build_output(main);
    build_table(main);
    first_fill(notebook);
}

void GotoviProizvodiTab::build_form(QVBoxLayout* main) {
    auto* form = new QGroupBox(prevod("add_edit_products"), page_);
    auto* fl = new QVBoxLayout(form);
    main->addWidget(form);
    build_product_row(form, fl);
    build_bom_row(form, fl);
}

void GotoviProizvodiTab::build_product_row(QGroupBox* form, QVBoxLayout* fl) {
    auto* row1 = new QHBoxLayout();
    fl->addLayout(row1);
    row1->addWidget(new QLabel(prevod("product") + ":", form));
    product_ = new QComboBox(form);
    product_->setObjectName("product");
    product_->setMinimumContentsLength(40);
    // activated fires when the user picks an entry, not on setCurrentIndex. Refilling the list in
    // refresh_dropdowns therefore leaves the code, price and unit fields alone.
    connect(product_, &QComboBox::activated, this, [this] { on_product_selected(); });
    row1->addWidget(product_);
    row1->addWidget(new QLabel(prevod("sifra_proizvoda") + ":", form));
    row1->addWidget(sifra_ = entry(form, "sifra"));
    vlx::ui::takes_up_to(sifra_, vlx::ui::longest::code());
    row1->addWidget(new QLabel(prevod("price") + ":", form));
    row1->addWidget(cena_ = entry(form, "cena"));
    vlx::ui::takes_up_to(cena_, vlx::ui::longest::number());
    row1->addWidget(new QLabel(prevod("unit") + ":", form));
    jedinica_ = new QComboBox(form);
    jedinica_->setObjectName("jedinica");
    for (const char* k : kUnitKeys) jedinica_->addItem(prevod(k));
    row1->addWidget(jedinica_);
}

void GotoviProizvodiTab::build_bom_row(QGroupBox* form, QVBoxLayout* fl) {
    auto* row2 = new QHBoxLayout();
    fl->addLayout(row2);
    row2->addWidget(new QLabel(prevod("bom") + ":", form));
    bom_ = new QComboBox(form);
    bom_->setObjectName("bom");
    bom_->setMinimumContentsLength(40);
    // As with the product combo, a selection made by code does not fire this, which is why
    // update_bom_options_for_selected_product calls prikazi_materijale_iz_bom itself.
    connect(bom_, &QComboBox::activated, this, [this] { prikazi_materijale_iz_bom(); });
    row2->addWidget(bom_);
    bom_label_ = new QLabel(form);
    bom_label_->setObjectName("bom_label");
    bom_label_->setStyleSheet("color: blue;");
    row2->addWidget(bom_label_);
    row2->addWidget(new QLabel(prevod("product_quantity") + ":", form));
    row2->addWidget(kolicina_ = entry(form, "kolicina", "1"));
    vlx::ui::takes_up_to(kolicina_, vlx::ui::longest::number());
    row2->addWidget(new QLabel(prevod("description") + ":", form));
    row2->addWidget(opis_ = entry(form, "opis"));
    vlx::ui::takes_up_to(opis_, vlx::ui::longest::text(30));
    status_ = new QLabel(form);
    status_->setObjectName("status");
    status_->hide();
    row2->addSpacing(10);
    row2->addWidget(status_);
    // status_line_ writes into the label built just above, so the label must exist before it is
    // attached. The filter lets errors and warnings through; other kinds of message are not shown
    // here.
    status_line_.attach(status_);
    status_line_.hide_when_empty();
    status_line_.set_shown_kinds(status_line_shows);
}

void GotoviProizvodiTab::build_search(QVBoxLayout* main) {
    auto* search_row = new QHBoxLayout();
    main->addLayout(search_row);
    search_row->addWidget(new QLabel(prevod("search") + ":", page_));
    search_row->addWidget(search_ = entry(page_, "search"));
    vlx::ui::takes_up_to(search_, vlx::ui::longest::text(25));
    // textChanged also fires when code changes the text, so the clear() in clear_products_search
    // runs this filter too.
    connect(search_, &QLineEdit::textChanged, this, [this] { filter_products_table(); });
    search_row->addWidget(keyed_button("clear", page_, this, [this] { clear_products_search(); }));
    search_row->addStretch(1);
}

void GotoviProizvodiTab::build_buttons(QVBoxLayout* main) {
    auto* buttons = new QHBoxLayout();
    main->addLayout(buttons);
    buttons->addWidget(keyed_button("add_product", page_, this, [this] { dodaj_gotov_proizvod(); }));
    buttons->addWidget(keyed_button("izmeni_dugme", page_, this, [this] { izmeni_gotov_proizvod(); }));
    buttons->addWidget(keyed_button("delete_product", page_, this, [this] { obrisi_gotov_proizvod(); }));
    buttons->addWidget(keyed_button("osvezi", page_, this, [this] { refresh_gotovi_proizvodi(); }));
    buttons->addWidget(keyed_button("osvezi_zalihe", page_, this, [this] { refresh_zalihe_data(); }));
    buttons->addWidget(keyed_button("fifo_analiza", page_, this, [this] { prikazi_fifo_analizu(); }));
    buttons->addWidget(keyed_button("kalkulacija_troskova", page_, this, [this] { kalkulisi_troskove(); }));
    buttons->addStretch(1);
}

void GotoviProizvodiTab::build_materials(QVBoxLayout* main) {
    auto* mats = new QGroupBox(prevod("materials_in_items"), page_);
    auto* ml = new QVBoxLayout(mats);
    materials_model_ = new BomLinesModel(QStringLiteral("Qty"), this);
    materials_view_ = new QTableView(mats);
    materials_view_->setObjectName("materials");
    materials_view_->setModel(materials_model_);
    materials_view_->setMaximumHeight(140);
    ml->addWidget(materials_view_);
    ml->addWidget(keyed_button("osvezi_stavke", mats, this, [this] { refresh_materijali_stavke(); }), 0, Qt::AlignLeft);
    main->addWidget(mats);
}

void GotoviProizvodiTab::build_output(QVBoxLayout* main) {
    auto* out = new QGroupBox(prevod("product_output"), page_);
    auto* ol = new QHBoxLayout(out);
    ol->addWidget(new QLabel(prevod("product") + ":", out));
    izlaz_proizvod_ = new QComboBox(out);
    izlaz_proizvod_->setObjectName("izlaz_proizvod");
    izlaz_proizvod_->setMinimumContentsLength(40);
    ol->addWidget(izlaz_proizvod_);
    ol->addWidget(new QLabel(prevod("quantity") + ":", out));
    ol->addWidget(izlaz_kolicina_ = entry(out, "izlaz_kolicina"));
    vlx::ui::takes_up_to(izlaz_kolicina_, vlx::ui::longest::number());
    ol->addWidget(new QLabel(prevod("date") + ":", out));
    ol->addWidget(izlaz_datum_ = entry(out, "izlaz_datum", QDate::currentDate().toString("yyyy-MM-dd")));
    vlx::ui::takes_up_to(izlaz_datum_, vlx::ui::longest::date());
    ol->addWidget(new QLabel(prevod("note") + ":", out));
    ol->addWidget(izlaz_napomena_ = entry(out, "izlaz_napomena"));
    vlx::ui::takes_up_to(izlaz_napomena_, vlx::ui::longest::text(20));
    ol->addWidget(keyed_button("add_output", out, this, [this] { dodaj_izlaz_products(); }));
    main->addWidget(out);
}

void GotoviProizvodiTab::build_table(QVBoxLayout* main) {
    table_model_ = new GotoviProizvodiModel(this);
    table_ = new QTableView(page_);
    table_->setObjectName("products");
    table_->setModel(table_model_);
    // selectedRows() reports a row only when its cells are all selected. Selecting whole rows
    // makes a click on one cell count, and single selection lets selected_row take the first entry
    // without asking which one is meant.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With editing in place off, a double click is free to open the edit dialog, and a change
    // reaches the record through the operation and its checks.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The array is sized by the model's column count and gives seven widths in column order. A
    // column added to the model without a width here would get 0 and could not be seen.
    const int widths[GotoviProizvodiModel::broj_kolona] = {120, 200, 100, 80, 100, 120, 140};
    for (int c = 0; c < GotoviProizvodiModel::broj_kolona; ++c) table_->setColumnWidth(c, widths[c]);
    connect(table_, &QTableView::doubleClicked, this, [this] { izmeni_gotov_proizvod(); });
    main->addWidget(table_, 1);
}

void GotoviProizvodiTab::first_fill(vlx::ui::Notebook* notebook) {
    // Built out of view, the page draws when it is shown, as every time.
    if (!ui::FirstShow::waits(context_, notebook, page_)) refresh_gotovi_proizvodi();
    // Runs at each showing of the page, so changes that other pages made to the held sets appear
    // here. Because refresh_gotovi_proizvodi may merge records, merely opening the page can write
    // the finished goods.
    notebook->add_page_shown_reaction(page_, [this] {
        refresh_dropdowns();
        refresh_gotovi_proizvodi();
    });
}

// Reads the stock again and tells whether that worked; on failure the reason is already in the
// status line, so a caller just stops. Production, deletion and edit call it right before their
// commit, so that they do not work on a stock map from an earlier read.
bool GotoviProizvodiTab::stock_readable() {
    context_.fresh({core::DataSetId::zalihe});
    const core::LoadedSets& sets = *context_.sets;
    if (sets.read_ok(core::DataSetId::zalihe)) return true;
    const core::Failure unread{"greska_pri_osvezavanju_zaliha",
                               Json{{"e", core::set_not_read_reason(core::DataSetId::zalihe)}},
                               "Error refreshing inventory: {e}"};
    status_line_.show_message(q(unread.text()), MessageKind::error);
    return false;
}

// Turns a commit's status into a yes or no and shows the error text on a no. Success shows
// nothing. Callers use it as the gate before clearing fields or redrawing, so a refused change
// leaves the user's input in place.
bool GotoviProizvodiTab::stored(const core::Status& status) {
    if (status) return true;
    status_line_.show_message(q(status.error().text()), MessageKind::error);
    return false;
}

void GotoviProizvodiTab::refresh_gotovi_proizvodi() {
    // Never write over a list that could not be read.
    if (context_.sets->read_ok(core::DataSetId::gotovi_proizvodi)) {
        // Refreshing can write: records sharing a code are joined, so two records of code 12 with
        // quantities 3 and 4 become one with 7. The answer is not used, because after a failed
        // store the table is still drawn, from the last good list.
        stored(core::commit(*context_.sets, merge_duplicate_products, DuplicateMerge{}).status);
    }
    refresh_dropdowns();
    draw_rows(true, {});
    vlx::ui::say_whether_read(status_, *context_.sets,
                              {core::DataSetId::gotovi_proizvodi, core::DataSetId::zalihe, core::DataSetId::cenovnik,
                               core::DataSetId::bom});
}

// Fills the table from the held sets and writes nothing. ledger_quantities lets a stock entry of
// the same code replace the record's quantity; the search passes false. search_term must already
// be in lower case, since the record's texts are lowered before the comparison; an empty term
// keeps each record.
void GotoviProizvodiTab::draw_rows(bool ledger_quantities, const QString& search_term) {
    // No model exists before create_tab has run, and a refresh may be asked for by then.
    if (!table_model_) return;
    const Json& list = gotovi();
    if (!list.is_array() || list.empty()) {
        table_model_->set_rows({});
        return;
    }
    // One read of the stock map for the whole table.
    const Json& held = context_.sets->last_good(core::DataSetId::zalihe);
    // Both arms of the choice below are const lvalues, so zalihe binds to one of them without
    // copying the stock map. A temporary empty object in the second arm would force a copy of the
    // whole map on each draw.
    static const Json no_stock = Json::object();
    const Json& zalihe = held.is_object() ? held : no_stock;
    const auto fifo = stock::AdvancedFIFO::reading(zalihe);
    // Computed for the whole list at once and read as values[i] with the record's position in the
    // list, not the row number. Records skipped below therefore do not shift the values of the
    // rows after them.
    const auto values = vrednosti_materijala(list, boms(), zalihe, cenovnik());
    std::vector<RowsModel::Row> rows;
    std::set<QString> keys;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& r = list[i];
        if (!r.is_object()) continue;
        const std::string code = masterdata::code_field(r, f::SIFRA_PROIZVODA);
        const double cena = core::number_field(r, f::CENA);
        if (!search_term.isEmpty()) {
            // A record stays if any one of code, name, price or unit contains the term. The price
            // is compared as the record's own text, not in the two-decimal form of the table cell.
            const auto has = [&](const std::string& t) { return q(t).toLower().contains(search_term); };
            if (!has(code) && !has(core::text_of(r, f::NAZIV)) && !has(core::text_of(r, f::CENA)) &&
                !has(core::text_of(r, f::JEDINICA)))
                continue;
        }
        // The ledger replaces the record's quantity only when it is not zero within the tolerance.
        // With a price of 2.50, a record of 5 and a ledger of 8 show 8.00 and a value of 20.00;
        // with a ledger of 0 they show 5.00 and 12.50.
        double shown = core::number_field(r, f::KOLICINA);
        if (ledger_quantities && !code.empty()) {
            if (const auto report = fifo.get_fifo_report_by_code(code)) {
                const double ledger = core::number_field(*report, sf::UKUPNA_KOLICINA);
                if (!core::je_nula(ledger, core::QUANTITY_TOLERANCE)) shown = ledger;
            }
        }
        // The key is the transaction id, else the code, and has to differ from row to row. If
        // records 0 and 3 both give "12", they become "12" and "12#3". The second insert remembers
        // the changed key; for an unchanged one it does nothing.
        QString key = q(core::text_of(r, f::TRANSACTION_ID, code));
        if (!keys.insert(key).second) key += "#" + QString::number(i);
        keys.insert(key);
        rows.push_back(RowsModel::Row{QStringList{q(code), q(core::text_of(r, f::NAZIV)), two(cena),
                                                  q(core::text_of(r, f::JEDINICA, "kom")), two(shown),
                                                  two(shown * cena), two(values[i])},
                                      key});
    }
    table_model_->set_rows(std::move(rows));
}

void GotoviProizvodiTab::refresh_dropdowns() {
    // Nothing to fill before create_tab has built the combos. The product combo stands for the
    // others, since they are built in the same call.
    if (!product_) return;
    // The lists hold only what the sets hold: built again only after one
    // of them was replaced (the page's own refresh also runs this).
    if (!choice_sets_.moved(*context_.sets)) return;
    // One entry per code, the first one winning. The finished goods are added before the price
    // list, so for a code in both the record's name is shown. Entries without a name or a code are
    // left out, because the label needs both.
    std::vector<QString> products;
    std::set<std::string> seen;
    const auto add = [&](const Json& r) {
        // The trailing "(digits)" is taken off before the code is added again, so a record named
        // "Sto (12)" with code 12 is listed with one "(12)" and not two. on_product_selected later
        // splits this label.
        const std::string naziv = normalize_product_name(core::trim_ascii(core::text_of(r, f::NAZIV)));
        const std::string code = core::trim_ascii(masterdata::code_field(r, f::SIFRA_PROIZVODA));
        if (!naziv.empty() && !code.empty() && seen.insert(code).second) products.push_back(q(naziv + " (" + code + ")"));
    };
    for (const auto& r : gotovi())
        if (r.is_object()) add(r);
    for (const auto& item : cenovnik())
        if (item.is_object() && finished_type(item)) add(item);
    std::sort(products.begin(), products.end());
    // The choice is carried over by its text, since positions move when the list changes. If the
    // text is gone, findText gives -1 and the combo is left without a selection, rather than on
    // another product.
    const QString keep = product_->currentText();
    ui::set_choices(product_, QStringList(products.begin(), products.end()));
    product_->setCurrentIndex(product_->findText(keep));

    // Lists the choices of all BOMs again. A list that was narrowed to one product's BOMs becomes
    // the full one here, with the chosen BOM kept if it is still there.
    QStringList bom_texts;
    for (const auto& label : bom_choices(boms())) bom_texts << q(label);
    const QString keep_bom = bom_->currentText();
    bom_->clear();
    bom_->addItems(bom_texts);
    bom_->setCurrentIndex(bom_->findText(keep_bom));

    // The issue works by name across records, so this list holds names without codes. They stay
    // exactly as stored, and the set sorts them and drops repeats.
    std::set<QString> names;
    for (const auto& r : gotovi())
        if (!core::text_of(r, f::NAZIV).empty()) names.insert(q(core::text_of(r, f::NAZIV)));
    for (const auto& item : cenovnik())
        if (finished_type(item) && !core::text_of(item, f::NAZIV).empty()) names.insert(q(core::text_of(item, f::NAZIV)));
    const QString keep_out = izlaz_proizvod_->currentText();
    ui::set_choices(izlaz_proizvod_, QStringList(names.begin(), names.end()));
    izlaz_proizvod_->setCurrentIndex(izlaz_proizvod_->findText(keep_out));
}

void GotoviProizvodiTab::on_product_selected() {
    const QString text = product_->currentText().trimmed();
    if (text.isEmpty()) return;
    // Splits the label made by refresh_dropdowns. "Sto (12)" gives the name "Sto" and the code
    // "12"; "Sto (2) (12)" gives "Sto (2)" and "12", because the pattern must reach the end of the
    // text. Without digits in brackets at the end the whole text is the name and the code stays
    // empty.
    const auto match = QRegularExpression(R"(^(.*?)\s*\((\d+)\)$)").match(text);
    const std::string name = match.hasMatch() ? match.captured(1).trimmed().toStdString() : text.toStdString();
    const std::string code = match.hasMatch() ? match.captured(2).toStdString() : std::string();
    const Json* found = nullptr;
    // The price list is asked before the finished goods. With a code in the label the code alone
    // decides; the name is compared only when there is none.
    for (const auto& item : cenovnik()) {
        if (!item.is_object() || !core::is_finished_product(core::text_of(item, f::TIP_PROIZVODA))) continue;
        if (code.empty() ? core::text_of(item, f::NAZIV) == name
                         : masterdata::code_field(item, f::SIFRA_PROIZVODA) == code) {
            found = &item;
            break;
        }
    }
    if (found) {
        sifra_->setText(q(code.empty() ? core::text_of(*found, f::SIFRA_PROIZVODA) : code));
        // value() returns a new Json here, and binding it to a const reference keeps it alive to
        // the end of the block. A numeric price is shown with two decimals, and a missing one
        // counts as the number 0; a price stored as text is shown as it stands.
        const Json& c = found->value(std::string(f::CENA), Json(0));
        cena_->setText(c.is_number() ? two(c.get<double>()) : q(core::text_of(*found, f::CENA, "0")));
        jedinica_->setCurrentText(q(core::text_of(*found, f::JEDINICA, "kom")));
    } else {
        // Reached when the price list has no such product. The first record that matches by name
        // or by code fills the fields, the code included; if none does, the fields keep what they
        // held.
        for (const auto& r : gotovi()) {
            if (core::text_of(r, f::NAZIV) != name && (code.empty() || core::text_of(r, f::SIFRA_PROIZVODA) != code))
                continue;
            sifra_->setText(q(core::text_of(r, f::SIFRA_PROIZVODA)));
            cena_->setText(q(core::format_float(core::number_field(r, f::CENA))));
            jedinica_->setCurrentText(q(core::text_of(r, f::JEDINICA, "kom")));
            break;
        }
    }
    update_bom_options_for_selected_product(q(name));
}

// Narrows the BOM list to the product's own choices; when there are none, the list stays as it
// was. Selecting the first entry by code does not fire activated, so the materials are shown by a
// direct call.
void GotoviProizvodiTab::update_bom_options_for_selected_product(const QString& naziv) {
    QStringList texts;
    for (const auto& label : bom_choices_of_product(boms(), naziv.trimmed().toStdString())) texts << q(label);
    if (!texts.isEmpty()) {
        bom_->clear();
        bom_->addItems(texts);
    }
    if (bom_->count() > 0) {
        bom_->setCurrentIndex(0);
        prikazi_materijale_iz_bom();
    }
}

void GotoviProizvodiTab::prikazi_materijale_iz_bom() {
    const QString text = bom_->currentText().trimmed();
    if (text.isEmpty()) {
        bom_label_->clear();
        return;
    }
    // find_bom_for_choice gives a pointer to a BOM, or null, so the list it searched is kept in a
    // local that lives as long as the pointer is read.
    const Json list = bom_list(boms());
    const Json* bom = find_bom_for_choice(list, text.toStdString());
    if (bom && bom->contains(f::MATERIALS)) {
        QStringList parts;
        // The lines are copied under the page's own field names, which refresh_materijali_stavke
        // reads. Quantities are those written in the BOM; the quantity typed in the form does not
        // multiply them.
        materijali_stavke_ = Json::array();
        for (const auto& line : (*bom)[std::string(f::MATERIALS)]) {
            const std::string m = core::text_of(line, f::MATERIAL);
            const double qty = core::number_field(line, f::QTY);
            parts << q(m + ": " + core::quantity_text(qty));
            materijali_stavke_.push_back({{std::string(f::MATERIJAL), m}, {std::string(f::KOLICINA), qty}});
        }
        bom_label_->setText(parts.join(" | "));
    } else {
        // An unknown choice also empties the lines, so the table below does not go on showing the
        // materials of the BOM chosen before.
        bom_label_->setText(prevod("bom") + " " + prevod("nije_pronadjen"));
        materijali_stavke_ = Json::array();
    }
    refresh_materijali_stavke();
}

// Draws the table from materijali_stavke_, so whoever changes that list has to call this
// afterwards. Rows are keyed by position because a BOM may name the same material on two lines.
void GotoviProizvodiTab::refresh_materijali_stavke() {
    std::vector<RowsModel::Row> rows;
    int i = 0;
    for (const auto& line : materijali_stavke_)
        rows.push_back(RowsModel::Row{QStringList{q(core::text_of(line, f::MATERIJAL)),
                                                  two(core::number_field(line, f::KOLICINA))},
                                      QString::number(i++)});
    materials_model_->set_rows(std::move(rows));
}

// Runs on each change of the search text, so it just draws: no set is read again and no records
// are merged. Quantities come from the records, without the stock ledger.
void GotoviProizvodiTab::filter_products_table() {
    const QString term = search_->text().trimmed().toLower();
    draw_rows(false, term);
}

// Clearing a non-empty field first fires the filter, which draws the record quantities. The
// refresh has to come second, so that the table ends with the ledger quantities.
void GotoviProizvodiTab::clear_products_search() {
    search_->clear();
    refresh_gotovi_proizvodi();
}

// The answer is not needed, because stock_readable has already put a failure into the status line.
void GotoviProizvodiTab::refresh_zalihe_data() { stock_readable(); }

void GotoviProizvodiTab::dodaj_gotov_proizvod() {
    const ProductionForm form{.proizvod = product_->currentText().toStdString(),
                              .sifra = sifra_->text().toStdString(),
                              .cena = cena_->text().toStdString(),
                              .jedinica = jedinica_->currentText().toStdString(),
                              .bom = bom_->currentText().toStdString(),
                              .kolicina = kolicina_->text().toStdString()};
    // Production reads the stock afresh and never writes over a set it could not read.
    if (!stock_readable()) return;
    const auto committed = core::commit(*context_.sets, production::dodaj_gotov_proizvod, form);
    // The code and price used go into the fields once the production was
    // computed, also when the store then failed.
    if (committed || !committed.refused) {
        // After a refusal nothing was computed, so the fields keep what the user typed. Otherwise
        // they show what was used: an empty price with 250 in the price list becomes 250.00.
        sifra_->setText(q(committed.shown.sifra_proizvoda));
        cena_->setText(two(committed.shown.cena));
    }
    // Stopping here keeps the form filled in, so the user can correct it or try again. What
    // follows clears the form and runs once the production is stored.
    if (!stored(committed.status)) return;
    // refresh_all may be unset, hence the test. For the same reason the page redraws its own lists
    // and table below, whether or not the other pages were refreshed.
    if (context_.refresh_all) context_.refresh_all();
    product_->setCurrentIndex(-1);
    cena_->clear();
    bom_->setCurrentIndex(-1);
    kolicina_->setText("1");
    materijali_stavke_ = Json::array();
    refresh_materijali_stavke();
    refresh_dropdowns();
    draw_rows(true, {});
    vlx::ui::say_whether_read(status_, *context_.sets,
                              {core::DataSetId::gotovi_proizvodi, core::DataSetId::zalihe, core::DataSetId::cenovnik,
                               core::DataSetId::bom});
}

// Returns copies of the cell texts and the key, so the result stays usable after a refresh has
// replaced the model's rows. The quantity is the text shown, possibly from the ledger, and serves
// as a caption rather than for calculation.
std::optional<GotoviProizvodiTab::SelectedRow> GotoviProizvodiTab::selected_row() const {
    const auto rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    const auto* r = table_model_->row_at(rows.front().row());
    if (!r) return std::nullopt;
    return SelectedRow{r->cells.value(GotoviProizvodiModel::sifra_proizvoda), r->cells.value(GotoviProizvodiModel::naziv),
                       r->cells.value(GotoviProizvodiModel::kolicina), r->key};
}

void GotoviProizvodiTab::obrisi_gotov_proizvod() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_proizvod_za_brisanje"), MessageKind::warning);
        return;
    }
    const DeletionRow del{
            .sifra = row->sifra.toStdString(), .naziv = row->naziv.toStdString(), .identity = row->key.toStdString()};
    // The guards look at delivery notes and work orders, so these are read again together with the
    // finished goods before the plan is made.
    context_.fresh({core::DataSetId::gotovi_proizvodi, core::DataSetId::otpremnice, core::DataSetId::work_orders});
    core::LoadedSets& sets = *context_.sets;
    // Packs a held set with its read state into the form plan_deletion expects. The flag matters:
    // a set that could not be read counts as using the product, and the deletion is refused.
    const auto held = [&](core::DataSetId id) { return core::LoadResult{sets.get(id), sets.read_ok(id), {}}; };
    // This plan serves the early refusal and the question to the user. It is not what gets stored:
    // the committed operation receives the row and plans again.
    auto plan = plan_deletion(del, gotovi(), held(core::DataSetId::otpremnice), held(core::DataSetId::work_orders));
    if (!plan) {
        const std::string& key = plan.error().key;
        // rfind with position 0 looks only at the start, so this tests for a prefix. Both "in use"
        // refusals, by a delivery note or a work order, begin this way and get a dialog the user
        // must close; the others go to the status line.
        if (key.rfind("proizvod_se_koristi", 0) == 0)
            dialogs_->warning(prevod("upozorenje"), q(plan.error().text()));
        else
            status_line_.show_message(q(plan.error().text()), MessageKind::warning);
        return;
    }
    QString question = prevod("potvrda_brisanja_products") + " '" + row->naziv + "'?\n" + prevod("kolicina_products") +
                       ": " + q(quantity_text(plan->kolicina)) + "\n" + prevod("operacija_vraca_materijale") + "\n";
    for (const auto& r : plan->returns) question += q("• " + r.materijal + ": " + quantity_text(r.vraceno) + "\n");
    if (!dialogs_->ask_yes_no(prevod("potvrda"), question)) return;
    // The stock is read after the answer, not before the question, because the dialog can stay
    // open for a long time while the materials are to be returned to the current quantities.
    if (!stock_readable()) return;
    if (!stored(core::commit(*context_.sets, production::obrisi_gotov_proizvod, del).status)) return;
    refresh_gotovi_proizvodi();
    if (context_.refresh_all) context_.refresh_all();
}

// Needs no fresh stock read, because an issue works on the finished goods and their lots and moves
// no materials. A refusal leaves the fields as typed; after a stored issue the quantity, date and
// note are emptied, while the product stays chosen.
void GotoviProizvodiTab::dodaj_izlaz_products() {
    const IssueForm form{.proizvod = izlaz_proizvod_->currentText().toStdString(),
                         .kolicina = izlaz_kolicina_->text().toStdString(),
                         .datum = izlaz_datum_->text().toStdString(),
                         .napomena = izlaz_napomena_->text().toStdString()};
    if (!stored(core::commit(*context_.sets, production::dodaj_izlaz_products, form).status)) return;
    refresh_gotovi_proizvodi();
    izlaz_kolicina_->clear();
    izlaz_datum_->clear();
    izlaz_napomena_->clear();
    refresh_dropdowns();
}

void GotoviProizvodiTab::izmeni_gotov_proizvod() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_proizvod_za_izmenu"), MessageKind::warning);
        return;
    }
    const Json& list = gotovi();
    std::optional<std::size_t> index;
    // The record is looked up by the name shown in the row and the first hit is taken. The
    // committed operation picks by the same rule, so the dialog shows the record that the edit
    // will change.
    for (std::size_t i = 0; i < list.size() && !index; ++i)
        if (q(core::text_of(list[i], f::NAZIV)) == row->naziv) index = i;
    if (!index) {
        status_line_.show_message(prevod("proizvod_nije_pronadjen"), MessageKind::error);
        return;
    }
    // A copy, because the loop below reads the stock again and commits while the dialog still
    // needs the record. The old name is kept beside it: the operation finds the record by that
    // name even when the edit renames it.
    const Json record = list[*index];
    const std::string naziv = core::to_std_string(row->naziv);
    std::optional<EditForm> typed;
    // Repeats until the edit is stored or the user cancels. The typed values go back into the next
    // dialog, so a price refused as not being a number appears again as it was typed, instead of
    // the record's old price.
    while (true) {
        typed = edit_dialog_(record, typed);
        if (!typed) return;
        if (stock_readable() && stored(core::commit(*context_.sets, production::izmeni_gotov_proizvod,
                                                    RecordEdit{.naziv = naziv, .izmena = *typed})
                                               .status))
            break;
    }
    // This refresh merges records by code, so an edit that gives the record a code another one
    // already has ends with the two joined into one.
    refresh_gotovi_proizvodi();
    if (context_.refresh_all) context_.refresh_all();
}

QDialog* GotoviProizvodiTab::prikazi_fifo_analizu() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(QStringLiteral("Molimo izaberite gotov proizvod za FIFO analizu!"),
                                  MessageKind::warning);
        return nullptr;
    }
    // The analysis is computed once from the held sets and then shown; a later change does not
    // update an open window.
    const auto a = fifo_analiza(row->sifra.toStdString(), row->naziv.toStdString(), gotovi(),
                                context_.sets->get(core::DataSetId::zalihe));
    auto* w = new QDialog(page_);
    w->setObjectName("fifo_analiza");
    // The window is shown without blocking and deletes itself when closed, so the returned pointer
    // must not be used after that. The model is a child of the window and goes with it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(prevod("fifo_analysis_title") + " - " + row->naziv);
    w->resize(800, 600);
    auto* l = new QVBoxLayout(w);
    auto* heading = new QLabel(w->windowTitle(), w);
    heading->setFont(QFont("Arial", 14, QFont::Bold));
    l->addWidget(heading);
    l->addWidget(new QLabel(prevod("code") + ": " + row->sifra + " | " + prevod("queue_quantity") + ": " + row->kolicina, w));
    auto* box = new QGroupBox(prevod("fifo_series"), w);
    auto* bl = new QVBoxLayout(box);
    auto* model = new FifoAnalizaModel(w);
    std::vector<RowsModel::Row> rows;
    int i = 0;
    for (const auto& r : a.rows)
        rows.push_back(RowsModel::Row{QStringList{q(r.product), q(r.datum), two(r.kolicina), two(r.cena), two(r.ukupno),
                                                  q(r.sixth)},
                                      QString::number(i++)});
    model->set_rows(std::move(rows));
    auto* view = new QTableView(box);
    view->setObjectName("fifo_rows");
    view->setModel(model);
    bl->addWidget(view);
    l->addWidget(box);
    auto* summary = new QLabel(w);
    summary->setObjectName("summary");
    summary->setFont(QFont("Arial", 10, QFont::Bold));
    // Three cases: totals from the stock ledger, totals from rows found without a ledger, and a
    // plain message when there are no rows. The total cost appears only with a ledger, and the
    // Close button further down only without one.
    if (a.ledger) {
        summary->setText(prevod("total_quantity") + ": " + two(a.ukupna_kolicina) + " pcs | " + prevod("average_price") +
                         ": " + money(a.prosecna_cena) + " | " + prevod("total_cost") + ": " + money(a.ukupan_trosak) +
                         " | " + prevod("total_transactions") + ": " + QString::number(a.broj));
    } else if (!a.rows.empty()) {
        summary->setText(prevod("total_transactions") + ": " + QString::number(a.broj) + " | " +
                         prevod("total_quantity") + ": " + two(a.ukupna_kolicina) + " | " + prevod("average_price") +
                         ": " + money(a.prosecna_cena));
    } else {
        summary->setText(prevod("no_transactions_for_product"));
    }
    l->addWidget(summary);
    if (!a.ledger) {
        auto* close = new QPushButton(prevod("close"), w);
        connect(close, &QPushButton::clicked, w, &QDialog::close);
        l->addWidget(close);
    }
    w->show();
    return w;
}

QDialog* GotoviProizvodiTab::kalkulisi_troskove() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(QStringLiteral("Molimo izaberite gotov proizvod za kalkulaciju troškova!"),
                                  MessageKind::warning);
        return nullptr;
    }
    auto* w = new QDialog(page_);
    w->setObjectName("kalkulacija_troskova");
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(prevod("cost_calculation_title") + " - " + row->naziv);
    w->resize(600, 400);
    auto* l = new QVBoxLayout(w);
    auto* box = new QGroupBox(prevod("cost_calculation_title"), w);
    auto* bl = new QVBoxLayout(box);
    bl->addWidget(new QLabel(prevod("product") + ": " + row->naziv, box));
    l->addWidget(box);
    // Without a result the window still opens, with the product's name and the Close button but no
    // calculation box.
    const auto c = kalkulacija_troskova(row->naziv.toStdString(), gotovi(), boms(),
                                        context_.sets->get(core::DataSetId::zalihe), cenovnik());
    if (c) {
        auto* result = new QGroupBox(prevod("cost_calculation_title"), w);
        auto* rl = new QVBoxLayout(result);
        auto* text = new QPlainTextEdit(result);
        text->setObjectName("result");
        text->setReadOnly(true);
        text->setFont(QFont("Courier", 10));
        QStringList lines;
        // The + operator binds tighter than <<, so each label and its amount are joined first and
        // enter the list as one line.
        lines << "" << prevod("cost_calculation_title").toUpper() + " - " + row->naziv << ""
              << prevod("material_cost_per_unit") + ": " + money(c->materijal)
              << prevod("labor_cost_per_unit") + ": " + money(c->rad)
              << prevod("other_costs_per_unit") + ": " + money(c->ostalo) << QString(29, QChar(0x2500))
              << prevod("unit_cost").toUpper() + ": " + money(c->jedinicna) + "/kom" << ""
              << prevod("quantity_in_stock") + ": " + two(c->kolicina) + " kom"
              << prevod("total_cost_for_quantity") + ": " + money(c->ukupno);
        text->setPlainText(lines.join("\n"));
        rl->addWidget(text);
        l->addWidget(result);
    }
    auto* close = new QPushButton(QStringLiteral("Zatvori"), box);
    connect(close, &QPushButton::clicked, w, &QDialog::close);
    bl->addWidget(close);
    w->show();
    return w;
}

// Runs one round of the dialog and gives back the fields as typed, or nothing when the user
// cancels. It neither checks nor stores; the caller commits the answer and may call again with the
// same values.
std::optional<EditForm> run_finished_good_edit_dialog(QWidget* parent, const Json& record,
                                                      const std::optional<EditForm>& typed) {
    QDialog dialog(parent);
    dialog.setWindowTitle(prevod("edit_product") + ": " + q(core::text_of(record, f::NAZIV)));
    dialog.resize(500, 400);
    auto* l = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(prevod("edit_product"), &dialog);
    auto* bl = new QVBoxLayout(box);
    l->addWidget(box);
    // Values typed in an earlier round take the place of the record's own. Price and quantity are
    // filled by format_float and not by the table's two-decimal form, because the contents of
    // these fields are saved back.
    EditForm start = typed.value_or(EditForm{.naziv = core::text_of(record, f::NAZIV),
                                             .sifra = core::text_of(record, f::SIFRA_PROIZVODA),
                                             .cena = core::format_float(core::number_field(record, f::CENA)),
                                             .kolicina = core::format_float(core::number_field(record, f::KOLICINA)),
                                             .jedinica = core::text_of(record, f::JEDINICA, "kom"),
                                             .opis = core::text_of(record, f::OPIS)});
    // Adds a label and a field below it and returns the field. Everything hangs under the dialog,
    // which lives on this function's stack, so the fields can be read after exec() but not after
    // the return.
    const auto field = [&](const char* key, const std::string& value) {
        bl->addWidget(new QLabel(prevod(key) + ":", box));
        auto* e = new QLineEdit(q(value), box);
        bl->addWidget(e);
        return e;
    };
    auto* naziv = field("name", start.naziv);
    auto* sifra = field("product_code", start.sifra);
    auto* cena = field("price", start.cena);
    auto* kolicina = field("quantity", start.kolicina);
    vlx::ui::takes_up_to(naziv, vlx::ui::longest::text(50));
    vlx::ui::takes_up_to(sifra, vlx::ui::longest::code());
    vlx::ui::takes_up_to(cena, vlx::ui::longest::number());
    vlx::ui::takes_up_to(kolicina, vlx::ui::longest::number());
    bl->addWidget(new QLabel(prevod("unit") + ":", box));
    auto* jedinica = new QComboBox(box);
    for (const char* k : kUnitKeys) jedinica->addItem(prevod(k));
    // A combo that cannot be edited ignores setCurrentText for a text it does not hold. Without
    // this line a record in "pak" would open on the first unit, and saving would change its unit
    // unnoticed.
    if (jedinica->findText(q(start.jedinica)) < 0) jedinica->addItem(q(start.jedinica));
    jedinica->setCurrentText(q(start.jedinica));
    bl->addWidget(jedinica);
    auto* opis = field("description", start.opis);
    vlx::ui::takes_up_to(opis, vlx::ui::longest::text(50));
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(prevod("save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(prevod("cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    l->addWidget(buttons);
    // Escape and the window's close button count as rejection too, so nothing is saved unless Save
    // was chosen.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Numbers are passed on as text. The operation reads them by its decimal rule and refuses what
    // it cannot read, and the caller then opens the dialog again.
    return EditForm{.naziv = naziv->text().toStdString(),
                    .sifra = sifra->text().toStdString(),
                    .cena = cena->text().toStdString(),
                    .kolicina = kolicina->text().toStdString(),
                    .jedinica = jedinica->currentText().toStdString(),
                    .opis = opis->text().toStdString()};
}

}  // namespace vlx::production
