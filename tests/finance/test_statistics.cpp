// The figures of the statistics over literal data sets: the number rule, the
// vocabulary of the finance records, the per-section fallbacks and the
// detailed analysis with the work-order figures.
#include "finance/statistics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/jezici.h"

namespace vlx::finance::stats {
namespace {

// Gives each test the same company record, with RSD as currency and English as language, so that
// no figure depends on a record stored on the machine.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        i18n::set_company_record_source([] { return Json{{"valuta", "RSD"}, {"jezik", "english"}}; });
    }
    // The source is set through a free function and outlives the fixture object, so it is emptied
    // here to keep it from reaching later tests.
    void TearDown() override { i18n::set_company_record_source({}); }
};

// Uses at(), so a missing section or figure throws and fails the test instead of passing as zero.
// Whole-number counts are converted to double as well.
double fig(const Json& stats, const char* section, const char* name) { return stats.at(section).at(name).get<double>(); }

TEST_F(StatisticsTest, NumberRuleReadsNumbersAndPointDecimalsOnly) {
    struct Case {
        const char* name;
        Json record;
        bool ok;
        double value;
    };
    // Absent and empty are different things here: a record without the field reads as 0, while an
    // empty text or null is refused. Text may have blanks around it, a sign, a bare fraction and
    // an exponent, so "  -1.5e2 " gives -150.
    const Case cases[] = {
            {"absent is zero", Json::object(), true, 0.0},
            {"a number", {{"cena", 7.25}}, true, 7.25},
            {"a whole number", {{"cena", 3}}, true, 3.0},
            {"point decimal text", {{"cena", "12.50"}}, true, 12.5},
            {"blanks, sign and exponent", {{"cena", "  -1.5e2 "}}, true, -150.0},
            {"leading plus and bare fraction", {{"cena", "+.5"}}, true, 0.5},
            {"empty text", {{"cena", ""}}, false, 0},
            {"null", {{"cena", nullptr}}, false, 0},
            {"decimal comma", {{"cena", "12,50"}}, false, 0},
            {"words", {{"cena", "dvanaest"}}, false, 0},
            {"infinity spelled out", {{"cena", "inf"}}, false, 0},
            {"a boolean", {{"cena", true}}, false, 0},
            {"a no-break space is no blank here", {{"cena", "\u00A012"}}, false, 0},
            {"too small reads as zero", {{"cena", "1e-400"}}, true, 0.0},
    };
    for (const auto& c : cases) {
        const auto read = read_figure(c.record, "cena");
        EXPECT_EQ(read.ok(), c.ok) << c.name;
        // The value is read only after a success. A case that succeeds against expectation has
        // already failed on the line above and has no value to compare.
        if (read.ok() && c.ok) {
            EXPECT_NEAR(*read, c.value, 1e-12) << c.name;
        }
    }
    // Kept out of the table because the table compares by distance, and the difference of two
    // infinities is not a number. The sign is checked too.
    const auto too_large = read_figure({{"cena", "-1e400"}}, "cena");
    ASSERT_TRUE(too_large.ok());
    EXPECT_TRUE(std::isinf(*too_large) && *too_large < 0) << "too large reads as infinity, as a float conversion gives";
}

TEST_F(StatisticsTest, EmptySystemGivesZerosInEverySectionInOrder) {
    const auto stats = izracunaj_statistike(StatisticsInputs{});
    ASSERT_TRUE(stats.ok());
    // Not alphabetical, so the result has to keep its sections in the order they were inserted. A
    // section that is added, dropped or moved fails the comparison below.
    const std::vector<std::string> order = {"cenovnik",         "zalihe",          "gotovi_proizvodi", "otpremnice",
                                            "fakture",          "prihodi_detaljno", "rashodi_detaljno", "pdv_detaljno",
                                            "finansije",        "neto_profit",     "palete",           "bankovni_racuni",
                                            "kupci",            "stock_transactions"};
    std::vector<std::string> got;
    for (const auto& [section, figures] : stats->items()) {
        got.push_back(section);
        for (const auto& [name, value] : figures.items()) {
            EXPECT_NEAR(value.get<double>(), 0.0, 1e-12) << section << "." << name;
            // A prefix test: figures whose names begin with "broj" are counts and must be JSON
            // integers. The zero check above would let 0.0 through as well.
            if (name.rfind("broj", 0) == 0) {
                EXPECT_TRUE(value.is_number_integer()) << section << "." << name;
            }
        }
    }
    EXPECT_EQ(got, order);
    // The loop only looks at figures that are present, so the sizes of these two sections are
    // pinned to notice a missing one.
    EXPECT_EQ(stats->at("pdv_detaljno").size(), 8U);
    EXPECT_EQ(stats->at("neto_profit").size(), 5U);
}

