// A report laid out as a flow of paragraphs, pictures and tables, paged one
// sheet at a time and written to PDF; report_layout.cpp lays its tables out
// and report_table.cpp draws the tables of one-line cells.
#include "core/pdf_report.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QSaveFile>
#include <QScreen>
#include <QTextBlock>
#include <QUrl>

#include "core/report_sheet.h"

namespace vlx::core::report {

using detail::Block;
using detail::MAX_SHEET_PAGES;
using detail::mm_units;
using detail::PAGE_EDGE;
using detail::px_units;
using detail::qt_align;
using detail::Sheet;
using detail::WRITER_DPI;

namespace detail {

// The resolution in which a text document's format lengths count. Qt's layout scales margins,
// image sizes and fixed line heights from this default to that of its paint device, so the choice
// must follow the one Qt makes itself, rounding included; another value would make every
// millimetre come out too long or too short.
double layout_dpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return qRound(screen->logicalDotsPerInchY());
    return 100.0;
}

double mm_units(double mm) { return mm / MM_PER_INCH * layout_dpi(); }
double pt_units(double pt) { return pt / PT_PER_INCH * layout_dpi(); }
// Formats are given in layout units, while positions read back from a laid-out sheet are in writer
// pixels; this and px_units convert between the two. At a layout resolution of 96, 96 units are
// one inch and so WRITER_DPI pixels.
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

}  // namespace detail

// Run on both the writer held for measuring and the one write() draws on, so the text width given
// out while the report is built is that of the pages printed. The page size goes first, since Qt
// checks margins against the page they are set on.
void Report::Impl::setup_writer(QPdfWriter& w) const {
    w.setResolution(WRITER_DPI);
    w.setPageSize(QPageSize(setup.size == PageSize::letter ? QPageSize::Letter : QPageSize::A4));
    w.setPageMargins(QMarginsF(setup.margin_left_mm, setup.margin_top_mm, setup.margin_right_mm,
                               setup.margin_bottom_mm),
                     QPageLayout::Millimeter);
}

