// The pro-forma invoices page: an invoice composed line by line, created,
// deleted, searched, printed as PDF into "PDF_izvestaji", and the folder
// opened in the desktop's file browser. The rules live in fakture.h; the
// pieces shared with the delivery-notes page in ui/document_page.h.
//
// The list is read from the store whenever it is drawn (every refresh and
// the page becoming visible), and every change is committed only on the list
// as stored at that moment, so a restore behind the page is never
// overwritten. A refusal or failed save is shown as an error and the list is
// drawn again from the store.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "documents/fakture.h"
#include "documents/ui/document_page.h"

namespace vlx::documents {

class FaktureTab : public DocumentPage {
    Q_OBJECT
public:
    explicit FaktureTab(const vlx::ui::PageContext& context);
    ~FaktureTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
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

    // Seam for tests: the edit dialog.
    using EditInvoice = std::function<std::optional<InvoiceForm>(QWidget* parent, const Json& faktura)>;
    void set_edit_dialog(EditInvoice edit) { edit_ = std::move(edit); }

    const Json& fakture_data() const;
    QLineEdit* search_entry() const { return search_; }
    QTableView* fakture_tree() const { return lista_; }
    JsonRowsModel* fakture_model() const { return lista_model_; }

protected:
    void show_warning(const QString& text) override;

private:
    void show_status(const QString& text, const QString& color, int clear_after_ms);
    // Commits the invoice operation on the list as stored now; a refusal or
    // failure is shown and the list drawn as stored. What was stored, or none.
    template <class Form>
    std::optional<DocumentShown> stored(DocumentOutcome (*operation)(const Form&, const core::Held&,
                                                                     const core::Context&),
                                        const Form& form);

    EditInvoice edit_;
    core::HeldCopy fakture_{core::DataSetId::fakture};
    QLineEdit* search_ = nullptr;
};

}  // namespace vlx::documents
