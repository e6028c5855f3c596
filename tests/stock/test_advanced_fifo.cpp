// The FIFO lot engine over a literal stock map: merging, drawing oldest
// first and all or nothing, one outflow lot per draw, opening lots, the
// ledger report with its average over what remains, dates in their six
// forms, and the stored lot shape. After every movement an entry with lots
// holds kolicina == ledger quantity == sum of remaining quantities.
#include "stock/advanced_fifo.h"

#include <functional>
#include <string>
#include <vector>

#include <QFile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "core/text_lookup.h"
#include "support/stock_builders.h"

namespace vlx::stock {
namespace {

using test::EntrySpec;
using test::LotSpec;
using test::make_stock;
namespace f = fields;

// The movements a caller makes, each followed by the stock-truth check.
class Caller {
public:
    // Keeps a reference, so the map must outlive the caller. Each movement below builds a new
    // engine over that map, so nothing carries over between movements except what the engine wrote
    // back into it.
    explicit Caller(Json& zalihe, bool check = true) : zalihe_(zalihe), check_(check) {}

    void receive(const std::string& code, double q, double cena, const std::string& datum) {
        AdvancedFIFO fifo(zalihe_);
        // The engine records the lot but leaves the entry's kolicina alone. It must run before
        // book: an entry without lots opens with the kolicina it finds, so a stock of 7 receiving
        // 5 would open with 12 if the 5 were booked first.
        fifo.add_fifo_series_by_code(code, "", q, cena, datum, f::ULAZ, "");
        book(code, q);
    }
    core::Result<FifoDraw> issue(const std::string& code, double q, const std::string& datum = "2024-06-01") {
        AdvancedFIFO fifo(zalihe_);
        // The price passed here is the entry's own cena and ends up on the outflow lot, while the
        // parts keep the prices of the lots they came from. The code must already be in the map,
        // because the non-const operator[] would insert a null entry for an unknown one.
        auto drawn = fifo.issue_fifo_series_by_code(code, q, core::number_field(zalihe_[code], f::CENA), datum, "");
        if (drawn) book(code, -q);
        else verify();
        // A refused issue books nothing, yet the check still runs, since a refusal must leave the
        // entry as consistent as it was.
        return drawn;
    }
    core::Result<FifoDraw> draw(const std::string& code, double q, const std::string& napomena = "") {
        AdvancedFIFO fifo(zalihe_);
        auto drawn = fifo.consume_fifo_series_by_code(code, q, napomena);
        // Books the quantity the engine says it drew rather than the quantity asked for, so a
        // mismatch between the two shows up as a broken stock truth.
        if (drawn) book(code, -drawn->kolicina);
        else verify();
        return drawn;
    }
    // The difference is signed: below zero it lowers the stock and takes from remaining lots,
    // above zero it adds a lot that can be drawn. The same signed number goes to the lot and to
    // the entry.
    void correct(const std::string& code, double difference, double cena, const std::string& datum = "2024-06-01") {
        AdvancedFIFO fifo(zalihe_);
        fifo.add_fifo_series_by_code(code, "", difference, cena, datum, f::IZMENA, "");
        book(code, difference);
    }

private:
    void book(const std::string& code, double q) {
        // Without this guard, operator[] would add an entry for an unknown code and so change a
        // map the engine left alone.
        if (zalihe_.contains(code))
            zalihe_[code][std::string(f::KOLICINA)] = core::number_field(zalihe_[code], f::KOLICINA) + q;
        verify();
    }
    void verify() const {
        // Switched off for cases whose starting map already breaks the rule, where the check would
        // report the setup instead of the movement.
        if (!check_) return;
        EXPECT_THAT(test::stock_truth_violations(zalihe_), ::testing::IsEmpty());
    }
    Json& zalihe_;
    bool check_;
};

// The const operator[] has no defined result for a missing key, so the code and its serije must
// exist. The reference points into the live map, so it should be taken again after each movement.
const Json& lots(const Json& zalihe, const std::string& code) { return zalihe[code][std::string(f::SERIJE)]; }
double qty(const Json& lot, std::string_view key = f::KOLICINA) { return core::number_field(lot, key); }

// Compares quantity and price only, each within 1e-9 because both may come out of floating-point
// sums. Dates are left out, so a case that cares about them checks datum itself.
MATCHER_P2(Part, kolicina, cena, "") {
    return core::isti_iznos(arg.kolicina, kolicina, 1e-9) && core::isti_iznos(arg.cena, cena, 1e-9);
}

struct Case {
    const char* behaviour;
    Json start;
    // Gets the working copy of the map and the caller bound to it. An ASSERT that fails inside
    // returns from this function only, so the loop goes on to the next case.
    std::function<void(Json&, Caller&)> act_and_check;
    bool one_stock_truth = true;  // false: the map starts as older versions left it
};

TEST(AdvancedFifo, Cases) {
    const std::vector<Case> cases = {
        {"two receipts of one day and price merge into one lot that a draw takes whole",
         make_stock({{"100001", {}}}),
         [](Json& z, Caller& c) {
             c.receive("100001", 5, 10.0, "2024-05-01");
             c.receive("100001", 3, 10.0, "2024-05-01");
             // Equal date text, price and type put the second receipt into the first lot, which
             // then holds 5 + 3 = 8 both as quantity and as remainder.
             ASSERT_EQ(lots(z, "100001").size(), 1U);
             EXPECT_DOUBLE_EQ(qty(lots(z, "100001")[0]), 8.0);
             EXPECT_DOUBLE_EQ(qty(lots(z, "100001")[0], f::PREOSTALA_KOLICINA), 8.0);
             auto drawn = c.draw("100001", 8);
             ASSERT_TRUE(drawn);
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(8.0, 10.0)));
         }},
        {"a date typed in another form is a lot of its own, ranked equal when drawing",
         make_stock({{"100001", {}}}),
         [](Json& z, Caller& c) {
             c.receive("100001", 5, 10.0, "2024-05-01");
             c.receive("100001", 5, 10.0, "01.05.2024");
             ASSERT_EQ(lots(z, "100001").size(), 2U);
             auto drawn = c.draw("100001", 6);
             ASSERT_TRUE(drawn);
             ASSERT_EQ(drawn->parts.size(), 2U);
             // The two dates mean the same day, so list order decides: the first lot gives its
             // full 5 and the second the last 1. Each part carries the date text as it was typed.
             EXPECT_EQ(drawn->parts[0].datum, "2024-05-01");
             EXPECT_DOUBLE_EQ(drawn->parts[0].kolicina, 5.0);
             EXPECT_EQ(drawn->parts[1].datum, "01.05.2024");
             EXPECT_DOUBLE_EQ(drawn->parts[1].kolicina, 1.0);
         }},
        {"prices within a cent merge, a cent apart do not",
         make_stock({{"100001", {}}}),
         [](Json& z, Caller& c) {
             c.receive("100001", 1, 10.00, "2024-05-01");
             c.receive("100001", 1, 10.009, "2024-05-01");
             EXPECT_EQ(lots(z, "100001").size(), 1U);
             // 10.01 is only 0.001 from the second price but a cent from the first, so the merged
             // lot has to be compared at 10.00. In doubles 10.01 - 10.00 falls just short of 0.01,
             // so a bare less-than against 0.01 would merge these two.
             c.receive("100001", 1, 10.01, "2024-05-01");
             EXPECT_EQ(lots(z, "100001").size(), 2U);
         }},
        {"undated lots and unreadable dates are drawn before every dated lot",
         make_stock({{"100001", {{5, 1.0, "2024-01-01"}, {5, 2.0, ""}, {5, 3.0, "n/a"}}}}),
         [](Json&, Caller& c) {
             auto drawn = c.draw("100001", 10);
             ASSERT_TRUE(drawn);
             // The dated lot stands first in the list and still gives nothing. The empty and the
             // unreadable date rank equal, so those two lots keep their list order.
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(5.0, 2.0), Part(5.0, 3.0)));
         }},
        {"a draw beyond the remaining quantities changes nothing and says what is missing",
         make_stock({{"100001", {{3, 1.0, "2024-01-01"}, {2, 1.0, "2024-02-01"}}}}),
         [](Json& z, Caller& c) {
             // A full copy, so the comparison at the end also catches a lot that was partly drawn
             // before the shortage was noticed.
             const Json before = z;
             auto drawn = c.draw("100001", 7.5);
             ASSERT_FALSE(drawn);
             EXPECT_EQ(drawn.error().key, "nedovoljno_zaliha_nedostaje");
             // 3 + 2 = 5 remain, and 7.5 - 5 = 2.5 is missing.
             EXPECT_EQ(drawn.error().text(), "Nedovoljno zaliha. Nedostaje 2.5");
             EXPECT_EQ(z, before);
         }},
        {"outflow and lowering correction lots give nothing: the whole quantity is missing",
         make_stock({{"100001", {{3, 1.0, "2024-01-01", "izlaz"}, {-2, 1.0, "2024-01-02", "izmena"}}, 0.0}}),
         [](Json& z, Caller& c) {
             const Json before = z;
             auto drawn = c.draw("100001", 4);
             ASSERT_FALSE(drawn);
             // Nothing is left to draw in either lot, so all 4 are missing. The lots by themselves
             // add up to -3 - 2 = -5 against an entry of 0, which is why this case runs without
             // the stock-truth check.
             EXPECT_EQ(drawn.error().text(), "Nedovoljno zaliha. Nedostaje 4.0");
             EXPECT_EQ(z, before);
         },
         false},
        {"a draw of 0 succeeds with nothing taken and no lot recorded",
         make_stock({{"100001", {{3, 1.0, "2024-01-01"}}}}),
         [](Json& z, Caller& c) {
             auto drawn = c.draw("100001", 0);
             ASSERT_TRUE(drawn);
             EXPECT_TRUE(drawn->parts.empty());
             EXPECT_DOUBLE_EQ(drawn->total_cost, 0.0);
             // An outflow lot of quantity 0 would make this 2.
             EXPECT_EQ(lots(z, "100001").size(), 1U);
         }},
        {"a draw for a code without lots is refused and changes nothing",
         make_stock({{"100001", {}, 5.0}}),
         [](Json& z, Caller& c) {
             const Json before = z;
             auto drawn = c.draw("100001", 2);
             ASSERT_FALSE(drawn);
             // The entry does hold 5, but consuming never opens a lot from the entry's quantity;
             // issuing and adding do, as the opening-lot cases show.
             EXPECT_EQ(drawn.error().key, "nema_fifo_serija_za_ovaj_proizvod");
             EXPECT_EQ(z, before);
         }},
        {"a consuming draw records one outflow lot at cost / quantity, dated today, with the note",
         make_stock({{"100001", {{4, 5.0, "2024-01-01"}, {6, 10.0, "2024-02-01"}}}}),
         [](Json& z, Caller& c) {
             auto drawn = c.draw("100001", 6, "OTP-0001");
             ASSERT_TRUE(drawn);
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(4.0, 5.0), Part(2.0, 10.0)));
             // 4 at 5.00 plus 2 at 10.00 makes 20 + 20 = 40.
             EXPECT_DOUBLE_EQ(drawn->total_cost, 40.0);
             const Json& l = lots(z, "100001");
             ASSERT_EQ(l.size(), 3U);
             EXPECT_EQ(l[2][std::string(f::TIP_TRANSAKCIJE)], "izlaz");
             EXPECT_DOUBLE_EQ(qty(l[2]), 6.0);
             // One lot stands for both parts, so its price is the blend 40 / 6, about 6.67, which
             // neither source lot has.
             EXPECT_NEAR(qty(l[2], f::CENA_PO_JEDINICI), 40.0 / 6.0, 1e-12);
             EXPECT_EQ(l[2][std::string(f::DATUM)], danasnji_datum());
             EXPECT_EQ(l[2][std::string(f::NAPOMENA)], "OTP-0001");
             // The new lot has quantity 6 but nothing to draw; a remainder here would let a later
             // draw take the same goods again.
             EXPECT_DOUBLE_EQ(qty(l[2], f::PREOSTALA_KOLICINA), 0.0);
         }},
        {"receive 10, draw 4, issue 3: 3 on hand, and a draw of 6 fails with 3.0 missing",
         make_stock({{"100001", {}, 0.0, 2.0}}),
         [](Json& z, Caller& c) {
             c.receive("100001", 10, 2.0, "2024-05-01");
             ASSERT_TRUE(c.draw("100001", 4));
             ASSERT_TRUE(c.issue("100001", 3));
             // 10 - 4 - 3 = 3, which mixes both ways of drawing: they must reduce the same
             // remainders, or the second would count goods the first had taken.
             EXPECT_DOUBLE_EQ(qty(z["100001"]), 3.0);
             const Json before = z;
             auto drawn = c.draw("100001", 6);
             ASSERT_FALSE(drawn);
             EXPECT_EQ(drawn.error().text(), "Nedovoljno zaliha. Nedostaje 3.0");
             EXPECT_EQ(z, before);
         }},
        {"an issue draws oldest first and records one outflow lot at the entry's price",
         make_stock({{"100001", {{5, 4.0, "2024-02-01"}, {3, 2.0, "2024-01-01"}}, std::nullopt, 9.0}}),
         [](Json& z, Caller& c) {
             auto drawn = c.issue("100001", 4, "2024-03-01");
             ASSERT_TRUE(drawn);
             // The January lot is second in the list but goes first, so the order comes from the
             // dates and not from the stored positions.
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(3.0, 2.0), Part(1.0, 4.0)));
             const Json& l = lots(z, "100001");
             ASSERT_EQ(l.size(), 3U);
             EXPECT_EQ(l[2][std::string(f::TIP_TRANSAKCIJE)], "izlaz");
             // The parts cost 3 x 2.00 + 1 x 4.00 = 10, or 2.50 each; the lot still shows 9.00,
             // the price of the entry.
             EXPECT_DOUBLE_EQ(qty(l[2], f::CENA_PO_JEDINICI), 9.0);
             EXPECT_EQ(l[2][std::string(f::DATUM)], "2024-03-01");
         }},
        {"an entry without lots opens with its quantity at its price, undated, before its first lot",
         make_stock({{"100001", {}, 7.0, 3.0}}),
         [](Json& z, Caller& c) {
             c.receive("100001", 5, 4.0, "2024-05-01");
             EXPECT_DOUBLE_EQ(qty(z["100001"]), 12.0);
             const Json& l = lots(z, "100001");
             ASSERT_EQ(l.size(), 2U);
             // With no date the opening lot ranks before any dated one, so stock that was there
             // before the first receipt leaves first.
             EXPECT_EQ(l[0][std::string(f::DATUM)], "");
             EXPECT_DOUBLE_EQ(qty(l[0]), 7.0);
             EXPECT_DOUBLE_EQ(qty(l[0], f::CENA_PO_JEDINICI), 3.0);
             auto drawn = c.draw("100001", 8);
             ASSERT_TRUE(drawn);
             // All 7 opening pieces at 3.00 go before 1 of the new ones at 4.00.
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(7.0, 3.0), Part(1.0, 4.0)));
         }},
        {"an issue from an entry without lots draws its opening lot",
         make_stock({{"100001", {}, 6.0, 2.5}}),
         [](Json& z, Caller& c) {
             auto drawn = c.issue("100001", 4);
             ASSERT_TRUE(drawn);
             // The opening lot takes all 6 at 2.50 before the issue draws 4 from it, which leaves
             // 2.
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(4.0, 2.5)));
             EXPECT_DOUBLE_EQ(qty(z["100001"]), 2.0);
         }},
        {"a lowering correction draws the remaining quantities; a raising one can be drawn",
         make_stock({{"100001", {{10, 5.0, "2024-01-01"}}}}),
         [](Json& z, Caller& c) {
             c.correct("100001", -4, 5.0, "2024-02-01");
             // The correction is a lot of its own and also takes its 4 out of the oldest lot: 10 -
             // 4 = 6.
             EXPECT_DOUBLE_EQ(qty(lots(z, "100001")[0], f::PREOSTALA_KOLICINA), 6.0);
             c.correct("100001", 3, 6.0, "2024-03-01");
             // Index 2 because the list now holds the inflow, the lowering and the raising
             // correction, in the order they were made.
             EXPECT_DOUBLE_EQ(qty(lots(z, "100001")[2], f::PREOSTALA_KOLICINA), 3.0);
             auto drawn = c.draw("100001", 9);
             ASSERT_TRUE(drawn);
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(6.0, 5.0), Part(3.0, 6.0)));
         }},
        {"corrections of opposite sign on one day and price stay apart",
         make_stock({{"100001", {{10, 5.0, "2024-01-01"}}}}),
         [](Json& z, Caller& c) {
             c.correct("100001", 2, 5.0);
             c.correct("100001", -1, 5.0);
             // Merging +2 and -1 into one lot of 1 would lose the split between what can be drawn
             // and what was taken away.
             EXPECT_EQ(lots(z, "100001").size(), 3U);
             // The same sign, day and price as the +2 lot, so it joins that one even though the -1
             // lot was added in between.
             c.correct("100001", 1, 5.0);
             EXPECT_EQ(lots(z, "100001").size(), 3U);
         }},
        {"serije is read before fifo_series, which stays as it was",
         [] {
             Json z = make_stock({{"100001", {{2, 1.0, "2024-01-01"}}}});
             // The second list has an earlier date and another price, so if it were read, the draw
             // would show 7.00 in its parts.
             z["100001"]["fifo_series"] = Json::array({test::make_lot({9, 7.0, "2023-01-01"}, 1, "100001")});
             return z;
         }(),
         [](Json& z, Caller& c) {
             const Json older = z["100001"]["fifo_series"];
             auto drawn = c.draw("100001", 2);
             ASSERT_TRUE(drawn);
             EXPECT_THAT(drawn->parts, ::testing::ElementsAre(Part(2.0, 1.0)));
             EXPECT_EQ(z["100001"]["fifo_series"], older);
         }},
        {"an entry with only fifo_series is read from it and written to serije",
         [] {
             Json z = make_stock({{"100001", {}, 4.0}});
             z["100001"]["fifo_series"] = Json::array({test::make_lot({4, 7.0, "2023-01-01"}, 1, "100001")});
             return z;
         }(),
         [](Json& z, Caller& c) {
             ASSERT_TRUE(c.draw("100001", 1));
             // The inflow taken over from fifo_series plus the new outflow lot, both now under
             // serije.
             EXPECT_EQ(lots(z, "100001").size(), 2U);
             EXPECT_DOUBLE_EQ(qty(lots(z, "100001")[0], f::PREOSTALA_KOLICINA), 3.0);
         }},
        {"a lot for a code that is not in the map leaves the map unchanged",
         make_stock({{"100001", {{2, 1.0, "2024-01-01"}}}}),
         [](Json& z, Caller&) {
             const Json before = z;
             AdvancedFIFO fifo(z);
             // Calls the engine directly to look at it afterwards: the lot exists in the engine,
             // as the report below shows, but a code the map does not know is not written back.
             fifo.add_fifo_series_by_code("999999", "x", 5, 1.0, "2024-01-01");
             EXPECT_EQ(z, before);
             EXPECT_TRUE(fifo.get_fifo_report_by_code("999999").has_value());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The table is const and the movements write, so each case works on its own copy.
        Json zalihe = c.start;
        Caller caller(zalihe, c.one_stock_truth);
        c.act_and_check(zalihe, caller);
    }
}

