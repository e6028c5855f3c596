/*
 * Checks the text reports of the accounting dashboard against small journals and statements built
 * in memory. The quick_ functions take a journal and return either a Report, with a title and
 * lines, or a ReportNotice meant for a message box; report_of unwraps the first kind and fails the
 * test on the second. The revenue, expense and profitability reports also take a function that
 * looks up an account's class, and fall back to account number groups when no line has a fitting
 * class. Many expected texts are built with the same translation and currency functions as the
 * reports, and each test runs with an empty company record.
 */
#include "accounting/dashboard_reports.h"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "core/text.h"
#include "i18n/jezici.h"

namespace vlx::accounting {
namespace {

using i18n::get_prevod;

// The class is left out when empty, not stored as "", so such a line depends on the class lookup.
Json line(const std::string& konto, double duguje, double potrazuje, const std::string& klasa = "") {
    Json l = {{"konto", konto}, {"duguje", duguje}, {"potrazuje", potrazuje}};
    if (!klasa.empty()) l["klasa"] = klasa;
    return l;
}

// A journal keyed as the store gives it, in the order given.
Json journal(const std::vector<Json>& lines) {
    // The keys only need to differ, so identical lines are all kept. The order matters to the
    // tests on ties: in a map sorted by key, TXN_10 would come before TXN_2.
    Json out = Json::object();
    for (std::size_t i = 0; i < lines.size(); ++i) out["TXN_" + std::to_string(i)] = lines[i];
    return out;
}

// ADD_FAILURE records the failure without leaving the function, so an empty report is returned
// instead of letting std::get throw on the wrong alternative. A caller that then reads lines.at()
// gets an out_of_range exception.
Report report_of(const ReportOutcome& outcome) {
    if (!std::holds_alternative<Report>(outcome)) {
        ADD_FAILURE() << "a message box instead of a report: " << std::get<ReportNotice>(outcome).text;
        return {};
    }
    return std::get<Report>(outcome);
}

// Looks for a whole line, not a part of one, where its position does not matter.
bool has_line(const Report& report, const std::string& text) {
    return std::find(report.lines.begin(), report.lines.end(), text) != report.lines.end();
}

// A lookup that knows no account, so only a class written on the journal line itself counts.
std::optional<std::string> no_class(std::string_view) { return std::nullopt; }

class DashboardReportsTest : public ::testing::Test {
protected:
    // An empty record keeps the texts and amounts independent of any company's settings. TearDown
    // clears the source again so that it does not reach tests outside this fixture.
    void SetUp() override { i18n::set_company_record_source([] { return Json::object(); }); }
    void TearDown() override { i18n::set_company_record_source({}); }
    const std::string konto = get_prevod("konto");
};

TEST_F(DashboardReportsTest, ComputeRequestsTakeTrimmedDatesAndFindTheBalanceSheetSubtab) {
    const std::vector<std::string> titles = {"Dashboard", "Knjiženje", "Kontni okvir", "Bilans Stanja",
                                             "Balance Sheet", "Bilans uspeha"};
    const auto request = balance_sheet_request("  2024-06-30 ", titles);
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->date, "2024-06-30");
    // Tabs count from zero. "Bilans Stanja" is at 3, and "Balance Sheet" after it at 4 does not
    // replace the first match.
    EXPECT_EQ(request->subtab, 3);

    // A missing sub-tab is no error: the request still carries the date and only leaves the tab
    // unset.
    const auto no_subtab = balance_sheet_request("2024-06-30", {"Dashboard", "Income Statement"});
    ASSERT_TRUE(no_subtab.ok());
    EXPECT_FALSE(no_subtab->subtab.has_value());

    // Blanks alone are trimmed to nothing and count as no date.
    const auto empty = balance_sheet_request("   ", titles);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().key, "molimo_unesite_datum_do");

    const auto range = income_statement_request(" 2024-01-01", "2024-06-30 ");
    ASSERT_TRUE(range.ok());
    EXPECT_EQ(*range, std::make_pair(std::string("2024-01-01"), std::string("2024-06-30")));
    const auto no_end = income_statement_request("2024-01-01", "");
    ASSERT_FALSE(no_end.ok());
    EXPECT_EQ(no_end.error().key, "molimo_unesite_datum_od_i_datum_do");
}

