/*
 * Builds the price-list page and connects its form, table and file buttons to the functions that
 * change, import or export the list. Adding, editing, deleting and importing go through store,
 * while the code tools run directly on the loaded sets. A change that succeeds redraws the table
 * from those sets and then reports on the status line, and a refusal leaves the table as it was.
 * The table shows the list through a filter, so a selected line has to be mapped back to the list
 * before it is used. create_tab must run before the button handlers, which use the widgets it
 * makes.
 */
#include "masterdata/cenovnik_tab.h"

#include <string_view>
#include <vector>
#include <exception>
#include <tuple>

#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_logger.h"
#include "core/constants.h"
#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/text.h"
#include "core/utils.h"
#include "core/utils_storage.h"
#include "i18n/jezici.h"
#include "masterdata/cenovnik_excel.h"
#include "masterdata/masterdata_fields.h"
#include "masterdata/material_edit_dialog.h"
#include "masterdata/product_refs.h"
#include "masterdata/ui/cenovnik_model.h"
#include "masterdata/ui/page_widgets.h"
#include "system/activity_log.h"
#include "ui/dialogs.h"
#include "ui/notebook.h"
#include "ui/responsive_utils.h"
#include "ui/shown_windows.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/first_show.h"
#include "ui/status_line.h"

namespace vlx::masterdata {
namespace {

using core::DataSetId;
using core::MessageKind;
using core::to_qstring;
using core::to_std_string;
using i18n::prevod;

// Data rows the table keeps room for at its minimum height; the list itself may be shorter or
// longer.
constexpr int kTableRows = 25;

// The result of field_of is dereferenced unchecked, so the key must be one that PRICE_LIST_FIELDS
// describes.
const RecordField& described(std::string_view key) { return *field_of(PRICE_LIST_FIELDS, key); }

QString label_of(std::string_view key) {
    const RecordField& field = described(key);
    return prevod(field.label_key, field.label_fallback);
}

// The widths come in the order columns_of yields the fields, and list_view receives them by
// position, so a reordered field moves its width along with it.
std::vector<int> column_widths() {
    std::vector<int> widths;
    for (const RecordField* field : columns_of(PRICE_LIST_FIELDS)) widths.push_back(field->column_width);
    return widths;
}

// Measures in the widget's own font, so a larger font gives a wider field. With a zero 8 pixels
// wide, 50 characters give 8 * 50 + 12 = 412 pixels; the 12 is room beyond the text.
int char_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12;
}

// One character count serves twice, for the visible width and for the limit handed to takes_up_to,
// so the two cannot drift apart.
QLineEdit* entry(QWidget* parent, int chars) {
    auto* edit = new QLineEdit(parent);
    edit->setFixedWidth(char_width(edit, chars));
    vlx::ui::takes_up_to(edit, vlx::ui::longest::text(chars));
    return edit;
}

// The box is editable, so its text need not be one of the items and has to be read with
// currentText rather than by index. It is 20 pixels wider than char_width gives, leaving space for
// the drop-down arrow.
QComboBox* choice(QWidget* parent, const QStringList& items, const QString& current, int chars) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentText(current);
    box->setFixedWidth(char_width(box, chars) + 20);
    vlx::ui::takes_up_to(box, vlx::ui::longest::text(chars));
    return box;
}

// "{price} ({CURRENCY})", the currency of the company record.
QString cena_valuta() {
    // Stays empty when the lookup throws, so a failed read and a blank currency both end in the
    // default below. The label can then be built even without a readable company record.
    std::string valuta;
    try {
        valuta = i18n::get_trenutna_valuta();
    } catch (const std::exception&) {
    }
    if (valuta.empty()) valuta = core::DEFAULT_CURRENCY;
    return label_of(fields::CENA) + " (" + to_qstring(valuta) + ")";
}

// Anything that is not an array counts as 0 items, so the export log entries can be built from a
// list that holds no array.
std::size_t item_count(const Json& list) { return list.is_array() ? list.size() : 0; }

}  // namespace