TEST(AdvancedFifo, ReportAveragesWhatRemains) {
    // The expected cost covers inflows and corrections and is not reduced by draws, while the
    // average price looks at the remaining lots; the three numbers therefore need not satisfy cost
    // = quantity x price.
    struct Row {
        const char* behaviour;
        std::function<void(Caller&)> act;
        double ukupna_kolicina, ukupan_trosak, prosecna_cena;
    };
    const Row rows[] = {
        {"inflow 10 at 5.00, 5 drawn", [](Caller& c) { ASSERT_TRUE(c.draw("100001", 5)); }, 5.0, 50.0, 5.0},
        {"then lowered by a correction of 5 at 5.00: nothing remains, the inflow average",
         [](Caller& c) {
             ASSERT_TRUE(c.draw("100001", 5));
             // The correction enters with a negative cost: 50 - 5 x 5.00 = 25. With nothing
             // remaining there is no quantity to divide by, so the average falls back to that of
             // the inflows, 5.00.
             c.correct("100001", -5, 5.0);
         },
         0.0, 25.0, 5.0},
        {"a dearer later inflow is what remains after the cheaper one is drawn",
         [](Caller& c) {
             c.receive("100001", 10, 7.0, "2024-06-01");
             // Takes all 10 at 5.00 and 2 at 7.00, leaving 8 at 7.00. The cost stays 50 + 70 =
             // 120, and averaging over all inflows would give 120 / 20 = 6.00 instead of 7.00.
             ASSERT_TRUE(c.draw("100001", 12));
         },
         8.0, 120.0, 7.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.behaviour);
        Json z = make_stock({{"100001", {{10, 5.0, "2024-05-01"}}}});
        Caller caller(z);
        row.act(caller);
        AdvancedFIFO fifo(z);
        const auto report = fifo.get_fifo_report_by_code("100001");
        ASSERT_TRUE(report);
        EXPECT_NEAR(qty(*report, f::UKUPNA_KOLICINA), row.ukupna_kolicina, 1e-9);
        EXPECT_NEAR(qty(*report, f::UKUPAN_TROSAK), row.ukupan_trosak, 1e-9);
        EXPECT_NEAR(qty(*report, f::PROSECNA_CENA), row.prosecna_cena, 1e-9);
    }
    Json empty = make_stock({{"100001", {}}});
    EXPECT_FALSE(AdvancedFIFO(empty).get_fifo_report_by_code("100001")) << "no lots, no report";
}

