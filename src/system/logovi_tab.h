// The log page: the activity log as a table with type and day filters, a
// statistics line, an Excel export of the shown entries, and deletion of
// all or the chosen entries behind the deletion password.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QObject>
#include <QString>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "system/logovi.h"
#include "ui/first_show.h"
#include "ui/page.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace vlx::ui {
class Dialogs;
class Notebook;
}  // namespace vlx::ui

namespace vlx::system {

// The shown entries; Qt::UserRole of any cell gives the row id of the
// entry's stored row, so a selection maps back to exactly those rows even
// where the shown ids repeat.
class LogoviModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Kolona { id = 0, datum_vreme, tip_operacije, opis, korisnik, detalji, broj_kolona };

    explicit LogoviModel(QObject* parent = nullptr);

    // row_ids[i] is the stored row of lista[i]; pozicije the entries shown.
    void postavi(const Json& lista, const std::vector<std::int64_t>& row_ids,
                 const std::vector<std::size_t>& pozicije);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // A row's texts are made when the view first asks for them: a log of
    // 5 000 entries is shown without formatting the rows out of sight.
    struct Red {
        std::int64_t row_id;
        std::size_t pozicija;  // in the list given to postavi
        mutable std::optional<std::array<QString, logovi::BROJ_KOLONA>> celije;
    };
    const std::array<QString, logovi::BROJ_KOLONA>& celije(const Red& red) const;
    std::vector<Red> redovi_;
    const Json* lista_ = nullptr;  // the page's list; postavi runs again after every change of it
    std::array<QString, logovi::BROJ_KOLONA> naslovi_;
};

// Owned by the main window, not by a Qt parent; its page widget belongs to
// the notebook.
class LogoviTab : public QObject, public vlx::ui::Page {
    Q_OBJECT
public:
    // Reads and writes through the context's owner of the sets (the
    // window's), which it needs and does not own; builds no widgets and
    // reads nothing yet. Built out of view, the page reads and draws the log
    // when it is first shown (PageContext::build_when_shown).
    explicit LogoviTab(const vlx::ui::PageContext& context);
    ~LogoviTab() override;

    // Builds the page, fills it and records that it was opened.
    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    std::vector<vlx::ui::RefreshStep> refresh_steps() override {
        return {{"refresh_logovi", [this] { refresh_logovi(); }}};
    }
    // Reloads, filters and refills the table and the statistics line.
    void refresh_logovi();
    void apply_filters() { refresh_logovi(); }

    // Records one of the page's own entries (as add_log_to_system), first
    // storing older entry shapes in the current one.
    void add_log(std::string_view tip_operacije, std::string_view opis, const Json& detalji = Json::object(),
                 std::string_view korisnik = logovi::SISTEM);

    // Loads the stored log into the page and returns it normalised; empty
    // (and remembered as unread) when the read failed. Rows that do not
    // read are left out and counted.
    Json load_logovi();
    // Stores the log in the current shape through the owner; never after a
    // failed read, nor while rows that did not read are stored (the rewrite
    // would drop them).
    bool save_logovi();
    // The places in logovi_data of the entries that pass the filters.
    std::vector<std::size_t> filter_logovi() const;
    std::string format_detalji(const Json& detalji) const { return logovi::format_detalji(detalji); }
    void update_statistika();

    void export_excel();
    void obrisi_sve_logove();
    void obrisi_izabrane_logove();

    // Tests put scripted dialogs here; the page does not own them.
    void set_dialogs(vlx::ui::Dialogs* dialogs) { dialogs_ = dialogs; }

    const Json& logovi_data() const { return logovi_data_; }
    // Stored rows of the log that did not read at the last load.
    std::size_t neprocitano() const { return neprocitano_; }
    QWidget* page() const override { return page_; }
    QTableView* logovi_tree() const { return logovi_tree_; }
    LogoviModel* model() const { return model_; }
    QComboBox* tip_filter() const { return tip_filter_; }
    QLineEdit* datum_od() const { return datum_od_; }
    QLineEdit* datum_do() const { return datum_do_; }
    QLabel* statistika_label() const { return statistika_label_; }
    QLabel* neprocitano_label() const { return neprocitano_label_; }

private:
    logovi::Filteri filteri() const;
    // Asks for the password (or, while none is set, has one chosen); true
    // when the deletion may go on. A stored value that reads as no password
    // refuses the deletion. Messages as the page shows them.
    bool potvrdi_sifru(const QString& prompt);
    bool postavi_sifru();
    std::vector<logovi::Izabran> izabrani() const;
    void update_neprocitano();
    QString tip_izbor() const;
    QString datum_od_text() const;
    QString datum_do_text() const;

    // The steps of create_tab, top of the page to bottom.
    void build_controls(QVBoxLayout* main);
    void build_unread_note(QVBoxLayout* main);
    void build_filter_row(QGroupBox* kontrole, QVBoxLayout* kontrole_layout);
    void build_action_row(QGroupBox* kontrole, QVBoxLayout* kontrole_layout);
    void build_statistics_line(QGroupBox* kontrole, QVBoxLayout* kontrole_layout);
    void build_table(QVBoxLayout* main);
    void first_fill(vlx::ui::Notebook* notebook);
    // Older entry shapes stored in the current one, in one operation.
    bool normalizuj_sacuvano();
    // The window's owner. The page reads the log from it row by row
    // (LoadedSets::rows), not whole through get(): the window reads again at
    // every refresh the sets held whole that moved, and nearly every
    // operation appends to the log. Only storing older entries in the
    // current shape rewrites, and so holds, the log whole.
    core::LoadedSets& sets() const { return *context_.sets; }

    QWidget* parent_;
    vlx::ui::PageContext context_;
    vlx::ui::FirstShow first_show_;
    std::function<void()> refresh_callback_;  // kept, never called: nothing here changes other pages
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;

    Json logovi_data_ = Json::array();
    std::vector<std::int64_t> row_ids_;  // row_ids_[i] is the stored row of logovi_data_[i]
    std::size_t neprocitano_ = 0;
    bool ucitano_ok_ = false;
    bool stari_oblik_ = false;  // a stored entry is in an older shape (the next entry rewrites them)
    std::string ucitano_u_;  // time of the last load, for older entries without one
    std::vector<std::size_t> prikazani_;
    // The filters and language the list and its counts were last drawn with.
    std::optional<std::pair<logovi::Filteri, std::string>> nacrtano_;
    // The page's list made again from the owner's rows after `read`: only
    // the entries appended (and the oldest trimmed) when that is what the
    // read brought, unless `whole`.
    void take_rows(const core::LoadedSets::RowsRead& read, bool whole = false);
    // The owner's rows read again when they moved, as take_rows takes them.
    core::LoadedSets::RowsRead read_rows();
    // Whether the owner holds the rows as the page last took them.
    bool rows_as_taken() const;
    core::SetMark taken_mark_;
    std::int64_t taken_last_ = 0;  // the row id of the last row taken (0: none)

    QWidget* page_ = nullptr;
    QComboBox* tip_filter_ = nullptr;
    QLineEdit* datum_od_ = nullptr;
    QLineEdit* datum_do_ = nullptr;
    QTableView* logovi_tree_ = nullptr;
    LogoviModel* model_ = nullptr;
    QLabel* statistika_label_ = nullptr;
    QLabel* neprocitano_label_ = nullptr;
};

}  // namespace vlx::system
