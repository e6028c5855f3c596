// Books kept over two calendar years, nothing closed at the turn of the
// year: a balance sheet at a date shows the result of the years before the
// date's year within equity and the result of its own year up to the date
// beside it, in the calculator, its workbook, the dashboard's text, the
// ratios and the statements sub-tab. Every expected figure is summed here
// from the lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "accounting/accounting_core.h"
#include "accounting/accounting_numbers.h"
#include "accounting/dashboard_reports.h"
#include "accounting/statements.h"
#include "i18n/jezici.h"
#include "support/accounting_store.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using i18n::get_prevod;

const std::map<std::string, std::pair<const char*, const char*>> ACCOUNTS = {
        {"2410", {"Tekući račun", "ASSETS"}},      {"2040", {"Kupci", "ASSETS"}},
        {"4350", {"Dobavljači", "LIABILITIES"}},   {"3000", {"Osnovni kapital", "EQUITY"}},
        {"6010", {"Prihodi od prodaje", "REVENUE"}}, {"5120", {"Troškovi materijala", "EXPENSES"}},
        {"5330", {"Trošak zakupa", "EXPENSES"}}};

struct Line {
    const char* datum;
    const char* konto;
    double duguje, potrazuje;
};

// 2025 ends in profit; 2026 in a larger one, with a loss-making December.
const std::vector<Line> LINES = {
        {"2025-01-02", "2410", 10000, 0},        {"2025-01-02", "3000", 0, 10000},
        {"2025-03-14", "2040", 48250.35, 0},     {"2025-03-14", "6010", 0, 48250.35},
        {"2025-06-30", "5120", 17320.10, 0},     {"2025-06-30", "4350", 0, 17320.10},
        {"2025-11-05", "5330", 2400, 0},         {"2025-11-05", "2410", 0, 2400},
        {"2025-12-15", "2410", 30000, 0},        {"2025-12-15", "2040", 0, 30000},
        {"2026-02-10", "2040", 61700.85, 0},     {"2026-02-10", "6010", 0, 61700.85},
        {"2026-05-20", "5120", 25110.40, 0},     {"2026-05-20", "4350", 0, 25110.40},
        {"2026-07-01", "4350", 17320.10, 0},     {"2026-07-01", "2410", 0, 17320.10},
        {"2026-12-10", "5330", 2600, 0},         {"2026-12-10", "2410", 0, 2600},
};

Json journal() {
    Json out = Json::object();
    for (const auto& l : LINES) {
        const std::string id = "TXN_" + std::to_string(out.size());
        out[id] = {{"transaction_id", id}, {"datum", l.datum},         {"konto", l.konto},
                   {"duguje", l.duguje},   {"potrazuje", l.potrazuje}, {"klasa", ACCOUNTS.at(l.konto).second}};
    }
    return out;
}

Json chart() {
    Json out = Json::object();
    for (const auto& [broj, a] : ACCOUNTS)
        out[broj] = {{"broj", broj}, {"naziv", a.first}, {"klasa", a.second}, {"podklasa", "Osnovna"}};
    return out;
}

std::string class_of(const Line& l) { return ACCOUNTS.at(l.konto).second; }

// The figures of the lines dated from `from` to `to` (both as text, which
// orders these dates): each class's balance on its own side.
struct Sums {
    double assets = 0, liabilities = 0, equity = 0, revenue = 0, expenses = 0;
    double result() const { return revenue - expenses; }
};
Sums sums(const std::string& from, const std::string& to) {
    Sums s;
    for (const auto& l : LINES) {
        if (l.datum < from || l.datum > to) continue;
        const std::string k = class_of(l);
        const double debit = l.duguje - l.potrazuje;
        if (k == "ASSETS") s.assets += debit;
        if (k == "LIABILITIES") s.liabilities -= debit;
        if (k == "EQUITY") s.equity -= debit;
        if (k == "REVENUE") s.revenue -= debit;
        if (k == "EXPENSES") s.expenses += debit;
    }
    return s;
}

