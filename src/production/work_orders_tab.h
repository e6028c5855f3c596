// The work-orders page: the order form with its BOM choice, the list, add,
// edit, update and delete, the right-click menu by status, starting,
// cancelling and finishing production, the details box, the three reports
// that hold the status line while shown, and the PDF export. The logic is
// production/work_orders.h, production/production_run.h and
// production/work_order_reports.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include "core/loaded_sets.h"
#include "core/json.h"
#include "production/production_run.h"
#include "production/work_order_reports.h"
#include "production/work_orders.h"
#include "ui/first_show.h"
#include "ui/page.h"
#include "ui/status_line.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::production {

class WorkOrdersModel;

class WorkOrdersTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit WorkOrdersTab(const vlx::ui::PageContext& context);
    ~WorkOrdersTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    // How long a message stays in the status line (3000 ms).
    void set_message_delay_ms(int ms) { status_line_.set_delay_ms(ms); }

    void refresh_work_orders();
    void refresh_dropdowns();
    // Fills the BOM choice with the options of the product field; the one
    // chosen is the option of `bom_id`, else the only one, else the one
    // chosen before.
    void update_bom_options(const std::string& bom_id = {});
    std::string generate_next_wo_number() const;

    void dodaj_work_order();
    void izmeni_work_order();
    void azuriraj_work_order();
    void odustani_od_izmene();
    void obrisi_work_order();
    void ocisti_polja();
    bool edit_mode() const { return edit_mode_; }

    // The Start and Finish buttons, and the menu entries.
    void zapocni_proizvodnju();
    void zavrsi_proizvodnju();
    void start_production();
    void cancel_production();
    void show_work_order_details();

    // The report buttons and the PDF export.
    void prikazi_izvestaje();
    void prikazi_efikasnost();
    void prikazi_produktivnost();
    void export_work_orders_pdf();
    WorkOrderReport active_report() const { return report_; }

    // The right-click menu of the selected row (nothing without one); the
    // caller owns it. The right click pops it up at the pointer.
    QMenu* build_context_menu();
    void on_right_click_work_order(const QPoint& global_pos);

    vlx::ui::StatusLine& status_line() { return status_line_; }
    // Empties the status line unless a report is shown.
    void clear_message_if_no_report();

protected:
    // A right click on the list leaves the selection as it is: the menu acts
    // on the selected row, not on the one under the pointer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The steps of create_tab, top of the page to bottom.
    void build_form(QVBoxLayout* main);
    void build_order_row(QGroupBox* form, QVBoxLayout* fl);
    void build_dates_row(QGroupBox* form, QVBoxLayout* fl);
    void build_priority_row(QGroupBox* form, QVBoxLayout* fl);
    void build_notes_row(QGroupBox* form, QVBoxLayout* fl);
    void build_status(QGroupBox* form, QVBoxLayout* fl);
    void build_buttons(QGroupBox* form, QVBoxLayout* fl);
    void build_table(QVBoxLayout* main);
    void first_fill(vlx::ui::Notebook* notebook);
    struct SelectedRow {
        std::string wo_number, product, status;
    };
    std::optional<SelectedRow> selected_row() const;
    // The sets as the page shows them: after a failed read, what was read last.
    const Json& orders() const;
    const Json& boms() const;
    WorkOrderForm read_form() const;
    // Whether a commit stored its change; a refusal of the operation or of
    // the store is shown in the status line.
    bool stored(const core::Status& status);
    // Start from the button or the menu, and cancel: the selected order's
    // status moved by the operation `move`, then `done` (of the number)
    // shown; without a selected row the warning `none_selected` is shown
    // instead.
    using StatusMove = core::Result<core::Change> (*)(const WorkOrderChoice& choice, const core::Held& held,
                                                      const core::Context& ctx);
    void move_status(const QString& none_selected, const StatusMove& move,
                     const std::function<QString(const std::string& wo_number)>& done);
    void reset_edit_mode();
    void toggle_report(WorkOrderReport pressed);
    void show_run_failure(const core::Failure& failure);
    std::optional<long long> ask_smaller_run(const SmallerRunOffer& offer);

    vlx::ui::PageContext context_;
    vlx::ui::FirstShow first_show_;
    // The sets the choice lists are built from.
    core::SetVersions choice_sets_{{core::DataSetId::cenovnik, core::DataSetId::gotovi_proizvodi, core::DataSetId::bom}};
    QWidget* page_ = nullptr;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;

    bool edit_mode_ = false;
    std::string current_edit_id_;
    WorkOrderReport report_ = WorkOrderReport::none;

    QLineEdit* broj_ = nullptr;
    QComboBox* proizvod_ = nullptr;
    QLineEdit* verzija_ = nullptr;
    QComboBox* bom_ = nullptr;
    QLineEdit* kolicina_ = nullptr;
    QLineEdit* datum_pocetka_ = nullptr;
    QLineEdit* rok_ = nullptr;
    QComboBox* prioritet_ = nullptr;
    QComboBox* status_combo_ = nullptr;
    QLineEdit* napomene_ = nullptr;
    QPointer<QLabel> status_;  // a pending clear may outlive the page
    vlx::ui::StatusLine status_line_;
    QPushButton* add_button_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    QPushButton* summary_button_ = nullptr;
    QPushButton* efficiency_button_ = nullptr;
    QPushButton* productivity_button_ = nullptr;
    QTableView* table_ = nullptr;
    WorkOrdersModel* model_ = nullptr;
};

}  // namespace vlx::production
