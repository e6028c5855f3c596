// The bills-of-materials page: its form, list, edit dialog and deletion
// over production/bom.h.
#include "production/bom_tab.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "production/production_fields.h"
#include "production/ui/keyed_button.h"
#include "production/ui/rows_model.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/first_show.h"
#include "ui/shown_windows.h"
#include "ui/notebook.h"

namespace vlx::production {

using vlx::i18n::get_prevod;
using vlx::i18n::prevod;
namespace f = fields;

namespace {

// Builds the bills-of-materials page and its edit dialog, and carries the user's input to the BOM
// functions and their answers back. Field texts go into a BomForm or BomEdit, core::commit runs
// the matching function over the loaded sets, and after a success the lists are read and drawn
// again. The form's draft is shared state: the material lines, the index of the loaded record and
// its id are set by selecting a row, used by saving and deletion, and reset by clear_form.
// create_tab has to run before the button and selection handlers, as it makes the widgets they
// use.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// `dialogs_` takes its pointer from `own_dialogs_`, so `own_dialogs_` has to be initialised first;
// that follows the order of declaration in the class, not the order written here.
BOMTab::BOMTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      edit_dialog_([this](const Json& record, const Json& c, const std::optional<BomEdit>& typed) {
          // `page_` is read when the dialog opens, not when this is set up, because create_tab
          // makes the page later.
          return run_bom_edit_dialog(page_, record, c, typed);
      }) {}

BOMTab::~BOMTab() = default;

QString BOMTab::title() const { return prevod("bom"); }

// The step captures this page, so it must not run once the page is gone.
std::vector<vlx::ui::RefreshStep> BOMTab::refresh_steps() { return {{"refresh_bom", [this] { refresh_bom(); }}}; }

// After a failed read, what was read last.
const Json& BOMTab::cenovnik() const { return context_.sets->last_good(core::DataSetId::cenovnik); }

// Returns a fresh copy with each call, laid out as list_rows sees it, so a row's index fits. An
// index taken earlier may no longer fit after a change, which is why the handlers test it against
// the size.
Json BOMTab::boms() const { return bom_list(context_.sets->last_good(core::DataSetId::bom)); }

void BOMTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    build_form(main);
    build_lines_table(main);
    build_list_table(main);
    // Comes last because it fills the boxes and tables made above.
    first_fill(notebook);
}

// The order of these calls is the order of the rows on the page.
void BOMTab::build_form(QVBoxLayout* main) {
    auto* form = new QGroupBox(prevod("bill_of_materials"), page_);
    auto* form_layout = new QVBoxLayout(form);
    main->addWidget(form);
    build_product_row(form, form_layout);
    build_material_row(form, form_layout);
    build_product_refresh_row(form, form_layout);
    build_buttons(form, form_layout);
}

void BOMTab::build_product_row(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* row1 = new QHBoxLayout();
    form_layout->addLayout(row1);
    row1->addWidget(new QLabel(prevod("product") + ":", form));
    product_ = new QComboBox(form);
    product_->setObjectName("product");
    product_->setMinimumContentsLength(40);
    row1->addWidget(product_);
    // `activated` comes from the user's choice alone, not from setCurrentIndex. Refilling the box
    // or loading a record therefore does not overwrite the code field.
    connect(product_, &QComboBox::activated, this, [this] { on_product_selected(); });
    row1->addWidget(new QLabel(prevod("sifra_proizvoda") + ":", form));
    sifra_ = new QLineEdit(form);
    sifra_->setObjectName("sifra");
    row1->addWidget(sifra_);
    row1->addWidget(new QLabel(prevod("version") + ":", form));
    // The characters are read up to a zero byte, so DEFAULT_VERSION has to stay a zero-terminated
    // text such as a literal. clear_form puts the same value back.
    version_ = new QLineEdit(QString::fromLatin1(f::DEFAULT_VERSION.data()), form);
    version_->setObjectName("version");
    row1->addWidget(version_);
    row1->addWidget(new QLabel(prevod("quantity") + ":", form));
    // The same starting quantity is written again in clear_form; the two belong together.
    qty_ = new QLineEdit(QStringLiteral("1"), form);
    qty_->setObjectName("qty");
    row1->addWidget(qty_);
    // The edit dialog sets the same limits for its code, version and quantity fields, so a change
    // here belongs there too.
    vlx::ui::takes_up_to(sifra_, vlx::ui::longest::code());
    vlx::ui::takes_up_to(version_, vlx::ui::longest::text(10));
    vlx::ui::takes_up_to(qty_, vlx::ui::longest::number());
}

void BOMTab::build_material_row(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* row2 = new QHBoxLayout();
    form_layout->addLayout(row2);
    row2->addWidget(new QLabel(prevod("material") + ":", form));
    material_ = new QComboBox(form);
    material_->setObjectName("material");
    material_->setMinimumContentsLength(40);
    row2->addWidget(material_);
    row2->addWidget(new QLabel(prevod("qty_per_unit") + ":", form));
    qty_per_unit_ = new QLineEdit(form);
    qty_per_unit_->setObjectName("qty_per_unit");
    vlx::ui::takes_up_to(qty_per_unit_, vlx::ui::longest::number());
    row2->addWidget(qty_per_unit_);
    // The line goes into the draft `lines_` only; it reaches the stored list when the form is
    // saved.
    row2->addWidget(keyed_button("add_material", form, this, [this] { add_material(); }));
    row2->addWidget(keyed_button("osvezi_materijale", form, this, [this] { refresh_material_list(); }));
}

void BOMTab::build_product_refresh_row(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* row3 = new QHBoxLayout();
    form_layout->addLayout(row3);
    row3->addWidget(keyed_button("osvezi_proizvode", form, this, [this] { refresh_product_list(); }));
    row3->addStretch(1);
}

void BOMTab::build_buttons(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* row4 = new QHBoxLayout();
    form_layout->addLayout(row4);
    row4->addWidget(keyed_button("save_bom", form, this, [this] { save_bom(); }));
    row4->addWidget(keyed_button("izmeni_dugme", form, this, [this] { izmeni_bom(); }));
    row4->addWidget(keyed_button("clear", form, this, [this] { clear_form(); }));
    row4->addSpacing(20);
    row4->addWidget(new QLabel(prevod("search") + ":", form));
    search_ = new QLineEdit(form);
    search_->setObjectName("search");
    vlx::ui::takes_up_to(search_, vlx::ui::longest::text(25));
    row4->addWidget(search_);
    // `textEdited` reports typing and not setText, so filling the field from code would not start
    // a search.
    connect(search_, &QLineEdit::textEdited, this, [this] { on_search_change(); });
    row4->addStretch(1);
}

void BOMTab::build_lines_table(QVBoxLayout* main) {
    auto* lines_box = new QGroupBox(prevod("materials_in_bom"), page_);
    auto* lines_layout = new QVBoxLayout(lines_box);
    lines_model_ = new BomLinesModel(prevod("qty_per_unit"), this);
    lines_view_ = new QTableView(lines_box);
    lines_view_->setObjectName("lines");
    lines_view_->setModel(lines_model_);
    lines_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, as remove_material takes the first selected row and no other.
    lines_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    lines_view_->setMaximumHeight(140);
    lines_layout->addWidget(lines_view_);
    lines_layout->addWidget(keyed_button("remove_material", lines_box, this, [this] { remove_material(); }));
    main->addWidget(lines_box);
}

void BOMTab::build_list_table(QVBoxLayout* main) {
    list_model_ = new BomListModel(this);
    list_view_ = new QTableView(page_);
    list_view_->setObjectName("list");
    list_view_->setModel(list_model_);
    list_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place, which leaves the double click free to open the edit dialog.
    list_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < BomListModel::broj_kolona; ++c) list_view_->setColumnWidth(c, 120);
    main->addWidget(list_view_, 1);
    // The selection model is asked for after setModel, because setModel gives the view a new one
    // and a connection to the old one would not fire.
    connect(list_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { on_bom_select(); });
    // The first click of the pair has already selected the row, so izmeni_bom finds it through
    // selected_index.
    connect(list_view_, &QTableView::doubleClicked, this, [this] { izmeni_bom(); });

