// Tables of one-line cells, drawn straight onto the page, read back the way a
// reader meets them: the text of each page (pdftotext), where each word stands
// on it (pdftotext -bbox) and the colours of the page as rendered (pdftoppm).
#include "core/pdf_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <regex>

#include <QImage>
#include <QProcess>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "support/pdf_text.h"
#include "support/workdir.h"

namespace vlx::core::report {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Layout sizes are given in millimetres while pdftotext reports points, 72 to the inch, so
// expected positions are multiplied by this before the two are compared: a 25 mm column is about
// 70.9 pt wide.
constexpr double PT_PER_MM = 72.0 / MM_PER_INCH;
constexpr double MARGIN_MM = 15.0;  // the default page setup's

// A word on a page, in points from the page's top left corner.
struct Word {
    std::string text;
    // The y axis runs down the page, so top is smaller than bottom, and the gap between two
    // stacked words is the lower one's top minus the upper one's bottom.
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    double middle_x() const { return (left + right) / 2.0; }
    double middle_y() const { return (top + bottom) / 2.0; }
};
using Words = std::vector<Word>;

// Runs pdftotext with its output on stdout and gives one list of words per page, in page order. A
// tool that does not start, takes over 30 seconds or exits with an error gives an empty vector, so
// callers check the page count before they index into it.
std::vector<Words> read_words(const std::string& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QString::fromStdString(pdf), "-"});
    std::vector<Words> pages;
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return pages;
    const std::string html = process.readAllStandardOutput().toStdString();
    // One pattern with two alternatives keeps pages and words in the order they are printed. The
    // capture groups belong to the word alternative alone, so an unmatched group 1 marks the start
    // of a page. The last group is copied as printed, without decoding markup escapes.
    const std::regex item(
            R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            // A page is added when its tag is met and not with its first word, so a page without
            // words still takes its place and the index stays the page number minus one.
            pages.emplace_back();
        } else if (!pages.empty()) {
            // Groups 1 to 4 are the left, top, right and bottom edges. A number that cannot be
            // read becomes -1, which lies outside the page.
            const auto at = [&](int i) { return number_text(m[i].str(), {}).value_or(-1.0); };
            pages.back().push_back(Word{m[5], at(1), at(2), at(3), at(4)});
        }
    }
    return pages;
}

// The first word on the page that reads `text`.
std::optional<Word> word(const Words& page, const std::string& text) {
    // The whole word must be equal: looking for "Cr1" passes over "Cr1b". pdftotext splits text at
    // spaces, so a phrase is found by one of its words, as "Before two" is by "two".
    for (const Word& w : page)
        if (w.text == text) return w;
    return std::nullopt;
}

// Where `text` stands in the page's text, npos when absent.
std::size_t at(const std::string& page, const std::string& text) { return page.find(text); }

// Shared steps of the table tests: numbered() builds a table, write() saves the report in the
// test's work directory, and the returned path goes to the text, word or image readers. Those
// readers see the saved file alone, never the Report object.
class StraightTableTest : public test::WorkdirTest {
protected:
    std::string write(Report& doc, const std::string& name = "table.pdf") {
        const std::string path = workdir_->file(name);
        const auto written = doc.write(path);
        // This is an EXPECT because a function that returns a value cannot use ASSERT. The path is
        // returned even after a failed write, and the checks on the file that follow in the caller
        // then fail as well.
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error().text());
        return path;
    }

    // Page `page` (from 1) rendered at 144 dpi: two pixels to a point.
    QImage render(const std::string& pdf, int page) {
        // With -singlefile the tool adds just ".png" to this prefix, without a page number. A
        // later call overwrites the same image, which does no harm because QImage loads the pixels
        // before the function returns. If the tool wrote nothing, the image is null.
        const QString prefix = QString::fromStdString(workdir_->file("page"));
        QProcess::execute(QStringLiteral("pdftoppm"), {"-r", "144", "-png", "-singlefile", "-f", QString::number(page),
                                                       "-l", QString::number(page), QString::fromStdString(pdf),
                                                       prefix});
        return QImage(prefix + ".png");
    }

    // Numbered body rows "R0000", "R0001", ... under the given heading rows.
    static Table numbered(int rows, int heading_rows = 1) {
        Table t;
        t.widths_mm = {40, 60, 40};
        t.heading_rows = heading_rows;
        for (int h = 0; h < heading_rows; ++h) {
            // Gives heading row 0 the mark "A" and row 1 the mark "B", so that repeated headings
            // can be told apart in the page text as "HeadA" and "HeadB".
            const std::string mark(1, static_cast<char>('A' + h));
            t.rows.push_back(Row{{"Head" + mark, "Text", "Amount"}, QColor(0x80, 0x80, 0x80), std::nullopt,
                                 std::nullopt});
        }
        for (int i = 0; i < rows; ++i) {
            char number[16];
            // Four digits with leading zeros let the pattern R(\d{4}) find a row number whole, for
            // up to 10000 rows. Row 7 reads "R0007".
            std::snprintf(number, sizeof number, "R%04d", i);
            t.rows.push_back(Row{{number, "Knjiženje", std::to_string(i) + ".00"}, std::nullopt, std::nullopt,
                                 std::nullopt});
        }
        return t;
    }
};