TEST_F(DashboardReportsTest, JournalSummaryListsTenAccountsAndTiesKeepJournalOrder) {
    // 2000 occurs before 1000 and both have three lines; ten more accounts
    // have one line each, and one line has no account.
    std::vector<Json> lines = {line("2000", 10, 0), line("1000", 0, 5)};
    lines.push_back(line("2000", 10, 0));
    lines.push_back(line("1000", 0, 5));
    lines.push_back(line("2000", 0, 2.5));
    lines.push_back(line("1000", 0, 5));
    // These give 3000, 3010 and so on up to 3080. With 2000, 1000 and the lines without an account
    // there are twelve groups, two more than the report lists.
    for (int k = 0; k < 9; ++k) lines.push_back(line("30" + std::to_string(k) + "0", 1, 0));
    Json unnamed = {{"duguje", 4.0}, {"potrazuje", 0.0}};
    lines.push_back(unnamed);
    lines.push_back(unnamed);

    const Report report = report_of(quick_izvestaj_knjizenja(journal(lines)));
    EXPECT_EQ(report.title, "Izveštaj knjiženja");
    EXPECT_EQ(report.lines.at(0), "[DATA] IZVEŠTAJ KNJIŽENJA");
    // Seventeen is 6 lines on the first two accounts, 9 single ones and 2 without an account.
    // Debits are 20 + 9 + 8 = 37 and credits 2.5 + 15 = 17.5, which leaves the balance of 19.5.
    EXPECT_EQ(report.lines.at(2), "[CHART] Ukupno transakcija: 17");
    EXPECT_EQ(report.lines.at(3), "[MONEY] Ukupno duguje: " + i18n::format_valuta(37.0));
    EXPECT_EQ(report.lines.at(5), "⚖️ Saldo: " + i18n::format_valuta(19.5));
    EXPECT_EQ(report.lines.at(7), "[LIST] TOP 10 KONTA PO BROJU TRANSAKCIJA:");
    EXPECT_EQ(report.lines.at(8), "1. 2000: 3 transakcija");
    EXPECT_EQ(report.lines.at(9), "   Duguje: 20.00 | Potražuje: 2.50");
    EXPECT_EQ(report.lines.at(11), "2. 1000: 3 transakcija");
    // Lines without an account are grouped under "Nepoznato" and ranked by count like any other,
    // here third with two lines.
    EXPECT_EQ(report.lines.at(14), "3. Nepoznato: 2 transakcija");
    EXPECT_EQ(report.lines.at(17), "4. 3000: 1 transakcija");
    // Eight lines of heading, then three for each account, so the heading of entry n is at 8 + 3 *
    // (n - 1). The tenth is at 35 and is 3060, the seventh of the single accounts.
    EXPECT_EQ(report.lines.size(), 8u + 10u * 3u);
    EXPECT_EQ(report.lines.at(35), "10. 3060: 1 transakcija");
    EXPECT_FALSE(has_line(report, "11. 3070: 1 transakcija"));
}

TEST_F(DashboardReportsTest, RevenueSharesFollowTheCreditsAndTheClassDecidesBeforeThePrefix) {
    // The larger account is second in the journal to show that the list goes by amount. Shares are
    // taken from the total of 400, so 300 gives 75.0%. The asset line is ignored, and 6030 has the
    // right class but no amount and is not listed.
    const Json j = journal({line("6020", 0, 100, "REVENUE"), line("2410", 400, 0, "ASSETS"),
                            line("6010", 0, 300, "REVENUE"), line("6030", 0, 0, "REVENUE")});
    const Report report = report_of(quick_analiza_prihoda(j, no_class, "EUR"));
    EXPECT_EQ(report.title, get_prevod("analiza_prihoda"));
    const std::vector<std::string> expected = {
        "[DATA] " + core::to_std_string(core::to_qstring(get_prevod("analiza_prihoda")).toUpper()),
        "",
        konto + " 6010: 300.00 EUR (75.0%)",
        konto + " 6020: 100.00 EUR (25.0%)",
        "",
        "[CHART] " + get_prevod("ukupno_prihodi") + ": 400.00 EUR"};
    EXPECT_EQ(report.lines, expected);

    // Revenue class on an account of class 4, and a class found through the
    // lookup for a line without one.
    const Json by_class = journal({line("4000", 0, 50, "PRIHODI"), line("6500", 0, 150)});
    const auto lookup = [](std::string_view k) -> std::optional<std::string> {
        if (k == "6500") return "REVENUE";
        return std::nullopt;
    };
    const Report classed = report_of(quick_analiza_prihoda(by_class, lookup, "RSD"));
    EXPECT_TRUE(has_line(classed, konto + " 6500: 150.00 RSD (75.0%)"));
    EXPECT_TRUE(has_line(classed, konto + " 4000: 50.00 RSD (25.0%)"));
}

