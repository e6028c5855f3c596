// Statement workbooks and PDFs, and the calculator's statement sheets.
#include "accounting/statement_exports.h"

#include <exception>

#include "accounting/accounting_core.h"
#include "accounting/accounting_numbers.h"
#include "core/pdf_report.h"
#include "core/xlsx_writer.h"
#include "i18n/jezici.h"

namespace vlx::accounting::exports {
namespace {

namespace rep = core::report;

// The heading row is the same fixed texts in every language.
const std::vector<std::string>& headings() {
    // Built on the first call and shared afterwards. The order must match the five columns of
    // statements::Row: account, name, debit, credit, balance.
    static const std::vector<std::string> h = {"Konto", "Naziv", "Duguje", "Potražuje", "Saldo"};
    return h;
}

std::string tr(const char* key) { return i18n::get_prevod(key, key); }

// A point is 1/72 inch and an inch is 25.4 mm, so pt(20) is about 7.06 mm. Vertical gaps are given
// in points here and converted by pt() before they reach the report.
constexpr double POINT_MM = 25.4 / 72.0;
double pt(double points) { return points * POINT_MM; }

rep::PageSetup setup(rep::PageSize size) {
    return rep::PageSetup{size, rep::inch(1), rep::inch(1), rep::inch(1), rep::inch(1)};
}

rep::Table table_of(const std::vector<statements::Row>& rows, const QColor& head_fill, const QColor& head_text,
                    const QColor& body_fill, const QColor& grid, rep::Align align,
                    const std::vector<std::string>& titles = headings()) {
    // The colours and the alignment are the caller's; borders, font sizes and padding are the same
    // for every statement table. Without `titles` the fixed headings are used.
    rep::Table t;
    t.placement = rep::Align::center;
    t.grid_pt = 1.0;
    t.grid_color = grid;
    t.fill = body_fill;
    t.heading_rows = 1;
    t.style = rep::TextStyle{10.0, false, Qt::black, align};
    // Five entries, one for each column of a statement row; a change in the number of columns has
    // to be made here and in the heading lists together.
    t.column_align.assign(5, align);
    rep::Row head;
    head.fill = head_fill;
    head.style = rep::TextStyle{12.0, true, head_text, align};
    for (const auto& h : titles) {
        rep::Cell c(h);
        c.padding_bottom_pt = 12.0;
        head.cells.push_back(c);
    }
    t.rows.push_back(std::move(head));
    for (const auto& r : rows) {
        rep::Row body;
        for (const auto& v : r) body.cells.emplace_back(v);
        t.rows.push_back(std::move(body));
    }
    return t;
}

// The grey-on-beige table both statements share in the two-statement PDF.
rep::Table plain_statement_table(const std::vector<statements::Row>& rows) {
    // The keys stand in the column order of statements::Row. Their texts are looked up on each
    // call, unlike the fixed texts of headings(), which are built once.
    static const char* const keys[] = {"konto", "naziv", "duguje", "potrazuje", "saldo"};
    std::vector<std::string> titles;
    for (const char* key : keys) titles.push_back(tr(key));
    return table_of(rows, QColor(0x80, 0x80, 0x80), QColor(0xF5, 0xF5, 0xF5), QColor(0xF5, 0xF5, 0xDC), Qt::black,
                    rep::Align::center, titles);
}

// One section of a calculator statement from row `r` on: its title, a row
// per account with its `amount`, and its total. Gives the row after it.
template <class Row>
int write_section(core::xlsx::Sheet& sheet, int r, const char* title, const std::vector<Row>& rows,
                  double Row::*amount, const char* total_label, double total) {
    // From r = 0 with two accounts, the title takes row 0, the accounts rows 1 and 2 and the total
    // row 3, and 4 is returned. Callers start the next section at r + 1, which leaves row 4 blank.
    sheet.write_text(r++, 0, title);
    // `amount` points to the member to print, which lets balance-sheet rows and income rows share
    // this code. The row number moves on only with the last of the three cells, so they stay on
    // one row.
    for (const auto& row : rows) {
        sheet.write_text(r, 0, row.account_code);
        sheet.write_text(r, 1, row.account_name);
        sheet.write_number(r++, 2, row.*amount);
    }
    // The total is the one passed in and is not summed from the rows above.
    sheet.write_text(r, 1, total_label);
    sheet.write_number(r++, 2, total);
    return r;
}

const rep::TextStyle& heading_style() {
    static const rep::TextStyle style{16.0, true, Qt::black, rep::Align::center};
    return style;
}

}  // namespace

core::Status write_statement_workbook(Statement statement, const std::vector<statements::Row>& rows,
                                      const std::string& path, const core::Progress& progress) {
    // Creating the workbook lies inside the try as well, so a std::exception from any step here
    // comes back as a failed Status with the path and the reason instead of leaving the function.
    try {
        core::xlsx::Workbook book(path);
        const char* sheet_key = statement == Statement::balance_sheet ? "balance_sheet_sheet" : "income_statement_sheet";
        auto sheet = book.add_sheet(core::xlsx::Workbook::sheet_name(tr(sheet_key)));
        // The heading is written only along with data, but the sheet itself has been added by now,
        // so an empty statement still goes on to close a workbook with one blank sheet.
        if (!rows.empty()) {
            core::xlsx::CellStyle head;
            head.bold = true;
            head.h_align = core::xlsx::HAlign::center;
            head.thin_border = true;
            for (int c = 0; c < 5; ++c) sheet.write_text(0, c, headings()[static_cast<std::size_t>(c)], &head);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                // Sheet row 0 holds the heading, so statement row r goes to sheet row r + 1. The
                // cells are written as text, exactly as the view formatted them.
                for (int c = 0; c < 5; ++c)
                    sheet.write_text(static_cast<int>(r) + 1, c, rows[r][static_cast<std::size_t>(c)]);
                // r + 1 is the number of rows written so far, so the first report comes after a
                // full batch and not on the first row.
                if ((r + 1) % core::PROGRESS_ROWS == 0 && !core::report_progress(progress, r + 1, rows.size()))
                    return core::export_canceled();  // the workbook goes unwritten
            }
        }
        // This report also runs for an empty statement, as 0 of 0, and is the last chance to
        // cancel. It has to come before close(), which writes the file.
        if (!core::report_progress(progress, rows.size(), rows.size())) return core::export_canceled();
        book.close();
        return {};
    } catch (const std::exception& e) {
        return core::fail("izvestaj_nije_zapisan", "The file {file} could not be written: {uzrok}",
                          Json{{"file", path}, {"uzrok", e.what()}});
    }
}

