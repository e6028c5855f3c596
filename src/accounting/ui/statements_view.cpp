// The balance-sheet and income-statement sub-tabs: the statement computed
// over the held or the stored books, its three views and its exports.
#include "accounting/ui/statements_view.h"

#include <exception>
#include <iostream>
#include <optional>

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "accounting/accounting_tab.h"
#include "accounting/ui/journal_view.h"
#include "accounting/ui/view_support.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "system/activity_log.h"
#include "ui/dialogs.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/shown_windows.h"

namespace vlx::accounting {

using namespace views;

namespace {


// Lets each kind of statement row (detailed, summary, analysis) go into a RowsModel through one
// path: ui::cells_of gives the cells, and the second member of the model row stays empty.
template <typename Rows>
std::vector<RowsModel::Row> as_rows(const Rows& rows) {
    std::vector<RowsModel::Row> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back({ui::cells_of(r), {}});
    return out;
}

// The keys are translated when this runs, during construction, so the headings carry the language
// in force at that moment.
QStringList headings(std::initializer_list<const char*> keys) {
    QStringList out;
    for (const char* k : keys) out << prevod(k);
    return out;
}

}  // namespace

// The balance flag worked out here decides what gets built: the balance sheet has no start field
// and no analysis tab, so od_ and analysis_ stay null there. Code shared by both statements must
// check for that before using them.
StatementsView::StatementsView(AccountingTab& tab, Statement statement, QWidget* parent)
    : QWidget(parent), tab_(tab), statement_(statement) {
    const bool balance = statement_ == Statement::balance_sheet;
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(prevod(balance ? "balance_sheet_title" : "income_statement_title"), this);
    title->setStyleSheet(QStringLiteral("font-family: Arial; font-size: 14pt; font-weight: bold;"));
    layout->addWidget(title);
    build_controls(layout, balance);
    build_views(layout, balance);
}

void StatementsView::build_controls(QVBoxLayout* layout, bool balance) {
    auto* controls = new QHBoxLayout();
    build_date_fields(controls, balance);
    build_buttons(controls);
    controls->addStretch();
    layout->addLayout(controls);
}

// Opened on the 17th of a month, the balance sheet gets one field holding the 17th, while the
// income statement gets the 1st and the 17th of that month. The fields only supply defaults; their
// text is read again at each izracunaj().
void StatementsView::build_date_fields(QHBoxLayout* controls, bool balance) {
    const QDate today = QDate::currentDate();
    auto entry = [&](const QDate& date) {
        auto* e = new QLineEdit(date.toString(QStringLiteral("yyyy-MM-dd")), this);
        e->setMaximumWidth(15 * 9);
        vlx::ui::takes_up_to(e, vlx::ui::longest::date());
        return e;
    };
    if (balance) {
        controls->addWidget(new QLabel(prevod("datum_do") + QStringLiteral(":"), this));
        do_ = entry(today);
        controls->addWidget(do_);
    } else {
        controls->addWidget(new QLabel(prevod("period_od") + QStringLiteral(":"), this));
        od_ = entry(QDate(today.year(), today.month(), 1));
        controls->addWidget(od_);
        controls->addWidget(new QLabel(prevod("do") + QStringLiteral(":"), this));
        do_ = entry(today);
        controls->addWidget(do_);
    }
}

void StatementsView::build_buttons(QHBoxLayout* controls) {
    auto button = [&](const QString& text, const char* name, auto handler) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromUtf8(name));
        // The view is the context object of the connection, so Qt drops the handler together with
        // the view and the captured pointer is not used after that.
        connect(b, &QPushButton::clicked, this, handler);
        controls->addWidget(b);
    };
    button(prevod("izračunaj"), "izracunaj", [this] { izracunaj(); });
    button(QStringLiteral("📤 ") + prevod("export_excel"), "export_excel", [this] { export_excel(); });
    button(prevod("export_pdf"), "export_pdf", [this] { export_pdf(); });
}

