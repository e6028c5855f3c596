// The accounting calculator: monthly periods from the journal, trial
// balances per period or date range, the balance sheet, the income
// statement, eight ratios, a workbook of all views, one account's balance
// and movement, and a check of the journal against the chart. It reads the
// journal and the chart from the store on every call and writes nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDate>

#include "accounting/accounting_data.h"
#include "core/json.h"
#include "core/result.h"
#include "system/backup_env.h"

namespace vlx::accounting {

// Receives a message and its level ("INFO", "ERROR").
using CoreLogger = std::function<void(std::string_view message, std::string_view level)>;

// One monthly period. Ids are positions in date order.
struct Period {
    int id = 0;
    int year = 0;
    int month = 0;
    std::string period_name;  // "YYYY-MM"
    std::string start_date;   // "%Y-%m-%d"
    std::string end_date;
    bool is_active = false;
    bool from_journal = false;  // false: one of the twelve default months
};

struct TrialBalanceItem {
    std::string account_code;
    std::string account_name;
    int account_class = 1;
    std::string account_class_group;  // a canonical group or empty
    std::string account_type;
    double opening_debit = 0.0;
    double opening_credit = 0.0;
    double debit = 0.0;
    double credit = 0.0;
    double closing_debit = 0.0;
    double closing_credit = 0.0;
    // The chart files the account as FREEGROUP: off the statements and ratios.
    bool off_balance = false;
};
using TrialBalance = std::vector<TrialBalanceItem>;

struct BalanceSheetRow {
    std::string account_code;
    std::string account_name;
    double balance = 0.0;  // signed for its group: an overdrawn bank is negative
    std::string class_;
};
// Nothing closes a year: the result of the lines before the date's year
// stands within equity as the result of earlier years, and that of the
// date's year up to the date beside it as the year's result.
struct BalanceSheet {
    std::vector<BalanceSheetRow> assets, liabilities, equity;  // rows of the chart's accounts
    double total_assets = 0.0;
    double total_liabilities = 0.0;
    double total_equity = 0.0;  // the equity rows and the result of earlier years
    double earlier_years_result = 0.0;
    double year_result = 0.0;
    // assets = liabilities + equity + the year's result, within a cent.
    bool balance_check = false;
};

struct IncomeRow {
    std::string account_code;
    std::string account_name;
    double amount = 0.0;
};
struct IncomeStatement {
    std::vector<IncomeRow> revenue, expenses;
    double total_revenue = 0.0;
    double total_expenses = 0.0;
    double net_income = 0.0;
    double gross_profit = 0.0;
    double operating_income = 0.0;
};

// The closing balances at a date (every counted line up to it) and the
// results (revenue less expenses, as the income statement of those lines
// gives them) of the lines before the date's year and of the lines of its
// year up to the date.
struct ClosingBooks {
    TrialBalance closing;
    double earlier_years_result = 0.0;
    double year_result = 0.0;
};

// The eight ratios in their order; empty when there is nothing to compute.
using Kpis = std::vector<std::pair<std::string, double>>;

struct MovementRow {
    Json date;  // the line's datum as stored
    std::string description;
    double debit = 0.0;
    double credit = 0.0;
    double balance = 0.0;  // this line alone
};

struct ValidationSummary {
    std::size_t total_entries = 0;
    std::size_t total_accounts = 0;
    std::size_t balanced_entries = 0;
    std::size_t unbalanced_entries = 0;
};
struct Validation {
    std::string status;  // "success", "warning" or "error"
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::optional<ValidationSummary> summary;  // none after a failure
};

// The class group of a class value: numbers by their whole part (1-3 ASSETS,
// 4-5 LIABILITIES, 6-7 EQUITY, 8 REVENUE, 9 EXPENSES), text by its aliases;
// anything else empty.
std::string _normalize_class_name(const Json& value);
// The class group a journal line copied when it was posted: its klasa read
// as _normalize_class_name reads a class, or FREEGROUP; empty for any other.
std::string copied_class_group(const Json& line);
// The group a line whose account the chart lacks counts in, in the trial
// balance and the statements: the class it copied; when it copied none of
// them, by the first character of its account's number, trimmed (2
// LIABILITIES, 3 EQUITY, 4 and 5 EXPENSES, 6 and 7 REVENUE, anything else
// ASSETS).
std::string off_chart_group(const Json& line);

// The journal lines of a set, bucketed into the documents they belong to:
// lines sharing a broj_dokumenta, and each line without one alone. Lines
// are the records among the set's values, in stored order.
struct JournalDocument {
    std::string name;              // the document number, or the line's key
    std::vector<std::size_t> lines;  // positions among the records
    double debit = 0.0;
    double credit = 0.0;
    bool balanced() const;       // the difference within BALANCE_TOLERANCE
};

class AccountingCore {
public:
    explicit AccountingCore(AccountingStore& store, CoreLogger logger = {},
                            const system::Clock& clock = system::system_clock());