    main->addWidget(keyed_button("delete_bom", page_, this, [this] { delete_bom(); }), 0, Qt::AlignLeft);
}

void BOMTab::first_fill(vlx::ui::Notebook* notebook) {
    // Built out of view, the page draws when it is shown, as every time.
    if (!ui::FirstShow::waits(context_, notebook, page_)) {
        refresh_material_list();
        refresh_product_list();
        refresh_bom_list();
    }
    // Runs each time the page is shown, so price-list and product changes made elsewhere reach the
    // choices here.
    notebook->add_page_shown_reaction(page_, [this] {
        refresh_material_list();
        refresh_product_list();
        refresh_bom_list();
    });
}

void BOMTab::refresh_bom() {
    refresh_bom_list();
    refresh_material_list();
    refresh_product_list();
}

void BOMTab::refresh_material_list() {
    // A refresh may arrive before create_tab has made the box; there is nothing to fill then.
    if (!material_) return;
    QStringList items;
    for (const auto& c : material_choices(cenovnik())) items << q(c);
    ui::set_choices(material_, items);
    // With nothing chosen the material text is empty, so add_line refuses until the user picks
    // one.
    material_->setCurrentIndex(-1);
}

void BOMTab::refresh_product_list() {
    if (!product_) return;
    // The choice is remembered by its text, since positions can shift when the list is filled
    // again. A product that is no longer offered leaves the box without a choice, as findText then
    // gives -1.
    const QString keep = product_->currentText();
    QStringList items;
    for (const auto& c : masterdata::build_product_values(cenovnik(),
                                                          context_.sets->get(core::DataSetId::gotovi_proizvodi)))
        items << q(c);
    ui::set_choices(product_, items);
    product_->setCurrentIndex(product_->findText(keep));
}

