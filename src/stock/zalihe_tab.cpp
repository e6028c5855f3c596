// The material-stock page. Movements are computed by the stock logic on the
// held map (the correction and the deletion on a fresh read), saved through
// the owner of the data sets, logged only after their save, and followed by
// the page's refresh and the refresh of all pages.
#include "stock/zalihe_tab.h"

#include <iostream>

#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_logger.h"
#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "masterdata/product_refs.h"
#include "stock/advanced_fifo.h"
#include "stock/fifo_report.h"
#include "stock/fifo_report_dialog.h"
#include "stock/stock_page.h"
#include "stock/stock_record.h"
#include "stock/ui/field_widths.h"
#include "stock/ui/zalihe_model.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/shown_windows.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/status_line.h"

namespace vlx::stock {

using core::DataSetId;
using core::MessageKind;
using i18n::prevod;

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// A field that was not built reads as empty, and so does one holding only blanks, because the text
// is trimmed before callers test it with empty().
std::string field_text(const QLineEdit* field) {
    return field ? core::trim_ascii(core::to_std_string(field->text())) : std::string();
}

// The width of that many zeros in the widget's own font plus 12 pixels of room: 40 characters at 8
// pixels a digit give 332. It follows the font, so a larger one widens the field.
int chars_wide(const QWidget* w, int chars) {
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12;
}

// Local time to the second, such as 20240305_140709. It has no colons or blanks, so it can stand
// in a file name, and names that differ only in the stamp sort by time.
QString stamp_now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")); }

// True only once the text was handed to the clipboard. Without a GUI application there is no
// clipboard to ask for, so the type of the running application is tested first; on false
// copy_fifo_to_clipboard writes a file instead.
bool system_clipboard(const QString& text) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text);
    return true;
}

}  // namespace

// The dialogs, the correction editor and the clipboard are held as replaceable members and start
// with the real ones. dialogs_ only points at what own_dialogs_ owns, so own_dialogs_ has to live
// as long as it is used.
ZaliheTab::ZaliheTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      correction_editor_(edit_correction),
      clipboard_(system_clipboard) {}

// Runs the key conversion as a commit of its own, and only after the stock was read. The count of
// unmapped entries is taken before the result is tested, so the user is warned of them whether or
// not the commit succeeded; a failed commit itself goes only to the console.
void ZaliheTab::migrate_keys() {
    if (!context_.sets || !context_.sets->read_ok(DataSetId::zalihe)) return;
    const auto migrated = core::commit(*context_.sets, convert_keys_to_codes, KeyConversionForm{});
    unmapped_ = migrated.shown;
    if (!migrated) std::cout << "[ERROR] Migration error: " << migrated.error().text() << std::endl;
    if (unmapped_ > 0)
        dialogs_->warning(prevod("upozorenje"), prevod("migracija_neuskladjeni_materijali") + "\n" +
                                                     prevod("molimo_mapirajte") +
                                                     "\nUNMAPPED: " + QString::number(unmapped_));
}

ZaliheTab::~ZaliheTab() = default;

QString ZaliheTab::title() const { return prevod("zalihe"); }

std::vector<vlx::ui::RefreshStep> ZaliheTab::refresh_steps() {
    return {{"refresh_zalihe", [this] { refresh_zalihe(); }}};
}

// The widgets are built from top to bottom and first_fill comes last, because the fill draws into
// the table, the labels and the material list made by the steps before it.
void ZaliheTab::create_tab(vlx::ui::Notebook* notebook) {
    page_ = new QWidget();
    notebook->addTab(page_, title());
    auto* main = new QVBoxLayout(page_);
    main->setContentsMargins(10, 10, 10, 10);
    build_form(main);
    build_table(main);
    build_paging(main);
    first_fill(notebook);
}

void ZaliheTab::build_form(QVBoxLayout* main) {
    auto* form = new QGroupBox(prevod("dodavanje_editovanje_zaliha"), page_);
    auto* form_layout = new QVBoxLayout(form);
    main->addWidget(form);
    build_material_row(form, form_layout);
    build_search_row(form, form_layout);
    build_amount_row(form, form_layout);
    build_buttons(form, form_layout);
    build_status(form, form_layout);
}

