// A report laid out as a flow of paragraphs, pictures and tables, paged one
// sheet at a time and written to PDF; report_table.cpp draws the tables of
// one-line cells.
#include "core/pdf_report.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include "core/report_table.h"

namespace vlx::core::report {
namespace {

using detail::PAGE_EDGE;
using detail::PT_PER_INCH;
using detail::WRITER_DPI;

// The layout's own unit: fixed lengths (widths, padding, borders) are given
// in pixels of the default resolution and scaled to the writer by Qt.
double layout_dpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return qRound(screen->logicalDotsPerInchY());
    return 100.0;
}

double mm_units(double mm) { return mm / MM_PER_INCH * layout_dpi(); }
double pt_units(double pt) { return pt / PT_PER_INCH * layout_dpi(); }
// The writer's pixels of a length in the layout's unit, and back.
double units_px(double units) { return units / layout_dpi() * WRITER_DPI; }
double px_units(double px) { return px / WRITER_DPI * layout_dpi(); }

Qt::Alignment qt_align(Align align) {
    switch (align) {
        case Align::center: return Qt::AlignHCenter;
        case Align::right: return Qt::AlignRight;
        case Align::left: break;
    }
    return Qt::AlignLeft;
}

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

}  // namespace

struct Report::Impl {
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

    void setup_writer(QPdfWriter& w) const {
        w.setResolution(WRITER_DPI);
        w.setPageSize(QPageSize(setup.size == PageSize::letter ? QPageSize::Letter : QPageSize::A4));
        w.setPageMargins(QMarginsF(setup.margin_left_mm, setup.margin_top_mm, setup.margin_right_mm,
                                   setup.margin_bottom_mm),
                         QPageLayout::Millimeter);
    }

    QTextCharFormat char_format(const TextStyle& style, bool bold) const {
        QTextCharFormat f;
        const QStringList families = report_font_families();
        if (!families.isEmpty()) f.setFontFamilies(families);
        f.setFontPointSize(style.size_pt);
        f.setFontWeight(style.bold || bold ? QFont::Bold : QFont::Normal);
        f.setForeground(style.color);
        // Letters stay letters: no ligature turns "ffi" into one glyph that
        // a reader of the file cannot search for.
        f.setFontStyleStrategy(QFont::PreferNoShaping);
        return f;
    }

    // Inserts runs of text at the cursor, as plain text.
    void insert_spans(QTextCursor& at, const Spans& spans, const TextStyle& style) const {
        for (const Span& span : spans) {
            QString text = printable_text(QString::fromStdString(span.text));
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            at.insertText(text, char_format(style, span.bold));
        }
    }

    QString add_image(const QImage& image) {
        const QString name = QStringLiteral("image_%1").arg(++sheet->images);
        sheet->doc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
        return name;
    }

    double text_width_mm() const {
        const QSizeF page = writer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        return page.width() - setup.margin_left_mm - setup.margin_right_mm;
    }

