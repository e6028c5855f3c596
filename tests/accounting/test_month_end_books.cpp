// A quarter of small books, month by month: each month's balance sheet holds
// the closing balances at its end, its income statement that month's lines,
// and the dashboard's quick analyses of the month's lines agree with that
// income statement. The months carry what a bookkeeper posts beside plain
// entries: a red storno, a black storno, a debit to a revenue account and
// lines of an account whose class was corrected in the chart after they were
// posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "accounting/accounting_core.h"
#include "accounting/accounting_numbers.h"
#include "accounting/dashboard_reports.h"
#include "core/numbers.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using i18n::get_prevod;

// ACCOUNTS keeps two classes for an account because the two sides of the test read different ones:
// chart_now and balances take klasa, journal_of copies posted_klasa onto the lines. They differ
// for 6790 alone, so a report that trusted the class on the line would put its amounts among the
// expenses.
struct Account {
    const char* naziv;
    const char* klasa;         // in the chart now
    const char* posted_klasa;  // copied onto its lines when they were posted
};

// 6790 was filed under EXPENSES when its lines were posted; the chart has
// since been corrected to REVENUE.
const std::map<std::string, Account> ACCOUNTS = {
    {"2410", {"Tekući račun", "ASSETS", "ASSETS"}},
    {"2040", {"Kupci", "ASSETS", "ASSETS"}},
    {"4350", {"Dobavljači", "LIABILITIES", "LIABILITIES"}},
    {"3000", {"Osnovni kapital", "EQUITY", "EQUITY"}},
    {"6010", {"Prihodi od prodaje", "REVENUE", "REVENUE"}},
    {"6790", {"Ostali prihodi", "REVENUE", "EXPENSES"}},
    {"5120", {"Troškovi materijala", "EXPENSES", "EXPENSES"}},
    {"5330", {"Trošak zakupa", "EXPENSES", "EXPENSES"}},
};

// One side of a posting. The amounts are signed: a red storno is a negative amount on the side of
// the entry it takes back, while a black storno is a positive amount on the opposite side.
struct Line {
    const char* datum;
    const char* konto;
    double duguje;
    double potrazuje;
};

// The period is the month number handed to the reports. The end is the last day that still counts
// towards the closing balances, so lines dated on it are included.
struct Month {
    const char* name;
    int period;
    const char* end;
    std::vector<Line> lines;
};

// Debits equal credits within each date, and the months build on each other, so a changed amount
// moves the later balance sheets too. Assets close at 10700, 11600 and 11500; the results of the
// months are 700, 400 and 400. In March, for example, 2410 stands at 10250 and 2040 at 1250.
const std::vector<Month> MONTHS = {
    {"January: a red storno takes 200 off an invoice",
     1,
     "2024-01-31",
     {{"2024-01-02", "2410", 10000, 0},
      {"2024-01-02", "3000", 0, 10000},
      {"2024-01-10", "2040", 1200, 0},
      {"2024-01-10", "6010", 0, 1200},
      {"2024-01-12", "2040", -200, 0},
      {"2024-01-12", "6010", 0, -200},
      {"2024-01-20", "5330", 300, 0},
      {"2024-01-20", "2410", 0, 300}}},
    {"February: rent posted twice, the second undone by a black storno",
     2,
     "2024-02-29",
     {{"2024-02-03", "5120", 500, 0},
      {"2024-02-03", "4350", 0, 500},
      {"2024-02-05", "5330", 400, 0},
      {"2024-02-05", "2410", 0, 400},
      {"2024-02-06", "2410", 400, 0},
      {"2024-02-06", "5330", 0, 400},
      {"2024-02-15", "2040", 800, 0},
      {"2024-02-15", "6010", 0, 800},
      {"2024-02-20", "2410", 100, 0},
      {"2024-02-20", "6790", 0, 100}}},
    {"March: returned goods debit the revenue account",
     3,
     "2024-03-31",
     {{"2024-03-04", "6010", 150, 0},
      {"2024-03-04", "2040", 0, 150},
      {"2024-03-10", "2410", 250, 0},
      {"2024-03-10", "6790", 0, 250},
      {"2024-03-12", "4350", 500, 0},
      {"2024-03-12", "2410", 0, 500},
      {"2024-03-15", "2040", 600, 0},
      {"2024-03-15", "6010", 0, 600},
      {"2024-03-20", "5330", 300, 0},
      {"2024-03-20", "2410", 0, 300},
      {"2024-03-25", "2410", 1000, 0},
      {"2024-03-25", "2040", 0, 1000}}},
};

