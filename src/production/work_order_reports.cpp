/*
 * Turns the stored work-order list into report texts and a PDF table. Each report walks the list
 * once, gathers counts or sums in local variables and joins them into one string, so nothing is
 * kept between calls. The small helpers settle how doubtful data reads: a store that is no list
 * counts as empty, an order without the grouping field falls under "Unknown", and a share of
 * nothing is 0. The PDF export takes its cells from work_orders_pdf_rows, measures them to set the
 * column widths, and only then hands the table to the document and writes it.
 */
#include "production/work_order_reports.h"

#include <algorithm>
#include <map>

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>

#include "core/numbers.h"
#include "core/pdf_report.h"
#include "core/text_lookup.h"
#include "production/work_orders.h"

namespace vlx::production {

namespace r = core::report;

namespace {

std::string t(std::string_view key, std::string_view fallback) { return core::lookup_text(key, fallback); }

std::string one_decimal(double x) { return core::format_fixed(x, 1); }

std::string two(double x) { return core::format_two_decimals(x); }

// The empty list is static because a reference is returned; a local one would be gone before the
// caller's loop began. With it, the reports print zeros and the PDF keeps its heading row alone.
const Json& list_of(const Json& orders) {
    static const Json empty = Json::array();
    return orders.is_array() ? orders : empty;
}

bool has_status(const Json& order, std::string_view status) { return core::text_of(order, wo::STATUS) == status; }

// Taken whatever the status, so cancelled orders count in the planned totals too.
double planned(const Json& order) { return core::number_field(order, wo::PRODUCTION_QTY); }

// What a completed order really made; its plan when it keeps no record.
double made(const Json& order) {
    // An order still in progress adds nothing here, even if it already holds a completed quantity.
    if (!has_status(order, wo::COMPLETED)) return 0.0;
    const auto it = order.is_object() ? order.find(std::string(wo::COMPLETED_QTY)) : order.end();
    if (it != order.end()) {
        // A recorded 0 is a number and is returned as 0; only a missing or non-numeric record
        // falls through to the plan.
        if (const auto qty = core::number_of(*it)) return *qty;
    }
    return planned(order);
}

std::string period_line(std::string_view period_time) {
    return "📅 " + t("period", "Period") + ": " + std::string(period_time);
}

// A whole of 0 gives 0 instead of a division by zero, which is what an empty list needs. The
// result is not capped: 12 made of 10 planned is 120.
double percent(double part, double whole) { return whole > 0.0 ? part / whole * 100.0 : 0.0; }

// Groups in order of first appearance.
template <class Value>
struct Groups {
    std::vector<std::string> order;
    std::map<std::string, Value> values;
    Value& at(const std::string& name) {
        // The name must be recorded before the map is indexed, as indexing creates the entry and
        // the count would then find it. References handed out stay valid while later groups are
        // added, because std::map does not move its elements.
        if (!values.count(name)) order.push_back(name);
        return values[name];
    }
};

std::string group_name(const Json& order, std::string_view field) {
    // Only an absent field becomes "Unknown"; a field that is present goes by its own text, even a
    // blank one. List entries that are no objects land in the same group.
    if (!order.is_object() || !order.contains(std::string(field))) return t("nepoznato", "Unknown");
    return core::text_of(order, field);
}

// The width a text takes in the report font, in mm: measured at a large
// pixel size and scaled to points, so no device resolution enters.
double text_width_mm(const std::string& text, double size_pt, bool bold) {
    constexpr int kPixels = 1000;
    QFont font;
    font.setFamilies(r::report_font_families());
    font.setPixelSize(kPixels);
    font.setBold(bold);
    // At this size 1000 pixels are one em, so the quotient is the width in ems. An advance of 6000
    // pixels is 6 em; at 10 points that is 60 points, or about 21.2 mm.
    const double em = QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text)) / kPixels;
    return em * size_pt / 72.0 * r::MM_PER_INCH;
}

}  // namespace

WorkOrderReport toggle_report(WorkOrderReport current, WorkOrderReport pressed) {
    return current == pressed ? WorkOrderReport::none : pressed;
}