void BOMTab::on_product_selected() {
    const auto [name, code] = masterdata::split_display(product_->currentText().toStdString());
    // A code inside the chosen text, as in "Box A (200001)", is taken at once and the price list
    // is not searched.
    if (!code.empty()) {
        sifra_->setText(q(code));
        return;
    }
    // For a plain name the first price-list item of that name decides. If it is not a finished
    // product in one of the three spellings, or has no code, the code field keeps its text and the
    // search still ends there.
    for (const auto& item : cenovnik()) {
        if (core::text_of(item, f::NAZIV) != name) continue;
        const std::string tip = core::text_of(item, f::TIP_PROIZVODA);
        const std::string sifra = core::text_of(item, f::SIFRA_PROIZVODA);
        if ((tip == "Finished goods" || tip == "Finished Product" || tip == "finished goods") && !sifra.empty())
            sifra_->setText(q(sifra));
        break;
    }
}

void BOMTab::refresh_materials_tree() {
    std::vector<RowsModel::Row> rows;
    int i = 0;
    // Each line gives one row, even an unreadable one, so row n of the table is entry n of
    // `lines_`. remove_material relies on this.
    for (const auto& line : lines_) {
        const BomLine l = read_line(line);
        rows.push_back(RowsModel::Row{QStringList{q(l.material), q(core::format_float(l.qty))}, QString::number(i++)});
    }
    lines_model_->set_rows(std::move(rows));
}

void BOMTab::add_material() {
    // add_line returns a new array and leaves the draft alone, so a refusal changes neither the
    // lines nor the fields.
    auto added = production::add_line(lines_, material_->currentText().toStdString(), qty_per_unit_->text().toStdString());
    if (!added) {
        // A material that is already in the list is shown as a warning; the other refusals appear
        // as errors.
        const bool duplicate = added.error().key == "materijal_vec_dodat";
        if (duplicate)
            dialogs_->warning(prevod("warning"), q(added.error().text()));
        else
            dialogs_->error(prevod("error"), q(added.error().text()));
        return;
    }
    lines_ = std::move(*added);
    refresh_materials_tree();
    // Both fields are emptied for the next line, but only after a success, so refused input can be
    // corrected.
    material_->setCurrentIndex(-1);
    qty_per_unit_->clear();
}

void BOMTab::remove_material() {
    const auto rows = lines_view_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    // The table row serves directly as the position in `lines_`, which holds as long as the table
    // is redrawn after each change of the draft.
    lines_.erase(lines_.begin() + rows.front().row());
    refresh_materials_tree();
}

