// The tables of a report's flow laid out on the sheets: through the
// rich-text layout a piece of about a page at a time, each piece fitted to
// what is left of its page, or drawn straight onto the page when every cell
// is one line of plain text (report_table.cpp).
#include "core/report_sheet.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextTable>

namespace vlx::core::report {

using detail::Block;
using detail::FIRST_ESTIMATE;
using detail::MAX_SHEET_PAGES;
using detail::mm_units;
using detail::PAGE_EDGE;
using detail::Piece;
using detail::pt_units;
using detail::PT_PER_INCH;
using detail::qt_align;
using detail::units_px;
using detail::WRITER_DPI;

std::size_t Report::Impl::column_count(const Table& def) {
return detail::column_count(def);
}

// The one test for this mode, so that the table's format and its cells' formats agree on who draws
// the lines.
bool Report::Impl::separate_borders(const Table& def) {
    return def.grid_pt > 0.0 && def.inner_grid && def.separate_borders;
}

// Builds what the pieces of one table share: placement, borders and column widths. The margins and
// the heading row count differ between pieces and are set in insert_piece.
QTextTableFormat Report::Impl::table_format(const Table& def) const {
    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    tf.setMargin(0);
    tf.setAlignment(qt_align(def.placement));
    if (separate_borders(def)) {
        // Two neighbouring cells each draw half the line: a grid of 0.5 pt is two borders of 0.25
        // pt side by side.
        tf.setBorder(pt_units(def.grid_pt / 2.0));
        tf.setBorderBrush(def.grid_color);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderCollapse(false);
    } else if (def.grid_pt > 0.0) {
        tf.setBorder(pt_units(def.grid_pt));
        tf.setBorderBrush(def.grid_color);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        // Collapsed borders are shared by neighbouring cells, so here the full line width is
        // given.
        tf.setBorderCollapse(true);
    } else {
        tf.setBorder(0);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    }
    if (!def.widths_mm.empty()) {
        const double scale = detail::width_scale(def, text_width_mm());
        double total_mm = 0.0;
        for (double w : def.widths_mm) total_mm += w;
        // Separate borders stand beside the cell's width, not within it: a
        // cell's own two halves, and its share of the table's outline.
        const double n = static_cast<double>(def.widths_mm.size());
        // With a 0.5 pt grid and four columns each column gives up 0.5 * (1 + 1/4) = 0.625 pt. The
        // four together give up 2.5 pt: 2 pt for the cells' own borders and 0.5 pt for the
        // outline, so the table keeps its full width.
        const double borders_mm =
                separate_borders(def) ? def.grid_pt / PT_PER_INCH * MM_PER_INCH * (1.0 + 1.0 / n) : 0.0;
        QList<QTextLength> widths;
        for (double w : def.widths_mm)
            widths << QTextLength(QTextLength::FixedLength, mm_units(std::max(0.0, w * scale - borders_mm)));
        tf.setColumnWidthConstraints(widths);
        tf.setWidth(QTextLength(QTextLength::FixedLength, mm_units(total_mm * scale)));
    }
    return tf;
}

// Fills one row of a piece. `at_row` is its place in the piece's table and `r` its index in the
// whole table; fills and outline go by `r`, so a row looks the same whichever piece it lands in.
void Report::Impl::fill_row(QTextTable* table, int at_row, std::size_t r, const Table& def, std::size_t columns,
                            const std::vector<double>& col_mm) {
    const Row& row = def.rows[r];
    const auto heading_rows = static_cast<std::size_t>(std::max(0, def.heading_rows));
    const bool heading = r < heading_rows;
    const bool separate = separate_borders(def);
    std::optional<QColor> row_fill = row.fill;
    // Counted from the first body row: with one heading row, rows 2, 4 and 6 (from zero) are
    // shaded. A row's own fill wins, and heading rows are left out.
    if (!row_fill && !heading && def.alternate_fill && (r - heading_rows) % 2 == 1) row_fill = def.alternate_fill;
    for (std::size_t c = 0; c < columns; ++c) {
        // A row with fewer cells than the table has columns is completed with empty cells, which
        // still get their padding, fill and borders.
        const Cell empty;
        const Cell& cell = c < row.cells.size() ? row.cells[c] : empty;
        QTextTableCell qcell = table->cellAt(at_row, static_cast<int>(c));
        QTextTableCellFormat cf;
        cf.setTopPadding(pt_units(def.padding_top_pt));
        cf.setBottomPadding(pt_units(cell.padding_bottom_pt.value_or(def.padding_bottom_pt)));
        cf.setLeftPadding(pt_units(def.padding_side_pt));
        cf.setRightPadding(pt_units(def.padding_side_pt));
        cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        // With separate borders the lines come from the table's format, so the cells set none
        // here.
        if (def.grid_pt > 0.0 && !separate) {
            cf.setBorder(pt_units(def.grid_pt));
            cf.setBorderBrush(def.grid_color);
            cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            if (!def.inner_grid) {
                // Only the edges on the table's outline keep a line.
                const double line = pt_units(def.grid_pt);
                // The edges are judged by the index in the whole table: a page break in the middle
                // draws no bottom line, while a repeated first heading row brings its top line
                // with it.
                cf.setTopBorder(r == 0 ? line : 0.0);
                cf.setBottomBorder(r + 1 == def.rows.size() ? line : 0.0);
                cf.setLeftBorder(c == 0 ? line : 0.0);
                cf.setRightBorder(c + 1 == columns ? line : 0.0);
            }
        }
        const std::optional<QColor> fill = cell.fill ? cell.fill : (row_fill ? row_fill : def.fill);
        if (fill) cf.setBackground(*fill);
        qcell.setFormat(cf);

        TextStyle style = cell.style ? *cell.style : (row.style ? *row.style : def.style);
        // A single-line cell of a fixed column shrinks its text to fit.
        if (def.single_line && c < def.widths_mm.size() && cell.image_path.empty()) {
            // The width left for text: the column less both side paddings and one grid line. A 30
            // mm column with 3 pt padding and a 0.5 pt grid loses 6.5 pt, about 2.3 mm, and leaves
            // about 27.7 mm.
            const double room = col_mm[c] - 2.0 * def.padding_side_pt / PT_PER_INCH * MM_PER_INCH -
                                (def.grid_pt > 0.0 ? def.grid_pt / PT_PER_INCH * MM_PER_INCH : 0.0);
            const double needed = faces.text_mm(cell.spans, style);
            // Text width grows in proportion to font size, so a text needing twice the room goes
            // from 10 pt to 5 pt. A column with no room left keeps the size, as the ratio would be
            // zero or negative.
            if (room > 0.0 && needed > room) style.size_pt *= room / needed;
        }
        const Align align = cell.align ? *cell.align
                            : row.align ? *row.align
                            : c < def.column_align.size() ? def.column_align[c]
                                                           : Align::left;
        QTextCursor at = qcell.firstCursorPosition();
        QTextBlockFormat bf;
        bf.setAlignment(qt_align(align));
        bf.setNonBreakableLines(def.single_line);
        // The cell's own format lives on its first block's character
        // format, so only the block format is set here.
        at.setBlockFormat(bf);
        QImage picture;
        if (!cell.image_path.empty()) picture = QImage(QString::fromStdString(cell.image_path));
        // An image that cannot be read leaves the picture null, and the cell's spans are printed
        // in its place.
        if (!picture.isNull()) {
            QTextImageFormat f;
            f.setName(add_image(picture));
            f.setWidth(mm_units(cell.image_width_mm));
            f.setHeight(mm_units(cell.image_height_mm));
            at.insertImage(f);
        } else {
            insert_spans(at, cell.spans, style);
        }
    }
}

// Adds the rows from `from` up to but not including `to` as a new table at the end of the sheet,
// with the heading rows in front when the piece continues a table. With one heading row, from 41
// to 80 gives rows 0, 41, 42 and so on to 79. `piece.rows` maps each row of the new table back to
// its index in the whole one.
Piece Report::Impl::insert_piece(const Block& b, std::size_t from, std::size_t to, const std::vector<double>& col_mm) {
    const Table& def = b.table;
    const std::size_t columns = column_count(def);
    const auto heading_rows = std::min(static_cast<std::size_t>(std::max(0, def.heading_rows)), def.rows.size());
    const bool first = from <= heading_rows;
    Piece piece;
    if (!first)
        for (std::size_t r = 0; r < heading_rows; ++r) piece.rows.push_back(r);
    for (std::size_t r = first ? 0 : from; r < to; ++r) piece.rows.push_back(r);
    piece.end = to;

    QTextTableFormat tf = table_format(def);
    // The layout repeats these rows by itself when a piece breaks across pages, as it does when a
    // single row is taller than a page.
    tf.setHeaderRowCount(static_cast<int>(std::min(heading_rows, piece.rows.size())));
    // The space before belongs to the first piece and the space after to the one holding the last
    // row; pieces between them get neither, so a continued table starts at the top of its page.
    tf.setTopMargin(first ? b.space_before : 0.0);
    tf.setBottomMargin(to == def.rows.size() ? b.space_after : 0.0);

    QTextCursor& cursor = sheet->cursor;
    // The edit block groups the changes, so the layout is brought up to date once at the end and
    // not after every cell.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!sheet->block_free) {
        // A space after a paragraph stands above the table instead: the
        // layout keeps no block margin before a table.
        QTextBlockFormat before = cursor.blockFormat();
        tf.setTopMargin(tf.topMargin() + before.bottomMargin());
        // Cleared because the table's top margin now carries it; otherwise the space could count
        // twice.
        before.setBottomMargin(0);
        cursor.setBlockFormat(before);
        cursor.insertBlock();
    }
    piece.table = cursor.insertTable(static_cast<int>(piece.rows.size()), static_cast<int>(columns), tf);
    for (std::size_t i = 0; i < piece.rows.size(); ++i)
        fill_row(piece.table, static_cast<int>(i), piece.rows[i], def, columns, col_mm);
    cursor.movePosition(QTextCursor::End);
    cursor.endEditBlock();
    // A table is followed by an empty block, which the next insertion can use instead of adding
    // one of its own.
    sheet->block_free = true;
    sheet->last_table = piece.table;
    sheet->empty = false;
    return piece;
}

