// The chart of accounts in .xlsx workbooks: the export of the chart, the
// template to fill in, and the import that stores the rows of a workbook
// into the chart (each row replaces the account of its number whole).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>
#include <QDateTime>

#include "accounting/accounting_data.h"
#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/xlsx_reader.h"

namespace vlx::accounting {

// The columns an imported chart must have, named exactly; the order in the
// sheet does not matter.
inline constexpr std::array<std::string_view, 6> CHART_REQUIRED_COLUMNS = {
    "Broj konta", "Naziv konta", "Klasa", "Podklasa", "Status", "Datum kreiranja"};
// Optional on import; absent, every account is a balance-sheet account.
inline constexpr std::string_view CHART_REPORT_TYPE_COLUMN = "Tip izveštaja";
inline constexpr std::string_view CHART_DEFAULT_REPORT_TYPE = "Bilans Stanja";
inline constexpr std::string_view CHART_TEMPLATE_SHEET = "Template";

// The export's rows, the header first: number, name, class, sub-class,
// status ("Aktivan" when absent) and creation date, in stored order.
std::vector<std::vector<std::string>> chart_export_rows(const Json& chart);
// The template's header and its seven example rows, all dated `today`.
std::vector<std::vector<std::string>> chart_template_rows(const QDate& today);

// Writes the chart to `path` (sheet `chart_of_accounts_sheet`), replacing
// any file there. Refused with the whole error message. `progress` hears
// the accounts written every few hundred; a false answer stops the export
// with no file written (refused with "izvoz_otkazan").
core::Status export_kontni_excel(const Json& chart, const std::string& path, const core::Progress& progress = {});
core::Status generate_kontni_template(const std::string& path, const QDate& today = QDate::currentDate());

// The chart with the sheet's rows stored into it; refused, naming all six
// required columns, when one is missing. `progress` hears the rows read every
// few hundred; the merge goes on whatever it answers.
core::Result<Json> merge_chart_sheet(const core::xlsx::SheetData& sheet, Json chart,
                                     const core::Progress& progress = {});
// Reads the workbook and merges it into the chart as stored, committed
// through the owner once. Nothing is written when anything fails. Gives the
// number of accounts stored (each account number once); a file that gives
// none is refused with `chart_import_gives_no_account` {file}. `progress`
// hears the rows merged, as above.
core::Result<std::size_t> import_kontni_excel(AccountingData& data, const std::string& path,
                                              const core::Progress& progress = {});

// The chart as a PDF (A4): title, the time it was made, one row per account
// record (number, name, type, class, sub-class) and the count of entries;
// an empty chart prints the no-data paragraph instead of the table.
// `progress` hears the pages laid out; a false answer stops it with no file
// written.
core::Status export_kontni_pdf(const Json& chart, const std::string& path,
                               const QDateTime& made = QDateTime::currentDateTime(),
                               const core::Progress& progress = {});

}  // namespace vlx::accounting
