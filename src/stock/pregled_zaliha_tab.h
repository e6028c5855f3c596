// The stock-overview page: the materials of the stock map, the whole price
// list and the finished goods one above the other with a one-line summary,
// and the PDF report and three-sheet workbook of the same figures written
// into the report folders of the working directory. It changes no data set.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "stock/pregled_zaliha.h"
#include "stock/ui/pregled_zaliha_model.h"
#include "ui/first_show.h"
#include "ui/page.h"

class QLabel;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::stock {

class PregledZalihaTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit PregledZalihaTab(const vlx::ui::PageContext& context);
    ~PregledZalihaTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // Takes the held stock map, price list and finished goods as they are
    // and redraws the three tables and the summary from them.
    void refresh_pregled_zaliha();
    // The reports, from the figures of the last refresh.
    void stampaj_pdf();
    void izvezi_excel();
    void otvori_folder();

    // Opens a folder in the desktop's file browser; false when it could not.
    using FolderOpener = std::function<bool(const QString& folder)>;

    // Seams for tests; the page owns neither.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_folder_opener(FolderOpener opener) { open_folder_ = std::move(opener); }

    const pregled::Overview& overview() const { return overview_; }
    QTableView* materials_table() const { return materials_table_; }
    QTableView* price_list_table() const { return price_list_table_; }
    QTableView* products_table() const { return products_table_; }
    QLabel* summary_label() const { return summary_; }
    // The file the last successful report was written to (relative path).
    const QString& last_report() const { return last_report_; }

private:
    // The steps of create_tab, top of the page to bottom.
    void build_controls(QVBoxLayout* main);
    void build_tables(QVBoxLayout* main, const pregled::Captions& captions);
    void build_summary(QVBoxLayout* main);

    struct Report;
    // Writes the report into its folder under the time's name, showing its
    // progress, then the success or the error.
    void write_report(const Report& report);
    pregled::ReportInput report_input() const;
    QString success_text(const QString& created, const QString& relative) const;

    vlx::ui::PageContext context_;
    vlx::ui::FirstShow first_show_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    FolderOpener open_folder_;

    pregled::Overview overview_;
    QString last_report_;

    QWidget* page_ = nullptr;
    QTableView* materials_table_ = nullptr;
    QTableView* price_list_table_ = nullptr;
    QTableView* products_table_ = nullptr;
    MaterialsModel* materials_model_ = nullptr;
    PriceListModel* price_list_model_ = nullptr;
    ProductsModel* products_model_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace vlx::stock