QTextCharFormat Report::Impl::char_format(const TextStyle& style, bool bold) const {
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

void Report::Impl::insert_spans(QTextCursor& at, const Spans& spans, const TextStyle& style) const {
    for (const Span& span : spans) {
        QString text = printable_text(QString::fromStdString(span.text));
        // A plain newline would make insertText start a new block, with the paragraph's margins
        // repeated; the separator breaks the line inside the same block.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        at.insertText(text, char_format(style, span.bold));
    }
}

QString Report::Impl::add_image(const QImage& image) {
    // The counter belongs to the sheet, as does the document that keeps the pictures. A name used
    // twice in one document would replace the earlier picture.
    const QString name = QStringLiteral("image_%1").arg(++sheet->images);
    sheet->doc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
    return name;
}

// The full sheet less the side margins: a 210 mm page with margins of 20 mm on each side leaves
// 170 mm. It needs no running write(), as it asks the writer set up in the constructor.
double Report::Impl::text_width_mm() const {
    const QSizeF page = writer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return page.width() - setup.margin_left_mm - setup.margin_right_mm;
}

// Replaces the current sheet; cursors and tables of the old document are gone after it. With
// continue_at above zero, in writer pixels, the last printed page is still partly free: a blank
// block of that height stands for what is already drawn there, and the flow goes on below it.
void Report::Impl::new_sheet(double continue_at) {
    sheet = std::make_unique<Sheet>();
    QTextDocument& doc = sheet->doc;
    doc.setUndoRedoEnabled(false);
    doc.documentLayout()->setPaintDevice(out);
    // The writer's width and height already leave out the page margins, so a margin of the
    // document would be added to them.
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
    // Makes print() draw the sheet's first page onto the page already begun instead of starting a
    // new one.
    sheet->continues = true;
    sheet->empty = false;
}

QTextBlockFormat Report::Impl::no_height() {
    QTextBlockFormat f;
    f.setLineHeight(0.0, QTextBlockFormat::FixedHeight);
    return f;
}

// Where the next block would start, in writer pixels from the top of the sheet's first page. The
// end is found by asking the layout for the top of a block without height, which stays marked free
// so that start_block takes it over and no blank line is left.
double Report::Impl::flow_end() {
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

double Report::Impl::page_height() const {
return sheet->doc.pageSize().height();
}

// Pages count from 0, and a position exactly on a boundary belongs to the later page: with a
// height of 1000, 999.5 is on page 0 and 1000 on page 1.
int Report::Impl::page_of(double y) const {
return static_cast<int>(std::floor(y / page_height()));
}

void Report::Impl::print(int pages) {
    QTextDocument& doc = sheet->doc;
    const QSizeF page = doc.pageSize();
    for (int i = 0; i < pages; ++i) {
        // A continued sheet draws its page 0 on the page that is already open; each page after it
        // needs its own.
        if (i > 0 || !sheet->continues) begin_page();
        const QRectF view(0.0, i * page.height(), page.width(), page.height());
        painter->save();
        painter->scale(out->width() / page.width(), out->height() / page.height());
        // Brings page i to the top of the paper: with a page height of 1000, page 2 is moved up by
        // 2000.
        painter->translate(0.0, -view.top());
        painter->setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // Pulled in at the top and bottom so that a block of a neighbouring page that merely
        // touches the boundary is not drawn here as well.
        context.clip = view.adjusted(0.0, PAGE_EDGE, 0.0, -PAGE_EDGE);
        // Text without a colour of its own takes the palette's, which would otherwise be the
        // application's and could be light on white paper.
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }
}

void Report::Impl::flush(int pages) {
    print(pages);
    new_sheet();
    tell();
}

void Report::Impl::begin_page() {
    // The painter opens the first page itself when it begins, so asking for one while nothing is
    // printed would put an empty page in front.
    if (printed > 0 && !out->newPage()) fault = QStringLiteral("a new page could not be started");
    ++printed;
}

void Report::Impl::tell() {
    // The callback answers false to stop the report. That only sets a flag, which place() and
    // write() look at between steps. A null pointer or an empty function means nobody is
    // listening.
    if (progress && *progress && !(*progress)(done, total)) stopped = true;
}

bool Report::Impl::halted() const {
return stopped || fault.has_value();
}

QTextBlockFormat Report::Impl::block_format(const Block& b, Align align) const {
    QTextBlockFormat f;
    f.setAlignment(qt_align(align));
    f.setTopMargin(b.space_before);
    f.setBottomMargin(b.space_after);
    return f;
}

// A text document has at least one block even when nothing was put in it, and flow_end leaves a
// free one too. Such a block is given the new formats instead of adding another after it, which
// would leave an empty line. The last table is forgotten because this block now follows it.
void Report::Impl::start_block(const QTextBlockFormat& bf, const QTextCharFormat& cf) {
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

void Report::Impl::place_paragraph(const Block& b) {
    QTextCursor& cursor = sheet->cursor;
    cursor.beginEditBlock();
    start_block(block_format(b, b.style.align), char_format(b.style, false));
    insert_spans(cursor, b.spans, b.style);
    cursor.endEditBlock();
}

void Report::Impl::place_image(const Block& b) {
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

void Report::Impl::place(Block& b) {
    // A break before anything is on the sheet is dropped, so a report that opens with a page break
    // gets no blank first page. The flush can itself end in a stop or a fault, hence the check
    // after it.
    if (b.break_before && !sheet->empty) flush(sheet->doc.pageCount());
    if (halted()) return;
    switch (b.kind) {
        case Block::Kind::paragraph: place_paragraph(b); ++done; break;
        case Block::Kind::image: place_image(b); ++done; break;
        // Done is not raised here for a table, as write() counts a table by its rows in the total.
        case Block::Kind::table: place_table(b); break;
    }
    if (!fault && sheet->doc.pageCount() > MAX_SHEET_PAGES) fault = QStringLiteral("the text is too long to lay out");
}

// The new block takes the page break and leading space that were waiting and clears both, so they
// act once. Several page breaks in a row therefore make one, and a break after the last block has
// no effect.
Block& Report::Impl::add(Block::Kind kind) {
    Block& b = blocks.emplace_back();
    b.kind = kind;
    b.break_before = break_next;
    break_next = false;
    b.space_before = leading_space;
    leading_space = 0.0;
    return b;
}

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

// Calls add up: 3 mm and then 2 mm after one block give it 5 mm. A negative space counts as none.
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
    // Refused before a block is added, so a waiting page break or space stays for the next block.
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

// A table of one cell as wide as the text, its grid serving as the border; the text may wrap, as
// the cell is not held to a single line.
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
    // A table counts once per row, any other block once: two paragraphs and a table of 10 rows
    // make 12.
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
        // The sheet's document has the writer as its paint device, so it goes while the writer
        // still exists.
        d.sheet.reset();
        d.painter = nullptr;
        // The writer finishes its file when the painting ends.
        if (!painter.end() && !d.halted()) d.fault = QStringLiteral("the PDF writer could not finish the file");
    }
    d.out = nullptr;
    d.progress = nullptr;
    // Looked at before the fault, so a report that was both stopped and broken is reported as
    // stopped.
    if (d.stopped) {
        file.cancelWriting();
        return refuse(QStringLiteral("stopped before it was finished"));
    }
    if (d.fault) {
        file.cancelWriting();
        return refuse(*d.fault);
    }
    if (file.error() != QFileDevice::NoError || file.size() == 0) {
        // Taken before the cancelling, which puts its own message in place of the real one.
        const QString error = file.errorString();
        file.cancelWriting();
        return refuse(error);
    }
    if (!file.commit()) return refuse(file.errorString());
    return {};
}

}  // namespace vlx::core::report
