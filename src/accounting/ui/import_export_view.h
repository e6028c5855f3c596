// The Import/Export sub-tab: four inner tabs of buttons over the journal's
// and the chart's workbook exchange, the statement workbooks, and the
// backup, restore, export of everything and clearing of the books.
#pragma once

#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "ui/export_with_progress.h"

class QTabWidget;

namespace vlx::accounting {

class AccountingTab;

class ImportExportView : public QWidget {
public:
    ImportExportView(AccountingTab& tab, QWidget* parent);

    void import_knjizenja_excel();
    void export_knjizenja_excel();
    void export_knjizenja_pdf();
    void generate_knjizenja_template();
    void import_kontni_excel();
    void export_kontni_excel();
    void export_kontni_pdf();
    void generate_kontni_template();
    // Both statements' detailed views, as they stand, in one PDF.
    void export_bilansi_pdf();
    void create_accounting_backup();
    void restore_accounting_backup();
    void export_all_accounting_data();
    void clear_accounting_data();
    // The journal overview in a window of its own; an information box when
    // the journal holds no lines. Gives the window, or null.
    QWidget* analyze_imported_data();
    // No mapping is shown: only logs that the refresh is skipped.
    void refresh_mapping();

    QTabWidget* inner() const { return inner_; }

private:
    // The chosen path with `extension` added when it lacks it; empty when
    // the dialog was cancelled.
    QString ask_save(const QString& title, const QString& extension, const QString& filter);
    static ui::SaveChoice save_choice(const QString& title, const QString& extension, const QString& filter);
    // An export of this view: told in boxes, a failure as `error_key` with
    // the reason, and a cancel (it wrote nothing) said once, as a cancel.
    ui::Export exporting(const char* progress_key, const char* error_key,
                         std::function<QString(const QString& path)> done);
    void redraw();
    void failed(const char* key, const std::string& message);

    AccountingTab& tab_;
    QTabWidget* inner_ = nullptr;
};

// A read-only text window over `parent`, titled as the analysis; not modal.
QWidget* show_analysis_report(QWidget* parent, const QString& report);

}  // namespace vlx::accounting