TEST_F(DashboardReportsTest, FallbackTakesBalancesOfTheAccountGroups) {
    // No line has a class and the lookup finds none, so both reports use balances by account
    // number. As revenue 6000 gives 300 - 100 = 200, while 7000 gives 100 - 500 and drops out. As
    // expenses 5100 and 4100 give 80 and 20, while 4200 has a credit surplus and drops out.
    const Json j = journal({line("6000", 100, 0), line("6000", 0, 300), line("7000", 500, 100),
                            line("5100", 80, 0), line("4100", 20, 0), line("4200", 0, 10)});
    const Report revenue = report_of(quick_analiza_prihoda(j, no_class, "RSD"));
    EXPECT_EQ(revenue.lines.at(0), "[DATA] " + get_prevod("alternativna_analiza_prihoda"));
    EXPECT_EQ(revenue.lines.at(2),
              get_prevod("nema_konta_sa_klasom_prihodi") + ", " + get_prevod("analiziram_sve_pozitivne_potrazuje") + ":");
    EXPECT_EQ(revenue.lines.at(4), konto + " 6000: 200.00 RSD (100.0%)");
    EXPECT_EQ(revenue.lines.size(), 7u);  // 7000 with its debit surplus is not listed
    EXPECT_EQ(revenue.lines.at(6), "[CHART] " + get_prevod("ukupno_potrazuje") + ": 200.00 RSD");

    const Report expenses = report_of(quick_analiza_rashoda(j, no_class, "RSD"));
    EXPECT_EQ(expenses.lines.at(0), "[CHART] " + get_prevod("alternativna_analiza_rashoda"));
    EXPECT_EQ(expenses.lines.at(4), konto + " 5100: 80.00 RSD (80.0%)");
    EXPECT_EQ(expenses.lines.at(5), konto + " 4100: 20.00 RSD (20.0%)");
    // The total is 100 and not 90: the surplus of 10 on 4200 is not deducted.
    EXPECT_EQ(expenses.lines.at(7), "[DATA] " + get_prevod("ukupno_duguje") + ": 100.00 RSD");

    // The fallback lists ten accounts; its total covers all of them.
    std::vector<Json> many;
    for (int k = 0; k < 12; ++k) many.push_back(line("60" + std::to_string(10 + k), 0, 10));
    const Report capped = report_of(quick_analiza_prihoda(journal(many), no_class, "RSD"));
    // Four lines of heading, ten accounts, a blank line and the total. The twelve accounts run
    // from 6010 to 6021 with 10 each, hence 120.
    EXPECT_EQ(capped.lines.size(), 4u + 10u + 2u);
    EXPECT_EQ(capped.lines.back(), "[CHART] " + get_prevod("ukupno_potrazuje") + ": 120.00 RSD");

    // 2410 belongs to neither group, so even the fallback has nothing to show, and the answer is a
    // notice of kind "info" instead of an empty report.
    const auto nothing = quick_analiza_prihoda(journal({line("2410", 10, 0)}), no_class, "RSD");
    ASSERT_TRUE(std::holds_alternative<ReportNotice>(nothing));
    EXPECT_EQ(std::get<ReportNotice>(nothing).title_key, "info");
    EXPECT_EQ(std::get<ReportNotice>(nothing).text, get_prevod("nema_prihoda_za_analizu") + "!");
}

