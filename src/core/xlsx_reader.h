// Reading .xlsx workbooks that people bring in (price lists, journals, charts
// of accounts): the first sheet in workbook order as plain data, a header
// row and the rows under it, each cell with its kind. A thin layer over
// liborcus; nothing of the library shows here. Rows and columns count from
// 0, as in the writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace vlx::core::xlsx {

struct CellValue {
    enum class Kind { empty, text, number, boolean, date };
    Kind kind = Kind::empty;
    // The cell as text: a text as it stands, a number in its shortest
    // decimal form without exponent ("123" for a whole number, "12.5"),
    // "TRUE"/"FALSE", a date as "%Y-%m-%d", "" for an empty cell.
    std::string text;
    double number = 0.0;  // numbers; booleans as 1 and 0
    bool boolean = false;
    int year = 0, month = 0, day = 0;  // dates: the date alone, any time of day dropped

    bool is_empty() const { return kind == Kind::empty; }
};

struct SheetData {
    std::string name;
    // The first row's cells as text, as written (not trimmed), up to the
    // last column of the sheet that holds anything.
    std::vector<std::string> header;
    // Every later row down to the last one that holds anything, blank rows
    // included, each as wide as the header.
    std::vector<std::vector<CellValue>> rows;

    // The place of the first header cell that is exactly `name`.
    std::optional<std::size_t> column(std::string_view name) const;
};

// The first sheet of the workbook at `path`. Refused with
// `excel_file_unreadable` {file, e} when the file is missing, is no .xlsx
// workbook or cannot be parsed, and with `excel_file_has_no_sheet` {file}
// when it holds no sheet. Reading never changes the file.
Result<SheetData> read_first_sheet(const std::string& path);

}  // namespace vlx::core::xlsx