// Appends the rows from `piece.end` up to `to` to a piece already laid out. They must follow on
// directly, so that `piece.rows` still matches the table row by row.
void Report::Impl::grow_piece(Piece& piece, const Block& b, std::size_t to, const std::vector<double>& col_mm) {
    const Table& def = b.table;
    const std::size_t columns = column_count(def);
    QTextCursor& cursor = sheet->cursor;
    cursor.beginEditBlock();
    const int first_new = piece.table->rows();
    piece.table->appendRows(static_cast<int>(to - piece.end));
    for (std::size_t r = piece.end; r < to; ++r) {
        piece.rows.push_back(r);
        fill_row(piece.table, first_new + static_cast<int>(r - piece.end), r, def, columns, col_mm);
    }
    piece.end = to;
    // insert_piece left the bottom margin at zero while rows were still to come; once the last row
    // is in, the space after the table is due.
    if (to == def.rows.size()) {
        QTextTableFormat tf = piece.table->format();
        tf.setBottomMargin(b.space_after);
        piece.table->setFormat(tf);
    }
    cursor.movePosition(QTextCursor::End);
    cursor.endEditBlock();
}

// The rectangle of the first or last text block in a cell, in document coordinates that run on
// from page to page. It leaves out the cell's padding, which row_bottom adds back.
QRectF Report::Impl::cell_rect(QTextTable* table, int row, int column, bool last_block) const {
    const QTextTableCell cell = table->cellAt(row, column);
    const QTextBlock block = last_block ? cell.lastCursorPosition().block() : cell.firstCursorPosition().block();
    return sheet->doc.documentLayout()->blockBoundingRect(block);
}

