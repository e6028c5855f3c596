// Inside the report layer: the blocks of a report's flow, the sheet being
// filled while it is written, and the state of that writing (Report::Impl),
// whose flow of paragraphs and pictures is in pdf_report.cpp and whose
// tables are in report_layout.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <QRectF>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

#include "core/pdf_report.h"
#include "core/report_table.h"

class QPainter;
class QTextTable;

namespace vlx::core::report {
namespace detail {

// The layout's own unit: fixed lengths (widths, padding, borders) are given
// in pixels of the default resolution and scaled to the writer by Qt.
double layout_dpi();
double mm_units(double mm);
double pt_units(double pt);
// The writer's pixels of a length in the layout's unit, and back.
double units_px(double units);
double px_units(double px);
Qt::Alignment qt_align(Align align);

// A block of the flow as the caller gave it; the blocks are laid out only
// when the report is written, one page at a time.
struct Block {
    enum class Kind { paragraph, image, table };
    Kind kind = Kind::paragraph;
    Spans spans;
    TextStyle style;
    QImage picture;
    double width_mm = 0.0;
    double height_mm = 0.0;
    Align align = Align::left;
    Table table;
    bool break_before = false;
    double space_before = 0.0;  // in layout units
    double space_after = 0.0;
};

// The page being filled: a document of page size holding what is laid out
// since the last printed page. It is printed and dropped as soon as a long
// table runs past its page, so no document ever holds more than a page or
// two of a table, and no layout grows with the length of the report.
struct Sheet {
    QTextDocument doc;
    QTextCursor cursor{&doc};
    bool block_free = true;            // the current (last) block is empty and unused
    QTextTable* last_table = nullptr;  // the last block added, when a table
    bool empty = true;
    int images = 0;
    // Its first page is the page being printed, below a table drawn
    // straight onto it: a blank block as tall as that table stands first.
    bool continues = false;
};

// The rows of a table on the sheet: the heading rows repeated (after the
// first piece), then a run of body rows; all as places in Table::rows.
struct Piece {
    QTextTable* table = nullptr;
    std::vector<std::size_t> rows;
    std::size_t end = 0;  // one past the last body row in it
};

// A sheet never reaches the length at which the layout's fixed-point
// coordinates overflow (about 2 900 pages of A4): a table never holds more
// than a page or two of one, and flowing text longer than this is refused
// rather than drawn wrong.
constexpr int MAX_SHEET_PAGES = 2000;
// Body rows laid out for a table's first piece, before a page of it was
// measured.
constexpr std::size_t FIRST_ESTIMATE = 48;

}  // namespace detail

struct Report::Impl {
    using Block = detail::Block;
    using Sheet = detail::Sheet;
    using Piece = detail::Piece;

    PageSetup setup;
    // Page geometry and font metrics; the file itself is written by a
    // writer of the same setup at write().
    QBuffer buffer;
    QPdfWriter writer{&buffer};
    std::vector<Block> blocks;
    bool break_next = false;     // the next block starts a new page
    double leading_space = 0.0;  // space before the first block
    detail::Faces faces{&writer};

    // While writing.
    QPdfWriter* out = nullptr;
    QPainter* painter = nullptr;
    std::unique_ptr<Sheet> sheet;
    int printed = 0;
    std::size_t done = 0;
    std::size_t total = 0;
    const Progress* progress = nullptr;
    bool stopped = false;
    std::optional<QString> fault;

    void setup_writer(QPdfWriter& w) const;

    QTextCharFormat char_format(const TextStyle& style, bool bold) const;

    // Inserts runs of text at the cursor, as plain text.
    void insert_spans(QTextCursor& at, const Spans& spans, const TextStyle& style) const;

    QString add_image(const QImage& image);

    double text_width_mm() const;

    // A sheet for what comes next: on a new page, or from `continue_at` (in
    // the writer's pixels) down the page being printed.
    void new_sheet(double continue_at = 0.0);

    static QTextBlockFormat no_height();

    // Where the flow on the sheet ends, in the writer's pixels down the
    // sheet: below the last block and the space after it.
    double flow_end();

    double page_height() const;
    int page_of(double y) const;

    // Each page draws what the layout put on it. The painter clips to the
    // page, but a PDF keeps clipped text in the page's text, so what the
    // layout is asked to draw is the page less a hair at both edges: a line
    // the layout moved to the top of the next page starts exactly on this
    // page's edge and would otherwise be drawn, clipped away, here too.
    void print(int pages);

    // Prints the sheet's first `pages` pages and starts a new sheet; the
    // caller is told how far the work has got and may stop it there.
    void flush(int pages);

    void begin_page();

    void tell();

    bool halted() const;

    QTextBlockFormat block_format(const Block& b, Align align) const;

    // A new block for the next paragraph, reusing an unused one.
    void start_block(const QTextBlockFormat& bf, const QTextCharFormat& cf);

    void place_paragraph(const Block& b);

    void place_image(const Block& b);

    static std::size_t column_count(const Table& def);

    static bool separate_borders(const Table& def);

    // The format every piece of the table shares.
    QTextTableFormat table_format(const Table& def) const;

    // Fills one row of a piece with row `r` of the table.
    void fill_row(QTextTable* table, int at_row, std::size_t r, const Table& def, std::size_t columns,
                  const std::vector<double>& col_mm);

    // Puts rows [from, to) of the table on the sheet, behind its heading
    // rows when it is not the table's first piece.
    Piece insert_piece(const Block& b, std::size_t from, std::size_t to, const std::vector<double>& col_mm);

    // Adds rows [piece.end, to) to the piece.
    void grow_piece(Piece& piece, const Block& b, std::size_t to, const std::vector<double>& col_mm);

    QRectF cell_rect(QTextTable* table, int row, int column, bool last_block) const;

    // Where a row of the piece lies on the sheet: the top of its first
    // cell's text, and the bottom of its frame (its lowest text, the cell's
    // padding and its line).
    double row_top(const Piece& piece, int r) const;
    double row_bottom(const Piece& piece, int r, const Table& def) const;

    // How many body rows of the piece, from its first, lie wholly on `page`.
    int rows_on_page(const Piece& piece, int first_body, int page, const Table& def) const;

    // Takes the piece's body rows from `keep` on off the sheet again.
    void drop_rows(Piece& piece, int keep);

    // Prints the sheet down to where its flow ends, draws the table straight
    // onto the page from there, and goes on below it with a new sheet.
    void draw_straight(const Block& b, const std::vector<double>& col_mm);

    // Lays a table out page by page: a piece of about a page at a time goes
    // on the sheet and is fitted to what is left of its page (rows taken off
    // or added); a full page is printed, and the table goes on at the top of
    // the next sheet under its repeated heading rows. Nothing ever lays out
    // more than a page of rows and the one or two it tried beyond it.
    void place_table(Block& b);

    void place(Block& b);

    Block& add(Block::Kind kind);
};

}  // namespace vlx::core::report