// dialogs_ and editor_ are plain pointers to the objects owned beside them, and the code below
// calls only through the pointers. Members are initialised in the order of their declaration, so
// each owner has to be declared ahead of its pointer.
CenovnikTab::CenovnikTab(const vlx::ui::PageContext& context)
    : context_(context),
      own_dialogs_(std::make_unique<vlx::ui::WidgetDialogs>(context.root)),
      dialogs_(own_dialogs_.get()),
      own_editor_(std::make_unique<MaterialEditDialog>(context.root)),
      editor_(own_editor_.get()) {}

CenovnikTab::~CenovnikTab() = default;

QString CenovnikTab::title() const { return prevod("price_list"); }

// Hands out a reference to the list inside the loaded sets, not a copy; the search and both
// exports read the list through it.
const Json& CenovnikTab::cenovnik_data() const { return context_.sets->last_good(DataSetId::cenovnik); }

// The order fixes the layout from top to bottom: form, table, file buttons. first_fill comes last
// because the refresh it registers needs the page, the model and the filter to exist.
void CenovnikTab::create_tab(vlx::ui::Notebook* notebook) {
    QWidget* content = nullptr;
    std::tie(page_, content) = scrollable_page(notebook, title());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(25, 15, 25, 15);
    column->setSpacing(30);
    build_form(content, column);
    build_table(content, column);
    build_file_buttons(content, column);
    first_fill(notebook);
}

void CenovnikTab::build_form(QWidget* content, QVBoxLayout* column) {
    auto* form = new QGroupBox(prevod("add_edit_materials"), content);
    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(25, 25, 25, 25);
    rows->setSpacing(8);
    column->addWidget(form);
    build_status(form, rows);
    build_name_row(form, rows);
    build_search_row(form, rows);
    build_price_row(form, rows);
    build_type_row(form, rows);
    build_buttons(form, rows);
}

// The label is made here, but its text is set through status_line_ once attached, so the handlers
// can report without touching the label.
void CenovnikTab::build_status(QGroupBox* form, QVBoxLayout* rows) {
    status_label_ = new QLabel(form);
    status_label_->setObjectName(QStringLiteral("status_label"));
    status_label_->setStyleSheet(QStringLiteral("color: green;"));
    rows->addWidget(status_label_);
    status_line_.attach(status_label_);
}

void CenovnikTab::build_name_row(QGroupBox* form, QVBoxLayout* rows) {
    auto* row2 = new QHBoxLayout();
    row2->addWidget(new QLabel(label_of(fields::NAZIV) + ":", form));
    naziv_entry_ = entry(form, described(fields::NAZIV).chars);
    row2->addWidget(naziv_entry_);
    row2->addWidget(new QLabel(label_of(fields::SIFRA_PROIZVODA), form));
    sifra_entry_ = entry(form, described(fields::SIFRA_PROIZVODA).chars);
    row2->addWidget(sifra_entry_);
    action_button(form, row2, prevod("generate_code"), this, [this] { generate_product_code_auto(); });
    row2->addStretch(1);
    rows->addLayout(row2);
}

void CenovnikTab::build_search_row(QGroupBox* form, QVBoxLayout* rows) {
    auto* row3 = new QHBoxLayout();
    row3->addWidget(new QLabel(prevod("search") + ":", form));
    search_entry_ = entry(form, 50);
    // Filters on each change of the text, including changes made by code, which is why clearing
    // the field also runs the filter.
    connect(search_entry_, &QLineEdit::textChanged, this, [this] { filter_table(); });
    row3->addWidget(search_entry_);
    action_button(form, row3, prevod("clear"), this, [this] { clear_search(); });
    row3->addStretch(1);
    rows->addLayout(row3);
}

void CenovnikTab::build_price_row(QGroupBox* form, QVBoxLayout* rows) {
    auto* row4 = new QHBoxLayout();
    // The currency is read once, while the page is built; the label is not kept, so a later change
    // of currency does not reach it.
    row4->addWidget(new QLabel(cena_valuta() + ":", form));
    cena_entry_ = entry(form, described(fields::CENA).chars);
    row4->addWidget(cena_entry_);
    auto* hint = new QLabel(prevod("unit_price_without_vat"), form);
    hint->setFont(QFont("Arial", 12));
    hint->setStyleSheet(QStringLiteral("color: grey;"));
    row4->addWidget(hint);
    row4->addWidget(new QLabel(label_of(fields::JEDINICA), form));
    jedinica_combo_ = choice(form, unit_choices(), prevod("kom"), described(fields::JEDINICA).chars);
    row4->addWidget(jedinica_combo_);
    row4->addStretch(1);
    rows->addLayout(row4);
}

