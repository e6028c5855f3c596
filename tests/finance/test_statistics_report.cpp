// The text of the statistics over literal data sets: the report lines as the
// panel shows them, the lines of the detailed analysis, and the panel texts
// that show an error in place of the figures.
#include "finance/statistics_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "i18n/jezici.h"

namespace vlx::finance::stats {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Sets both currency and language in the company record source, because the expected lines are
// English texts with RSD amounts. The source is shared between tests, so TearDown clears it again.
class StatisticsReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        i18n::set_company_record_source([] { return Json{{"valuta", "RSD"}, {"jezik", "english"}}; });
    }
    void TearDown() override { i18n::set_company_record_source({}); }
};

TEST_F(StatisticsReportTest, NullStockQuantityFailsTheWholePage) {
    StatisticsInputs in;
    // The price is valid and only the quantity is null, so the failure comes from that one field.
    // It must fail the whole calculation instead of counting as zero, and the panel text must name
    // the stock key.
    in.zalihe = Json{{"000123", {{"kolicina", nullptr}, {"cena", 2}}}};
    EXPECT_FALSE(izracunaj_statistike(in).ok());
    const std::string text = statistics_panel_text(in, Json::object(), "2026-01-01 10:00:00");
    EXPECT_EQ(text.rfind("Error loading statistics: ", 0), 0U) << text;
    EXPECT_THAT(text, HasSubstr("000123"));
}

TEST_F(StatisticsReportTest, ReportLinesAsThePanelShowsThem) {
    StatisticsInputs in;
    // Income totals 1,200, of which 1,000 is 83.3% and 200 is 16.7%. Net profit is the full 1,200,
    // so uncollected income counts towards it.
    in.finansije = Json::array({Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 1000}, {"status", "Collected"}},
                                Json{{"tip", "PRIHOD"}, {"ukupan_iznos", 200}, {"status", "Not Collected"}}});
    // Quantities print with two decimals but no thousands separator, unlike the amounts: 1234.5
    // becomes 1234.50.
    in.zalihe = Json{{"000001", {{"kolicina", 1234.5}, {"cena", 1}}}};
    const auto stats = izracunaj_statistike(in);
    ASSERT_TRUE(stats.ok());
    // The record has an address but no name, so the heading falls back to "Velmora".
    const auto lines = statistics_report_lines(*stats, Json{{"adresa", "x"}}, "2026-12-15 10:00:00");
    EXPECT_THAT(lines, Contains("• Collected: RSD 1,000.00 (83.3%)"));
    EXPECT_THAT(lines, Contains("• Uncollected: RSD 200.00 (16.7%)"));
    EXPECT_THAT(lines, Contains("• Total quantity: 1234.50"));
    EXPECT_THAT(lines, Contains("• Net profit (without VAT): RSD 1,200.00"));
    EXPECT_EQ(lines.front(), "=== Velmora | " + i18n::get_prevod("velmora_kestrin") + " - SYSTEM STATISTICS ===");
    EXPECT_EQ(lines[2], "Date: 2026-12-15 10:00:00");
    EXPECT_EQ(lines[4], std::string(50, '='));
    EXPECT_EQ(lines.back(), "• Net profit (without VAT): RSD 1,200.00");
    // The closing section is its title plus three lines, so the title sits fourth from the end.
    EXPECT_EQ(lines[lines.size() - 4], "OVERALL STATISTICS");

    const auto named = statistics_report_lines(*stats, Json{{"naziv", "Kartonaža"}}, "t");
    EXPECT_EQ(named.front().rfind("=== Kartonaža | ", 0), 0U);

    // With no data, the totals that the shares are taken of are zero; each share must print as
    // 0.0% rather than the result of a division by zero.
    const auto empty = izracunaj_statistike(StatisticsInputs{});
    const auto zero_lines = statistics_report_lines(*empty, Json::object(), "t");
    EXPECT_THAT(zero_lines, Contains("• Total value: RSD 0.00"));
    EXPECT_THAT(zero_lines, Contains("• Paid: RSD 0.00 (0.0%)"));
    EXPECT_THAT(zero_lines, Contains("• VAT payable: RSD 0.00 (0.0% of collected VAT)"));
    EXPECT_THAT(zero_lines, Contains("• Number of customers: 0"));
}

TEST_F(StatisticsReportTest, DetailedAnalysisWithoutWorkOrdersEndsWithTheMargin) {
    const auto a = detaljna_analiza(Json::array(), Json::array());
    ASSERT_TRUE(a.ok());
    // An unset production part is what makes the line builder leave out the production section,
    // checked by the count of its title below.
    EXPECT_FALSE(a->proizvodnja);
    const auto lines = detailed_analysis_lines(*a, "2026-12-15 10:00:00");
    // Guards the unsigned size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.front(), "=== DETAILED FINANCIAL ANALYSIS ===");
    EXPECT_EQ(lines[lines.size() - 2], "• Profit margin (with VAT): 0.0%");
    EXPECT_EQ(lines.back(), std::string(50, '='));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PRODUCTION ANALYSIS"), 0);

    // The entry is a number where a record is expected, so the analysis fails and the panel text
    // carries the error instead of figures.
    const std::string failed = detailed_panel_text(Json::array({1}), Json::array(), "t");
    EXPECT_EQ(failed.rfind("Error loading detailed financial analysis: ", 0), 0U) << failed;
}

TEST_F(StatisticsReportTest, DetailedAnalysisWithWorkOrdersShowsTheProductionLines) {
    // The two shares have different bases: efficiency goes by quantity, 50 completed of 150 in
    // total or 33.3%, while the planned share goes by number of orders, 1 of 2 or 50.0%.
    const auto a = detaljna_analiza(Json::array(), Json::array({Json{{"status", "Planned"}, {"production_qty", 100}},
                                                                Json{{"status", "Completed"}, {"production_qty", 50}}}));
    ASSERT_TRUE(a.ok());
    const auto lines = detailed_analysis_lines(*a, "t");
    EXPECT_THAT(lines, Contains("• Production efficiency: 33.3%"));
    EXPECT_THAT(lines, Contains("• Planned: 1 (50.0%)"));
}

}  // namespace
}  // namespace vlx::finance::stats
