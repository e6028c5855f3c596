// The balance sheet and the income statement as workbooks and PDFs: what
// the statement's detailed view shows, row for row, as shown; and the
// calculator's two statements as sheets of its workbook of every view.
#pragma once

#include <string>
#include <vector>

#include "accounting/statements.h"
#include "core/progress.h"
#include "core/result.h"

namespace vlx::core::xlsx {
class Sheet;
}

namespace vlx::accounting {
struct BalanceSheet;
struct IncomeStatement;
}  // namespace vlx::accounting

namespace vlx::accounting::exports {

enum class Statement { balance_sheet, income_statement };

// One sheet named by the statement's sheet text; a bold, centred, bordered
// heading row and the rows under it. No rows: a sheet without cells.
//
// Each export tells `progress` how far it has got (rows written every few
// hundred, or pages laid out); a false answer stops it with no file written.
core::Status write_statement_workbook(Statement statement, const std::vector<statements::Row>& rows,
                                      const std::string& path, const core::Progress& progress = {});
// The balance sheet on A4 with heading, title, the moment of export and a
// footer; the income statement on Letter under its fixed title.
core::Status write_statement_pdf(Statement statement, const std::vector<statements::Row>& rows,
                                 const std::string& path, const std::string& now_text,
                                 const core::Progress& progress = {});
// Both statements on US Letter: the balance sheet under the document title
// on the first page, the income statement on the next, each table headed by
// the translated column titles.
core::Status write_statements_pdf(const std::vector<statements::Row>& balance_rows,
                                  const std::vector<statements::Row>& income_rows, const std::string& path,
                                  const core::Progress& progress = {});

// The calculator's statements on a sheet of its own, from the top: each
// group a section (its title, a row per account with code, name and
// amount, then its total), a blank row between sections; the balance
// sheet's equity ends with the result of earlier years (unless it is 0.00)
// and the year's result follows it; the income statement ends with the net
// income. A failed write throws
// core::xlsx::XlsxError, as the sheet's own writes do.
void write_balance_sheet(core::xlsx::Sheet& sheet, const BalanceSheet& statement);
void write_income_statement(core::xlsx::Sheet& sheet, const IncomeStatement& statement);

}  // namespace vlx::accounting::exports
