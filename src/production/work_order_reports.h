// The work-orders page's three short reports (summary by status, share of
// completed orders, share of completed quantity) as text, which report is on
// after a button press, and the PDF list of all orders. Everything reads the
// orders as given; nothing here writes to the store or shows anything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"

namespace vlx::production {

enum class WorkOrderReport { none, summary, efficiency, productivity };

// The report that is on after its button was pressed: pressing the one that
// is on turns it off, any other replaces it.
WorkOrderReport toggle_report(WorkOrderReport current, WorkOrderReport pressed);

// The local time as "%d.%m.%Y %H:%M", as the reports and the PDF print it.
std::string report_time_now();

// The report texts, one line per status-line line, ending in the period line
// with `period_time`. Statuses are compared with the stored English words.
std::string summary_report(const Json& orders, std::string_view period_time);
// Completed orders over all orders, overall and per priority (in order of
// first appearance; an order without one counts as "Unknown").
std::string efficiency_report(const Json& orders, std::string_view period_time);
// Completed quantity over planned quantity, overall and per product (in
// order of first appearance, products with a planned quantity only). A
// completed order counts what it really made (`completed_qty`), or its
// `production_qty` when it has no record of that; planned totals are always
// `production_qty`.
std::string productivity_report(const Json& orders, std::string_view period_time);

// The PDF table: a heading row, then one row per order in list order (order
// number, product, quantity, start, due date, priority, status; empty for a
// missing field).
std::vector<std::vector<std::string>> work_orders_pdf_rows(const Json& orders);

// Writes the list of all orders as an A4 PDF: the company's name and
// address block, the report heading and date, then the table with columns
// sized to their content. `path` gets ".pdf" when it has no extension; the
// written path is returned. Refusal: `pdf_nije_sacuvan` {file, e}, also
// when `progress` (told of the pages laid out) stops it: no file is then
// written.
core::Result<std::string> export_work_orders_pdf(const Json& orders, const Json& company, std::string path,
                                                 std::string_view report_time, const core::Progress& progress = {});

}  // namespace vlx::production