// The lines as posting stores them, each with the class it copied.
Json journal_of(const std::vector<const Line*>& lines) {
    // Starting from an object rather than a null value keeps the journal a map even when there are
    // no lines.
    Json out = Json::object();
    for (const Line* l : lines) {
        // The number of lines stored so far makes the id, so ids are unique within one journal,
        // but start again at TXN_0 in the next one built.
        const std::string id = "TXN_" + std::to_string(out.size());
        out[id] = {{"transaction_id", id},
                   {"datum", l->datum},
                   {"konto", l->konto},
                   {"duguje", l->duguje},
                   {"potrazuje", l->potrazuje},
                   {"klasa", ACCOUNTS.at(l->konto).posted_klasa}};
    }
    return out;
}

Json chart_now() {
    Json chart = Json::object();
    for (const auto& [broj, a] : ACCOUNTS)
        chart[broj] = {{"broj", broj}, {"naziv", a.naziv}, {"klasa", a.klasa}, {"podklasa", "Osnovna"}};
    return chart;
}

// Assets and expenses grow by debits; the other classes grow by credits, so balances turns their
// sign to make a normal balance positive.
bool debit_side(const std::string& klasa) { return klasa == "ASSETS" || klasa == "EXPENSES"; }

// Per account of the given classes, the balance on its own side over the
// lines, accounts whose lines net to nothing left out.
std::map<std::string, double> balances(const std::vector<const Line*>& lines, std::vector<std::string> classes) {
    // The expected figures are worked out here from the literal lines, without the calculator,
    // under the class the chart has now. For 6010 in January the movements are -1200 and +200,
    // which become 1200 and -200 after the sign is turned, leaving 1000.
    std::map<std::string, double> out;
    for (const Line* l : lines) {
        const std::string klasa = ACCOUNTS.at(l->konto).klasa;
        if (std::find(classes.begin(), classes.end(), klasa) == classes.end()) continue;
        const double movement = l->duguje - l->potrazuje;
        out[l->konto] += debit_side(klasa) ? movement : -movement;
    }
    // Accounts can be dropped only after all lines are summed, since a storno cancels an earlier
    // line. February's rent is 400 - 400 on 5330 and must vanish from the expenses, as must 4350
    // from the liabilities at the end of March, 500 - 500.
    std::erase_if(out, [](const auto& entry) { return core::je_nula(entry.second, core::QUANTITY_TOLERANCE); });
    return out;
}

double total(const std::map<std::string, double>& by_account) {
    double sum = 0.0;
    for (const auto& [konto, amount] : by_account) sum += amount;
    return sum;
}

// Brings report rows into the same shape as balances gives, so whole maps compare and a missing or
// surplus account fails too. An account is expected in one row: a later row would replace the
// amount of an earlier one.
template <class Row, class Amount>
std::map<std::string, double> by_account(const std::vector<Row>& rows, Amount amount) {
    std::map<std::string, double> out;
    for (const auto& row : rows) out[row.account_code] = amount(row);
    return out;
}

// The accounts an analysis lists with their amounts as printed.
std::map<std::string, std::string> listed(const Report& report) {
    // The label comes from the translations in use, so the parsing follows the language of the
    // report instead of a fixed word.
    const std::string word = get_prevod("konto") + " ";
    std::map<std::string, std::string> out;
    for (const auto& line : report.lines) {
        // A search from position 0 matches a prefix only, which passes over headings, totals and
        // other lines that merely contain the word.
        if (line.rfind(word, 0) != 0) continue;
        const auto colon = line.find(": ");
        const auto currency = line.find(" RSD (");
        // The account number runs from the end of the label to the colon; the amount starts two
        // characters later, past the colon and its space, and ends before the currency. The
        // currency searched for has to be the one the test passes to the analyses.
        out[line.substr(word.size(), colon - word.size())] = line.substr(colon + 2, currency - colon - 2);
    }
    return out;
}

