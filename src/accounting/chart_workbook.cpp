/*
 * Carries the chart of accounts between its stored map and files: a spreadsheet export, an import
 * template, a spreadsheet import and a PDF list. Export and template first build plain rows of
 * text and then share one sheet writer. The import checks the path, reads the first sheet, counts
 * its accounts and then commits, with the merge running inside the commit on the chart held there.
 * Failures come back as results, and exceptions from the sheet writer are caught and converted.
 * Export and import share the same column constants, so changing a heading affects both.
 */
#include "accounting/chart_workbook.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>

#include <QColor>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_io.h"
#include "core/database_check.h"
#include "core/pdf_report.h"
#include "core/text_lookup.h"
#include "core/xlsx_writer.h"

namespace vlx::accounting {
namespace {

constexpr std::string_view DATUM_KREIRANJA = "datum_kreiranja";
// Stands in on export for an account without a status, and fills the status column of the
// template.
constexpr std::string_view ACTIVE_STATUS = "Aktivan";

// Taken from the columns the import demands, so an exported sheet passes its column check.
std::vector<std::string> header_row() {
    return {std::string(CHART_REQUIRED_COLUMNS[0]), std::string(CHART_REQUIRED_COLUMNS[1]),
            std::string(CHART_REQUIRED_COLUMNS[2]), std::string(CHART_REQUIRED_COLUMNS[3]),
            std::string(CHART_REQUIRED_COLUMNS[4]), std::string(CHART_REQUIRED_COLUMNS[5])};
}

// Every cell as text, each column as wide as its longest text allows.
// False when `progress` stopped it: then no file is written.
bool write_text_sheet(const std::string& path, std::string_view sheet_name,
                      const std::vector<std::vector<std::string>>& rows, const core::Progress& progress = {}) {
    core::xlsx::Workbook book(path);
    auto sheet = book.add_sheet(sheet_name);
    core::xlsx::CellStyle header;
    header.bold = true;
    header.thin_border = true;
    header.h_align = core::xlsx::HAlign::center;
    // The heading row decides how many columns get a width; a shorter row counts as empty text in
    // the columns it lacks.
    std::size_t columns = rows.empty() ? 0 : rows.front().size();
    const std::size_t lines = rows.empty() ? 0 : rows.size() - 1;  // the header is no account
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            sheet.write_text(static_cast<int>(r), static_cast<int>(c), rows[r][c], r == 0 ? &header : nullptr);
        // Row 0 is the heading, so r is also the number of accounts written so far. Returning here
        // skips close().
        if (r > 0 && r % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, r, lines)) return false;
    }
    // Reports the full count even when the rows never reached a multiple of PROGRESS_ROWS, which
    // also gives a short list one chance to be stopped. A sheet with headings alone reports 0 of
    // 0.
    if (!core::report_progress(progress, lines, lines)) return false;
    for (std::size_t c = 0; c < columns; ++c) {
        std::vector<std::string> texts;
        // The heading is among the texts, so a column of short values is still measured against
        // its title.
        for (const auto& row : rows) texts.push_back(c < row.size() ? row[c] : std::string());
        sheet.set_column_width(static_cast<int>(c), static_cast<int>(c), io::column_width(texts));
    }
    book.close();
    return true;
}

// Used both to test for absent columns and to word the refusal, so the two cannot name different
// columns.
std::vector<std::string_view> required_columns() {
    return {CHART_REQUIRED_COLUMNS.begin(), CHART_REQUIRED_COLUMNS.end()};
}

// The accounts the sheet gives: its distinct account numbers, since a later
// row of a number replaces an earlier one.
std::size_t accounts_given(const core::xlsx::SheetData& sheet) {
    // Rows numbered 1000, 1000, blank and 1200 give 2: the repeat falls together in the set and
    // the blank is passed over.
    const auto broj_col = sheet.column(CHART_REQUIRED_COLUMNS[0]);
    std::unordered_set<std::string> numbers;
    for (const auto& row : sheet.rows)
        if (std::string broj = io::cell_text(row, broj_col); !broj.empty()) numbers.insert(std::move(broj));
    return numbers.size();
}

}  // namespace

