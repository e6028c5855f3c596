/*
 * Gives the accounting dashboard its quick-access box of statement and report buttons, and the
 * window in which a finished report is read and exported. A click on a compute button validates
 * the typed dates, copies them into the matching statement view, runs that view's calculation and
 * then opens its sub-tab or tells of the result in a box. The report buttons instead build an
 * outcome from the tab's data or store and pass it to show(), which opens a window for a report
 * and a message box for a notice. Each report window holds its own copy of the report and deletes
 * itself on closing, while the dashboard keeps a list of the windows still open. Both classes hold
 * a reference to the AccountingTab, which must outlive them.
 */
#include "accounting/ui/dashboard_reports_view.h"

#include <exception>
#include <iostream>
#include <utility>

#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "accounting/accounting_tab.h"
#include "accounting/ui/statements_view.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "ui/dialogs.h"
#include "ui/busy_cursor.h"
#include "ui/export_with_progress.h"
#include "ui/progress_dialog.h"
#include "ui/shown_windows.h"

namespace vlx::accounting {

namespace {

using core::to_qstring;
using core::to_std_string;
using i18n::get_prevod;
using i18n::prevod;

// A report's export to the path asked for (the suffix added when the user
// typed none), told in boxes: the failure under `error_key`.
template <class Work>
void export_report(QWidget* window, AccountingTab& tab, const char* title_key, const QString& filter,
                   const QString& extension, const char* progress_key, const char* error_key, Work&& work) {
    // Both formats share this set-up; callers differ in their keys, filter, suffix and the work
    // itself. The lambda below copies only the pointer error_key, so it must point to text that
    // lasts, as the callers' string literals do.
    ui::Export how;
    how.widget = window;
    how.progress_title = prevod(progress_key);
    how.told = ui::ExportTold::in_boxes(tab.dialogs());
    how.failed = [error_key](const core::Failure& failure) {
        return to_qstring(get_prevod(error_key) + ": " + failure.text());
    };
    how.done = [](const QString& path) { return prevod("izvestaj_je_sacuvan_kao") + QStringLiteral(" ") + path; };
    // The work receives the chosen path and a progress object, and its result decides which of the
    // two messages above is told.
    ui::export_with_progress(how, tab.dialogs(),
                             ui::SaveChoice{prevod(title_key), filter, {}, ui::suffix_when_none(extension)},
                             std::forward<Work>(work));
}

// The object name is read as Latin-1, so it must stay plain ASCII. The parent owns the button;
// placing it in a layout is left to the caller.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The one key serves twice, as the translation key of the caption and as the object name, so
// renaming it changes both.
QPushButton* large_button(QWidget* parent, const char* key) {
    auto* b = button(parent, prevod(key), key);
    b->setStyleSheet(QStringLiteral("font-family: Arial; font-size: 10pt; font-weight: bold; padding: 6px 10px;"));
    return b;
}

}  // namespace

// The window has no parent, so it is a top-level window that nothing else deletes. The report is
// taken by value and moved in: the exports write what is on screen even if the bookings change
// while the window is open.
ReportWindow::ReportWindow(AccountingTab& tab, Report report)
    : QWidget(nullptr, Qt::Window), tab_(tab), report_(std::move(report)) {
    // Without this, closing would only hide the window, which would leak and stay in the
    // dashboard's list, since that entry goes only when the window is destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(to_qstring(report_.title));
    resize(800, 600);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("report_text"));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A fixed-pitch font keeps columns that are padded with spaces in line, though a line wider
    // than the window still wraps.
    text_->setFont(QFont(QStringLiteral("Consolas"), 10));
    text_->setContentsMargins(10, 10, 10, 10);
    text_->setPlainText(to_qstring(report_.text()));
    text_->setReadOnly(true);
    layout->addWidget(text_);
    auto* row = new QHBoxLayout();
    auto* excel = button(this, QStringLiteral("📤 ") + prevod("export_excel"), "report_export_excel");
    auto* pdf = button(this, prevod("export_pdf"), "report_export_pdf");
    auto* close_button = button(this, prevod("zatvori"), "report_close");
    connect(excel, &QPushButton::clicked, this, [this] { export_report_to_excel(); });
    connect(pdf, &QPushButton::clicked, this, [this] { export_report_to_pdf(); });
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(excel);
    row->addWidget(pdf);
    // The stretch takes the spare width, keeping the exports at the left and the close button at
    // the right edge.
    row->addStretch();
    row->addWidget(close_button);
    layout->addLayout(row);
}