// A case fills only the data sets it needs and leaves the rest at their defaults. It lists the
// section, name and value of the figures it is about; other figures go unchecked.
struct ComputationCase {
    const char* name;
    StatisticsInputs in;
    std::vector<std::tuple<const char*, const char*, double>> expected;
};

TEST_F(StatisticsTest, ComputationCases) {
    // Takes the fields by value and adds the upper-case type that the income section looks for.
    const auto income = [](Json fields) {
        fields["tip"] = "PRIHOD";
        return fields;
    };
    std::vector<ComputationCase> cases;
    {
        ComputationCase c{"ukupan_iznos wins over iznos, also when 0", {}, {}};
        // The first record counts as 0 despite its iznos of 500, because ukupan_iznos is present.
        // The second has no ukupan_iznos and falls back to iznos, so the sum is 500 and not 1000.
        c.in.finansije = Json::array({income({{"ukupan_iznos", 0}, {"iznos", 500}, {"status", "Collected"}}),
                                      income({{"iznos", 500}, {"status", "Collected"}})});
        c.expected = {{"prihodi_detaljno", "evidentirano_iznos", 500}, {"prihodi_detaljno", "broj_transakcija", 2}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"Realizovano is collected and paid; lower-case prihod only in the total", {}, {}};
        // The finance total counts all four elements, even the plain string, while the income
        // section counts one. The 999 of the lower-case record reaches no sum. Profit is 100 - 40
        // = 60, and taking off the VAT balance of 20 - 8 = 12 leaves 48.
        c.in.finansije = Json::array(
                {income({{"ukupan_iznos", 100}, {"pdv_iznos", 20}, {"status", "Realizovano"}}),
                 Json{{"tip", "RASHOD"}, {"ukupan_iznos", 40}, {"pdv_iznos", 8}, {"status", "Realizovano"}},
                 Json{{"tip", "prihod"}, {"ukupan_iznos", 999}, {"status", "Collected"}}, "not a record"});
        c.expected = {{"prihodi_detaljno", "naplaceno_iznos", 100}, {"pdv_detaljno", "naplaceni_pdv_prihodi", 20},
                      {"rashodi_detaljno", "placeno_iznos", 40},    {"pdv_detaljno", "placeni_pdv_rashodi", 8},
                      {"prihodi_detaljno", "broj_transakcija", 1},  {"finansije", "broj_transakcija", 4},
                      {"finansije", "ukupan_prihod", 100},          {"finansije", "profit", 60},
                      {"neto_profit", "neto_profit_sa_pdv", 48},    {"neto_profit", "profit_margin_sa_pdv", 60}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"1,200 recorded with 1,000 collected", {}, {}};
        // "Naplaćeno" counts as collected just as "Collected" does. The shares are taken of the
        // recorded 1200: about 83.33% collected and 16.67% not.
        c.in.finansije = Json::array({income({{"ukupan_iznos", 1000}, {"status", "Naplaćeno"}}),
                                      income({{"ukupan_iznos", 200}, {"status", "Not Collected"}})});
        c.expected = {{"prihodi_detaljno", "naplaceno_procenat", 1000.0 / 1200.0 * 100},
                      {"prihodi_detaljno", "ne_naplaceno_procenat", 200.0 / 1200.0 * 100},
                      {"prihodi_detaljno", "ne_naplaceno_iznos", 200}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"VAT 200 collected and 250 paid", {}, {}};
        // A record of type "Plata" counts on the expense side, so its VAT of 250 is set against
        // the 200 collected. The balance is -50, which is -25% of the collected 200.
        c.in.finansije = Json::array({income({{"ukupan_iznos", 1200}, {"pdv_iznos", 200}, {"status", "Collected"}}),
                                      Json{{"tip", "Plata"}, {"ukupan_iznos", 1500}, {"pdv_iznos", 250}, {"status", "Paid"}}});
        c.expected = {{"pdv_detaljno", "pdv_za_placanje", -50}, {"pdv_detaljno", "pdv_za_placanje_procenat", -25}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"no collected VAT gives a share of 0 whatever was paid", {}, {}};
        // Collected VAT is the divisor of the share, so with none collected the share is set to 0
        // while the amount still shows -20. The margin is likewise 0 without income.
        c.in.finansije = Json::array({Json{{"tip", "RASHOD"}, {"ukupan_iznos", 100}, {"pdv_iznos", 20}, {"status", "Paid"}}});
        c.expected = {{"pdv_detaljno", "pdv_za_placanje", -20}, {"pdv_detaljno", "pdv_za_placanje_procenat", 0},
                      {"neto_profit", "profit_margin_bez_pdv", 0}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"a price held as text 12.50 counts 12.5; an item without cena lowers the mean", {}, {}};
        // The bare 7 is no record and is skipped. The empty object is one, with a price of 0, so
        // the mean is 12.5 / 2 = 6.25.
        c.in.cenovnik = Json::array({Json{{"cena", "12.50"}}, Json::object(), 7});
        c.expected = {{"cenovnik", "broj_materials", 2}, {"cenovnik", "ukupna_vrednost", 12.5},
                      {"cenovnik", "prosecna_cena", 6.25}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"an empty price text zeroes the price list only", {}, {}};
        // One refused value zeroes its whole section, the count included, even though the other
        // price of 10 is good. The null quantity does the same to the finished products, while the
        // delivery notes keep their 300.
        c.in.cenovnik = Json::array({Json{{"cena", 10}}, Json{{"cena", ""}}});
        c.in.otpremnice = Json::array({Json{{"ukupna_vrednost", 300}}});
        c.in.gotovi_proizvodi = Json::array({Json{{"kolicina", nullptr}, {"cena", 2}}});
        c.expected = {{"cenovnik", "broj_materials", 0},   {"cenovnik", "ukupna_vrednost", 0},
                      {"otpremnice", "ukupna_vrednost", 300}, {"gotovi_proizvodi", "broj_products", 0}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"balances add as plain numbers whatever the currency", {}, {}};
        c.in.bankovni_racuni = Json::array({Json{{"stanje", 1000}, {"valuta", "RSD"}}, Json{{"stanje", 50}, {"valuta", "EUR"}}});
        c.expected = {{"bankovni_racuni", "total_stanje", 1050}, {"bankovni_racuni", "broj_racuna", 2}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"stock value is quantity times the entry's price; non-records skipped", {}, {}};
        // 4 x 2.5 + 6 x 1.5 = 19. The mean price is that of the two entries, (2.5 + 1.5) / 2 = 2,
        // not the value per unit, which would be 1.9. The array under "serije" is passed over.
        c.in.zalihe = Json{{"000001", {{"kolicina", 4}, {"cena", 2.5}}}, {"000002", {{"kolicina", "6"}, {"cena", 1.5}}},
                           {"serije", Json::array()}};
        c.expected = {{"zalihe", "broj_materials", 2}, {"zalihe", "ukupna_kolicina", 10},
                      {"zalihe", "ukupna_vrednost", 19}, {"zalihe", "prosecna_cena", 2}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"a bad income amount zeroes income and the summary, not VAT", {}, {}};
        // The unreadable amount stops the sections that add up income, so the summary loses the
        // good expense of 40 too. The expense section still has it, and the VAT section reads only
        // the 10.
        c.in.finansije = Json::array({income({{"ukupan_iznos", "x"}, {"pdv_iznos", 10}, {"status", "Collected"}}),
                                      Json{{"tip", "RASHOD"}, {"ukupan_iznos", 40}, {"status", "Paid"}}});
        c.expected = {{"prihodi_detaljno", "broj_transakcija", 0}, {"rashodi_detaljno", "placeno_iznos", 40},
                      {"pdv_detaljno", "naplaceni_pdv_prihodi", 10},  {"finansije", "broj_transakcija", 0},
                      {"finansije", "ukupan_rashod", 0},              {"neto_profit", "cash_flow", 0}};
        cases.push_back(std::move(c));
    }
    {
        ComputationCase c{"customers and finance totals count every element", {}, {}};
        // Unlike the price list, the customer count takes in elements that are not records.
        c.in.kupci = Json::array({Json{{"naziv", "A"}}, "B", 3});
        // The first pallet has no ukupna_vrednost and adds 0 to the value, while its quantity
        // still counts: 5 + 2.5 = 7.5.
        c.in.palete = Json::array({Json{{"kolicina", 5}}, Json{{"kolicina", 2.5}, {"ukupna_vrednost", 10}}});
        c.in.stock_transactions = Json::array({Json{{"kolicina", 1}, {"vrednost", 3}}});
        c.expected = {{"kupci", "broj_customers", 3}, {"palete", "ukupna_kolicina", 7.5}, {"palete", "ukupna_vrednost", 10},
                      {"stock_transactions", "ukupna_vrednost", 3}};
        cases.push_back(std::move(c));
    }
    for (const auto& c : cases) {
        const auto stats = izracunaj_statistike(c.in);
        ASSERT_TRUE(stats.ok()) << c.name;
        for (const auto& [section, name, value] : c.expected) {
            EXPECT_NEAR(fig(*stats, section, name), value, 1e-9) << c.name << ": " << section << "." << name;
        }
    }
}

