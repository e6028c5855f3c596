// The accounting calculator over journals and charts built from literal maps.
#include "accounting/accounting_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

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
using test::FixedClock;
using test::MemoryAccountingStore;

// Runs the accounting calculator over small in-memory books and compares periods, trial balances,
// statements, ratios, validation and the exported workbook with figures that can be worked out by
// hand. A test stores its journal and chart with books(), then asks a calculator made by core(),
// which works on the shared store and clock and reports into logged_. Periods are numbered by the
// place of their month among the months of the journal, so a row in a new, earlier month shifts
// the ids a test passes in. Some tests also feed the same journal to the statements sub-tab and
// the dashboard reports, to hold them to the same totals.
struct L {
    std::string datum;
    std::string konto;
    double duguje = 0;
    double potrazuje = 0;
    Json extra = Json::object();
};

// Ids follow the position in the vector, T1, T2 and so on, and the trial balance test relies on
// the records keeping that order: sorted as text, T12 would come before T2 and its account 2040
// would move up from the last row.
Json journal(const std::vector<L>& lines) {
    Json j = Json::object();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string id = "T" + std::to_string(i + 1);
        Json line = {{"transaction_id", id},
                     {"datum", lines[i].datum},
                     {"konto", lines[i].konto},
                     {"duguje", lines[i].duguje},
                     {"potrazuje", lines[i].potrazuje}};
        // Copied last, so an extra field can add a status, a text or a class to the line, and
        // would also replace a basic field of the same name.
        for (const auto& [k, v] : lines[i].extra.items()) line[k] = v;
        j[id] = line;
    }
    return j;
}

// A null class leaves the field out instead of storing null, which is how a test gets an account
// without a class. A number goes in as a number, as with 1500 in the trial balance test.
Json acc(const std::string& naziv, const Json& klasa) {
    Json a = {{"naziv", naziv}};
    if (!klasa.is_null()) a["klasa"] = klasa;
    return a;
}

// A small chart: bank, customers, supplier, capital, sales, rent, stock.
Json base_chart() {
    // The order of the entries matters to the validation test: its warnings for unused accounts
    // come as 1300, 4350, 3000, 5400, the order written here and not that of the numbers. The same
    // test counts these eight accounts.
    return {{"2410", acc("Tekući račun", "ASSETS")},  {"2040", acc("Kupci", "ASSETS")},
            {"1300", acc("Zalihe robe", "ASSETS")},    {"4350", acc("Dobavljači", "LIABILITIES")},
            {"3000", acc("Osnovni kapital", "EQUITY")}, {"6000", acc("Prihodi od prodaje", "REVENUE")},
            {"5330", acc("Trošak zakupa", "EXPENSES")}, {"5400", acc("Troškovi zarada", "EXPENSES")}};
}

// googletest builds a new fixture for each test, so the store, clock and log start afresh there,
// but within one test they last across calls of books() and core().
class CalculatorTest : public ::testing::Test {
protected:
    // Replaces both sets at once. A call without a chart brings back base_chart(), so accounts
    // added for an earlier call in the same test are gone.
    void books(const Json& journal_set, const Json& chart = base_chart()) {
        store_.put(DataSetId::accounting_knjizenja, journal_set);
        store_.put(DataSetId::accounting_kontni_okvir, chart);
    }
    // Returns a new calculator on each call, so a result after a change of store or clock cannot
    // come from state kept in an earlier one. The logging lambda captures this, so the calculator
    // must not outlive the fixture.
    AccountingCore core() {
        return AccountingCore(store_, [this](std::string_view m, std::string_view level) {
            // The level stands before the message, which is why the tests look for entries that
            // start with ERROR.
            logged_.push_back(std::string(level) + " " + std::string(m));
        }, clock_);
    }
    const TrialBalanceItem* item(const TrialBalance& tb, const std::string& code) {
        for (const auto& i : tb)
            if (i.account_code == code) return &i;
        return nullptr;
    }
    MemoryAccountingStore store_;
    // The date decides results: June makes period 6 the active one over an empty journal, and
    // 2024, a leap year, gives February 29 days.
    FixedClock clock_;  // 15 June 2024
    std::vector<std::string> logged_;
};