// The common end of saving, editing and deleting: it shows the error if there is one and tells the
// caller whether to go on.
bool BOMTab::stored(const core::Status& ran) {
    if (!ran) dialogs_->error(prevod("error"), q(ran.error().text()));
    return ran.ok();
}

void BOMTab::save_bom() {
    // The draft's lines go along as they are, and the loaded id lets the code check pass over the
    // record being worked on.
    const BomForm form{.product_choice = product_->currentText().toStdString(),
                       .sifra = sifra_->text().toStdString(),
                       .version = version_->text().toStdString(),
                       .qty = qty_->text().toStdString(),
                       .materials = lines_,
                       .loaded_id = editing_bom_id_};
    const auto saved = core::commit(*context_.sets, production::save_bom, form);
    // A generated code goes into the field once a save was computed.
    if (!saved.shown.sifra.empty()) sifra_->setText(q(saved.shown.sifra));
    // After a failure the form keeps its contents, including a generated code now in the field, so
    // a second attempt saves under that same code.
    if (!stored(saved.status)) return;
    // The callback is optional, so it is tested before the call; the page's own list is refreshed
    // in either case.
    if (context_.refresh_all) context_.refresh_all();
    refresh_bom_list();
    clear_form();
    dialogs_->info(prevod("success"), prevod("bom_saved"));
}

void BOMTab::clear_form() {
    // Has to come before refresh_product_list below, which restores whatever product the box shows
    // at that moment.
    product_->setCurrentIndex(-1);
    sifra_->clear();
    material_->setCurrentIndex(-1);
    qty_per_unit_->clear();
    version_->setText(QString::fromLatin1(f::DEFAULT_VERSION.data()));
    qty_->setText(QStringLiteral("1"));
    lines_ = Json::array();
    // Without these two resets a later save would still count as work on the old record, and the
    // delete button would still act on it.
    selected_bom_index_.reset();
    editing_bom_id_.clear();
    refresh_materials_tree();
    refresh_product_list();
    refresh_material_list();
}

void BOMTab::refresh_bom_list(const QString& search_term) {
    std::vector<RowsModel::Row> rows;
    for (const auto& r : list_rows(boms(), search_term.toStdString(), get_prevod("n_a"))) {
        // The flag decides here, not the text, so a BOM without lines shows the translated wording
        // in place of an empty cell.
        const QString materials = r.has_materials ? q(r.materials) : prevod("nema_materijala");
        // The row's key is the record's position in the full list, not in the table: if a search
        // hides the records 0 and 1, the first visible row still carries "2". selected_index turns
        // it back into a number.
        rows.push_back(RowsModel::Row{QStringList{q(r.product), q(r.sifra), q(r.version), materials, q(r.qty)},
                                      QString::number(r.index)});
    }
    // The model does not exist before the page is built; the rows are then simply dropped.
    if (list_model_) list_model_->set_rows(std::move(rows));
}

// Trimmed and lower-cased here because list_rows lower-cases the records' texts but not the term.
void BOMTab::on_search_change() { refresh_bom_list(search_->text().trimmed().toLower()); }

std::optional<std::size_t> BOMTab::selected_index() const {
    const auto rows = list_view_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    const auto* row = list_model_->row_at(rows.front().row());
    if (!row) return std::nullopt;
    const auto index = row->key.toULongLong();
    // The list can have become shorter since the rows were drawn, so an index past its end counts
    // as no selection.
    if (index >= boms().size()) return std::nullopt;
    return static_cast<std::size_t>(index);
}

void BOMTab::on_bom_select() {
    const auto index = selected_index();
    // The signal also comes when a selection is removed. The form then keeps what was loaded last.
    if (!index) return;
    const BomForm form = form_of_record(boms()[*index]);
    product_->setCurrentIndex(product_->findText(q(form.product_choice)));
    if (product_->currentIndex() < 0) product_->setEditText(q(form.product_choice));
    if (product_->currentIndex() < 0) {
        // The choices may read "name (code)" while a record holds the bare name, so a name that is
        // not found is added as an item of its own to be shown. Setting the index does not fire
        // `activated`, so on_product_selected does not run.
        product_->addItem(q(form.product_choice));
        product_->setCurrentIndex(product_->count() - 1);
    }
    sifra_->setText(q(form.sifra));
    version_->setText(q(form.version));
    qty_->setText(q(form.qty));
    lines_ = form.materials;
    // Deletion goes by this remembered index, whereas izmeni_bom asks the table for the current
    // selection.
    selected_bom_index_ = index;
    // Empty for a record without an id; the code check of the next save then leaves no record out.
    editing_bom_id_ = form.loaded_id;
    refresh_materials_tree();
}