// A form row of the described fields on `row`, each behind its label; the
// material is chosen from the price list, the others are typed.
void ZaliheTab::build_field_row(QGroupBox* form, QHBoxLayout* layout, int row) {
    // Only the fields whose form_row matches are placed, in the order of STOCK_FIELDS, so a field
    // moves to the other row by its description alone.
    for (const StockField& field : STOCK_FIELDS) {
        if (field.form_row != row) continue;
        layout->addWidget(new QLabel(prevod(field.label) + ":", form));
        QWidget* widget = nullptr;
        if (field.form == &MovementForm::materijal) {
            materijal_ = new QComboBox(form);
            materijal_->setEditable(true);
            // Typed text must not become an item of the list: auto_fill_product_info uses a
            // position in choices_ as an index of this box, which holds only while both have the
            // same entries in the same order.
            materijal_->setInsertPolicy(QComboBox::NoInsert);
            materijal_->setMinimumWidth(chars_wide(form, field.chars));
            // activated is sent for a choice by the user and not for setCurrentIndex, so
            // auto_fill_product_info can select an item without coming back here.
            connect(materijal_, &QComboBox::activated, this, [this](int index) { on_material_selected(index); });
            widget = materijal_;
        } else {
            auto* line = new QLineEdit(form);
            line->setFixedWidth(chars_wide(form, field.chars));
            // Each line edit is kept with the form member it fills. read_form copies the fields by
            // these pairs and typed_field finds them again, so a new typed field needs no code of
            // its own in either.
            typed_.emplace_back(field.form, line);
            widget = line;
        }
        vlx::ui::takes_up_to(widget, longest_of(field));
        layout->addWidget(widget);
        // The code is looked up in the price list beside its field.
        if (field.form == &MovementForm::sifra_proizvoda) {
            auto* find = new QPushButton(prevod("pronađi"), form);
            connect(find, &QPushButton::clicked, this, [this] { auto_fill_product_info(); });
            layout->addWidget(find);
        }
    }
    layout->addStretch(1);
}

// Finds a line edit by the member it fills, and null when no such field was built. The row that
// holds the field must therefore be built before it is asked for, and the material is not found
// here because it is a combo box.
QLineEdit* ZaliheTab::typed_field(std::string MovementForm::*member) const {
    for (const auto& [of, line] : typed_)
        if (of == member) return line;
    return nullptr;
}

void ZaliheTab::build_material_row(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* row1 = new QHBoxLayout();
    form_layout->addLayout(row1);
    build_field_row(form, row1, 1);
    sifra_ = typed_field(&MovementForm::sifra_proizvoda);
}

void ZaliheTab::build_search_row(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* search_row = new QHBoxLayout();
    form_layout->addLayout(search_row);
    search_row->addWidget(new QLabel(prevod("search") + ":", form));
    search_ = new QLineEdit(form);
    search_->setFixedWidth(chars_wide(form, 40));
    vlx::ui::takes_up_to(search_, vlx::ui::longest::text(40));
    search_row->addWidget(search_);
    // textChanged also comes when the text is set or cleared by code, and clear_materials_search
    // relies on that.
    connect(search_, &QLineEdit::textChanged, this, [this] { filter_materials_table(); });
    auto* clear = new QPushButton(prevod("clear"), form);
    connect(clear, &QPushButton::clicked, this, [this] { clear_materials_search(); });
    search_row->addWidget(clear);
    search_row->addStretch(1);
}

void ZaliheTab::build_amount_row(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* row2 = new QHBoxLayout();
    form_layout->addLayout(row2);
    build_field_row(form, row2, 2);
    kolicina_ = typed_field(&MovementForm::kolicina);
    datum_ = typed_field(&MovementForm::datum);
    // The date field is used at once, so its description must place it in row 2; otherwise
    // typed_field would have given null here.
    datum_->setText(today());
    napomena_ = typed_field(&MovementForm::napomena);
}

