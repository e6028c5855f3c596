// Cost centres, subjects and the period of a journal line, over literal maps.
#include <gtest/gtest.h>

#include "accounting/reference_lists.h"

using namespace vlx::accounting;
using vlx::Json;

namespace {

// The functions take the time as an argument, so a fixed text keeps the tests independent of the
// clock.
const std::string kNow = "2025-03-01 10:00:00";

// The name is trimmed and put in upper case before it becomes the key, which is why " sales " and
// "Sales" meet as the same centre. Each call returns a new map that the next one builds on.
TEST(ReferenceLists, CostCentresAreUpperCaseAndUnique) {
    const auto sales = add_cost_center(Json::object(), " sales ", kNow);
    ASSERT_TRUE(sales.ok());
    EXPECT_EQ(sales->at("SALES")["name"], "SALES");
    EXPECT_EQ(sales->at("SALES")["description"], "Cost Center: SALES");
    EXPECT_EQ(add_cost_center(*sales, "Sales", kNow).error().key, "cost_center_already_exists");
    EXPECT_EQ(add_cost_center(*sales, "  ", kNow).error().key, "please_enter_cost_center_name");

    const auto fin = add_cost_center(*sales, "fin", kNow);
    ASSERT_TRUE(fin.ok());
    EXPECT_EQ(cost_center_names(*fin), (std::vector<std::string>{"FIN", "SALES"}));
    // The refusal goes by name alone, as the function receives no map: FIN is protected even
    // though it was added by hand above.
    for (const char* fixed : {"FIN", "PROD", "ADMIN"})
        EXPECT_EQ(cost_center_removable(fixed).error().key, "default_cost_centers_cannot_be_removed");
    EXPECT_TRUE(cost_center_removable("SALES").ok());
}

// The next number is the greatest one plus 1, so gaps are not filled: 0001 and 0003 lead to 0004.
// Codes with another prefix or without digits are ignored. Four digits are a minimum width, so
// 9999 is followed by 10000.
TEST(ReferenceLists, SubjectCodesFollowTheGreatestNumber) {
    const Json none = Json::object();
    EXPECT_EQ(generate_subject_id(none), "CUST-0001");
    const Json two = {{"CUST-0001", {{"name", "A"}}}, {"CUST-0003", {{"name", "B"}}}, {"VEND-0009", Json::object()},
                      {"CUST-x", Json::object()}};
    EXPECT_EQ(generate_subject_id(two), "CUST-0004");
    EXPECT_EQ(generate_subject_id(Json{{"CUST-9999", Json::object()}}), "CUST-10000");
    // The leading zeros must not make the number octal, which would read 0042 as 34.
    EXPECT_EQ(generate_subject_id(Json{{"CUST-0042", Json::object()}}), "CUST-0043");
}

// Names are trimmed and compared with their case, so "kupac (a)" is a new subject.
TEST(ReferenceLists, SubjectsAddUniqueNamesAndListByName) {
    auto first = add_subject(Json::object(), " Kupac (A) ", kNow);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->second, "CUST-0001");
    const Json& rec = first->first.at("CUST-0001");
    EXPECT_EQ(rec["name"], "Kupac (A)");
    EXPECT_EQ(rec["default_account"], "2020");
    EXPECT_EQ(rec["default_cc"], "SALES");
    EXPECT_EQ(add_subject(first->first, "Kupac (A)", kNow).error().key, "subject_already_exists");
    auto second = add_subject(first->first, "kupac (a)", kNow);  // differs in case: another subject
    ASSERT_TRUE(second.ok());
    auto third = add_subject(second->first, "Alfa", kNow);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(third->second, "CUST-0003");
    const auto lines = subject_lines(third->first);
    EXPECT_EQ(lines, (std::vector<std::string>{"Alfa (CUST-0003)", "Kupac (A) (CUST-0001)", "kupac (a) (CUST-0002)"}));

    // The name has brackets of its own, so the code must come from the last pair; a line without
    // brackets is taken as the code itself.
    EXPECT_EQ(subject_code_of_line("Kupac (A) (CUST-0002)"), "CUST-0002");
    EXPECT_EQ(subject_code_of_line("CUST-0007"), "CUST-0007");
}

// Spaces around the digits are allowed, and the length is not held to four; a sign or a slash is
// refused.
TEST(ReferenceLists, PeriodMustBeDigits) {
    for (const char* ok : {"2025", " 99999 "}) EXPECT_TRUE(valid_period(ok).ok()) << ok;
    for (const char* bad : {"2025/26", "", " ", "-2025"})
        EXPECT_EQ(valid_period(bad).error().key, "please_enter_valid_year") << bad;
}

// An empty settings object leaves detection on. The last argument is the year to fall back on,
// which shows as 2031 for an empty text, a day that does not exist such as 30 February, a time
// after the date or an unknown form.
TEST(ReferenceLists, PeriodOfADateReadsTheFiveForms) {
    const Json detect = Json::object();
    struct Case {
        const char* datum;
        const char* period;
    };
    const Case cases[] = {
            {"2024-12-31", "2024"}, {"31.12.2024", "2024"}, {"2024/3/5", "2024"}, {"05-03-2023", "2023"},
            {"2022.03.15", "2022"}, {" 2024-3-15 ", "2024"}, {"", "2031"},          {"2024-02-30", "2031"},
            {"2024-03-15 10:00:00", "2031"}, {"15/03/2024", "2031"},
    };
    for (const auto& c : cases) EXPECT_EQ(period_from_date(detect, c.datum, 2031), c.period) << c.datum;

    // With detection off the date is not consulted: the set period is used, or the fallback year
    // when none is set.
    const Json off = {{"auto_period_detection", false}, {"current_period", "2019"}};
    EXPECT_EQ(period_from_date(off, "2024-12-31", 2031), "2019");
    EXPECT_EQ(period_from_date(Json{{"auto_period_detection", false}}, "2024-12-31", 2031), "2031");
    EXPECT_EQ(period_from_date(Json{{"auto_period_detection", true}, {"current_period", "2019"}}, "2024-12-31", 2031),
              "2024");
}

}  // namespace
