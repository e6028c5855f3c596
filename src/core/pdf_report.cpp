#include "core/pdf_report.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace vlx::core::report {
namespace {

constexpr int WRITER_DPI = 1200;
// A hair of the layout's unit at a page's top and bottom edge.
constexpr double PAGE_EDGE = 0.5;
constexpr double PT_PER_INCH = 72.0;

// The layout's own unit: fixed lengths (widths, padding, borders) are given
// in pixels of the default resolution and scaled to the writer by Qt.
double layout_dpi() {
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return qRound(screen->logicalDotsPerInchY());
    return 100.0;
}

double mm_units(double mm) { return mm / MM_PER_INCH * layout_dpi(); }
double pt_units(double pt) { return pt / PT_PER_INCH * layout_dpi(); }

Qt::Alignment qt_align(Align align) {
    switch (align) {
        case Align::center: return Qt::AlignHCenter;
        case Align::right: return Qt::AlignRight;
        case Align::left: break;
    }
    return Qt::AlignLeft;
}

// Folders where font files live, the system's first.
QStringList font_folders() {
    QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
    dirs << QStringLiteral("/usr/share/fonts") << QStringLiteral("/usr/local/share/fonts")
         << QDir::homePath() + QStringLiteral("/.fonts") << QStringLiteral("C:/Windows/Fonts")
         << QStringLiteral("/Library/Fonts") << QStringLiteral("/System/Library/Fonts");
    dirs << QCoreApplication::applicationDirPath() + QStringLiteral("/fonts");
    dirs.removeDuplicates();
    return dirs;
}

// Registers the first file of each name found and returns the families it
// brought; families the system already knows need no file.
QStringList find_family(const QString& family, const QStringList& file_names) {
    if (QFontDatabase::families().contains(family)) return {family};
    QStringList found;
    for (const QString& dir : font_folders()) {
        if (!QDir(dir).exists()) continue;
        QDirIterator it(dir, file_names, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const int id = QFontDatabase::addApplicationFont(it.next());
            if (id >= 0) found << QFontDatabase::applicationFontFamilies(id);
        }
        if (!found.isEmpty()) break;
    }
    found.removeDuplicates();
    return found;
}

// Pictographs and the marks that join or dress them.
bool is_pictograph(char32_t c) {
    return (c >= 0x2100 && c <= 0x2BFF) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 ||
           (c >= 0x1F000 && c <= 0x1FAFF);
}
bool is_emoji_mark(char32_t c) {
    return c == 0xFE0E || c == 0xFE0F || c == 0x200D || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace

bool report_fonts_draw(char32_t c) {
    static std::mutex guard;
    static std::map<char32_t, bool> known;
    const std::lock_guard<std::mutex> lock(guard);
    const auto it = known.find(c);
    if (it != known.end()) return it->second;
    bool drawn = false;
    for (const QString& family : report_font_families()) {
        QFont font(family);
        font.setStyleStrategy(QFont::NoFontMerging);
        if (QFontMetricsF(font).inFontUcs4(c)) {
            drawn = true;
            break;
        }
    }
    known.emplace(c, drawn);
    return drawn;
}

QString printable_text(const QString& text) {
    const QList<uint> in = text.toUcs4();
    QList<uint> out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        if (!is_pictograph(c) || report_fonts_draw(c)) {
            // A joiner or selector of a pictograph that stays is left to it.
            out.push_back(c);
            continue;
        }
        // The pictograph, what joins or dresses it, and pictographs joined to it.
        while (i + 1 < in.size() && (is_emoji_mark(in[i + 1]) || (in[i] == 0x200D && is_pictograph(in[i + 1])) ||
                                     (in[i + 1] >= 0x1F3FB && in[i + 1] <= 0x1F3FF)))
            ++i;
        // Its blank goes with it, so no gap is left where it stood.
        if (i + 1 < in.size() && in[i + 1] == ' ')
            ++i;
        else if (!out.isEmpty() && out.back() == ' ')
            out.pop_back();
    }
    if (out.size() == in.size()) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(out.constData()), out.size());
}

QStringList report_font_families() {
    static QStringList families;
    static std::once_flag once;
    std::call_once(once, [] {
        families << find_family(QStringLiteral("DejaVu Sans"),
                                {QStringLiteral("DejaVuSans.ttf"), QStringLiteral("DejaVuSans-Bold.ttf")});
        families << find_family(QStringLiteral("WenQuanYi Micro Hei"),
                                {QStringLiteral("wqy-microhei.ttc"), QStringLiteral("wqy-microhei.ttf")});
        families.removeDuplicates();
    });
    return families;
}

struct Report::Impl {
    PageSetup setup;
    QBuffer buffer;
    QPdfWriter writer{&buffer};
    QTextDocument doc;
    QTextCursor cursor{&doc};
    bool block_free = true;   // the current (last) block is empty and unused
    bool break_next = false;  // the next block starts a new page
    int images = 0;
    QTextTable* last_table = nullptr;  // the last block added, when a table
    double leading_space = 0.0;        // space before the first block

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