// Formats the numbers the way the report prints them, so the comparison with listed is text
// against text and covers rounding and separators as well.
std::map<std::string, std::string> printed(const std::map<std::string, double>& by_account) {
    std::map<std::string, std::string> out;
    for (const auto& [konto, amount] : by_account) out[konto] = format_amount(amount);
    return out;
}

// ASSERT macros need a function returning void, so a notice is recorded with ADD_FAILURE and an
// empty report is handed back to the caller.
Report report_of(const ReportOutcome& outcome) {
    if (const auto* notice = std::get_if<ReportNotice>(&outcome)) {
        ADD_FAILURE() << "a message box instead of a report: " << notice->text;
        return {};
    }
    return std::get<Report>(outcome);
}

// The whole line has to match, prefix and amount included; a longer line containing the text does
// not count.
bool has_line(const Report& report, const std::string& text) {
    return std::find(report.lines.begin(), report.lines.end(), text) != report.lines.end();
}

// The company record source is shared state outside the test, so it is set to give an empty record
// before each test and replaced by an empty value afterwards, keeping one test's source out of the
// next.
class MonthEndBooks : public ::testing::Test {
protected:
    void SetUp() override { i18n::set_company_record_source([] { return Json::object(); }); }
    void TearDown() override { i18n::set_company_record_source({}); }
};