TEST(AdvancedFifo, ReportListsLotsByDateWithPositionsAsIds) {
    std::vector<LotSpec> lot_list;
    // Quantities run from 1 to 11 so each row can be recognised. Going past nine matters: sorted
    // as text, "10" and "11" would come before "2".
    for (int i = 0; i < 11; ++i) lot_list.push_back({static_cast<double>(i + 1), 1.0, "2024-05-01"});
    lot_list.push_back({1, 1.0, "2024-01-01", "izlaz"});
    Json z = make_stock({{"100001", lot_list}});
    // Overwrites the stored ids, so the ids in the report can only come from list positions.
    for (auto& lot : z["100001"][std::string(f::SERIJE)]) lot[std::string(f::ID)] = "x";
    const auto report = AdvancedFIFO(z).get_fifo_report_by_code("100001");
    ASSERT_TRUE(report);
    const Json& rows = (*report)[std::string(f::TRANSAKCIJE)];
    ASSERT_EQ(rows.size(), 12U);
    // The outflow was added last, at position 12, and keeps that number although its date moves it
    // to the top.
    EXPECT_EQ(rows[0][std::string(f::ID)], "12") << "the earliest date first";
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(rows[i + 1][std::string(f::ID)], std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(qty(rows[i + 1]), i + 1.0) << "one date keeps list order";
    }
    EXPECT_EQ((*report)[std::string(f::BROJ_ULAZA)], 11);
    EXPECT_EQ((*report)[std::string(f::BROJ_IZLAZA)], 1);
    EXPECT_EQ((*report)[std::string(f::BROJ_TRANSAKCIJA)], 12);
    // Its quantity of 1 at 1.00 would otherwise show a cost of 1.
    EXPECT_DOUBLE_EQ(qty(rows[0], f::UKUPAN_TROSAK), 0.0) << "an outflow carries no cost";
}