// The account number comes from the map key and not from the record. The heading row is always
// there, so an empty chart still exports a sheet with its titles.
std::vector<std::vector<std::string>> chart_export_rows(const Json& chart) {
    std::vector<std::vector<std::string>> rows{header_row()};
    if (!chart.is_object()) return rows;
    for (const auto& [broj, record] : chart.items()) {
        rows.push_back({broj, core::text_of(record, account::naziv), core::text_of(record, account::klasa),
                        core::text_of(record, account::podklasa),
                        core::text_of(record, account::status, ACTIVE_STATUS),
                        core::text_of(record, DATUM_KREIRANJA)});
    }
    return rows;
}

// Besides the columns of the export, the template offers the report type. It may stand between the
// others because the import finds columns by heading and not by position.
std::vector<std::vector<std::string>> chart_template_rows(const QDate& today) {
    const std::string date = today.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string status(ACTIVE_STATUS);
    struct Example {
        const char *broj, *naziv, *klasa, *tip, *podklasa;
    };
    static const Example EXAMPLES[] = {
        {"1000", "Osnovna sredstva", "AKTIVA", "Bilans Stanja", "Osnovna sredstva"},
        {"1200", "Zalihe", "AKTIVA", "Bilans Stanja", "Zalihe"},
        {"1300", "Banka", "AKTIVA", "Bilans Stanja", "Banka/Kupci"},
        {"4000", "Sopstveni kapital", "CAPITAL", "Bilans Stanja", "Sopstveni kapital"},
        {"5000", "Obaveze", "PASIVA", "Bilans Stanja", "Obaveze"},
        {"6000", "Prihodi od prodaje", "PRIHODI", "Bilans Uspeha", "Prihodi"},
        {"7000", "Troškovi poslovanja", "RASHODI", "Bilans Uspeha", "Troškovi"},
    };
    std::vector<std::vector<std::string>> rows{{"Broj konta", "Naziv konta", "Klasa", std::string(CHART_REPORT_TYPE_COLUMN),
                                                "Podklasa", "Status", "Datum kreiranja"}};
    // The cells must follow the order of the headings above; status and date are the same for
    // every example.
    for (const auto& e : EXAMPLES) rows.push_back({e.broj, e.naziv, e.klasa, e.tip, e.podklasa, status, date});
    return rows;
}

// A stop through progress and a failure are told apart: the first returns export_canceled, the
// second an error that carries the cause.
core::Status export_kontni_excel(const Json& chart, const std::string& path, const core::Progress& progress) {
    try {
        if (!write_text_sheet(path, core::lookup_text("chart_of_accounts_sheet", "Chart of Accounts"),
                              chart_export_rows(chart), progress))
            return core::export_canceled();
    } catch (const std::exception& e) {
        return io::failed("greska_pri_export_u_uzrok", "Error during export: {uzrok}", e.what());
    }
    return {};
}

core::Status generate_kontni_template(const std::string& path, const QDate& today) {
    try {
        // No progress is handed over, so the returned flag, which only tells of a stop, is not
        // needed.
        write_text_sheet(path, CHART_TEMPLATE_SHEET, chart_template_rows(today));
    } catch (const std::exception& e) {
        return io::failed("greska_pri_generisanju_template_a_uzrok", "Error generating template: {uzrok}", e.what());
    }
    return {};
}

