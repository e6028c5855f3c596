// Tables whose cells are one line of plain text, drawn straight onto the PDF
// page with the painter: a row is as tall as its fonts' lines plus its
// paddings and grid, the rows that fit go on the page and the next page
// starts under the repeated heading rows, so the work per row is the same at
// any length. The grid goes down as lines (one per row edge across the
// table, the column lines once per page), fills as rectangles of a page's,
// a row's or a cell's area, and text with the point form of drawText.
#include "core/report_table.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace vlx::core::report::detail {

Face::Face(const QFont& font_, QPaintDevice* device)
    : font(font_), metrics(font_, device), line(metrics.height()), ascent(metrics.ascent()) {}

const Face& Faces::get(double size_pt, bool bold) {
    const auto key = std::make_pair(size_pt, bold);
    auto it = faces_.find(key);
    if (it == faces_.end()) {
        QFont font;
        const QStringList families = report_font_families();
        if (!families.isEmpty()) font.setFamilies(families);
        font.setPointSizeF(size_pt);
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        // Letters stay letters: no ligature turns "ffi" into one glyph that
        // a reader of the file cannot search for.
        font.setStyleStrategy(QFont::PreferNoShaping);
        it = faces_.emplace(std::piecewise_construct, std::forward_as_tuple(key),
                            std::forward_as_tuple(font, device_))
                     .first;
    }
    return it->second;
}

double Faces::width(const Face& face, const QString& text) const {
    if (text.isEmpty()) return 0.0;
    if (const auto it = face.widths.constFind(text); it != face.widths.constEnd()) return *it;
    // Bounded: a long table of unique texts measures each once anyway.
    constexpr qsizetype KEPT = 20000;
    if (face.widths.size() >= KEPT) face.widths.clear();
    const double w = face.metrics.horizontalAdvance(text);
    face.widths.insert(text, w);
    return w;
}

double Faces::text_mm(const Spans& spans, const TextStyle& style) {
    double px = 0.0;
    for (const Span& span : spans)
        px += width(get(style.size_pt, style.bold || span.bold), printable_text(QString::fromStdString(span.text)));
    return px_mm(px);
}

std::size_t column_count(const Table& def) {
    std::size_t columns = def.widths_mm.size();
    for (const Row& row : def.rows) columns = std::max(columns, row.cells.size());
    return columns;
}

double width_scale(const Table& def, double text_width_mm) {
    double total_mm = 0.0;
    for (double w : def.widths_mm) total_mm += w;
    if (total_mm <= 0.0) return 1.0;
    // Nothing is drawn into the margins: a wider table is narrowed.
    if (def.scale_to_text_width || total_mm > text_width_mm) return text_width_mm / total_mm;
    return 1.0;
}

namespace {

const TextStyle& style_of(const Table& def, const Row& row, const Cell& cell) {
    return cell.style ? *cell.style : (row.style ? *row.style : def.style);
}

Align align_of(const Table& def, const Row& row, const Cell& cell, std::size_t column) {
    if (cell.align) return *cell.align;
    if (row.align) return *row.align;
    return column < def.column_align.size() ? def.column_align[column] : Align::left;
}

}  // namespace

std::vector<double> fitted_widths_mm(const Table& def, Faces& faces) {
    const std::size_t columns = column_count(def);
    const double frame_mm = (2.0 * def.padding_side_pt + def.grid_pt) / PT_PER_INCH * MM_PER_INCH;
    constexpr double SLACK_MM = 0.5;
    std::vector<double> widths(columns, 0.0);
    for (const Row& row : def.rows)
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const Cell& cell = row.cells[c];
            double mm = 0.0;
            if (!cell.image_path.empty() && !QImage(QString::fromStdString(cell.image_path)).isNull()) {
                mm = cell.image_width_mm;
            } else {
                const TextStyle& style = style_of(def, row, cell);
                // The widest line of the cell's text.
                double line = 0.0;
                for (const Span& span : cell.spans) {
                    std::size_t at = 0;
                    for (;;) {
                        const std::size_t next = span.text.find('\n', at);
                        line += faces.text_mm({Span(span.text.substr(at, next - at), span.bold)}, style);
                        mm = std::max(mm, line);
                        if (next == std::string::npos) break;
                        line = 0.0;
                        at = next + 1;
                    }
                }
            }
            widths[c] = std::max(widths[c], mm + frame_mm + SLACK_MM);
        }
    return widths;
}