TEST(JournalDates, FiveFormsParseATimePartDoesNot) {
    // An empty second field means the value must read as 15 March 2024; otherwise it holds the
    // start of the expected error. Spaces around the date and a month without its zero are
    // accepted, while a day that does not exist (30 February), a year of two digits and a JSON
    // number are refused.
    const std::vector<std::pair<Json, std::string>> cases = {
        {"15.03.2024", ""},
        {"2024/03/15", ""},
        {"15-03-2024", ""},
        {"2024.03.15", ""},
        {"  2024-3-15 ", ""},
        {"2024-03-15", ""},
        {"2024-03-15 10:00:00", "Cannot parse date: 2024-03-15 10:00:00 (expected formats: "},
        {"2024-02-30", "Cannot parse date: "},
        {"15.3.24", "Cannot parse date: "},
        {"   ", "Empty date string"},
        {15, "Invalid date type: number"},
    };
    for (const auto& [in, failure] : cases) {
        SCOPED_TRACE(in.dump());
        const auto d = _to_date(in);
        if (failure.empty()) {
            ASSERT_TRUE(d.ok()) << d.error().text();
            EXPECT_EQ(*d, QDate(2024, 3, 15));
        } else {
            ASSERT_FALSE(d.ok());
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the text begins with the expected words.
            EXPECT_EQ(d.error().text().rfind(failure, 0), 0u) << d.error().text();
        }
    }
}

TEST(AmountText, RoundsAsTheMoneyDisplay) {
    EXPECT_EQ(format_amount(1234.5), "1,234.50");
    // 0.125 is exact in binary, a true tie, and goes to the even digit: 0.12. 2.675 is stored
    // slightly below its written value, so it gives 2.67 and not 2.68.
    EXPECT_EQ(format_amount(0.125), "0.12");
    EXPECT_EQ(format_amount(2.675), "2.67");
    EXPECT_EQ(format_amount(-1234567.891), "-1,234,567.89");
    // The ratios must round like the displayed amounts, so the same two values are tried on the
    // function that returns a number.
    EXPECT_DOUBLE_EQ(round_ratio(2.675), 2.67);
    EXPECT_DOUBLE_EQ(round_ratio(0.125), 0.12);
}