    // A sheet for what comes next: on a new page, or from `continue_at` (in
    // the writer's pixels) down the page being printed.
    void new_sheet(double continue_at = 0.0) {
        sheet = std::make_unique<Sheet>();
        QTextDocument& doc = sheet->doc;
        doc.setUndoRedoEnabled(false);
        doc.documentLayout()->setPaintDevice(out);
        doc.setDocumentMargin(0);
        doc.setPageSize(QSizeF(out->width(), out->height()));
        QFont base;
        const QStringList families = report_font_families();
        if (!families.isEmpty()) base.setFamilies(families);
        base.setPointSizeF(detail::BASE_PT);
        doc.setDefaultFont(base);
        if (continue_at <= 0.0) return;
        QTextCursor& cursor = sheet->cursor;
        QTextBlockFormat blank;
        blank.setLineHeight(px_units(continue_at), QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(blank);
        // The free block after it takes no height, so it never makes a page
        // of its own.
        cursor.insertBlock(no_height());
        sheet->continues = true;
        sheet->empty = false;
    }

    static QTextBlockFormat no_height() {
        QTextBlockFormat f;
        f.setLineHeight(0.0, QTextBlockFormat::FixedHeight);
        return f;
    }

    // Where the flow on the sheet ends, in the writer's pixels down the
    // sheet: below the last block and the space after it.
    double flow_end() {
        if (sheet->empty) return 0.0;
        QTextCursor& cursor = sheet->cursor;
        cursor.movePosition(QTextCursor::End);
        if (sheet->block_free)
            cursor.setBlockFormat(no_height());
        else
            cursor.insertBlock(no_height());
        sheet->block_free = true;
        return sheet->doc.documentLayout()->blockBoundingRect(cursor.block()).top();
    }

    double page_height() const { return sheet->doc.pageSize().height(); }
    int page_of(double y) const { return static_cast<int>(std::floor(y / page_height())); }

    // Each page draws what the layout put on it. The painter clips to the
    // page, but a PDF keeps clipped text in the page's text, so what the
    // layout is asked to draw is the page less a hair at both edges: a line
    // the layout moved to the top of the next page starts exactly on this
    // page's edge and would otherwise be drawn, clipped away, here too.
    void print(int pages) {
        QTextDocument& doc = sheet->doc;
        const QSizeF page = doc.pageSize();
        for (int i = 0; i < pages; ++i) {
            if (i > 0 || !sheet->continues) begin_page();
            const QRectF view(0.0, i * page.height(), page.width(), page.height());
            painter->save();
            painter->scale(out->width() / page.width(), out->height() / page.height());
            painter->translate(0.0, -view.top());
            painter->setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view.adjusted(0.0, PAGE_EDGE, 0.0, -PAGE_EDGE);
            context.palette.setColor(QPalette::Text, Qt::black);
            doc.documentLayout()->draw(painter, context);
            painter->restore();
        }
    }

    // Prints the sheet's first `pages` pages and starts a new sheet; the
    // caller is told how far the work has got and may stop it there.
    void flush(int pages) {
        print(pages);
        new_sheet();
        tell();
    }

    void begin_page() {
        if (printed > 0 && !out->newPage()) fault = QStringLiteral("a new page could not be started");
        ++printed;
    }

    void tell() {
        if (progress && *progress && !(*progress)(done, total)) stopped = true;
    }

    bool halted() const { return stopped || fault.has_value(); }

    QTextBlockFormat block_format(const Block& b, Align align) const {
        QTextBlockFormat f;
        f.setAlignment(qt_align(align));
        f.setTopMargin(b.space_before);
        f.setBottomMargin(b.space_after);
        return f;
    }

    // A new block for the next paragraph, reusing an unused one.
    void start_block(const QTextBlockFormat& bf, const QTextCharFormat& cf) {
        QTextCursor& cursor = sheet->cursor;
        cursor.movePosition(QTextCursor::End);
        if (sheet->block_free) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(cf);
            cursor.setCharFormat(cf);
        } else {
            cursor.insertBlock(bf, cf);
        }
        sheet->block_free = false;
        sheet->last_table = nullptr;
        sheet->empty = false;
    }

    void place_paragraph(const Block& b) {
        QTextCursor& cursor = sheet->cursor;
        cursor.beginEditBlock();
        start_block(block_format(b, b.style.align), char_format(b.style, false));
        insert_spans(cursor, b.spans, b.style);
        cursor.endEditBlock();
    }

    void place_image(const Block& b) {
        QTextCursor& cursor = sheet->cursor;
        cursor.beginEditBlock();
        start_block(block_format(b, b.align), char_format({}, false));
        QTextImageFormat f;
        f.setName(add_image(b.picture));
        f.setWidth(mm_units(b.width_mm));
        f.setHeight(mm_units(b.height_mm));
        cursor.insertImage(f);
        cursor.endEditBlock();
    }

    static std::size_t column_count(const Table& def) { return detail::column_count(def); }

    static bool separate_borders(const Table& def) {
        return def.grid_pt > 0.0 && def.inner_grid && def.separate_borders;
    }