bool drawn_straight(const Table& def) {
    if (!def.single_line || def.widths_mm.size() != column_count(def)) return false;
    for (const Row& row : def.rows)
        for (const Cell& cell : row.cells) {
            if (!cell.image_path.empty()) return false;
            for (const Span& span : cell.spans)
                if (span.text.find('\n') != std::string::npos) return false;
        }
    return true;
}

namespace {

// A run of a cell's text as it goes on the page.
struct Run {
    QString text;
    const Face* face = nullptr;
    QColor color;
    double width = 0.0;
    double x = 0.0;         // from the table's left edge
    double baseline = 0.0;  // below the top of the row's content
};

// A row ready to draw: its texts placed across, its height known.
struct Line {
    double content = 0.0;  // between the lines above and below it
    std::optional<QColor> fill;
    std::vector<std::pair<std::size_t, QColor>> cell_fills;
    std::vector<Run> runs;
    // Where it lies on its page: the top of its area (the grid line above
    // it included) and of its content.
    double area_top = 0.0;
    double content_top = 0.0;
};

class TableDrawer {
public:
    TableDrawer(const Table& def, const std::vector<double>& columns_mm, Canvas& canvas, Faces& faces)
        : def_(def), canvas_(canvas), faces_(faces) {
        outer_ = def.grid_pt > 0.0 ? pt_px(def.grid_pt) : 0.0;
        inner_ = def.inner_grid ? outer_ : 0.0;
        pad_top_ = pt_px(def.padding_top_pt);
        pad_side_ = pt_px(def.padding_side_pt);
        edges_.push_back(0.0);
        for (double mm : columns_mm) edges_.push_back(edges_.back() + mm_px(mm));
        const double width = edges_.back();
        switch (def.placement) {
            case Align::left: left_ = 0.0; break;
            case Align::center: left_ = (canvas.width - width) / 2.0; break;
            case Align::right: left_ = canvas.width - width; break;
        }
        heading_rows_ = std::min(static_cast<std::size_t>(std::max(0, def.heading_rows)), def.rows.size());
    }

