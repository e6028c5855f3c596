// The accounting page: a header over an inner notebook of seven sub-tabs
// (dashboard, journal, chart of accounts, balance sheet, income statement,
// import/export, settings), its refreshes, and the module lock with its
// lock screen. The page holds the nine accounting sets through the owner of
// the data sets; each of its operations is committed through it
// (core::commit).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QDate>
#include <QString>

#include "accounting/accounting_data.h"
#include "accounting/accounting_lock.h"
#include "accounting/journal_posting.h"
#include "core/json.h"
#include "ui/page.h"

class QLabel;
class QTabWidget;
class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::accounting {

class ChartView;
class DashboardView;
class ImportExportView;
class JournalView;
class SettingsView;
class StatementSource;
class StatementsView;

class AccountingTab : public vlx::ui::Page {
public:
    // Titles of the sub-tabs that are fixed English texts.
    static constexpr std::string_view JOURNAL = "Journal";
    static constexpr std::string_view CHART = "Chart of Accounts";
    static constexpr std::string_view BALANCE = "Balance Sheet";
    static constexpr std::string_view INCOME = "Income Statement";
    static constexpr std::string_view IMPORT_EXPORT = "Import/Export";

    // Over the context's owner of the sets (the window's), which the page
    // needs and does not own.
    explicit AccountingTab(const vlx::ui::PageContext& context);
    ~AccountingTab() override;

    QString title() const override;
    void create_tab(vlx::ui::Notebook* notebook) override;
    QWidget* page() const override { return page_; }
    std::vector<vlx::ui::RefreshStep> refresh_steps() override;

    // The main window's refresh: reloads (unless a full refresh runs) and,
    // unlocked, redraws the chart and the journal.
    void refresh_accounting();
    // Reloads the nine sets and redraws every view; never nests.
    void refresh_all_accounting_tabs();
    void on_tab_changed(int index);
    void update_dashboard_metrics();

    void lock_module();
    // Asks for the password; an accepted entry rebuilds the interface.
    void try_unlock();
    // Asks for the current password (when one is set) and the new one twice;
    // two empty entries clear it.
    void change_password();

    void set_dialogs(vlx::ui::Dialogs* dialogs);
    void set_statement_source(std::unique_ptr<StatementSource> source);

    bool is_unlocked() const { return lock_.is_unlocked(); }
    bool is_refreshing() const { return is_refreshing_; }
    QTabWidget* notebook() const { return notebook_; }
    QLabel* status_label() const { return status_label_; }
    DashboardView* dashboard() const { return dashboard_; }
    ChartView* chart() const { return chart_; }
    SettingsView* settings() const { return settings_; }
    ImportExportView* import_export() const { return import_export_; }
    JournalView* journal() const { return journal_; }
    StatementsView* balance_sheet() const { return balance_; }
    StatementsView* income_statement() const { return income_; }

    // For the sub-tabs.
    AccountingData& data() { return *data_; }
    // The journal's unposted lines: the page's, so locking and unlocking
    // (which rebuild the sub-tabs) keep them; only a posting of the draft
    // and "clear draft" empty them.
    std::vector<journal::DraftLine>& draft_entries() { return draft_entries_; }
    const std::vector<journal::DraftLine>& draft_entries() const { return draft_entries_; }
    AccountingStore& store() { return *store_; }
    vlx::ui::Dialogs& dialogs() { return *dialogs_; }
    StatementSource& statements() { return *statements_; }
    // Whether a sub-tab's change, committed through the owner
    // (core::commit), was stored. When it was not, shows why: the
    // operation's own refusal through `refused`, each sub-tab's own way; a
    // failure of the store under "greska": the text of `error_key`, ": "
    // and the store's reason.
    template <class Shown>
    bool stored(const core::Committed<Shown>& committed, std::string_view error_key,
                const std::function<void(const core::Failure&)>& refused) {
        if (committed) return true;
        if (committed.refused)
            refused(committed.error());
        else
            show_store_failure(error_key, committed.error());
        return false;
    }
    void show_store_failure(std::string_view error_key, const core::Failure& failure);
    // Selects a sub-tab (by index in notebook order).
    void select_subtab(int index);
    // The label of the books' currency: the text of "currency_<code>", or
    // the code itself.
    std::string currency_label() const;
    std::string now_text() const;

private:
    // Reads the books and builds the unlocked interface (the first time the
    // page is shown, when it was built out of view).
    void open_page();
    void create_unlocked_interface();
    void create_locked_interface();
    void create_enterprise_header(QWidget* container);
    void update_enterprise_status(const QString& tab_name);
    void add_responsive_functionality();
    void on_accounting_resize(int width, int height);
    void clear_page();

    vlx::ui::PageContext context_;
    std::unique_ptr<AccountingStore> store_;
    std::unique_ptr<AccountingData> data_;
    std::unique_ptr<vlx::ui::Dialogs> own_dialogs_;
    vlx::ui::Dialogs* dialogs_ = nullptr;
    std::unique_ptr<StatementSource> statements_;
    lock::ModuleLock lock_;
    std::vector<journal::DraftLine> draft_entries_;
    bool is_refreshing_ = false;
    bool ui_elements_created_ = false;
    bool data_loaded_ = false;
    bool opened_ = false;  // the books read and the page built
    // What the dashboard's figures were made from: made again only when the
    // journal or the chart was replaced, or the day, language or currency
    // changed (a posting's refresh and its own update ask twice).
    struct FiguresFrom {
        std::uint64_t journal = 0, chart = 0;
        QDate day;
        std::string language;
        std::string currency;
        bool operator==(const FiguresFrom&) const = default;
    };
    std::optional<FiguresFrom> figures_from_;

    QWidget* page_ = nullptr;
    QTabWidget* notebook_ = nullptr;
    QLabel* status_label_ = nullptr;
    DashboardView* dashboard_ = nullptr;
    ChartView* chart_ = nullptr;
    SettingsView* settings_ = nullptr;
    ImportExportView* import_export_ = nullptr;
    JournalView* journal_ = nullptr;
    StatementsView* balance_ = nullptr;
    StatementsView* income_ = nullptr;
    QObject* resize_filter_ = nullptr;
};

}  // namespace vlx::accounting