TEST_F(StraightTableTest, LongTableHasEveryRowOnceInOrderUnderItsHeadingOnEveryPage) {
    const struct {
        const char* name;
        int heading_rows;
        double grid_pt;
        bool inner_grid;
        bool fitted;
    } cases[] = {
            {"one heading row, inner grid", 1, 0.5, true, false},
            {"two heading rows, outline only", 2, 1.0, false, false},
            {"no grid, columns fitted to their cells", 1, 0.0, true, true},
    };
    constexpr int ROWS = 400;
    for (const auto& c : cases) {
        Report doc;
        Table t = numbered(ROWS, c.heading_rows);
        t.grid_pt = c.grid_pt;
        t.inner_grid = c.inner_grid;
        // Without given widths the table has to work out its columns from the cells, and the same
        // paging rules must hold for it.
        if (c.fitted) t.widths_mm.clear();
        doc.table(std::move(t));
        const auto pdf = test::read_pdf_text(QString::fromStdString(write(doc)));
        ASSERT_TRUE(pdf.ok) << pdf.error;
        // Three pages or more guarantee a middle page, one where the table both continues from the
        // page before and runs on to the next.
        ASSERT_GE(pdf.pages.size(), 3u) << c.name;
        const auto rows = test::numbers_per_page(pdf, "R(\\d{4})");
        EXPECT_TRUE(test::each_once_in_order(rows, ROWS)) << c.name;
        for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
            const std::string& page = pdf.pages[p];
            EXPECT_FALSE(rows[p].empty()) << c.name << ", page " << p + 1;
            for (int h = 0; h < c.heading_rows; ++h) {
                const std::string head = "Head" + std::string(1, static_cast<char>('A' + h));
                // This has to stop the test when the heading is absent: npos + 1 wraps round to 0,
                // and the search for a second heading on the next line would then start from the
                // top of the page.
                ASSERT_NE(at(page, head), std::string::npos) << c.name << ", page " << p + 1;
                EXPECT_EQ(page.find(head, at(page, head) + 1), std::string::npos) << c.name << ": once";
                // The first capital R on a page belongs to a row number, because neither the
                // heading texts nor "Knjiženje" contain one.
                EXPECT_LT(at(page, head), at(page, "R")) << c.name << ", page " << p + 1 << ": above the rows";
            }
        }
    }
}