int period_of(const AccountingCore& calculator, const char* name) {
    for (const auto& p : calculator.get_periods())
        if (p.period_name == name) return p.id;
    ADD_FAILURE() << "no period " << name;
    return 0;
}

bool has_line(const Report& report, const std::string& text) {
    return std::find(report.lines.begin(), report.lines.end(), text) != report.lines.end();
}

class BooksOverYears : public ::testing::Test {
protected:
    void SetUp() override {
        i18n::set_company_record_source([] { return Json::object(); });
        store_.put(DataSetId::accounting_knjizenja, journal());
        store_.put(DataSetId::accounting_kontni_okvir, chart());
    }
    void TearDown() override { i18n::set_company_record_source({}); }

    test::MemoryAccountingStore store_;
    test::FixedClock clock_;  // June 2024: no month of the books is the current one
    AccountingCore calculator_{store_, {}, clock_};
};

TEST_F(BooksOverYears, TheBalanceSheetCarriesEarlierYearsWithinEquityAndTheYearBesideIt) {
    struct Case {
        const char* period;
        const char* year_before;  // its last day
        const char* year_start;
        const char* day;
    };
    const Case cases[] = {
            {"2025-12", "2024-12-31", "2025-01-01", "2025-12-31"},  // the first year: nothing earlier
            {"2026-05", "2025-12-31", "2026-01-01", "2026-05-31"},  // the second year, part of it
            {"2026-12", "2025-12-31", "2026-01-01", "2026-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        const Sums to_date = sums("", c.day);
        const Sums earlier = sums("", c.year_before);
        const Sums year = sums(c.year_start, c.day);

        const auto sheet = calculator_.generate_balance_sheet(period_of(calculator_, c.period));
        ASSERT_TRUE(sheet.ok()) << sheet.error().text();
        EXPECT_NEAR(sheet->earlier_years_result, earlier.result(), 1e-6);
        EXPECT_NEAR(sheet->year_result, year.result(), 1e-6);
        EXPECT_NEAR(sheet->total_assets, to_date.assets, 1e-6);
        EXPECT_NEAR(sheet->total_liabilities, to_date.liabilities, 1e-6);
        EXPECT_NEAR(sheet->total_equity, to_date.equity + earlier.result(), 1e-6);
        EXPECT_NEAR(sheet->total_assets, sheet->total_liabilities + sheet->total_equity + sheet->year_result, 0.005);
        EXPECT_TRUE(sheet->balance_check);

        // The year's result is the income statement of the year to that day.
        const auto year_lines = AccountingCore::trial_balance_of(store_.stored(DataSetId::accounting_knjizenja),
                                                                 store_.stored(DataSetId::accounting_kontni_okvir),
                                                                 QDate::fromString(c.year_start, Qt::ISODate),
                                                                 QDate::fromString(c.day, Qt::ISODate));
        ASSERT_TRUE(year_lines.ok());
        EXPECT_DOUBLE_EQ(sheet->year_result, AccountingCore::income_statement_of(*year_lines).net_income);
        const auto sub_tab = statements::izracunaj_bilans_uspeha(journal(), chart(), c.year_start, c.day);
        ASSERT_TRUE(sub_tab.ok());
        EXPECT_EQ(statements::analysis_rows(sub_tab->totals)[2][1], format_amount(year.result()));

        // Every ratio that reads equity reads it with the earlier years.
        std::map<std::string, double> kpis;
        for (const auto& [key, value] : calculator_.calculate_kpis(period_of(calculator_, c.period))) kpis[key] = value;
        const Sums month = sums(std::string(c.period) + "-01", c.day);
        const double equity = to_date.equity + earlier.result();
        EXPECT_DOUBLE_EQ(kpis.at("equity_ratio"), round_ratio(equity / to_date.assets * 100.0));
        EXPECT_DOUBLE_EQ(kpis.at("roe"), round_ratio(month.result() / equity * 100.0));
        EXPECT_DOUBLE_EQ(kpis.at("debt_ratio"), round_ratio(to_date.liabilities / to_date.assets * 100.0));

        // The dashboard's text of the same sheet.
        const Report report = balance_sheet_report(*sheet);
        EXPECT_TRUE(has_line(report, "Total Equity: " + i18n::format_valuta(equity)));
        EXPECT_TRUE(has_line(report, get_prevod("rezultat_godine") + ": " + i18n::format_valuta(year.result())));
        EXPECT_EQ(has_line(report, get_prevod("rezultat_ranijih_godina")), earlier.result() > 0.0);
        EXPECT_TRUE(has_line(report, "[MONEY] Total EQUITY: " + i18n::format_valuta(equity)));
    }
}

// The calculator's workbook shows the latest month: December 2026.
TEST_F(BooksOverYears, TheWorkbookSheetShowsBothResults) {
    test::TempWorkdir dir;
    ASSERT_TRUE(calculator_.export_all_data_excel(dir.file("books.xlsx")));
    test::xlsx::WorkbookReader book(dir.file("books.xlsx"));
    const auto names = book.sheet_names();
    const int sheet = static_cast<int>(std::find(names.begin(), names.end(), "Balance_Sheet") - names.begin());
    ASSERT_LT(sheet, static_cast<int>(names.size()));
    std::map<std::string, double> figures;
    for (int row = 0; row <= book.last_row(sheet); ++row)
        figures[book.cell(sheet, row, 1).text] = book.cell(sheet, row, 2).number;
    const Sums all = sums("", "2026-12-31");
    const Sums earlier = sums("", "2025-12-31");
    const Sums year = sums("2026-01-01", "2026-12-31");
    EXPECT_NEAR(figures.at(get_prevod("rezultat_ranijih_godina")), earlier.result(), 1e-6);
    EXPECT_NEAR(figures.at("TOTAL EQUITY"), all.equity + earlier.result(), 1e-6);
    EXPECT_NEAR(figures.at(get_prevod("rezultat_godine")), year.result(), 1e-6);
    EXPECT_NEAR(figures.at("TOTAL ASSETS"), all.assets, 1e-6);
}

// The statements sub-tab: after the accounts, a row for each result, the
// earlier years' in class EQUITY; the rows of a balanced journal net to
// nothing. Without a date the year is the latest of the lines.
TEST_F(BooksOverYears, TheStatementsSubTabListsBothResultsAfterTheAccounts) {
    for (const char* limit : {"2026-12-31", ""}) {
        SCOPED_TRACE(limit);
        const auto sheet = statements::izracunaj_bilans_stanja(journal(), chart(), limit);
        ASSERT_TRUE(sheet.ok());
        ASSERT_GE(sheet->totals.size(), 2u);
        const auto& earlier = sheet->totals[sheet->totals.size() - 2];
        const auto& year = sheet->totals.back();
        EXPECT_EQ(earlier.naziv, get_prevod("rezultat_ranijih_godina"));
        EXPECT_EQ(earlier.klasa, "EQUITY");
        EXPECT_EQ(format_amount(earlier.credit - earlier.debit), format_amount(sums("", "2025-12-31").result()));
        EXPECT_EQ(year.naziv, get_prevod("rezultat_godine"));
        EXPECT_EQ(format_amount(year.credit - year.debit), format_amount(sums("2026-01-01", "2026-12-31").result()));
        double net = 0.0;
        for (const auto& t : sheet->totals) net += t.debit - t.credit;
        EXPECT_EQ(format_amount(net), "0.00");
    }
    // A day in 2025: 2026 is not there yet, and nothing lies before 2025.
    const auto first_year = statements::izracunaj_bilans_stanja(journal(), chart(), "2025-12-31");
    ASSERT_TRUE(first_year.ok());
    EXPECT_EQ(first_year->totals.back().naziv, get_prevod("rezultat_godine"));
    EXPECT_EQ(format_amount(first_year->totals.back().credit), format_amount(sums("", "2025-12-31").result()));
    EXPECT_EQ(std::count_if(first_year->totals.begin(), first_year->totals.end(),
                            [](const statements::AccountTotal& t) { return t.konto.empty(); }),
              1);
}

}  // namespace
}  // namespace vlx::accounting
