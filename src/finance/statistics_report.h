// The text of the statistics: the lines of the report and of the detailed
// analysis as the page, the PDF and the workbook show them, and the panel
// texts, which show an error line in place of figures that failed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "finance/statistics.h"

namespace vlx::finance::stats {

// One line of 50 "=".
std::string separator();

// Local time "%Y-%m-%d %H:%M:%S".
std::string timestamp_now();

// The lines of the statistics report (no line break inside a line). The
// company name is the record's `naziv`, Velmora when it has none; amounts
// in the company currency through format_valuta.
std::vector<std::string> statistics_report_lines(const Json& stats, const Json& company,
                                                 std::string_view timestamp);
// The lines of the detailed analysis, all in English.
std::vector<std::string> detailed_analysis_lines(const DetailedAnalysis& analysis, std::string_view timestamp);

// Lines joined by "\n", none after the last.
std::string join_lines(const std::vector<std::string>& lines);

// The whole panel texts the page shows: the report, or "Error loading
// statistics: " and the error; the analysis, or "Error loading detailed
// financial analysis: " and the error.
std::string statistics_panel_text(const StatisticsInputs& in, const Json& company, std::string_view timestamp);
std::string detailed_panel_text(const Json& finansije, const Json& work_orders, std::string_view timestamp);

}  // namespace vlx::finance::stats
