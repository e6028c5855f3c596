/*
 * Exports a small report to a workbook and to a PDF in a temporary folder, then reads the files
 * back through the test readers. Both tests share one constant report, and each asks for a fresh
 * path from the fixture, whose folder is removed with it. They check which lines survive the
 * export and that a path in a folder that does not exist gives a false result.
 */
#include "accounting/dashboard_reports.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pdf_text.h"
#include "support/xlsx_reader.h"

namespace vlx::accounting {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Has an empty line and one of three spaces, since both count as blank. The indented line shows
// that leading spaces are kept in the workbook.
const Report kReport{"Analiza prihoda",
                     {"[DATA] ANALIZA PRIHODA", "", "Konto 6010: 300.00 RSD (75.0%)", "   ", "   Duguje: 1.00",
                      "[CHART] Ukupno: 400.00 RSD"}};

class ReportExports : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    QTemporaryDir dir_;
};

TEST_F(ReportExports, WorkbookHoldsTheHeadingAndOneCellPerNonBlankLine) {
    const std::string file = path("report.xlsx");
    ASSERT_TRUE(export_report_to_excel(kReport, file));
    test::xlsx::WorkbookReader book(file);
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"Analiza prihoda"});
    const auto head = book.cell(0, 0, 0);
    EXPECT_EQ(head.text, "Sadržaj");
    EXPECT_TRUE(head.bold);
    EXPECT_EQ(head.h_align, "center");
    EXPECT_TRUE(head.thin_border);
    EXPECT_EQ(book.cell(0, 1, 0).text, "[DATA] ANALIZA PRIHODA");
    EXPECT_EQ(book.cell(0, 2, 0).text, "Konto 6010: 300.00 RSD (75.0%)");
    EXPECT_EQ(book.cell(0, 3, 0).text, "   Duguje: 1.00");
    EXPECT_EQ(book.cell(0, 4, 0).text, "[CHART] Ukupno: 400.00 RSD");
    // Six report lines less two blank ones leave four, under the heading in row 0.
    EXPECT_EQ(book.last_row(0), 4);

    EXPECT_FALSE(export_report_to_excel(kReport, path("missing/dir/x.xlsx")));
}

TEST_F(ReportExports, PdfCarriesTheLinesWithoutBlankOnes) {
    const std::string file = path("report.pdf");
    ASSERT_TRUE(export_report_to_pdf(kReport, file));
    const auto text = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_THAT(text.all(), HasSubstr("[DATA] ANALIZA PRIHODA"));
    EXPECT_THAT(text.all(), HasSubstr("Konto 6010: 300.00 RSD (75.0%)"));
    EXPECT_THAT(text.all(), HasSubstr("Duguje: 1.00"));
    // The column heading belongs to the workbook; the PDF goes without it.
    EXPECT_THAT(text.all(), Not(HasSubstr("Sadržaj")));

    EXPECT_FALSE(export_report_to_pdf(kReport, path("missing/dir/x.pdf")));
}

}  // namespace
}  // namespace vlx::accounting
