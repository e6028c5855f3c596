// The work-order reports over data: the summary counts by status, efficiency
// by priority, productivity by product counting what a completed order
// really made, which report a button press leaves on, and the PDF list read
// back with pdftotext.
#include "production/work_order_reports.h"

#include <cstdio>
#include <string>

#include <QFile>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pdf_text.h"
#include "support/workdir.h"

namespace vlx::production {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds an order from loosely typed parts: the quantity is Json so that a test can pass text or
// null, and a null priority leaves the key out altogether, while a null quantity is stored as
// null.
Json order(std::string number, std::string product, Json qty, std::string status, Json priority = "High") {
    Json o{{"wo_number", std::move(number)}, {"product", std::move(product)}, {"production_qty", std::move(qty)},
           {"status", std::move(status)},    {"start_date", "2024-05-01"},    {"due_date", "2024-05-08"}};
    if (!priority.is_null()) o["priority"] = std::move(priority);
    return o;
}

TEST(WorkOrderReports, SummaryCountsEachStatusAndSumsThePlannedQuantity) {
    // The statuses are chosen so that one, On Hold, has no line of its own: it counts in the total
    // of 5 while the four status lines add up to 4.
    const Json orders = Json::array({order("WO-000001", "Box A", 10, "Planned"),
                                     order("WO-000002", "Box A", 2.5, "In Progress"),
                                     order("WO-000003", "Box B", 30, "Completed"),
                                     order("WO-000004", "Box B", "7", "Cancelled"),
                                     order("WO-000005", "Box B", Json(), "On Hold")});
    // The quantity is 10 + 2.5 + 30 + 7 = 49.50: the text "7" is read as a number, the null adds
    // nothing, and the cancelled order is still counted.
    EXPECT_EQ(summary_report(orders, "01.05.2024 10:00"),
              "[DATA] Work Orders Report\n"
              "\n"
              "[CHART] Statistics:\n"
              "• Total work orders: 5\n"
              "• Planned: 1\n"
              "• In progress: 1\n"
              "• Completed: 1\n"
              "• Cancelled: 1\n"
              "\n"
              "📦 Production:\n"
              "• Total quantity: 49.50 pcs\n"
              "\n"
              "📅 Period: 01.05.2024 10:00");
}

TEST(WorkOrderReports, EfficiencyIsTheShareOfCompletedOrdersOverallAndByPriority) {
    // Srednji stays a group of its own beside Medium, since priorities are grouped by their stored
    // text, and the order without a priority falls under Unknown.
    const Json orders = Json::array({order("WO-000001", "Box A", 10, "Completed", "High"),
                                     order("WO-000002", "Box A", 10, "Planned", "High"),
                                     order("WO-000003", "Box A", 10, "Completed", "Medium"),
                                     order("WO-000004", "Box A", 10, "Planned", "Srednji"),
                                     order("WO-000005", "Box A", 10, "Planned", Json())});
    // Two of the five orders are completed, hence 40.0%; each priority line divides by the orders
    // of that priority alone, so High is 1 of 2.
    EXPECT_EQ(efficiency_report(orders, "01.05.2024 10:00"),
              "[FAST] Efficiency Analysis\n"
              "\n"
              "[DATA] Overall efficiency: 40.0%\n"
              "\n"
              "[CHART] Efficiency by priority:\n"
              "• High: 50.0% (1/2)\n"
              "• Medium: 100.0% (1/1)\n"
              "• Srednji: 0.0% (0/1)\n"
              "• Unknown: 0.0% (0/1)\n"
              "\n"
              "📅 Period: 01.05.2024 10:00");
}

TEST(WorkOrderReports, ProductivityCountsWhatCompletedOrdersReallyMade) {
    // The name is printed when a case fails; the other texts are pieces of the report, each ending
    // in its line break so that they can be joined and matched as one run.
    struct Case {
        const char* name;
        Json orders;
        std::string overall, totals, product_line;
    };
    const Case cases[] = {
            {"a completed order without a record of what it made counts its plan",
             Json::array({order("WO-000001", "Box A", 10, "Completed"), order("WO-000002", "Box A", 30, "Planned")}),
             "[DATA] Overall productivity: 25.0%\n", "• Total quantity: 40.00 pcs\n• Completed quantity: 10.00 pcs\n",
             "• Box A: 25.0% (10.00/40.00 kom)\n"},
            {"a smaller run counts the quantity made, the plan stays the total",
             Json::array({[] {
                 // The plan of 10 stays the divisor and the recorded 3 becomes the dividend: 3 /
                 // 10 = 30.0%.
                 Json o = order("WO-000001", "Box A", 10, "Completed");
                 o["completed_qty"] = 3;
                 return o;
             }()}),
             "[DATA] Overall productivity: 30.0%\n", "• Total quantity: 10.00 pcs\n• Completed quantity: 3.00 pcs\n",
             "• Box A: 30.0% (3.00/10.00 kom)\n"},
            {"orders not completed make nothing, whatever they carry",
             Json::array({[] {
                 // The status is decisive: 4 is recorded as made, but the order is still in
                 // progress and so counts 0 of 10.
                 Json o = order("WO-000001", "Box A", 10, "In Progress");
                 o["completed_qty"] = 4;
                 return o;
             }()}),
             "[DATA] Overall productivity: 0.0%\n", "• Total quantity: 10.00 pcs\n• Completed quantity: 0.00 pcs\n",
             "• Box A: 0.0% (0.00/10.00 kom)\n"},
    };
    for (const auto& c : cases) {
        const std::string text = productivity_report(c.orders, "01.05.2024 10:00");
        // Matching both parts as one text also proves that the totals follow the overall line with
        // nothing in between.
        EXPECT_THAT(text, HasSubstr(c.overall + c.totals)) << c.name;
        // The product line is held between the heading and the period line, so an extra product in
        // the list would fail the match.
        EXPECT_THAT(text, HasSubstr("📦 Productivity by product:\n" + c.product_line + "\n📅 Period: 01.05.2024 10:00"))
                << c.name;
    }
}

TEST(WorkOrderReports, ProductivityListsProductsInFirstOrderAndSkipsThoseWithoutQuantity) {
    // Box B comes first with quantity 0 and again with 4. It keeps its first place, and its sum of
    // 4 is what earns it a line, although one of its orders has no quantity.
    const Json orders = Json::array({order("WO-000001", "Box B", 0, "Completed"),
                                     order("WO-000002", "Box A", 4, "Completed"),
                                     order("WO-000003", "Box B", 4, "Planned"), [] {
                                         // The helper always writes a product, so the key is taken
                                         // out afterwards to get an order that has none; it is
                                         // listed as Unknown.
                                         Json o = order("WO-000004", "", 2, "Planned");
                                         o.erase("product");
                                         return o;
                                     }()});
    const std::string text = productivity_report(orders, "t");
    // The colon at the start ties the list to the end of its heading, so Box B is proved to be the
    // first line, ahead of Box A despite the alphabet.
    EXPECT_THAT(text, HasSubstr(":\n• Box B: 0.0% (0.00/4.00 kom)\n• Box A: 100.0% (4.00/4.00 kom)\n"
                                "• Unknown: 0.0% (0.00/2.00 kom)\n"));
    EXPECT_EQ(productivity_report(Json::array({order("WO-1", "Box A", 0, "Planned")}), "t").find("• Box A"),
              std::string::npos)
            << "a product without planned quantity has no line";
    EXPECT_THAT(productivity_report(Json::array({order("WO-1", "Box A", 0, "Planned")}), "t"),
                HasSubstr("Overall productivity: 0.0%"))
            << "nothing planned reads 0, not a division by zero";
}

TEST(WorkOrderReports, APressTurnsItsReportOnReplacingAnyOtherOrOffWhenItWasOn) {
    using R = WorkOrderReport;
    struct Case {
        R current, pressed, after;
    };
    // The cases cover turning a report on from none, replacing one by another in both directions,
    // and turning one off by pressing it again.
    for (const Case& c : {Case{R::none, R::summary, R::summary}, Case{R::summary, R::efficiency, R::efficiency},
                          Case{R::efficiency, R::efficiency, R::none}, Case{R::productivity, R::summary, R::summary}})
        EXPECT_EQ(toggle_report(c.current, c.pressed), c.after);
}

// These tests write real PDF files; the paths come from workdir_ of the base fixture.
class WorkOrdersPdf : public test::WorkdirTest {};

TEST_F(WorkOrdersPdf, ListsEveryOrderInATableUnderTheCompanyHeading) {
    // The rows differ on purpose: a long name with non-ASCII letters, a number made of digits only
    // with a fractional quantity, and an order that has nothing but its number and must still get
    // its row.
    const Json orders = Json::array(
            {order("WO-000001", "Kutija s poklopcem, velika, bela, sa ručkom i prozorom", 10, "Completed"),
             order("2024", "Box B", 2.5, "Planned", "Medium"), Json{{"wo_number", "WO-000003"}}});
    const Json company{{"naziv", "Kestrin d.o.o."}, {"adresa", "Glavna 1"}, {"pib", "123456789"}};
    const auto written = export_work_orders_pdf(orders, company, workdir_->file("nalozi"), "01.05.2024 10:00");
    // The path is read from the result further down, so the test has to stop here when the export
    // failed.
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, workdir_->file("nalozi.pdf")) << "the extension is added";

