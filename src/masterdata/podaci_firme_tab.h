// The company-data page: the company record (name, address, numbers,
// contacts, currency, language) and the colour theme of the program, which
// lives in the configuration file. What a save or a reset does to the record
// is in podaci_firme.h; the page reads the form and shows the outcome.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "core/json.h"
#include "masterdata/podaci_firme.h"
#include "ui/page.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::masterdata {

// Owned by the main window; its page widget belongs to the notebook.
class PodaciFirmeTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    // Takes the record from the loaded sets, storing the default record when
    // the store holds none, so a first start leaves one before any other
    // page is built.
    explicit PodaciFirmeTab(const vlx::ui::PageContext& context);
    ~PodaciFirmeTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override {
        return {{"refresh_tab", [this] { refresh_tab(); }}};
    }

    // Takes the record as held again and shows it; the theme choice stays.
    void refresh_tab();
    void sacuvaj_podatke();
    void resetuj_podatke();
    void primeni_temu();
    // The record as the page shows it: the one held, the default while
    // none is held or it could not be read.
    Json get_podaci_firme() const;

    // Tests put scripted dialogs here; the page does not own them.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }

    // The entry of a field of COMPANY_FIELDS; nothing for any other field.
    QLineEdit* entry(std::string_view field) const;
    QComboBox* valuta_combo() const { return valuta_combo_; }
    QComboBox* jezik_combo() const { return jezik_combo_; }
    QComboBox* tema_combo() const { return tema_combo_; }

private:
    // The steps of create_tab, top of the grid to bottom; `row` is the next
    // free grid row.
    void build_heading(QWidget* frame, QGridLayout* grid);
    void build_entries(QWidget* frame, QGridLayout* grid, int& row);
    void build_separator(QWidget* frame, QGridLayout* grid, int& row);
    void build_choices(QWidget* frame, QGridLayout* grid, int& row);
    void build_buttons(QWidget* frame, QGridLayout* grid, int& row);
    void build_info(QWidget* frame, QGridLayout* grid, int& row);
    CompanyForm read_form() const;
    void fill_form(const Json& record);

    vlx::ui::PageContext context_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;

    QWidget* page_ = nullptr;
    std::vector<std::pair<std::string_view, QLineEdit*>> entries_;
    QComboBox* valuta_combo_ = nullptr;
    QComboBox* jezik_combo_ = nullptr;
    QComboBox* tema_combo_ = nullptr;
};

}  // namespace vlx::masterdata