TEST_F(CalculatorTest, PeriodsFollowTheJournalMonths) {
    EXPECT_EQ(core().get_periods().size(), 12u) << "an empty journal gives the months of this year";
    EXPECT_EQ(core()._get_active_or_latest_period_id(), 6);
    EXPECT_EQ(core().get_periods()[1].period_name, "2024-02");
    EXPECT_EQ(core().get_periods()[1].end_date, "2024-02-29");

    // May is entered before March, and a month 13 belongs to no period, so two periods remain,
    // sorted by date and numbered from 1.
    books(journal({{"2024-05-02", "2410", 10, 0},
                   {"15.03.2024", "2410", 10, 0},
                   {"2024-03-15 10:00:00", "2410", 10, 0},
                   {"2023-13-01", "2410", 10, 0}}));
    auto periods = core().get_periods();
    ASSERT_EQ(periods.size(), 2u);
    EXPECT_EQ(periods[0].id, 1);
    EXPECT_EQ(periods[0].period_name, "2024-03");
    EXPECT_EQ(periods[0].start_date, "2024-03-01");
    EXPECT_EQ(periods[0].end_date, "2024-03-31");
    EXPECT_EQ(periods[1].period_name, "2024-05");
    // The clock stands in June, which has no period here, so the latest one, May, is taken.
    EXPECT_EQ(core()._get_active_or_latest_period_id(), 2);

    Json j = store_.stored(DataSetId::accounting_knjizenja);
    // A January line pushes March from id 1 to 2 and May from 2 to 3. An id is therefore good only
    // for the journal it was worked out from.
    j["T9"] = {{"datum", "2024-01-20"}, {"konto", "2410"}, {"duguje", 1}};
    store_.put(DataSetId::accounting_knjizenja, j);
    periods = core().get_periods();
    ASSERT_EQ(periods.size(), 3u);
    EXPECT_EQ(periods[0].period_name, "2024-01");
    EXPECT_EQ(periods[1].period_name, "2024-03");
    EXPECT_EQ(periods[2].id, 3);
    EXPECT_EQ(periods[2].period_name, "2024-05");

    clock_.set(QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    EXPECT_EQ(core()._get_active_or_latest_period_id(), 2) << "the current month is the active one";
}

TEST_F(CalculatorTest, TrialBalanceClassifiesAndCloses) {
    Json chart = base_chart();
    // The null class makes an account that is in the chart but has no klasa field, a different
    // case from 4100, which the chart lacks altogether.
    chart["4351"] = acc("Dobavljač bez klase", nullptr);
    chart["8800"] = acc("Tuđa roba", "FREEGROUP");
    chart["1500"] = acc("Oprema", 2);
    // Ten of the thirteen lines count: the storno, the draft and the April line drop out, while a
    // line without a status counts like a posted one. The ten lines fall on nine accounts, as 2410
    // has two of them.
    books(journal({{"2024-03-01", "4100", 40, 0},
                   {"2024-03-02", "6100", 0, 70},
                   {"2024-03-03", "X-1", 5, 0},
                   {"2024-03-04", "4351", 0, 30},
                   {"2024-03-05", "8800", 500, 0},
                   {"2024-03-06", "2410", 100, 0},
                   {"2024-03-07", "2410", 0, 300},
                   {"2024-03-08", "4350", 25, 0},
                   {"2024-03-09", "1500", 9, 0},
                   {"2024-03-10", "2410", 1000, 0, {{"status", "storno"}}},
                   {"2024-03-11", "2410", 1000, 0, {{"status", "draft"}}},
                   {"2024-03-12", "2040", 7, 0, {{"status", "posted"}}},
                   {"2024-04-01", "2040", 99, 0}}),
          chart);
    // The bounds come in two date forms. The line of 1 March is counted, so the start date belongs
    // to the range.
    const auto tb = core().calculate_trial_balance(Json("01.03.2024"), Json("2024-03-31"));
    ASSERT_TRUE(tb.ok()) << tb.error().text();

    struct Row {
        const char* code;
        const char* group;
        int cls;
        const char* type;
        double closing_debit;
        double closing_credit;
    };
    // Rows stand in the order in which their accounts first appear among the counted lines. The
    // closing side follows the sign of debits minus credits and not the account type: 2410 has 100
    // - 300 = -200, so it closes with 200 on the credit side although its type is ASSET.
    const std::vector<Row> expected = {
        {"4100", "EXPENSES", 9, "ASSET", 40, 0},     // off the chart: by the first digit
        {"6100", "REVENUE", 8, "LIABILITY", 0, 70},
        {"X-1", "ASSETS", 1, "ASSET", 5, 0},
        {"4351", "ASSETS", 1, "ASSET", 0, 30},      // no class: class 1, ASSETS
        {"8800", "", 1, "ASSET", 500, 0},           // FREEGROUP is listed here only
        {"2410", "ASSETS", 1, "ASSET", 0, 200},      // credited beyond its debits
        {"4350", "LIABILITIES", 4, "LIABILITY", 25, 0},
        {"1500", "ASSETS", 2, "ASSET", 9, 0},        // a whole-number class is kept
        {"2040", "ASSETS", 1, "ASSET", 7, 0},
    };
    // The sizes must agree before the loop, which indexes the result by the position in the
    // expected table.
    ASSERT_EQ(tb->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const auto& got = (*tb)[i];
        SCOPED_TRACE(e.code);
        EXPECT_EQ(got.account_code, e.code);
        EXPECT_EQ(got.account_class_group, e.group);
        EXPECT_EQ(got.account_class, e.cls);
        EXPECT_EQ(got.account_type, e.type);
        EXPECT_DOUBLE_EQ(got.closing_debit, e.closing_debit);
        EXPECT_DOUBLE_EQ(got.closing_credit, e.closing_credit);
        EXPECT_DOUBLE_EQ(got.opening_debit + got.opening_credit, 0.0);
    }
    EXPECT_EQ((*tb)[0].account_name, "Konto 4100 (nedefinisano u kontnom okviru)");
    EXPECT_EQ((*tb)[3].account_name, "Dobavljač bez klase");

    // Both statements are derived here from the trial balance already calculated, without going
    // back to the store.
    const auto bs = AccountingCore::balance_sheet_of(ClosingBooks{*tb});
    std::map<std::string, double> assets;
    for (const auto& r : bs.assets) assets[r.account_code] = r.balance;
    EXPECT_EQ(format_amount(assets.at("2410")), "-200.00") << "an overdrawn bank is a negative asset";
    EXPECT_DOUBLE_EQ(assets.at("4351"), -30.0) << "an account without a class counts as ASSETS";
    // The row of 8800 has class number 1 just like the asset rows, yet its empty group keeps its
    // 500 off the balance sheet.
    EXPECT_FALSE(assets.count("8800"));
    EXPECT_EQ(bs.liabilities.size(), 1u);
    // A liability is measured as credits minus debits: 0 - 25 = -25.
    EXPECT_DOUBLE_EQ(bs.liabilities[0].balance, -25.0) << "a debited supplier is kept, signed";
    const auto is = AccountingCore::income_statement_of(*tb);
    // The 70 comes from 6100 and the 40 from 4100, two accounts outside the chart that were
    // classed by their first digit.
    EXPECT_DOUBLE_EQ(is.total_revenue, 70.0);
    EXPECT_DOUBLE_EQ(is.total_expenses, 40.0);
}

// A line whose account the chart lacks counts by the class it copied when
// it was posted, whatever its number's first digit says, in the
// calculator, the statements sub-tab and the dashboard's analyses alike;
// one account's lines that copied two classes count in both.
TEST_F(CalculatorTest, ALineOffTheChartCountsByTheClassItCopied) {
    const auto klasa = [](const char* k) { return Json{{"klasa", k}}; };
    // The copied classes contradict the numbers on purpose. 4100 would be an expense by its first
    // digit but copied Prihod, so it is revenue. 2410 copied EXPENSES, but the chart has the
    // account and its ASSETS wins.
    books(journal({{"2024-03-01", "4100", 0, 70, klasa("Prihod")},
                   {"2024-03-02", "9100", 40, 0, klasa("RASHODI")},
                   {"2024-03-03", "8900", 500, 0, klasa("FREEGROUP")},
                   {"2024-03-05", "5510", 30, 0, klasa("EXPENSES")},
                   {"2024-03-06", "5510", 0, 12, klasa("REVENUE")},
                   {"2024-03-07", "2410", 100, 0, klasa("EXPENSES")}}));  // in the chart: ASSETS
    // Revenue is 70 from 4100 and 12 from the credited line of 5510; expenses are 40 from 9100 and
    // 30 from its debited line. The 500 under FREEGROUP and the 100 on 2410 belong to neither.
    const double revenue = 70 + 12, expenses = 40 + 30;

    const auto tb = core().calculate_trial_balance(1);
    ASSERT_TRUE(tb.ok());
    std::vector<std::pair<std::string, std::string>> groups;
    // Off-balance rows are told by their flag. 5510 is expected twice, because netting its two
    // classes into one row would show 18 of expense and lose the 12 of revenue.
    for (const auto& i : *tb) groups.emplace_back(i.account_code, i.off_balance ? "off" : i.account_class_group);
    EXPECT_EQ(groups, (std::vector<std::pair<std::string, std::string>>{{"4100", "REVENUE"},
                                                                         {"9100", "EXPENSES"},
                                                                         {"8900", "off"},
                                                                         {"5510", "EXPENSES"},
                                                                         {"5510", "REVENUE"},
                                                                         {"2410", "ASSETS"}}));
    const auto income = core().generate_income_statement(1);
    ASSERT_TRUE(income.ok());
    EXPECT_DOUBLE_EQ(income->total_revenue, revenue);
    EXPECT_DOUBLE_EQ(income->total_expenses, expenses);

    const Json lines = store_.stored(DataSetId::accounting_knjizenja);
    // The sub-tab is given the journal, the chart and two dates directly, where the calculator
    // takes a period id; both cover March.
    const auto sub_tab = statements::izracunaj_bilans_uspeha(lines, base_chart(), "2024-03-01", "2024-03-31");
    ASSERT_TRUE(sub_tab.ok());
    const auto analysis = statements::analysis_rows(sub_tab->totals);
    EXPECT_EQ(analysis[0][1], format_amount(revenue));
    EXPECT_EQ(analysis[1][1], format_amount(expenses));

    // The source is set through a free function and not through the fixture, so it would stay in
    // place for later tests; the last line of this test takes it out again.
    i18n::set_company_record_source([] { return Json::object(); });
    const auto profit = std::get<Report>(quick_profitabilnost(lines, chart_class_lookup(store_)));
    EXPECT_NE(std::find(profit.lines.begin(), profit.lines.end(), "[CHART] Total Revenue: " + format_amount(revenue)),
              profit.lines.end());
    EXPECT_NE(std::find(profit.lines.begin(), profit.lines.end(), "[CHART] Total Expenses: " + format_amount(expenses)),
              profit.lines.end());
    i18n::set_company_record_source({});
}

TEST_F(CalculatorTest, BalanceCheck) {
    struct Case {
        const char* name;
        std::vector<L> lines;
        bool passes;
    };
    // Assets are compared with liabilities, equity and the month's result together, with a small
    // tolerance. 1000 against 999.995 passes and 1000 against 999.98 does not. In the third case
    // the bank holds 800 - 300 = 500 and equity has no line, so it balances only because the
    // result, also 500, is counted.
    const std::vector<Case> cases = {
        {"equity within half a cent passes",
         {{"2024-03-01", "2410", 1000, 0}, {"2024-03-01", "4350", 0, 600}, {"2024-03-01", "3000", 0, 399.995}},
         true},
        {"equity two cents short fails",
         {{"2024-03-01", "2410", 1000, 0}, {"2024-03-01", "4350", 0, 600}, {"2024-03-01", "3000", 0, 399.98}},
         false},
        {"the month's result counts before it is closed into equity",
         {{"2024-03-01", "2410", 800, 0},
          {"2024-03-01", "6000", 0, 800},
          {"2024-03-02", "5330", 300, 0},
          {"2024-03-02", "2410", 0, 300}},
         true},
        {"an overdrawn bank still balances",
         {{"2024-03-01", "2410", 100, 0}, {"2024-03-01", "3000", 0, 100}, {"2024-03-02", "2410", 0, 300},
          {"2024-03-02", "4350", 300, 0}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        books(journal(c.lines));
        // The lines of every case lie in March alone, so March is period 1 each time.
        const auto bs = core().generate_balance_sheet(1);
        ASSERT_TRUE(bs.ok()) << bs.error().text();
        EXPECT_EQ(bs->balance_check, c.passes);
    }
    // The overdrawn case again, now for the totals behind the check: the bank is 100 - 300 = -200,
    // the supplier -300 and the capital 100, and -200 = -300 + 100.
    books(journal({{"2024-03-01", "2410", 100, 0}, {"2024-03-02", "2410", 0, 300}, {"2024-03-01", "3000", 0, 100},
                   {"2024-03-02", "4350", 300, 0}}));
    const auto bs = core().generate_balance_sheet(1);
    EXPECT_DOUBLE_EQ(bs->total_assets, -200.0);
    EXPECT_DOUBLE_EQ(bs->total_liabilities, -300.0);
    EXPECT_DOUBLE_EQ(bs->total_equity, 100.0);
}

// Lines of an account that net to what the sums leave behind (10000000.1 +
// 0.2 - 10000000.3 is -1.86e-9, over the quantity tolerance) give it no
// 0.00 row in either statement, the dashboard's text of them or its
// analyses.
TEST_F(CalculatorTest, AnAccountWhoseLinesNetToAResidueIsNoRow) {
    struct Case {
        const char* name;
        const char* konto;
        double a, b, c;  // two lines on one side, one on the other
    };
    // The first two amounts are credited and the third debited. The tenths leave about 5.6e-17,
    // far less than the large amounts do, so residues of very different size are covered.
    const Case cases[] = {
            {"a liability of large amounts", "4350", 10000000.1, 0.2, 10000000.3},
            {"a liability of tenths", "4350", 0.1, 0.2, 0.3},
            {"an expense of large amounts", "5330", 10000000.1, 0.2, 10000000.3},
            {"a revenue of large amounts", "6000", 10000000.1, 0.2, 10000000.3},
    };
    i18n::set_company_record_source([] { return Json::object(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bank and capital get 500 each so that the sheet has two true rows; these are the codes
        // expected below.
        books(journal({{"2024-03-01", "2410", 500, 0},
                       {"2024-03-01", "3000", 0, 500},
                       {"2024-03-02", c.konto, 0, c.a},
                       {"2024-03-03", c.konto, 0, c.b},
                       {"2024-03-04", c.konto, c.c, 0}}));
        const auto sheet = core().generate_balance_sheet(1);
        ASSERT_TRUE(sheet.ok());
        const auto income = core().generate_income_statement(1);
        ASSERT_TRUE(income.ok());
        // Collects the codes of all five sections of both statements into one list, so a stray row
        // fails the test in whichever section it lands.
        std::vector<std::string> codes;
        for (const auto* rows : {&sheet->assets, &sheet->liabilities, &sheet->equity})
            for (const auto& r : *rows) codes.push_back(r.account_code);
        for (const auto* rows : {&income->revenue, &income->expenses})
            for (const auto& r : *rows) codes.push_back(r.account_code);
        EXPECT_EQ(codes, (std::vector<std::string>{"2410", "3000"}));
        EXPECT_TRUE(sheet->balance_check);

        const Json lines = store_.stored(DataSetId::accounting_knjizenja);
        std::vector<Report> reports = {balance_sheet_report(*sheet), income_statement_report(*income)};
        // An analysis may hold something other than a Report, which has no report lines to search,
        // so it is passed over.
        for (const auto& outcome : {quick_analiza_prihoda(lines, chart_class_lookup(store_), "RSD"),
                                    quick_analiza_rashoda(lines, chart_class_lookup(store_), "RSD")})
            if (const auto* report = std::get_if<Report>(&outcome)) reports.push_back(*report);
        // The account number must not occur anywhere in a line, which catches a leftover row
        // whatever amount it is printed with.
        for (const auto& report : reports)
            for (const auto& line : report.lines) EXPECT_EQ(line.find(c.konto), std::string::npos) << line;
    }
    i18n::set_company_record_source({});
}

TEST_F(CalculatorTest, StatementsAndRatios) {
    Json chart = base_chart();
    // A second rent account of the same class. Net income takes off both, 500 - 100 - 50 = 350,
    // while gross profit takes off 5330 alone, 500 - 100 = 400.
    chart["5340"] = acc("Troškovi zakupa", "EXPENSES");
    chart["8800"] = acc("Tuđa roba", "FREEGROUP");
    books(journal({{"2024-03-01", "3000", 0, 1000},
                   {"2024-03-01", "2410", 600, 0},
                   {"2024-03-01", "1300", 400, 0},
                   {"2024-03-02", "2040", 500, 0},
                   {"2024-03-02", "6000", 0, 500},
                   {"2024-03-03", "5330", 100, 0},
                   {"2024-03-03", "5340", 50, 0},
                   {"2024-03-03", "2410", 0, 150},
                   {"2024-03-04", "8800", 500, 0}}),
          chart);
    const auto is = core().generate_income_statement(1);
    ASSERT_TRUE(is.ok());
    EXPECT_DOUBLE_EQ(is->net_income, 350.0);
    EXPECT_DOUBLE_EQ(is->gross_profit, 400.0) << "Trošak zakupa lowers it, Troškovi zakupa does not";
    EXPECT_DOUBLE_EQ(is->operating_income, 350.0);

    const Kpis kpis = core().calculate_kpis(1);
    // Assets are 450 + 400 + 500 = 1350; the 500 on 8800 stays out. Equity is 1000 without the
    // month's result, so its ratio is 1000 / 1350 = 74.07 %, roa is 350 / 1350 = 25.93 % and roe
    // 350 / 1000 = 35 %. There are no liabilities, so the two liquidity ratios are 0 instead of a
    // division by zero. Turnover is 500 / 1350 = 0.37, a plain quotient and no percentage.
    const Kpis expected = {{"current_ratio", 0.0}, {"quick_ratio", 0.0},     {"debt_ratio", 0.0},
                           {"equity_ratio", 74.07}, {"profit_margin", 70.0}, {"roa", 25.93},
                           {"roe", 35.0},           {"asset_turnover", 0.37}};
    ASSERT_EQ(kpis.size(), expected.size());
    for (std::size_t i = 0; i < kpis.size(); ++i) {
        // The order is part of the result: the checks below pick ratios by position, and the KPI
        // sheet of the export lists them in rows.
        EXPECT_EQ(kpis[i].first, expected[i].first);
        EXPECT_DOUBLE_EQ(kpis[i].second, expected[i].second) << kpis[i].first;
    }

    books(journal({{"2024-03-01", "2410", 100, 0}, {"2024-03-01", "1300", 50, 0}, {"2024-03-01", "4350", 0, 50},
                   {"2024-03-01", "3000", 0, 100}}));
    // Assets are 150 and liabilities 50, so the current ratio is 3; without the 50 of stock it is
    // 100 / 50 = 2.
    const Kpis liquid = core().calculate_kpis(1);
    EXPECT_DOUBLE_EQ(liquid[0].second, 3.0);
    EXPECT_DOUBLE_EQ(liquid[1].second, 2.0) << "stock is not a quick asset";
    EXPECT_DOUBLE_EQ(liquid[4].second, 0.0) << "no revenue";

    // The journal has one month, so there is no period 7. The ratios answer with an empty list,
    // while the statements fail with a message key.
    EXPECT_TRUE(core().calculate_kpis(7).empty());
    const auto none = core().generate_balance_sheet(7);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().key, "nema_podataka_za_bilans_stanja");
    EXPECT_EQ(core().generate_income_statement(7).error().key, "nema_podataka_za_bilans_uspeha");
}

TEST_F(CalculatorTest, AnAmountThatIsNoNumberFailsItsPeriod) {
    Json j = journal({{"2024-03-01", "2410", 10, 0}, {"2024-04-01", "2410", 10, 0}});
    // The amount becomes text that looks like a number. It is not converted, and the whole of
    // March fails rather than being summed without the line.
    j["T1"]["duguje"] = "10";
    books(j);
    const auto march = core().calculate_trial_balance(1);
    ASSERT_FALSE(march.ok());
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_EQ(logged_[0].rfind("ERROR Greška pri kalkulaciji probe stanja: ", 0), 0u) << logged_[0];
    // April does not contain the bad line, so it can still be calculated.
    EXPECT_TRUE(core().calculate_trial_balance(2).ok());
    const auto bad = core().calculate_trial_balance(Json("2024-03-01"), Json("soon"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text().rfind("Invalid date format: Cannot parse date: soon", 0), 0u);
}

TEST_F(CalculatorTest, AccountBalanceAndMovement) {
    books(journal({{"2024-06-01", "2410", 100, 0, {{"opis", "uplata"}}},
                   {"2024-06-03", "2410", 0, 30, {{"opis", "isplata"}}},
                   {"2024-06-04", "6000", 0, 70},
                   {"2024-07-04", "2410", 5, 0}}));
    // Without a period the current month is used: June, period 1, gives 100 - 30 = 70, although
    // July is the later period.
    EXPECT_DOUBLE_EQ(core().get_account_balance("2410"), 70.0);
    // July shows its own 5 and not 75, so the balance of June is not carried into it.
    EXPECT_DOUBLE_EQ(core().get_account_balance("2410", 2), 5.0);
    EXPECT_DOUBLE_EQ(core().get_account_balance("9999"), 0.0);
    const auto moves = core().get_account_movement("2410", Json("2024-06-01"), Json("30.06.2024"));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].description, "isplata");
    EXPECT_DOUBLE_EQ(moves[1].balance, -30.0) << "each line alone, no running total";
    // A date that cannot be read gives an empty list here, where the trial balance returns an
    // error.
    EXPECT_TRUE(core().get_account_movement("2410", Json("x"), Json("2024-06-30")).empty());
}

TEST_F(CalculatorTest, ValidationTestsDocuments) {
    Json chart = base_chart();
    // Lines are balanced per document. D1 has 100 against 90, so both of its lines are unbalanced;
    // D2 differs by 0.005, which is tolerated. The two lines without a document have equal sides.
    // That makes 2 unbalanced and 4 balanced entries.
    books(journal({{"2024-03-01", "2410", 100, 0, {{"broj_dokumenta", "D1"}, {"opis", "naplata"}}},
                   {"2024-03-01", "2040", 0, 90, {{"broj_dokumenta", "D1"}, {"opis", "kupac"}}},
                   {"2024-03-02", "2410", 100, 0, {{"broj_dokumenta", "D2"}, {"opis", "a"}}},
                   {"2024-03-02", "6000", 0, 99.995, {{"broj_dokumenta", "D2"}, {"opis", "b"}}},
                   {"2024-03-03", "5330", 0, 0, {{"opis", "bez dokumenta"}}},
                   {"2024-03-04", "7777", 5, 5, {{"opis", "van okvira"}}}}),
          chart);
    const Validation v = core().validate_accounting_data();
    EXPECT_EQ(v.status, "error");
    ASSERT_TRUE(v.summary);
    EXPECT_EQ(v.summary->total_entries, 6u);
    EXPECT_EQ(v.summary->total_accounts, 8u);
    EXPECT_EQ(v.summary->unbalanced_entries, 2u);
    EXPECT_EQ(v.summary->balanced_entries, 4u);
    EXPECT_EQ(v.errors, (std::vector<std::string>{"Neuravnoteženo knjiženje: naplata",
                                                  "Neuravnoteženo knjiženje: kupac"}));
    // The account the chart lacks comes first, then the unused ones in chart order. 5330 counts as
    // used although its line has no amounts.
    EXPECT_EQ(v.warnings, (std::vector<std::string>{"Konto 7777 ne postoji u kontnom okviru",
                                                    "Konto 1300 nije korišćeno", "Konto 4350 nije korišćeno",
                                                    "Konto 3000 nije korišćeno", "Konto 5400 nije korišćeno"}));

    // Warnings would spoil a plain success check, so the chart is cut down to the two accounts
    // that the lines use.
    books(journal({{"2024-03-01", "2410", 10, 0, {{"broj_dokumenta", "D"}}},
                   {"2024-03-01", "6000", 0, 10, {{"broj_dokumenta", "D"}}}}),
          Json{{"2410", acc("Banka", "ASSETS")}, {"6000", acc("Prodaja", "REVENUE")}});
    EXPECT_EQ(core().validate_accounting_data().status, "success");
}

TEST_F(CalculatorTest, ExportAllWritesSheetsWithRowsInOrder) {
    test::TempWorkdir dir;
    const std::string empty_path = dir.file("empty.xlsx");
    ASSERT_TRUE(core().export_all_data_excel(empty_path));
    test::xlsx::WorkbookReader empty(empty_path);
    EXPECT_EQ(empty.sheet_names(), (std::vector<std::string>{"Accounts", "Periods"}));
    // Sheets, rows and columns are counted from 0: row 1 is the first one under the headings.
    EXPECT_EQ(empty.cell(0, 1, 2).text, "Gotovina u banci") << "placeholder accounts";
    EXPECT_EQ(empty.cell(1, 0, 0).text, "id") << "the default months put the id first";

    books(journal({{"2024-05-01", "2410", 800, 0}, {"2024-05-01", "6000", 0, 800}}));
    const std::string path = dir.file("all.xlsx");
    ASSERT_TRUE(core().export_all_data_excel(path));
    test::xlsx::WorkbookReader book(path);
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"Accounts", "Periods", "Journal_Entries", "Trial_Balance",
                                                            "Balance_Sheet", "Income_Statement", "KPI"}));
    // Periods taken from the journal have another column order: year comes first and id is the
    // seventh column.
    EXPECT_EQ(book.cell(1, 0, 0).text, "year");
    EXPECT_EQ(book.cell(1, 0, 6).text, "id");
    EXPECT_EQ(book.cell(3, 0, 10).text, "closing_credit");
    EXPECT_EQ(book.cell(4, 0, 0).text, "ASSETS");
    EXPECT_EQ(book.cell(4, 2, 1).text, "TOTAL ASSETS");
    // This sheet opens with a section title and no headings: ASSETS in row 0, the bank in row 1
    // and the total in row 2.
    EXPECT_DOUBLE_EQ(book.cell(4, 2, 2).number, 800.0);
    EXPECT_EQ(book.cell(5, book.last_row(5), 1).text, "NET INCOME");
    // Row 0 holds the headings, so the seventh and eighth ratios are in rows 7 and 8, with
    // underscores turned to spaces and words capitalised.
    EXPECT_EQ(book.cell(6, 7, 0).text, "Roe");
    EXPECT_EQ(book.cell(6, 8, 0).text, "Asset Turnover");

    // The folder does not exist. The export must answer false and log the failure, which is then
    // the newest entry.
    EXPECT_FALSE(core().export_all_data_excel(dir.file("no/such/folder/x.xlsx")));
    EXPECT_EQ(logged_.back().rfind("ERROR Greška pri export-u podataka: ", 0), 0u);
}

}  // namespace
}  // namespace vlx::accounting