    const auto pdf = test::read_pdf_text(QString::fromStdString(*written));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::string text = pdf.all();
    EXPECT_THAT(text, HasSubstr("Kestrin d.o.o. | Velmora"));
    EXPECT_THAT(text, HasSubstr("Address: Glavna 1 | Tax ID: 123456789"));
    EXPECT_THAT(text, HasSubstr("Work Orders Report"));
    EXPECT_THAT(text, HasSubstr("Report date: 01.05.2024 10:00"));
    // The columns come back padded with a varying number of spaces, which is why the patterns
    // allow one or more between the cells.
    EXPECT_THAT(text, ::testing::ContainsRegex("Order Number +Product +Quantity +Start Date +Due Date +Priority +Status"));
    // Columns follow their content: the long name stands whole on its row.
    EXPECT_THAT(text, ::testing::ContainsRegex(
                              "WO-000001 +Kutija s poklopcem, velika, bela, sa ručkom i prozorom +10 +2024-05-01 "
                              "+2024-05-08 +High +Completed"));
    // Quantities are printed as short as they go: 2.5 here and 10 above, not the two decimals of
    // the summary report.
    EXPECT_THAT(text, ::testing::ContainsRegex("2024 +Box B +2.5 +2024-05-01 +2024-05-08 +Medium +Planned"));
    EXPECT_THAT(text, HasSubstr("WO-000003"));
}