TEST_F(StraightTableTest, ParagraphsStandAboveTheTableOnItsFirstPageAndBelowItOnItsLast) {
    // Five rows fit on one page, where first and last are the same page. 150 rows of about 7 mm
    // make roughly 1050 mm and need several, so the paragraphs before and after the table land on
    // different pages.
    for (const int rows : {5, 150}) {
        Report doc;
        doc.paragraph({Span("Before one")});
        doc.paragraph({Span("Before two")});
        doc.space(5.0);
        doc.table(numbered(rows));
        doc.space(10.0);
        doc.paragraph({Span("After one")});
        doc.paragraph({Span("After two")});
        const std::string file = write(doc);
        const auto pdf = test::read_pdf_text(QString::fromStdString(file));
        ASSERT_TRUE(pdf.ok) << pdf.error;
        const std::string& first = pdf.pages.front();
        const std::string& last = pdf.pages.back();
        if (rows == 5) {
            EXPECT_EQ(pdf.pages.size(), 1u) << "a short table leaves the page to what follows";
        }
        ASSERT_GE(pdf.pages.size(), rows == 5 ? 1u : 3u);
        // An absent text has position npos, the largest value there is, so a comparison with a
        // missing text on its left side fails instead of passing unnoticed.
        EXPECT_LT(at(first, "Before one"), at(first, "Before two"));
        EXPECT_LT(at(first, "Before two"), at(first, "HeadA"));
        EXPECT_LT(at(first, "HeadA"), at(first, "R0000"));
        char last_row[16];
        std::snprintf(last_row, sizeof last_row, "R%04d", rows - 1);
        ASSERT_NE(at(last, last_row), std::string::npos);
        EXPECT_LT(at(last, last_row), at(last, "After one"));
        EXPECT_LT(at(last, "After one"), at(last, "After two"));
        for (std::size_t p = 1; p < pdf.pages.size(); ++p) EXPECT_THAT(pdf.pages[p], Not(HasSubstr("Before")));
        // Written as p + 1 < size so that the last page is left out without subtracting from an
        // unsigned size. With one page neither this loop nor the one above runs.
        for (std::size_t p = 0; p + 1 < pdf.pages.size(); ++p) EXPECT_THAT(pdf.pages[p], Not(HasSubstr("After")));

        // The spaces stand between the table and its neighbours, and nothing
        // is drawn over anything else.
        const auto words = read_words(file);
        ASSERT_EQ(words.size(), pdf.pages.size());
        // "two" ends the last paragraph above the table and "After" opens the first one below it,
        // so these words and the table's outer rows are direct neighbours.
        const auto two = word(words.front(), "two");
        const auto head = word(words.front(), "HeadA");
        const auto end = word(words.back(), last_row);
        const auto after = word(words.back(), "After");
        ASSERT_TRUE(two && head && end && after);
        // The distances run between word boxes, not table edges, so cell padding and line spacing
        // come on top of the requested space. That is why the 5 mm space (14.2 pt) may measure up
        // to 26.2 pt, and the 10 mm one (28.3 pt) up to 40.3 pt.
        const double above = head->top - two->bottom;
        const double below = after->top - end->bottom;
        EXPECT_GT(above, 5.0 * PT_PER_MM) << rows << " rows";
        EXPECT_LT(above, 5.0 * PT_PER_MM + 12.0) << rows << " rows";
        EXPECT_GT(below, 10.0 * PT_PER_MM) << rows << " rows";
        EXPECT_LT(below, 10.0 * PT_PER_MM + 12.0) << rows << " rows";
    }
}

TEST_F(StraightTableTest, TableWithNoRowRoomUnderWhatStandsAboveStartsOnTheNextPage) {
    // The text of an A4 page is 267 mm high; a line of 10 pt text takes
    // about 4 mm, the heading row and each body row about 7 mm.
    const struct {
        const char* name;
        // Height left on the first page below the paragraph. The heading and a body row need about
        // 14 mm together, so 10 mm holds the heading but must not keep it there alone, while 25 mm
        // holds the heading and two rows.
        double room_mm;
        bool on_first_page;
    } cases[] = {
            {"room for no row", 3.0, false},
            {"room for the heading row alone", 10.0, false},
            {"room for the heading and a body row", 25.0, true},
    };
    for (const auto& c : cases) {
        Report doc;
        doc.paragraph({Span("Above")});
        // Fills the page down to the wanted room: for 10 mm the space is 267 - 4.1 - 10 = 252.9
        // mm.
        doc.space(267.0 - 4.1 - c.room_mm);
        doc.table(numbered(3));
        const std::string file = write(doc);
        const auto pdf = test::read_pdf_text(QString::fromStdString(file));
        ASSERT_TRUE(pdf.ok) << pdf.error;
        // Two pages are right in the last case too: the heading and three rows take about 28 mm,
        // more than the 25 mm left, so the third row moves on.
        ASSERT_EQ(pdf.pages.size(), 2u) << c.name;
        EXPECT_THAT(pdf.pages[0], HasSubstr("Above")) << c.name;
        // Heading and first row are held to the same answer, which is the rule under test: a
        // heading does not stay behind on a page without a body row.
        EXPECT_EQ(at(pdf.pages[0], "HeadA") != std::string::npos, c.on_first_page) << c.name;
        EXPECT_EQ(at(pdf.pages[0], "R0000") != std::string::npos, c.on_first_page) << c.name;
        EXPECT_TRUE(test::each_once_in_order(test::numbers_per_page(pdf, "R(\\d{4})"), 3)) << c.name;
        if (!c.on_first_page) {
            const auto head = word(read_words(file).at(1), "HeadA");
            ASSERT_TRUE(head) << c.name;
            EXPECT_LT(head->top, (MARGIN_MM + 5.0) * PT_PER_MM) << c.name << ": at the top of the next page";
        }
    }
}

