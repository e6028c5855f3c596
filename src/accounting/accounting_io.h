// What the accounting module's workbook, PDF and backup exchange share: the
// text of an imported cell, the column widths of our exports, and failures
// that carry the whole message the page shows under its error title.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/xlsx_reader.h"

namespace vlx::accounting::io {

// A cell as text: trimmed; whole numbers without decimals ("1000"), other
// numbers in their shortest form, dates "%Y-%m-%d", blank cells "".
std::string cell_text(const core::xlsx::CellValue& cell);
// The cell of a column in a row; blank when the column is absent.
std::string cell_text(const core::xlsx::Row& row, std::optional<std::size_t> column);

// The width of an export column: its longest text (in characters) plus 2,
// at most 50.
double column_width(const std::vector<std::string>& texts_of_column);

// The failure of `key`, whose text names the step and takes what went
// wrong in its field {uzrok} ("Error during import: {uzrok}"), the form of
// every error box of the exchange operations. A failure as the cause is
// worded with it, where it is shown; a text (the system's words) stays as
// it is.
core::Failure failed(std::string_view key, std::string_view fallback, const core::Failure& cause);
core::Failure failed(std::string_view key, std::string_view fallback, std::string_view cause);
// The same with the cause a field already (core::keyed_field).
core::Failure failed_with(std::string_view key, std::string_view fallback, Json cause);

// "Excel file must have columns: A, B, C", all required names given.
core::Failure missing_columns(const std::vector<std::string_view>& required);

// The names of `required` that the sheet lacks (exact match).
std::vector<std::string_view> absent_columns(const core::xlsx::SheetData& sheet,
                                             const std::vector<std::string_view>& required);

}  // namespace vlx::accounting::io
