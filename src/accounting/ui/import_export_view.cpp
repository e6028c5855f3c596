/*
 * Lays out four inner tabs of buttons and carries out the file work behind them on the data held
 * by the AccountingTab. An export takes its common settings from exporting(), adjusts them where
 * it differs, and passes them with a save choice and a writing function to
 * ui::export_with_progress. The imports and the restore ask for a file, run under a progress
 * dialog without a cancel, and refresh the screens only after success. Templates are written
 * directly, without a progress dialog, and clearing asks for confirmation first. An empty path
 * from a file dialog ends the action without a message.
 */
#include "accounting/ui/import_export_view.h"

#include <functional>
#include <utility>

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "accounting/accounting_backup.h"
#include "accounting/accounting_tab.h"
#include "accounting/chart_workbook.h"
#include "accounting/imported_analysis.h"
#include "accounting/journal_workbook.h"
#include "accounting/ui/chart_view.h"
#include "accounting/ui/journal_view.h"
#include "accounting/ui/statements_view.h"
#include "core/text.h"
#include "core/utils_database.h"
#include "i18n/jezici.h"
#include "system/activity_log.h"
#include "ui/dialogs.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"

namespace vlx::accounting {

namespace {

using core::to_qstring;
using core::to_std_string;
using i18n::prevod;

// In Qt's filter syntax ";;" separates the entries of the list and the brackets hold the pattern.
// A filter only narrows what the dialog lists; the extension of a saved file comes from
// save_choice.
const QString EXCEL_FILTER = QStringLiteral("Excel files (*.xlsx);;All files (*.*)");
const QString PDF_FILTER = QStringLiteral("PDF files (*.pdf);;All files (*.*)");
const QString DB_FILTER = QStringLiteral("Database files (*.db);;All files (*.*)");

using Action = std::pair<QString, std::function<void()>>;

// Builds one page: a title, then a button for each action in the order given, with the stretch at
// the end keeping them at the top.
QWidget* inner_tab(QWidget* parent, const char* title_key, const std::vector<Action>& actions) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(prevod(title_key), page);
    title->setStyleSheet(QStringLiteral("font-family: Arial; font-size: 12pt; font-weight: bold;"));
    layout->addWidget(title);
    layout->addSpacing(20);
    for (const auto& [text, run] : actions) {
        auto* button = new QPushButton(text, page);
        // The connection keeps its own copy of run, so the actions list may be a temporary, as it
        // is in the constructor. With page as the context object, the connection ends when the
        // page is destroyed.
        QObject::connect(button, &QPushButton::clicked, page, run);
        layout->addWidget(button);
    }
    layout->addStretch();
    return page;
}

// Cuts a path down to its last part for the shorter success messages: "/data/books.db" is told as
// "books.db".
QString file_name(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

ImportExportView::ImportExportView(AccountingTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(prevod("import_export_podataka"), this);
    title->setStyleSheet(QStringLiteral("font-family: Arial; font-size: 14pt; font-weight: bold;"));
    layout->addWidget(title);
    // Created before the pages, since each of them takes inner_ as its parent.
    inner_ = new QTabWidget(this);
    layout->addWidget(inner_, 1);
    const QString import_text = QStringLiteral("📥 ") + prevod("import_excel");
    inner_->addTab(inner_tab(inner_, "import_export_journal_entries",
                             {{import_text, [this] { import_knjizenja_excel(); }},
                              {prevod("export_excel"), [this] { export_knjizenja_excel(); }},
                              {prevod("export_pdf"), [this] { export_knjizenja_pdf(); }},
                              {prevod("generisi_template"), [this] { generate_knjizenja_template(); }}}),
                   QStringLiteral("[NOTE] ") + prevod("note_knjizenja"));
    inner_->addTab(inner_tab(inner_, "import_export_chart_of_accounts",
                             {{import_text, [this] { import_kontni_excel(); }},
                              {prevod("export_excel"), [this] { export_kontni_excel(); }},
                              {prevod("export_pdf"), [this] { export_kontni_pdf(); }},
                              {prevod("generisi_template"), [this] { generate_kontni_template(); }}}),
                   QStringLiteral("[LIST] ") + prevod("list_kontni_okvir"));
    // The two workbook exports belong to the statement views. They are fetched through tab_ at the
    // click and not while this page is built, so those views need not exist yet when the
    // constructor runs.
    inner_->addTab(inner_tab(inner_, "export_balance_sheets",
                             {{prevod("export_bilans_stanja"), [this] { tab_.balance_sheet()->export_excel(); }},
                              {prevod("export_bilans_uspeha"), [this] { tab_.income_statement()->export_excel(); }},
                              {prevod("export_pdf"), [this] { export_bilansi_pdf(); }}}),
                   QStringLiteral("[DATA] ") + prevod("data_bilansi"));
    inner_->addTab(inner_tab(inner_, "backup_i_restore_podataka",
                             {{prevod("kreiraj_backup"), [this] { create_accounting_backup(); }},
                              {prevod("restore_backup"), [this] { restore_accounting_backup(); }},
                              {prevod("export_sve"), [this] { export_all_accounting_data(); }},
                              {QStringLiteral("🗑️ ") + prevod("obrisi_sve"), [this] { clear_accounting_data(); }}}),
                   QStringLiteral("[SAVE] ") + prevod("save_backup"));
}

// Serves the two templates, which need only a path. It goes through save_choice like the exports,
// so both get the same extension rule.
QString ImportExportView::ask_save(const QString& title, const QString& extension, const QString& filter) {
    return ui::ask_save_path(tab_.dialogs(), save_choice(title, extension, filter));
}

// The order of the arguments differs from that of the fields: filter is the second field but the
// third argument. Title and filter are both strings, so the compiler would not notice a swap.
ui::SaveChoice ImportExportView::save_choice(const QString& title, const QString& extension, const QString& filter) {
    return ui::SaveChoice{title, filter, QString(), ui::ending_with(extension)};
}

// Gives a plain value that the caller may still change before starting the export:
// export_knjizenja_pdf sets show, export_kontni_pdf replaces failed, and create_accounting_backup
// replaces canceled. Such changes have to be made before the call to export_with_progress.
ui::Export ImportExportView::exporting(const char* progress_key, const char* error_key,
                                       std::function<QString(const QString& path)> done) {
    ui::Export how;
    how.widget = this;
    how.progress_title = prevod(progress_key);
    how.told = ui::ExportTold::in_boxes(tab_.dialogs());
    how.canceled = prevod("izvoz_otkazan");
    // Only the pointer error_key is captured, so callers must pass text that outlives the export;
    // the string literals used here do. The key is translated when a failure is told, not when the
    // export is set up.
    how.failed = [error_key](const core::Failure& failure) {
        return prevod(error_key) + QStringLiteral(": ") + to_qstring(failure.text());
    };
    how.done = std::move(done);
    return how;
}

// For work done without ui::Export. The box reads like a failed export, the translated key, a
// colon and the reason, so both kinds of failure look alike to the user.
void ImportExportView::failed(const char* key, const std::string& message) {
    tab_.dialogs().error(prevod("greska"), prevod(key) + QStringLiteral(": ") + to_qstring(message));
}

// Used after a restore and after clearing, while the two imports refresh all the accounting tabs
// instead. The journal and chart views are checked for null, so a missing one is passed over.
void ImportExportView::redraw() {
    if (tab_.journal()) tab_.journal()->refresh_knjizenje();
    if (tab_.chart()) tab_.chart()->refresh_kontni_okvir();
    refresh_mapping();
}

// redraw() ends with this call, so each successful clearing, and each restore that was not an
// empty file, adds this line to the log.
void ImportExportView::refresh_mapping() {
    system::add_log_to_system("Sistem", "Mapping feature disabled; skipping refresh");
}

// Stores the lines of a chosen workbook in the journal, then reports success together with any
// notice about accounts missing from the chart.
void ImportExportView::import_knjizenja_excel() {
    const QString path =
            tab_.dialogs().choose_open_file(prevod("select_excel_file_import_journal_entries"), EXCEL_FILTER);
    if (path.isEmpty()) return;
    // The accounting:: prefix in the work function is needed: inside this class the bare name
    // would find this method, not the function that does the import. The same holds for the other
    // calls here that share a method's name.
    const auto added = vlx::ui::with_progress(this, prevod("napredak_uvoz_dnevnika"), vlx::ui::WorkProgress::Cancel::never,
                                              [&](const core::Progress& progress) {
                                                  return accounting::import_knjizenja_excel(
                                                          tab_.data(), to_std_string(path), progress);
                                              });
    // The error's own text fills the box, without the heading that failed() would put before it.
    if (!added) return tab_.dialogs().error(prevod("greska"), to_qstring(added.error().text()));
    // The held journal is the one just stored, its new lines last, until the
    // refresh reads what other desks added meanwhile.
    const auto off_chart = accounting::off_chart_notice(
            accounting::lines_off_chart(tab_.data().knjizenja_data(), tab_.data().kontni_okvir_data(), *added));
    tab_.refresh_all_accounting_tabs();
    QString told = prevod("knjizenja_import_uspeh") + QStringLiteral(" ") + path;
    // Lines on accounts outside the chart do not undo the import. The notice is added below the
    // path in the same success box, after an empty line, and is left out when there is nothing to
    // tell.
    if (off_chart) told += QStringLiteral("\n\n") + to_qstring(*off_chart);
    tab_.dialogs().info(prevod("uspeh"), told);
}

// Exports the journal as a workbook with the common settings unchanged, so the progress title, the
// boxes and the cancel message all come from exporting().
void ImportExportView::export_knjizenja_excel() {
    ui::export_with_progress(
            exporting("napredak_izvoz_dnevnika", "greska_pri_export_u",
                      [](const QString& path) {
                          return prevod("enterprise_knjizenja_export_uspeh") + QStringLiteral(" ") + path;
                      }),
            tab_.dialogs(), save_choice(prevod("save_journal_entries_excel"), QStringLiteral(".xlsx"), EXCEL_FILTER),
            [&](const QString& path, const core::Progress& progress) {
                // The journal is fetched inside the writing function, so the lines are those held
                // when the writing starts, not those held when the button was pressed.
                return accounting::export_knjizenja_excel(tab_.data().knjizenja_data(), to_std_string(path), progress);
            });
}

void ImportExportView::export_knjizenja_pdf() {
    // Kept in a variable, unlike in the workbook export, because one setting is changed before the
    // export starts.
    auto how = exporting("napredak_izvoz_dnevnika", "greska_pri_export_u", [](const QString& path) {
        return prevod("knjizenja_export_uspeh") + QStringLiteral(" ") + path;
    });
    // The writer's fonts and the report's rows are set up before the first
    // page can tell anything: the dialog is up before them.
    how.show = ui::WorkProgress::Show::at_once;
    ui::export_with_progress(
            how, tab_.dialogs(), save_choice(prevod("save_journal_entries_pdf"), QStringLiteral(".pdf"), PDF_FILTER),
            [&](const QString& path, const core::Progress& progress) {
                return accounting::export_knjizenja_pdf(tab_.data().knjizenja_data(), to_std_string(path), progress);
            });
}

// Writes the template workbook for the journal. It takes nothing from tab_.data(), so it works the
// same with empty books.
void ImportExportView::generate_knjizenja_template() {
    const QString path = ask_save(prevod("save_template_journal_entries"), QStringLiteral(".xlsx"), EXCEL_FILTER);
    if (path.isEmpty()) return;
    const auto written = accounting::generate_knjizenja_template(to_std_string(path));
    // Leaves before the success box, so the user is told exactly one outcome.
    if (!written) return failed("greska_pri_generisanju_template", written.error().text());
    tab_.dialogs().info(prevod("uspeh"), prevod("template_generisan") + QStringLiteral(" ") + path);
}

// Follows the steps of the journal import, but the result is the number of accounts stored, which
// the success box shows, and no check against the chart follows.
void ImportExportView::import_kontni_excel() {
    const QString path = tab_.dialogs().choose_open_file(prevod("import_excel"), EXCEL_FILTER);
    if (path.isEmpty()) return;
    const auto stored = vlx::ui::with_progress(
            this, prevod("napredak_uvoz_kontnog_okvira"), vlx::ui::WorkProgress::Cancel::never,
            [&](const core::Progress& progress) {
                return accounting::import_kontni_excel(tab_.data(), to_std_string(path), progress);
            });
    // The refusal carries its whole message, the import's error title included.
    if (!stored) return tab_.dialogs().error(prevod("greska"), to_qstring(stored.error().text()));
    // All the accounting tabs are refreshed, not just the chart view, and only once the import has
    // succeeded; a refused import returns above and leaves the screens as they were.
    tab_.refresh_all_accounting_tabs();
    // The box has two lines: the path, then the count. With 120 accounts stored, the second line
    // ends in ": 120".
    tab_.dialogs().info(prevod("uspeh"), prevod("kontni_okvir_uspesno_importovan") + QStringLiteral(": ") + path +
                                             QStringLiteral("\n") + prevod("broj_importovanih_konta") +
                                             QStringLiteral(": ") + QString::number(static_cast<qulonglong>(*stored)));
}

// The chart's counterpart of export_knjizenja_excel; it differs in its texts and in the data it
// passes on.
void ImportExportView::export_kontni_excel() {
    ui::export_with_progress(
            exporting("napredak_izvoz_kontnog_okvira", "greska_pri_export_u",
                      [](const QString& path) {
                          return prevod("kontni_okvir_uspesno_exportovan") + QStringLiteral(": ") + path;
                      }),
            tab_.dialogs(), save_choice(prevod("export_excel"), QStringLiteral(".xlsx"), EXCEL_FILTER),
            [&](const QString& path, const core::Progress& progress) {
                return accounting::export_kontni_excel(tab_.data().kontni_okvir_data(), to_std_string(path), progress);
            });
}

// The one export here that also writes to the activity log. Failure is logged from inside
// how.failed and success after the export returns, so the two log lines come from different
// places.
void ImportExportView::export_kontni_pdf() {
    auto how = exporting("napredak_pdf_kontnog_okvira", "greska_pri_exportu", [](const QString& path) {
        return prevod("kontni_okvir_exportovan") + QStringLiteral(" - Velmora | Kestrin:\n") + path;
    });
    // Its failure and its success also go to the activity log.
    how.failed = [](const core::Failure& failure) {
        // Held in a variable because the reason is used twice, in the log line and in the text
        // returned for the box. The function does more than build a text: each call adds a line to
        // the log.
        const std::string message = failure.text();
        system::add_log_to_system(to_std_string(prevod("greska")),
                                  to_std_string(prevod("greska_pri_exportu")) + " kontnog okvira: " + message);
        return prevod("greska_pri_exportu") + QStringLiteral(": ") + to_qstring(message) +
               QStringLiteral(" - Velmora | Kestrin!");
    };
    const QString written = ui::export_with_progress(
            how, tab_.dialogs(),
            save_choice(prevod("export_kontni_okvir_pdf") + QStringLiteral(" - ") + prevod("velmora_kestrin"),
                        QStringLiteral(".pdf"), PDF_FILTER),
            [&](const QString& path, const core::Progress& progress) {
                // The time is read when the writing function runs, after the path has been chosen,
                // so time spent in the save dialog does not make it stale.
                return accounting::export_kontni_pdf(tab_.data().kontni_okvir_data(), to_std_string(path),
                                                     QDateTime::currentDateTime(), progress);
            });
    // Only a path that came back is logged as a success. Without this check, an export that gave
    // no file would be logged as done, with an empty path.
    if (written.isEmpty()) return;
    system::add_log_to_system(to_std_string(prevod("sistem")),
                              to_std_string(prevod("kontni_okvir_exportovan")) + " u PDF: " + to_std_string(written));
}

// Works like the journal's template: a cancelled dialog ends it silently, a failure goes through
// failed() and a success names the full path.
void ImportExportView::generate_kontni_template() {
    const QString path = ask_save(prevod("generisi_template"), QStringLiteral(".xlsx"), EXCEL_FILTER);
    if (path.isEmpty()) return;
    const auto written = accounting::generate_kontni_template(to_std_string(path));
    if (!written) return failed("greska_pri_generisanju_template", written.error().text());
    tab_.dialogs().info(prevod("uspeh"), prevod("template_uspesno_generisan") + QStringLiteral(": ") + path);
}

// The rows come from the two statement views and not from tab_.data(), so the PDF holds what those
// views give as their detailed rows at that moment.
void ImportExportView::export_bilansi_pdf() {
    ui::export_with_progress(
            exporting("napredak_pdf_bilansa", "greska_pri_export_u_pdf",
                      [](const QString& path) {
                          return prevod("bilansi_su_uspesno_exportovani") + QStringLiteral(": ") + file_name(path);
                      }),
            tab_.dialogs(), save_choice(prevod("save_balance_sheets_as_pdf"), QStringLiteral(".pdf"), PDF_FILTER),
            [&](const QString& path, const core::Progress& progress) {
                return exports::write_statements_pdf(tab_.balance_sheet()->detailed_rows(),
                                                     tab_.income_statement()->detailed_rows(), to_std_string(path),
                                                     progress);
            });
}

// Writes the backup through the same export path as the workbooks, with the .db extension and
// filter.
void ImportExportView::create_accounting_backup() {
    auto how = exporting("napredak_backup_racunovodstva", "greska_pri_kreiranju_backup_a", [](const QString& path) {
        return prevod("backup_uspesno_kreiran") + QStringLiteral(": ") + file_name(path);
    });
    // Replaces the general export text, so that a cancelled backup is told as a backup and not as
    // an export.
    how.canceled = prevod("backup_racunovodstva_otkazan");
    ui::export_with_progress(
            how, tab_.dialogs(), save_choice(prevod("save_accounting_backup"), QStringLiteral(".db"), DB_FILTER),
            [&](const QString& path, const core::Progress& progress) {
                return accounting::create_accounting_backup(tab_.data(), to_std_string(path),
                                                            core::utils_database::DATABASE_PATH(),
                                                            system::system_clock(), progress);
            });
}

// Brings the accounting data back from a chosen backup file. There are three outcomes: a failure
// is told in an error box, an empty file ends without a message, and a completed restore redraws
// the views and names the file.
void ImportExportView::restore_accounting_backup() {
    const QString path = tab_.dialogs().choose_open_file(QStringLiteral("Izaberite backup fajl za restore"), DB_FILTER);
    if (path.isEmpty()) return;
    // Its one commit is not stopped halfway: no cancel is offered.
    const auto restored = vlx::ui::with_progress(
            this, prevod("napredak_restore_racunovodstva"), vlx::ui::WorkProgress::Cancel::never,
            [&](const core::Progress& progress) {
                return accounting::restore_accounting_backup(tab_.data(), to_std_string(path), progress);
            });
    // The refusal carries its whole message, the restore's error title included.
    if (!restored) return tab_.dialogs().error(prevod("greska"), to_qstring(restored.error().text()));
    // Checked after the failure, since value() may only be read on success. An empty file brought
    // nothing back, so there is nothing to redraw and no success to report.
    if (restored.value() == RestoreOutcome::empty_file) return;
    redraw();
    tab_.dialogs().info(prevod("uspeh"), prevod("backup_uspesno_restore_ovan") + QStringLiteral(": ") + file_name(path));
}

// Hands the whole of tab_.data() to the writer, where the journal and chart exports pass one table
// each. The result is a single workbook.
void ImportExportView::export_all_accounting_data() {
    ui::export_with_progress(
            exporting("napredak_izvoz_svih_podataka", "greska_pri_export_u",
                      [](const QString& path) {
                          return prevod("svi_podaci_su_uspesno_exportovani") + QStringLiteral(": ") + file_name(path);
                      }),
            tab_.dialogs(), save_choice(prevod("save_all_accounting_data"), QStringLiteral(".xlsx"), EXCEL_FILTER),
            [&](const QString& path, const core::Progress& progress) {
                return accounting::export_all_accounting_data(tab_.data(), to_std_string(path), progress);
            });
}

// Nothing is touched until the question has been answered with yes; any other answer returns at
// once.
void ImportExportView::clear_accounting_data() {
    if (!tab_.dialogs().ask_yes_no(prevod("potvrda"),
                                   prevod("da_li_ste_sigurni_da_zelite_da_obrisete_sve_racunovodstvene_podatke")))
        return;
    const auto cleared = accounting::clear_accounting_data(tab_.data(), ".", system_activity_log());
    // A failure returns before redraw(), so the views keep showing what they showed before.
    if (!cleared) return failed("greska_pri_brisanju", cleared.error().text());
    redraw();
    tab_.dialogs().info(prevod("uspeh"), prevod("svi_racunovodstveni_podaci_su_obrisani"));
}

// Builds the overview as text from the journal and the chart, then shows it in its own window.
// Callers must be ready for null, which stands for no report.
QWidget* ImportExportView::analyze_imported_data() {
    // The formatter is passed in, so amounts in the report are written by i18n::format_valuta, the
    // application's own currency format.
    const auto report = accounting::analyze_imported_data(tab_.data().knjizenja_data(), tab_.data().kontni_okvir_data(),
                                                          [](double amount) { return i18n::format_valuta(amount); });
    if (!report) {
        tab_.dialogs().info(prevod("info"), prevod("no_data_analyze"));
        return nullptr;
    }
    return show_analysis_report(this, to_qstring(*report));
}

// The window frees itself when closed, and as a child of parent it is also destroyed with it. The
// returned pointer is valid only until then, so a caller that keeps it has to watch for its
// destruction.
QWidget* show_analysis_report(QWidget* parent, const QString& report) {
    // Qt::Window makes this a separate window although it has a parent; without the flag it would
    // be drawn inside the parent's area.
    auto* window = new QWidget(parent, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(prevod("imported_data_analysis"));
    window->resize(600, 400);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* text = new QTextEdit(window);
    text->setObjectName(QStringLiteral("analysis_text"));
    text->setReadOnly(true);
    text->setLineWrapMode(QTextEdit::WidgetWidth);
    // Set as plain text, so characters such as "<" in the report appear as they are and are not
    // read as markup.
    text->setPlainText(report);
    layout->addWidget(text);
    auto* close = new QPushButton(prevod("close"), window);
    // Closing by this button has the same effect as closing by the window frame: WA_DeleteOnClose
    // then deletes the window with its layout and text.
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    layout->addWidget(close);
    window->show();
    return window;
}

}  // namespace vlx::accounting