// The models are created before the tables that show them and belong to the view, not to a tab.
// Each width list matches its headings by position, so a new column needs an entry in both.
void StatementsView::build_views(QVBoxLayout* layout, bool balance) {
    auto* inner = new QTabWidget(this);
    layout->addWidget(inner, 1);
    const QStringList detail_heads = headings({"konto", "naziv", "duguje", "potrazuje", "saldo"});
    const QStringList summary_heads = headings({"klasa", "podklasa", "duguje", "potrazuje", "saldo"});
    detailed_ = new RowsModel(detail_heads, this);
    summary_ = new RowsModel(summary_heads, this);
    build_detailed_page(inner, balance);
    inner->addTab(make_table(inner, summary_, {150, 200, 100, 100, 100}), prevod("sumarni_prikaz"));
    if (!balance) {
        analysis_ = new RowsModel(headings({"kategorija", "iznos", "procenat"}), this);
        inner->addTab(make_table(inner, analysis_, {200, 150, 100}), prevod("analiza"));
    }
}

void StatementsView::build_detailed_page(QTabWidget* inner, bool balance) {
    auto* detailed_page = new QWidget(inner);
    auto* detailed_layout = new QVBoxLayout(detailed_page);
    auto* refresh_row = new QHBoxLayout();
    auto* refresh_button = new QPushButton(
        balance ? prevod("osvezi_bilans_stanja", "Refresh Balance Sheet")
                : prevod("osvezi_bilans_uspeha", "Refresh Income Statement"),
        detailed_page);
    refresh_button->setObjectName(balance ? QStringLiteral("refresh_bilans_stanja_button")
                                          : QStringLiteral("refresh_bilans_uspeha_button"));
    // This button draws from the tab's held sets and ignores the date fields; the izracunaj button
    // reads the store and applies them.
    connect(refresh_button, &QPushButton::clicked, this, [this] { refresh_with_data_reload(); });
    refresh_row->addWidget(refresh_button);
    refresh_row->addStretch();
    detailed_layout->addLayout(refresh_row);
    detailed_layout->addWidget(make_table(detailed_page, detailed_, {100, 200, 100, 100, 100}), 1);
    inner->addTab(detailed_page, prevod("detaljni_prikaz"));
}

// The mark is set before the check so that the draw happens at once for the current sub-tab. For
// another one it stays set until showEvent() or detailed() finds it, and several calls in between
// cost a single draw.
void StatementsView::refresh_when_seen() {
    stale_ = true;
    if (tab_.notebook() && tab_.notebook()->currentWidget() == this) draw_if_stale();
}

// Qt also sends this event when nothing has changed, for instance on a plain switch between tabs;
// the stale_ check then keeps the rows, including those of an earlier izracunaj().
void StatementsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    draw_if_stale();
}

void StatementsView::draw_if_stale() {
    if (stale_) refresh();
}

// Fills only the detailed view, from the held journal and chart and without a date limit. The mark
// is cleared before the computation, so a failure is not retried at each showing but waits for the
// next refresh.
void StatementsView::refresh() {
    stale_ = false;
    const auto& sets = tab_.data();
    const auto rows = statement_ == Statement::balance_sheet
                              ? statements::refresh_bilans_stanja(sets.knjizenja_data(), sets.kontni_okvir_data())
                              : statements::refresh_bilans_uspeha(sets.knjizenja_data(), sets.kontni_okvir_data());
    if (!rows) {
        // Emptied so that rows from an earlier draw don't pass for the current books.
        detailed_->set_rows({});
        std::cout << "[ERROR] Error refreshing "
                  << (statement_ == Statement::balance_sheet ? "Balance Sheet: " : "Income Statement: ")
                  << rows.error().text() << std::endl;
        return;
    }
    detailed_->set_rows(as_rows(*rows));
}