// Thousands of orders: each once, in order, under the heading row on every
// page, every page between the first and the last full.
TEST_F(WorkOrdersPdf, ALongListKeepsItsLayoutOnEveryPage) {
    // Enough orders to fill at least ten pages, so that there are middle pages whose row counts
    // can be compared.
    constexpr int ORDERS = 1500;
    Json orders = Json::array();
    for (int i = 0; i < ORDERS; ++i) {
        char number[16];
        // Padding to six digits makes each number fit the pattern used to read them back, which
        // asks for exactly six.
        std::snprintf(number, sizeof number, "WO-%06d", i);
        orders.push_back(order(number, "Kutija", 10, i % 2 ? "Completed" : "Planned"));
    }
    const auto written = export_work_orders_pdf(orders, Json::object(), workdir_->file("svi.pdf"), "01.05.2024 10:00");
    ASSERT_TRUE(written) << written.error().text();
    const auto pdf = test::read_pdf_text(QString::fromStdString(*written));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    // Collects the digits of the order numbers page by page, so one result serves both the check
    // of the sequence and the check of the rows per page.
    const auto numbers = test::numbers_per_page(pdf, "WO-(\\d{6})");
    EXPECT_TRUE(test::each_once_in_order(numbers, ORDERS));
    // Stops the test before numbers[1] is used below as the measure of a full page.
    ASSERT_GE(pdf.pages.size(), 10u);
    for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
        EXPECT_THAT(pdf.pages[p], ::testing::ContainsRegex("Order Number +Product +Quantity")) << "page " << p + 1;
        // The first and the last page are left out, as they may hold fewer rows; each page between
        // them must hold as many as the second.
        if (p > 0 && p + 1 < pdf.pages.size()) {
            EXPECT_EQ(numbers[p].size(), numbers[1].size()) << "page " << p + 1 << " is full";
        }
    }
}

TEST_F(WorkOrdersPdf, ACompanyWithoutNameIsPrintedAsTheProgramAndAnUnwritablePathIsRefused) {
    const Json orders = Json::array({order("WO-000001", "Box A", 1, "Planned")});
    const auto written = export_work_orders_pdf(orders, Json::object(), workdir_->file("a.pdf"), "t");
    ASSERT_TRUE(written);
    const auto pdf = test::read_pdf_text(QString::fromStdString(*written));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    // With no company name the program's name takes its place, so it stands on both sides of the
    // bar.
    EXPECT_THAT(pdf.all(), HasSubstr("Velmora | Velmora"));

    // The folders of this path do not exist, and the export does not create them.
    const auto refused = export_work_orders_pdf(orders, Json::object(), workdir_->file("missing/dir/a.pdf"), "t");
    ASSERT_FALSE(refused);
    // The error is compared by its key, which does not depend on the language the message is shown
    // in.
    EXPECT_EQ(refused.error().key, "pdf_nije_sacuvan");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(workdir_->file("missing/dir/a.pdf"))));
}

}  // namespace
}  // namespace vlx::production