void ZaliheTab::build_buttons(QGroupBox* form, QVBoxLayout* form_layout) {
    auto* buttons = new QHBoxLayout();
    form_layout->addLayout(buttons);
    // Makes one button, connects it and adds it to the row, in the order of the calls below. The
    // lambda borrows the locals by reference and is used only inside this function, while connect
    // keeps its own copy of the slot.
    const auto button = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, form);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    auto* ulaz = button(QStringLiteral("➕ ") + prevod("dodaj_ulaz"), [this] { dodaj_ulaz_zalihe(); });
    ulaz->setDefault(true);
    ulaz->setStyleSheet(QStringLiteral("font-weight: bold;"));
    button(QStringLiteral("➖ ") + prevod("dodaj_izlaz"), [this] { dodaj_izlaz_zalihe(); });
    button(QStringLiteral("✏️ ") + prevod("izmeni"), [this] { izmeni_transakciju(); });
    button(QStringLiteral("🗑️ ") + prevod("obriši"), [this] { obrisi_materijal_iz_zaliha(); });
    button(prevod("osveži"), [this] {
        // The sets are asked for afresh before the redraw, because refresh_zalihe alone returns
        // early as long as the versions it drew are still the held ones.
        context_.fresh({DataSetId::zalihe, DataSetId::cenovnik, DataSetId::otpremnice});
        refresh_zalihe();
    });
    button(prevod("fifo_izveštaj"), [this] { show_advanced_fifo_report(); });
    buttons->addStretch(1);
}

void ZaliheTab::build_status(QGroupBox* form, QVBoxLayout* form_layout) {
    status_ = new QLabel(form);
    status_->setObjectName(QStringLiteral("zalihe_status"));
    form_layout->addWidget(status_);
    status_line_.attach(status_);
}

void ZaliheTab::build_table(QVBoxLayout* main) {
    table_ = new QTableView(page_);
    // The table is the model's parent, so the model is deleted along with it.
    model_ = new ZaliheModel(table_);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time: the correction, the deletion and the FIFO report each work on the
    // single row that selected_row gives.
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell is edited in place, which leaves the double click free to open the correction
    // dialog.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < ZaliheModel::ColumnCount; ++c) table_->setColumnWidth(c, stock_column(c)->column_width);
    connect(table_, &QTableView::doubleClicked, this, [this] { izmeni_transakciju(); });
    main->addWidget(table_, 1);
}

void ZaliheTab::build_paging(QVBoxLayout* main) {
    auto* paging = new QHBoxLayout();
    main->addLayout(paging);
    auto* prev = new QPushButton(QStringLiteral("<< ") + prevod("previous", "Previous"), page_);
    connect(prev, &QPushButton::clicked, this, [this] { prev_page(); });
    paging->addWidget(prev);
    page_label_ = new QLabel(page_);
    paging->addWidget(page_label_);
    auto* next = new QPushButton(prevod("next", "Next") + QStringLiteral(" >>"), page_);
    connect(next, &QPushButton::clicked, this, [this] { next_page(); });
    paging->addWidget(next);
    paging->addStretch(1);
    items_label_ = new QLabel(page_);
    paging->addWidget(items_label_);
    // Called only after both labels exist: update_paging_labels tests page_label_ alone and then
    // writes to items_label_ too.
    update_paging_labels();
}

void ZaliheTab::first_fill(vlx::ui::Notebook* notebook) {
    // Stock keyed by names is keyed by product codes before it is first drawn.
    first_show_.fill(context_, notebook, page_, [this] {
        migrate_keys();
        refresh_zalihe();
    });
}

void ZaliheTab::update_paging_labels() {
    if (!page_label_) return;
    page_label_->setText(prevod("page", "Page") + " " + QString::number(current_page_) + " " + prevod("of", "of") +
                         " " + QString::number(total_pages_));
    items_label_->setText(prevod("items", "Items") + ": " + QString::number(total_items_));
}

