// The bills-of-materials page: a form with material lines, the list with a
// search, the edit dialog and deletion. The logic is production/bom.h.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "core/json.h"
#include "core/result.h"
#include "production/bom.h"
#include "ui/page.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class RowsModel;
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::production {

using ui::RowsModel;

class BOMTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    explicit BOMTab(const vlx::ui::PageContext& context);
    ~BOMTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // The edit dialog: the record, the price list and what was typed last
    // (nothing at first) in, the typed values out (nothing on cancel). The
    // page saves; the dialog opens again while the save refuses.
    using EditDialog = std::function<std::optional<BomEdit>(const Json& record, const Json& cenovnik,
                                                            const std::optional<BomEdit>& typed)>;
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }
    void set_edit_dialog(EditDialog dialog) { edit_dialog_ = std::move(dialog); }

    void refresh_bom();
    void refresh_material_list();
    void refresh_product_list();
    void on_product_selected();
    void add_material();
    void remove_material();
    void save_bom();
    void izmeni_bom();
    void clear_form();
    void on_search_change();
    void on_bom_select();
    void delete_bom();
    void refresh_bom_list(const QString& search_term = {});

private:
    const Json& cenovnik() const;
    // The held list as the page shows it.
    Json boms() const;
    // Whether a save committed through the loaded sets was stored; a
    // refusal is shown in an error box.
    bool stored(const core::Status& status);
    // The steps of create_tab, top of the page to bottom.
    void build_form(QVBoxLayout* main);
    void build_product_row(QGroupBox* form, QVBoxLayout* form_layout);
    void build_material_row(QGroupBox* form, QVBoxLayout* form_layout);
    void build_product_refresh_row(QGroupBox* form, QVBoxLayout* form_layout);
    void build_buttons(QGroupBox* form, QVBoxLayout* form_layout);
    void build_lines_table(QVBoxLayout* main);
    void build_list_table(QVBoxLayout* main);
    void first_fill(vlx::ui::Notebook* notebook);
    void refresh_materials_tree();
    std::optional<std::size_t> selected_index() const;

    vlx::ui::PageContext context_;
    QWidget* page_ = nullptr;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    EditDialog edit_dialog_;

    Json lines_ = Json::array();
    std::optional<std::size_t> selected_bom_index_;
    std::string editing_bom_id_;

    QComboBox* product_ = nullptr;
    QLineEdit* sifra_ = nullptr;
    QLineEdit* version_ = nullptr;
    QLineEdit* qty_ = nullptr;
    QComboBox* material_ = nullptr;
    QLineEdit* qty_per_unit_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTableView* lines_view_ = nullptr;
    QTableView* list_view_ = nullptr;
    RowsModel* lines_model_ = nullptr;
    RowsModel* list_model_ = nullptr;
};

// The real edit dialog.
std::optional<BomEdit> run_bom_edit_dialog(QWidget* parent, const Json& record, const Json& cenovnik,
                                           const std::optional<BomEdit>& typed);

}  // namespace vlx::production
