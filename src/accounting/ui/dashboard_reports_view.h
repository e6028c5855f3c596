// The dashboard's first block: the statement controls (dates, compute and
// export buttons), the four quick analyses and the calculator's two text
// statements; and the report window each of these opens.
#pragma once

#include <utility>
#include <vector>

#include <QGroupBox>
#include <QWidget>

#include "accounting/dashboard_reports.h"

class QDate;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vlx::accounting {

class AccountingTab;

// A report's own window: its text read-only, the two exports and close.
class ReportWindow : public QWidget {
public:
    ReportWindow(AccountingTab& tab, Report report);

    void export_report_to_excel();
    void export_report_to_pdf();
    QPlainTextEdit* text() const { return text_; }
    const Report& report() const { return report_; }

private:
    AccountingTab& tab_;
    Report report_;
    QPlainTextEdit* text_ = nullptr;
};

class DashboardReportsView : public QGroupBox {
public:
    DashboardReportsView(AccountingTab& tab, QWidget* parent);

    void quick_izracunaj_bilans_stanja();
    void quick_izracunaj_bilans_uspeha();
    void quick_export_bilans_stanja_excel();
    void quick_export_bilans_stanja_pdf();
    void quick_export_bilans_uspeha_excel();
    void quick_export_bilans_uspeha_pdf();
    void quick_izvestaj_knjizenja();
    void quick_analiza_prihoda();
    void quick_analiza_rashoda();
    void quick_profitabilnost();
    void generate_balance_sheet_report();
    void generate_income_statement_report();
    // A report opens in a window of its own; a message box is shown instead.
    void show(const ReportOutcome& outcome);
    ReportWindow* show_report_window(const Report& report);

    QLineEdit* bilans_datum() const { return bilans_datum_; }
    QLineEdit* uspeh_datum_od() const { return uspeh_od_; }
    QLineEdit* uspeh_datum_do() const { return uspeh_do_; }
    // The windows opened so far (closed ones included until destroyed).
    const std::vector<ReportWindow*>& windows() const { return windows_; }

private:
    // The steps of the constructor: each row's fields, and the buttons the
    // row shows after them with what each one does.
    using RowButtons = std::vector<std::pair<QPushButton*, void (DashboardReportsView::*)()>>;
    QLineEdit* date_entry(const QString& text, const char* name);
    RowButtons build_balance_sheet_row(QHBoxLayout* row1, const QDate& today);
    RowButtons build_income_statement_row(QHBoxLayout* row2, const QDate& today);
    RowButtons analysis_buttons();
    RowButtons statement_report_buttons();

    AccountingTab& tab_;
    QLineEdit* bilans_datum_ = nullptr;
    QLineEdit* uspeh_od_ = nullptr;
    QLineEdit* uspeh_do_ = nullptr;
    std::vector<ReportWindow*> windows_;
};

}  // namespace vlx::accounting
