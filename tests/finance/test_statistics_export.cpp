// The statistics exports read back: the PDF with pdftotext (company heading,
// the fixed heading, every non-blank panel line, values with markup
// characters as typed), the workbook cell by cell, and the fixed results of
// the report source.
#include "finance/statistics_export.h"

#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "i18n/jezici.h"
#include "support/pdf_text.h"
#include "support/xlsx_reader.h"

namespace vlx::finance::stats {
namespace {

using ::testing::HasSubstr;

// Each test works in a temporary folder of its own, which goes away with the fixture. The company
// record source is shared state behind i18n, so SetUp replaces it with a record holding just the
// currency and TearDown clears it; nothing here depends on a stored company record.
class StatisticsExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no export is tried without
        // a usable folder.
        ASSERT_TRUE(dir_.isValid());
        i18n::set_company_record_source([] { return Json{{"valuta", "RSD"}}; });
    }
    // The source outlives the fixture object; without the reset, the next test in the same process
    // would inherit it.
    void TearDown() override { i18n::set_company_record_source({}); }
    // Only joins the name to the folder and creates nothing, so it also serves for files and
    // folders that must be absent.
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    QTemporaryDir dir_;
};

// Five newlines separate six lines, the count the workbook test relies on. An empty line and one
// of blanks alone cover both kinds of blank line, and the typed line holds characters that a rich
// text renderer would take as markup.
const std::string kPanel =
        "=== DETAILED FINANCIAL ANALYSIS ===\n"
        "\n"
        "• Collected: RSD 1,000.00 (83.3%)\n"
        "   \n"
        "Typed by hand: <b>not bold</b> & done\n"
        "==================================================";

TEST_F(StatisticsExportTest, PdfCarriesTheHeadingAndEveryPanelLineAsTyped) {
    const Json company{{"naziv", "A & B <d.o.o.>"}, {"adresa", "Ulica 1 & 2"}, {"pib", "101"}, {"maticni", "0765"}};
    // No test step has written memorandum.png here, so the export gets a letterhead path without a
    // file behind it and must still succeed.
    ASSERT_TRUE(export_statistika_pdf(path("s.pdf"), kPanel, company, path("memorandum.png")).ok());
    const auto pdf = test::read_pdf_text(QString::fromStdString(path("s.pdf")));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::string text = pdf.all();
    // Without a letterhead the document opens with the company title.
    const auto first = text.find_first_not_of(" \n");
    // On a page without text, first would be npos, and a failed search for the title would be npos
    // too; the comparison below would then pass.
    ASSERT_NE(first, std::string::npos);
    // The 18-point title may wrap; its start is the company name and the bar.
    EXPECT_EQ(text.find("A & B <d.o.o.> | Velmora"), first) << text;
    EXPECT_THAT(text, HasSubstr("Adresa: Ulica 1 & 2"));
    EXPECT_THAT(text, HasSubstr("PIB: 101 | Matični broj: 0765"));
    EXPECT_THAT(text, HasSubstr("SYSTEM STATISTICS"));
    // The two blank lines of the panel are left out of the list. The typed line shows that the
    // tags and the ampersand come out as characters: read as markup, the tags would vanish from
    // the text.
    for (const char* line : {"=== DETAILED FINANCIAL ANALYSIS ===", "• Collected: RSD 1,000.00 (83.3%)",
                             "Typed by hand: <b>not bold</b> & done",
                             "=================================================="}) {
        EXPECT_THAT(text, HasSubstr(line));
    }
}