TEST(AdvancedFifo, DatesInTheirSixFormsAndCleanedText) {
    struct Row {
        const char* a;
        const char* b;
        int order;  // -1: a before b, 0: same moment, 1: a after b
    };
    // A date without a time ranks before 08:30 of the same day, a stray letter after the date is
    // ignored, and single-digit months and days are accepted. Text before the date, or a day that
    // does not exist such as 30 February, gives the same key as an empty date, which lies below
    // 1900-01-01.
    const Row rows[] = {
        {"2024-05-01", "01.05.2024", 0},
        {"2024/05/01", "01/05/2024", 0},
        {"2024-05-01 00:00:00", "01.05.2024 00:00:00", 0},
        {"2024-05-01", "2024-05-01 08:30:00", -1},
        {"31.01.2024", "2024-02-01", -1},
        {"2024-5-1", "2024-05-01", 0},
        {"2024-05-01г", "2024-05-01", 0},
        {"datum: 2024-05-01", "", 0},
        {"", "1900-01-01", -1},
        {"n/a", "1900-01-01", -1},
        {"2024-02-30", "", 0},
        {"2024-12-01", "2025-01-01", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        const long long a = lot_date_key(r.a), b = lot_date_key(r.b);
        // Reduces the two keys to -1, 0 or 1 by comparing them, since subtracting could overflow
        // and would give a distance instead of a sign.
        EXPECT_EQ((a > b) - (a < b), r.order);
    }
}

TEST(AdvancedFifo, LotsAreReadWithDefaultsAndWrittenInStoredOrderRenumbered) {
    // The lots of 100001 cover an old price key, a missing type, a number stored as text, both
    // price keys at once, an element that is no object and a quantity that is no number.
    Json z = Json::parse(R"({
      "istorija": [{"x": 1}],
      "100001": {"kolicina": 9, "cena": 1.0, "serije": [
        {"id": "7", "kolicina": 4, "cena": 2.5, "datum": "2024-01-01", "extra": true},
        {"id": "9", "kolicina": 3, "datum": "2024-01-02", "tip_transakcije": "izlaz"},
        {"kolicina": "8", "cena_po_jedinici": 1.5, "cena": 99, "preostala_kolicina": 8},
        "not a lot",
        {"kolicina": "abc"}
      ]},
      "100002": "not an entry",
      "100003": {"kolicina": 1, "serije": [{"id": "1", "kolicina": 1, "cena_po_jedinici": 1.0}]}
    })");
    const Json untouched = z["100003"];
    ::testing::internal::CaptureStdout();
    AdvancedFIFO fifo(z);
    ::testing::internal::GetCapturedStdout();
    // Everything about reading is checked before the add below, which changes the lots the engine
    // holds for this code.
    const auto& read = fifo.fifo_series().at("100001");
    ASSERT_EQ(read.size(), 3U) << "the lot that is no record and the unreadable one are skipped";
    EXPECT_DOUBLE_EQ(read[0].cena, 2.5) << "price from cena when cena_po_jedinici is missing";
    EXPECT_EQ(read[0].tip_transakcije, "ulaz");
    EXPECT_DOUBLE_EQ(read[0].preostala_kolicina, 4.0) << "an inflow keeps its quantity to draw";
    EXPECT_DOUBLE_EQ(read[1].preostala_kolicina, 0.0) << "an outflow has none";
    // cena_po_jedinici wins over the 99 stored under cena.
    EXPECT_DOUBLE_EQ(read[2].cena, 1.5);
    EXPECT_FALSE(fifo.fifo_series().count("100002"));

    fifo.add_fifo_series_by_code("100001", "", 1, 3.0, "2024-03-01", "ulaz", "nova");
    const Json& lots_after = z["100001"][std::string(f::SERIJE)];
    // Three lots read plus the new one: the two skipped elements are gone from the stored list
    // once the code is written back.
    ASSERT_EQ(lots_after.size(), 4U);
    std::vector<std::string> keys;
    for (const auto& [k, v] : lots_after[0].items()) keys.push_back(k);
    // The "extra" key of the first lot is dropped too, because a lot is rebuilt from its known
    // fields. The Json type keeps insertion order, so this checks the written order itself.
    EXPECT_THAT(keys, ::testing::ElementsAre("id", "kolicina", "cena_po_jedinici", "datum", "tip_transakcije",
                                             "napomena", "sifra_proizvoda", "preostala_kolicina"));
    // Ids "7", "9" and the missing one become "1", "2" and "3" by position, and the new lot gets
    // "4".
    for (std::size_t i = 0; i < lots_after.size(); ++i) EXPECT_EQ(lots_after[i]["id"], std::to_string(i + 1));
    EXPECT_EQ(lots_after[0]["sifra_proizvoda"], "100001");
    EXPECT_EQ(z["istorija"], Json::parse(R"([{"x": 1}])")) << "the top-level list is not an entry";
    EXPECT_EQ(z["100002"], "not an entry");
    EXPECT_EQ(z["100003"]["serije"][0]["preostala_kolicina"], 1.0) << "every code the engine holds is written";
    // The add was for 100001 only, yet the lot of 100003 gains its missing fields, so one movement
    // can alter entries it has nothing to do with.
    EXPECT_NE(z["100003"], untouched);
}