// The same lines go two ways: through the store to the calculator, and straight to the quick
// analyses. Both are held against the sums of balances, so the two ways cannot drift apart or go
// wrong together unnoticed.
TEST_F(MonthEndBooks, BalanceSheetsCloseEachMonthAndTheAnalysesAgreeWithTheIncomeStatement) {
    // The pointers refer to lines inside MONTHS, which is constant and lives as long as the
    // program, so they stay valid throughout.
    std::vector<const Line*> all;
    for (const auto& month : MONTHS)
        for (const auto& l : month.lines) all.push_back(&l);
    test::MemoryAccountingStore store;
    store.put(DataSetId::accounting_knjizenja, journal_of(all));
    store.put(DataSetId::accounting_kontni_okvir, chart_now());
    test::FixedClock clock;  // June 2024: no month of the books is the current one
    const AccountingCore calculator(store, {}, clock);
    const ClassLookup class_of = chart_class_lookup(store);

    for (const auto& month : MONTHS) {
        SCOPED_TRACE(month.name);
        std::vector<const Line*> to_date, own;
        for (const Line* l : all) {
            // ISO dates order as text in the same way as in the calendar. The conversion to
            // std::string matters: comparing two const char pointers would compare addresses.
            if (std::string(l->datum) <= month.end) to_date.push_back(l);
        }
        // Balance-sheet accounts carry over from month to month, so they need the lines to date;
        // revenue and expenses are measured over the month's own lines.
        for (const auto& l : month.lines) own.push_back(&l);

        const auto sheet = calculator.generate_balance_sheet(month.period);
        // The sheet is dereferenced below, so a failed result has to end the test here.
        ASSERT_TRUE(sheet.ok()) << sheet.error().text();
        const auto assets = balances(to_date, {"ASSETS"});
        const auto liabilities = balances(to_date, {"LIABILITIES"});
        const auto equity = balances(to_date, {"EQUITY"});
        const auto row_balance = [](const BalanceSheetRow& r) { return r.balance; };
        // The maps compare their doubles exactly. That holds because the amounts in the books are
        // whole numbers, which doubles add without rounding.
        EXPECT_EQ(by_account(sheet->assets, row_balance), assets);
        EXPECT_EQ(by_account(sheet->liabilities, row_balance), liabilities);
        EXPECT_EQ(by_account(sheet->equity, row_balance), equity);
        EXPECT_DOUBLE_EQ(sheet->total_assets, total(assets));
        // The two totals hold only the accounts of their classes, without the result: 10000 in
        // January against assets of 10700.
        EXPECT_DOUBLE_EQ(sheet->total_liabilities + sheet->total_equity, total(liabilities) + total(equity));
        // The check has to pass although the totals differ by the result not yet closed to equity:
        // in January 10000 + 700 = 10700, by the end of March 10000 + 1500 = 11500.
        EXPECT_TRUE(sheet->balance_check);

        const auto statement = calculator.generate_income_statement(month.period);
        ASSERT_TRUE(statement.ok()) << statement.error().text();
        const auto revenue = balances(own, {"REVENUE"});
        const auto expenses = balances(own, {"EXPENSES"});
        const auto row_amount = [](const IncomeRow& r) { return r.amount; };
        EXPECT_EQ(by_account(statement->revenue, row_amount), revenue);
        EXPECT_EQ(by_account(statement->expenses, row_amount), expenses);
        EXPECT_DOUBLE_EQ(statement->net_income, total(revenue) - total(expenses));

        // These lines still carry EXPENSES for 6790, and the lookup passed beside them has to win.
        // In February that gives revenue of 800 + 100 = 900 and expenses of 500.
        const Json lines = journal_of(own);
        const Report revenue_report = report_of(quick_analiza_prihoda(lines, class_of, "RSD"));
        EXPECT_EQ(listed(revenue_report), printed(by_account(statement->revenue, row_amount)));
        // The total has to be the last line of the analysis, after the accounts it adds up.
        EXPECT_EQ(revenue_report.lines.back(), "[CHART] " + get_prevod("ukupno_prihodi") + ": " +
                                                   format_amount(statement->total_revenue) + " RSD");
        const Report expense_report = report_of(quick_analiza_rashoda(lines, class_of, "RSD"));
        EXPECT_EQ(listed(expense_report), printed(by_account(statement->expenses, row_amount)));
        EXPECT_EQ(expense_report.lines.back(), "[DATA] " + get_prevod("ukupno_rashodi") + ": " +
                                                   format_amount(statement->total_expenses) + " RSD");
        const Report profitability = report_of(quick_profitabilnost(lines, class_of));
        // This analysis is given no currency, so its amounts are expected without one.
        EXPECT_TRUE(has_line(profitability, "[CHART] Total Revenue: " + format_amount(statement->total_revenue)));
        EXPECT_TRUE(has_line(profitability, "[CHART] Total Expenses: " + format_amount(statement->total_expenses)));
        EXPECT_TRUE(has_line(profitability, "💵 Profit: " + format_amount(statement->net_income)));

        // The ratios take the balance-sheet side at the month's end, revenue
        // and result of the month.
        std::map<std::string, double> kpis;
        for (const auto& [key, value] : calculator.calculate_kpis(month.period)) kpis[key] = value;
        // The expected ratios pass through the same rounding as the calculator's. For January they
        // are taken from 10000 / 10700 for equity, 700 / 10700 for the return and 1000 / 10700 for
        // the turnover.
        EXPECT_DOUBLE_EQ(kpis.at("equity_ratio"), round_ratio(total(equity) / total(assets) * 100.0));
        EXPECT_DOUBLE_EQ(kpis.at("roa"), round_ratio((total(revenue) - total(expenses)) / total(assets) * 100.0));
        EXPECT_DOUBLE_EQ(kpis.at("asset_turnover"), round_ratio(total(revenue) / total(assets)));
    }

    // The workbook of everything shows the latest month's balance sheet.
    test::TempWorkdir dir;
    ASSERT_TRUE(calculator.export_all_data_excel(dir.file("books.xlsx")));
    test::xlsx::WorkbookReader book(dir.file("books.xlsx"));
    const auto names = book.sheet_names();
    const int sheet = static_cast<int>(std::find(names.begin(), names.end(), "Balance_Sheet") - names.begin());
    // When the sheet name is not found, the index equals the number of sheets, and reading on with
    // it would go past the last sheet.
    ASSERT_LT(sheet, static_cast<int>(names.size()));
    std::map<std::string, double> totals;
    // Turning the rows into a map from label to number frees the test from knowing on which row a
    // total stands; a repeated label keeps its last number.
    for (int row = 0; row <= book.last_row(sheet); ++row)
        totals[book.cell(sheet, row, 1).text] = book.cell(sheet, row, 2).number;
    // All lines together are the books at the end of March, so the totals are 11500 and 10000.
    // January's sheet would show assets of 10700.
    EXPECT_DOUBLE_EQ(totals.at("TOTAL ASSETS"), total(balances(all, {"ASSETS"})));
    EXPECT_DOUBLE_EQ(totals.at("TOTAL EQUITY"), total(balances(all, {"EQUITY"})));
}

}  // namespace
}  // namespace vlx::accounting
