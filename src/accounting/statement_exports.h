// The balance sheet and the income statement as workbooks and PDFs: what
// the statement's detailed view shows, row for row, as shown.
#pragma once

#include <string>
#include <vector>

#include "accounting/statements.h"
#include "core/progress.h"
#include "core/result.h"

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

}  // namespace vlx::accounting::exports