TEST_F(DashboardReportsTest, ProfitabilityFiguresAndVerdicts) {
    // Profit is 1000 - 1200 = -200, and the margin is measured against revenue: -200 / 1000 =
    // -20%.
    const Json loss = journal({line("6000", 0, 1000, "REVENUE"), line("5000", 1200, 0, "EXPENSES")});
    const Report report = report_of(quick_profitabilnost(loss, no_class));
    EXPECT_EQ(report.title, get_prevod("analiza_profitabilnosti"));
    const std::vector<std::string> expected = {"[MONEY] ANALIZA PROFITABILNOSTI",
                                               "",
                                               "[CHART] Total Revenue: 1,000.00",
                                               "[CHART] Total Expenses: 1,200.00",
                                               "💵 Profit: -200.00",
                                               "[DATA] Profit margin: -20.00%",
                                               "",
                                               "[ERROR] Negative profit - business is unprofitable!"};
    EXPECT_EQ(report.lines, expected);

    // Without revenue the margin would be a division by zero; it is reported as 0.00%.
    const Report no_revenue = report_of(quick_profitabilnost(journal({line("5000", 300, 0, "RASHODI")}), no_class));
    EXPECT_TRUE(has_line(no_revenue, "[DATA] Profit margin: 0.00%"));

    // No classed line: balances of 6xxx/7xxx and 4xxx/5xxx accounts.
    const Json unclassed = journal({line("6000", 0, 500), line("4000", 200, 0), line("2410", 300, 0)});
    const Report fallback = report_of(quick_profitabilnost(unclassed, no_class));
    EXPECT_EQ(fallback.lines.at(0), "[MONEY] " + get_prevod("alternativna_analiza_profitabilnosti"));
    EXPECT_TRUE(has_line(fallback, "💵 Profit: 300.00"));
    EXPECT_TRUE(has_line(fallback, "[DATA] Profit margin: 60.00%"));
    EXPECT_EQ(fallback.lines.back(), "[OK] Positive profit - business is profitable!");

    // Exactly zero has a verdict of its own and is counted neither as profit nor as loss.
    const Json even = journal({line("6000", 0, 100, "REVENUE"), line("5000", 100, 0, "EXPENSES")});
    EXPECT_EQ(report_of(quick_profitabilnost(even, no_class)).lines.back(),
              "⚖️ Zero profit - business is on the edge of profitability.");
}

TEST_F(DashboardReportsTest, EmptyJournalsAndUnreadableAmountsGiveMessageBoxes) {
    struct Case {
        ReportOutcome outcome;
        std::string title_key;
        std::string text;
    };
    const Json empty = Json::object();
    // The first line is valid, so the failure comes from the text amount on the second.
    const Json bad = journal({line("6000", 0, 100, "REVENUE"), {{"konto", "5000"}, {"klasa", "EXPENSES"}, {"duguje", "abc"}}});
    const std::string empty_prefix = get_prevod("nema_podataka_za_analizu") + " ";
    // The reports run while this table is built, and the loop below only compares. Empty journals
    // and missing statement data (nullptr) must give a warning, never a report full of zeros.
    const Case cases[] = {
        {quick_izvestaj_knjizenja(empty), "upozorenje", get_prevod("nema_podataka_za_izvestaj_knjizenja")},
        {quick_analiza_prihoda(empty, no_class, "RSD"), "upozorenje",
         empty_prefix + core::to_std_string(core::to_qstring(get_prevod("analiza_prihoda")).toLower()) + "!"},
        {quick_analiza_rashoda(empty, no_class, "RSD"), "upozorenje",
         empty_prefix + core::to_std_string(core::to_qstring(get_prevod("analiza_rashoda")).toLower()) + "!"},
        {quick_profitabilnost(empty, no_class), "upozorenje", get_prevod("nema_podataka_za_analizu_profitabilnosti")},
        {generate_balance_sheet_report(nullptr), "upozorenje", get_prevod("napredne_funkcionalnosti_nedostupne")},
        {generate_income_statement_report(nullptr), "upozorenje", get_prevod("napredne_funkcionalnosti_nedostupne")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(std::holds_alternative<ReportNotice>(c.outcome)) << c.text;
        EXPECT_EQ(std::get<ReportNotice>(c.outcome).title_key, c.title_key);
        EXPECT_EQ(std::get<ReportNotice>(c.outcome).text, c.text);
    }

    // "abc" is no amount: refused, never read as 0.
    const ReportOutcome failures[] = {quick_izvestaj_knjizenja(bad), quick_analiza_rashoda(bad, no_class, "RSD"),
                                      quick_profitabilnost(bad, no_class)};
    const char* keys[] = {"greska_pri_izvestaju_knjizenja", "greska_pri_analizi_rashoda",
                          "greska_pri_analizi_profitabilnosti"};
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        ASSERT_TRUE(std::holds_alternative<ReportNotice>(failures[i])) << keys[i];
        const auto& box = std::get<ReportNotice>(failures[i]);
        EXPECT_EQ(box.title_key, "greska");
        // rfind with position 0 matches only at the start. The text after the colon gives the
        // cause and is left open here.
        EXPECT_EQ(box.text.rfind(get_prevod(keys[i]) + ": ", 0), 0u) << box.text;
    }
    // Without a source to ask, the period falls back to 1.
    EXPECT_EQ(get_selected_period_id(nullptr), 1);
}

