// What the statistics page writes: the panel's text as a PDF under the
// company heading and as a one-column workbook, the file names it proposes,
// and the report source behind the three report windows, whose reports are
// fixed and empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"

namespace vlx::finance::stats {

// "Statistics_" + local time "%Y%m%d_%H%M%S" + extension (".pdf").
std::string proposed_file_name(std::string_view extension);

// The lines of a panel text, split at line breaks (an empty text is one
// empty line).
std::vector<std::string> panel_lines(std::string_view text);

// A4, 72 pt margins: the letterhead image (450 x 90 pt) when `letterhead_path`
// names a readable file, the company title, the address block, the heading
// "SYSTEM STATISTICS" and one paragraph per line of the panel that is not
// blank. Values print as typed. The refusal carries the writer's message.
// `progress` hears the pages laid out; a false answer stops it with no file
// written.
core::Status export_statistika_pdf(const std::string& path, std::string_view panel_text, const Json& company,
                                   const std::string& letterhead_path, const core::Progress& progress = {});

// One sheet "Statistics": line n of the panel in column A, row n; blank
// lines stay empty cells. `progress` hears the lines written every few
// hundred; a false answer stops it with no file written (refused with
// "izvoz_otkazan").
core::Status export_statistika_excel(const std::string& path, std::string_view panel_text,
                                     const core::Progress& progress = {});

// The report source of the report windows. It reads nothing; its reports
// are the fixed results below.
class ComprehensiveReports {
public:
    void load_all_data() {}
    // Every figure 0, every list empty, the named extremes null; the
    // report date is `now` ("%Y-%m-%d %H:%M:%S").
    Json generate_system_overview_report(std::string_view now) const;
    // {"status": "nevalidan", "greska": text of materijal_nije_pronadjen}.
    Json generate_material_chain_report(std::string_view materijal) const;
    // {"period": {"datum_od": od, "datum_do": do}}.
    Json generate_financial_report(std::string_view od, std::string_view do_) const;
};
ComprehensiveReports get_comprehensive_reports();

// The financial report's export: makes the folder "reports" under `base`
// when missing and returns the path "reports/financial_report_<stamp>.pdf"
// it names; no file is written. `stamp` is "%Y%m%d_%H%M%S". The refusal
// carries the system's message when the folder cannot be made.
core::Result<std::string> export_financial_pdf_path(const std::string& base, std::string_view stamp);

// Local time "%Y%m%d_%H%M%S", for file names.
std::string file_stamp_now();

}  // namespace vlx::finance::stats
