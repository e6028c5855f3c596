// The report layer at length: a long table laid out page by page with its
// heading on every page and the flow going on after it, read back with
// pdftotext; a target that cannot be written refused with its reason; a
// report stopped through its progress leaving no file and an old one as it
// was.
#include "core/pdf_report.h"

#include <regex>
#include <set>

#include <QDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pdf_text.h"
#include "support/workdir.h"

namespace vlx::core::report {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class PdfReportLengthTest : public test::WorkdirTest {
protected:
    // A title, a table of `rows` numbered body rows under one heading row,
    // and a closing paragraph.
    static void fill(Report& doc, int rows) {
        doc.paragraph({Span("Long table", true)}, TextStyle{16.0, true, Qt::black, Align::center});
        doc.space(10.0);
        Table t;
        t.widths_mm = {40, 60, 40};
        t.heading_rows = 1;
        t.separate_borders = true;
        t.alternate_fill = QColor(0xF5, 0xF5, 0xDC);
        t.rows.push_back(Row{{"Number", "Text", "Amount"}, QColor(0x80, 0x80, 0x80), std::nullopt, std::nullopt});
        for (int i = 0; i < rows; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "N%06d", i);
            t.rows.push_back(Row{{number, "Knjiženje", std::to_string(i) + ".0"}, std::nullopt, std::nullopt,
                                 std::nullopt});
        }
        doc.table(std::move(t));
        doc.space(5.0);
        doc.paragraph({Span("End of report")});
    }

    // The files in the working folder, by name.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const QString& name : QDir(workdir_->path()).entryList(QDir::Files | QDir::Hidden))
            out.insert(name.toStdString());
        return out;
    }
};

TEST_F(PdfReportLengthTest, LongTableRunsPageByPageWithItsHeadingOnEveryPage) {
    constexpr int ROWS = 2500;
    Report doc;
    fill(doc, ROWS);
    std::vector<std::pair<std::size_t, std::size_t>> told;
    const std::string file = workdir_->file("long.pdf");
    ASSERT_TRUE(doc.write(file, [&](std::size_t done, std::size_t total) {
        told.emplace_back(done, total);
        return true;
    }));

    const auto pdf = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::regex number("N(\\d{6})");
    std::vector<int> seen;
    std::vector<int> per_page;
    for (const std::string& page : pdf.pages) {
        EXPECT_THAT(page, HasSubstr("Number")) << "the heading row on page " << per_page.size() + 1;
        int on_page = 0;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), number); it != std::sregex_iterator(); ++it) {
            seen.push_back(std::stoi((*it)[1]));
            ++on_page;
        }
        per_page.push_back(on_page);
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(ROWS)) << "every row once";
    for (int i = 0; i < ROWS; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i) << "in order";

    // Every page between the first (under the title) and the last is full,
    // so the table takes as many pages as its rows need and no more.
    ASSERT_GE(per_page.size(), 4u);
    const int full = per_page[1];
    EXPECT_GT(full, per_page[0]);
    for (std::size_t p = 1; p + 1 < per_page.size(); ++p) EXPECT_EQ(per_page[p], full) << "page " << p + 1;
    EXPECT_GT(per_page.back(), 0);
    EXPECT_LE(per_page.back(), full);
    EXPECT_EQ(per_page.size(), 1 + static_cast<std::size_t>((ROWS - per_page[0] + full - 1) / full));
    EXPECT_THAT(pdf.pages.back(), HasSubstr("End of report"));
    EXPECT_THAT(pdf.pages.front(), HasSubstr("Long table"));
    EXPECT_THAT(pdf.pages[1], Not(HasSubstr("Long table")));

    // Told once before the first page, with nothing laid out, and after
    // every page, counting up to all rows and blocks.
    ASSERT_EQ(told.size(), 1 + pdf.pages.size());
    const std::size_t total = 2 + ROWS + 1;  // title, the table's rows (heading included), closing line
    EXPECT_EQ(told.front().first, 0u);
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].second, total);
        if (i > 0) {
            EXPECT_GT(told[i].first, told[i - 1].first);
        }
    }
    EXPECT_EQ(told.back().first, total);
}

TEST_F(PdfReportLengthTest, UnwritableTargetIsRefusedWithItsReasonAndLeavesNoFile) {
    QDir(workdir_->path()).mkdir("folder");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
            {"a folder that does not exist", workdir_->file("no/such/folder/report.pdf")},
            {"a folder where the file should be", workdir_->file("folder")},
    };
    for (const auto& c : cases) {
        Report doc;
        fill(doc, 100);
        const auto written = doc.write(c.path);
        ASSERT_FALSE(written.ok()) << c.name;
        EXPECT_EQ(written.error().key, "pdf_nije_sacuvan") << c.name;
        EXPECT_EQ(written.error().params.at("file"), c.path) << c.name;
        EXPECT_FALSE(written.error().params.at("e").get<std::string>().empty()) << c.name << ": the reason";
        EXPECT_EQ(files(), std::set<std::string>{}) << c.name;
    }
    EXPECT_TRUE(QFileInfo(workdir_->path() + "/folder").isDir());
}

TEST_F(PdfReportLengthTest, StoppedThroughItsProgressLeavesNoFileAndTheOldOneAsItWas) {
    for (const bool old_file : {false, true}) {
        if (old_file) workdir_->write("report.pdf", "the old report");
        Report doc;
        fill(doc, 1000);
        int calls = 0;
        const auto written = doc.write(workdir_->file("report.pdf"), [&](std::size_t done, std::size_t total) {
            EXPECT_LT(done, total);
            return ++calls < 3;  // stopped after the third page
        });
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().key, "pdf_nije_sacuvan");
        EXPECT_EQ(calls, 3) << "no page laid out once stopped";
        if (old_file) {
            EXPECT_EQ(files(), std::set<std::string>{"report.pdf"}) << "no partial file beside it";
            EXPECT_EQ(workdir_->read("report.pdf"), "the old report");
        } else {
            EXPECT_EQ(files(), std::set<std::string>{});
        }
    }
}

}  // namespace
}  // namespace vlx::core::report
