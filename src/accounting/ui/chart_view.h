// The chart-of-accounts sub-tab: the account form, the overview with its
// search and deletion, and the exchange tab.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "accounting/chart_rules.h"
#include "core/loaded_sets.h"
#include "ui/row_changes.h"

class QComboBox;
class QLineEdit;
class QModelIndex;
class QTabWidget;
class QTableView;
class QVBoxLayout;

namespace vlx::accounting {

class AccountingTab;
class ImportExportView;

// The overview's rows; Qt::UserRole gives the account's key.
class ChartModel : public ui::FollowingRowsModel {
public:
    enum Column { broj, naziv, klasa, tip_izvestaja, podklasa, medjunarodni_naziv, standard, status, datum_kreiranja,
                  column_count };
    explicit ChartModel(QObject* parent = nullptr) : FollowingRowsModel(parent) {}

    // The rows that differ from those shown change, come or go as such;
    // rows of other accounts in their places are a new list.
    void set_rows(std::vector<std::pair<std::string, OverviewRow>> rows);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::pair<std::string, OverviewRow>> rows_;
};

class ChartView : public QWidget {
public:
    ChartView(AccountingTab& tab, QWidget* parent);

    void on_klasa_change();
    void on_tip_izvestaja_change();
    void dodaj_konto();
    void izmeni_konto();
    void edit_konto(const QModelIndex& index);
    void obrisi_konto();
    void clear_kontni_form();
    void refresh_kontni_okvir();
    void search_kontni();
    void reset_kontni_search();
    void refresh_class_dropdown();
    void refresh_subclass_dropdown();

    // The form's fields, in form order, and the overview.
    QLineEdit* broj() const { return broj_; }
    QLineEdit* naziv() const { return naziv_; }
    QComboBox* klasa() const { return klasa_; }
    QComboBox* tip_izvestaja() const { return tip_; }
    QComboBox* podklasa() const { return podklasa_; }
    QLineEdit* medjunarodni_naziv() const { return medjunarodni_; }
    QComboBox* standard() const { return standard_; }
    QComboBox* status() const { return status_; }
    QTabWidget* inner() const { return inner_; }
    QTableView* overview() const { return overview_; }
    ChartModel* model() const { return model_; }
    QLineEdit* search() const { return search_; }

private:
    AccountForm read_form() const;
    // An operation's refusal, in an error box.
    void show_error(const core::Failure& failure);
    void show_keys(const std::vector<std::string>& keys);
    QWidget* build_form_tab();
    void build_account_fields(QWidget* page, QVBoxLayout* layout);
    void build_account_buttons(QWidget* page, QVBoxLayout* layout);
    QWidget* build_overview_tab();
    void build_overview_table(QWidget* page, QVBoxLayout* layout);
    void build_overview_search(QWidget* page, QVBoxLayout* layout);
    void build_overview_buttons(QWidget* page, QVBoxLayout* layout);
    QWidget* build_exchange_tab();
    void exchange(void (ImportExportView::*operation)());

    AccountingTab& tab_;
    QTabWidget* inner_ = nullptr;
    QLineEdit* broj_ = nullptr;
    QLineEdit* naziv_ = nullptr;
    QComboBox* klasa_ = nullptr;
    QComboBox* tip_ = nullptr;
    QComboBox* podklasa_ = nullptr;
    QLineEdit* medjunarodni_ = nullptr;
    QComboBox* standard_ = nullptr;
    QComboBox* status_ = nullptr;
    QTableView* overview_ = nullptr;
    ChartModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    // What the overview shows: the whole chart as it was at these versions,
    // in this language; none after a search.
    core::SetVersions whole_from_{{core::DataSetId::accounting_kontni_okvir}};
    std::optional<std::string> whole_in_;
};

// Selects the entry of that text, adding it when the list lacks it; empty
// text clears the selection.
void choose_text(QComboBox* combo, const QString& text);
// The list's entries, replaced, with nothing selected.
void fill_combo(QComboBox* combo, const std::vector<std::string>& entries);

}  // namespace vlx::accounting
