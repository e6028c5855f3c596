/*
 * Brings journal lines in from an Excel sheet and writes the journal out as a workbook, a PDF
 * table or a sample workbook to fill in. An import reads the file into a sheet, then a commit runs
 * add_journal_sheet on the held journal, which either adds every line that names an account or
 * refuses the sheet with a list of its bad cells. New lines go at the end of the journal, and
 * lines_off_chart relies on that when it checks the last ones against the chart. Columns are known
 * by position: the titles, the fields behind them, the PDF widths and the two amount indexes must
 * keep one order. Both exports take their values through the same helpers, so a line reads alike
 * in either file.
 */
#include "accounting/journal_workbook.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <vector>

#include <QColor>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_io.h"
#include "core/database_check.h"
#include "accounting/accounting_numbers.h"
#include "core/constants.h"
#include "core/numbers.h"
#include "core/pdf_report.h"
#include "core/text_lookup.h"
#include "core/xlsx_writer.h"

namespace vlx::accounting {
namespace {

namespace report = core::report;
using core::xlsx::CellValue;

constexpr std::string_view DATUM_KNJIZENJA = "datum_knjizenja";
// Positions counted from 0, used for the titles, the fields and the columns found in a sheet
// alike; a column inserted before them means changing both.
constexpr std::size_t DUGUJE_COLUMN = 8;
constexpr std::size_t POTRAZUJE_COLUMN = 9;

// The line field behind each column, in column order.
constexpr std::array<std::string_view, 11> COLUMN_FIELDS = {
    line::datum, line::broj_dokumenta, line::opis,    line::cost_center, line::konto,  line::klasa,
    line::podklasa, line::subjekt,     line::duguje,  line::potrazuje,   line::valuta};

constexpr double PT_PER_INCH = 72.0;
// Points to millimetres by way of inches: 36 points are half an inch.
constexpr double pt(double points) { return points / PT_PER_INCH * report::MM_PER_INCH; }
constexpr std::array<double, 11> PDF_WIDTHS_PT = {60, 80, 120, 60, 60, 70, 80, 60, 60, 60, 40};

std::vector<std::string_view> required() { return {JOURNAL_REQUIRED_COLUMNS.begin(), JOURNAL_REQUIRED_COLUMNS.end()}; }

// An amount cell: blank is 0, a number as it stands, text by the decimal
// rule ("12,5", "1.234,56"); anything else cannot be read.
std::optional<double> read_amount(const CellValue* cell) {
    if (!cell || cell->is_empty()) return 0.0;
    if (cell->kind == CellValue::Kind::number) return cell->number;
    // Text that holds nothing to read counts as a blank cell and gives 0; only an empty optional
    // means a bad cell, which makes the import refuse the sheet.
    const auto read = core::read_decimal(cell->text);
    if (read.is_empty()) return 0.0;
    if (read.is_invalid()) return std::nullopt;
    return read.value;
}

const CellValue* cell_at(const core::xlsx::Row& row, std::optional<std::size_t> column) {
    // A column the sheet lacks gives a null pointer, which read_amount takes as a blank cell and
    // so as 0.
    if (!column) return nullptr;
    return &row[*column];
}

// A stored amount as a number: numbers, numeric text; 0 otherwise.
double amount_of(const Json& record, std::string_view field) {
    const auto read = amount_as_number(record, field);
    return read ? *read : 0.0;
}

std::string text_cell(const Json& record, std::string_view field) {
    std::string text = core::text_of(record, field);
    // Only the exported text gets the default currency; the record itself is left as it is.
    if (field == line::valuta && text.empty()) text = core::DEFAULT_CURRENCY;
    return text;
}

// The first "TXN_<time>_N" not taken, N from `count` up.
std::string free_id(const std::unordered_set<std::string>& taken, std::size_t count, std::string_view time) {
    const std::string prefix = "TXN_" + std::string(time) + "_";
    // The count alone is not enough, since deleted lines make it fall back to numbers still in
    // use: with two ids held, ending in _1 and _2 for the same time, N starts at 2, is taken, and
    // becomes 3.
    std::size_t n = count;
    while (taken.count(prefix + std::to_string(n))) ++n;
    return prefix + std::to_string(n);
}

}  // namespace

// Works on its own copy of the journal, so a refusal leaves the caller's journal untouched. On
// success it gives the whole journal, old lines first and the new ones after them in sheet order.
core::Result<Json> add_journal_sheet(const core::xlsx::SheetData& sheet, Json journal, const core::Context& ctx,
                                     const core::Progress& progress) {
    if (!io::absent_columns(sheet, required()).empty()) return io::missing_columns(required());
    // A journal that is not an object is replaced by an empty one, since get_ref below needs an
    // object.
    if (!journal.is_object()) journal = Json::object();

    std::array<std::optional<std::size_t>, 11> columns;
    // Columns are found by title, so the sheet may hold them in another order; one that is absent
    // stays empty and its cells read as blank. The array's 11 places must cover JOURNAL_COLUMNS.
    for (std::size_t c = 0; c < JOURNAL_COLUMNS.size(); ++c) columns[c] = sheet.column(JOURNAL_COLUMNS[c]);
    const auto konto_col = columns[4];

    // The journal's map finds keys by a linear search; the ids are kept
    // apart so a large import stays linear, and lines are appended.
    std::unordered_set<std::string> taken;
    for (const auto& [key, value] : journal.items()) taken.insert(key);
    // A reference into `journal` itself: lines appended through it are what is returned at the
    // end.
    auto& lines = journal.get_ref<Json::object_t&>();

    std::vector<Json> problems;
    // Notes a bad cell with its row, column title and text, and lets the reading go on. Any entry
    // in `problems` is enough to refuse the whole sheet.
    auto problem = [&](std::size_t sheet_row, std::string_view column, const std::string& value) {
        problems.push_back(core::keyed_field(
                "journal_import_bad_cell", "Row {row}, column {column}: \"{value}\"",
                Json{{"row", std::to_string(sheet_row)}, {"column", std::string(column)}, {"value", value}}));
    };

    std::size_t read = 0;
    for (const auto& row : sheet.rows) {
        // Counted before any row is skipped, so the progress follows the rows read and not the
        // lines added.
        if (++read % core::PROGRESS_ROWS == 0) core::report_progress(progress, read, sheet.rows.size());
        const std::size_t sheet_row = row.number();
        const std::string konto = io::cell_text(row, konto_col);
        // A row without an account is no journal line: it is passed over before its other cells
        // are checked, so a bad date there refuses nothing.
        if (konto.empty()) continue;

        const std::string datum = io::cell_text(row, columns[0]);
        // The date is only checked here; the line stores the cell's text, not a converted date.
        if (!parse_journal_date(datum)) problem(sheet_row, JOURNAL_COLUMNS[0], datum);
        const auto duguje = read_amount(cell_at(row, columns[DUGUJE_COLUMN]));
        if (!duguje) problem(sheet_row, JOURNAL_COLUMNS[DUGUJE_COLUMN], io::cell_text(row, columns[DUGUJE_COLUMN]));
        const auto potrazuje = read_amount(cell_at(row, columns[POTRAZUJE_COLUMN]));
        if (!potrazuje)
            problem(sheet_row, JOURNAL_COLUMNS[POTRAZUJE_COLUMN], io::cell_text(row, columns[POTRAZUJE_COLUMN]));
        if (!problems.empty()) continue;  // the workbook is refused; go on only to list every bad cell

        // Taken once for each row, so the time in the id and the stored posting time agree.
        const QDateTime now = ctx.now();
        // The set holds every id so far, so its size is the line count: a journal of 40 lines
        // tries N = 40 for the first new line and 41 for the next.
        const std::string id =
            free_id(taken, taken.size(), now.toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString());
        std::string valuta = io::cell_text(row, columns[10]);
        if (valuta.empty()) valuta = core::DEFAULT_CURRENCY;
        Json entry = Json::object();
        // The id is stored in the line as well as being its key, so the two must stay equal.
        entry[std::string(line::transaction_id)] = id;
        entry[std::string(line::datum)] = datum;
        entry[std::string(line::broj_dokumenta)] = io::cell_text(row, columns[1]);
        entry[std::string(line::opis)] = io::cell_text(row, columns[2]);
        entry[std::string(line::cost_center)] = io::cell_text(row, columns[3]);
        entry[std::string(line::konto)] = konto;
        entry[std::string(line::klasa)] = io::cell_text(row, columns[5]);
        entry[std::string(line::podklasa)] = io::cell_text(row, columns[6]);
        entry[std::string(line::subjekt)] = io::cell_text(row, columns[7]);
        // Both amounts hold a value here: one that did not read has noted a problem, and the row
        // went no further.
        entry[std::string(line::duguje)] = *duguje;
        entry[std::string(line::potrazuje)] = *potrazuje;
        entry[std::string(line::valuta)] = valuta;
        entry[std::string(DATUM_KNJIZENJA)] = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        // Needed before the next row: rows read within one second share the time part, and without
        // this insert free_id would give the same id again.
        taken.insert(id);
        lines.Container::emplace_back(id, std::move(entry));  // the id is new: no search
    }
    // The copy with any lines already added is dropped here, so nothing of a refused sheet reaches
    // the journal.
    if (!problems.empty())
        return core::fail("journal_import_refused_cells", "Nothing was imported; these cells cannot be read:\n{celije}",
                          Json{{"celije", core::keyed_lines(std::move(problems))}});
    return journal;
}

namespace {

// A journal sheet read from the file the user chose, and who hears how far
// the import is.
struct JournalSheet {
    // Both members are references: the sheet and the progress must live until the commit has run,
    // as they do in import_knjizenja_excel.
    const core::xlsx::SheetData& sheet;
    const core::Progress& progress;
};

// The sheet's lines added to the held journal; shows how many.
core::Result<core::Outcome<std::size_t>> add_journal_lines(const JournalSheet& chosen, const core::Held& held,
                                                           const core::Context& ctx) {
    const Json& journal = held.get(core::DataSetId::accounting_knjizenja);
    // `journal` is passed by value, so the held journal stays as it was while the new one is
    // built, and its size can still be compared below.
    auto added = add_journal_sheet(chosen.sheet, journal, ctx, chosen.progress);
    if (!added) return added.error();
    core::Outcome<std::size_t> outcome;
    // The lines added are the growth: 120 lines becoming 125 show 5. This must come before `added`
    // is moved from on the next line.
    outcome.shown = added->size() - (journal.is_object() ? journal.size() : 0);
    outcome.change.set(core::DataSetId::accounting_knjizenja, std::move(*added));
    return outcome;
}

}  // namespace

core::Result<std::size_t> import_knjizenja_excel(AccountingData& data, const std::string& path,
                                                 const core::Progress& progress) {
    // The total is 0 because the number of rows is not known until the sheet has been read.
    core::report_progress(progress, 0, 0);
    // Asked before the file is opened, so a refused path is never read as a workbook.
    if (auto refusal = core::live_database_refusal(path)) return io::failed("greska_pri_importu_uzrok", "Error during import: {uzrok}", *refusal);
    auto sheet = core::xlsx::read_first_sheet(path);
    if (!sheet) return io::failed("greska_pri_importu_uzrok", "Error during import: {uzrok}", sheet.error());
    // Added to the journal as stored when it is committed; the count is
    // that of the computation stored.
    const auto ran = core::commit(data.sets(), add_journal_lines, JournalSheet{.sheet = *sheet, .progress = progress});
    // A refusal already has its own message, such as the list of bad cells, and goes out
    // unchanged; another failure is worded as an import error around its cause.
    if (!ran)
        return ran.refused ? ran.error()
                           : io::failed_with("greska_pri_importu_uzrok", "Error during import: {uzrok}",
                                             save_failure_field(ran.error()));
    return ran.shown;
}

// Checks only the last `added` lines, so it must be given the journal as it stands right after the
// import. Lines and accounts are counted apart: three lines on one absent account give 3 lines and
// 1 account.
OffChartLines lines_off_chart(const Json& journal, const Json& chart, std::size_t added) {
    OffChartLines out;
    if (!journal.is_object()) return out;
    const auto accounts = core::index_members(chart);
    std::unordered_set<std::string> named;
    // With 125 lines and 5 added the walk starts at index 120. The min keeps the unsigned
    // subtraction from wrapping when `added` is larger than the journal; then every line is
    // checked.
    for (std::size_t i = journal.size() - std::min(added, journal.size()); i < journal.size(); ++i) {
        const std::string konto = core::text_of(core::member_at(journal, i).second, line::konto);
        if (core::member_of(accounts, konto)) continue;
        ++out.lines;
        // The set lets each account into the list once, in the order it is first met.
        if (named.insert(konto).second) out.accounts.push_back(konto);
    }
    return out;
}

std::optional<std::string> off_chart_notice(const OffChartLines& off_chart) {
    if (off_chart.lines == 0) return std::nullopt;
    // At most this many accounts are named: with 21 the first 20 are listed and an ellipsis
    // follows, while the line count still covers them all.
    constexpr std::size_t NAMED = 20;
    std::string accounts;
    for (std::size_t i = 0; i < off_chart.accounts.size() && i < NAMED; ++i)
        accounts += (i ? ", " : "") + off_chart.accounts[i];
    if (off_chart.accounts.size() > NAMED) accounts += ", …";
    // core::fail serves here only to word the keyed message; its text is returned, and nothing
    // fails.
    return core::fail("uvoz_konta_van_kontnog_okvira",
                      "{broj} imported lines name accounts the chart of accounts does not hold: {konta}",
                      Json{{"broj", std::to_string(off_chart.lines)}, {"konta", accounts}})
        .text();
}

core::Status export_knjizenja_excel(const Json& journal, const std::string& path, const core::Progress& progress) {
    const std::size_t lines = journal.is_object() ? journal.size() : 0;
    // Packing the file takes about as long as writing its cells.
    const std::size_t units = 2 * lines;
    try {
        core::xlsx::Workbook book(path);
        auto sheet = book.add_sheet(core::lookup_text("journal_entries_sheet", "Journal Entries"));
        // An empty journal still gives a workbook, with its one sheet left blank and without a
        // title row.
        if (journal.is_object() && !journal.empty()) {
            core::xlsx::CellStyle title;
            title.bold = true;
            title.font_size = 12;
            title.font_color = 0xFFFFFF;
            title.fill_color = 0x2E86AB;
            title.h_align = core::xlsx::HAlign::center;
            title.v_align = core::xlsx::VAlign::center;
            title.thin_border = true;
            core::xlsx::CellStyle body;
            body.thin_border = true;
            // Keeps the title and each cell's text by column, because the widths can be set only
            // once the longest text is known.
            std::vector<std::vector<std::string>> texts(JOURNAL_COLUMNS.size());
            for (std::size_t c = 0; c < JOURNAL_COLUMNS.size(); ++c) {
                sheet.write_text(0, static_cast<int>(c), JOURNAL_COLUMNS[c], &title);
                texts[c].emplace_back(JOURNAL_COLUMNS[c]);
            }
            int r = 1;
            for (const auto& [id, record] : journal.items()) {
                for (std::size_t c = 0; c < COLUMN_FIELDS.size(); ++c) {
                    if (c == DUGUJE_COLUMN || c == POTRAZUJE_COLUMN) {
                        const double amount = amount_of(record, COLUMN_FIELDS[c]);
                        // Amounts go in as numbers so that the sheet can calculate with them; the
                        // text made from them next serves only to measure the column.
                        sheet.write_number(r, static_cast<int>(c), amount, &body);
                        texts[c].push_back(core::format_float(amount));
                    } else {
                        const std::string text = text_cell(record, COLUMN_FIELDS[c]);
                        sheet.write_text(r, static_cast<int>(c), text, &body);
                        texts[c].push_back(text);
                    }
                }
                ++r;
                // Row 0 is the title row and `r` has already moved on, so r - 1 is the number of
                // lines written.
                const auto written = static_cast<std::size_t>(r - 1);
                if (written % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, written, units))
                    return core::export_canceled();  // the workbook goes unwritten
            }
            for (std::size_t c = 0; c < texts.size(); ++c)
                sheet.set_column_width(static_cast<int>(c), static_cast<int>(c), io::column_width(texts[c]));
        }
        if (!core::report_progress(progress, lines, units)) return core::export_canceled();
        // A false result of close counts as a cancel; errors thrown while building or closing the
        // book end in the catch below.
        if (!book.close(core::progress_part(progress, lines, units, units))) return core::export_canceled();
    } catch (const std::exception& e) {
        return io::failed("greska_pri_exportu_uzrok", "Error during export: {uzrok}", e.what());
    }
    return {};
}