    std::vector<Period> get_periods() const;
    int _get_active_or_latest_period_id() const;
    // Ordered rows of the account and journal views (column order as shown).
    Json get_accounts() const;
    Json get_journal_entries() const;

    core::Result<TrialBalance> calculate_trial_balance(int period_id) const;
    core::Result<TrialBalance> calculate_trial_balance(const Json& start_date, const Json& end_date) const;
    core::Result<TrialBalance> calculate_trial_balance(const QDate& start, const QDate& end) const;
    // The balance sheet of a period holds the closing balances at its end:
    // every counted line up to that day, the results of earlier years and of
    // the period's year to that day. The income statement, like the trial
    // balance, holds the period's own lines.
    core::Result<BalanceSheet> generate_balance_sheet(int period_id) const;
    core::Result<IncomeStatement> generate_income_statement(int period_id) const;
    // Balance-sheet figures at the period's end (equity with the result of
    // earlier years), revenue and result of the period.
    Kpis calculate_kpis(int period_id) const;
    bool export_all_data_excel(const std::string& filename) const;
    double get_account_balance(std::string_view account_code, std::optional<int> period_id = std::nullopt) const;
    std::vector<MovementRow> get_account_movement(std::string_view account_code, const Json& start_date,
                                                  const Json& end_date) const;
    Validation validate_accounting_data() const;

    // The same over sets already read (one load serving several results).
    static std::vector<Period> periods_of(const Json& journal, const QDate& today);
    static core::Result<TrialBalance> trial_balance_of(const Json& journal, const Json& chart, const QDate& start,
                                                       const QDate& end);
    // The closing balances at `date` (the trial balance of every line up to
    // it) and the results split at the start of its year, in one walk over
    // the journal.
    static core::Result<ClosingBooks> closing_books_of(const Json& journal, const Json& chart, const QDate& date);
    static BalanceSheet balance_sheet_of(const ClosingBooks& books);
    static IncomeStatement income_statement_of(const TrialBalance& items);
    static Kpis kpis_of(const ClosingBooks& books, const TrialBalance& period);
    static Validation validation_of(const Json& journal, const Json& chart);

private:
    Json load(core::DataSetId id) const;
    core::Result<TrialBalance> trial_balance_for_period(int period_id, const Json& journal, const Json& chart) const;
    core::Result<ClosingBooks> closing_books_for_period(int period_id, const Json& journal, const Json& chart) const;
    // The first and the last day of the period, when the journal has it.
    std::optional<std::pair<QDate, QDate>> period_days(int period_id, const Json& journal) const;
    void error(const std::string& message) const;

    AccountingStore& store_;
    CoreLogger logger_;
    const system::Clock& clock_;
};

// How a document's amounts are read: as stored (the calculator) or as a
// number conversion (the posting helpers).
using AmountReader = core::Result<double> (*)(const Json& record, std::string_view field);
// The documents of a journal, in the order their first line comes; the
// first amount that does not read refuses the whole.
core::Result<std::vector<JournalDocument>> journal_documents(const Json& journal, AmountReader read_amount);

}  // namespace vlx::accounting