double Report::Impl::row_top(const Piece& piece, int r) const {
return cell_rect(piece.table, r, 0, false).top();
}

// Takes the lowest text of all the row's cells, then adds the largest bottom padding among them
// and a grid line. A cell with less padding than the table's does not lower the sum, so the row is
// not taken for shorter than it is.
double Report::Impl::row_bottom(const Piece& piece, int r, const Table& def) const {
    double bottom = 0.0;
    double padding = def.padding_bottom_pt;
    const Row& row = def.rows[piece.rows[static_cast<std::size_t>(r)]];
    for (int c = 0; c < piece.table->columns(); ++c) {
        bottom = std::max(bottom, cell_rect(piece.table, r, c, true).bottom());
        if (static_cast<std::size_t>(c) < row.cells.size() && row.cells[static_cast<std::size_t>(c)].padding_bottom_pt)
            padding = std::max(padding, *row.cells[static_cast<std::size_t>(c)].padding_bottom_pt);
    }
    return bottom + (padding + def.grid_pt) / PT_PER_INCH * WRITER_DPI;
}

// Counts the body rows lying wholly on the page, which is numbered from zero and ends at (page +
// 1) times the page height. PAGE_EDGE allows for small measuring differences there. Zero means
// that not even the first body row fits.
int Report::Impl::rows_on_page(const Piece& piece, int first_body, int page, const Table& def) const {
    const int rows = static_cast<int>(piece.rows.size());
    int r = first_body;
    while (r < rows && page_of(row_top(piece, r)) == page) ++r;
    // Only the last of them can reach past the page's end: each row
    // above it ends where the next begins.
    if (r > first_body && row_bottom(piece, r - 1, def) > (page + 1) * page_height() + PAGE_EDGE) --r;
    return r - first_body;
}

