// The overview of imported journal lines: grouping by period and cost
// centre, and the report text.
#include "accounting/imported_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/numbers.h"

namespace vlx::accounting {
namespace {

using ::testing::HasSubstr;

// The report takes its money format as a callable. This one puts the currency before a two-decimal
// number, so 30 prints as "RSD 30.00" and a negative balance keeps its sign after the currency, as
// in "RSD -120.00".
std::string money(double x) { return "RSD " + core::format_two_decimals(x); }

// A nullopt leaves the key out of the line, while "" stores an empty text. The grouping tells
// these two apart, so the helper has to be able to make both.
Json line(std::optional<const char*> period, std::optional<const char*> cost_center, double duguje,
          double potrazuje) {
    Json l = {{"konto", "1000"}, {"duguje", duguje}, {"potrazuje", potrazuje}};
    if (period) l["period"] = *period;
    if (cost_center) l["cost_center"] = *cost_center;
    return l;
}

TEST(ImportedAnalysis, GroupsByPeriodAndCostCentreWithUnknownAndEmptyApart) {
    // C and D have no period and meet under "Unknown" with 50 and 20. B and D have an empty cost
    // centre and meet under "" with a credit of 100 + 20 = 120.
    const Json journal = {{"A", line("2024", "FIN", 100, 0)},
                          {"B", line("2024", "", 0, 100)},
                          {"C", line(std::nullopt, std::nullopt, 50, 0)},
                          {"D", line(std::nullopt, "", 0, 20)},
                          {"E", line("2023", "PROD", 10, 10)}};
    const Json chart = {{"1000", Json::object()}, {"6000", Json::object()}, {"7000", Json::object()}};
    const auto analysis = analyse_journal(journal, chart);
    EXPECT_EQ(analysis.total_transactions, 5u);
    EXPECT_EQ(analysis.total_accounts, 3u);
    EXPECT_EQ(analysis.by_period.at("2024"), (AnalysisGroup{2, 100, 100}));
    EXPECT_EQ(analysis.by_period.at("Unknown"), (AnalysisGroup{2, 50, 20}));
    EXPECT_EQ(analysis.by_cost_center.at(""), (AnalysisGroup{2, 0, 120}));
    EXPECT_EQ(analysis.by_cost_center.at("Unknown"), (AnalysisGroup{1, 50, 0}));

    const auto report = analyze_imported_data(journal, chart, money);
    ASSERT_TRUE(report);
    // A balance is debit less credit, so "Unknown" comes to 50 - 20 = 30. The empty cost centre
    // sorts first and prints with nothing before its colon.
    EXPECT_EQ(*report,
              "=== Imported Data Analysis ===\n\n"
              "Total transactions: 5\n"
              "Total accounts: 3\n\n"
              "=== By Period ===\n"
              "2023: 1 transactions, Balance: RSD 0.00\n"
              "2024: 2 transactions, Balance: RSD 0.00\n"
              "Unknown: 2 transactions, Balance: RSD 30.00\n"
              "\n=== By Cost Center ===\n"
              ": 2 transactions, Balance: RSD -120.00\n"
              "FIN: 1 transactions, Balance: RSD 100.00\n"
              "PROD: 1 transactions, Balance: RSD 0.00\n"
              "Unknown: 1 transactions, Balance: RSD 50.00\n");
}

TEST(ImportedAnalysis, AnEmptyJournalGivesNoReportEvenWithAccounts) {
    EXPECT_FALSE(analyze_imported_data(Json::object(), Json{{"1000", Json::object()}}, money));
    // A journal with one line gives a report even when the chart is empty, which is why the result
    // can be dereferenced here.
    EXPECT_THAT(*analyze_imported_data(Json{{"A", line("2024", "FIN", 1, 0)}}, Json::object(), money),
                HasSubstr("Total accounts: 0"));
}

}  // namespace
}  // namespace vlx::accounting