// Each line of the page's text once per line of the document: a line that
// sits at the top of page 2 must not also be in page 1's text.
TEST_F(StatisticsExportTest, EveryLineOfATwoPageReportIsInTheTextOfOnePageOnly) {
    std::vector<std::string> lines;
    // The report has 48 + 1 + 12 = 61 lines, all different, so a count for one line can't be
    // raised by another.
    for (int i = 1; i <= 48; ++i) lines.push_back("Stavka " + std::to_string(i) + ": RSD 1,000.00");
    lines.push_back("VAT on expenses (paid): RSD 240.00");
    for (int i = 49; i <= 60; ++i) lines.push_back("Stavka " + std::to_string(i) + ": RSD 1,000.00");
    std::string panel;
    for (const auto& l : lines) panel += l + "\n";
    ASSERT_TRUE(export_statistika_pdf(path("two.pdf"), panel, Json{{"naziv", "Firma"}}, "").ok());
    const auto pdf = test::read_pdf_text(QString::fromStdString(path("two.pdf")));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    // Fatal, because both pages are indexed below.
    ASSERT_EQ(pdf.pages.size(), 2u);
    // Counts whole line endings, not loose matches: the added newline ties the match to the end of
    // a text line, and the character before it must be a blank, a newline or the start of the
    // page. Indented lines therefore count, while a match inside a longer word doesn't.
    const auto count = [](const std::string& page, const std::string& line) {
        int n = 0;
        for (auto at = page.find(line + "\n"); at != std::string::npos; at = page.find(line + "\n", at + 1))
            if (at == 0 || page[at - 1] == ' ' || page[at - 1] == '\n') ++n;
        return n;
    };
    // A sum of 1 rules out both faults at once: a line lost at the page break gives 0, and one
    // drawn on both pages gives 2.
    for (const auto& line : lines) {
        EXPECT_EQ(count(pdf.pages[0], line) + count(pdf.pages[1], line), 1) << line;
    }
    EXPECT_EQ(count(pdf.pages[1], "Stavka 60: RSD 1,000.00"), 1);
}

TEST_F(StatisticsExportTest, SectionMarksNoReportFontHoldsAreLeftOutWithoutAGap) {
    // Covers a mark at the start of a line, a sequence of several joined code points in the
    // middle, and a mark that stays. The middle one has a blank on each side, and only one may
    // remain, giving "Total 5".
    const std::string panel = "📦 INVENTORY\n🧾 VAT - Detailed Analysis\nTotal 👨‍👩‍👧 5\n⚠ Low stock\nPlain line\n";
    ASSERT_TRUE(export_statistika_pdf(path("marks.pdf"), panel, Json{{"naziv", "Firma"}}, "").ok());
    const auto pdf = test::read_pdf_text(QString::fromStdString(path("marks.pdf")));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::string text = pdf.all();
    // The marks go with their blank: each line starts where "Plain line" does.
    const auto indent_of = [&](const std::string& line) -> std::string::size_type {
        const auto at = text.find(line);
        if (at == std::string::npos) return std::string::npos;
        const auto start = text.rfind('\n', at);
        return at - (start == std::string::npos ? 0 : start + 1);
    };
    const auto plain = indent_of("Plain line");
    // Absent lines also yield npos, so without this check a document missing all of them would
    // compare as equal.
    ASSERT_NE(plain, std::string::npos) << text;
    EXPECT_EQ(indent_of("INVENTORY"), plain) << text;
    EXPECT_EQ(indent_of("VAT - Detailed Analysis"), plain) << text;
    EXPECT_THAT(text, HasSubstr("Total 5"));
    // A mark the report's own font holds is drawn from it.
    EXPECT_THAT(text, HasSubstr("⚠ Low stock"));
    const auto fonts = test::read_pdf_fonts(QString::fromStdString(path("marks.pdf")));
    // An empty font list would let the loop below pass without checking anything.
    ASSERT_FALSE(fonts.empty());
    for (const auto& font : fonts) EXPECT_EQ(font.find("Emoji"), std::string::npos) << font;
}

TEST_F(StatisticsExportTest, PdfWithLetterheadAndWithoutCompanyName) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The image must be on disk before the export runs, since the export is handed only its path.
    ASSERT_TRUE(image.save(QString::fromStdString(path("memorandum.png"))));
    // The company object has no name, so the title has to begin with the fallback "Velmora".
    ASSERT_TRUE(export_statistika_pdf(path("l.pdf"), "one line", Json::object(), path("memorandum.png")).ok());
    const auto pdf = test::read_pdf_text(QString::fromStdString(path("l.pdf")));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    EXPECT_THAT(pdf.all(), HasSubstr("Velmora | "));
    EXPECT_THAT(pdf.all(), HasSubstr("one line"));

    // The folders in this path don't exist, so the file can't be opened for writing; the caller
    // must get an error with a text to show.
    const auto refused = export_statistika_pdf(path("missing/folder/x.pdf"), "x", Json::object(), "");
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().text().empty());
}