// Takes off the rows from `keep` on. At least one row must stay, since the new end is read from
// the last one kept; the next piece then starts with the first row dropped.
void Report::Impl::drop_rows(Piece& piece, int keep) {
    const int rows = static_cast<int>(piece.rows.size());
    if (keep >= rows) return;
    QTextCursor& cursor = sheet->cursor;
    cursor.beginEditBlock();
    piece.table->removeRows(keep, rows - keep);
    piece.rows.resize(static_cast<std::size_t>(keep));
    piece.end = piece.rows.back() + 1;
    QTextTableFormat tf = piece.table->format();
    // The table no longer ends in this piece, so the space after it must not stand here.
    tf.setBottomMargin(0.0);
    piece.table->setFormat(tf);
    cursor.movePosition(QTextCursor::End);
    cursor.endEditBlock();
}

// Prints the flow laid out so far, paints the table from where that flow ends, and opens a new
// sheet below the table for the blocks that follow.
void Report::Impl::draw_straight(const Block& b, const std::vector<double>& col_mm) {
    const double page_h = out->height();
    const double end = flow_end();
    // With a page height of 1000 and a flow ending at 2300, the table starts on page 2 (from zero)
    // at 300. An end within PAGE_EDGE of the bottom counts as the next page, and the slightly
    // negative top this gives is raised to zero.
    const int page = std::max(0, static_cast<int>(std::floor((end + PAGE_EDGE) / page_h)));
    const double top = std::max(0.0, end - page * page_h);
    print(page + 1);
    if (page > 0) tell();
    if (halted()) return;
    // The drawing counts its rows from zero, so the units done before this table are kept to add
    // them to.
    const std::size_t before = done;
    detail::Canvas canvas{painter, static_cast<double>(out->width()), page_h, [&](std::size_t rows) {
                              done = before + rows;
                              tell();
                              if (halted()) return false;
                              begin_page();
                              return !halted();
                          }};
    const std::optional<double> bottom = detail::draw_table(b.table, col_mm, top, units_px(b.space_before),
                                                            top <= PAGE_EDGE, canvas, faces);
    // No bottom means the drawing did not reach the end, so the rest of the table is not counted
    // as done and no new sheet is opened.
    if (!bottom) return;
    done = before + b.table.rows.size();
    // The blocks after it go on below it, on a new page once this one is full.
    const double below = *bottom + units_px(b.space_after);
    new_sheet(below < page_h - PAGE_EDGE ? below : 0.0);
}

