// The workbook writer: what is written comes back from the file as written
// (typed cells, styles, merges, widths), and failures surface as errors.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <QFile>

#include "core/xlsx_writer.h"
#include "support/comma_numbers.h"
#include "support/workbook_parts.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"

using namespace vlx::core::xlsx;
using vlx::test::xlsx::MergedRange;
using vlx::test::xlsx::ReadCell;
using vlx::test::xlsx::WorkbookReader;

namespace {

// The file stores widths with Excel's padding of about 0.7 character.
constexpr double kWidthTolerance = 1.0;

// Adds nothing to its base; the workdir_ that the file-writing tests take their paths from is
// inherited.
class XlsxWriterTest : public vlx::test::WorkdirTest {};

}  // namespace

TEST_F(XlsxWriterTest, CellsStylesMergesAndWidthsReadBack) {
    const std::string path = workdir_->file("out.xlsx");
    {
        // The inner block ends the book's life before the reader opens the same path, so the
        // checks below see only what reached the file.
        Workbook book(path);
        Sheet sheet = book.add_sheet("Dnevnik Čćž");
        CellStyle title;
        title.bold = true;
        title.font_size = 16;
        CellStyle header;
        header.bold = true;
        header.font_color = 0xFFFFFF;
        header.fill_color = 0x366092;
        header.h_align = HAlign::center;
        header.v_align = VAlign::center;
        header.thin_border = true;
        CellStyle boxed;
        boxed.thin_border = true;

        // The title spans columns 0 to 3 of row 0, and its text and style are read back from the
        // first cell of that range.
        sheet.merge(0, 0, 0, 3, "Naslov 📝", &title);
        sheet.write_text(2, 0, "Šifra", &header);
        sheet.write_number(3, 0, 12.5, &boxed);
        sheet.write_text(3, 1, "", &boxed);  // an empty text is a styled blank
        sheet.write_blank(3, 2, &boxed);
        sheet.write_text(3, 3, "plain");
        sheet.set_column_width(0, 0, 8);
        // First and last column are both included: 1 to 2 gives width 40 to each of the two, which
        // the width checks below confirm one by one.
        sheet.set_column_width(1, 2, 40);
        // No cell is written here, so the last row of this sheet reads as -1 instead of 0, which
        // would mean that row 0 is in use.
        book.add_sheet("Second");
        book.close();
    }

    WorkbookReader read(path);
    EXPECT_EQ(read.sheet_names(), (std::vector<std::string>{"Dnevnik Čćž", "Second"}));

    const ReadCell t = read.cell(0, 0, 0);
    EXPECT_EQ(t.text, "Naslov 📝");
    EXPECT_TRUE(t.bold);
    EXPECT_DOUBLE_EQ(t.font_size, 16);
    EXPECT_EQ(read.merged_at(0, 0, 0), (MergedRange{0, 0, 0, 3}));
    EXPECT_EQ(read.merged_at(0, 2, 0), std::nullopt);

    const ReadCell h = read.cell(0, 2, 0);
    EXPECT_EQ(h.text, "Šifra");
    EXPECT_TRUE(h.bold);
    EXPECT_EQ(h.font_color, 0xFFFFFFu);
    EXPECT_EQ(h.fill_color, 0x366092u);
    EXPECT_EQ(h.h_align, "center");
    EXPECT_EQ(h.v_align, "center");
    EXPECT_TRUE(h.thin_border);

    const ReadCell n = read.cell(0, 3, 0);
    EXPECT_EQ(n.kind, ReadCell::Kind::number);
    EXPECT_DOUBLE_EQ(n.number, 12.5);
    EXPECT_TRUE(n.thin_border);
    EXPECT_FALSE(n.bold);
    // Column 1 was written as text and column 2 as a blank; both must come back without content
    // but with their border. The streamed column tells which one failed.
    for (int col : {1, 2}) {
        const ReadCell b = read.cell(0, 3, col);
        EXPECT_EQ(b.kind, ReadCell::Kind::empty) << col;
        EXPECT_TRUE(b.thin_border) << col;
    }
    // This cell was written without a style, so a border here would have leaked from its boxed
    // neighbours.
    EXPECT_FALSE(read.cell(0, 3, 3).thin_border);
    EXPECT_EQ(read.last_row(0), 3);
    EXPECT_EQ(read.last_row(1), -1);

    EXPECT_NEAR(read.column_width(0, 0), 8, kWidthTolerance);
    EXPECT_NEAR(read.column_width(0, 1), 40, kWidthTolerance);
    EXPECT_NEAR(read.column_width(0, 2), 40, kWidthTolerance);
}

// The library writes numbers, font sizes and widths with printf while it
// lays the sheets out at close, in this thread or in one beside it when the
// packing is told: a point either way, whatever the process's numbers are.
TEST_F(XlsxWriterTest, NumbersSizesAndWidthsKeepThePointInACommaLocale) {
    // Declared outside the loop so that it covers both ways of closing. If the comma locale could
    // not be set the test stops at the assertion, since a point in the file would then prove
    // nothing.
    const vlx::test::CommaNumbers comma;
    ASSERT_TRUE(comma.set());
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "packing told" : "packing untold");
        const std::string path = workdir_->file(told ? "told.xlsx" : "untold.xlsx");
        {
            Workbook book(path);
            Sheet sheet = book.add_sheet("Cene");
            CellStyle small;
            small.font_size = 10.5;
            sheet.write_number(0, 0, 0.25, &small);
            sheet.write_number(1, 0, -137.45);
            sheet.write_number(2, 0, 1234.5);
            sheet.set_column_width(0, 0, 12.5);
            if (told) {
                // Returning true lets the packing go on; false would stop it and make close return
                // false.
                ASSERT_TRUE(book.close([](std::size_t, std::size_t) { return true; }));
            } else {
                ASSERT_TRUE(book.close());
            }
        }
        const auto parts = vlx::test::workbook_parts(path);
        // Compares the numbers as text in the file's parts, before any reader parses them: 0.25
        // has to stand there as "0.25", not "0,25".
        EXPECT_EQ(vlx::test::number_cells(parts), (std::vector<std::string>{"0.25", "-137.45", "1234.5"}));
        EXPECT_EQ(vlx::test::comma_decimals(parts), std::vector<std::string>{});
        WorkbookReader read(path);
        EXPECT_DOUBLE_EQ(read.cell(0, 0, 0).number, 0.25);
        EXPECT_DOUBLE_EQ(read.cell(0, 0, 0).font_size, 10.5);
        EXPECT_NEAR(read.column_width(0, 0), 12.5, kWidthTolerance);
    }
}

