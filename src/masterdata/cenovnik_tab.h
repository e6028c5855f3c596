// The price-list page: products with their codes, names, prices, units and
// types; add, find, edit and delete them, three tools for the codes, and the
// workbook import, workbook export and PDF report. What each action decides
// is in cenovnik.h and cenovnik_excel.h; the page reads the form, runs the
// operation through the loaded sets (the list and its log entry stored
// together) and shows the outcome in its status line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QLabel>

#include "core/loaded_sets.h"
#include "core/progress.h"
#include "masterdata/cenovnik.h"
#include "masterdata/messages.h"
#include "ui/export_with_progress.h"
#include "ui/page.h"
#include "ui/first_show.h"
#include "ui/status_line.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::masterdata {

class CenovnikFilter;
class CenovnikModel;
class MaterialEditor;

// Owned by the main window; its page widget belongs to the notebook.
class CenovnikTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit CenovnikTab(const vlx::ui::PageContext& context);
    ~CenovnikTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override {
        return {{"refresh_cenovnik", [this] { refresh_cenovnik(); }}};
    }

    // Redraws every item of the price list as held; the search is not
    // applied again.
    void refresh_cenovnik();
    void dodaj_materijal();
    void izmeni_materijal();
    void obrisi_materijal();
    void azuriraj_sifre_proizvoda();
    void ocisti_duplikate();
    void formatiraj_sifre();
    void generate_product_code_auto();
    void filter_table();
    void clear_search();
    // The import/export block: rows of a workbook added to the list, the list
    // written to a workbook, the list printed as a PDF report.
    void ucitaj_cenovnik_excel();
    void sacuvaj_cenovnik_excel();
    void kreiraj_cenovnik_pdf();
    // The status line: notices in green, confirmations in blue, cleared
    // after their delay (whatever stands there then).
    vlx::ui::StatusLine& status_line() { return status_line_; }

    // Tests put scripted dialogs here; the page does not own them.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_editor(MaterialEditor* editor) { editor_ = editor; }

    CenovnikModel* model() const { return model_; }
    CenovnikFilter* filter() const { return filter_; }
    QTableView* table() const { return table_; }
    QLabel* status_label() const { return status_label_; }
    QLineEdit* naziv_entry() const { return naziv_entry_; }
    QLineEdit* sifra_entry() const { return sifra_entry_; }
    QLineEdit* cena_entry() const { return cena_entry_; }
    QLineEdit* search_entry() const { return search_entry_; }
    QComboBox* jedinica_combo() const { return jedinica_combo_; }
    QComboBox* tip_combo() const { return tip_combo_; }

private:
    // The steps of create_tab, top of the page to bottom.
    void build_form(QWidget* content, QVBoxLayout* column);
    void build_status(QGroupBox* form, QVBoxLayout* rows);
    void build_name_row(QGroupBox* form, QVBoxLayout* rows);
    void build_search_row(QGroupBox* form, QVBoxLayout* rows);
    void build_price_row(QGroupBox* form, QVBoxLayout* rows);
    void build_type_row(QGroupBox* form, QVBoxLayout* rows);
    void build_buttons(QGroupBox* form, QVBoxLayout* rows);
    void build_table(QWidget* content, QVBoxLayout* column);
    void build_file_buttons(QWidget* content, QVBoxLayout* column);
    void first_fill(vlx::ui::Notebook* notebook);
    void run_tool(CodeTool tool);
    // The first selected row as shown; nothing without a selection.
    std::optional<MaterialRow> selected_row() const;
    // Stores an operation over its form through the loaded sets, the
    // finished goods read again first when they moved.
    template <class Operation, class Form>
    auto store(const Operation& operation, const Form& form) {
        // The next code keeps clear of finished goods stored meanwhile.
        context_.fresh({core::DataSetId::gotovi_proizvodi});
        return core::commit(*context_.sets, operation, form);
    }
    // An operation's or the store's refusal, in the colour of an error.
    void show_refusal(const core::Failure& failure);
    // An export of the list under a progress dialog titled `title`, told on
    // the status line: a cancel leaves no file and says nothing; a failure
    // shows `failed` with the reason.
    vlx::ui::Export exporting(const QString& title, const QString& failed,
                              std::function<QString(const QString& path)> done);
    // The save dialog; `extension` is added to a path not ending with it.
    static vlx::ui::SaveChoice save_choice(const QString& title, const QString& filter, const char* extension);
    void clear_form();
    // The list as the page shows it: after a failed read, what was read last.
    const Json& cenovnik_data() const;

    vlx::ui::PageContext context_;
    vlx::ui::FirstShow first_show_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    std::unique_ptr<MaterialEditor> own_editor_;
    MaterialEditor* editor_ = nullptr;

    QWidget* page_ = nullptr;
    QPointer<QLabel> status_label_;
    vlx::ui::StatusLine status_line_{{.info = "green", .warning = "orange", .success = "blue"}};
    QLineEdit* naziv_entry_ = nullptr;
    QLineEdit* sifra_entry_ = nullptr;
    QLineEdit* search_entry_ = nullptr;
    QLineEdit* cena_entry_ = nullptr;
    QComboBox* jedinica_combo_ = nullptr;
    QComboBox* tip_combo_ = nullptr;
    QTableView* table_ = nullptr;
    CenovnikModel* model_ = nullptr;
    CenovnikFilter* filter_ = nullptr;
};

}  // namespace vlx::masterdata