// Draws the current page and writes it back when page_view asks for that. Every path that changes
// the page number, the stock or the table's content comes through here, and the early return keeps
// repeated calls cheap when nothing has changed since the last draw.
void ZaliheTab::refresh_zalihe() {
    if (!context_.sets || first_show_.pending()) return;  // drawn when first shown
    core::LoadedSets& sets = *context_.sets;
    // What a finished draw depends on: the page number, the versions of both sets and whether both
    // were read. It is a lambda because it is needed twice, once to compare and once to record the
    // state after a possible write-back.
    const auto now_drawn = [&] {
        return Drawn{current_page_, core::version_of(sets, DataSetId::zalihe), core::version_of(sets, DataSetId::cenovnik),
                     sets.read_ok(DataSetId::zalihe) && sets.read_ok(DataSetId::cenovnik)};
    };
    // A search resets drawn_, so this test then fails and the page is drawn again even though no
    // set has changed.
    if (drawn_ && *drawn_ == now_drawn()) return;  // the page shows these sets already
    // After a failed read, what was read last is shown, and never written back.
    PageView view = page_view(sets.last_good(DataSetId::zalihe), sets.last_good(DataSetId::cenovnik), current_page_);
    if (view.write_back && sets.read_ok(DataSetId::zalihe) && sets.read_ok(DataSetId::cenovnik)) {
        // A failed write-back is logged and shown but does not end the refresh; the view is
        // computed again from the held sets either way, and the page is still drawn.
        const auto saved = core::commit(sets, write_back_page, PageWriteBack{.page = current_page_});
        if (!saved) {
            qCCritical(lcStock).noquote().nospace()
                    << "zalihe_tab.refresh_zalihe: " << core::to_qstring(saved.error().text());
            if (status_) status_line_.show_message(core::to_qstring(saved.error().text()), MessageKind::error);
        }
        // What was written is what is held now.
        view = page_view(sets.get(DataSetId::zalihe), sets.get(DataSetId::cenovnik), current_page_);
    }
    // The totals come from the final view. next_page stops at total_pages_, so they have to be
    // stored with each draw.
    total_items_ = view.items;
    total_pages_ = view.pages;
    if (model_) model_->set_rows(std::move(view.rows));
    // The material list depends on the price list alone, so it is rebuilt only when that set's
    // version differs from the one it was built from. Moving between pages leaves it untouched.
    if (choices_of_ != core::version_of(sets, DataSetId::cenovnik)) populate_material_dropdown();
    update_paging_labels();
    vlx::ui::say_whether_read(status_, sets, {DataSetId::zalihe, DataSetId::cenovnik});
    // Recorded last, so that it holds the versions after any write-back; taken earlier, it could
    // make the next refresh redraw an unchanged page.
    drawn_ = now_drawn();
}

// Pages count from 1. On the first page nothing happens, not even a refresh, so a search result
// that is being shown stays.
void ZaliheTab::prev_page() {
    if (current_page_ <= 1) return;
    --current_page_;
    refresh_zalihe();
}

void ZaliheTab::next_page() {
    if (current_page_ >= total_pages_) return;
    ++current_page_;
    refresh_zalihe();
}

// Rebuilds the choices from the price list read last and notes its version for refresh_zalihe.
// Text the user is in the middle of typing survives the rebuild.
void ZaliheTab::populate_material_dropdown() {
    if (!materijal_ || !context_.sets) return;
    choices_ = material_choices(context_.sets->last_good(DataSetId::cenovnik));
    choices_of_ = core::version_of(*context_.sets, DataSetId::cenovnik);
    const QString typed = materijal_->currentText();
    // Filling the box changes its index and text, which would otherwise be announced to listeners
    // as if a choice had been made.
    const QSignalBlocker block(materijal_);
    QStringList items;
    for (const auto& choice : choices_) items << core::to_qstring(choice);
    ui::set_choices(materijal_, items);
    materijal_->setCurrentIndex(-1);
    // Must follow setCurrentIndex(-1), which empties the edit text of the box.
    materijal_->setEditText(typed);
}

// Takes the code out of the chosen display text, puts it in the code field and lets
// auto_fill_product_info do the rest, so choosing from the list and looking up a typed code share
// one path. A choice without a code ends in that method's request to enter one.
void ZaliheTab::on_material_selected(int index) {
    if (!materijal_ || index < 0) return;
    const std::string choice = core::to_std_string(materijal_->itemText(index));
    if (choice.empty()) return;
    sifra_->setText(core::to_qstring(masterdata::split_display(choice).second));
    auto_fill_product_info();
}