TEST(AdvancedFifo, AMapStoredBeforeTheOneStockRuleIsReadAsItStands) {
    // The lot came in with 10 and has 4 left, but no outflow explains the other 6. Caller is not
    // used here, as its check would fail on this map.
    Json z = make_stock({{"100001", {{10, 5.0, "2024-01-01", "ulaz", 4.0}}, 10.0}});
    const Json before = z;
    AdvancedFIFO fifo(z);
    const auto report = fifo.get_fifo_report_by_code("100001");
    ASSERT_TRUE(report);
    // The report counts movements, so it says 10 where a draw can reach only 4.
    EXPECT_DOUBLE_EQ(qty(*report, f::UKUPNA_KOLICINA), 10.0);
    EXPECT_EQ(z, before) << "neither building the engine nor reporting rewrites the map";
    auto drawn = fifo.consume_fifo_series_by_code("100001", 5);
    ASSERT_FALSE(drawn) << "only what remains can be drawn";
    // 5 - 4 = 1.0 missing.
    EXPECT_EQ(drawn.error().text(), "Nedovoljno zaliha. Nedostaje 1.0");
}

TEST(AdvancedFifo, NoMapOrAListGivesAnEngineWithoutLots) {
    ::testing::internal::CaptureStdout();
    // The engine can also be built from a null pointer; it then holds no lots, and the draw
    // further down is refused like any other shortage of lots.
    AdvancedFIFO none(nullptr);
    Json list = Json::array({1, 2});
    AdvancedFIFO over_list(list);
    Json text = "x";
    AdvancedFIFO over_text(text);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(none.fifo_series().empty());
    EXPECT_TRUE(over_list.fifo_series().empty());
    EXPECT_TRUE(over_text.fifo_series().empty());
    EXPECT_FALSE(none.consume_fifo_series_by_code("100001", 1));
    EXPECT_THAT(out, ::testing::HasSubstr("[WARNING]"));
}

