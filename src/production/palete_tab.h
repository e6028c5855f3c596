// The pallets page: a pallet of one product for one subject, tested against
// what is on hand and recorded under the next free number; the list, its
// edit dialog and deletion, the pallet label as a PDF in "PDF_izvestaji",
// and the working directory opened in the desktop's file browser. The rules
// live in palete.h; a pallet moves no stock.
//
// Every change is made on the pallet list as stored at that moment. A
// refusal or a failed save is shown as an error (no success box, no log
// entry) and the list is drawn again from the store.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

#include "core/loaded_sets.h"
#include "core/json.h"
#include "core/result.h"
#include "production/palete.h"
#include "production/palete_dialog.h"
#include "ui/first_show.h"
#include "ui/page.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::production {

class PaleteModel;

class PaleteTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit PaleteTab(const vlx::ui::PageContext& context);
    ~PaleteTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // Redraws the list from the loaded pallets, then the choices; proposes a
    // number when the field is empty.
    void refresh_palete();
    // Refills the subject and product choices from the loaded sets.
    void refresh_dropdowns();
    void prikazi_zalihe_products();
    void dodaj_paletu();
    void obrisi_paletu();
    void stampaj_paletu_pdf();
    void otvori_pdf_folder();
    void izmeni_paletu();

    // The label is printed below this area (documents), so the main window
    // hands the printer in: (pallet, the held company record, folder,
    // currency, time stamp) -> the path written, or the refusal.
    using PrintLabel =
            std::function<core::Result<std::string>(const Json& paleta, const Json& company, const std::string& folder,
                                                    std::string_view currency, std::string_view stamp)>;
    void set_label_printer(PrintLabel print) { print_label_ = std::move(print); }

    // Seams for tests: scripted dialogs (not owned), the lot picker, the edit
    // dialog, the folder opener.
    using PickLot = std::function<std::optional<Json>(QWidget* parent, const PalletAvailability& availability,
                                                      const std::string& unit)>;
    using EditPallet =
            std::function<std::optional<PalletEdit>(QWidget* parent, const Json& paleta, const CheckPalletEdit& check)>;
    using OpenFolder = std::function<bool(const QString& path)>;
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_pick_lot(PickLot pick) { pick_lot_ = std::move(pick); }
    void set_edit_dialog(EditPallet edit) { edit_ = std::move(edit); }
    void set_open_folder(OpenFolder open) { open_folder_ = std::move(open); }

    QLineEdit* broj_entry() const { return broj_; }
    QComboBox* subjekt_combo() const { return subjekt_; }
    QComboBox* proizvod_combo() const { return proizvod_; }
    QLineEdit* sifra_entry() const { return sifra_; }
    QLineEdit* kolicina_entry() const { return kolicina_; }
    QLineEdit* datum_entry() const { return datum_; }
    QLineEdit* napomena_entry() const { return napomena_; }
    QLabel* availability_label() const { return dostupnost_; }
    QTableView* palete_tree() const { return lista_; }
    PaleteModel* palete_model() const { return model_; }

private:
    // The steps of create_tab, top of the page to bottom.
    void build_form(QVBoxLayout* main);
    void build_fields(QGroupBox* group);
    void place_fields(QGroupBox* group, QGridLayout* grid);
    void build_buttons(QGroupBox* group, QGridLayout* grid);
    void build_table(QVBoxLayout* main);
    const Json& palete() const;
    std::string selected_broj() const;
    const Json* find_pallet(const std::string& broj) const;
    // The number of the selected row; without one, `none_selected` is
    // shown as a warning and nothing is given.
    std::optional<std::string> chosen_broj(const QString& none_selected);
    // The held pallet of the selected row; without a row or a pallet the
    // warning or error is shown and nothing is given.
    const Json* chosen_pallet(const QString& none_selected);
    // The pallets as stored now: read again only when they moved, before an
    // operation computes over them.
    void read_pallets();
    // Whether a commit stored its change; a refusal or a failed save is
    // shown and the list drawn again from the store.
    bool stored(const core::Status& status);
    void show_lot_choice(const PalletAvailability& availability, const std::string& picker_unit);

    vlx::ui::PageContext context_;
    vlx::ui::FirstShow first_show_;
    // The sets the choice lists are built from.
    core::SetVersions choice_sets_{{core::DataSetId::kupci, core::DataSetId::zalihe, core::DataSetId::gotovi_proizvodi,
                                  core::DataSetId::cenovnik}};
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_;
    PrintLabel print_label_;
    PickLot pick_lot_;
    EditPallet edit_;
    OpenFolder open_folder_;

    QWidget* page_ = nullptr;
    QLineEdit* broj_ = nullptr;
    QComboBox* subjekt_ = nullptr;
    QComboBox* proizvod_ = nullptr;
    QLineEdit* sifra_ = nullptr;
    QLineEdit* kolicina_ = nullptr;
    QLabel* dostupnost_ = nullptr;
    QLineEdit* datum_ = nullptr;
    QLineEdit* napomena_ = nullptr;
    QTableView* lista_ = nullptr;
    PaleteModel* model_ = nullptr;
};

}  // namespace vlx::production
