// The price list in and out of files: adding the rows of a workbook to the
// list, writing the list to a workbook that the import reads back, and the
// printed price-list report. No widgets: the page asks for the paths, runs
// the import through the owner of the loaded sets and shows what these
// return.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/progress.h"
#include "core/result.h"
#include "core/xlsx_reader.h"
#include "masterdata/messages.h"

namespace vlx::masterdata {

// The columns an import needs, named exactly as written.
inline constexpr std::string_view REQUIRED_IMPORT_COLUMNS = "naziv, cena, jedinica";
// The columns that may hold a row's code, in the order they are tried.
const std::vector<std::string>& import_code_columns();

// What the import works against besides the list it adds to: the stored
// price list and finished goods, which the code generator keeps clear of,
// today's date and a source of "CEN" transaction ids.
struct ImportContext {
    Json stored_cenovnik = Json::array();
    Json stored_gotovi_proizvodi = Json::array();
    std::string datum;                              // "%Y-%m-%d"
    std::function<std::string()> transaction_id;
    std::string path;                               // the workbook, for the log
};

// What the page shows of a finished import: its counts and the four-line
// summary that gives them.
struct ImportShown {
    std::size_t imported = 0;       // rows read
    std::size_t from_workbook = 0;  // rows added under their own code
    std::size_t generated = 0;      // rows added under a generated code
    bool own_export = false;        // the workbook has the export's code column
    std::size_t updated = 0;        // items of the list a row changed in place
    std::size_t added = 0;          // rows added as new items
    std::string summary;
};
using ImportOutcome = core::Outcome<ImportShown>;

// Appends the rows of `sheet` to `cenovnik`, in sheet order, with the
// import's log entry. A sheet with the export's code column (sifra_proizvoda)
// is the program's own export: a row whose code loosely matches an item of
// the list gives that item its name, price, unit and type where it stands
// (counted as updated only when one of them changed); a second row of that
// code, and the rows whose code is blank or new, are added as below. Each
// added row: the first code column that exists and holds
// a code (trimmed, not "nan"; all digits padded to six), else a generated
// one; a code that loosely matches an item of the list or a row taken
// earlier is replaced by a generated one. A generated code is the first
// from 100001 upward that is free in the stored list and finished goods and
// not given to an earlier row. Name and unit trimmed, type "Material" where
// the column is missing or blank. A blank price cell reads 0.0; a price
// text that does not read as a number fails the whole import, naming the
// row. Rows that hold nothing at all are no items.
// Refused:
//   `error_excel_file_must_have_columns` (shown with the three names) when
//   naziv, cena or jedinica is missing from the header;
//   `excel_row_cannot_be_processed` {row, e, value} for a row whose price
//   cannot be read (the row as the sheet numbers it, the header being row
//   1; why in {e}, the cell's text in {value}).
// `progress` hears the rows read every few hundred; the import goes on
// whatever it answers.
core::Result<ImportOutcome> ucitaj_cenovnik_rows(const core::xlsx::SheetData& sheet, const Json& cenovnik,
                                                 const ImportContext& context, const core::Progress& progress = {});

// The first sheet of the workbook at `path`, its column names and row count
// printed to the console; the reader's refusal for a file that cannot be
// read. `progress` hears how much of the sheet has been read
// (core::xlsx::read_first_sheet); the read goes on whatever it answers.
core::Result<core::xlsx::SheetData> read_import_sheet(const std::string& path, const core::Progress& progress = {});

// The workbook at context.path read as above and its rows added as above.
// Refused as above, or with the reader's refusal.
core::Result<ImportOutcome> ucitaj_cenovnik_file(const Json& cenovnik, const ImportContext& context);

// The rows of a sheet read once, to be added to the price list; `progress`
// hears the rows of each computation as above.
struct PriceListImport {
    core::xlsx::SheetData sheet;
    std::string path;  // the workbook, for the log
    core::Progress progress;
};
// The import's rows added as above, as core::commit runs it: to the held
// price list, their codes clear of the held price list and finished goods,
// their day and "CEN" transaction ids from `ctx`.
core::Result<ImportOutcome> ucitaj_cenovnik(const PriceListImport& import, const core::Held& held,
                                            const core::Context& ctx);

// The status-line text of a refused import: the missing-columns message
// with all three names, "{error_loading_excel}: {ERROR}" for the rest.
std::string import_failure_message(const core::Failure& failure);

// The export's columns: every field any item has, in the order in which the
// fields first occur.
std::vector<std::string> export_columns(const Json& cenovnik);

// Writes the export workbook: one sheet, the field names in the first row,
// then one row per item in list order; numbers as numbers, texts as texts,
// an empty cell where an item lacks a field. Replaces any file at `path`.
// Refused with `excel_file_not_written` {file, e}. `progress` hears the items
// written every few hundred and then the packing of the file, counted as
// many again (of twice the items), last when the file is in place; a false
// answer stops the export with no file written (refused with
// "izvoz_otkazan") and the older file as it was.
core::Status write_cenovnik_workbook(const Json& cenovnik, const std::string& path,
                                     const core::Progress& progress = {});

// Writes the price-list report (A4, a title with today's date, the table of
// items and their count). `money` formats a price in the company currency;
// `today` is the date to print ("%d.%m.%Y"). Refused with `pdf_nije_sacuvan`
// {file, e} when the file cannot be written, or when `progress` stops it
// (no file is then written).
core::Status write_cenovnik_pdf(const Json& cenovnik, const std::string& path,
                                const std::function<std::string(double)>& money, std::string_view today,
                                const core::Progress& progress = {});

// `path` with `extension` (".xlsx", ".pdf") appended unless it ends with it.
std::string with_extension(std::string_view path, std::string_view extension);

// The log entries and messages of the two exports.
LogEntry excel_saved_log(const std::string& path, std::size_t items);
LogEntry pdf_created_log(const std::string& path, std::size_t items);

}  // namespace vlx::masterdata