    // The width of a single line of text on the page, in mm.
    double text_mm(const Spans& spans, const TextStyle& style) {
        double px = 0.0;
        for (const Span& span : spans) {
            QFont font;
            const QStringList families = report_font_families();
            if (!families.isEmpty()) font.setFamilies(families);
            font.setPointSizeF(style.size_pt);
            font.setBold(style.bold || span.bold);
            font.setStyleStrategy(QFont::PreferNoShaping);
            px += QFontMetricsF(font, &writer).horizontalAdvance(printable_text(QString::fromStdString(span.text)));
        }
        return px / WRITER_DPI * MM_PER_INCH;
    }

    // Inserts runs of text at the cursor, as plain text.
    void insert_spans(QTextCursor& at, const Spans& spans, const TextStyle& style) const {
        for (const Span& span : spans) {
            QString text = printable_text(QString::fromStdString(span.text));
            text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            at.insertText(text, char_format(style, span.bold));
        }
    }

    QTextBlockFormat block_format(Align align) {
        QTextBlockFormat f;
        f.setAlignment(qt_align(align));
        if (break_next) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        break_next = false;
        f.setTopMargin(leading_space);
        leading_space = 0.0;
        return f;
    }

    // A new block for the next paragraph, reusing an unused one.
    void start_block(const QTextBlockFormat& bf, const QTextCharFormat& cf) {
        cursor.movePosition(QTextCursor::End);
        if (block_free) {
            cursor.setBlockFormat(bf);
            cursor.setBlockCharFormat(cf);
            cursor.setCharFormat(cf);
        } else {
            cursor.insertBlock(bf, cf);
        }
        block_free = false;
        last_table = nullptr;
    }

    // Each page draws what the layout put on it. The painter clips to the
    // page, but a PDF keeps clipped text in the page's text, so what the
    // layout is asked to draw is the page less a hair at both edges: a line
    // the layout moved to the top of the next page starts exactly on this
    // page's edge and would otherwise be drawn, clipped away, here too.
    void print_pages() {
        QPainter painter(&writer);
        if (!painter.isActive()) return;
        const QSizeF page = doc.pageSize();
        painter.scale(writer.width() / page.width(), writer.height() / page.height());
        const int pages = doc.pageCount();
        for (int i = 0; i < pages; ++i) {
            if (i > 0) writer.newPage();
            const QRectF view(0.0, i * page.height(), page.width(), page.height());
            painter.save();
            painter.translate(0.0, -view.top());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view.adjusted(0.0, PAGE_EDGE, 0.0, -PAGE_EDGE);
            context.palette.setColor(QPalette::Text, Qt::black);
            doc.documentLayout()->draw(&painter, context);
            painter.restore();
        }
    }

    QString add_image(const QImage& image) {
        const QString name = QStringLiteral("image_%1").arg(++images);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), QVariant(image));
        return name;
    }
};

Report::Report(PageSetup setup) : impl_(new Impl) {
    impl_->setup = setup;
    impl_->buffer.open(QIODevice::WriteOnly);
    impl_->writer.setResolution(WRITER_DPI);
    impl_->writer.setPageSize(QPageSize(setup.size == PageSize::letter ? QPageSize::Letter : QPageSize::A4));
    impl_->writer.setPageMargins(QMarginsF(setup.margin_left_mm, setup.margin_top_mm, setup.margin_right_mm,
                                           setup.margin_bottom_mm),
                                 QPageLayout::Millimeter);
    impl_->doc.documentLayout()->setPaintDevice(&impl_->writer);
    impl_->doc.setDocumentMargin(0);
    impl_->doc.setPageSize(QSizeF(impl_->writer.width(), impl_->writer.height()));
    QFont base;
    const QStringList families = report_font_families();
    if (!families.isEmpty()) base.setFamilies(families);
    base.setPointSizeF(10.0);
    impl_->doc.setDefaultFont(base);
    impl_->doc.setUndoRedoEnabled(false);
    // One edit for the whole build, so the layout runs once, at write().
    impl_->cursor.beginEditBlock();
}

Report::~Report() { delete impl_; }

double Report::text_width_mm() const {
    const QSizeF page = impl_->writer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return page.width() - impl_->setup.margin_left_mm - impl_->setup.margin_right_mm;
}

void Report::paragraph(const Spans& spans, const TextStyle& style) {
    impl_->start_block(impl_->block_format(style.align), impl_->char_format(style, false));
    impl_->insert_spans(impl_->cursor, spans, style);
}

void Report::space(double mm) {
    // The space widens the bottom margin of the block or table before it,
    // or the top margin of the first one.
    const double units = mm_units(std::max(0.0, mm));
    if (impl_->last_table) {
        QTextTableFormat tf = impl_->last_table->format();
        tf.setBottomMargin(tf.bottomMargin() + units);
        impl_->last_table->setFormat(tf);
    } else if (!impl_->block_free) {
        QTextBlockFormat bf = impl_->cursor.blockFormat();
        bf.setBottomMargin(bf.bottomMargin() + units);
        impl_->cursor.setBlockFormat(bf);
    } else {
        impl_->leading_space += units;
    }
}

void Report::page_break() { impl_->break_next = true; }