// The chart is taken by value, changed in place and returned, so the caller's own copy is
// untouched. When a number occurs on several rows, the last row wins.
core::Result<Json> merge_chart_sheet(const core::xlsx::SheetData& sheet, Json chart,
                                     const core::Progress& progress) {
    // Checked before anything is merged. The report type column is not among the required ones and
    // is handled separately below.
    if (!io::absent_columns(sheet, required_columns()).empty()) return io::missing_columns(required_columns());
    if (!chart.is_object()) chart = Json::object();
    const auto broj_col = sheet.column(CHART_REQUIRED_COLUMNS[0]);
    const auto naziv_col = sheet.column(CHART_REQUIRED_COLUMNS[1]);
    const auto klasa_col = sheet.column(CHART_REQUIRED_COLUMNS[2]);
    const auto podklasa_col = sheet.column(CHART_REQUIRED_COLUMNS[3]);
    const auto status_col = sheet.column(CHART_REQUIRED_COLUMNS[4]);
    const auto datum_col = sheet.column(CHART_REQUIRED_COLUMNS[5]);
    const auto tip_col = sheet.column(CHART_REPORT_TYPE_COLUMN);

    // The chart's map finds a key by walking its entries; their places are
    // kept apart so a large import stays linear. An account already there
    // is replaced where it stands, a new one appended.
    auto& accounts = static_cast<Json::object_t::Container&>(chart.get_ref<Json::object_t&>());
    // Holds indexes and not pointers, because appending can move the entries in memory. The
    // indexes stay right only while entries are replaced or appended; erasing or reordering inside
    // the loop would break them.
    std::unordered_map<std::string, std::size_t> place;
    place.reserve(accounts.size() + sheet.rows.size());
    for (std::size_t i = 0; i < accounts.size(); ++i) place.emplace(accounts[i].first, i);

    std::size_t read = 0;
    for (const auto& row : sheet.rows) {
        // Counts each row read, including those skipped below. The answer is not looked at, so
        // progress cannot stop the merge.
        if (++read % core::PROGRESS_ROWS == 0) core::report_progress(progress, read, sheet.rows.size());
        std::string broj = io::cell_text(row, broj_col);
        // A row without a number has no key to be stored under, so it is passed over without an
        // error.
        if (broj.empty()) continue;
        Json record = Json::object();
        record[std::string(account::broj)] = broj;
        record[std::string(account::naziv)] = io::cell_text(row, naziv_col);
        record[std::string(account::klasa)] = io::cell_text(row, klasa_col);
        // The default applies only when the whole column is absent. When the column is there, the
        // cell's text is taken as it stands.
        record[std::string(account::tip_izvestaja)] =
            tip_col ? io::cell_text(row, tip_col) : std::string(CHART_DEFAULT_REPORT_TYPE);
        record[std::string(account::podklasa)] = io::cell_text(row, podklasa_col);
        record[std::string(account::status)] = io::cell_text(row, status_col);
        record[std::string(DATUM_KREIRANJA)] = io::cell_text(row, datum_col);
        // The whole record: fields the sheet lacks are gone.
        const auto [at, added] = place.emplace(broj, accounts.size());
        // The size before appending is the index the new entry will get. With two accounts held, a
        // new 1300 is noted at 2 and appended there; a second 1300 row finds that 2 and replaces
        // the entry. The number may be moved from here because the map already keeps its own copy.
        if (added)
            accounts.emplace_back(std::move(broj), std::move(record));
        else
            accounts[at->second].second = std::move(record);
    }
    // Brings the count to the full number of rows when the last one was not a multiple of
    // PROGRESS_ROWS.
    core::report_progress(progress, sheet.rows.size(), sheet.rows.size());
    return chart;
}

namespace {

// A chart sheet read from the file the user chose, and who hears how far
// the merge is.
struct ChartSheet {
    // Both members are references, so the sheet and the progress must outlive the commit. They do
    // in import_kontni_excel, which waits for the commit to return.
    const core::xlsx::SheetData& sheet;
    const core::Progress& progress;
};

// The sheet's accounts merged into the held chart.
core::Result<core::Change> merge_chart(const ChartSheet& chosen, const core::Held& held, const core::Context&) {
    // Starts from the chart the commit holds and not from one read earlier by the caller, so
    // accounts stored in the meantime are kept. A refused merge returns before any change is
    // built.
    auto merged = merge_chart_sheet(chosen.sheet, held.get(core::DataSetId::accounting_kontni_okvir), chosen.progress);
    if (!merged) return merged.error();
    core::Change change;
    // The change carries the whole merged chart, not just the imported accounts.
    change.set(core::DataSetId::accounting_kontni_okvir, std::move(*merged));
    return change;
}

}  // namespace

// On success returns the number of distinct accounts the file gives. Replaced accounts count like
// new ones, so this is not how much the chart grew.
core::Result<std::size_t> import_kontni_excel(AccountingData& data, const std::string& path,
                                              const core::Progress& progress) {
    core::report_progress(progress, 0, 0);  // the reading tells no count
    // Asked before the sheet is read, so a refused path never reaches the spreadsheet reader.
    if (auto refusal = core::live_database_refusal(path)) return io::failed("greska_pri_import_u_uzrok", "Error during import: {uzrok}", *refusal);
    auto sheet = core::xlsx::read_first_sheet(path);
    if (!sheet) return io::failed("greska_pri_import_u_uzrok", "Error during import: {uzrok}", sheet.error());
    // A file that gives no account would be confirmed with nothing stored.
    const std::size_t accounts = accounts_given(*sheet);
    // Only a sheet with all its required columns gets this message. When columns are missing the
    // count may be zero as well, but the merge then refuses with the more exact reason.
    if (accounts == 0 && io::absent_columns(*sheet, required_columns()).empty())
        return io::failed("greska_pri_import_u_uzrok", "Error during import: {uzrok}",
                          core::Failure{"chart_import_gives_no_account", Json{{"file", path}},
                                        "the file {file} gives no account: no row has a \"Broj konta\"; nothing "
                                        "was imported"});
    // Merged into the chart as stored when it is committed.
    const auto ran = core::commit(data.sets(), merge_chart, ChartSheet{.sheet = *sheet, .progress = progress});
    // A refusal goes back unchanged, so the message about missing columns is not wrapped a second
    // time. Any other failure is reported as an import error with the save failure as its cause.
    if (!ran)
        return ran.refused ? ran.error()
                           : io::failed_with("greska_pri_import_u_uzrok", "Error during import: {uzrok}",
                                             save_failure_field(ran.error()));
    return accounts;
}

