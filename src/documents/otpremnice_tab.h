// The delivery-notes page: a note composed line by line with the stock of
// each product shown, created (drawing every line whole), edited, deleted
// (returning its lines), printed as PDF into "PDF_izvestaji", and the folder
// opened in the desktop's file browser. The rules live in otpremnice.h; the
// pieces shared with the invoices page in ui/document_page.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "documents/note_availability.h"
#include "documents/otpremnice.h"
#include "documents/ui/document_page.h"
#include "ui/first_show.h"

namespace vlx::ui {
class Notebook;
}

namespace vlx::documents {

class OtpremniceTab : public DocumentPage {
    Q_OBJECT
public:
    enum ListColumn { list_broj = 0, list_kupac, list_datum, list_total_stavki, list_columns };
    enum LineColumn { line_sifra = 0, line_proizvod, line_kolicina, line_jedinica, line_cena, line_columns };

    explicit OtpremniceTab(const vlx::ui::PageContext& context);
    ~OtpremniceTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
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

    // Seams for tests: the edit dialog, the lot picker.
    using EditNote = std::function<std::optional<NoteForm>(QWidget* parent, const Json& note)>;
    using PickLot = std::function<std::optional<Json>(QWidget* parent, const Availability& availability)>;
    void set_pick_lot(PickLot pick) { pick_lot_ = std::move(pick); }
    void set_edit_dialog(EditNote edit) { edit_ = std::move(edit); }

    const Json& otpremnice_data() const;
    const Json& gotovi_proizvodi_data() const { return gotovi_.get(); }
    const Json& zalihe_data() const { return zalihe_.get(); }
    QTableView* otpremnice_tree() const { return lista_; }
    JsonRowsModel* otpremnice_model() const { return lista_model_; }

private:
    // The list, the choices and the next number drawn from the held sets as
    // they stand, nothing read.
    void draw_otpremnice();
    void show_status(const QString& text, int clear_after_ms);

    EditNote edit_;
    PickLot pick_lot_;

    vlx::ui::FirstShow first_show_;
    core::HeldCopy zalihe_{core::DataSetId::zalihe};  // for the availability the form shows
    NoteNumbers note_numbers_;  // the next free number over the held notes
    vlx::ui::Notebook* notebook_ = nullptr;
};

}  // namespace vlx::documents