// Looks the typed code up in the price list and selects the matching material. With an empty or
// unknown code only the status line changes; the fields stay as typed.
void ZaliheTab::auto_fill_product_info() {
    const std::string code = field_text(sifra_);
    if (code.empty()) {
        status_line_.show_message(prevod("unesite_sifru_proizvoda"), MessageKind::warning);
        return;
    }
    // This uses the held price list through get, while the choices were built through last_good; a
    // product found here may therefore have no choice, and the material box is then left alone.
    const auto item = masterdata::get_product_by_code(code, context_.sets->get(DataSetId::cenovnik));
    if (!item) {
        status_line_.show_message(prevod("proizvod_nije_pronadjen"), MessageKind::warning);
        return;
    }
    // By the item's code, so a name that is part of another name never picks the other material.
    if (const auto at = choice_for_code(choices_, masterdata::code_field(*item, fields::SIFRA_PROIZVODA)))
        materijal_->setCurrentIndex(static_cast<int>(*at));
    status_line_.show_message(prevod("proizvod_pronadjen"), MessageKind::success);
}

// Runs on each change of the search text and replaces the table's rows with the matches from the
// stock read last. The page number and the totals stay as they were, so the paging labels still
// speak of the page and not of the search.
void ZaliheTab::filter_materials_table() {
    if (!model_ || !context_.sets) return;
    const std::string term = field_text(search_);
    auto rows = search_rows(context_.sets->last_good(DataSetId::zalihe), term);
    if (!term.empty())
        std::cout << "[SEARCH] Pretraga materijala: '" << term << "' - pronađeno " << rows.size() << " rezultata"
                  << std::endl;
    model_->set_rows(std::move(rows));
    drawn_.reset();  // the table shows the search, not a page
}

void ZaliheTab::clear_materials_search() {
    // Clearing a text that is not empty runs filter_materials_table through textChanged, which
    // resets drawn_; the refresh below then redraws the page. If the text was already empty no
    // signal comes, and the refresh returns early when the page is already shown.
    search_->clear();
    refresh_zalihe();
}

// Collects the form as trimmed text without checking it; the stock operations judge the values.
// The material box gives two members, its whole display text and the name part of it.
MovementForm ZaliheTab::read_form() const {
    MovementForm form;
    form.materijal = core::trim_ascii(core::to_std_string(materijal_->currentText()));
    form.naziv = masterdata::split_display(form.materijal).first;
    for (const auto& [member, line] : typed_) form.*member = field_text(line);
    return form;
}

void ZaliheTab::show_failure(const core::Failure& failure) {
    status_line_.show_message(core::to_qstring(failure.text()), failure.kind);
}


// The free function is named with its namespace because the plain name would mean this method.
void ZaliheTab::dodaj_ulaz_zalihe() {
    // A receipt keeps the code, name and date for the next receipt.
    post_movement(stock::dodaj_ulaz_zalihe, [this] {
        kolicina_->clear();
        napomena_->clear();
    });
}

void ZaliheTab::dodaj_izlaz_zalihe() {
    // After an issue the whole form is emptied and the date goes back to today, unlike after a
    // receipt.
    post_movement(stock::dodaj_izlaz_zalihe, [this] { ocisti_polja(); });
}

// The path that receipts and issues share: read the form, commit the operation, redraw, then tidy
// the fields. On a refusal the method returns before clear_form, so what was typed stays for
// another try.
void ZaliheTab::post_movement(MovementOperation operation, const std::function<void()>& clear_form) {
    if (!context_.sets) return;
    const MovementForm form = read_form();
    // A stock map whose last read failed is read again by the commit; only
    // one that still does not read refuses the movement.
    const auto stored = core::commit(*context_.sets, operation, form);
    if (!stored) {
        // Whether the stock could be read decides the message: an unread map is named as such, and
        // anything else shows the operation's own refusal.
        if (!context_.sets->read_ok(DataSetId::zalihe))
            status_line_.show_message(prevod("zalihe_nisu_procitane"), MessageKind::error);
        else
            show_failure(stored.error());
        return;
    }
    // When no code was typed, the one the operation settled on is shown. This comes before
    // clear_form, so a receipt keeps it for the next one while an issue clears it again.
    if (form.sifra_proizvoda.empty()) sifra_->setText(core::to_qstring(stored.shown.sifra_proizvoda));
    refresh_zalihe();
    if (context_.refresh_all) context_.refresh_all();
    clear_form();
    // Shown last, because the refresh may itself write to the status line and would cover the
    // message.
    status_line_.show_message(prevod(stored.shown.uspeh), MessageKind::success);
}