core::Status export_knjizenja_pdf(const Json& journal, const std::string& path,
                                  const core::report::Progress& progress) {
    // Each line counts twice: put into the report, then laid out on its
    // page (with the title and the title row).
    const std::size_t lines = journal.is_object() ? journal.size() : 0;
    const std::size_t units = lines + lines + 2;
    if (!core::report_progress(progress, 0, units)) return core::export_canceled();
    const double margin = report::inch(1.0);
    report::Report doc({report::PageSize::letter, margin, margin, margin, margin});
    doc.paragraph({report::Span(std::string(JOURNAL_PDF_TITLE), true)},
                  report::TextStyle{16.0, true, Qt::black, report::Align::center});
    doc.space(pt(30));

    report::Table table;
    // The scaling set below multiplies each width by 468/750, so the 120-point column prints about
    // 75 points wide.
    for (const double w : PDF_WIDTHS_PT) table.widths_mm.push_back(pt(w));
    table.scale_to_text_width = true;  // 750 points of columns on 468 printable: kept in proportion
    table.grid_pt = 1.0;
    table.separate_borders = true;
    table.fill = QColor(Qt::white);
    table.alternate_fill = QColor(0xF5, 0xF5, 0xDC);
    // One alignment for each column, so its length must follow JOURNAL_COLUMNS.
    table.column_align.assign(JOURNAL_COLUMNS.size(), report::Align::center);
    table.heading_rows = 1;
    table.style = report::TextStyle{8.0, false, Qt::black, report::Align::center};

    report::Row heading;
    heading.fill = QColor(0x80, 0x80, 0x80);
    heading.style = report::TextStyle{10.0, true, QColor(0xF5, 0xF5, 0xF5), report::Align::center};
    for (const auto& title : JOURNAL_COLUMNS) {
        report::Cell cell{std::string(title)};
        cell.padding_bottom_pt = 12.0;
        heading.cells.push_back(std::move(cell));
    }
    // The title row must go in before any line, since heading_rows = 1 stands for the first row of
    // the table.
    table.rows.push_back(std::move(heading));
    if (journal.is_object()) {
        table.rows.reserve(journal.size() + 1);
        for (const auto& [id, record] : journal.items()) {
            report::Row row;
            row.cells.reserve(COLUMN_FIELDS.size());
            for (std::size_t c = 0; c < COLUMN_FIELDS.size(); ++c) {
                if (c == DUGUJE_COLUMN || c == POTRAZUJE_COLUMN)
                    row.cells.emplace_back(core::format_float(amount_of(record, COLUMN_FIELDS[c])));
                else
                    row.cells.emplace_back(text_cell(record, COLUMN_FIELDS[c]));
            }
            table.rows.push_back(std::move(row));
            // The title row is in the count of rows and is taken off, so `made` is the number of
            // lines put in.
            const std::size_t made = table.rows.size() - 1;
            if (made % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, made, units))
                return core::export_canceled();
        }
    }
    doc.table(std::move(table));
    // Progress goes on from `lines`, where filling the table ended, up to `units`.
    if (auto written = doc.write(path, core::progress_part(progress, lines, units, units)); !written)
        return io::failed("greska_pri_exportu_pdf_uzrok", "Error exporting PDF: {uzrok}", written.error());
    return {};
}