TEST_F(DashboardReportsTest, StatementTextsPrintOnlySectionsWithItems) {
    // The statement is filled by hand, so this covers only the wording and layout and not how
    // balances are computed. Liabilities stay empty on purpose of the checks below.
    BalanceSheet sheet;
    sheet.assets = {{"2410", "Tekući račun", 1500.0, "ASSETS"}, {"1200", "Oprema", 500.0, "ASSETS"}};
    sheet.equity = {{"3000", "Kapital", 2000.0, "EQUITY"}};
    sheet.total_assets = 2000.0;
    sheet.total_equity = 2000.0;
    sheet.balance_check = true;
    const Report report = balance_sheet_report(sheet);
    EXPECT_EQ(report.title, get_prevod("bilans_stanja"));
    EXPECT_EQ(report.lines.at(1), std::string(60, '='));
    EXPECT_EQ(report.lines.at(3), "[LIST] ASSETS");
    EXPECT_EQ(report.lines.at(4), std::string(40, '-'));
    EXPECT_EQ(report.lines.at(5), "2410 - Tekući račun");
    EXPECT_EQ(report.lines.at(6), "   " + get_prevod("saldo") + ": " + i18n::format_valuta(1500.0));
    EXPECT_TRUE(has_line(report, "[MONEY] Total ASSETS: " + i18n::format_valuta(2000.0)));
    EXPECT_TRUE(has_line(report, "[LIST] EQUITY"));
    EXPECT_FALSE(has_line(report, "[LIST] LIABILITIES"));
    // An empty section loses its total line along with its heading.
    EXPECT_FALSE(has_line(report, "[MONEY] Total LIABILITIES: " + i18n::format_valuta(0.0)));
    EXPECT_EQ(report.lines.back(), "Balanced: True");

    const Report bare = balance_sheet_report(BalanceSheet{});
    // With no items only the fixed parts remain: three lines at the top and six at the end,
    // starting with the separator at index 3. A default BalanceSheet counts as not balanced.
    EXPECT_EQ(bare.lines.size(), 3u + 6u);
    EXPECT_EQ(bare.lines.at(3), std::string(60, '='));
    EXPECT_EQ(bare.lines.back(), "Balanced: False");

    // Only expenses are filled, so their heading moves up to index 3, where the revenue section
    // would otherwise start.
    IncomeStatement income;
    income.expenses = {{"5000", "Troškovi", 250.0}};
    income.total_expenses = 250.0;
    income.net_income = -250.0;
    const Report statement = income_statement_report(income);
    EXPECT_FALSE(has_line(statement, "[CHART] REVENUE"));
    EXPECT_EQ(statement.lines.at(3), "[CHART] EXPENSES");
    EXPECT_EQ(statement.lines.at(6), "   " + get_prevod("iznos") + ": " + i18n::format_valuta(250.0));
    // A loss keeps its sign in the last line.
    EXPECT_EQ(statement.lines.back(), "NET INCOME: " + i18n::format_valuta(-250.0));
}

TEST_F(DashboardReportsTest, ExportsDropBlankLinesAndKeepLeadingBlanks) {
    // The second line is empty and the fourth holds only blanks and a tab; both count as blank.
    // The indent before "Duguje" is part of the layout and has to stay.
    const Report report{"T", {"[DATA] HEADING", "", "   Duguje: 1.00", "  \t", "last"}};
    EXPECT_EQ(export_lines(report), (std::vector<std::string>{"[DATA] HEADING", "   Duguje: 1.00", "last"}));
    // text() is the full form: it keeps the blank lines, joins with line breaks and adds none
    // after the last line.
    EXPECT_EQ(report.text(), "[DATA] HEADING\n\n   Duguje: 1.00\n  \t\nlast");
}

}  // namespace
}  // namespace vlx::accounting