void StatementsView::refresh_with_data_reload() {
    const bool balance = statement_ == Statement::balance_sheet;
    // While a full refresh is running the load is skipped, and the draw below uses whatever the
    // tab holds at that point.
    if (!tab_.is_refreshing()) tab_.data().load_accounting_data();
    refresh();
    system::add_log_to_system("Sistem", balance ? "Balance Sheet refreshed with all data including imported entries"
                                                : "Income Statement refreshed with all data including imported entries");
}

// Computes from the stored books in three stages: read both sets, compute inside the journal read,
// then show or report. An empty outcome means a set could not be read, while a failed Result
// inside it means the computation itself refused. Both exits come before the views are touched, so
// the previous rows stay.
void StatementsView::izracunaj() {
    const bool balance = statement_ == Statement::balance_sheet;
    // Loaded before the journal read begins, so the callback below makes no store call of its own;
    // its ok flag is checked there together with the journal's.
    const auto chart = tab_.store().load(DataSetId::accounting_kontni_okvir);
    // Over the held journal, never a copy of it.
    std::optional<core::Result<statements::StoredStatement>> outcome;
    std::string read_error;
    tab_.store().read(DataSetId::accounting_knjizenja, [&](const Json& journal, bool ok, const std::string& error) {
        if (!ok || !chart.ok) {
            // With both reads failed, the journal's error is the one reported; the chart's appears
            // only when the journal was read.
            read_error = ok ? chart.error : error;
            return;
        }
        outcome = balance ? statements::izracunaj_bilans_stanja(journal, chart.data, to_std_string(do_->text()))
                          : statements::izracunaj_bilans_uspeha(journal, chart.data, to_std_string(od_->text()),
                                                                to_std_string(do_->text()));
    });
    if (!outcome) {
        tab_.dialogs().error(prevod("greska"), prevod("greska_pri_izracunavanju") + QStringLiteral(": ") +
                                                   to_qstring(read_error));
        return;
    }
    const auto& computed = *outcome;
    if (!computed) {
        tab_.dialogs().error(prevod("greska"),
                             prevod("greska_pri_izracunavanju") + QStringLiteral(": ") + to_qstring(computed.error().text()));
        return;
    }
    // A notice that keeps the views ends here, before any update. A notice without keeps_views
    // lets the new totals be drawn first and then takes the place of the success message.
    if (computed->info_key && computed->keeps_views) {
        tab_.dialogs().info(prevod("info", "Info"), prevod(*computed->info_key));
        return;
    }
    update_detaljni_view(computed->totals);
    update_sumarni_view(computed->totals);
    if (!balance) update_analiza_view(computed->totals);
    if (computed->info_key) {
        tab_.dialogs().info(prevod("info", "Info"), prevod(*computed->info_key));
        return;
    }
    tab_.dialogs().info(prevod("uspeh"), prevod(balance ? "bilans_stanja_je_izracunat" : "bilans_uspeha_je_izracunat"));
}

// Clearing the mark matters when refresh_when_seen() had set it: otherwise the next showing would
// run refresh() and replace the date-limited rows with unlimited ones. A later refresh_when_seen()
// still does so.
void StatementsView::update_detaljni_view(const std::vector<statements::AccountTotal>& totals) {
    stale_ = false;  // what was computed now stays shown
    detailed_->set_rows(as_rows(statements::detailed_rows(totals)));
}

// refresh() does not touch this model, so the summary keeps the last computed totals while the
// detailed view may have been redrawn since.
void StatementsView::update_sumarni_view(const std::vector<statements::AccountTotal>& totals) {
    summary_->set_rows(as_rows(statements::summary_rows(totals)));
}

void StatementsView::update_analiza_view(const std::vector<statements::AccountTotal>& totals) {
    if (!analysis_) return;
    analysis_->set_rows(as_rows(statements::analysis_rows(totals)));
}

