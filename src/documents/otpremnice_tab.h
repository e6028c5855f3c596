// The delivery-notes page: a note composed line by line with the stock of
// each product shown, created (drawing every line whole), edited, deleted
// (returning its lines), printed as PDF into "PDF_izvestaji", and the folder
// opened in the desktop's file browser. The rules live in otpremnice.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "documents/otpremnice.h"
#include "documents/ui/json_rows_model.h"
#include "documents/ui/line_entry.h"
#include "ui/page.h"
#include "ui/first_show.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace vlx::ui {
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::documents {

class OtpremniceTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    enum ListColumn { list_broj = 0, list_kupac, list_datum, list_total_stavki, list_columns };
    enum LineColumn { line_sifra = 0, line_proizvod, line_kolicina, line_jedinica, line_cena, line_columns };

    explicit OtpremniceTab(const vlx::ui::PageContext& context);
    ~OtpremniceTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // Redraws the list of notes, reloads the copies, proposes a number.
    void refresh_otpremnice();
    // Reloads price list, finished goods, stock and customers, and the choices.
    void refresh_kupci_proizvodi();
    void prikazi_zalihe_products();
    void dodaj_stavku_otpremnice();
    void refresh_otpremnica_stavke();
    void obrisi_stavku();
    void kreiraj_otpremnicu();
    void obrisi_otpremnicu();
    void stampaj_otpremnicu();
    void otvori_pdf_folder();
    void izmeni_otpremnicu();

    // Seams for tests: scripted dialogs (not owned), the edit dialog, the
    // folder opener.
    using EditNote = std::function<std::optional<NoteForm>(QWidget* parent, const Json& note)>;
    using OpenFolder = std::function<bool(const QString& path)>;
    using PickLot = std::function<std::optional<Json>(QWidget* parent, const Availability& availability)>;
    void set_pick_lot(PickLot pick) { pick_lot_ = std::move(pick); }
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_edit_dialog(EditNote edit) { edit_ = std::move(edit); }
    void set_open_folder(OpenFolder open) { open_folder_ = std::move(open); }

    const Json& otpremnice_data() const;
    const Json& gotovi_proizvodi_data() const { return gotovi_.get(); }
    const Json& zalihe_data() const { return zalihe_.get(); }
    const Json& stavke() const { return lines_.lines(); }
    QComboBox* kupac_combo() const { return kupac_; }
    QLineEdit* datum_entry() const { return datum_; }
    QLineEdit* broj_entry() const { return broj_; }
    QComboBox* proizvod_combo() const { return lines_.proizvod(); }
    QLineEdit* sifra_entry() const { return lines_.sifra(); }
    QLineEdit* kolicina_entry() const { return lines_.kolicina(); }
    QLineEdit* jedinica_entry() const { return lines_.jedinica(); }
    QLineEdit* cena_entry() const { return lines_.cena(); }
    QLabel* status_label() const { return status_.label(); }
    QTableView* otpremnice_tree() const { return lista_; }
    QTableView* stavke_tree() const { return lines_.view(); }
    JsonRowsModel* otpremnice_model() const { return lista_model_; }
    JsonRowsModel* stavke_model() const { return lines_.model(); }

private:
    std::string selected_broj() const;
    void show_status(const QString& text, int clear_after_ms);

    vlx::ui::PageContext context_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_;
    EditNote edit_;
    OpenFolder open_folder_;
    PickLot pick_lot_;

    // What the form and its choices show (a set whose read failed keeps what
    // was shown); the operations read the owner's sets, never these.
    vlx::ui::FirstShow first_show_;
    core::HeldCopy gotovi_{core::DataSetId::gotovi_proizvodi};
    core::HeldCopy zalihe_{core::DataSetId::zalihe};
    core::HeldCopy cenovnik_{core::DataSetId::cenovnik};
    core::HeldCopy kupci_{core::DataSetId::kupci};
    NoteNumbers note_numbers_;  // the next free number over the held notes
    bool choices_filled_ = false;
    LineEntry lines_;  // the lines of the note being composed
    TimedStatus status_;

    vlx::ui::Notebook* notebook_ = nullptr;
    QWidget* page_ = nullptr;
    QComboBox* kupac_ = nullptr;
    QLineEdit* datum_ = nullptr;
    QLineEdit* broj_ = nullptr;
    QTableView* lista_ = nullptr;
    JsonRowsModel* lista_model_ = nullptr;
};

}  // namespace vlx::documents