TEST_F(XlsxWriterTest, SheetNamesAreMadeAcceptable) {
    // Each of the seven characters between the letters of the second case becomes one space, while
    // quotes at the ends are dropped. In the last case a letter takes two bytes in UTF-8, so a cut
    // at 31 bytes would keep 15 letters and half of another.
    const struct {
        const char* wanted;
        const char* expected;
    } cases[] = {
        {"Logs", "Logs"},
        {"a/b:c*d?e[f]g\\h", "a b c d e f g h"},
        {"'quoted'", "quoted"},
        {"", "Sheet1"},
        {"ĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐ", "ĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐĐ"},  // 31 characters, not bytes
    };
    for (const auto& c : cases) EXPECT_EQ(Workbook::sheet_name(c.wanted), c.expected) << c.wanted;
}

TEST_F(XlsxWriterTest, FailuresThrowAndLeaveNoFile) {
    {
        Workbook book(workdir_->file("dup.xlsx"));
        book.add_sheet("Same");
        EXPECT_THROW(book.add_sheet("Same"), XlsxError);
    }  // dropped without close: nothing written
    EXPECT_FALSE(workdir_->exists("dup.xlsx"));

    // The missing folder must not raise an error at construction or while cells are written; it
    // surfaces at close. A throw from an earlier call would fail the test.
    Workbook book(workdir_->file("no_such_folder/out.xlsx"));
    book.add_sheet("S").write_text(0, 0, "x");
    EXPECT_THROW(book.close(), XlsxError);
    // A failed close still ends the book's use: adding a sheet afterwards throws too.
    EXPECT_THROW(book.add_sheet("after close"), XlsxError);
}

// Packing a large sheet is one long call of the library: the close tells
// its progress all through it, a step at least every second, and last once
// the file is in place. A stop asked for during it leaves no file and the
// older one as it was.
TEST_F(XlsxWriterTest, ClosingALargeSheetTellsItsPackingToItsEndAndAStopLeavesNoFile) {
    using clock = std::chrono::steady_clock;
    const std::string path = workdir_->file("large.xlsx");
    // Even columns get text and odd ones numbers. Row 2 holds "Knjiženje 8", 3.5, "Knjiženje 10",
    // 5.5; since r * 4 + c differs for every cell, no text repeats within the sheet.
    const auto fill = [&](Workbook& book, int rows) {
        Sheet sheet = book.add_sheet("Rows");
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 4; ++c)
                if (c % 2 == 0)
                    sheet.write_text(r, c, "Knjiženje " + std::to_string(r * 4 + c));
                else
                    sheet.write_number(r, c, r * 1.25 + c);
    };
    struct Step {
        clock::time_point at;
        std::size_t done = 0, total = 0;
        bool file_there = false;
    };
    std::vector<Step> steps;
    bool closed = false;
    clock::time_point began, ended;
    {
        Workbook book(path);
        fill(book, 20000);
        // Taken after the filling, so only the close is timed.
        began = clock::now();
        closed = book.close([&](std::size_t done, std::size_t total) {
            // Whether the file exists has to be asked inside the call; after close returns, the
            // order of the last step and the file's arrival could no longer be seen.
            steps.push_back({clock::now(), done, total, QFile::exists(QString::fromStdString(path))});
            return true;
        });
        ended = clock::now();
    }
    ASSERT_TRUE(closed);
    // Also guards front() and back() below, which need two different steps to compare.
    ASSERT_GE(steps.size(), 2u) << "told while it packs, not only at its end";
    // Starting from began makes the wait before the first step count as a gap; the check after the
    // loop covers the stretch from the last step to the return.
    auto last = began;
    for (const Step& step : steps) {
        EXPECT_EQ(step.total, Workbook::PACK_UNITS);
        EXPECT_LT(step.at - last, std::chrono::seconds(1));
        last = step.at;
    }
    EXPECT_LT(ended - last, std::chrono::seconds(1));
    EXPECT_EQ(steps.back().done, Workbook::PACK_UNITS);
    EXPECT_TRUE(steps.back().file_there);
    EXPECT_FALSE(steps.front().file_there);
    EXPECT_LT(steps.front().done, Workbook::PACK_UNITS);
    EXPECT_EQ(WorkbookReader(path).last_row(0), 19999);

    // Replaces the finished workbook with known text, so any touch by the stopped close would
    // show.
    workdir_->write("large.xlsx", "the older export");
    Workbook stopped(path);
    // A hundred rows are enough here, because the callback refuses the first time it is asked.
    fill(stopped, 100);
    // A stop is reported as false, not thrown as an XlsxError.
    EXPECT_FALSE(stopped.close([](std::size_t, std::size_t) { return false; }));
    EXPECT_EQ(workdir_->read("large.xlsx"), "the older export");
    // Nor may a stop leave anything under the target's name with .part added.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));
}