bool Report::image(const std::string& path, double width_mm, double height_mm, Align align) {
    const QImage picture(QString::fromStdString(path));
    if (picture.isNull()) return false;
    impl_->start_block(impl_->block_format(align), impl_->char_format({}, false));
    QTextImageFormat f;
    f.setName(impl_->add_image(picture));
    f.setWidth(mm_units(width_mm));
    f.setHeight(mm_units(height_mm));
    impl_->cursor.insertImage(f);
    return true;
}

double Report::width_scale(const Table& def) const {
    double total = 0.0;
    for (double w : def.widths_mm) total += w;
    if (total <= 0.0) return 1.0;
    // The layout draws nothing into the margins: a wider table is narrowed.
    if (def.scale_to_text_width || total > text_width_mm()) return text_width_mm() / total;
    return 1.0;
}

void Report::table(const Table& def) {
    std::size_t columns = def.widths_mm.size();
    for (const Row& row : def.rows) columns = std::max(columns, row.cells.size());
    if (columns == 0 || def.rows.empty()) return;

    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    tf.setMargin(0);
    tf.setAlignment(qt_align(def.placement));
    tf.setHeaderRowCount(std::clamp(def.heading_rows, 0, static_cast<int>(def.rows.size())));
    const bool separate = def.grid_pt > 0.0 && def.inner_grid && def.separate_borders;
    if (separate) {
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
        const double scale = width_scale(def);
        double total = 0.0;
        for (double w : def.widths_mm) total += w;
        // Separate borders stand beside the cell's width, not within it: a
        // cell's own two halves, and its share of the table's outline.
        const double n = static_cast<double>(def.widths_mm.size());
        const double borders_mm = separate ? def.grid_pt / PT_PER_INCH * MM_PER_INCH * (1.0 + 1.0 / n) : 0.0;
        QList<QTextLength> widths;
        for (double w : def.widths_mm)
            widths << QTextLength(QTextLength::FixedLength, mm_units(std::max(0.0, w * scale - borders_mm)));
        tf.setColumnWidthConstraints(widths);
        tf.setWidth(QTextLength(QTextLength::FixedLength, mm_units(total * scale)));
    }
    if (impl_->break_next) tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    impl_->break_next = false;
    tf.setTopMargin(impl_->leading_space);
    impl_->leading_space = 0.0;

    std::vector<double> col_mm;
    for (double w : def.widths_mm) col_mm.push_back(w * width_scale(def));
    impl_->cursor.movePosition(QTextCursor::End);
    if (!impl_->block_free) {
        // A space after a paragraph stands above the table instead: the
        // layout keeps no block margin before a table.
        QTextBlockFormat before = impl_->cursor.blockFormat();
        tf.setTopMargin(tf.topMargin() + before.bottomMargin());
        before.setBottomMargin(0);
        impl_->cursor.setBlockFormat(before);
        impl_->cursor.insertBlock();
        // The new block copies the paragraph's format: a page break before
        // that paragraph must not put a second one before the table.
        QTextBlockFormat after = impl_->cursor.blockFormat();
        after.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        impl_->cursor.setBlockFormat(after);
    }
    QTextTable* table = impl_->cursor.insertTable(static_cast<int>(def.rows.size()), static_cast<int>(columns), tf);

    int body_row = 0;
    for (std::size_t r = 0; r < def.rows.size(); ++r) {
        const Row& row = def.rows[r];
        const bool heading = static_cast<int>(r) < def.heading_rows;
        std::optional<QColor> row_fill = row.fill;
        if (!row_fill && !heading && def.alternate_fill && body_row % 2 == 1) row_fill = def.alternate_fill;
        if (!heading) ++body_row;
        for (std::size_t c = 0; c < columns; ++c) {
            const Cell empty;
            const Cell& cell = c < row.cells.size() ? row.cells[c] : empty;
            QTextTableCell qcell = table->cellAt(static_cast<int>(r), static_cast<int>(c));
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
                const double needed = impl_->text_mm(cell.spans, style);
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
                f.setName(impl_->add_image(picture));
                f.setWidth(mm_units(cell.image_width_mm));
                f.setHeight(mm_units(cell.image_height_mm));
                at.insertImage(f);
            } else {
                impl_->insert_spans(at, cell.spans, style);
            }
        }
    }
    impl_->cursor.movePosition(QTextCursor::End);
    impl_->block_free = true;
    impl_->last_table = table;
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
    table(t);
}

core::Status Report::write(const std::string& path) {
    impl_->cursor.endEditBlock();
    impl_->print_pages();
    // The writer finishes its file when it is told the painting ended; a new
    // page would follow otherwise.
    impl_->buffer.close();
    QFile file(QString::fromStdString(path));
    const auto refuse = [&](const QString& error) {
        return core::Failure{"pdf_nije_sacuvan",
                             Json{{"file", path}, {"e", error.toStdString()}},
                             "The PDF file {file} could not be saved: {e}"};
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return refuse(file.errorString());
    const QByteArray bytes = impl_->buffer.data();
    if (file.write(bytes) != bytes.size() || !file.flush()) return refuse(file.errorString());
    file.close();
    return {};
}

}  // namespace vlx::core::report