// Lays a table out page by page. Each round inserts a piece of an estimated number of rows,
// measures it, trims or grows it until the page is full, then prints it and goes on with the next
// row. Piece by piece the document stays short, which keeps the time in step with the number of
// rows.
void Report::Impl::place_table(Block& b) {
    if (column_count(b.table) == 0 || b.table.rows.empty()) return;
    // Measured over the whole table and stored in the block before any piece is made, so each
    // piece gets the same fixed columns.
    if (b.table.widths_mm.empty()) b.table.widths_mm = detail::fitted_widths_mm(b.table, faces);
    const Table& def = b.table;
    const std::size_t n = def.rows.size();
    const auto heading_rows = std::min(static_cast<std::size_t>(std::max(0, def.heading_rows)), n);
    std::vector<double> col_mm;
    const double scale = detail::width_scale(def, text_width_mm());
    for (double w : def.widths_mm) col_mm.push_back(w * scale);
    if (detail::drawn_straight(def)) {
        draw_straight(b, col_mm);
        return;
    }

    std::size_t from = 0;  // the first row not yet printed
    std::size_t estimate = FIRST_ESTIMATE;
    while (!halted()) {
        // Read before insert_piece, which marks the sheet as no longer empty.
        bool at_page_top = sheet->empty;
        // The estimate counts body rows, so the first piece starts counting after the heading:
        // with one heading row and an estimate of 40 it runs up to row 41.
        const std::size_t start = std::max(from, heading_rows);
        Piece piece = insert_piece(b, from, std::min(n, start + estimate), col_mm);
        const int first_body = static_cast<int>(std::min(heading_rows, piece.rows.size()));
        if (first_body == static_cast<int>(piece.rows.size())) {  // heading rows only
            done += n - from;
            return;
        }
        int page = page_of(row_top(piece, 0));
        double pitch = 0.0;
        int fit = 0;
        bool trimmed = false;  // rows were taken off: the page is full
        for (;;) {
            fit = rows_on_page(piece, first_body, page, def);
            const int body = static_cast<int>(piece.rows.size()) - first_body;
            if (fit == 0 && !at_page_top) {
                // Not one row fits under what stands above it: the
                // table starts on the next page.
                QTextCursor& cursor = sheet->cursor;
                cursor.beginEditBlock();
                QTextTableFormat tf = piece.table->format();
                tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                piece.table->setFormat(tf);
                cursor.endEditBlock();
                page = page_of(row_top(piece, 0));
                // Set so that this step is taken once at most: if the row still does not fit at
                // the top of a page, it is treated as taller than a page.
                at_page_top = true;
                continue;
            }
            if (fit == 0) {
                // A row taller than a page: the layout splits it, and the
                // next row starts a new page below it.
                drop_rows(piece, first_body + 1);
                // The split row ends on a later page, and printing must reach that far. PAGE_EDGE
                // is taken off so that a row ending right at a page's edge does not count as
                // reaching the next.
                page = page_of(row_bottom(piece, first_body, def) - PAGE_EDGE);
                fit = 1;
                break;
            }
            if (fit >= 2)
                pitch = (row_top(piece, first_body + fit - 1) - row_top(piece, first_body)) / (fit - 1);
            // The rows past the page's end go back to the next piece.
            if (fit < body) {
                drop_rows(piece, first_body + fit);
                trimmed = true;
                continue;  // measured again: what stays must lie on the page
            }
            if (piece.end == n) {
                // The table ends on this page; the flow goes on below it.
                done += n - from;
                return;
            }
            const double last_bottom = row_bottom(piece, first_body + fit - 1, def);
            const double room = (page + 1) * page_height() - last_bottom;
            // The average row height when two or more rows were measured, else the height of the
            // single row.
            const double step = pitch > 0.0 ? pitch : last_bottom - row_top(piece, first_body);
            // After trimming, the next row is known not to fit; growing again would add it back
            // and the loop would not end.
            if (trimmed || step <= 0.0 || room < step) break;  // the page is full
            // With 130 units of room and rows of 20, six more are added and then measured. Rows of
            // uneven height may overshoot, and the next round trims them.
            grow_piece(piece, b, std::min(n, piece.end + static_cast<std::size_t>(room / step)), col_mm);
        }
        // The next page holds what a page under the heading rows holds.
        const double heading = row_top(piece, first_body) - row_top(piece, 0);
        // A piece that filled a whole page under repeated headings gives a true count for the next
        // one. Otherwise the count comes from the row height: a page of 1000 with a heading of 30
        // and rows of 20 gives 48, and at least one, so that the table moves on.
        if (at_page_top && from > heading_rows)
            estimate = static_cast<std::size_t>(fit);
        else if (pitch > 0.0)
            estimate = static_cast<std::size_t>(std::max(1.0, std::floor((page_height() - heading) / pitch)));
        // Counts the table's own rows; headings repeated on later pages are not counted again.
        done += piece.end - from;
        from = piece.end;
        if (sheet->doc.pageCount() > MAX_SHEET_PAGES) {
            fault = QStringLiteral("a table row is too long to lay out");
            return;
        }
        // The page count is one more than the page's index. What is left of the table starts a new
        // piece.
        flush(page + 1);
    }
}

}  // namespace vlx::core::report