void CenovnikTab::build_type_row(QGroupBox* form, QVBoxLayout* rows) {
    auto* row5 = new QHBoxLayout();
    row5->addWidget(new QLabel(label_of(fields::TIP_PROIZVODA) + ":", form));
    tip_combo_ = new QComboBox(form);
    // Starts on the material type, the same choice clear_form returns to after an item is added.
    fill_type_choices(tip_combo_, fields::TIP_MATERIAL);
    tip_combo_->setFixedWidth(char_width(tip_combo_, described(fields::TIP_PROIZVODA).chars) + 20);
    row5->addWidget(tip_combo_);
    row5->addStretch(1);
    rows->addLayout(row5);
}

void CenovnikTab::build_buttons(QGroupBox* form, QVBoxLayout* rows) {
    rows->addSpacing(7);
    auto* buttons = new QHBoxLayout();
    action_button(form, buttons, prevod("add_material"), this, [this] { dodaj_materijal(); })->setDefault(true);
    action_button(form, buttons, prevod("edit"), this, [this] { izmeni_materijal(); });
    action_button(form, buttons, prevod("delete"), this, [this] { obrisi_materijal(); });
    // Asks for a fresh price list before drawing. refresh_cenovnik alone draws the set as it is
    // held, which is enough after a store but would not request a new read.
    action_button(form, buttons, prevod("refresh"), this, [this] {
        context_.fresh({DataSetId::cenovnik});
        refresh_cenovnik();
    });
    action_button(form, buttons, prevod("update_codes"), this, [this] { azuriraj_sifre_proizvoda(); });
    action_button(form, buttons, prevod("clean_duplicates", "Clean Duplicates"), this, [this] { ocisti_duplikate(); });
    action_button(form, buttons, prevod("format_codes", "Format Codes"), this, [this] { formatiraj_sifre(); });
    buttons->addStretch(1);
    rows->addLayout(buttons);
}

// The view sits on the filter and the filter on the model, so rows of the view are filter rows and
// selected_row has to translate them.
void CenovnikTab::build_table(QWidget* content, QVBoxLayout* column) {
    model_ = new CenovnikModel(this);
    filter_ = new CenovnikFilter(this);
    filter_->setSourceModel(model_);
    table_ = list_view(content, QStringLiteral("cenovnik_tree"), filter_, column_widths());
    // Header height plus 25 default rows: with rows of 30 pixels and a header of 28 that is 30 *
    // 25 + 28 = 778 pixels. The stretch factor given below lets the table grow beyond it.
    table_->setMinimumHeight(table_->verticalHeader()->defaultSectionSize() * kTableRows +
                             table_->horizontalHeader()->sizeHint().height());
    connect(table_, &QTableView::doubleClicked, this, [this] { izmeni_materijal(); });
    column->addWidget(table_, 1);
}

void CenovnikTab::build_file_buttons(QWidget* content, QVBoxLayout* column) {
    auto* files = new QHBoxLayout();
    action_button(content, files, prevod("load_from_excel"), this, [this] { ucitaj_cenovnik_excel(); });
    action_button(content, files, prevod("save_to_excel"), this, [this] { sacuvaj_cenovnik_excel(); });
    action_button(content, files, prevod("create_pdf"), this, [this] { kreiraj_cenovnik_pdf(); });
    files->addStretch(1);
    column->addLayout(files);
}

// Hands the first drawing to first_show_ instead of doing it now. While that is pending, calls to
// refresh_cenovnik return at once, so changes made elsewhere do not draw a page nobody has opened.
void CenovnikTab::first_fill(vlx::ui::Notebook* notebook) {
    first_show_.fill(context_, notebook, page_, [this] { refresh_cenovnik(); });
}

// Draws the held list with no search applied, then lets say_whether_read use the status label.
// Handlers therefore show their own message after calling this, so that theirs is the one left
// standing. An exception while drawing becomes a status message and does not reach the caller.
void CenovnikTab::refresh_cenovnik() {
    if (!model_ || first_show_.pending()) return;  // drawn when first shown
    try {
        model_->show_held(*context_.sets, DataSetId::cenovnik);
        filter_->show_all();
        vlx::ui::say_whether_read(status_label_.data(), *context_.sets, {DataSetId::cenovnik});
    } catch (const std::exception& e) {
        status_line_.show_message(prevod("error_refreshing_table") + ": " + QString::fromUtf8(e.what()),
                                  MessageKind::error);
    }
}