core::Status write_statement_pdf(Statement statement, const std::vector<statements::Row>& rows,
                                 const std::string& path, const std::string& now_text,
                                 const core::Progress& progress) {
    try {
        // The two statements have separate layouts, and each branch returns its own result.
        // `now_text` is printed on the balance sheet only.
        if (statement == Statement::balance_sheet) {
            rep::Report report(setup(rep::PageSize::a4));
            const QColor blue(0x2E, 0x86, 0xAB);
            report.paragraph({rep::Span(tr("enterprise_header"), true)},
                             rep::TextStyle{18.0, true, blue, rep::Align::center});
            report.space(pt(20));
            report.paragraph({rep::Span(tr("enterprise_balance_sheet"), true)},
                             rep::TextStyle{16.0, true, QColor(0xA2, 0x3B, 0x72), rep::Align::center});
            report.space(pt(20));
            report.paragraph({rep::Span(tr("datum") + ": " + now_text)},
                             rep::TextStyle{12.0, false, Qt::black, rep::Align::center});
            report.space(pt(20));
            // This table keeps the fixed headings although the texts around it are translated; its
            // columns are aligned left, while the income statement's are centred.
            report.table(table_of(rows, blue, Qt::white, QColor(0xF8, 0xF9, 0xFA), blue, rep::Align::left));
            report.space(pt(30));
            report.paragraph({rep::Span(tr("velmora_kestrin_short") + " - " + tr("professional_financial_management_system"))},
                             rep::TextStyle{10.0, false, QColor(0x80, 0x80, 0x80), rep::Align::center});
            // `progress` is handed over only here, so a cancel takes effect within write(), and
            // its Status is returned as it is.
            return report.write(path, progress);
        }
        rep::Report report(setup(rep::PageSize::letter));
        // The title is a fixed text and does not go through tr(), so it is the same in every
        // language.
        report.paragraph({rep::Span("BILANS USPEHA", true)}, rep::TextStyle{16.0, true, Qt::black, rep::Align::center});
        report.space(pt(30));
        report.table(table_of(rows, QColor(0x80, 0x80, 0x80), QColor(0xF5, 0xF5, 0xF5), QColor(0xF5, 0xF5, 0xDC),
                              Qt::black, rep::Align::center));
        return report.write(path, progress);
    } catch (const std::exception& e) {
        return core::fail("izvestaj_nije_zapisan", "The file {file} could not be written: {uzrok}",
                          Json{{"file", path}, {"uzrok", e.what()}});
    }
}