core::Status generate_knjizenja_template(const std::string& path) {
    try {
        core::xlsx::Workbook book(path);
        auto sheet = book.add_sheet("Template");
        for (std::size_t c = 0; c < JOURNAL_COLUMNS.size(); ++c)
            sheet.write_text(0, static_cast<int>(c), JOURNAL_COLUMNS[c]);
        // Eight texts for columns 0 to 7, just up to the debit column; the two amounts and the
        // currency then fill 8, 9 and 10. The row names an account, so an import does not skip it
        // if it is left in the sheet.
        const std::array<std::string_view, 8> texts = {"2024-01-01", "DOC_20240101_120000_001", "Primer knjiženja",
                                                       "FIN",        "1000",                    "AKTIVA",
                                                       "Osnovna sredstva", "PRIHOD"};
        for (std::size_t c = 0; c < texts.size(); ++c) sheet.write_text(1, static_cast<int>(c), texts[c]);
        // Written as a number cell, which read_amount takes as it stands without the decimal rule
        // for text.
        sheet.write_number(1, static_cast<int>(DUGUJE_COLUMN), 10000);
        sheet.write_number(1, static_cast<int>(POTRAZUJE_COLUMN), 0);
        sheet.write_text(1, 10, core::DEFAULT_CURRENCY);
        book.close();
    } catch (const std::exception& e) {
        return io::failed("greska_pri_generisanju_template_uzrok", "Error generating template: {uzrok}", e.what());
    }
    return {};
}

}  // namespace vlx::accounting
