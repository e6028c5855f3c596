// The dashboard's text reports: the journal summary, the revenue and
// expense analyses, profitability, and the two statements made by the
// calculator. Each gives either a report (a title and its lines) or the
// message box to show instead; nothing is saved.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "accounting/accounting_core.h"
#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"

namespace vlx::accounting {

struct Report {
    std::string title;
    std::vector<std::string> lines;

    std::string text() const;  // the lines joined by "\n"
};

// A message box in place of a report: the key of its title ("upozorenje",
// "info", "greska") and its text.
struct ReportNotice {
    std::string title_key;
    std::string text;
};

using ReportOutcome = std::variant<Report, ReportNotice>;

// The class an account has in the mapping or, else, in the chart now;
// nothing when neither holds the account.
using ClassLookup = std::function<std::optional<std::string>(std::string_view konto)>;
// That lookup over the stored mapping and chart, read once.
ClassLookup chart_class_lookup(AccountingStore& store);

// The lines an export writes: every line that is not blank, leading blanks
// kept, in order.
std::vector<std::string> export_lines(const Report& report);
// The report's export lines as a workbook: one sheet named by the title, the
// heading "Sadržaj" (bold, centred, bordered) and one cell per line below.
// `progress` hears the lines written every few hundred; a false answer stops
// it with no file written (refused with "izvoz_otkazan").
core::Status export_report_to_excel(const Report& report, const std::string& path,
                                    const core::Progress& progress = {});
// The same as a US Letter PDF with one-inch margins: one paragraph per line
// (white space collapsed), 6 points apart. `progress` hears the pages laid
// out; a false answer stops it with no file written.
core::Status export_report_to_pdf(const Report& report, const std::string& path,
                                  const core::Progress& progress = {});

// The journal summary: totals, balance and the ten accounts with the most
// lines (equal counts in the order the accounts first occur).
ReportOutcome quick_izvestaj_knjizenja(const Json& journal);

// Each account is classed by the lookup; the class a line copied when it
// was posted (copied_class_group) serves only an account the lookup does
// not hold.
//
// Revenue and expenses per account with their shares: the net movement as
// the income statement shows it (credits less debits of a revenue account,
// debits less credits of an expense account, so a red storno and an entry on
// the other side take away), accounts that net to nothing left out. When no
// line qualifies, the accounts of classes 6 and 7 with a credit balance
// (revenue) or of 4 and 5 with a debit balance (expenses). Money carries
// `currency_label`.
ReportOutcome quick_analiza_prihoda(const Json& journal, const ClassLookup& class_of,
                                    const std::string& currency_label);
ReportOutcome quick_analiza_rashoda(const Json& journal, const ClassLookup& class_of,
                                    const std::string& currency_label);

// Revenue, expenses, profit, margin and the verdict: net movements by
// class, as the income statement of the same lines; the account balances
// of classes 6, 7 and 4, 5 only when no line is of a revenue or expense
// class.
ReportOutcome quick_profitabilnost(const Json& journal, const ClassLookup& class_of);

// The period of the calculator's statements: its active or latest period;
// 1 without a calculator or when that fails.
int get_selected_period_id(const AccountingCore* core);

// The statement texts of a computed statement.
Report balance_sheet_report(const BalanceSheet& sheet);
Report income_statement_report(const IncomeStatement& statement);
// The same asked of the calculator for the selected period.
ReportOutcome generate_balance_sheet_report(const AccountingCore* core);
ReportOutcome generate_income_statement_report(const AccountingCore* core);

// The dashboard's compute requests. The balance-sheet date (trimmed,
// required) and the position of the first sub-tab whose title names the
// balance sheet; the income-statement range (both trimmed, required).
struct BalanceSheetRequest {
    std::string date;
    std::optional<int> subtab;
};
core::Result<BalanceSheetRequest> balance_sheet_request(std::string_view date_text,
                                                        const std::vector<std::string>& subtab_titles);
core::Result<std::pair<std::string, std::string>> income_statement_request(std::string_view from_text,
                                                                           std::string_view to_text);

}  // namespace vlx::accounting
