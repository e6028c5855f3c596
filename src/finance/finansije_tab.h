// The finances page: income and expense forms with automatic VAT, the list
// of records with its menu and edit windows, search, export, legend and the
// multi-item dialogs. The page reads its forms, calls the finance logic and
// shows the refusal or saves, logs and refreshes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "finance/finance_records.h"
#include "ui/page.h"
#include "ui/first_show.h"
#include "ui/status_line.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
class RowsModel;
}

namespace vlx::finance {

class FinanceEditor;
struct Choices;
class MultiItemOpener;
using ui::RowsModel;

// One entry form's widgets.
struct EntryForm {
    Vrsta vrsta = Vrsta::prihod;
    QLineEdit* opis = nullptr;
    QLineEdit* sifra = nullptr;
    QComboBox* tip_proizvoda = nullptr;
    QComboBox* subjekt = nullptr;  // customer or supplier
    QLineEdit* datum = nullptr;
    QLineEdit* osnovica = nullptr;
    QLineEdit* pdv_procenat = nullptr;
    QLineEdit* pdv = nullptr;
    QLineEdit* ukupno = nullptr;
    QComboBox* racun = nullptr;
    QComboBox* kategorija = nullptr;  // expense only
    QLineEdit* valuta = nullptr;
    QComboBox* status = nullptr;  // item data: the stored status
    // The widgets the record's fields are typed into, by the fields' keys.
    std::vector<std::pair<std::string_view, QWidget*>> typed;
};

class FinansijeTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit FinansijeTab(const vlx::ui::PageContext& context);
    ~FinansijeTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    void refresh_finansije();
    void refresh_dropdowns();
    void dodaj_prihod() { dodaj(prihod_); }
    void dodaj_rashod() { dodaj(rashod_); }
    void obrisi_finansiju();
    void obrisi_prihod() { obrisi_finansiju(); }
    void obrisi_rashod() { obrisi_finansiju(); }
    void promeni_status(const std::string& transaction_id, const std::string& novi_status);
    void prikazi_finansijski_pregled();
    void izmeni_prihod() { izmeni(Vrsta::prihod); }
    void izmeni_rashod() { izmeni(Vrsta::rashod); }
    void on_double_click_finansije();
    // The menu for the selected row (nothing without one); not shown.
    QMenu* status_menu();
    void pretrazi_finansije();
    void prikazi_sve_finansije();
    void izvezi_finansije_excel();
    QWidget* dodaj_legend_proizvoda();
    void dodaj_vise_stavki_prihod() { vise_stavki(Vrsta::prihod); }
    void dodaj_vise_stavki_rashod() { vise_stavki(Vrsta::rashod); }
    void izracunaj_prihod_pdv();
    void izracunaj_rashod_pdv();
    void ocisti_polja_prihoda() { ocisti(prihod_); }
    void ocisti_polja_rashoda() { ocisti(rashod_); }
    vlx::ui::StatusLine& status_line() { return status_line_; }

    // Tests put their doubles here; the page does not own them.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_editor(FinanceEditor* editor) { editor_ = editor; }
    void set_multi_item_opener(MultiItemOpener* opener) { opener_ = opener; }

    // The finance records as the owner of the sets holds them.
    const Json& prihodi_rashodi_data() const;
    const EntryForm& prihod_form() const { return prihod_; }
    const EntryForm& rashod_form() const { return rashod_; }
    QLabel* status_label() const { return status_label_; }
    QLineEdit* search_entry() const { return search_; }
    QTableView* finansije_tree() const { return tree_; }
    RowsModel* model() const { return model_; }

private:
    void build_form(EntryForm& f, QWidget* parent);
    // The entry form's buttons, on grid row `row`.
    void build_form_buttons(bool prihod, QGroupBox* frame, QGridLayout* grid, int row);
    // The steps of create_tab under the two entry forms, top to bottom.
    void build_buttons(QWidget* content, QVBoxLayout* layout);
    void build_status(QWidget* content, QVBoxLayout* layout);
    void build_search_row(QWidget* content, QVBoxLayout* layout);
    void build_table(QWidget* content, QVBoxLayout* layout);
    void first_fill(vlx::ui::Notebook* notebook);
    // Fills VAT and total from base and rate; why not when it does not.
    std::optional<core::Failure> auto_vat(EntryForm& f);
    void dodaj(EntryForm& f);
    void izmeni(Vrsta vrsta);
    void vise_stavki(Vrsta vrsta);
    // Stores the dialog's items as one record: nothing once stored, else why not.
    std::optional<QString> zavrsi_vise_stavki(Vrsta vrsta, const Json& items);
    void ocisti(EntryForm& f);
    // The list drawn anew from these places of the records; `whole` when
    // they are every record, in order.
    void fill_rows(const std::vector<std::size_t>& places, bool whole = false);
    // Every record: rows of records only given new values or added since
    // the last whole draw are made again or added alone.
    void fill_all_rows();
    void fill_choices();
    std::optional<std::string> selected_id() const;
    const Json* record_by_id(const std::string& id) const;
    // The held set when it is a list, else an empty list.
    const Json& list_of(core::DataSetId id) const;
    // Shows why a commit stored nothing: the operation's own refusal in its
    // kind, the store's failure as an error; true when there was one.
    template <class Shown>
    bool shown_failure(const core::Committed<Shown>& committed);
    void ask_bank_page_refresh();
    Choices choices() const;

    vlx::ui::FirstShow first_show_;
    vlx::ui::PageContext context_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    std::unique_ptr<FinanceEditor> own_editor_;
    std::unique_ptr<MultiItemOpener> own_opener_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    FinanceEditor* editor_ = nullptr;
    MultiItemOpener* opener_ = nullptr;

    bool racunam_pdv_ = false;

    QWidget* page_ = nullptr;
    EntryForm prihod_, rashod_;
    QLabel* status_label_ = nullptr;
    vlx::ui::StatusLine status_line_;
    QLineEdit* search_ = nullptr;
    QTableView* tree_ = nullptr;
    RowsModel* model_ = nullptr;
    std::shared_ptr<core::ShownPlaces> shown_;  // what the list shows
    // The sets the forms' choices were filled from, as they were then.
    core::SetVersions customer_choices_from_{{core::DataSetId::kupci}};
    core::SetVersions account_choices_from_{{core::DataSetId::bankovni_racuni}};
};

}  // namespace vlx::finance