// Builds the whole document in memory order, title, time, table and total, and writes it at the
// end. Progress is passed only to that last step.
core::Status export_kontni_pdf(const Json& chart, const std::string& path, const QDateTime& made,
                               const core::Progress& progress) {
    namespace report = core::report;
    constexpr double PT_PER_INCH = 72.0;
    // Converts points to millimetres by way of inches: 36 points are half an inch, or 12.7 mm.
    auto pt = [](double points) { return points / PT_PER_INCH * report::MM_PER_INCH; };
    const double margin = report::inch(1.0);
    report::Report doc({report::PageSize::a4, margin, margin, margin, margin});
    doc.paragraph({report::Span(core::lookup_text("kontni_okvir", "Chart of Accounts") + " - " +
                                    core::lookup_text("velmora_kestrin", "Velmora | Kestrin"),
                                true)},
                  report::TextStyle{16.0, true, Qt::black, report::Align::center});
    doc.space(pt(30));
    doc.paragraph({report::Span(core::lookup_text("datum", "Date") + ": " +
                                made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString())},
                  report::TextStyle{10.0, false, Qt::black, report::Align::center});
    doc.space(pt(20));

    // A chart that is empty or no object still produces a PDF, with a notice in place of the
    // table.
    const bool has_entries = chart.is_object() && !chart.empty();
    if (has_entries) {
        report::Table table;
        table.grid_pt = 1.0;
        table.fill = QColor(0xF5, 0xF5, 0xDC);
        // Must agree with the single heading row pushed first into the table.
        table.heading_rows = 1;
        table.placement = report::Align::center;
        table.style = report::TextStyle{10.0, false, Qt::black, report::Align::left};
        report::Row heading;
        heading.fill = QColor(0x80, 0x80, 0x80);
        heading.style = report::TextStyle{12.0, true, QColor(0xF5, 0xF5, 0xF5), report::Align::left};
        // The order of these titles must match the order of the cells built for each account
        // below.
        for (const auto& [key, fallback] : {std::pair{"sifra", "Code"}, {"naziv", "Name"}, {"tip", "Type"},
                                            {"klasa", "Class"}, {"podklasa", "Subclass"}}) {
            report::Cell cell{core::lookup_text(key, fallback)};
            cell.padding_bottom_pt = 12.0;
            heading.cells.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(heading));
        for (const auto& [broj, record] : chart.items()) {
            if (!record.is_object()) continue;  // no account record, no row
            report::Row row;
            // The number is again the map key, so an account is listed under the number it is
            // stored by.
            row.cells = {broj, core::text_of(record, account::naziv), core::text_of(record, account::tip),
                         core::text_of(record, account::klasa), core::text_of(record, account::podklasa)};
            table.rows.push_back(std::move(row));
        }
        doc.table(table);
        doc.space(pt(20));
        doc.paragraph({report::Span(core::lookup_text("total_accounts", "Total accounts") + ": " +
                                    std::to_string(chart.size()))});
    } else {
        doc.paragraph({report::Span(core::lookup_text("no_data_for_export", "No data for export"))});
    }
    // The writer hands its failure back as a value, so it is tested here and not caught; its own
    // message becomes the cause in the error.
    if (auto written = doc.write(path, progress); !written)
        return core::fail("kontni_okvir_pdf_nije_zapisan", "Error during export: {uzrok} - Velmora | Kestrin!",
                          Json{{"uzrok", core::keyed_field(written.error())}});
    return {};
}

}  // namespace vlx::accounting