void BOMTab::delete_bom() {
    // One copy serves both the range test and the record taken below, so the two cannot come from
    // different states of the list.
    const Json list = boms();
    if (!selected_bom_index_ || *selected_bom_index_ >= list.size()) {
        dialogs_->warning(prevod("warning"), prevod("select_bom_to_delete"));
        return;
    }
    // The record itself is passed, not its index. The deletion looks it up by id or content in the
    // held list, so a shifted position does no harm.
    if (!stored(core::commit(*context_.sets, production::delete_bom, BomDeletion{.record = list[*selected_bom_index_]})
                        .status))
        return;
    if (context_.refresh_all) context_.refresh_all();
    refresh_bom_list();
    clear_form();
    dialogs_->info(prevod("success"), prevod("bom_deleted"));
}

void BOMTab::izmeni_bom() {
    const auto index = selected_index();
    if (!index) {
        dialogs_->warning(prevod("warning"), prevod("select_bom_to_edit"));
        return;
    }
    // A copy, so the dialog works from the same starting record however often the loop below opens
    // it.
    const Json record = boms()[*index];
    std::optional<BomEdit> typed;
    BomEdit e;
    // A refused save opens the dialog again with what the user typed, so no input is lost. The
    // loop ends with a stored save or when the dialog is cancelled.
    while (true) {
        // `typed` is empty the first time, which makes the dialog start from the record; after a
        // refusal it holds the last input.
        typed = edit_dialog_(record, cenovnik(), typed);
        if (!typed) return;
        e = *typed;
        // The id is taken from the selected record whatever the dialog returned, so the save goes
        // to the record that was opened.
        e.id = core::text_of(record, f::ID);
        if (stored(core::commit(*context_.sets, production::izmeni_bom, e).status)) break;
    }
    if (context_.refresh_all) context_.refresh_all();
    refresh_bom_list();
    refresh_material_list();
    dialogs_->info(prevod("success"), prevod("bom") + " '" + q(e.product) + "' " + prevod("je_uspesno_izmenjen") + "!");
}

