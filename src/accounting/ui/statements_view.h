// The balance-sheet and income-statement sub-tabs: the date fields, the
// stored computation, the exports, and the detailed, summary and (income
// statement) analysis views.
#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "accounting/statement_exports.h"
#include "accounting/statements.h"
#include "ui/export_with_progress.h"

class QHBoxLayout;
class QLineEdit;
class QTabWidget;
class QTableView;
class QVBoxLayout;

namespace vlx::ui {
class RowsModel;
}

namespace vlx::accounting {

class AccountingTab;
using ui::RowsModel;

class StatementsView : public QWidget {
public:
    using Statement = exports::Statement;
    StatementsView(AccountingTab& tab, Statement statement, QWidget* parent);

    // Every chart account of the statement over the page's copies.
    void refresh();
    // The same when the sub-tab is in view; else when it is next shown or
    // its rows are asked for, if nothing drew them meanwhile.
    void refresh_when_seen();
    // The refresh button: reloads the page's sets first (unless a full
    // refresh runs).
    void refresh_with_data_reload();
    // From the store, limited by the date fields.
    void izracunaj();
    void export_excel();
    void export_pdf();
    // The dashboard's quick exports: the export, with any failure that
    // escapes it shown under `greska_pri_export_u`.
    void quick_export_excel();
    void quick_export_pdf();

    void update_detaljni_view(const std::vector<statements::AccountTotal>& totals);
    void update_sumarni_view(const std::vector<statements::AccountTotal>& totals);
    void update_analiza_view(const std::vector<statements::AccountTotal>& totals);

    // The detailed view's rows as shown.
    std::vector<statements::Row> detailed_rows();

    QLineEdit* datum_od() const { return od_; }   // the income statement's start
    QLineEdit* datum_do() const { return do_; }   // the limit, or the end
    RowsModel* detailed() {
        draw_if_stale();
        return detailed_;
    }
    RowsModel* summary() const { return summary_; }
    RowsModel* analysis() const { return analysis_; }  // null on the balance sheet

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The steps of the constructor, top of the view to bottom.
    void build_controls(QVBoxLayout* layout, bool balance);
    void build_date_fields(QHBoxLayout* controls, bool balance);
    void build_buttons(QHBoxLayout* controls);
    void build_views(QVBoxLayout* layout, bool balance);
    void build_detailed_page(QTabWidget* inner, bool balance);
    void draw_if_stale();
    // An export of the detailed view, told in boxes: a failure under
    // `error_key` with its reason, the success as `done_key` and the file.
    ui::Export exporting(const char* progress_key, const char* error_key, const char* done_key);

    AccountingTab& tab_;
    bool stale_ = false;  // the books moved since the detailed view was drawn
    Statement statement_;
    QLineEdit* od_ = nullptr;
    QLineEdit* do_ = nullptr;
    RowsModel* detailed_ = nullptr;
    RowsModel* summary_ = nullptr;
    RowsModel* analysis_ = nullptr;
};

}  // namespace vlx::accounting
