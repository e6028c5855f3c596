// The finished-goods page: production from a bill of materials, the table
// with its material values, the issue form, the edit dialog, deletion, and
// the analysis and cost windows. The logic is production/gotovi_proizvodi.h
// and production/valuation.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "core/loaded_sets.h"
#include "core/json.h"
#include "production/gotovi_proizvodi.h"
#include "ui/page.h"
#include "ui/status_line.h"

class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class RowsModel;
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::production {

using ui::RowsModel;

class GotoviProizvodiTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit GotoviProizvodiTab(const vlx::ui::PageContext& context);
    ~GotoviProizvodiTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // The edit dialog: the record and what was typed last (nothing at first)
    // in, the typed values out (nothing on cancel). It opens again while the
    // save refuses.
    using EditDialog = std::function<std::optional<EditForm>(const Json& record, const std::optional<EditForm>& typed)>;
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_edit_dialog(EditDialog dialog) { edit_dialog_ = std::move(dialog); }

    void refresh_gotovi_proizvodi();
    void refresh_dropdowns();
    void on_product_selected();
    void update_bom_options_for_selected_product(const QString& naziv);
    void prikazi_materijale_iz_bom();
    void filter_products_table();
    void clear_products_search();
    void refresh_zalihe_data();
    void refresh_materijali_stavke();
    void dodaj_gotov_proizvod();
    void obrisi_gotov_proizvod();
    void dodaj_izlaz_products();
    void izmeni_gotov_proizvod();
    // The analysis windows; each returns the window it opened (nothing when
    // no row is selected).
    QDialog* prikazi_fifo_analizu();
    QDialog* kalkulisi_troskove();

    vlx::ui::StatusLine& status_line() { return status_line_; }

private:
    // The steps of create_tab, top of the page to bottom.
    void build_form(QVBoxLayout* main);
    void build_product_row(QGroupBox* form, QVBoxLayout* fl);
    void build_bom_row(QGroupBox* form, QVBoxLayout* fl);
    void build_search(QVBoxLayout* main);
    void build_buttons(QVBoxLayout* main);
    void build_materials(QVBoxLayout* main);
    void build_output(QVBoxLayout* main);
    void build_table(QVBoxLayout* main);
    void first_fill(vlx::ui::Notebook* notebook);

    // The sets as the page shows them: after a failed read, what was read last.
    const Json& gotovi() const;
    const Json& cenovnik() const;
    const Json& boms() const;
    // Reads the stock again when it moved; a failed read is shown and gives
    // false, so no operation works over a set it could not read.
    bool stock_readable();
    // Whether a commit through the loaded sets stored its change; its
    // refusal or the store's failure is shown.
    bool stored(const core::Status& status);
    void draw_rows(bool ledger_quantities, const QString& search_term);
    struct SelectedRow {
        QString sifra, naziv, kolicina, key;
    };
    std::optional<SelectedRow> selected_row() const;

    vlx::ui::PageContext context_;
    // The sets the choice lists are built from.
    core::SetVersions choice_sets_{{core::DataSetId::gotovi_proizvodi, core::DataSetId::cenovnik, core::DataSetId::bom}};
    QWidget* page_ = nullptr;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    EditDialog edit_dialog_;
    Json materijali_stavke_ = Json::array();

    QComboBox* product_ = nullptr;
    QLineEdit* sifra_ = nullptr;
    QLineEdit* cena_ = nullptr;
    QComboBox* jedinica_ = nullptr;
    QComboBox* bom_ = nullptr;
    QLabel* bom_label_ = nullptr;
    QLineEdit* kolicina_ = nullptr;
    QLineEdit* opis_ = nullptr;
    QLabel* status_ = nullptr;
    vlx::ui::StatusLine status_line_;
    QLineEdit* search_ = nullptr;
    QComboBox* izlaz_proizvod_ = nullptr;
    QLineEdit* izlaz_kolicina_ = nullptr;
    QLineEdit* izlaz_datum_ = nullptr;
    QLineEdit* izlaz_napomena_ = nullptr;
    QTableView* materials_view_ = nullptr;
    QTableView* table_ = nullptr;
    RowsModel* materials_model_ = nullptr;
    RowsModel* table_model_ = nullptr;
};

// The real edit dialog.
std::optional<EditForm> run_finished_good_edit_dialog(QWidget* parent, const Json& record,
                                                      const std::optional<EditForm>& typed);

}  // namespace vlx::production