// Nothing when no table was built or no row is selected. The number is a position in the shown
// rows, so it holds only until they change.
std::optional<int> ZaliheTab::selected_row() const {
    if (!table_ || !table_->selectionModel()) return std::nullopt;
    const auto rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return rows.front().row();
}

// A row that is no longer in the model gives an invalid index, whose data is empty, so the key is
// then an empty string.
std::string ZaliheTab::selected_key(int row) const {
    return core::to_std_string(model_->index(row, 0).data(Qt::UserRole).toString());
}

// Corrects the selected entry in three steps: starting values from a fresh read, the dialog with
// its check, then the commit. The table's row only tells which entry is meant; the values offered
// for editing come from the stock map.
void ZaliheTab::izmeni_transakciju() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_red_za_izmenu"), MessageKind::warning);
        return;
    }
    // Read afresh: another workstation may have changed the entry.
    context_.fresh({DataSetId::zalihe});
    core::LoadedSets& sets = *context_.sets;
    if (!sets.read_ok(DataSetId::zalihe)) {
        status_line_.show_message(prevod("zalihe_nisu_procitane"), MessageKind::error);
        return;
    }
    const std::string row_code = core::to_std_string(model_->text(*row, ZaliheModel::Sifra));
    const std::string row_name = core::to_std_string(model_->text(*row, ZaliheModel::Materijal));
    auto start = izmena_pocetne_vrednosti(sets.get(DataSetId::zalihe), row_code, row_name, selected_key(*row));
    if (!start) {
        show_failure(start.error());
        return;
    }
    // Tries the correction on the held sets and passes on only its refusal; the computed change is
    // dropped, so nothing is saved while the dialog is open. The check borrows sets by reference,
    // which works because the editor returns before this method does.
    const CorrectionCheck check = [&](const CorrectionForm& edited) -> std::optional<core::Failure> {
        auto change = stock::izmeni_transakciju(edited, sets, sets.context());
        if (!change) return change.error();
        return std::nullopt;
    };
    const auto edited = correction_editor_(page_, *start, check);
    if (!edited) return;
    // The accepted fields go through the same operation again, this time to be saved. The earlier
    // check does not replace this one, so a refusal is still possible and is shown.
    const auto stored = core::commit(sets, stock::izmeni_transakciju, *edited);
    if (!stored) {
        show_failure(stored.error());
        return;
    }
    refresh_zalihe();
    if (context_.refresh_all) context_.refresh_all();
    status_line_.show_message(prevod(stored.shown.uspeh), MessageKind::success);
}

void ZaliheTab::obrisi_materijal_iz_zaliha() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_red_za_brisanje"), MessageKind::warning);
        return;
    }
    // The row is copied as the user sees it before the fresh read, so the deletion is checked
    // against what was on the screen. The quantity and price are the table's text, formatted to
    // two decimals, and not the stored numbers.
    const DeletionForm shown{.sifra_proizvoda = core::to_std_string(model_->text(*row, ZaliheModel::Sifra)),
                             .materijal = core::to_std_string(model_->text(*row, ZaliheModel::Materijal)),
                             .kolicina = core::to_std_string(model_->text(*row, ZaliheModel::Kolicina)),
                             .jedinica = core::to_std_string(model_->text(*row, ZaliheModel::Jedinica)),
                             .cena = core::to_std_string(model_->text(*row, ZaliheModel::Cena)),
                             .kljuc = selected_key(*row)};

    context_.fresh({DataSetId::zalihe, DataSetId::otpremnice});
    core::LoadedSets& sets = *context_.sets;
    if (!sets.read_ok(DataSetId::zalihe)) {
        status_line_.show_message(prevod("zalihe_nisu_procitane"), MessageKind::error);
        return;
    }
    // A warning opens a dialog that has to be answered, while any other kind goes to the status
    // line. The check before the question and the commit after it both report through this.
    auto refused = [&](const core::Failure& failure) {
        if (failure.kind == MessageKind::warning)
            dialogs_->warning(prevod("upozorenje"), core::to_qstring(failure.text()));
        else
            show_failure(failure);
    };
    // Checked before asking, so the user is not made to confirm a deletion that would be refused
    // anyway. The commit runs the operation again, since the question may stay open for a while.
    if (auto checked = stock::obrisi_materijal_iz_zaliha(shown, sets, sets.context()); !checked) {
        refused(checked.error());
        return;
    }
    const QString question = prevod("da_li_ste_sigurni_da_zelite_da_obrisete") + " '" +
                             core::to_qstring(shown.materijal) + "' " + prevod("iz_zaliha") + "?";
    if (!dialogs_->ask_yes_no(prevod("potvrda"), question)) return;
    const auto stored = core::commit(sets, stock::obrisi_materijal_iz_zaliha, shown);
    if (!stored) {
        refused(stored.error());
        return;
    }
    refresh_zalihe();
    status_line_.show_message(prevod(stored.shown.uspeh), MessageKind::success);
}