TEST_F(StraightTableTest, CellTextIsAlignedAsItsCellRowOrColumnAsksAndShrunkToItsColumn) {
    Report doc;
    Table t;
    t.widths_mm = {25, 25, 25, 25};
    // Placed at the left margin, the table has known column edges: column c starts at 15 + 25c mm.
    // The edge calculations below depend on this.
    t.placement = Align::left;
    t.column_align = {Align::left, Align::center, Align::right, Align::left};
    Row by_column{{"Lc0", "Cc0", "Rc0", "Rx0"}, std::nullopt, std::nullopt, std::nullopt};
    // The column asks for left and this cell for right, so "Rx0" shows that a cell's own alignment
    // wins over its column's.
    by_column.cells[3].align = Align::right;
    Row by_row = by_column;
    // Assigning new cells drops the alignment copied from by_column, so the last cell has to be
    // given its own again. The row's centring then overrides the columns for the first three
    // cells, and the fourth stays right.
    by_row.cells = {"Cr1", "Cr1b", "Cr1c", "Rx1"};
    by_row.cells[3].align = Align::right;
    by_row.align = Align::center;
    // Has no spaces, so pdftotext reports it as one word. The digit added for each column makes
    // the four copies distinct, so that word() finds the right one.
    const std::string wide = "LONGCODE-0123456789-ABCDEFGHIJ-";
    Row too_wide{{wide + "0", wide + "1", wide + "2", wide + "3"}, std::nullopt, std::nullopt, std::nullopt};
    Row sizes{{"Big", "small"}, std::nullopt, std::nullopt, std::nullopt};
    sizes.cells[0].style = TextStyle{16.0};
    sizes.cells[1].style = TextStyle{7.0};
    t.rows = {by_column, by_row, too_wide, sizes};
    doc.table(std::move(t));
    const std::string file = write(doc);
    const auto words = read_words(file);
    ASSERT_EQ(words.size(), 1u);
    const Words& page = words[0];

    const auto column_left = [](int c) { return (MARGIN_MM + 25.0 * c) * PT_PER_MM; };
    const auto column_right = [](int c) { return (MARGIN_MM + 25.0 * (c + 1)) * PT_PER_MM; };
    const struct {
        const char* text;
        int column;
        Align align;
    } placed[] = {
            {"Lc0", 0, Align::left},    {"Cc0", 1, Align::center},  {"Rc0", 2, Align::right},
            {"Rx0", 3, Align::right},   {"Cr1", 0, Align::center},  {"Cr1b", 1, Align::center},
            {"Cr1c", 2, Align::center}, {"Rx1", 3, Align::right},
    };
    for (const auto& p : placed) {
        const auto w = word(page, p.text);
        ASSERT_TRUE(w) << p.text;
        const double left = column_left(p.column);
        const double right = column_right(p.column);
        switch (p.align) {
            case Align::left:
                // The text must start inside the column but within 6 pt of its edge. That leaves
                // room for padding, yet a short text centred in a column of 70.9 pt would fall
                // well outside it.
                EXPECT_GT(w->left, left) << p.text;
                EXPECT_LT(w->left, left + 6.0) << p.text;
                break;
            case Align::center: EXPECT_NEAR(w->middle_x(), (left + right) / 2.0, 1.5) << p.text; break;
            case Align::right:
                EXPECT_LT(w->right, right) << p.text;
                EXPECT_GT(w->right, right - 6.0) << p.text;
                break;
        }
    }

    // The whole of a text too wide for its column, smaller, inside it.
    const auto normal = word(page, "Lc0");
    for (int c = 0; c < 4; ++c) {
        const std::string text = wide + std::to_string(c);
        const auto w = word(page, text);
        // The lookup compares the complete text, so one that was cut or broken over two lines is
        // not found.
        ASSERT_TRUE(w) << text << ": not cut";
        EXPECT_GE(w->left, column_left(c)) << text;
        EXPECT_LE(w->right, column_right(c)) << text;
        // The height of a word's box follows its font size, so a box under 80% of the normal
        // height shows that the text was set smaller and not just squeezed in.
        EXPECT_LT(w->bottom - w->top, 0.8 * (normal->bottom - normal->top)) << text << ": shrunk";
    }

    // Texts of different sizes in one row share its middle.
    const auto big = word(page, "Big");
    const auto small = word(page, "small");
    ASSERT_TRUE(big && small);
    // Aligned at their tops instead, the 16 pt and 7 pt texts would have middles several points
    // apart, far beyond this tolerance.
    EXPECT_NEAR(big->middle_y(), small->middle_y(), 1.5);
}

