// Reading .xlsx workbooks that people bring in (price lists, journals, charts
// of accounts): the first sheet in workbook order as plain data, a header
// row and the rows under it, each cell with its kind. Only the cells a sheet
// holds are kept, so memory follows what is written, never where the last
// cell sits. Rows and columns count from 0, as in the writer; a row also
// carries its number as the sheet shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"
#include "core/result.h"

namespace vlx::core::xlsx {

// Excel's own limits; a sheet beyond them is refused.
inline constexpr std::size_t MAX_SHEET_ROWS = 1048576;
inline constexpr std::size_t MAX_SHEET_COLUMNS = 16384;
inline constexpr std::size_t MAX_CELL_CHARACTERS = 32767;
// Bounds on what the archive may unpack to, checked before anything is
// parsed: all parts together, and the ratio of a part larger than
// RATIO_CHECKED_FROM to its packed size.
inline constexpr std::uint64_t MAX_UNPACKED_BYTES = 256ULL * 1024 * 1024;
inline constexpr std::uint64_t MAX_PACKING_RATIO = 100;
inline constexpr std::uint64_t RATIO_CHECKED_FROM = 1024 * 1024;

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

// One row of a sheet: the cells that hold a value, by column.
class Row {
public:
    struct Entry {
        std::size_t column = 0;
        CellValue value;
    };

    Row() = default;
    // A row from its cells in column order, the first in column 0; empty
    // cells are dropped. `number` is the row's number in the sheet (1 for
    // the first), 0 for a row that comes from no sheet.
    Row(std::vector<CellValue> cells, std::size_t number = 0);  // NOLINT(google-explicit-constructor)
    Row(std::initializer_list<CellValue> cells) : Row(std::vector<CellValue>(cells)) {}
    // A row from its cells as a sheet gave them; `in_order` says they come
    // in rising columns, each once, which costs nothing to keep. Otherwise
    // they are put in order, and of two cells of one column the later one
    // stands. Empty cells are dropped.
    static Row of_cells(std::size_t number, std::vector<Entry> cells, bool in_order);

    std::size_t number() const { return number_; }
    // One past the last column that holds a value; 0 for a blank row.
    std::size_t size() const { return cells_.empty() ? 0 : cells_.back().column + 1; }
    bool empty() const { return cells_.empty(); }
    // The cell at `column`; an empty cell where the row holds none.
    const CellValue& operator[](std::size_t column) const;
    // The cells that hold a value, left to right.
    const std::vector<Entry>& cells() const { return cells_; }

    // Sets the cell at `column` (an empty value removes it); cells usually
    // come left to right, which costs nothing to keep in order.
    void put(std::size_t column, CellValue value);
    void set_number(std::size_t number) { number_ = number; }

private:
    std::size_t number_ = 0;
    std::vector<Entry> cells_;
};

struct SheetData {
    std::string name;
    // The first row that holds anything, each cell as text, as written (not
    // trimmed), up to its last cell.
    std::vector<std::string> header;
    // Every later row that holds anything, in sheet order; rows that hold
    // nothing are not kept (a row's number tells where it stood).
    std::vector<Row> rows;

    // The place of the first header cell that is exactly `name`.
    std::optional<std::size_t> column(std::string_view name) const;
};

// "A" for column 0, "XFD" for column 16383.
std::string column_letters(std::size_t column);

// The first sheet of the workbook at `path`. Refused with
// `excel_file_missing` {file} when there is no such file,
// `excel_file_not_a_workbook` {file} when it is no .xlsx workbook,
// `excel_file_unreadable` {file} when it cannot be opened or read,
// `excel_file_out_of_memory` {file}; `excel_file_has_no_sheet` {file} when
// it holds no sheet and `excel_sheet_part_missing` {file, sheet} when the
// first sheet's part is not there; `excel_file_too_large` {file, limit} or
// `excel_part_overpacked` {file, part, limit} when the archive would unpack
// beyond the bounds above (before anything is parsed);
// `excel_part_damaged` {file, part, e} when a part is cut off, no
// well-formed XML or does not unpack, `e` saying why in the current language
// (the reasons `excel_xml_*` and `excel_part_*`, with their fields);
// `excel_cell_not_a_number` and `excel_cell_not_a_boolean` {file, row,
// column, value} for a cell whose value is not of its kind;
// `excel_sheet_too_many_rows` {file, row, limit},
// `excel_sheet_too_many_columns` {file, row, column, limit} and
// `excel_cell_too_long` {file, row, column, limit} beyond Excel's limits;
// `excel_cell_error_value` {file, row, column, value} for a cell that holds
// an error (#DIV/0!, ...); `excel_formula_without_value` {file, row, column}
// for a formula cell that keeps no result (its value is unknown, so it is
// never read as blank); `excel_shared_string_missing` {file, row,
// column, index} for a cell naming a shared text the workbook lacks. Rows
// count from 1 and columns are letters in these messages. Reading never
// changes the file.
// `progress`, when given, hears how much of the sheet has been read: the
// bytes of its part unpacked and then parsed, of twice the part's size,
// every megabyte unpacked and every few hundred rows parsed, and the total
// at the end. A false answer before the end stops the read, refused with
// `excel_read_stopped` {file}.
Result<SheetData> read_first_sheet(const std::string& path, const Progress& progress = {});

}  // namespace vlx::core::xlsx