TEST_F(StatisticsExportTest, WorkbookHoldsThePanelLinesInColumnA) {
    ASSERT_TRUE(export_statistika_excel(path("s.xlsx"), kPanel).ok());
    const test::xlsx::WorkbookReader book(path("s.xlsx"));
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"Statistics"});
    const auto lines = panel_lines(kPanel);
    // Fatal, because the loop below indexes six entries.
    ASSERT_EQ(lines.size(), 6U);
    // Rows count from 0, so six lines end at row 5. Blank lines keep their row, which is why a
    // line's index is also its row number.
    EXPECT_EQ(book.last_row(0), 5);
    for (int row = 0; row < 6; ++row) {
        const auto cell = book.cell(0, row, 0);
        if (lines[static_cast<std::size_t>(row)].empty()) {
            EXPECT_EQ(cell.kind, test::xlsx::ReadCell::Kind::empty) << row;
        } else {
            EXPECT_EQ(cell.kind, test::xlsx::ReadCell::Kind::text) << row;
            EXPECT_EQ(cell.text, lines[static_cast<std::size_t>(row)]) << row;
        }
        // The neighbouring column stays empty on each row, so a line is never split over two
        // cells.
        EXPECT_EQ(book.cell(0, row, 1).kind, test::xlsx::ReadCell::Kind::empty);
    }
    EXPECT_FALSE(export_statistika_excel(path("missing/folder/x.xlsx"), "x").ok());
}

TEST_F(StatisticsExportTest, ReportSourceGivesFixedResults) {
    const auto reports = get_comprehensive_reports();
    const Json overview = reports.generate_system_overview_report("2026-12-15 10:00:00");
    EXPECT_EQ(overview.at("datum_izvestaja"), "2026-12-15 10:00:00");
    EXPECT_EQ(overview.at("sistem_status").at("total_materials"), 0);
    // With no materials there is no most expensive one, and the result is null rather than a zero
    // or an empty object.
    EXPECT_TRUE(overview.at("cenovnik_analiza").at("najskuplji_materijal").is_null());
    EXPECT_TRUE(overview.at("greske_validacije").empty());
    const Json chain = reports.generate_material_chain_report("anything");
    EXPECT_EQ(chain.at("status"), "nevalidan");
    EXPECT_EQ(chain.at("greska"), i18n::get_prevod("materijal_nije_pronadjen"));
    // The period comes back exactly as given: "a" is no date and the end is empty, yet neither is
    // rejected or replaced.
    EXPECT_EQ(reports.generate_financial_report("a", "").at("period"), (Json{{"datum_od", "a"}, {"datum_do", ""}}));
}

TEST_F(StatisticsExportTest, FinancialExportMakesTheFolderAndWritesNothing) {
    const auto named = export_financial_pdf_path(dir_.path().toStdString(), "20261215_100000");
    ASSERT_TRUE(named.ok());
    // The returned name is relative to the base folder and uses the platform's separator, so the
    // expected text is built with QDir::separator() to hold on Windows too.
    EXPECT_EQ(*named, "reports" + std::string(1, QDir::separator().toLatin1()) + "financial_report_20261215_100000.pdf");
    const QDir reports(dir_.filePath("reports"));
    EXPECT_TRUE(reports.exists());
    EXPECT_TRUE(reports.isEmpty());

    // A plain file already named "reports" stops a folder of that name from being made, which
    // forces the failure path.
    QTemporaryDir other;
    QFile blocker(other.filePath("reports"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(export_financial_pdf_path(other.path().toStdString(), "x").ok());
}

TEST_F(StatisticsExportTest, ProposedNamesCarryTheTime) {
    const std::string name = proposed_file_name(".pdf");
    EXPECT_EQ(name.rfind("Statistics_", 0), 0U);
    // The time differs on each run, so only the prefix and the length are compared; the sample
    // fixes the shape of date, underscore, time and extension.
    EXPECT_EQ(name.size(), std::string("Statistics_20261215_100000.pdf").size());
    EXPECT_THAT(panel_lines("a\n\nb"), ::testing::ElementsAre("a", "", "b"));
}

}  // namespace
}  // namespace vlx::finance::stats