TEST_F(StraightTableTest, BoldSpansSerbianAndCjkTextComeOutInTheTextWithTheirFonts) {
    Report doc;
    Table t;
    t.widths_mm = {60, 60, 60};
    t.rows.push_back(Row{{Cell(Spans{Span("Ukupno:", true), Span(" 1.234,50")}), "Šćđžč ŠĆĐŽČ", "纸箱包装"},
                         std::nullopt, std::nullopt, std::nullopt});
    t.rows.push_back(Row{{"Ukupno:", "Đorđe Čačak", "瓦楞纸板"}, std::nullopt, std::nullopt, std::nullopt});
    doc.table(std::move(t));
    const std::string file = write(doc);
    const auto pdf = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    ASSERT_EQ(pdf.pages.size(), 1u);
    for (const char* text : {"Ukupno: 1.234,50", "Šćđžč ŠĆĐŽČ", "纸箱包装", "Đorđe Čačak", "瓦楞纸板"})
        EXPECT_THAT(pdf.pages[0], HasSubstr(text));

    // The bold span is drawn in the bold face: wider than the same word in
    // the regular one, and both faces are embedded.
    const auto words = read_words(file);
    ASSERT_EQ(words.size(), 1u);
    std::vector<Word> ukupno;
    // The words are collected in the order of the file, and the comparison below counts on the
    // bold one from the first row being at index 0 and the regular one at index 1.
    for (const Word& w : words[0])
        if (w.text == "Ukupno:") ukupno.push_back(w);
    ASSERT_EQ(ukupno.size(), 2u);
    EXPECT_GT(ukupno[0].right - ukupno[0].left, 1.03 * (ukupno[1].right - ukupno[1].left));
    const auto fonts = test::read_pdf_fonts(QString::fromStdString(file));
    const auto embeds = [&](const std::string& name, bool bold) {
        return std::any_of(fonts.begin(), fonts.end(), [&](const std::string& f) {
            // The presence of "Bold" must equal what was asked for. Without that, the bold face
            // alone would also satisfy the check for the regular DejaVuSans.
            return f.find(name) != std::string::npos && (f.find("Bold") != std::string::npos) == bold;
        });
    };
    EXPECT_TRUE(embeds("DejaVuSans", false));
    EXPECT_TRUE(embeds("DejaVuSans", true));
    EXPECT_TRUE(embeds("WenQuanYi", false));
}