    std::optional<double> draw(double top, double space_before, bool at_page_top) {
        const std::size_t n = def_.rows.size();
        std::vector<Line> heads;
        for (std::size_t r = 0; r < heading_rows_; ++r) heads.push_back(prepare(r));
        std::size_t next = heading_rows_;  // the next body row to place
        std::optional<Line> waiting;       // a row that did not fit on the last page
        std::size_t rows_done = 0;
        bool first_page = true;
        bool may_move = !at_page_top;  // to the next page, as a whole
        block_top_ = top + space_before;
        for (;;) {
            page_.clear();
            bottom_ = block_top_;
            bool heads_fit = true;
            for (const Line& head : heads) {
                heads_fit = heads_fit && fits(head);
                place(head);
            }
            std::size_t body = 0;
            while (next < n) {
                if (!waiting) waiting = prepare(next);
                // A page at its top takes a row whatever its height, so the
                // table always goes on.
                if (!fits(*waiting) && (body > 0 || may_move)) break;
                place(std::move(*waiting));
                waiting.reset();
                ++next;
                ++body;
            }
            if (may_move && body == 0 && (next < n || !heads_fit)) {
                // Not one row fits under what stands above it: the table
                // starts on the next page.
                if (!canvas_.next_page(rows_done)) return std::nullopt;
                block_top_ = 0.0;
                may_move = false;
                continue;
            }
            draw_page();
            rows_done += body + (first_page ? heading_rows_ : 0);
            if (next == n) return bottom_ + outer_;
            if (!canvas_.next_page(rows_done)) return std::nullopt;
            first_page = false;
            may_move = false;
            block_top_ = 0.0;
        }
    }

private:
    // The row's texts placed in their columns, each shrunk to its column
    // when too wide, and centred in the row's height.
    Line prepare(std::size_t r) {
        const Row& row = def_.rows[r];
        const bool heading = r < heading_rows_;
        Line line;
        line.fill = row.fill;
        if (!line.fill && !heading && def_.alternate_fill && (r - heading_rows_) % 2 == 1)
            line.fill = def_.alternate_fill;
        const std::size_t columns = edges_.size() - 1;
        line.runs.reserve(columns);
        std::vector<Cut>& cells = cuts_;
        cells.resize(columns);
        double need = 0.0;
        static const Cell empty;
        for (std::size_t c = 0; c < columns; ++c) {
            const Cell& cell = c < row.cells.size() ? row.cells[c] : empty;
            if (cell.fill) line.cell_fills.emplace_back(c, *cell.fill);
            const TextStyle& style = style_of(def_, row, cell);
            const double left = edges_[c] + (c == 0 ? outer_ : inner_ / 2.0) + pad_side_;
            const double right = edges_[c + 1] - (c + 1 == columns ? outer_ : inner_ / 2.0) - pad_side_;
            const std::size_t first = line.runs.size();
            double size = style.size_pt;
            double total = 0.0;
            for (const Span& span : cell.spans) {
                QString text = printable_text(QString::fromStdString(span.text));
                if (text.isEmpty()) continue;
                const Face& face = faces_.get(size, style.bold || span.bold);
                const double w = faces_.width(face, text);
                line.runs.push_back(Run{std::move(text), &face, style.color, w, 0.0, 0.0});
                total += w;
            }
            // A single-line cell of a fixed column shrinks its text to fit,
            // in steps of a tenth of a point down: a long table of texts that
            // each shrink a little then needs a handful of faces, not one each.
            if (total > right - left && right > left) {
                const double fitted = size * (right - left) / total;
                size = fitted >= 0.5 ? std::floor(fitted * 10.0) / 10.0 : fitted;
                total = 0.0;
                for (std::size_t i = first; i < line.runs.size(); ++i) {
                    Run& run = line.runs[i];
                    run.face = &faces_.get(size, run.face->font.bold());
                    run.width = faces_.width(*run.face, run.text);
                    total += run.width;
                }
            }
            // The line holds the report's base text too, as a cell of the
            // layout path does (its paragraph end), so both paths give a
            // table the same rows.
            const Face& base = faces_.get(BASE_PT, false);
            double ascent = base.ascent;
            double descent = base.line - base.ascent;
            double x = left;
            switch (align_of(def_, row, cell, c)) {
                case Align::left: break;
                case Align::center: x = left + (right - left - total) / 2.0; break;
                case Align::right: x = right - total; break;
            }
            for (std::size_t i = first; i < line.runs.size(); ++i) {
                Run& run = line.runs[i];
                run.x = x;
                x += run.width;
                ascent = std::max(ascent, run.face->ascent);
                descent = std::max(descent, run.face->line - run.face->ascent);
            }
            const double height = ascent + descent;
            const double pad_bottom = pt_px(cell.padding_bottom_pt.value_or(def_.padding_bottom_pt));
            cells[c] = Cut{first, height, ascent, pad_bottom};
            need = std::max(need, height + pad_bottom);
        }
        line.content = pad_top_ + need;
        for (std::size_t c = 0; c < columns; ++c) {
            const Cut& p = cells[c];
            const std::size_t end = c + 1 < columns ? cells[c + 1].first_run : line.runs.size();
            // Centred between the cell's own paddings.
            const double baseline = pad_top_ + (line.content - pad_top_ - p.pad_bottom - p.height) / 2.0 + p.ascent;
            for (std::size_t i = p.first_run; i < end; ++i) line.runs[i].baseline = baseline;
        }
        return line;
    }

    // Whether the row goes on the page below what is on it, its line below
    // it included.
    bool fits(const Line& line) const {
        const double content_top = page_.empty() ? block_top_ + outer_ : bottom_ + inner_;
        return content_top + line.content + outer_ <= canvas_.height + PAGE_EDGE;
    }

    void place(Line line) {
        line.area_top = page_.empty() ? block_top_ : bottom_;
        line.content_top = page_.empty() ? block_top_ + outer_ : bottom_ + inner_;
        bottom_ = line.content_top + line.content;
        page_.push_back(std::move(line));
    }

