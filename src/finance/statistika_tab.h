// The statistics page: one text report over the main data sets of the whole
// system, the detailed financial analysis on request, PDF and workbook
// exports of whatever the panel holds, and the three report windows.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "finance/statistics.h"
#include "finance/statistics_export.h"
#include "ui/page.h"
#include "ui/first_show.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vlx::ui {
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::finance {

// Reads its sets fresh at every refresh and changes no data: the refresh of
// all pages is kept and never called. It reads through the context's owner
// of the sets (the window's), which it needs and does not own.
class StatistikaTab : public vlx::ui::Page {
public:
    explicit StatistikaTab(const vlx::ui::PageContext& context);
    ~StatistikaTab() override;

    QString title() const override;
    // Builds the page and fills the panel once.
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // Loads the ten sets again and shows the report, or the error in the panel.
    void refresh_statistike();
    void prikazi_statistike(const Json& stats);
    // Loads the finance records and work orders and shows the analysis.
    void refresh_detaljna_finansijska_statistika();
    // Export the panel's text as it is now.
    void export_statistika_pdf();
    void export_statistika_excel();
    // The report windows; each returns the window it opened (nothing when a
    // prompt ended it).
    QWidget* show_system_overview_report();
    QWidget* show_material_chain_report();
    QWidget* show_financial_report();

    // Tests put scripted dialogs here; the page does not own them.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    // Where the financial report's Export PDF makes its "reports" folder
    // (the working directory when empty).
    void set_reports_base(QString base) { reports_base_ = std::move(base); }

    QPlainTextEdit* statistika_text() const { return statistika_text_; }
    QString panel_text() const;

private:
    vlx::ui::Dialogs& dialogs();
    // An export of the page's statistics to the path asked for, its name
    // proposed with `extension`, which is added when the user typed none.
    void export_statistics(const QString& title, const char* extension, const QString& filter,
                           const QString& progress_title, std::function<QString(const core::Failure&)> failed,
                           const QString& done,
                           std::function<core::Status(const std::string& path, const core::Progress&)> write);

    vlx::ui::PageContext context_;
    stats::ComprehensiveReports comprehensive_reports_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    QString reports_base_;

    // The sets the last refresh computed over, and the loaded sets' version
    // of each when it was copied.
    vlx::ui::FirstShow first_show_;
    stats::StatisticsInputs inputs_;
    std::array<std::optional<std::uint64_t>, std::size(stats::STATISTICS_SETS)> copied_versions_{};

    QWidget* page_ = nullptr;
    QPlainTextEdit* statistika_text_ = nullptr;
};

}  // namespace vlx::finance
