// The bank-accounts page: accounts, deposits, withdrawals and their
// transactions. The page reads the form, calls the account logic, and shows
// the refusal or saves, logs and refreshes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "finance/finance_fields.h"
#include "ui/page.h"
#include "ui/status_line.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
class RowsModel;
}

namespace vlx::finance {

using ui::RowsModel;

class BankovniRacunTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit BankovniRacunTab(const vlx::ui::PageContext& context);
    ~BankovniRacunTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    void refresh_bankovni_racun();
    void refresh_bankovni_racuni() { refresh_bankovni_racun(); }
    void dodaj_bankovni_racun();
    void obrisi_bankovni_racun();
    void dodaj_novac_racunu();
    // Opens the transactions window of the selected account; returns it
    // (nothing when refused), so tests can read it.
    QWidget* prikazi_transakcije_racuna();
    std::pair<bool, double> proveri_dostupnost_sredstava(const std::string& broj_racuna, double potrebni_iznos) const;
    vlx::ui::StatusLine& status_line() { return status_line_; }

    // Tests put scripted dialogs here; the page does not own them.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }

    // The accounts as the owner of the sets holds them.
    const Json& bankovni_racuni() const;
    QComboBox* racun_combo() const { return racun_combo_; }
    // The form's entry of the account field of the key (none for a field
    // the page asks for on its own).
    QLineEdit* entry(std::string_view key) const;
    QLineEdit* banka_entry() const { return entry(polja::banka); }
    QLineEdit* stanje_entry() const { return entry(polja::stanje); }
    QLineEdit* valuta_entry() const { return entry(polja::valuta); }
    QLineEdit* naziv_entry() const { return entry(polja::naziv); }
    QCheckBox* negativno_check() const { return negativno_; }
    QLabel* status_label() const { return status_label_; }
    QTableView* racuni_tree() const { return racuni_tree_; }
    RowsModel* model() const { return model_; }

private:
    // The steps of create_tab, top of the page to bottom.
    void build_form(QVBoxLayout* layout);
    void build_account_choice(QGroupBox* frame, QGridLayout* grid);
    void build_fields(QGroupBox* frame, QGridLayout* grid);
    void build_buttons(QGroupBox* frame, QGridLayout* grid);
    void build_status(QGroupBox* frame, QGridLayout* grid);
    void build_table(QVBoxLayout* layout);
    // The selected number and its place in the held accounts; warns or
    // refuses itself when there is none.
    std::optional<std::pair<std::string, std::size_t>> izabrani_racun(const char* warning_key);
    // Stores the operation of the form through the owner (computed on the
    // accounts as stored when it commits); shows the operation's refusal or
    // the store's failure as an error, true when stored.
    template <class Form, class Op>
    bool sacuvaj(Op&& operation, const Form& form);

    vlx::ui::PageContext context_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;

    QWidget* page_ = nullptr;
    QComboBox* racun_combo_ = nullptr;
    // The entries of the account's typed fields, by field key.
    std::vector<std::pair<std::string_view, QLineEdit*>> entries_;
    QCheckBox* negativno_ = nullptr;
    QLabel* status_label_ = nullptr;
    vlx::ui::StatusLine status_line_;
    QTableView* racuni_tree_ = nullptr;
    RowsModel* model_ = nullptr;
};

}  // namespace vlx::finance
