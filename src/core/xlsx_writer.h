// Writing .xlsx workbooks for our exports and reports: a thin layer over
// libxlsxwriter with sheets, cell styles, merged ranges, column widths and
// typed cells. Rows and columns count from 0, as in the library. Every
// failure throws XlsxError with a readable reason; nothing is on disk until
// close() has succeeded.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vlx::core::xlsx {

class XlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class HAlign { none, left, center, right };
enum class VAlign { none, top, center, bottom };

// How one cell looks. Colours are 0xRRGGBB. A style is plain data: the
// workbook makes one library format per distinct style.
struct CellStyle {
    bool bold = false;
    bool italic = false;
    std::optional<double> font_size;          // points; the workbook default when absent
    std::optional<std::uint32_t> font_color;
    std::optional<std::uint32_t> fill_color;  // a solid fill
    HAlign h_align = HAlign::none;
    VAlign v_align = VAlign::none;
    bool thin_border = false;                 // thin lines on all four sides
    bool wrap = false;
    std::string number_format;                // e.g. "#,##0.00"; general when empty

    bool operator==(const CellStyle&) const = default;
};

class Workbook;

// A sheet of a workbook; a light handle, valid while its workbook is open.
class Sheet {
public:
    void write_text(int row, int col, std::string_view text, const CellStyle* style = nullptr);
    void write_number(int row, int col, double value, const CellStyle* style = nullptr);
    // An empty cell that still carries its style (borders, fill).
    void write_blank(int row, int col, const CellStyle* style = nullptr);
    // Merges the range and writes the text into it, styled as a whole.
    void merge(int first_row, int first_col, int last_row, int last_col, std::string_view text,
               const CellStyle* style = nullptr);
    // Width in characters, as Excel shows it, for the columns first..last.
    void set_column_width(int first_col, int last_col, double width);

private:
    friend class Workbook;
    Sheet(Workbook* book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}
    Workbook* book_;
    lxw_worksheet* sheet_;
};

class Workbook {
public:
    // Starts a workbook that close() writes to `path`, replacing any file
    // there only once the new one is complete ("<path>.part" on the way).
    explicit Workbook(const std::string& path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Adds a sheet; the name is made acceptable to Excel first (see sheet_name).
    Sheet add_sheet(std::string_view name);
    // Writes the file. Throws when it cannot; the workbook is finished either
    // way. Laying the sheets out and packing them takes about as long again
    // as writing their cells: `packing`, when given, hears how far it has
    // got (of PACK_UNITS) a few times a second, and last when the file is
    // in place. A false answer before then leaves no file, and the old one
    // as it was: close() then returns false.
    static constexpr std::size_t PACK_UNITS = 1000;
    bool close(const Progress& packing = {});

    // Excel's rules for sheet names: at most 31 characters, none of []:*?/\,
    // not empty, no apostrophe at either end. Offending characters become
    // blanks; an empty result becomes "Sheet1".
    static std::string sheet_name(std::string_view wanted);

private:
    friend class Sheet;
    lxw_format* format(const CellStyle* style);
    void check_open() const;

    std::string path_;
    lxw_workbook* book_ = nullptr;
    // When the workbook was started: writing its cells is what packing
    // them is expected to take again.
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::vector<std::pair<CellStyle, lxw_format*>> formats_;
};

}  // namespace vlx::core::xlsx