std::optional<BomEdit> run_bom_edit_dialog(QWidget* parent, const Json& record, const Json& cenovnik,
                                           const std::optional<BomEdit>& typed) {
    QDialog dialog(parent);
    // The "N/A" texts are for the window title alone; the fields below start empty where the
    // record has no value.
    const QString product = q(core::text_of(record, f::PRODUCT, "N/A"));
    dialog.setWindowTitle(prevod("edit_bom") + ": " + product + " v" + q(core::text_of(record, f::VERSION, "N/A")));
    dialog.resize(800, 700);
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(prevod("edit_bom"), &dialog);
    auto* form = new QVBoxLayout(box);
    layout->addWidget(box);
    // Adds a label and its field below one another, so the order of the calls further down is the
    // order on screen.
    const auto field = [&](const char* key, const QString& value) {
        form->addWidget(new QLabel(prevod(key) + ":", box));
        auto* e = new QLineEdit(value, box);
        form->addWidget(e);
        return e;
    };
    // Input from a refused attempt goes before the record. Otherwise the values come from the
    // record, with a quantity of "1" if it has none and its lines as text through edit_lines.
    const BomEdit start = typed.value_or(BomEdit{.id = core::text_of(record, f::ID),
                                                 .product = core::text_of(record, f::PRODUCT),
                                                 .sifra = core::text_of(record, f::SIFRA),
                                                 .version = core::text_of(record, f::VERSION),
                                                 .qty = core::text_of(record, f::QTY, "1"),
                                                 .lines = edit_lines(record)});
    auto* product_edit = field("product", q(start.product));
    auto* sifra_edit = field("sifra_proizvoda", q(start.sifra));
    auto* version_edit = field("version", q(start.version));
    auto* qty_edit = field("quantity", q(start.qty));
    vlx::ui::takes_up_to(product_edit, vlx::ui::longest::text(50));
    vlx::ui::takes_up_to(sifra_edit, vlx::ui::longest::code());
    vlx::ui::takes_up_to(version_edit, vlx::ui::longest::text(10));
    vlx::ui::takes_up_to(qty_edit, vlx::ui::longest::number());
    form->addWidget(new QLabel(prevod("add_material") + ":", box));
    auto* add_row = new QHBoxLayout();
    form->addLayout(add_row);
    add_row->addWidget(new QLabel(prevod("material") + ":", box));
    auto* material = new QComboBox(box);
    // Bare names are offered because the chosen text becomes the line's material without being
    // split.
    for (const auto& n : edit_material_choices(cenovnik)) material->addItem(q(n));
    add_row->addWidget(material);
    add_row->addWidget(new QLabel(prevod("qty_per_unit") + ":", box));
    auto* qty = new QLineEdit(box);
    vlx::ui::takes_up_to(qty, vlx::ui::longest::number());
    add_row->addWidget(qty);
    auto* table = new QTableWidget(0, 2, box);
    table->setHorizontalHeaderLabels({prevod("material"), prevod("qty_per_unit")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Table items can be edited by the user by default, so the names and quantities are plain text
    // from here on and save_edit parses each quantity again.
    for (const auto& line : start.lines) {
        const int r = table->rowCount();
        table->insertRow(r);
        table->setItem(r, 0, new QTableWidgetItem(q(line.material)));
        table->setItem(r, 1, new QTableWidgetItem(q(line.qty)));
    }
    auto* add = new QPushButton(QStringLiteral("➕ ") + prevod("add"), box);
    auto* remove = new QPushButton(QStringLiteral("🗑️ ") + prevod("delete"), box);
    add_row->addWidget(add);
    add_row->addWidget(remove);
    // Capturing local variables by reference works because exec runs inside this function, and the
    // connection ends with the dialog.
    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        const auto value = line_quantity(qty->text().toStdString());
        // Only a number that reads two ways or is too large gets a message. Other unusable text is
        // ignored by the next test, and the field keeps it.
        if (!value && (value.error().key == "broj_dvosmislen" || value.error().key == "broj_prevelik"))
            ui::WidgetDialogs(&dialog).warning(prevod("upozorenje"), q(value.error().text()));
        // line_quantity lets zero and negative numbers through, so the test for more than zero is
        // made here: "0" adds no row.
        if (material->currentText().trimmed().isEmpty() || !value || *value <= 0.0) return;
        const int r = table->rowCount();
        table->insertRow(r);
        table->setItem(r, 0, new QTableWidgetItem(material->currentText()));
        table->setItem(r, 1, new QTableWidgetItem(q(core::format_two_decimals(*value))));
        qty->clear();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        const auto rows = table->selectionModel()->selectedRows();
        // Takes the row out of the table alone; the stored record changes only once the dialog is
        // accepted and saved.
        if (!rows.isEmpty()) table->removeRow(rows.front().row());
    });
    form->addWidget(new QLabel(prevod("materials") + ":", box));
    form->addWidget(table);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("[SAVE] ") + prevod("save_changes"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("[CANCEL] ") + prevod("cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancelling or closing the window gives no value, which the caller takes as the end of
    // editing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The fields can still be read after exec has returned, because the dialog owning them lives
    // until the end of this function.
    BomEdit edit;
    edit.id = core::text_of(record, f::ID);
    edit.product = product_edit->text().toStdString();
    edit.sifra = sifra_edit->text().toStdString();
    edit.version = version_edit->text().toStdString();
    edit.qty = qty_edit->text().toStdString();
    // The lines are read from the table rather than from `start`, so added, removed and retyped
    // rows count. A cell without an item has a null pointer and is read as empty text.
    for (int r = 0; r < table->rowCount(); ++r)
        edit.lines.push_back(
                EditLine{.material = table->item(r, 0) ? table->item(r, 0)->text().toStdString() : std::string(),
                         .qty = table->item(r, 1) ? table->item(r, 1)->text().toStdString() : std::string()});
    return edit;
}

}  // namespace vlx::production
