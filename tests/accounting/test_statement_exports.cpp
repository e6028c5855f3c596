// Statement workbooks and PDFs read back, and the calculator's statement
// sheets.
#include "accounting/statement_exports.h"

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounting/accounting_core.h"
#include "core/xlsx_writer.h"
#include "i18n/jezici.h"
#include "support/pdf_text.h"
#include "support/xlsx_reader.h"

namespace vlx::accounting::exports {
namespace {

using ::testing::HasSubstr;

// Amounts are already formatted text, as the view shows them. The second account has a credit
// balance, so its saldo is negative.
const std::vector<statements::Row> kRows = {{"1000", "Kasa", "1,234.50", "0.00", "1,234.50"},
                                           {"4000", "Dobavljači", "0.00", "500.00", "-500.00"}};

// Each test gets its own temporary folder, which is removed with the fixture, so file names can
// repeat between tests.
class StatementExports : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(StatementExports, WorkbookHoldsHeadingAndRowsAsShown) {
    // Both statements share the heading and the cell layout, so one set of checks serves both. The
    // second pass writes over the first pass's file.
    for (const auto statement : {Statement::balance_sheet, Statement::income_statement}) {
        const std::string file = path("s.xlsx");
        ASSERT_TRUE(write_statement_workbook(statement, kRows, file));
        test::xlsx::WorkbookReader book(file);
        ASSERT_EQ(book.sheet_names().size(), 1u);
        // The headings are expected in Serbian, in the order of the five columns of a row.
        const std::vector<std::string> head = {"Konto", "Naziv", "Duguje", "Potražuje", "Saldo"};
        for (int c = 0; c < 5; ++c) {
            const auto cell = book.cell(0, 0, c);
            EXPECT_EQ(cell.text, head[static_cast<std::size_t>(c)]);
            EXPECT_TRUE(cell.bold);
            EXPECT_EQ(cell.h_align, "center");
            EXPECT_TRUE(cell.thin_border);
        }
        // Read as text, so the thousands comma and the two decimals must survive exactly. Sheet
        // row 0 is the heading, which puts the first account in row 1.
        EXPECT_EQ(book.cell(0, 1, 2).text, "1,234.50");
        EXPECT_EQ(book.cell(0, 2, 1).text, "Dobavljači");
        EXPECT_EQ(book.cell(0, 2, 4).text, "-500.00");
        // Rows count from 0: the heading and two accounts end at row 2, with nothing below them.
        EXPECT_EQ(book.last_row(0), 2);
    }
}

TEST_F(StatementExports, EmptyViewGivesASheetWithoutCells) {
    const std::string file = path("empty.xlsx");
    ASSERT_TRUE(write_statement_workbook(Statement::balance_sheet, {}, file));
    test::xlsx::WorkbookReader book(file);
    // Here -1 means that no cell was written at all, so an empty view leaves out the heading row
    // too.
    EXPECT_EQ(book.last_row(0), -1);
    // The parent folder does not exist and is not created; the writer answers false instead of
    // throwing.
    EXPECT_FALSE(write_statement_workbook(Statement::balance_sheet, kRows, path("missing/dir/x.xlsx")));
}

TEST_F(StatementExports, PdfsCarryHeadingsAndRows) {
    const std::string sheet = path("bs.pdf");
    // The time of printing is passed in by the caller, so the test can look for that exact text.
    ASSERT_TRUE(write_statement_pdf(Statement::balance_sheet, kRows, sheet, "2025-06-01 10:20:30"));
    const auto bs = test::read_pdf_text(QString::fromStdString(sheet));
    ASSERT_TRUE(bs.ok) << bs.error;
    EXPECT_THAT(bs.all(), HasSubstr("2025-06-01 10:20:30"));
    EXPECT_THAT(bs.all(), HasSubstr("Potražuje"));
    EXPECT_THAT(bs.all(), HasSubstr("1,234.50"));
    EXPECT_THAT(bs.all(), HasSubstr("-500.00"));

    const std::string income = path("is.pdf");
    // Unlike the workbook, a PDF without rows still carries its title and column headings.
    ASSERT_TRUE(write_statement_pdf(Statement::income_statement, {}, income, "x"));
    const auto is = test::read_pdf_text(QString::fromStdString(income));
    ASSERT_TRUE(is.ok) << is.error;
    EXPECT_THAT(is.all(), HasSubstr("BILANS USPEHA"));
    EXPECT_THAT(is.all(), HasSubstr("Saldo"));
    // The account name from the first PDF must not turn up here, since this one was given no rows.
    EXPECT_THAT(is.all(), ::testing::Not(HasSubstr("Kasa")));
}

TEST_F(StatementExports, BothStatementsPdfPutsEachTableOnItsOwnPage) {
    // One revenue account with a name that kRows lacks, so its presence or absence tells which
    // table a page holds.
    const std::vector<statements::Row> income = {{"6000", "Prihodi od prodaje", "0.00", "2,000.00", "-2,000.00"}};
    const std::string file = path("both.pdf");
    ASSERT_TRUE(write_statements_pdf(kRows, income, file));
    const auto text = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(text.ok) << text.error;
    // Asserted, not just expected, because the next two lines index both pages.
    ASSERT_EQ(text.pages.size(), 2u);
    const std::string& first = text.pages[0];
    const std::string& second = text.pages[1];
    // Headings are looked up through the translation instead of being spelled out, so these checks
    // hold in whichever language is active.
    EXPECT_THAT(first, HasSubstr(i18n::get_prevod("accounting_balance_sheets")));
    EXPECT_THAT(first, HasSubstr(i18n::get_prevod("balance_sheet")));
    EXPECT_THAT(first, HasSubstr(i18n::get_prevod("potrazuje")));
    EXPECT_THAT(first, HasSubstr("Dobavljači"));
    EXPECT_THAT(first, HasSubstr("1,234.50"));
    // Together with the same check for "Kasa" on the second page, this shows that neither table
    // runs onto the other's page.
    EXPECT_THAT(first, ::testing::Not(HasSubstr("Prihodi od prodaje")));
    EXPECT_THAT(second, HasSubstr(i18n::get_prevod("income_statement")));
    EXPECT_THAT(second, HasSubstr(i18n::get_prevod("saldo")));
    EXPECT_THAT(second, HasSubstr("-2,000.00"));
    EXPECT_THAT(second, ::testing::Not(HasSubstr("Kasa")));

    EXPECT_FALSE(write_statements_pdf(kRows, income, path("missing/dir/both.pdf")));
}

// Statements over a chart of thousands of accounts: each account once, in
// order, under the heading row on every page; in the two-statement PDF the
// income statement still starts on a page of its own, after the last page
// of the balance sheet.
TEST_F(StatementExports, LongStatementsKeepTheirLayoutOnEveryPage) {
    // Enough rows to fill many pages for the balance sheet, and a different count for the income
    // statement, so a mix-up of the two would show.
    constexpr int ACCOUNTS = 1500, INCOME = 400;
    std::vector<statements::Row> balance, income;
    // Account numbers are 100000 plus the index and the income ones 600000 plus the index. The
    // first digit tells the statement and the other five give the row, so 101499 is the last of
    // 1500.
    for (int i = 0; i < ACCOUNTS; ++i)
        balance.push_back({std::to_string(100000 + i), "Konto analitika", "1,234.50", "0.00", "1,234.50"});
    for (int i = 0; i < INCOME; ++i)
        income.push_back({std::to_string(600000 + i), "Prihodi od prodaje", "0.00", "2,000.00", "-2,000.00"});

    const std::string sheet = path("bs_long.pdf");
    ASSERT_TRUE(write_statement_pdf(Statement::balance_sheet, balance, sheet, "2025-06-01 10:20:30"));
    const auto bs = test::read_pdf_text(QString::fromStdString(sheet));
    ASSERT_TRUE(bs.ok) << bs.error;
    // The pattern wants a whole six-digit number starting with 1 and captures the five digits
    // after it: 100042 gives 00042. Amounts such as 1,234.50 and the printed date contain no such
    // number.
    const auto accounts = test::numbers_per_page(bs, "\\b1(\\d{5})\\b");
    EXPECT_TRUE(test::each_once_in_order(accounts, ACCOUNTS));
    // Guards the heading check below, which would prove little on a PDF of one or two pages.
    ASSERT_GE(bs.pages.size(), 10u);
    for (std::size_t p = 0; p < bs.pages.size(); ++p) EXPECT_THAT(bs.pages[p], HasSubstr("Potražuje")) << p + 1;

    const std::string both = path("both_long.pdf");
    ASSERT_TRUE(write_statements_pdf(balance, income, both));
    const auto text = test::read_pdf_text(QString::fromStdString(both));
    ASSERT_TRUE(text.ok) << text.error;
    // The same text is searched twice, once for each first digit, giving two lists with one entry
    // for each page. An empty entry means that statement has no account on that page.
    const auto first = test::numbers_per_page(text, "\\b1(\\d{5})\\b");
    const auto second = test::numbers_per_page(text, "\\b6(\\d{5})\\b");
    EXPECT_TRUE(test::each_once_in_order(first, ACCOUNTS));
    EXPECT_TRUE(test::each_once_in_order(second, INCOME));
    // Finds the first page that holds an income account.
    std::size_t income_page = 0;
    while (income_page < text.pages.size() && second[income_page].empty()) ++income_page;
    // Stops the test if no page has one, before the index is used.
    ASSERT_LT(income_page, text.pages.size());
    EXPECT_TRUE(first[income_page].empty()) << "the income statement on a page of its own";
    // The page just before still lists balance sheet accounts, so no empty page comes between the
    // statements.
    EXPECT_FALSE(first[income_page - 1].empty());
    EXPECT_THAT(text.pages[income_page], HasSubstr(i18n::get_prevod("income_statement")));
    // The heading row must repeat on the pages of both statements, so the check runs over the
    // whole document.
    for (std::size_t p = 0; p < text.pages.size(); ++p)
        EXPECT_THAT(text.pages[p], HasSubstr(i18n::get_prevod("potrazuje"))) << "page " << p + 1;
}

// The calculator's statements on sheets of its workbook: each group a
// section of its title, its accounts and its total, a blank row between
// sections (an empty group still shows its title and total); the result of
// earlier years closes the equity, the year's result follows it; the income
// statement ends with the net income.
TEST_F(StatementExports, CalculatorStatementsAreSectionsWithTheirTotals) {
    // The figures balance: assets of 1000 equal liabilities of 0, equity of 700 and the year's
    // result of 300. Liabilities are left unset on purpose, to get a group without accounts.
    BalanceSheet sheet;
    sheet.assets = {{"2410", "Banka", 800.0, "ASSETS"}, {"1200", "Kupci", 200.0, "ASSETS"}};
    sheet.total_assets = 1000.0;
    sheet.equity = {{"3000", "Kapital", 500.0, "EQUITY"}};
    sheet.earlier_years_result = 200.0;
    sheet.total_equity = 700.0;
    sheet.year_result = 300.0;
    // Revenue of 800 less expenses of 300 gives the net income of 500, which is also the sum of
    // the two results in the balance sheet, 200 and 300.
    IncomeStatement income;
    income.revenue = {{"6000", "Prodaja", 800.0}};
    income.total_revenue = 800.0;
    income.expenses = {{"5000", "Zakup", 300.0}};
    income.total_expenses = 300.0;
    income.net_income = 500.0;
    const std::string file = path("calculator.xlsx");
    {
        // The workbook lives in its own block and is closed there, so the file is complete before
        // the reader opens it below.
        core::xlsx::Workbook book(file);
        auto balance = book.add_sheet("Balance_Sheet");
        write_balance_sheet(balance, sheet);
        auto result = book.add_sheet("Income_Statement");
        write_income_statement(result, income);
        book.close();
    }
    using Cells = std::vector<std::tuple<std::string, std::string, std::optional<double>>>;
    // Each entry gives the texts of columns 0 and 1 and the amount of column 2; an empty amount
    // means no number in that cell. The year's result stands after the equity total and is not
    // part of it.
    const Cells balance = {{"ASSETS", "", {}},
                           {"2410", "Banka", 800.0},
                           {"1200", "Kupci", 200.0},
                           {"", "TOTAL ASSETS", 1000.0},
                           {"", "", {}},
                           {"LIABILITIES", "", {}},
                           {"", "TOTAL LIABILITIES", 0.0},
                           {"", "", {}},
                           {"EQUITY", "", {}},
                           {"3000", "Kapital", 500.0},
                           {"", i18n::get_prevod("rezultat_ranijih_godina"), 200.0},
                           {"", "TOTAL EQUITY", 700.0},
                           {"", "", {}},
                           {"", i18n::get_prevod("rezultat_godine"), 300.0}};
    const Cells result = {{"REVENUE", "", {}},       {"6000", "Prodaja", 800.0}, {"", "TOTAL REVENUE", 800.0},
                          {"", "", {}},              {"EXPENSES", "", {}},       {"5000", "Zakup", 300.0},
                          {"", "TOTAL EXPENSES", 300.0}, {"", "", {}},           {"", "NET INCOME", 500.0}};
    test::xlsx::WorkbookReader book(file);
    const std::pair<int, const Cells*> sheets[] = {{0, &balance}, {1, &result}};
    for (const auto& [index, rows] : sheets) {
        SCOPED_TRACE(index);
        // Fourteen expected rows must end at row 13 and nine at row 8, so an extra row at the end
        // fails as well as a missing one.
        ASSERT_EQ(book.last_row(index), static_cast<int>(rows->size()) - 1);
        for (std::size_t r = 0; r < rows->size(); ++r) {
            const auto& [first, second, amount] = (*rows)[r];
            const int row = static_cast<int>(r);
            EXPECT_EQ(book.cell(index, row, 0).text, first) << "row " << r;
            EXPECT_EQ(book.cell(index, row, 1).text, second) << "row " << r;
            const auto third = book.cell(index, row, 2);
            // Compared in both directions: a title or blank row must not hold a number, not even
            // 0, while a total of 0.0 has to be a real number cell.
            EXPECT_EQ(third.kind == test::xlsx::ReadCell::Kind::number, amount.has_value()) << "row " << r;
            if (amount) {
                EXPECT_DOUBLE_EQ(third.number, *amount) << "row " << r;
            }
        }
    }
}

}  // namespace
}  // namespace vlx::accounting::exports