void CenovnikTab::show_refusal(const core::Failure& failure) {
    status_line_.show_message(to_qstring(failure.text()), MessageKind::error);
}

// Gives the item behind the first selected line, or nothing when no line is selected or the line
// has no source row. If the filter shows only list positions 4 and 9, the second line is filter
// row 1 and maps to source row 9; using 1 directly would pick another item.
std::optional<MaterialRow> CenovnikTab::selected_row() const {
    const auto first = first_selected_row(table_);
    if (!first) return std::nullopt;
    const QModelIndex source = filter_->mapToSource(filter_->index(*first, 0));
    if (!source.isValid()) return std::nullopt;
    return model_->material(source.row());
}

void CenovnikTab::clear_form() {
    sifra_entry_->clear();
    naziv_entry_->clear();
    cena_entry_->clear();
    jedinica_combo_->setCurrentText(prevod("kom"));
    // The type is found by its stored value, not by its shown text, so the reset works in any
    // interface language.
    tip_combo_->setCurrentIndex(tip_combo_->findData(core::to_qstring(fields::TIP_MATERIAL)));
}

// Passes the fields on as typed, the price still as text, and leaves the checks to the stored
// operation. A refusal returns before clear_form, so the user can correct the input without typing
// it again.
void CenovnikTab::dodaj_materijal() {
    const MaterialForm form{{fields::SIFRA_PROIZVODA, to_std_string(sifra_entry_->text())},
                            {fields::NAZIV, to_std_string(naziv_entry_->text())},
                            {fields::CENA, to_std_string(cena_entry_->text())},
                            {fields::JEDINICA, to_std_string(jedinica_combo_->currentText())},
                            {fields::TIP_PROIZVODA, chosen_type(tip_combo_)}};
    const auto added = store(masterdata::dodaj_materijal, form);
    if (!added) {
        show_refusal(added.error());
        return;
    }
    refresh_cenovnik();
    if (context_.refresh_all) context_.refresh_all();
    clear_form();
    // A name already in the list is said before the success, on the same line.
    if (added.shown.warning)
        status_line_.show_message(to_qstring(*added.shown.warning) + " | " + to_qstring(added.shown.message),
                                  MessageKind::warning);
    else
        status_line_.show_message(to_qstring(added.shown.message));
}

// The dialog runs the save itself through the callback: a returned text is the refusal to show,
// and nullopt means the edit was stored. The page is refreshed only after edit_material reports
// success.
void CenovnikTab::izmeni_materijal() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("warning_select_material"), MessageKind::warning);
        return;
    }
    const MaterialForm typed = material_form(*row);
    // A refused or failed save is said in the dialog, which stays open with what was typed.
    QString done;
    // Borrows row and done by reference, so it may be called only while this method is running.
    const MaterialSave save = [&](const MaterialForm& form) -> std::optional<QString> {
        // The row as selected travels with the new form, so the operation knows which item is
        // meant even when its code or name is being changed.
        const auto edited = store(masterdata::izmeni_materijal, MaterialEdit{.row = *row, .form = form});
        if (!edited) return to_qstring(edited.error().text());
        done = to_qstring(edited.shown.message);
        return std::nullopt;
    };
    if (!editor_->edit_material(*row, typed, save)) return;
    refresh_cenovnik();
    if (context_.refresh_all) context_.refresh_all();
    // Shown 100 ms later, after the refreshes above have finished with the status line. done is
    // copied because the local is gone by then, and passing this as context drops the call if the
    // page is destroyed first.
    QTimer::singleShot(100, this, [this, done] { status_line_.show_message(done); });
}