    // What the page holds of the table: its fills, then its texts, then its
    // grid over both.
    void draw_page() {
        if (page_.empty()) return;
        QPainter& p = *canvas_.painter;
        const double width = edges_.back();
        const double block_bottom = bottom_ + outer_;
        if (def_.fill) p.fillRect(QRectF(left_, block_top_, width, block_bottom - block_top_), *def_.fill);
        for (std::size_t i = 0; i < page_.size(); ++i) {
            const Line& line = page_[i];
            const double area_bottom = i + 1 < page_.size() ? page_[i + 1].area_top : block_bottom;
            if (line.fill) p.fillRect(QRectF(left_, line.area_top, width, area_bottom - line.area_top), *line.fill);
            for (const auto& [c, color] : line.cell_fills)
                p.fillRect(QRectF(left_ + edges_[c], line.area_top, edges_[c + 1] - edges_[c],
                                  area_bottom - line.area_top),
                           color);
        }
        const Face* face = nullptr;
        std::optional<QColor> color;
        for (const Line& line : page_)
            for (const Run& run : line.runs) {
                if (run.face != face) {
                    face = run.face;
                    p.setFont(face->font);
                }
                if (!color || *color != run.color) {
                    color = run.color;
                    p.setPen(run.color);
                }
                p.drawText(QPointF(left_ + run.x, line.content_top + run.baseline), run.text);
            }
        if (outer_ <= 0.0) return;
        QPen pen(def_.grid_color, outer_);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        const double right = left_ + width;
        p.drawLine(QPointF(left_, block_top_ + outer_ / 2.0), QPointF(right, block_top_ + outer_ / 2.0));
        if (inner_ > 0.0)
            for (std::size_t i = 1; i < page_.size(); ++i) {
                const double y = page_[i].area_top + inner_ / 2.0;
                p.drawLine(QPointF(left_, y), QPointF(right, y));
            }
        p.drawLine(QPointF(left_, block_bottom - outer_ / 2.0), QPointF(right, block_bottom - outer_ / 2.0));
        p.drawLine(QPointF(left_ + outer_ / 2.0, block_top_), QPointF(left_ + outer_ / 2.0, block_bottom));
        if (inner_ > 0.0)
            for (std::size_t c = 1; c + 1 < edges_.size(); ++c)
                p.drawLine(QPointF(left_ + edges_[c], block_top_), QPointF(left_ + edges_[c], block_bottom));
        p.drawLine(QPointF(right - outer_ / 2.0, block_top_), QPointF(right - outer_ / 2.0, block_bottom));
    }

    const Table& def_;
    Canvas& canvas_;
    Faces& faces_;
    std::vector<double> edges_;  // of the columns, from the table's left edge
    double left_ = 0.0;
    double outer_ = 0.0;  // the outline's width, and the inner lines'
    double inner_ = 0.0;
    double pad_top_ = 0.0;
    double pad_side_ = 0.0;
    std::size_t heading_rows_ = 0;
    // A cell of the row being prepared: its runs from `first_run` on, its
    // line's height and ascent, its bottom padding.
    struct Cut {
        std::size_t first_run = 0;
        double height = 0.0, ascent = 0.0, pad_bottom = 0.0;
    };
    std::vector<Cut> cuts_;
    // The page being filled: its rows, where the table starts on it, and
    // where the content of its last row ends.
    std::vector<Line> page_;
    double block_top_ = 0.0;
    double bottom_ = 0.0;
};

}  // namespace

std::optional<double> draw_table(const Table& def, const std::vector<double>& columns_mm, double top,
                                 double space_before, bool at_page_top, Canvas& canvas, Faces& faces) {
    if (def.rows.empty() || columns_mm.empty()) return top;
    return TableDrawer(def, columns_mm, canvas, faces).draw(top, space_before, at_page_top);
}

// Qt's PDF writer compresses each finished page through two buffers of about
// 10 MB, taken and given back at every new page. glibc hands blocks that size
// back to the system each time (unmapped, or trimmed off the heap's top) and
// faults their pages in again for the next page, which costs as much as
// drawing the page. Blocks up to 32 MB kept in the heap, and up to 64 MB left
// free at its top, is the state glibc reaches by itself once it has seen a
// 32 MB block come back.
void keep_page_buffers() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    });
#endif
}

}  // namespace vlx::core::report::detail