    // The format every piece of the table shares.
    QTextTableFormat table_format(const Table& def) const {
        QTextTableFormat tf;
        tf.setCellSpacing(0);
        tf.setCellPadding(0);
        tf.setMargin(0);
        tf.setAlignment(qt_align(def.placement));
        if (separate_borders(def)) {
            tf.setBorder(pt_units(def.grid_pt / 2.0));
            tf.setBorderBrush(def.grid_color);
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            tf.setBorderCollapse(false);
        } else if (def.grid_pt > 0.0) {
            tf.setBorder(pt_units(def.grid_pt));
            tf.setBorderBrush(def.grid_color);
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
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

    // Fills one row of a piece with row `r` of the table.
    void fill_row(QTextTable* table, int at_row, std::size_t r, const Table& def, std::size_t columns,
                  const std::vector<double>& col_mm) {
        const Row& row = def.rows[r];
        const auto heading_rows = static_cast<std::size_t>(std::max(0, def.heading_rows));
        const bool heading = r < heading_rows;
        const bool separate = separate_borders(def);
        std::optional<QColor> row_fill = row.fill;
        if (!row_fill && !heading && def.alternate_fill && (r - heading_rows) % 2 == 1) row_fill = def.alternate_fill;
        for (std::size_t c = 0; c < columns; ++c) {
            const Cell empty;
            const Cell& cell = c < row.cells.size() ? row.cells[c] : empty;
            QTextTableCell qcell = table->cellAt(at_row, static_cast<int>(c));
            QTextTableCellFormat cf;
            cf.setTopPadding(pt_units(def.padding_top_pt));
            cf.setBottomPadding(pt_units(cell.padding_bottom_pt.value_or(def.padding_bottom_pt)));
            cf.setLeftPadding(pt_units(def.padding_side_pt));
            cf.setRightPadding(pt_units(def.padding_side_pt));
            cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            if (def.grid_pt > 0.0 && !separate) {
                cf.setBorder(pt_units(def.grid_pt));
                cf.setBorderBrush(def.grid_color);
                cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                if (!def.inner_grid) {
                    // Only the edges on the table's outline keep a line.
                    const double line = pt_units(def.grid_pt);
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
                const double room = col_mm[c] - 2.0 * def.padding_side_pt / PT_PER_INCH * MM_PER_INCH -
                                    (def.grid_pt > 0.0 ? def.grid_pt / PT_PER_INCH * MM_PER_INCH : 0.0);
                const double needed = faces.text_mm(cell.spans, style);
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

    // Puts rows [from, to) of the table on the sheet, behind its heading
    // rows when it is not the table's first piece.
    Piece insert_piece(const Block& b, std::size_t from, std::size_t to, const std::vector<double>& col_mm) {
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
        tf.setHeaderRowCount(static_cast<int>(std::min(heading_rows, piece.rows.size())));
        tf.setTopMargin(first ? b.space_before : 0.0);
        tf.setBottomMargin(to == def.rows.size() ? b.space_after : 0.0);

        QTextCursor& cursor = sheet->cursor;
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        if (!sheet->block_free) {
            // A space after a paragraph stands above the table instead: the
            // layout keeps no block margin before a table.
            QTextBlockFormat before = cursor.blockFormat();
            tf.setTopMargin(tf.topMargin() + before.bottomMargin());
            before.setBottomMargin(0);
            cursor.setBlockFormat(before);
            cursor.insertBlock();
        }
        piece.table = cursor.insertTable(static_cast<int>(piece.rows.size()), static_cast<int>(columns), tf);
        for (std::size_t i = 0; i < piece.rows.size(); ++i)
            fill_row(piece.table, static_cast<int>(i), piece.rows[i], def, columns, col_mm);
        cursor.movePosition(QTextCursor::End);
        cursor.endEditBlock();
        sheet->block_free = true;
        sheet->last_table = piece.table;
        sheet->empty = false;
        return piece;
    }

    // Adds rows [piece.end, to) to the piece.
    void grow_piece(Piece& piece, const Block& b, std::size_t to, const std::vector<double>& col_mm) {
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
        if (to == def.rows.size()) {
            QTextTableFormat tf = piece.table->format();
            tf.setBottomMargin(b.space_after);
            piece.table->setFormat(tf);
        }
        cursor.movePosition(QTextCursor::End);
        cursor.endEditBlock();
    }

    QRectF cell_rect(QTextTable* table, int row, int column, bool last_block) const {
        const QTextTableCell cell = table->cellAt(row, column);
        const QTextBlock block = last_block ? cell.lastCursorPosition().block() : cell.firstCursorPosition().block();
        return sheet->doc.documentLayout()->blockBoundingRect(block);
    }

    // Where a row of the piece lies on the sheet: the top of its first
    // cell's text, and the bottom of its frame (its lowest text, the cell's
    // padding and its line).
    double row_top(const Piece& piece, int r) const { return cell_rect(piece.table, r, 0, false).top(); }
    double row_bottom(const Piece& piece, int r, const Table& def) const {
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

    // How many body rows of the piece, from its first, lie wholly on `page`.
    int rows_on_page(const Piece& piece, int first_body, int page, const Table& def) const {
        const int rows = static_cast<int>(piece.rows.size());
        int r = first_body;
        while (r < rows && page_of(row_top(piece, r)) == page) ++r;
        // Only the last of them can reach past the page's end: each row
        // above it ends where the next begins.
        if (r > first_body && row_bottom(piece, r - 1, def) > (page + 1) * page_height() + PAGE_EDGE) --r;
        return r - first_body;
    }

    // Takes the piece's body rows from `keep` on off the sheet again.
    void drop_rows(Piece& piece, int keep) {
        const int rows = static_cast<int>(piece.rows.size());
        if (keep >= rows) return;
        QTextCursor& cursor = sheet->cursor;
        cursor.beginEditBlock();
        piece.table->removeRows(keep, rows - keep);
        piece.rows.resize(static_cast<std::size_t>(keep));
        piece.end = piece.rows.back() + 1;
        QTextTableFormat tf = piece.table->format();
        tf.setBottomMargin(0.0);
        piece.table->setFormat(tf);
        cursor.movePosition(QTextCursor::End);
        cursor.endEditBlock();
    }

    // Prints the sheet down to where its flow ends, draws the table straight
    // onto the page from there, and goes on below it with a new sheet.
    void draw_straight(const Block& b, const std::vector<double>& col_mm) {
        const double page_h = out->height();
        const double end = flow_end();
        const int page = std::max(0, static_cast<int>(std::floor((end + PAGE_EDGE) / page_h)));
        const double top = std::max(0.0, end - page * page_h);
        print(page + 1);
        if (page > 0) tell();
        if (halted()) return;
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
        if (!bottom) return;
        done = before + b.table.rows.size();
        // The blocks after it go on below it, on a new page once this one is full.
        const double below = *bottom + units_px(b.space_after);
        new_sheet(below < page_h - PAGE_EDGE ? below : 0.0);
    }

    // Lays a table out page by page: a piece of about a page at a time goes
    // on the sheet and is fitted to what is left of its page (rows taken off
    // or added); a full page is printed, and the table goes on at the top of
    // the next sheet under its repeated heading rows. Nothing ever lays out
    // more than a page of rows and the one or two it tried beyond it.
    void place_table(Block& b) {
        if (column_count(b.table) == 0 || b.table.rows.empty()) return;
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
            bool at_page_top = sheet->empty;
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
                    at_page_top = true;
                    continue;
                }
                if (fit == 0) {
                    // A row taller than a page: the layout splits it, and the
                    // next row starts a new page below it.
                    drop_rows(piece, first_body + 1);
                    page = page_of(row_bottom(piece, first_body, def) - PAGE_EDGE);
                    fit = 1;
                    break;
                }
                if (fit >= 2)
                    pitch = (row_top(piece, first_body + fit - 1) - row_top(piece, first_body)) / (fit - 1);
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
                const double step = pitch > 0.0 ? pitch : last_bottom - row_top(piece, first_body);
                if (trimmed || step <= 0.0 || room < step) break;  // the page is full
                grow_piece(piece, b, std::min(n, piece.end + static_cast<std::size_t>(room / step)), col_mm);
            }
            // The next page holds what a page under the heading rows holds.
            const double heading = row_top(piece, first_body) - row_top(piece, 0);
            if (at_page_top && from > heading_rows)
                estimate = static_cast<std::size_t>(fit);
            else if (pitch > 0.0)
                estimate = static_cast<std::size_t>(std::max(1.0, std::floor((page_height() - heading) / pitch)));
            done += piece.end - from;
            from = piece.end;
            if (sheet->doc.pageCount() > MAX_SHEET_PAGES) {
                fault = QStringLiteral("a table row is too long to lay out");
                return;
            }
            flush(page + 1);
        }
    }

    void place(Block& b) {
        if (b.break_before && !sheet->empty) flush(sheet->doc.pageCount());
        if (halted()) return;
        switch (b.kind) {
            case Block::Kind::paragraph: place_paragraph(b); ++done; break;
            case Block::Kind::image: place_image(b); ++done; break;
            case Block::Kind::table: place_table(b); break;
        }
        if (!fault && sheet->doc.pageCount() > MAX_SHEET_PAGES) fault = QStringLiteral("the text is too long to lay out");
    }

    Block& add(Block::Kind kind) {
        Block& b = blocks.emplace_back();
        b.kind = kind;
        b.break_before = break_next;
        break_next = false;
        b.space_before = leading_space;
        leading_space = 0.0;
        return b;
    }
};

Report::Report(PageSetup setup) : impl_(new Impl) {
    impl_->setup = setup;
    impl_->buffer.open(QIODevice::WriteOnly);
    impl_->setup_writer(impl_->writer);
}

Report::~Report() { delete impl_; }

double Report::text_width_mm() const { return impl_->text_width_mm(); }

void Report::paragraph(const Spans& spans, const TextStyle& style) {
    Block& b = impl_->add(Block::Kind::paragraph);
    b.spans = spans;
    b.style = style;
}

void Report::space(double mm) {
    // The space widens the bottom margin of the block before it, or the top
    // margin of the first one.
    const double units = mm_units(std::max(0.0, mm));
    if (!impl_->blocks.empty())
        impl_->blocks.back().space_after += units;
    else
        impl_->leading_space += units;
}

void Report::page_break() { impl_->break_next = true; }

bool Report::image(const std::string& path, double width_mm, double height_mm, Align align) {
    QImage picture(QString::fromStdString(path));
    if (picture.isNull()) return false;
    Block& b = impl_->add(Block::Kind::image);
    b.picture = std::move(picture);
    b.width_mm = width_mm;
    b.height_mm = height_mm;
    b.align = align;
    return true;
}

double Report::width_scale(const Table& def) const { return detail::width_scale(def, text_width_mm()); }

void Report::table(Table table) {
    if (Impl::column_count(table) == 0 || table.rows.empty()) return;
    Block& b = impl_->add(Block::Kind::table);
    b.table = std::move(table);
}

void Report::box(const Spans& spans, const TextStyle& style, double border_pt, const QColor& border_color,
                 double padding_pt) {
    Table t;
    t.grid_pt = border_pt;
    t.grid_color = border_color;
    t.placement = Align::left;
    t.widths_mm = {text_width_mm()};
    t.padding_top_pt = t.padding_bottom_pt = t.padding_side_pt = padding_pt;
    t.single_line = false;
    t.style = style;
    Cell cell(spans);
    cell.align = style.align;
    t.rows.push_back(Row{{cell}, std::nullopt, std::nullopt, std::nullopt});
    table(std::move(t));
}

core::Status Report::write(const std::string& path, const Progress& progress) {
    const auto refuse = [&](const QString& error) {
        return core::Failure{"pdf_nije_sacuvan", Json{{"file", path}, {"e", error.toStdString()}},
                             "The PDF file {file} could not be saved: {e}"};
    };
    // The pages go to a file beside the target, which takes the target's
    // place only once the last page is in it: a refused, failed or stopped
    // report leaves no file behind, nor an old one changed.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return refuse(file.errorString());
    Impl& d = *impl_;
    detail::keep_page_buffers();
    QPdfWriter out(&file);
    d.setup_writer(out);
    d.out = &out;
    d.printed = 0;
    d.done = 0;
    d.total = 0;
    for (const Block& b : d.blocks) d.total += b.kind == Block::Kind::table ? b.table.rows.size() : 1;
    d.progress = &progress;
    d.stopped = false;
    d.fault.reset();
    {
        QPainter painter;
        if (!painter.begin(&out)) {
            file.cancelWriting();
            return refuse(QStringLiteral("the PDF writer could not start"));
        }
        d.painter = &painter;
        d.new_sheet();
        // Once before the first page is laid out: the writer and its fonts
        // are set up, the pages are still to come.
        d.tell();
        for (Block& b : d.blocks) {
            if (d.halted()) break;
            d.place(b);
        }
        if (!d.halted()) {
            // What the last sheet holds, or the one empty page of an empty
            // report; none after a table that filled the last page.
            if (!d.sheet->empty || d.printed == 0) d.print(std::max(1, d.sheet->doc.pageCount()));
            d.tell();
        }
        d.sheet.reset();
        d.painter = nullptr;
        // The writer finishes its file when the painting ends.
        if (!painter.end() && !d.halted()) d.fault = QStringLiteral("the PDF writer could not finish the file");
    }
    d.out = nullptr;
    d.progress = nullptr;
    if (d.stopped) {
        file.cancelWriting();
        return refuse(QStringLiteral("stopped before it was finished"));
    }
    if (d.fault) {
        file.cancelWriting();
        return refuse(*d.fault);
    }
    if (file.error() != QFileDevice::NoError || file.size() == 0) {
        const QString error = file.errorString();
        file.cancelWriting();
        return refuse(error);
    }
    if (!file.commit()) return refuse(file.errorString());
    return {};
}

}  // namespace vlx::core::report
