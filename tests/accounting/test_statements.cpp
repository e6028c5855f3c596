// Balance sheet and income statement figures over literal journals and charts.
#include "accounting/statements.h"

#include <gtest/gtest.h>

namespace vlx::accounting::statements {
namespace {

// Each account stands for one way of being sorted into a statement: by report type in either
// language, by class when the type is empty, kept off the balance, written with stray spaces and
// small letters, or without any movement.
Json chart() {
    return {
        {"1000", {{"naziv", "Kasa"}, {"klasa", "ASSETS"}, {"tip_izvestaja", "Balance Sheet"}}},
        {"1100", {{"naziv", "Banka"}, {"klasa", "ASSETS"}, {"tip_izvestaja", ""}}},
        {"4000", {{"naziv", "Dobavljači"}, {"klasa", "LIABILITIES"}, {"tip_izvestaja", "Bilans stanja"}}},
        {"0900", {{"naziv", "Tuđa roba"}, {"klasa", "ASSETS"}, {"tip_izvestaja", "Vanbilansna evidencija"}}},
        {"6000", {{"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"tip_izvestaja", ""}}},
        {"5000", {{"naziv", "Materijal"}, {"klasa", " expenses "}, {"tip_izvestaja", "Income Statement"}}},
        {"1900", {{"naziv", "Bez prometa"}, {"klasa", "ASSETS"}, {"tip_izvestaja", "Balance Sheet"}}},
    };
}

// An empty date leaves the key out altogether, which is how T6 becomes an undated line.
Json l(const char* datum, const char* konto, double duguje, double potrazuje) {
    Json out = {{"konto", konto}, {"duguje", duguje}, {"potrazuje", potrazuje}};
    if (*datum) out["datum"] = datum;
    return out;
}

// T2 writes its date day first, T6 has none, T3 alone falls in 2025, and T9 posts to account 9999,
// which the chart lacks.
Json journal() {
    return {{"T1", l("2024-05-01", "1000", 1000, 0)},  {"T2", l("31.12.2024", "1100", 200, 0)},
            {"T3", l("2025-01-10", "1000", 50, 0)},    {"T4", l("2024-06-01", "4000", 0, 500)},
            {"T5", l("2024-06-01", "0900", 99, 0)},    {"T6", l("", "1000", 1, 0)},
            {"T7", l("2024-07-01", "6000", 0, 1000)},  {"T8", l("2024-07-02", "5000", 250, 0)},
            {"T9", l("2024-07-03", "9999", 7, 0)}};
}

// Reduces the totals to their account numbers, so a test can compare membership and order in one
// step.
std::vector<std::string> accounts(const std::vector<AccountTotal>& totals) {
    std::vector<std::string> out;
    for (const auto& t : totals) out.push_back(t.konto);
    return out;
}

TEST(Statements, InMemoryByReportTypeAndClass) {
    const auto sheet = refresh_bilans_stanja(journal(), chart());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->size(), 3u) << "1100 has no report type; 0900 is off-balance";
    // 1,051.00 is T1, T3 and the undated T6: 1000 + 50 + 1.
    EXPECT_EQ((*sheet)[0], (Row{"1000", "Kasa", "1,051.00", "0.00", "1,051.00"}));
    EXPECT_EQ((*sheet)[1], (Row{"4000", "Dobavljači", "0.00", "500.00", "-500.00"}));
    // An account of the right report type is listed even when no line touches it.
    EXPECT_EQ((*sheet)[2], (Row{"1900", "Bez prometa", "0.00", "0.00", "0.00"}));
    const auto income = refresh_bilans_uspeha(journal(), chart());
    ASSERT_TRUE(income);
    ASSERT_EQ(income->size(), 2u);
    // The rows do not come by account number: 6000 stands before 5000. Account 6000 has no report
    // type, so its class brings it in.
    EXPECT_EQ((*income)[0][0], "6000");
    EXPECT_EQ((*income)[1][0], "5000");

    Json bad = journal();
    // An unreadable amount on a listed account fails the whole statement, instead of counting as
    // zero.
    bad["T1"]["duguje"] = "abc";
    EXPECT_FALSE(refresh_bilans_stanja(bad, chart()));
    Json elsewhere = journal();
    elsewhere["T9"]["duguje"] = "abc";
    elsewhere["T5"]["potrazuje"] = "abc";
    EXPECT_TRUE(refresh_bilans_stanja(elsewhere, chart())) << "an unreadable amount on an account the statement skips";
}

TEST(Statements, BalanceSheetLimits) {
    struct Case {
        const char* limit;
        std::vector<std::string> accounts;
        const char* kasa_debit;
    };
    // 9999, off the chart and of no class, is an asset by its first digit;
    // "" is the row of a result: July 2024's, after the accounts.
    const std::vector<Case> cases = {
        {"2024-12-31", {"1000", "1100", "4000", "9999", ""}, "1,001.00"},  // 31.12.2024 counts by its date
        {"31.12.2024", {"1000", "1100", "4000", "9999", ""}, "1,001.00"},
        {"2024", {"1000"}, "1.00"},                                        // text: 2024-05-01 is after "2024"
        {"abc", {"1000", "1100", "4000", "9999", ""}, "1,051.00"},         // under 4 characters: no limit
        {"", {"1000", "1100", "4000", "9999", ""}, "1,051.00"},
    };
    // Kasa shows what a limit lets through: 1000 + 1 up to the end of 2024, another 50 from 2025
    // without a limit, and just the undated 1 when "2024" is compared as text.
    for (const auto& c : cases) {
        const auto sheet = izracunaj_bilans_stanja(journal(), chart(), c.limit);
        ASSERT_TRUE(sheet) << c.limit;
        EXPECT_FALSE(sheet->info_key) << c.limit;
        EXPECT_EQ(accounts(sheet->totals), c.accounts) << c.limit;
        EXPECT_EQ(detailed_rows(sheet->totals)[0][2], c.kasa_debit) << c.limit;
    }
    // The limit day itself counts, whichever of the two date forms stands on either side.
    EXPECT_TRUE(date_not_after("31.12.2024", "2024-12-31"));
    EXPECT_TRUE(date_not_after("2024-12-31", "31.12.2024"));
    EXPECT_FALSE(date_not_after("2024-05-01", "2024"));
}

TEST(Statements, SummaryGroupsByClass) {
    const auto sheet = izracunaj_bilans_stanja(journal(), chart(), "");
    const auto rows = summary_rows(sheet->totals);
    ASSERT_EQ(rows.size(), 3u);
    // 1,258.00 is Kasa 1,051, Banka 200 and the 7 on account 9999. The 99 of the off-balance
    // account 0900 is left out.
    EXPECT_EQ(rows[0], (Row{"ASSETS", "", "1,258.00", "0.00", "1,258.00"}));
    EXPECT_EQ(rows[1], (Row{"LIABILITIES", "", "0.00", "500.00", "-500.00"}));
    // The latest line is of 2025: July 2024's result is an earlier year's.
    EXPECT_EQ(rows[2], (Row{"EQUITY", "", "0.00", "750.00", "-750.00"}));
}

TEST(Statements, IncomeStatementRangeAndAnalysis) {
    // The range takes in T7 and T8, the first and second of July. T9 falls inside it too, but
    // account 9999 does not belong to this statement.
    const auto income = izracunaj_bilans_uspeha(journal(), chart(), "2024-07-01", "2024-07-31");
    ASSERT_TRUE(income);
    EXPECT_EQ(accounts(income->totals), (std::vector<std::string>{"6000", "5000"}));
    const auto analysis = analysis_rows(income->totals);
    // Percentages are shares of revenue: costs of 250 are 25% of 1,000 and the net 750 is 75%.
    EXPECT_EQ(analysis[0], (AnalysisRow{"Ukupni prihodi", "1,000.00", "100.00%"}));
    EXPECT_EQ(analysis[1], (AnalysisRow{"Total Expenses", "250.00", "25.00%"}));
    EXPECT_EQ(analysis[2], (AnalysisRow{"Neto dobitak/gubitak", "750.00", "75.00%"}));

    // Without revenue there is nothing to divide by, so revenue and net show a dash, while costs
    // show 0.00%. With no totals at all, costs show a dash too.
    const auto costs_only = analysis_rows({AccountTotal{"5000", "M", "EXPENSES", "", 250, 0}});
    EXPECT_EQ(costs_only[0][2], "—");
    EXPECT_EQ(costs_only[1][2], "0.00%");
    EXPECT_EQ(costs_only[2][2], "—");
    EXPECT_EQ(analysis_rows({})[1][2], "—");
}

TEST(Statements, EmptyRangeSaysSoInsteadOfAllTime) {
    Json dated = journal();
    dated.erase("T6");  // an undated line counts in every range
    const auto income = izracunaj_bilans_uspeha(dated, chart(), "2030-01-01", "2030-12-31");
    ASSERT_TRUE(income);
    EXPECT_EQ(income->info_key, "nema_knjizenja_u_periodu");
    // A range without lines replaces what the views showed, unlike a missing journal, which leaves
    // them as they were.
    EXPECT_FALSE(income->keeps_views);
    EXPECT_TRUE(income->totals.empty());

    // T6 is back and falls within any range. It is on a cash account, yet it is enough to keep the
    // message away.
    const auto with_undated = izracunaj_bilans_uspeha(journal(), chart(), "2030-01-01", "2030-12-31");
    EXPECT_FALSE(with_undated->info_key);
}

TEST(Statements, EmptySetsAndBadAmounts) {
    const auto no_lines = izracunaj_bilans_stanja(Json::object(), chart(), "");
    EXPECT_EQ(no_lines->info_key, "nema_podataka_knjizenja");
    EXPECT_TRUE(no_lines->keeps_views);
    // The lines are there but the chart is empty, and the answer names the chart.
    EXPECT_EQ(izracunaj_bilans_uspeha(journal(), Json::array(), "", "")->info_key, "nema_podataka_za_kontni_okvir");
    Json bad = journal();
    bad["T7"]["potrazuje"] = "abc";
    // T7 is on a revenue account, so its unreadable credit stops this statement.
    EXPECT_FALSE(izracunaj_bilans_uspeha(bad, chart(), "", ""));
}

}  // namespace
}  // namespace vlx::accounting::statements