// The namespace prefix on the inner call is needed: this method has the same name as the free
// function and would hide it. The work uses report_ itself, not the text in the editor.
void ReportWindow::export_report_to_excel() {
    export_report(this, tab_, "save_report_excel", QStringLiteral("Excel files (*.xlsx);;All files (*.*)"),
                  QStringLiteral(".xlsx"), "napredak_izvoz_izvestaja", "greska_pri_export_u_u_excel",
                  [&](const QString& path, const core::Progress& progress) {
                      return accounting::export_report_to_excel(report_, to_std_string(path), progress);
                  });
}

void ReportWindow::export_report_to_pdf() {
    export_report(this, tab_, "save_report_pdf", QStringLiteral("PDF files (*.pdf);;All files (*.*)"),
                  QStringLiteral(".pdf"), "napredak_pdf_izvestaja", "greska_pri_export_u_u_pdf",
                  [&](const QString& path, const core::Progress& progress) {
                      return accounting::export_report_to_pdf(report_, to_std_string(path), progress);
                  });
}

// The two build functions put labels and date fields into their rows first and hand back the
// buttons with their actions; the loop below then appends those, so buttons stand to the right of
// the fields. The current date is read once, so the default dates in both rows agree even around
// midnight. They are not renewed later.
DashboardReportsView::DashboardReportsView(AccountingTab& tab, QWidget* parent)
    : QGroupBox(prevod("brzi_pristup_bilansi_i_izveštaji"), parent), tab_(tab) {
    setObjectName(QStringLiteral("bilans_controls"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    const QDate today = QDate::currentDate();

    auto* row1 = new QHBoxLayout();
    const RowButtons row1_buttons = build_balance_sheet_row(row1, today);
    auto* row2 = new QHBoxLayout();
    const RowButtons row2_buttons = build_income_statement_row(row2, today);
    auto* row3 = new QHBoxLayout();
    const RowButtons row3_buttons = analysis_buttons();
    auto* row4 = new QHBoxLayout();
    const RowButtons row4_buttons = statement_report_buttons();

    // The table holds pointers to the lists above, which are locals and live until the loop is
    // done.
    const std::pair<QHBoxLayout*, const RowButtons*> rows[] = {
            {row1, &row1_buttons}, {row2, &row2_buttons}, {row3, &row3_buttons}, {row4, &row4_buttons}};
    for (const auto& [row, buttons] : rows) {
        for (const auto& [b, action] : *buttons) {
            // The action is copied into the lambda because the button lists end with this
            // constructor, while clicks come long after it.
            connect(b, &QPushButton::clicked, this, [this, action = action] { (this->*action)(); });
            row->addWidget(b);
        }
        row->addStretch();
        layout->addLayout(row);
    }
}

QLineEdit* DashboardReportsView::date_entry(const QString& text, const char* name) {
    auto* e = new QLineEdit(text, this);
    e->setObjectName(QString::fromLatin1(name));
    // Room for fifteen digits plus 12 pixels: with digits 7 pixels wide the field is at most 117
    // pixels, enough for the ten characters of an ISO date.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 15 + 12);
    vlx::ui::takes_up_to(e, vlx::ui::longest::date());
    return e;
}

// The buttons returned already belong to this box but are in no layout yet and do nothing until
// the constructor connects them. Their order here is their order on screen.
DashboardReportsView::RowButtons DashboardReportsView::build_balance_sheet_row(QHBoxLayout* row1, const QDate& today) {
    const QString iso = QStringLiteral("yyyy-MM-dd");
    row1->addWidget(new QLabel(prevod("bilans_stanja_datum_do") + QStringLiteral(":"), this));
    bilans_datum_ = date_entry(today.toString(iso), "quick_bilans_datum");
    row1->addWidget(bilans_datum_);
    return {
            {button(this, prevod("izračunaj_bilans_stanja"), "quick_bilans_compute"),
             &DashboardReportsView::quick_izracunaj_bilans_stanja},
            {button(this, prevod("export_excel"), "quick_bilans_excel"),
             &DashboardReportsView::quick_export_bilans_stanja_excel},
            {button(this, prevod("export_pdf"), "quick_bilans_pdf"),
             &DashboardReportsView::quick_export_bilans_stanja_pdf}};
}

DashboardReportsView::RowButtons DashboardReportsView::build_income_statement_row(QHBoxLayout* row2,
                                                                                const QDate& today) {
    const QString iso = QStringLiteral("yyyy-MM-dd");
    row2->addWidget(new QLabel(prevod("bilans_uspeha") + QStringLiteral(" - ") + prevod("period") + QStringLiteral(":"),
                               this));
    // The default period runs from the first of the current month to today: opened on 2024-03-17,
    // it shows 2024-03-01 to 2024-03-17.
    uspeh_od_ = date_entry(QDate(today.year(), today.month(), 1).toString(iso), "quick_uspeh_datum_od");
    uspeh_do_ = date_entry(today.toString(iso), "quick_uspeh_datum_do");
    row2->addWidget(uspeh_od_);
    row2->addWidget(new QLabel(prevod("do"), this));
    row2->addWidget(uspeh_do_);
    return {
            {button(this, prevod("izracunaj_bilans_uspeha"), "quick_uspeh_compute"),
             &DashboardReportsView::quick_izracunaj_bilans_uspeha},
            {button(this, QStringLiteral("📤 ") + prevod("export_excel"), "quick_uspeh_excel"),
             &DashboardReportsView::quick_export_bilans_uspeha_excel},
            {button(this, prevod("export_pdf"), "quick_uspeh_pdf"),
             &DashboardReportsView::quick_export_bilans_uspeha_pdf}};
}

// Unlike the two rows above, this one has no input fields, so it needs no layout, only the buttons
// with their actions.
DashboardReportsView::RowButtons DashboardReportsView::analysis_buttons() {
    return {
            {large_button(this, "izvestaj_knjizenja_button"), &DashboardReportsView::quick_izvestaj_knjizenja},
            {large_button(this, "analiza_prihoda_button"), &DashboardReportsView::quick_analiza_prihoda},
            {large_button(this, "analiza_rashoda_button"), &DashboardReportsView::quick_analiza_rashoda},
            {large_button(this, "profitabilnost_button"), &DashboardReportsView::quick_profitabilnost}};
}

DashboardReportsView::RowButtons DashboardReportsView::statement_report_buttons() {
    return {
            {large_button(this, "bilans_stanja"), &DashboardReportsView::generate_balance_sheet_report},
            {large_button(this, "bilans_uspeha"), &DashboardReportsView::generate_income_statement_report}};
}

// The notebook's tab titles go along with the date so that the request can name the sub-tab to
// open. Without a notebook the list is empty. A refused date stops here with a box, before the
// statement view is touched.
void DashboardReportsView::quick_izracunaj_bilans_stanja() {
    try {
        std::vector<std::string> titles;
        const QTabWidget* nb = tab_.notebook();
        for (int i = 0; nb && i < nb->count(); ++i) titles.push_back(to_std_string(nb->tabText(i)));
        const auto request = balance_sheet_request(to_std_string(bilans_datum_->text()), titles);
        if (!request.ok()) {
            tab_.dialogs().error(prevod("greska"), prevod(request.error().key));
            return;
        }
        StatementsView* sheet = tab_.balance_sheet();
        // With no balance sheet view there is nothing to calculate, and the click ends without a
        // message.
        if (!sheet) return;
        // izracunaj() takes no arguments, so the date must be in the view's own field before the
        // call. It is the request's date that is written, not the raw text typed.
        sheet->datum_do()->setText(to_qstring(request->date));
        sheet->izracunaj();
        // The sub-tab is optional: when the request found none, a box tells that the calculation
        // is done, since no view comes forward to show it.
        if (request->subtab) {
            tab_.select_subtab(*request->subtab);
        } else {
            tab_.dialogs().info(prevod("info"), prevod("bilans_stanja_je_izracunat"));
        }
    } catch (const std::exception& e) {
        tab_.dialogs().error(prevod("greska"), to_qstring(get_prevod("greska_pri_izracunavanju") + ": " + e.what()));
    }
}

// Works as the balance sheet's button does, but with two dates, which the request returns as a
// pair in the order from, to.
void DashboardReportsView::quick_izracunaj_bilans_uspeha() {
    try {
        const auto request =
                income_statement_request(to_std_string(uspeh_od_->text()), to_std_string(uspeh_do_->text()));
        if (!request.ok()) {
            tab_.dialogs().error(prevod("greska"), prevod(request.error().key));
            return;
        }
        StatementsView* income = tab_.income_statement();
        if (!income) return;
        income->datum_od()->setText(to_qstring(request->first));
        income->datum_do()->setText(to_qstring(request->second));
        income->izracunaj();
        const QTabWidget* nb = tab_.notebook();
        // The sub-tab is chosen by fixed position, not through the titles, so reordering the
        // notebook's tabs changes what opens here. Index 4 is the fifth tab: five tabs are enough,
        // while with four the box is shown instead.
        if (nb && nb->count() > 4) {
            tab_.select_subtab(4);
        } else {
            tab_.dialogs().info(prevod("info"), prevod("bilans_uspeha_je_izracunat"));
        }
    } catch (const std::exception& e) {
        tab_.dialogs().error(prevod("greska"), to_qstring(get_prevod("greska_pri_izracunavanju") + ": " + e.what()));
    }
}

// This and the three exports below hand over to the statement view and do nothing when it is
// absent. The dates in the quick fields are not passed on; only the compute buttons copy them
// across.
void DashboardReportsView::quick_export_bilans_stanja_excel() {
    if (tab_.balance_sheet()) tab_.balance_sheet()->export_excel();
}
void DashboardReportsView::quick_export_bilans_stanja_pdf() {
    if (tab_.balance_sheet()) tab_.balance_sheet()->export_pdf();
}
void DashboardReportsView::quick_export_bilans_uspeha_excel() {
    if (tab_.income_statement()) tab_.income_statement()->export_excel();
}
void DashboardReportsView::quick_export_bilans_uspeha_pdf() {
    if (tab_.income_statement()) tab_.income_statement()->export_pdf();
}

// Here too the prefix picks the free function over the method of the same name. The bookings are
// fetched at each click, and the outcome may be a report or a notice.
void DashboardReportsView::quick_izvestaj_knjizenja() {
    show(accounting::quick_izvestaj_knjizenja(tab_.data().knjizenja_data()));
}
// Besides the bookings, this analysis needs a lookup of account classes from the chart and the
// currency label for its amounts.
void DashboardReportsView::quick_analiza_prihoda() {
    show(accounting::quick_analiza_prihoda(tab_.data().knjizenja_data(), chart_class_lookup(tab_.store()),
                                           tab_.currency_label()));
}
void DashboardReportsView::quick_analiza_rashoda() {
    show(accounting::quick_analiza_rashoda(tab_.data().knjizenja_data(), chart_class_lookup(tab_.store()),
                                           tab_.currency_label()));
}
void DashboardReportsView::quick_profitabilnost() {
    show(accounting::quick_profitabilnost(tab_.data().knjizenja_data(), chart_class_lookup(tab_.store())));
}
void DashboardReportsView::generate_balance_sheet_report() {
    // The calculator is made anew for each click and lent by pointer, so it has to live until the
    // generator returns.
    const AccountingCore calculator(tab_.store());
    show(accounting::generate_balance_sheet_report(&calculator));
}
void DashboardReportsView::generate_income_statement_report() {
    const AccountingCore calculator(tab_.store());
    show(accounting::generate_income_statement_report(&calculator));
}

// An outcome that is not a Report must be a ReportNotice, otherwise std::get throws. The notice's
// title key sets both the caption and the kind of box: "upozorenje" warns, "info" informs, and any
// other key is shown as an error.
void DashboardReportsView::show(const ReportOutcome& outcome) {
    if (const auto* report = std::get_if<Report>(&outcome)) {
        show_report_window(*report);
        return;
    }
    const auto& box = std::get<ReportNotice>(outcome);
    const QString title = prevod(box.title_key);
    if (box.title_key == "upozorenje") {
        tab_.dialogs().warning(title, to_qstring(box.text));
    } else if (box.title_key == "info") {
        tab_.dialogs().info(title, to_qstring(box.text));
    } else {
        tab_.dialogs().error(title, to_qstring(box.text));
    }
}

// Returns the new window, or null after telling of an exception. The pointer is good only until
// the user closes the window, and the list doesn't own what it points to.
ReportWindow* DashboardReportsView::show_report_window(const Report& report) {
    try {
        auto* window = new ReportWindow(tab_, report);
        windows_.push_back(window);
        // By the time destroyed is emitted the ReportWindow part is already gone, so the pointer
        // may only be compared, never followed. Naming this as the context drops the connection if
        // the dashboard goes first, so the lambda can't touch a dead list.
        connect(window, &QObject::destroyed, this,
                [this, window] { std::erase(windows_, window); });
        window->show();
        return window;
    } catch (const std::exception& e) {
        tab_.dialogs().error(prevod("greska"),
                             to_qstring(get_prevod("greska_pri_prikazivanju_izvestaja") + ": " + e.what()));
        return nullptr;
    }
}

}  // namespace vlx::accounting