std::string report_time_now() { return QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm").toStdString(); }

std::string summary_report(const Json& orders, std::string_view period_time) {
    const Json& list = list_of(orders);
    std::size_t planned_n = 0, in_progress = 0, completed = 0, cancelled = 0;
    double total = 0.0;
    for (const auto& order : list) {
        // Each comparison adds 0 or 1. An order with a status outside these four raises no
        // counter, yet still counts in the total number and quantity, so the four lines may add up
        // to less than the total.
        planned_n += has_status(order, wo::PLANNED);
        in_progress += has_status(order, wo::IN_PROGRESS);
        completed += has_status(order, wo::COMPLETED);
        cancelled += has_status(order, wo::CANCELLED);
        total += planned(order);
    }
    const auto line = [](std::string_view key, std::string_view fallback, std::size_t n) {
        return "• " + t(key, fallback) + ": " + std::to_string(n) + "\n";
    };
    std::string out = "[DATA] " + t("izvestaj_radnih_naloga", "Work Orders Report") + "\n\n";
    out += "[CHART] " + t("statistika", "Statistics") + ":\n";
    out += line("ukupno_naloga", "Total work orders", list.size());
    out += line("planirani", "Planned", planned_n);
    out += line("u_toku", "In progress", in_progress);
    out += line("zavrseni", "Completed", completed);
    out += line("otkazani", "Cancelled", cancelled);
    out += "\n📦 " + t("proizvodnja", "Production") + ":\n";
    out += "• " + t("ukupna_kolicina", "Total quantity") + ": " + two(total) + " " + t("kom", "pcs") + "\n";
    out += "\n" + period_line(period_time);
    return out;
}

std::string efficiency_report(const Json& orders, std::string_view period_time) {
    const Json& list = list_of(orders);
    struct Count {
        std::size_t all = 0, completed = 0;
    };
    Groups<Count> by_priority;
    std::size_t completed = 0;
    // One pass fills both the overall count and the groups. Cancelled and unfinished orders stay
    // in the denominator: one completed order out of four of the same priority gives 25 % (1/4).
    for (const auto& order : list) {
        const bool done = has_status(order, wo::COMPLETED);
        completed += done;
        Count& c = by_priority.at(group_name(order, wo::PRIORITY));
        ++c.all;
        c.completed += done;
    }
    std::string out = "[FAST] " + t("analiza_efikasnosti", "Efficiency Analysis") + "\n\n";
    out += "[DATA] " + t("opsta_efikasnost", "Overall efficiency") + ": " +
           one_decimal(percent(static_cast<double>(completed), static_cast<double>(list.size()))) + "%\n";
    out += "\n[CHART] " + t("efikasnost_po_prioritetima", "Efficiency by priority") + ":\n";
    // Walks the recorded names rather than the map, which would sort them alphabetically. Each
    // name was added together with an order, so `all` is at least 1 here.
    for (const auto& name : by_priority.order) {
        const Count& c = by_priority.values[name];
        out += "• " + name + ": " +
               one_decimal(percent(static_cast<double>(c.completed), static_cast<double>(c.all))) + "% (" +
               std::to_string(c.completed) + "/" + std::to_string(c.all) + ")\n";
    }
    out += "\n" + period_line(period_time);
    return out;
}

std::string productivity_report(const Json& orders, std::string_view period_time) {
    struct Sum {
        double planned = 0.0, made = 0.0;
    };
    Groups<Sum> by_product;
    Sum total;
    // Both sums grow by the same order, once for its product and once overall. With 100 planned
    // and 80 made in a completed order, and 100 planned in an open one, the product shows 80 of
    // 200, or 40 %.
    for (const auto& order : list_of(orders)) {
        Sum& s = by_product.at(group_name(order, wo::PRODUCT));
        s.planned += planned(order);
        s.made += made(order);
        total.planned += planned(order);
        total.made += made(order);
    }
    const std::string kom = t("kom", "pcs");
    std::string out = "[CHART] " + t("analiza_produktivnosti", "Productivity Analysis") + "\n\n";
    out += "[DATA] " + t("opsta_produktivnost", "Overall productivity") + ": " +
           one_decimal(percent(total.made, total.planned)) + "%\n";
    out += "• " + t("ukupna_kolicina", "Total quantity") + ": " + two(total.planned) + " " + kom + "\n";
    out += "• " + t("zavrsena_kolicina", "Completed quantity") + ": " + two(total.made) + " " + kom + "\n";
    out += "\n📦 " + t("produktivnost_po_proizvodima", "Productivity by product") + ":\n";
    for (const auto& name : by_product.order) {
        const Sum& s = by_product.values[name];
        // A product without a planned quantity has no share to show. Whatever it made is already
        // in the overall figures above, so leaving out its line does not change them.
        if (!(s.planned > 0.0)) continue;
        // The unit word of these lines is fixed.
        out += "• " + name + ": " + one_decimal(percent(s.made, s.planned)) + "% (" + two(s.made) + "/" +
               two(s.planned) + " kom)\n";
    }
    out += "\n" + period_line(period_time);
    return out;
}

std::vector<std::vector<std::string>> work_orders_pdf_rows(const Json& orders) {
    std::vector<std::vector<std::string>> rows;
    // This row is there even for an empty list, and the export relies on it when it takes the
    // number of columns from the first row.
    rows.push_back({t("broj_naloga", "Order Number"), t("proizvod", "Product"), t("kolicina", "Quantity"),
                    t("datum_pocetka", "Start Date"), t("rok_izvrsenja", "Due Date"), t("prioritet", "Priority"),
                    t("status", "Status")});
    for (const auto& order : list_of(orders)) {
        std::vector<std::string> row;
        // The fields stand in the order of the headings above; a column added or moved in one list
        // must be changed in the other too, or the values slip under the wrong heading.
        for (auto field : {wo::WO_NUMBER, wo::PRODUCT, wo::PRODUCTION_QTY, wo::START_DATE, wo::DUE_DATE, wo::PRIORITY,
                           wo::STATUS})
            row.push_back(core::text_of(order, field));
        rows.push_back(std::move(row));
    }
    return rows;
}

core::Result<std::string> export_work_orders_pdf(const Json& orders, const Json& company, std::string path,
                                                 std::string_view report_time, const core::Progress& progress) {
    // Any suffix counts as an extension: "orders" becomes "orders.pdf", while "orders.v2" is left
    // as it is. The path is a copy, so callers must use the returned one.
    if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".pdf";

    r::PageSetup setup;
    setup.size = r::PageSize::a4;
    setup.margin_left_mm = setup.margin_top_mm = setup.margin_right_mm = setup.margin_bottom_mm = r::inch(1.0);
    r::Report doc(setup);
    // Converts points to the millimetres that `space` is given: 6 points are about 2.1 mm.
    const auto pt = [](double points) { return points / 72.0 * r::MM_PER_INCH; };

    std::string naziv = core::text_of(company, "naziv");
    // Without this a company that has no name would get a heading starting with the bare
    // separator.
    if (naziv.empty()) naziv = "Velmora";
    doc.paragraph({r::Span(naziv + " | " + t("velmora_kestrin", "Velmora"), true)},
                  r::TextStyle{18.0, true, Qt::black, r::Align::center});
    doc.space(pt(6));
    doc.paragraph({r::Span(t("address", "Address") + ": " + core::text_of(company, "adresa") + " | " +
                           t("pib", "Tax ID") + ": " + core::text_of(company, "pib"))},
                  r::TextStyle{10.0, false, Qt::black, r::Align::left});
    doc.space(pt(12));
    doc.paragraph({r::Span(t("izvestaj_radnih_naloga", "Work Orders Report"), true)},
                  r::TextStyle{18.0, true, Qt::black, r::Align::left});
    doc.space(pt(20));
    doc.paragraph({r::Span(t("datum_izvestaja", "Report date") + ": " + std::string(report_time))});
    doc.space(pt(20));

    r::Table table;
    table.single_line = true;
    // Matches the single heading row that work_orders_pdf_rows puts first; the loops below treat
    // row 0 as the heading as well.
    table.heading_rows = 1;
    table.grid_pt = 1.0;
    table.grid_color = Qt::black;
    table.fill = QColor("#F5F5DC");
    table.style = r::TextStyle{10.0, false, Qt::black, r::Align::center};
    const auto rows = work_orders_pdf_rows(orders);
    table.column_align.assign(rows.front().size(), r::Align::center);
    // Each column as wide as its widest cell; a table wider than the page is
    // narrowed to it as a whole, and its texts with it.
    const double frame_mm = (2.0 * table.padding_side_pt + table.grid_pt) / 72.0 * r::MM_PER_INCH;
    // Starting from 0 lets the loop below raise each width to its widest cell, to which the side
    // paddings, one grid line and 0.5 mm are added. The sizes it measures with, 12 points bold for
    // row 0 and 10 points for the rest, must stay equal to the styles set on the table and the
    // heading row, or the columns no longer fit their text.
    table.widths_mm.assign(rows.front().size(), 0.0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t c = 0; c < rows[i].size() && c < table.widths_mm.size(); ++c)
            table.widths_mm[c] = std::max(table.widths_mm[c],
                                          text_width_mm(rows[i][c], i == 0 ? 12.0 : 10.0, i == 0) + frame_mm + 0.5);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        r::Row row;
        for (const auto& cell : rows[i]) row.cells.emplace_back(cell);
        row.align = r::Align::center;
        // The heading alone overrides the fill and text style that the table sets for its rows.
        if (i == 0) {
            row.fill = QColor("#808080");
            row.style = r::TextStyle{12.0, true, QColor("#F5F5F5"), r::Align::center};
        }
        table.rows.push_back(std::move(row));
    }
    // The table is moved away here, so its widths and rows must be complete before this call.
    doc.table(std::move(table));

    // Everything until now was built in memory through `doc`; a failed or stopped write passes its
    // error on, and the path is returned only after success.
    auto written = doc.write(path, progress);
    if (!written) return written.error();
    return path;
}

}  // namespace vlx::production