TEST_F(StatisticsTest, WorkOrderFigures) {
    const Json finansije = Json::array();
    {
        // The completed order has no completed_qty, so its full production_qty of 50 counts as
        // made. Efficiency is then 50 of 150, a third, whereas the status shares go by number of
        // orders, one of two each.
        const auto a = detaljna_analiza(finansije, Json::array({Json{{"status", "Planned"}, {"production_qty", 100}},
                                                                Json{{"status", "Completed"}, {"production_qty", 50}}}));
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(a->proizvodnja);
        const auto& p = *a->proizvodnja;
        EXPECT_NEAR(p.planned_pct, 50.0, 1e-9);
        EXPECT_NEAR(p.completed_pct, 50.0, 1e-9);
        EXPECT_EQ(p.total_qty.text(), "150");
        EXPECT_EQ(p.completed_qty.text(), "50");
        EXPECT_NEAR(p.efficiency, 100.0 / 3.0, 1e-9);
    }
    {
        // A completed run of 10 that made 3 counts what it made.
        const auto a = detaljna_analiza(
                finansije, Json::array({Json{{"status", "Completed"}, {"production_qty", 10}, {"completed_qty", 3}},
                                        Json{{"status", "Odd"}, {"production_qty", 5}}}));
        ASSERT_TRUE(a.ok());
        EXPECT_EQ(a->proizvodnja->completed_qty.text(), "3");
        EXPECT_EQ(a->proizvodnja->total_qty.text(), "15");
        // The order with status "Odd" belongs to no known state but still counts in the number of
        // orders and in the quantity, 10 + 5 = 15.
        EXPECT_EQ(a->proizvodnja->completed, 1);
        EXPECT_EQ(a->proizvodnja->total, 2);
    }
    // Stricter than read_figure, which accepts number text such as "12.50".
    EXPECT_FALSE(detaljna_analiza(finansije, Json::array({Json{{"status", "Planned"}, {"production_qty", "5"}}})).ok())
            << "a quantity held as text fails the analysis";
    // izracunaj_statistike passes over an element that is no record; the detailed analysis fails
    // as a whole.
    EXPECT_FALSE(detaljna_analiza(Json::array({"not a record"}), Json::array()).ok());
    // An empty amount also fails the entire analysis here, instead of zeroing the sections that
    // use it.
    EXPECT_FALSE(detaljna_analiza(Json::array({Json{{"tip", "PRIHOD"}, {"iznos", ""}}}), Json::array()).ok());
}

}  // namespace
}  // namespace vlx::finance::stats
