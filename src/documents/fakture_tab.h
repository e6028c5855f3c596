// The pro-forma invoices page: an invoice composed line by line, created,
// deleted, searched, printed as PDF into "PDF_izvestaji", and the folder
// opened in the desktop's file browser. The rules live in fakture.h.
//
// The list is read from the store whenever it is drawn (every refresh and
// the page becoming visible), and every change is committed only on the list
// as stored at that moment, so a restore behind the page is never
// overwritten. A refusal or failed save is shown as an error and the list is
// drawn again from the store.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "documents/fakture.h"
#include "documents/ui/json_rows_model.h"
#include "documents/ui/line_entry.h"
#include "ui/page.h"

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

class FaktureTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit FaktureTab(const vlx::ui::PageContext& context);
    ~FaktureTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // Reads the stored list and redraws it (filtered by a non-empty term),
    // then the choices, and proposes a number when the field is empty.
    void refresh_fakture(const std::string& search_term = {});
    void refresh_kupci_proizvodi();
    void on_product_selected();
    void dodaj_stavku_fakture();
    void refresh_faktura_stavke();
    void obrisi_stavku_fakture();
    void kreiraj_fakturu();
    void obrisi_fakturu();
    void stampaj_fakturu();
    void otvori_pdf_folder();
    // The edit dialog of the selected invoice, saved on the list as stored now.
    void izmeni_fakturu();

    // Seams for tests: scripted dialogs (not owned), the edit dialog, the
    // folder opener.
    using EditInvoice = std::function<std::optional<InvoiceForm>(QWidget* parent, const Json& faktura)>;
    using OpenFolder = std::function<bool(const QString& path)>;
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_edit_dialog(EditInvoice edit) { edit_ = std::move(edit); }
    void set_open_folder(OpenFolder open) { open_folder_ = std::move(open); }

    const Json& fakture_data() const;
    const Json& stavke() const { return lines_.lines(); }
    QComboBox* kupac_combo() const { return kupac_; }
    QLineEdit* datum_entry() const { return datum_; }
    QLineEdit* broj_entry() const { return broj_; }
    QLineEdit* search_entry() const { return search_; }
    QComboBox* proizvod_combo() const { return lines_.proizvod(); }
    QLineEdit* sifra_entry() const { return lines_.sifra(); }
    QLineEdit* kolicina_entry() const { return lines_.kolicina(); }
    QLineEdit* jedinica_entry() const { return lines_.jedinica(); }
    QLineEdit* cena_entry() const { return lines_.cena(); }
    QLabel* status_label() const { return status_.label(); }
    QTableView* fakture_tree() const { return lista_; }
    QTableView* stavke_tree() const { return lines_.view(); }
    JsonRowsModel* fakture_model() const { return lista_model_; }

private:
    std::string selected_broj() const;
    void show_status(const QString& text, const QString& color, int clear_after_ms);
    // Shows a refusal or failure and draws the list as stored; true when done.
    bool stored(const core::Status& ran);

    vlx::ui::PageContext context_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_;
    EditInvoice edit_;
    OpenFolder open_folder_;

    core::HeldCopy fakture_{core::DataSetId::fakture};
    core::HeldCopy gotovi_{core::DataSetId::gotovi_proizvodi};
    core::HeldCopy cenovnik_{core::DataSetId::cenovnik};
    core::HeldCopy kupci_{core::DataSetId::kupci};
    bool choices_filled_ = false;
    LineEntry lines_;  // the lines of the invoice being composed
    TimedStatus status_;

    QWidget* page_ = nullptr;
    QComboBox* kupac_ = nullptr;
    QLineEdit* datum_ = nullptr;
    QLineEdit* broj_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* lista_ = nullptr;
    JsonRowsModel* lista_model_ = nullptr;
};

}  // namespace vlx::documents