TEST(AdvancedFifoShortage, TheMissingQuantityReadsTheSameInEveryLanguage) {
    const QByteArray source = qgetenv("VELMORA_SOURCE_DIR");
    // The tables are read from the source tree, so the environment variable must name its root or
    // the test stops here.
    ASSERT_FALSE(source.isEmpty());
    for (const char* language : {"english", "srpski", "de_de", "es_es", "zh_cn"}) {
        QFile file(QString::fromLocal8Bit(source) + "/src/i18n/tables/" + language + "/stock.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language;
        const Json table = Json::parse(file.readAll().toStdString());
        // The lookup holds a reference to this iteration's table, so it must not stay installed
        // after the loop body ends.
        core::install_text_lookup([&](std::string_view key, std::string_view fallback) {
            const auto it = table.find(key);
            // A key absent from the table yields the caller's fallback text.
            return it != table.end() ? it->get<std::string>() : std::string(fallback);
        });
        Json z = make_stock({EntrySpec("100001", {LotSpec(3, 1.0, "2024-01-01"), LotSpec(2, 1.0, "2024-02-01")})});
        const auto drawn = AdvancedFIFO(z).consume_fifo_series_by_code("100001", 7.5);
        // Removed before the ASSERT, which returns from the test on failure and would otherwise
        // leave a lookup behind that refers to a destroyed table.
        core::install_text_lookup({});
        ASSERT_FALSE(drawn) << language;
        // 7.5 - (3 + 2) = 2.5, written with a decimal point for each language, German and Spanish
        // included.
        EXPECT_EQ(drawn.error().text(), "Nedovoljno zaliha. Nedostaje 2.5") << language;
    }
}

}  // namespace
}  // namespace vlx::stock
