// The journal sub-tab: the draft document, the entry form with its six
// buttons, the fifteen-column journal grid and the search row.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

#include "accounting/journal_posting.h"
#include "core/loaded_sets.h"
#include "ui/rows_model.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace vlx::accounting {

class AccountingTab;

using ui::RowsModel;

// A read-only table view over a model, whole rows selected one at a time.
QTableView* make_table(QWidget* parent, QAbstractItemModel* model, const std::vector<int>& widths);

class JournalView : public QWidget {
public:
    enum Column { id_transakcije, datum, broj_dokumenta, opis, cost_center, konto, subjekt, duguje, potrazuje, klasa,
                  podklasa, tip_izvestaja, medjunarodni_naziv, standard, saldo, column_count };

    JournalView(AccountingTab& tab, QWidget* parent);

    // The grid and the choices brought to the held sets, the redraw said in
    // the log.
    void refresh_knjizenje();
    void _refresh_knjizenje_comboboxes();
    void add_draft_entry();
    void delete_draft_entry();
    void clear_draft_entries();
    void knjizi_dokument();
    void izmeni_knjizenje();
    void azuriraj_knjizenje(const std::string& transaction_id);
    void obrisi_knjizenje();
    void refresh_and_validate_knjizenje();
    void search_knjizenje();
    void reset_knjizenje_search();

    journal::EntryForm read_form() const;
    void set_form(const journal::EntryForm& form);
    void clear_form();

    // The page's draft: it outlives this view (a lock rebuilds the view).
    const std::vector<journal::DraftLine>& draft() const;
    std::optional<std::string> update_target() const { return update_id_; }
    QTableView* grid() const { return grid_; }
    RowsModel* grid_model() const { return grid_model_; }
    QTableView* draft_grid() const { return draft_grid_; }
    RowsModel* draft_model() const { return draft_model_; }
    QPushButton* post_button() const { return post_; }
    QLineEdit* search_field() const { return search_; }
    QComboBox* account_box() const { return konto_; }
    QComboBox* cost_center_box() const { return cost_center_; }
    QComboBox* subject_box() const { return subjekt_; }
    QLineEdit* description() const { return opis_; }

private:
    // The steps of the constructor, top of the view to bottom.
    void build_draft_table(QWidget* body, QVBoxLayout* layout);
    void build_entry_form(QWidget* body, QVBoxLayout* layout);
    void build_form_fields(QGroupBox* form_box, QGridLayout* form);
    void build_form_buttons(QGroupBox* form_box, QGridLayout* form);
    void build_journal_table(QWidget* body, QVBoxLayout* layout);
    void build_search(QWidget* body, QVBoxLayout* layout);
    void knjizi_single_entry();
    void knjizi_draft_entries();
    void refresh_draft_tree();
    void draw(const std::vector<std::string>& ids, bool log_failures);
    // The grid drawn anew from these places of the journal's members;
    // `whole` when they are the whole journal, in order.
    void draw(const std::vector<std::size_t>& places, bool log_failures, bool whole);
    void draw_whole();
    // What refresh_knjizenje draws, without its log line: for a click whose
    // commit stored that line with its change.
    void redraw_knjizenje();
    // The ids of the lines at `places` whose amounts read, their places
    // added to what is shown.
    std::vector<QString> take_readable(const std::vector<std::size_t>& places, bool log_failures);
    // The id of the held journal's line at `place` when its amounts read;
    // one that does not read is said in the log when `log_failures`.
    std::optional<QString> readable_line(std::size_t place, bool log_failures) const;
    // The grid's row of the line at `place`, when it shows that line.
    std::optional<std::size_t> row_of_place(std::size_t place) const;
    // The grid brought to the held journal from what changed in place since
    // it was drawn: rows of lines given new values made again, lines posted
    // since added after the others (not to a search result). False when
    // the journal was replaced otherwise and must be drawn anew.
    bool follow_changes();
    // After a deletion: the row of the line deleted taken out, when that
    // deletion is all that changed since the grid was drawn at `drawn`
    // with `size_before` lines. False when the grid must be drawn anew.
    bool take_out_row(std::size_t row, std::size_t place, const std::string& id, std::uint64_t drawn,
                      std::size_t size_before);
    void leave_update_mode();
    // An operation's refusal, in an error box.
    void show_refusal(const core::Failure& failure);
    std::optional<std::string> selected_id() const;

    AccountingTab& tab_;
    std::optional<std::string> update_id_;

    QLineEdit* datum_ = nullptr;
    QLineEdit* broj_ = nullptr;
    QLineEdit* opis_ = nullptr;
    QComboBox* cost_center_ = nullptr;
    QComboBox* konto_ = nullptr;
    QComboBox* subjekt_ = nullptr;
    QLineEdit* duguje_ = nullptr;
    QLineEdit* potrazuje_ = nullptr;
    QLineEdit* valuta_ = nullptr;
    QLineEdit* kurs_ = nullptr;
    QPushButton* post_ = nullptr;
    QTableView* draft_grid_ = nullptr;
    RowsModel* draft_model_ = nullptr;
    QTableView* grid_ = nullptr;
    RowsModel* grid_model_ = nullptr;
    QLineEdit* search_ = nullptr;
    std::shared_ptr<core::ShownPlaces> shown_;  // what the grid shows
    // The sets the form's choices were filled from, as they were then.
    core::SetVersions choice_sets_{{core::DataSetId::accounting_kontni_okvir, core::DataSetId::accounting_cost_centers,
                                    core::DataSetId::accounting_subjects}};
};

}  // namespace vlx::accounting
