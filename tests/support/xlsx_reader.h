// Reads a written workbook back for tests of exports: cell values, the look
// of each cell, merged ranges and column widths. Rows and columns count
// from 0, as in the writer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vlx::test::xlsx {

struct ReadCell {
    enum class Kind { empty, text, number, other };
    Kind kind = Kind::empty;
    std::string text;   // text cells
    double number = 0;  // number cells

    bool bold = false;
    bool italic = false;
    double font_size = 0;
    std::optional<std::uint32_t> font_color;  // 0xRRGGBB, when the cell sets one
    std::optional<std::uint32_t> fill_color;  // solid fills only
    std::string h_align;                      // "left", "center", "right" or ""
    std::string v_align;                      // "top", "center", "bottom" or ""
    bool thin_border = false;                 // thin on all four sides
};

struct MergedRange {
    int first_row, first_col, last_row, last_col;
    bool operator==(const MergedRange&) const = default;
};

class WorkbookReader {
public:
    // Throws std::runtime_error when the file is no readable workbook.
    explicit WorkbookReader(const std::string& path);
    ~WorkbookReader();

    std::vector<std::string> sheet_names() const;
    ReadCell cell(int sheet, int row, int col) const;
    // The merged range that starts at the cell, when there is one.
    std::optional<MergedRange> merged_at(int sheet, int row, int col) const;
    // Width in characters as stored in the file (the writer adds Excel's
    // cell padding of about 0.7 character).
    double column_width(int sheet, int col) const;
    // The last row that holds anything, -1 for an empty sheet.
    int last_row(int sheet) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vlx::test::xlsx