namespace {

// Copies cells up to the shorter of the two lengths: a model row of three cells fills row[0] to
// row[2] and leaves any others as constructed, and surplus cells are dropped.
std::vector<statements::Row> shown_rows(const RowsModel& model) {
    std::vector<statements::Row> out;
    for (const auto& r : model.rows()) {
        statements::Row row;
        for (std::size_t c = 0; c < row.size() && c < static_cast<std::size_t>(r.cells.size()); ++c)
            row[c] = to_std_string(r.cells[static_cast<qsizetype>(c)]);
        out.push_back(row);
    }
    return out;
}

}  // namespace

// Goes through detailed() rather than detailed_, so a pending redraw happens before the rows are
// copied and an export doesn't miss it.
std::vector<statements::Row> StatementsView::detailed_rows() { return shown_rows(*detailed()); }

// Writes the cell texts of the detailed view, not a fresh computation: after izracunaj() the
// workbook follows the date fields, after refresh() it has no date limit.
void StatementsView::export_excel() {
    const bool balance = statement_ == Statement::balance_sheet;
    ui::export_with_progress(
        exporting(balance ? "napredak_izvoz_bilansa_stanja" : "napredak_izvoz_bilansa_uspeha", "greska_pri_exportu",
                  balance ? "bilans_stanja_export_uspeh" : "bilans_uspeha_export_uspeh"),
        tab_.dialogs(),
        ui::SaveChoice{prevod(balance ? "save_balance_sheet_excel" : "save_income_statement_excel"),
                       QStringLiteral("Excel files (*.xlsx);;All files (*.*)"), {},
                       ui::ending_with(QStringLiteral(".xlsx"))},
        [&](const QString& file, const core::Progress& progress) {
            return exports::write_statement_workbook(statement_, detailed_rows(), to_std_string(file), progress);
        });
}

void StatementsView::export_pdf() {
    const bool balance = statement_ == Statement::balance_sheet;
    ui::export_with_progress(
        exporting(balance ? "napredak_pdf_bilansa_stanja" : "napredak_pdf_bilansa_uspeha", "greska_pri_exportu_pdf",
                  balance ? "enterprise_bilans_stanja_export_uspeh" : "bilans_uspeha_export_uspeh"),
        tab_.dialogs(),
        ui::SaveChoice{prevod(balance ? "save_balance_sheet_pdf" : "save_income_statement_pdf"),
                       QStringLiteral("PDF files (*.pdf);;All files (*.*)"), {}, ui::ending_with(QStringLiteral(".pdf"))},
        [&](const QString& file, const core::Progress& progress) {
            return exports::write_statement_pdf(statement_, detailed_rows(), to_std_string(file), tab_.now_text(),
                                                progress);
        });
}

// The error and done keys are kept as bare pointers and translated only when the callbacks run, so
// they must outlive the returned Export; the callers pass string literals.
ui::Export StatementsView::exporting(const char* progress_key, const char* error_key, const char* done_key) {
    ui::Export how;
    how.widget = this;
    how.progress_title = prevod(progress_key);
    how.told = ui::ExportTold::in_boxes(tab_.dialogs());
    how.failed = [error_key](const core::Failure& failure) {
        return prevod(error_key) + QStringLiteral(": ") + to_qstring(failure.text());
    };
    how.done = [done_key](const QString& file) { return prevod(done_key) + QStringLiteral(" ") + file; };
    return how;
}

// Failures that the export reports as core::Failure are told through exporting(); only a thrown
// std::exception reaches this handler.
void StatementsView::quick_export_excel() {
    try {
        export_excel();
    } catch (const std::exception& e) {
        tab_.dialogs().error(prevod("greska"), prevod("greska_pri_export_u") + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

void StatementsView::quick_export_pdf() {
    try {
        export_pdf();
    } catch (const std::exception& e) {
        tab_.dialogs().error(prevod("greska"), prevod("greska_pri_export_u") + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace vlx::accounting