void ZaliheTab::ocisti_polja() {
    materijal_->setCurrentIndex(-1);
    materijal_->setEditText(QString());
    sifra_->clear();
    kolicina_->clear();
    napomena_->clear();
    // The date is set to today and not emptied, so the next movement starts with a date as it did
    // when the form was built.
    datum_->setText(today());
}

// ---- FIFO report -------------------------------------------------------------

void ZaliheTab::show_advanced_fifo_report() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("izaberite_red_za_fifo_izvestaj"), MessageKind::warning);
        return;
    }
    // The report is chosen by the code and name shown in the row; the entry's key plays no part.
    build_fifo_report(model_->text(*row, ZaliheModel::Sifra), model_->text(*row, ZaliheModel::Materijal));
}

// Gives the report opened last. Opening another one does not close those before it.
FifoReportDialog* ZaliheTab::fifo_window() const { return fifo_window_.data(); }

Json ZaliheTab::load_logovi() {
    // Row by row through the window's owner: only the rows stored since the
    // last report are read, and the window's refresh, which reads again the
    // sets held whole, does not take the log on.
    if (!context_.sets) return Json::array();
    context_.fresh.rows(DataSetId::logovi);
    const core::RowsResult& held = context_.sets->rows(DataSetId::logovi);
    // One unreadable row is enough to give up the whole log: quantities worked out from a log with
    // gaps would be wrong without showing it.
    if (!held.ok || held.unreadable > 0) {
        std::cout << "Greška pri učitavanju logova: the stored log could not be read" << std::endl;
        return Json::array();
    }
    Json logovi = Json::array();
    // A reference to the array inside logovi, so that space can be reserved and the rows added
    // directly; what goes into list is in the returned value.
    auto& list = logovi.get_ref<Json::array_t&>();
    list.reserve(held.rows.size());
    for (const core::StoredRow& row : held.rows) list.push_back(row.document);
    return logovi;
}

// Reads the log, picks the material's entries and opens a window that takes them over. The counts
// are logged before the entries are moved into the window, as the vector must not be relied on
// afterwards.
void ZaliheTab::build_fifo_report(const QString& sifra, const QString& materijal) {
    const Json logovi = load_logovi();
    const std::string code = core::to_std_string(sifra);
    const std::string name = core::to_std_string(materijal);
    std::vector<Json> entries = fifo_izvestaj::select_entries(logovi, code, name);
    qCInfo(lcStock).noquote().nospace() << "[FIFO] " << core::to_qstring(name) << " (" << core::to_qstring(code)
                                        << "): " << logovi.size() << " log entries read, " << entries.size()
                                        << " selected";
    // Without entries no window opens and only the status line tells why; a log that could not be
    // read ends here too, since it arrives as an empty array.
    if (entries.empty()) {
        status_line_.show_message(core::to_qstring(i18n::format_prevod("nema_transakcija_u_logovima_za_materijal",
                                                                       Json{{"materijal", name}})),
                                  MessageKind::info);
        return;
    }
    QWidget* owner = context_.root ? context_.root : page_;
    auto* window = new FifoReportDialog(owner, sifra, materijal, std::move(entries));
    // The lambdas ask the window for its material and entries when the signal comes. They may hold
    // the plain pointer because the window is itself the sender, so none of them runs once it is
    // gone.
    connect(window, &FifoReportDialog::export_requested, this,
            [this, window] { export_fifo_to_excel(window->materijal(), window->entries()); });
    connect(window, &FifoReportDialog::copy_requested, this,
            [this, window] { copy_fifo_to_clipboard(window->materijal(), window->entries()); });
    connect(window, &FifoReportDialog::refresh_requested, this,
            [this, window] { refresh_fifo_report(window, window->materijal(), window->sifra_proizvoda()); });
    fifo_window_ = window;
    window->show();
}

