// The report layer every PDF document and report of the program is written
// with: a thin layer over Qt's PDF writer and its rich-text layout. A report
// is a flow of blocks (paragraphs, spaces, images, tables, boxes, page
// breaks) on A4 or Letter pages; blocks that do not fit continue on the next
// page, and a table's heading rows repeat at the top of each page it runs
// onto. The blocks are laid out when the report is written, a page at a
// time, so the time grows with the number of rows and never faster, at any
// length: a table whose cells are each one line of plain text is drawn
// straight onto the page, its rows measured from the font metrics; any other
// goes through the rich-text layout in pieces of about a page.
//
// Every text is inserted as plain text, never as markup, so "&" and "<" in a
// value print as themselves. A Unicode font (DejaVu Sans when the system has
// it) is embedded so Serbian Latin letters print, with a CJK font behind it
// when one is installed; emoji those fonts do not hold are left out. Each
// page's text holds only what that page shows.
//
// Needs a QGuiApplication (fonts and layout belong to Qt Gui).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QStringList>

#include "core/progress.h"
#include "core/result.h"

namespace vlx::core::report {

enum class PageSize { a4, letter };
enum class Align { left, center, right };

inline constexpr double MM_PER_INCH = 25.4;
inline constexpr double inch(double inches) { return inches * MM_PER_INCH; }

struct PageSetup {
    PageSize size = PageSize::a4;
    double margin_left_mm = 15.0;
    double margin_top_mm = 15.0;
    double margin_right_mm = 15.0;
    double margin_bottom_mm = 15.0;
};

// A run of text. A "\n" inside it is a line break within the paragraph.
struct Span {
    Span(std::string text_, bool bold_ = false) : text(std::move(text_)), bold(bold_) {}  // NOLINT
    Span(const char* text_, bool bold_ = false) : text(text_), bold(bold_) {}  // NOLINT
    std::string text;
    bool bold = false;
};
using Spans = std::vector<Span>;

struct TextStyle {
    double size_pt = 10.0;
    bool bold = false;
    QColor color = Qt::black;
    Align align = Align::left;
};

struct Cell {
    Cell() = default;
    Cell(std::string text) : spans{Span(std::move(text))} {}  // NOLINT
    Cell(const char* text) : spans{Span(text)} {}             // NOLINT
    Cell(Spans spans_) : spans(std::move(spans_)) {}          // NOLINT
    Spans spans;
    std::optional<Align> align;        // else the row's, else the column's
    std::optional<QColor> fill;        // else the row's, else the table's
    std::optional<TextStyle> style;    // else the row's, else the table's
    std::string image_path;            // an image instead of text, when readable
    double image_width_mm = 0.0;
    double image_height_mm = 0.0;
    std::optional<double> padding_bottom_pt;  // else the table's
};

struct Row {
    std::vector<Cell> cells;
    std::optional<QColor> fill;
    std::optional<TextStyle> style;
    std::optional<Align> align;
};

struct Table {
    // Column widths in mm (use inch() for inches). Empty: each column as
    // wide as its widest cell over the whole table, so every page of a long
    // table has the same columns. With scale_to_text_width the widths are
    // scaled so they fill the text width exactly; widths wider than the text
    // width are narrowed to it (nothing is drawn into the margins).
    std::vector<double> widths_mm;
    bool scale_to_text_width = false;
    Align placement = Align::center;  // of a table narrower or wider than the text width

    double grid_pt = 0.5;              // 0: no grid lines
    QColor grid_color = Qt::black;
    bool inner_grid = true;            // false: the lines go round the table only
    // Each cell drawn in its own border, half the grid width, so every line
    // is grid_pt wide. The same picture as the merged grid at a fraction of
    // its layout cost, for tables of thousands of rows. Ignored without an
    // inner grid.
    bool separate_borders = false;

    std::optional<QColor> fill;            // every cell
    std::optional<QColor> alternate_fill;  // every second body row, from the second
    std::vector<Align> column_align;       // per column; left where not given

    double padding_top_pt = 4.0;
    double padding_bottom_pt = 4.0;
    double padding_side_pt = 3.0;
    // Cell texts never wrap. With no "\n" and no image in any cell, and a
    // width for every column, the table is drawn straight onto the page.
    bool single_line = true;

    int heading_rows = 0;  // repeated at the top of every page the table runs onto
    TextStyle style;
    std::vector<Row> rows;
};

// Told how far the writing has got (rows and blocks laid out of all of
// them), once before the first page and after each page; returning false
// stops it.
using Progress = core::Progress;

class Report {
public:
    explicit Report(PageSetup setup = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    double text_width_mm() const;

    void paragraph(const Spans& spans, const TextStyle& style = {});
    void space(double mm);
    void page_break();
    // An image at a fixed size; false (and nothing added) when the file
    // cannot be read, so the caller can put its fallback in its place.
    bool image(const std::string& path, double width_mm, double height_mm, Align align = Align::left);
    void table(Table table);
    // A bordered box around paragraphs.
    void box(const Spans& spans, const TextStyle& style = {}, double border_pt = 0.5,
             const QColor& border_color = Qt::black, double padding_pt = 6.0);

    // Lays the blocks out and writes the file (created or replaced whole).
    // The refusal `pdf_nije_sacuvan` {file, e} when the file cannot be
    // written, when the layout fails, or when `progress` stops it; the
    // target is then left as it was (no file where there was none).
    core::Status write(const std::string& path, const Progress& progress = {});

private:
    double width_scale(const Table& def) const;
    struct Impl;
    Impl* impl_;
};

// The font families the reports use, in fallback order: the Unicode font
// first, a CJK font after it when one is installed. Registers the font files
// it finds once.
QStringList report_font_families();

// Whether one of those families holds a glyph for the character.
bool report_fonts_draw(char32_t c);

// The text as a report prints it. A pictograph (an emoji such as a section
// mark) that none of the report's fonts holds would be taken from the
// colour emoji font, whose glyphs a PDF does not show: it is left out, with
// its joiners, selectors and the blank beside it, so no gap stands in its
// place. Pictographs the fonts hold (a warning sign, a check mark) stay.
QString printable_text(const QString& text);

}  // namespace vlx::core::report
