// The material-stock page: one page of 1000 stock entries at a time, a form
// for receipts, issues, corrections and deletions, the material choice of the
// price list with a lookup by product code, and a search over the whole map.
// Its refresh books each shown entry's ledger quantity and saves the map
// through the owner of the data sets, once, and only when something changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/json.h"

#include "stock/stock_movements.h"
#include "stock/ui/zalihe_edit_dialog.h"
#include "ui/first_show.h"
#include "ui/page.h"
#include "ui/status_line.h"

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::stock {

class FifoReportDialog;
class ZaliheModel;

class ZaliheTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    // Converts name keys of the held stock map to product codes and saves
    // the result through the owner when it differs; builds no widgets.
    explicit ZaliheTab(const vlx::ui::PageContext& context);
    ~ZaliheTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // Draws the current page from the held map, booking the ledger quantities
    // of its entries (and names missing there) and saving once when needed.
    void refresh_zalihe();
    void prev_page();
    void next_page();
    void populate_material_dropdown();
    void update_material_dropdown() { populate_material_dropdown(); }
    void on_material_selected(int index);
    void auto_fill_product_info();
    void filter_materials_table();
    void clear_materials_search();

    void dodaj_ulaz_zalihe();
    void dodaj_izlaz_zalihe();
    void izmeni_transakciju();
    void obrisi_materijal_iz_zaliha();
    void ocisti_polja();

    // The FIFO report window for the selected row's code and name (a new
    // window each time); a warning when no row is selected, a note when the
    // log holds nothing about the material.
    void show_advanced_fifo_report();
    // The stored log, oldest first, read through the window's owner row by
    // row; empty when it cannot be read.
    Json load_logovi();
    void export_fifo_to_excel(const QString& materijal, const std::vector<Json>& materijal_logovi);
    void copy_fifo_to_clipboard(const QString& materijal, const std::vector<Json>& materijal_logovi);
    // Closes the window and builds the report again for the same product.
    void refresh_fifo_report(FifoReportDialog* report_window, const QString& materijal,
                             const QString& sifra_proizvoda);
    // The last report window opened, while it is open.
    FifoReportDialog* fifo_window() const;

    // Puts text on the system clipboard; false when no clipboard can be reached.
    using ClipboardSink = std::function<bool(const QString& text)>;

    vlx::ui::StatusLine& status_line() { return status_line_; }

    // Seams for tests; the page owns neither.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_correction_editor(CorrectionEditor editor) { correction_editor_ = std::move(editor); }
    void set_clipboard(ClipboardSink sink) { clipboard_ = std::move(sink); }

    std::size_t current_page() const { return current_page_; }
    std::size_t total_items() const { return total_items_; }
    QComboBox* material_combo() const { return materijal_; }
    QLineEdit* code_field() const { return sifra_; }
    QLineEdit* quantity_field() const { return kolicina_; }
    QLineEdit* date_field() const { return datum_; }
    QLineEdit* note_field() const { return napomena_; }
    QLineEdit* search_field() const { return search_; }
    QLabel* status_label() const { return status_; }
    QLabel* page_label() const { return page_label_; }
    QLabel* items_label() const { return items_label_; }
    QTableView* table() const { return table_; }
    ZaliheModel* model() const { return model_; }

private:
    using MovementOperation = core::Result<MovementOutcome> (*)(const MovementForm&, const core::Held&,
                                                                const core::Context&);
    // A receipt or an issue through the form: refusals and a failed save
    // shown, nothing cleared; on success the page refreshes and
    // `clear_form` runs before the success message.
    void post_movement(MovementOperation operation, const std::function<void()>& clear_form);
    MovementForm read_form() const;
    void show_failure(const core::Failure& failure);
    // The selected table row; nothing when none is selected.
    std::optional<int> selected_row() const;
    // The entry key of a table row: the model's Qt::UserRole.
    std::string selected_key(int row) const;
    // The steps of create_tab, top of the page to bottom.
    void build_form(QVBoxLayout* main);
    void build_material_row(QGroupBox* form, QVBoxLayout* form_layout);
    void build_field_row(QGroupBox* form, QHBoxLayout* layout, int row);
    QLineEdit* typed_field(std::string MovementForm::*member) const;
    void build_search_row(QGroupBox* form, QVBoxLayout* form_layout);
    void build_amount_row(QGroupBox* form, QVBoxLayout* form_layout);
    void build_buttons(QGroupBox* form, QVBoxLayout* form_layout);
    void build_status(QGroupBox* form, QVBoxLayout* form_layout);
    void build_table(QVBoxLayout* main);
    void build_paging(QVBoxLayout* main);
    void first_fill(vlx::ui::Notebook* notebook);
    void update_paging_labels();
    void build_fifo_report(const QString& sifra_proizvoda, const QString& materijal);

    vlx::ui::PageContext context_;
    vlx::ui::FirstShow first_show_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    CorrectionEditor correction_editor_;
    ClipboardSink clipboard_;
    QPointer<FifoReportDialog> fifo_window_;
    std::size_t unmapped_ = 0;  // entries left under "UNMAPPED" by the key conversion
    // Keys stock stored by material name by product code instead, and warns
    // of entries that found none.
    void migrate_keys();

    // What the table and the material choices were last drawn from: a
    // refresh that finds the same page of the same sets draws nothing again.
    struct Drawn {
        std::size_t page = 0;
        std::uint64_t zalihe = 0, cenovnik = 0;
        bool read_ok = true;
        bool operator==(const Drawn&) const = default;
    };
    std::optional<Drawn> drawn_;
    std::optional<std::uint64_t> choices_of_;  // the price list's version the choices were made from

    std::size_t current_page_ = 1;
    std::size_t total_items_ = 0;
    std::size_t total_pages_ = 1;
    std::vector<std::string> choices_;

    QWidget* page_ = nullptr;
    QComboBox* materijal_ = nullptr;
    // The typed fields of the movement form, each with the member it fills.
    std::vector<std::pair<std::string MovementForm::*, QLineEdit*>> typed_;
    QLineEdit* sifra_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* kolicina_ = nullptr;
    QLineEdit* datum_ = nullptr;
    QLineEdit* napomena_ = nullptr;
    QLabel* status_ = nullptr;
    vlx::ui::StatusLine status_line_;
    QTableView* table_ = nullptr;
    ZaliheModel* model_ = nullptr;
    QLabel* page_label_ = nullptr;
    QLabel* items_label_ = nullptr;
};

}  // namespace vlx::stock