void ZaliheTab::refresh_fifo_report(FifoReportDialog* report_window, const QString& materijal,
                                    const QString& sifra_proizvoda) {
    // Copies first: closing deletes the window that holds them.
    const QString name = materijal;
    const QString code = sifra_proizvoda;
    // The old window is closed before the log is read, so if no entries are found the user is left
    // with the status message and no report. A null window just opens a new one.
    if (report_window) report_window->close();
    // The order of the arguments turns around here: build_fifo_report takes the code first, this
    // method the name.
    build_fifo_report(code, name);
}

void ZaliheTab::export_fifo_to_excel(const QString& materijal, const std::vector<Json>& materijal_logovi) {
    // One set of captions serves both the rows and the workbook, so the two agree in language.
    const auto captions = fifo_izvestaj::Captions::current();
    const std::string file =
            fifo_izvestaj::excel_file_name(core::to_std_string(materijal), core::to_std_string(stamp_now()));
    vlx::ui::Export how;
    how.widget = page_;
    how.progress_title = prevod("napredak_izvoz_fifo_izvestaja");
    how.told = vlx::ui::ExportTold::on_status_line(status_line_);
    // The workbook's refusal is the error message itself; its {e} is the reason.
    how.failed = [](const core::Failure& failure) {
        return prevod("export_error") + ": " + core::to_qstring(failure.field("e"));
    };
    how.done = [](const QString& path) {
        return prevod("fifo_report") + " " + prevod("successfully_exported") + " " + path;
    };
    vlx::ui::export_to(how, core::to_qstring(file), [&](const QString& path, const core::Progress& progress) {
        return fifo_izvestaj::write_workbook(fifo_izvestaj::table_rows(materijal_logovi, captions), captions,
                                             core::to_std_string(path), progress);
    });
}

// Tries the clipboard first. A refusal, or no clipboard function at all, leads on to the file
// below, while an exception is reported and ends the copy without a file.
void ZaliheTab::copy_fifo_to_clipboard(const QString& materijal, const std::vector<Json>& materijal_logovi) {
    const QString text = core::to_qstring(fifo_izvestaj::clipboard_text(
            core::to_std_string(materijal), materijal_logovi, fifo_izvestaj::Captions::current()));
    try {
        if (clipboard_ && clipboard_(text)) {
            status_line_.show_message(prevod("fifo_report") + " " + prevod("copied_to_clipboard"),
                                      MessageKind::success);
            return;
        }
    } catch (const std::exception& e) {
        status_line_.show_message(prevod("greska_pri_kopiranju", "Copy error") + ": " + QString::fromUtf8(e.what()),
                                  MessageKind::error);
        return;
    }
    // No clipboard at all: the same text goes to a file beside the reports.
    const QString file = core::to_qstring(
            fifo_izvestaj::clipboard_file_name(core::to_std_string(materijal), core::to_std_string(stamp_now())));
    QFile out(file);
    const QByteArray bytes = text.toUtf8();
    // The file is written only if it opened, and a short write counts as a failure. The comparison
    // is in bytes, not characters: a letter such as č takes two in UTF-8.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        status_line_.show_message(prevod("greska_pri_kopiranju_koristite_export_u_excel"), MessageKind::warning);
        return;
    }
    out.close();
    status_line_.show_message(prevod("fifo_report") + " " + prevod("saved_to_file") + ": " + file, MessageKind::info);
}

}  // namespace vlx::stock