void CenovnikTab::obrisi_materijal() {
    const auto row = selected_row();
    if (!row) {
        status_line_.show_message(prevod("warning_select_material"), MessageKind::warning);
        return;
    }
    // Asks with the item's name before anything is stored; any answer but yes leaves the list
    // alone and the status line unchanged.
    if (!dialogs_->ask_yes_no(prevod("confirmation"),
                              prevod("confirmation_delete_materials") + " '" + to_qstring((*row)[fields::NAZIV]) +
                                      "'?"))
        return;
    const auto deleted = store(masterdata::obrisi_materijal, MaterialDeletion{.row = *row});
    if (!deleted) {
        show_refusal(deleted.error());
        return;
    }
    refresh_cenovnik();
    status_line_.show_message(to_qstring(deleted.shown.message));
}

// Common path of the three code tools. The table is redrawn only when the tool changed something,
// but its message is shown either way, with the kind the tool chose, so a run that found nothing
// to do still reports.
void CenovnikTab::run_tool(CodeTool tool) {
    // The tools work on the list as stored now.
    context_.fresh({DataSetId::cenovnik});
    const auto outcome = run_code_tool(tool, *context_.sets);
    if (!outcome) {
        show_refusal(outcome.error());
        return;
    }
    if (outcome->changed) refresh_cenovnik();
    status_line_.show_message(to_qstring(outcome->message.text), outcome->message.kind);
}

void CenovnikTab::azuriraj_sifre_proizvoda() { run_tool(CodeTool::azuriraj_sifre_proizvoda); }
void CenovnikTab::ocisti_duplikate() { run_tool(CodeTool::ocisti_duplikate); }
void CenovnikTab::formatiraj_sifre() { run_tool(CodeTool::formatiraj_sifre); }

// Only fills the code field; nothing is stored until the item is added, so the code is not
// reserved in the meantime. The name goes in with a callback that works out a free code from both
// lists when it is asked for one.
void CenovnikTab::generate_product_code_auto() {
    // Past every code of the price list and the finished goods as stored now.
    context_.fresh({core::DataSetId::cenovnik, core::DataSetId::gotovi_proizvodi});
    const core::LoadedSets& sets = *context_.sets;
    const auto generated = masterdata::generate_product_code_auto(to_std_string(naziv_entry_->text()), [&sets] {
        return masterdata::_generate_unique_code_local(sets.get(core::DataSetId::cenovnik),
                                                       sets.get(core::DataSetId::gotovi_proizvodi));
    });
    if (!generated) {
        show_refusal(generated.error());
        return;
    }
    sifra_entry_->setText(to_qstring(generated->code));
    status_line_.show_message(to_qstring(generated->message));
}

// Runs on each keystroke. The positions found are indexes into the list, so the model is given
// that same list first; with an older list in the model they could point at other items. A failure
// is logged and not shown, so typing is not interrupted.
void CenovnikTab::filter_table() {
    try {
        const Json& cenovnik = cenovnik_data();
        model_->set_items(cenovnik, false);
        filter_->show_positions(masterdata::filter_table(cenovnik, to_std_string(search_entry_->text())));
    } catch (const std::exception& e) {
        qCCritical(lcMasterdata).noquote().nospace() << "filter_table: " << e.what();
    }
}

// Clearing a field that held text already runs filter_table through its signal. The explicit
// refresh also covers a field that was empty, where no signal is sent, and redraws from the held
// set.
void CenovnikTab::clear_search() {
    search_entry_->clear();
    refresh_cenovnik();
}

// Works in two steps: the workbook is read into memory, then its rows are added to the held list
// and stored. A file that cannot be read is refused before the list is touched, and both steps
// word their refusals through import_failure_message.
void CenovnikTab::ucitaj_cenovnik_excel() {
    const QString path =
        dialogs_->choose_open_file(prevod("select_excel_file"), prevod("excel_files") + " (*.xlsx)");
    // An empty path means the dialog was cancelled, which ends the import without a message.
    if (path.isEmpty()) return;

    // The dialog counts the sheet as it is read, then the rows as they are
    // added; neither offers to cancel.
    auto sheet = vlx::ui::with_progress(
            qobject_cast<QWidget*>(sender()), prevod("napredak_uvoz_cenovnika"), vlx::ui::WorkProgress::Cancel::never,
            [&](const core::Progress& progress) { return read_import_sheet(to_std_string(path), progress); });
    if (!sheet) {
        status_line_.show_message(to_qstring(import_failure_message(sheet.error())), MessageKind::error);
        return;
    }
    // A save that fails is an import that did not happen.
    const auto imported = vlx::ui::with_progress(
            qobject_cast<QWidget*>(sender()), prevod("napredak_uvoz_cenovnika"), vlx::ui::WorkProgress::Cancel::never,
            [&](const core::Progress& progress) {
                // The rows are moved into the import, not copied, so sheet must not be read after
                // this and the work can be run only once. The store supplies the held list, and
                // the progress callback travels inside the import.
                return store(masterdata::ucitaj_cenovnik,
                             PriceListImport{.sheet = std::move(*sheet), .path = to_std_string(path),
                                             .progress = progress});
            });
    if (!imported) {
        status_line_.show_message(to_qstring(import_failure_message(imported.error())), MessageKind::error);
        return;
    }
    refresh_cenovnik();
    if (context_.refresh_all) context_.refresh_all();
    status_line_.show_message(to_qstring(imported.shown.summary));
}

