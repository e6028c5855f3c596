// The journal in workbooks and a PDF: the import that adds the lines of a
// workbook to the journal (a row that cannot be read refuses the whole
// workbook), the styled workbook export, the PDF table and the template.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/accounting_data.h"
#include "core/context.h"
#include "core/json.h"
#include "core/pdf_report.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/xlsx_reader.h"

namespace vlx::accounting {

// The eleven columns, in the order the export, the PDF and the template
// write them; matched exactly on import, in any order.
inline constexpr std::array<std::string_view, 11> JOURNAL_COLUMNS = {
    "Datum", "Broj dokumenta", "Opis", "Cost Center", "Konto", "Klasa",
    "Podklasa", "Subjekt", "Duguje", "Potražuje", "Valuta"};
inline constexpr std::array<std::string_view, 4> JOURNAL_REQUIRED_COLUMNS = {"Datum", "Konto", "Duguje",
                                                                             "Potražuje"};
inline constexpr std::string_view JOURNAL_PDF_TITLE = "KNJIŽENJA";

// The journal with the sheet's lines added, each under a new id made of the
// time of `ctx` ("TXN_<time>_N"), posted at that time. Refused, nothing
// added, when a required column is missing (all four named) or any row's
// date or amount cannot be read (every such cell listed by its sheet row and
// column).
// `progress` hears the sheet rows read every few hundred; the import goes on
// whatever it answers.
core::Result<Json> add_journal_sheet(const core::xlsx::SheetData& sheet, Json journal, const core::Context& ctx,
                                     const core::Progress& progress = {});
// Reads the workbook and adds its lines to the journal as stored, committed
// through the owner at the owner's clock. Nothing is written when anything
// fails. Gives the number of lines added.
// `progress` hears the sheet rows added; an import is not stopped halfway.
core::Result<std::size_t> import_knjizenja_excel(AccountingData& data, const std::string& path,
                                                 const core::Progress& progress = {});

// Among the journal's last `added` lines (those an import just appended),
// the ones whose account the chart does not hold, and those accounts, each
// once, in the order of its first line. The statements count such a line
// by the class it carries.
struct OffChartLines {
    std::size_t lines = 0;
    std::vector<std::string> accounts;
};
OffChartLines lines_off_chart(const Json& journal, const Json& chart, std::size_t added);
// What an import says beside its success when lines name accounts the
// chart lacks: how many lines and which accounts (the first twenty, then
// "…"); nothing when there is none.
std::optional<std::string> off_chart_notice(const OffChartLines& off_chart);

// The styled workbook of the journal. `progress` hears the lines written
// every few hundred and then the packing of the file, counted as many again
// (of twice the lines); a false answer stops the export with no file
// written (the refusal "izvoz_otkazan"), and an older file at `path` stays.
core::Status export_knjizenja_excel(const Json& journal, const std::string& path, const core::Progress& progress = {});
// The journal as a PDF table, laid out a page at a time. `progress` counts
// each line twice, of all the lines twice and the two titles: put into the
// report every few hundred, then laid out, after each page. It is told
// first before anything is made, and may stop it, leaving no file.
core::Status export_knjizenja_pdf(const Json& journal, const std::string& path,
                                  const core::report::Progress& progress = {});
core::Status generate_knjizenja_template(const std::string& path);

}  // namespace vlx::accounting
