// The balance sheet and the income statement of the accounting page: the
// in-memory figures of every chart account of a statement, and the stored
// computation over lines up to a date or within a range, with the
// detailed, summary and analysis rows the views show.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace vlx::accounting::statements {

// Report type and class are compared trimmed and in upper case.
bool is_off_balance(std::string_view tip_izvestaja);
bool is_balance_sheet_by_report(std::string_view tip_izvestaja);
bool is_balance_sheet_by_class(std::string_view klasa);
bool is_income_statement(std::string_view tip_izvestaja, std::string_view klasa);

// konto, naziv, debit, credit, balance; amounts as "1,234.50".
using Row = std::array<std::string, 5>;
// kategorija, iznos, procenat.
using AnalysisRow = std::array<std::string, 3>;

// Every chart account of the statement, in the chart's order, with its
// totals over every journal line (accounts without lines show 0.00). The
// balance sheet keeps accounts by report type only; the income statement by
// report type or class. An amount that is not a number refuses.
core::Result<std::vector<Row>> refresh_bilans_stanja(const Json& journal, const Json& chart);
core::Result<std::vector<Row>> refresh_bilans_uspeha(const Json& journal, const Json& chart);

struct AccountTotal {
    std::string konto, naziv, klasa, podklasa;
    double debit = 0.0;
    double credit = 0.0;
};

struct StoredStatement {
    // The information shown instead of figures (no journal lines, no chart,
    // or no line in the range); the views keep what they showed only for
    // the first two, an empty range empties them.
    std::optional<std::string> info_key;
    bool keeps_views = false;
    // In the order of each account's first counted line.
    std::vector<AccountTotal> totals;
};

// Whether a line's date is on or before / on or after a limit: as dates
// when both read in the journal's forms, else as texts.
bool date_not_after(std::string_view datum, std::string_view limit);
bool date_not_before(std::string_view datum, std::string_view limit);

// Each statement classes a line by its account in the chart or, when the
// chart lacks the account, by the class the line copied when it was posted
// (by its number's first digit when it copied none), as the calculator
// does.
//
// Up to a date (a limit under 4 characters is none); journal and chart as
// the store gives them. Undated lines always count. After the accounts come
// the result of the years before the date's year (class EQUITY) and the
// result of its year up to the date (undated lines in it), each a row
// without an account and with its result on the credit side (a loss on the
// debit side), unless it shows as 0.00. Without a limit, the year is the
// latest that has lines.
core::Result<StoredStatement> izracunaj_bilans_stanja(const Json& journal, const Json& chart, std::string_view limit);
// Within a range, both ends included (an end under 4 characters is open).
core::Result<StoredStatement> izracunaj_bilans_uspeha(const Json& journal, const Json& chart, std::string_view od,
                                                      std::string_view do_);

std::vector<Row> detailed_rows(const std::vector<AccountTotal>& totals);
// One row per class in order of first appearance, the sub-class cell empty.
std::vector<Row> summary_rows(const std::vector<AccountTotal>& totals);
// Total revenue, total expenses and the net result with their shares of
// the revenue.
std::vector<AnalysisRow> analysis_rows(const std::vector<AccountTotal>& totals);

}  // namespace vlx::accounting::statements