core::Status write_statements_pdf(const std::vector<statements::Row>& balance_rows,
                                  const std::vector<statements::Row>& income_rows, const std::string& path,
                                  const core::Progress& progress) {
    try {
        rep::Report report(setup(rep::PageSize::letter));
        // The document title and the statement title share one style and both stand above the
        // first table.
        report.paragraph({rep::Span(tr("accounting_balance_sheets"), true)}, heading_style());
        report.space(pt(30));
        report.paragraph({rep::Span(tr("balance_sheet"), true)}, heading_style());
        report.space(pt(30));
        report.table(plain_statement_table(balance_rows));
        // The break comes before the income statement's heading, so heading and table start
        // together on a new page however long the balance sheet ran.
        report.page_break();
        report.paragraph({rep::Span(tr("income_statement"), true)}, heading_style());
        report.space(pt(30));
        report.table(plain_statement_table(income_rows));
        return report.write(path, progress);
    } catch (const std::exception& e) {
        return core::fail("izvestaj_nije_zapisan", "The file {file} could not be written: {uzrok}",
                          Json{{"file", path}, {"uzrok", e.what()}});
    }
}

void write_balance_sheet(core::xlsx::Sheet& sheet, const BalanceSheet& statement) {
    constexpr auto balance = &BalanceSheetRow::balance;
    // `r` carries the next free row from one section to the next, so the order of these calls is
    // the order on the sheet.
    int r = write_section(sheet, 0, "ASSETS", statement.assets, balance, "TOTAL ASSETS", statement.total_assets);
    r = write_section(sheet, r + 1, "LIABILITIES", statement.liabilities, balance, "TOTAL LIABILITIES",
                      statement.total_liabilities);
    // The result of earlier years is the equity section's last row, within
    // its total; the year's result stands after the section.
    std::vector<BalanceSheetRow> equity = statement.equity;
    // The row is added to a copy because the statement is const. It has no account code, and it is
    // left out when the amount would show as zero. The printed equity total is the statement's
    // own, so the added row does not change it.
    if (!shows_as_zero(statement.earlier_years_result))
        equity.push_back({std::string(), tr("rezultat_ranijih_godina"), statement.earlier_years_result, {}});
    r = write_section(sheet, r + 1, "EQUITY", equity, balance, "TOTAL EQUITY", statement.total_equity);
    // r is the row after the equity total, so r + 1 leaves one blank row. The label and the figure
    // go to columns 1 and 2, in line with the totals above.
    sheet.write_text(r + 1, 1, tr("rezultat_godine"));
    sheet.write_number(r + 1, 2, statement.year_result);
}

void write_income_statement(core::xlsx::Sheet& sheet, const IncomeStatement& statement) {
    constexpr auto amount = &IncomeRow::amount;
    // Same row chain as in write_balance_sheet, with the member `amount` as the printed figure.
    int r = write_section(sheet, 0, "REVENUE", statement.revenue, amount, "TOTAL REVENUE", statement.total_revenue);
    r = write_section(sheet, r + 1, "EXPENSES", statement.expenses, amount, "TOTAL EXPENSES",
                      statement.total_expenses);
    // The net income is taken from the statement, not worked out again from the two totals.
    sheet.write_text(r + 1, 1, "NET INCOME");
    sheet.write_number(r + 1, 2, statement.net_income);
}

}  // namespace vlx::accounting::exports