// Collects what both exports share. sender() names the clicked button only while its signal is
// being handled, so this has to be called straight from the handler. The failure text is captured
// by value because it is used after this method has returned.
vlx::ui::Export CenovnikTab::exporting(const QString& title, const QString& failed,
                                       std::function<QString(const QString& path)> done) {
    vlx::ui::Export how;
    how.widget = qobject_cast<QWidget*>(sender());
    how.progress_title = title;
    how.told = vlx::ui::ExportTold::on_status_line(status_line_, MessageKind::info);
    how.failed = [failed](const core::Failure& failure) { return failed + ": " + to_qstring(failure.text()); };
    how.done = std::move(done);
    return how;
}

// The last part completes the chosen name: "cene" becomes "cene.xlsx", while "cene.xlsx" stays as
// it is. The extension is kept as a bare pointer, so it must outlive the choice, as the string
// literals passed here do.
vlx::ui::SaveChoice CenovnikTab::save_choice(const QString& title, const QString& filter, const char* extension) {
    return {title, filter, {}, [extension](const QString& chosen) {
                return to_qstring(with_extension(to_std_string(chosen), extension));
            }};
}

void CenovnikTab::sacuvaj_cenovnik_excel() {
    const Json& cenovnik = cenovnik_data();
    const QString written = vlx::ui::export_with_progress(
            exporting(prevod("napredak_izvoz_cenovnika"), prevod("error_saving_excel"),
                      [](const QString&) { return prevod("price_list_successfully_saved"); }),
            *dialogs_, save_choice(prevod("select_excel_file"), prevod("excel_files") + " (*.xlsx)", ".xlsx"),
            [&](const QString& path, const core::Progress& progress) {
                return write_cenovnik_workbook(cenovnik, to_std_string(path), progress);
            });
    // An empty result means no file was written, so no log entry is made. Otherwise the log gets
    // the returned path, which may differ from the typed one by the added extension.
    if (written.isEmpty()) return;
    system::add_log_to_system(excel_saved_log(to_std_string(written), item_count(cenovnik)));
}

// Follows the same path as the workbook export, but its success message also names the file's
// location.
void CenovnikTab::kreiraj_cenovnik_pdf() {
    const Json& cenovnik = cenovnik_data();
    const QString written = vlx::ui::export_with_progress(
            exporting(prevod("napredak_pdf_cenovnika"), prevod("error_creating_pdf"),
                      [](const QString& path) {
                          return prevod("pdf_report_successfully_created") + "\n" + prevod("location") + ": " + path;
                      }),
            *dialogs_, save_choice(prevod("save_pdf_report"), prevod("pdf_files") + " (*.pdf)", ".pdf"),
            [&](const QString& path, const core::Progress& progress) {
                // The date is taken when the writing starts, not when the button was clicked, so
                // time spent in the save dialog does not make it stale.
                const std::string today = to_std_string(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
                // Has to stay alive until write_cenovnik_pdf returns, since format_valuta is
                // called for the prices during that call.
                const i18n::CurrencyScope currency;  // one read of the record for every price
                return write_cenovnik_pdf(cenovnik, to_std_string(path), i18n::format_valuta, today, progress);
            });
    if (written.isEmpty()) return;
    system::add_log_to_system(pdf_created_log(to_std_string(written), item_count(cenovnik)));
}

}  // namespace vlx::masterdata
