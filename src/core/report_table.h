// Inside the report layer: the report fonts as the writer measures them, and
// tables of one-line plain-text cells drawn straight onto the page with the
// painter, without the rich-text layout.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include "core/pdf_report.h"

class QPainter;
class QPaintDevice;

namespace vlx::core::report::detail {

inline constexpr int WRITER_DPI = 1200;
inline constexpr double PT_PER_INCH = 72.0;
// A hair of the writer's pixels at a page's top and bottom edge.
inline constexpr double PAGE_EDGE = 0.5;
// The size of the text the layout starts from, in points.
inline constexpr double BASE_PT = 10.0;

inline double pt_px(double pt) { return pt / PT_PER_INCH * WRITER_DPI; }
inline double px_mm(double px) { return px / WRITER_DPI * MM_PER_INCH; }
inline double mm_px(double mm) { return mm / MM_PER_INCH * WRITER_DPI; }

// The report fonts at one size and weight. Lengths in the writer's pixels.
struct Face {
    Face(const QFont& font_, QPaintDevice* device);
    QFont font;
    QFontMetricsF metrics;
    double line = 0.0;
    double ascent = 0.0;
    // Texts measured in this face. Table cells repeat (dates, accounts,
    // units), and a measure costs about what drawing the text does.
    mutable QHash<QString, double> widths;
};

// Each face a report uses, made once, measured on the writer's device.
class Faces {
public:
    explicit Faces(QPaintDevice* device) : device_(device) {}
    const Face& get(double size_pt, bool bold);
    // The advance of one line of text in the face.
    double width(const Face& face, const QString& text) const;
    // The width of a single line of text on the page, in mm.
    double text_mm(const Spans& spans, const TextStyle& style);

private:
    QPaintDevice* device_;
    std::map<std::pair<double, bool>, Face> faces_;
};

// The number of columns: the widths given, or the longest row.
std::size_t column_count(const Table& def);

// What the table's widths are multiplied by on a page of that text width:
// filling it when asked to, narrowed to it when wider.
double width_scale(const Table& def, double text_width_mm);

// The columns of the table as wide as their widest cell over the whole table
// (its widest line, or its image), in mm, so every page of it has the same
// columns.
std::vector<double> fitted_widths_mm(const Table& def, Faces& faces);

// Whether the table is drawn straight onto the page: every cell one line of
// plain text (no image, no line break, single_line), and a width for every
// column.
bool drawn_straight(const Table& def);

// The page a straight table is drawn on, and the way to the next one.
struct Canvas {
    QPainter* painter = nullptr;
    double width = 0.0;  // the text area, in the writer's pixels
    double height = 0.0;
    // Ends the page, `rows` of the table's rows drawn so far, and begins
    // the next; false when the writing stops there.
    std::function<bool(std::size_t rows)> next_page;
};

// Draws the table from `top` of the current page (where the flow above it
// ends), `space_before` below it; `at_page_top` when nothing stands above
// it on that page. The rows that fit go on each page, under the heading rows
// repeated; a table of which not one body row fits under what stands above
// it starts on the next page. `columns_mm` are the widths as drawn. Returns
// where the table ends on the page it ends on, or nothing when the writing
// stopped.
std::optional<double> draw_table(const Table& def, const std::vector<double>& columns_mm, double top,
                                 double space_before, bool at_page_top, Canvas& canvas, Faces& faces);

// Lets the PDF writer's per-page buffers stay in the heap (once per program).
void keep_page_buffers();

}  // namespace vlx::core::report::detail