TEST_F(StraightTableTest, FillsAndGridAreDrawnAsTheTableAsks) {
    const QColor table_fill(0xDD, 0xEE, 0xFF), alternate(0xF5, 0xF5, 0xDC), heading(0x80, 0x80, 0x80);
    const QColor row_fill(0xFF, 0xCC, 0xCC), cell_fill(0xCC, 0xFF, 0xCC);
    // The palest limit is set under the heading's grey (0x80 is 128), so none of the fills counts
    // as dark and a dark pixel between the texts means a grid line.
    const auto dark = [](QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; };
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
               std::abs(a.blue() - b.blue()) <= 3;
    };
    const struct {
        const char* name;
        double grid_pt;
        bool inner_grid;
        bool separate_borders;
    } grids[] = {
            {"inner grid", 1.0, true, false},
            {"separate borders", 1.0, true, true},
            {"outline only", 1.0, false, false},
            {"no grid", 0.0, true, false},
    };
    for (const auto& g : grids) {
        Report doc;
        Table t;
        t.widths_mm = {40, 40};
        t.placement = Align::left;
        t.grid_pt = g.grid_pt;
        t.inner_grid = g.inner_grid;
        t.separate_borders = g.separate_borders;
        t.fill = table_fill;
        t.alternate_fill = alternate;
        t.heading_rows = 1;
        t.rows.push_back(Row{{"H0", "H1"}, heading, TextStyle{10.0, true, Qt::white}, std::nullopt});
        for (int r = 0; r < 5; ++r)
            t.rows.push_back(Row{{"A" + std::to_string(r), "B" + std::to_string(r)}, std::nullopt, std::nullopt,
                                 std::nullopt});
        // Row 0 is the heading, so rows[4] is the one that reads "A3" and rows[5] holds "A4" and
        // "B4". Alternation counts body rows from A0, which gives A1 and A3 the alternate fill.
        t.rows[4].fill = row_fill;          // a body row the alternate fill would take
        t.rows[5].cells[1].fill = cell_fill;  // one cell of a plain row
        doc.table(std::move(t));
        const std::string file = write(doc);
        const QImage image = render(file, 1);
        ASSERT_FALSE(image.isNull()) << g.name;
        const auto words = read_words(file);
        ASSERT_EQ(words.size(), 1u);
        const auto pixel = [&](double x_pt, double y_pt) {
            return image.pixelColor(static_cast<int>(std::floor(x_pt * 2.0)), static_cast<int>(std::floor(y_pt * 2.0)));
        };
        // Beside each cell's text, inside its fill.
        const auto fill_of = [&](const std::string& text) {
            const auto w = word(words[0], text);
            // A missing word gives a default QColor, whose channels are all 0. That is near none
            // of the expected fills, so the check fails as it should.
            return w ? pixel(w->right + 6.0, w->middle_y()) : QColor();
        };
        const struct {
            const char* cell;
            QColor fill;
        } fills[] = {
                {"H0", heading},   {"A0", table_fill}, {"A1", alternate}, {"A2", table_fill},
                {"A3", row_fill},  {"A4", table_fill}, {"B4", cell_fill}, {"B1", alternate},
        };
        for (const auto& f : fills)
            EXPECT_TRUE(near(fill_of(f.cell), f.fill)) << g.name << ", " << f.cell << ": " << fill_of(f.cell).name().toStdString();

        // The lines: between the columns, between two rows, and round the table.
        const auto a1 = word(words[0], "A1");
        const auto a2 = word(words[0], "A2");
        ASSERT_TRUE(a1 && a2);
        // The second column starts 15 + 40 = 55 mm from the page edge, about 155.9 pt.
        const double between_columns = (MARGIN_MM + 40.0) * PT_PER_MM;
        const double between_rows = (a1->bottom + a2->top) / 2.0;
        const double left_edge = MARGIN_MM * PT_PER_MM + 0.5;
        // A line within a point and a half of where it belongs, across it.
        const auto line_across_x = [&](double x_pt, double y_pt) {
            // Seven samples, half a point apart, which is one pixel at 144 dpi. Steps of 0.5 are
            // exact in binary, so the sample at +1.5 is taken too.
            for (double dx = -1.5; dx <= 1.5; dx += 0.5)
                if (dark(pixel(x_pt + dx, y_pt))) return true;
            return false;
        };
        const auto line_across_y = [&](double x_pt, double y_pt) {
            for (double dy = -1.5; dy <= 1.5; dy += 0.5)
                if (dark(pixel(x_pt, y_pt + dy))) return true;
            return false;
        };
        // Inner lines need both a line width and the inner grid switched on. The "no grid" case
        // leaves inner_grid true with a width of 0 and must draw none.
        const bool inner = g.grid_pt > 0.0 && g.inner_grid;
        EXPECT_EQ(line_across_x(between_columns, a1->middle_y()), inner) << g.name << ": between the columns";
        // Sampled 20 pt into the first column, clear of the vertical lines at its edges, so a dark
        // pixel here comes from the line between the rows.
        EXPECT_EQ(line_across_y(MARGIN_MM * PT_PER_MM + 20.0, between_rows), inner) << g.name << ": between rows";
        EXPECT_EQ(line_across_x(left_edge, a1->middle_y()), g.grid_pt > 0.0) << g.name << ": the outline";
    }
}

TEST_F(StraightTableTest, StopAtAnyPageLeavesNoFileAndLaysOutNoMore) {
    for (const int stop_at : {1, 2, 5}) {
        Report doc;
        doc.paragraph({Span("Before")});
        // 600 rows of about 7 mm fill well over five pages, so the latest stop tried still falls
        // in the middle of the table.
        doc.table(numbered(600));
        doc.paragraph({Span("After")});
        int calls = 0;
        const auto written = doc.write(workdir_->file("stopped.pdf"), [&](std::size_t, std::size_t) {
            // Returning false stops the writing. With stop_at 1 the first call already refuses;
            // with 5, four calls agree and the fifth refuses.
            return ++calls < stop_at;
        });
        ASSERT_FALSE(written.ok()) << stop_at;
        EXPECT_EQ(written.error().key, "pdf_nije_sacuvan");
        // The counter would pass stop_at if the callback were called again after its refusal.
        EXPECT_EQ(calls, stop_at) << "no page told once stopped";
        EXPECT_FALSE(workdir_->exists("stopped.pdf")) << stop_at;
    }
}

}  // namespace
}  // namespace vlx::core::report
