// The workbook reader over files written by other tools (libxlsxwriter
// called directly, and raw XML parts zipped here as a second writer would
// make them): the first sheet in workbook order, shared and inline strings,
// numbers as their digits, booleans, blanks, date cells as dates, only the
// cells that exist, and clear refusals for files that are no workbook, are
// damaged, hold error values or go beyond the limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QFileInfo>
#include <xlsxwriter.h>

#include "core/progress.h"
#include "core/xlsx_reader.h"
#include "support/raw_xlsx.h"
#include "support/workdir.h"

using vlx::core::xlsx::CellValue;
using vlx::core::xlsx::column_letters;
using vlx::core::xlsx::read_first_sheet;
using vlx::core::xlsx::MAX_CELL_CHARACTERS;
using vlx::core::xlsx::MAX_SHEET_COLUMNS;
using vlx::core::xlsx::MAX_SHEET_ROWS;
using vlx::Json;
using Kind = vlx::core::xlsx::CellValue::Kind;

namespace {

// Gives each test a work directory and a way to put one libxlsxwriter book into it. A book is
// written and closed before its path comes back, so a test reads a finished file.
class XlsxReaderTest : public vlx::test::WorkdirTest {
protected:
    // Writes a workbook with libxlsxwriter; `fill` gets the workbook and its
    // first sheet. In constant-memory mode the library writes inline strings.
    std::string write_book(const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill, bool inline_strings = false,
                           const char* first_sheet = "Cenovnik") {
        // The name is the same on each call, so a second book in one test replaces the first. Read
        // a book before writing the next.
        const std::string path = workdir_->file("book.xlsx");
        lxw_workbook_options options{};
        // In constant-memory mode the library flushes a row once a later one is begun, and a
        // flushed row cannot be written again. A `fill` meant for inline strings therefore has to
        // write its rows from top to bottom.
        options.constant_memory = inline_strings ? LXW_TRUE : LXW_FALSE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        // Added before `fill` runs, which makes this sheet the first in workbook order whatever
        // sheets `fill` adds after it.
        lxw_worksheet* sheet = workbook_add_worksheet(book, first_sheet);
        fill(book, sheet);
        // Closing is what writes the file. It also frees the book with its sheets and formats, so
        // no pointer taken inside `fill` may be used after this.
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path;
    }

};

// The format belongs to `book` and is freed when the book is closed. It can be used for cells of
// that book only.
lxw_format* number_format(lxw_workbook* book, const char* code) {
    lxw_format* f = workbook_add_format(book);
    format_set_num_format(f, code);
    return f;
}

// The same sheet goes through both ways of storing strings, and one set of expectations serves for
// both, so a difference between the two paths in the reader shows up under its own trace.
TEST_F(XlsxReaderTest, FirstSheetInWorkbookOrderWithItsHeaderAndTexts) {
    for (const bool inline_strings : {false, true}) {
        SCOPED_TRACE(inline_strings ? "inline strings" : "shared strings");
        const std::string path = write_book(
            [](lxw_workbook* book, lxw_worksheet* sheet) {
                worksheet_write_string(sheet, 0, 0, "naziv", nullptr);
                worksheet_write_string(sheet, 0, 1, "Cena ", nullptr);
                worksheet_write_string(sheet, 0, 2, "jedinica", nullptr);
                worksheet_write_string(sheet, 1, 0, "Karton Čćž", nullptr);
                worksheet_write_string(sheet, 1, 2, "kom", nullptr);
                // Rows and columns count from 0 here, so this is cell B4. Row 3 is left unwritten,
                // and A4 has no cell, yet the row must still put its text in the second column.
                worksheet_write_string(sheet, 3, 1, "12,50", nullptr);
                // The second sheet is the one shown on opening; the first
                // in workbook order is still the one read.
                lxw_worksheet* other = workbook_add_worksheet(book, "Drugi");
                worksheet_write_string(other, 0, 0, "not this one", nullptr);
                // Activating changes only which sheet a spreadsheet program shows first; the order
                // of the sheets in the workbook stays.
                worksheet_activate(other);
            },
            inline_strings);

        const auto read = read_first_sheet(path);
        // ASSERT rather than EXPECT: the lines below reach into the sheet, which exists only if
        // the read went right.
        ASSERT_TRUE(read.ok()) << read.error().text();
        EXPECT_EQ(read->name, "Cenovnik");
        EXPECT_EQ(read->header, (std::vector<std::string>{"naziv", "Cena ", "jedinica"}));
        EXPECT_EQ(read->column("naziv"), 0U);
        EXPECT_EQ(read->column("Cena "), 1U);
        EXPECT_FALSE(read->column("cena").has_value()) << "names compare exactly";
        ASSERT_EQ(read->rows.size(), 2U) << "the blank row between holds nothing and is not kept";
        EXPECT_EQ(read->rows[0].number(), 2U);
        EXPECT_EQ(read->rows[1].number(), 4U) << "a row keeps its number in the sheet";
        // B2 was not written, but C2 was, so the row's size is 3 with a gap in it. Size means the
        // last held column plus one, not the number of cells.
        EXPECT_EQ(read->rows[0].size(), 3U);
        EXPECT_EQ(read->rows[1].size(), 2U) << "a row reaches its own last cell";

        const auto& first = read->rows[0];
        EXPECT_EQ(first[0].kind, Kind::text);
        EXPECT_EQ(first[0].text, "Karton Čćž");
        EXPECT_TRUE(first[1].is_empty());
        EXPECT_EQ(first[1].text, "");
        EXPECT_EQ(first[2].text, "kom");
        // Column 2 lies beyond this row's size of 2. Indexing there gives an empty value, so
        // callers can walk the header's columns without checking how long each row is.
        EXPECT_TRUE(read->rows[1][2].is_empty()) << "past a row's last cell every cell is empty";
        EXPECT_EQ(read->rows[1][1].kind, Kind::text);
        EXPECT_EQ(read->rows[1][1].text, "12,50") << "a text that looks like a number stays text";
    }
}

// One column is one case: its header names the behaviour, row 2 holds the value, and `expected`
// keeps the kind and text wanted at the same index.
TEST_F(XlsxReaderTest, NumbersBooleansAndDateCells) {
    struct Expect {
        const char* behaviour;
        Kind kind;
        std::string text;
    };
    std::vector<Expect> expected;
    // The lambda fills `expected` by reference while the book is written. It goes back and forth
    // between the header row and the row below, which works only in the default mode; in
    // constant-memory mode the header cells after the first would be lost, their row being flushed
    // already.
    const std::string path = write_book([&](lxw_workbook* book, lxw_worksheet* sheet) {
        lxw_format* iso = number_format(book, "yyyy-mm-dd");
        lxw_format* local = number_format(book, "dd.mm.yyyy");
        lxw_format* stamp = number_format(book, "yyyy-mm-dd hh:mm:ss");
        // Set by index and not by a code string, so the reader has no format text to look at and
        // must know number 14 as a date by itself.
        lxw_format* builtin = workbook_add_format(book);
        format_set_num_format_index(builtin, 14);  // Excel's own short date
        lxw_format* time_only = number_format(book, "hh:mm");
        lxw_format* money = number_format(book, "#,##0.00");
        lxw_format* days = number_format(book, "0 \"days\"");  // a quoted "d" is no day part
        lxw_format* bracket = number_format(book, "[Red]0.00");
        // Half past one is 13.5 / 24 = 0.5625 of a day, so the stored serial has a fraction that
        // the date must drop.
        lxw_datetime afternoon{2024, 5, 1, 13, 30, 0};
        lxw_datetime new_year{2025, 1, 1, 0, 0, 0};
        // One second short of midnight is a fraction of about 0.99999. Rounding the serial instead
        // of cutting it would give 2024-01-01.
        lxw_datetime before_midnight{2023, 12, 31, 23, 59, 59};
        // With no year, month or day the serial is the bare fraction, 12 / 24 = 0.5, which is the
        // number the case expects back.
        lxw_datetime noon{0, 0, 0, 12, 0, 0};

        int col = 0;
        // Writes the header text, records the expectation and returns the column for the value. As
        // it runs as an argument of the write call, the cell and its expectation cannot drift
        // apart; each call takes up one column.
        const auto head = [&](const Expect& e) {
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(col), e.behaviour, nullptr);
            expected.push_back(e);
            // The old value is returned and the counter moves on, so the first call gives column 0
            // and the next one 1.
            return static_cast<lxw_col_t>(col++);
        };
        worksheet_write_number(sheet, 1, head({"whole number reads as its digits", Kind::number, "123"}), 123, nullptr);
        worksheet_write_number(sheet, 1, head({"fraction in its shortest form", Kind::number, "12.5"}), 12.5, nullptr);
        worksheet_write_number(sheet, 1, head({"negative whole number", Kind::number, "-3"}), -3, nullptr);
        // The shortest form of this value would be 1e+20. A double holds 1e20 exactly, so the 21
        // digits expected are its true value and no rounding artefact.
        worksheet_write_number(sheet, 1, head({"large number without exponent", Kind::number, "100000000000000000000"}),
                               1e20, nullptr);
        worksheet_write_number(sheet, 1, head({"money format stays a number", Kind::number, "1234.5"}), 1234.5, money);
        worksheet_write_number(sheet, 1, head({"quoted text in a format is no date", Kind::number, "7"}), 7, days);
        worksheet_write_number(sheet, 1, head({"bracketed colour is no date", Kind::number, "2"}), 2, bracket);
        worksheet_write_datetime(sheet, 1, head({"time-only format stays a number", Kind::number, "0.5"}),
                                 &noon, time_only);
        worksheet_write_boolean(sheet, 1, head({"true", Kind::boolean, "TRUE"}), 1, nullptr);
        worksheet_write_boolean(sheet, 1, head({"false", Kind::boolean, "FALSE"}), 0, nullptr);
        worksheet_write_datetime(sheet, 1, head({"iso date", Kind::date, "2024-05-01"}), &afternoon, iso);
        worksheet_write_datetime(sheet, 1, head({"local date format", Kind::date, "2025-01-01"}), &new_year, local);
        worksheet_write_datetime(sheet, 1, head({"date-time gives the date alone", Kind::date, "2023-12-31"}),
                                 &before_midnight, stamp);
        worksheet_write_datetime(sheet, 1, head({"built-in short date", Kind::date, "2024-05-01"}), &afternoon, builtin);
        // The library calculates nothing: the 3 is the result handed to it and stored beside the
        // formula. The reader is to return that stored number, not to work out the sum.
        worksheet_write_formula_num(sheet, 1, head({"formula gives its stored result", Kind::number, "3"}), "=1+2",
                                    nullptr, 3);
        // No value is written for this column, so the returned index is dropped. The column still
        // needs its place in `expected`, or the case after it would be compared with the wrong
        // cell.
        head({"empty cell", Kind::empty, ""});
        // `col` is read before the `head` call below moves it on, so the text and its header both
        // land in column 16. Without this last cell the row would end at column 14 and the blank
        // would not count towards its size.
        worksheet_write_string(sheet, 1, static_cast<lxw_col_t>(col), "last", nullptr);
        head({"text after the blank", Kind::text, "last"});
    });

    const auto read = read_first_sheet(path);
    ASSERT_TRUE(read.ok()) << read.error().text();
    ASSERT_EQ(read->rows.size(), 1U);
    const auto& row = read->rows[0];
    // Seventeen columns are expected, the blank one among them, because the text in the last
    // column makes the row reach past it. The loop below relies on equal sizes.
    ASSERT_EQ(row.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].behaviour);
        EXPECT_EQ(read->header[i], expected[i].behaviour);
        EXPECT_EQ(row[i].kind, expected[i].kind);
        EXPECT_EQ(row[i].text, expected[i].text);
    }
    // Fixed positions in the order of the `head` calls: 10 is the iso date, 1 the fraction 12.5
    // and 8 the true value. A case inserted ahead of these shifts them.
    const CellValue& date = row[10];
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 5);
    EXPECT_EQ(date.day, 1);
    EXPECT_DOUBLE_EQ(row[1].number, 12.5);
    EXPECT_TRUE(row[8].boolean);
}

// A refusal has to carry a key, the path as a parameter and the path in its text, and must leave
// the directory as it was.
TEST_F(XlsxReaderTest, FilesThatAreNoWorkbookAreRefusedAndLeftAsTheyAre) {
    struct Case {
        const char* behaviour;
        std::string name;
        std::string bytes;  // empty: no file at all
        std::string key;
    };
    // The last case is 22 bytes, 4 of signature and 18 of zeros: the end record of a zip with no
    // entries. Its length is given as 4 because the bytes are built by count, and the zeros after
    // them must be kept too.
    const std::vector<Case> cases = {
        {"missing file", "missing.xlsx", "", "excel_file_missing"},
        {"text under an .xlsx name", "notes.xlsx", "naziv;cena;jedinica\nKarton;12;kom\n", "excel_file_not_a_workbook"},
        {"zip that holds no workbook", "other.xlsx", std::string("PK\x05\x06", 4) + std::string(18, '\0'),
         "excel_file_not_a_workbook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::string path = workdir_->file(c.name);
        if (!c.bytes.empty()) {
            // The unnamed stream is closed at the end of this statement, so the bytes are on disk
            // before the snapshot and the read. Binary mode keeps line ends unchanged on Windows.
            std::ofstream(path, std::ios::binary) << c.bytes;
        }
        const auto before = workdir_->snapshot();
        const auto read = read_first_sheet(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().key, c.key);
        EXPECT_EQ(read.error().params["file"], path);
        EXPECT_NE(read.error().text().find(path), std::string::npos);
        // Equal snapshots mean the read made, changed and removed nothing in the directory, and
        // for the missing file that it did not create one.
        EXPECT_EQ(workdir_->snapshot(), before);
    }
}

// A sheet of some thousand rows, its part over a megabyte: the count rises
// from nothing to its total as the part is unpacked and then parsed, every
// few hundred rows, and a stop before the end leaves nothing read.
TEST_F(XlsxReaderTest, TheReadCountsTheSheetUpToItsTotalAndStopsWhenAsked) {
    // 5000 texts of 200 characters are 1 000 000 bytes, and the markup around each lifts the part
    // over 1 048 576.
    constexpr int ROWS = 5000;
    const std::string long_text(200, 'x');
    // Inline strings are essential here. As a shared string the long text would be stored once and
    // the sheet part would shrink far below a megabyte.
    const std::string path = write_book(
        [&](lxw_workbook*, lxw_worksheet* sheet) {
            worksheet_write_string(sheet, 0, 0, "naziv", nullptr);
            worksheet_write_string(sheet, 0, 1, "cena", nullptr);
            for (int r = 1; r <= ROWS; ++r) {
                worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0, long_text.c_str(), nullptr);
                worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 1, r, nullptr);
            }
        },
        true);

    std::vector<std::pair<std::size_t, std::size_t>> heard;
    // The answer decides whether the read goes on: true continues, false stops it. This first run
    // listens only and records each pair for the checks below.
    const auto read = read_first_sheet(path, [&](std::size_t done, std::size_t total) {
        heard.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(read.ok()) << read.error().text();
    ASSERT_EQ(read->rows.size(), static_cast<std::size_t>(ROWS));
    EXPECT_DOUBLE_EQ(read->rows.back()[1].number, ROWS);

    ASSERT_GE(heard.size(), 3u);
    // The total counts the part twice, once for unpacking and once for parsing, so `total / 2` is
    // the border between the two phases.
    const std::size_t total = heard.front().second;
    EXPECT_GT(total, 2u * 1024 * 1024) << "twice a part of over a megabyte";
    EXPECT_EQ(heard.front().first, 0u);
    EXPECT_EQ(heard.back(), std::make_pair(total, total));
    // Counts strictly between 0 and the middle belong to unpacking, those strictly between the
    // middle and the total to parsing. The start, the exact middle and the end fall in neither, so
    // the reports at those points do not disturb the tallies.
    std::size_t unpacking = 0, parsing = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].second, total) << i;
        if (i > 0) {
            EXPECT_GE(heard[i].first, heard[i - 1].first) << i;
        }
        if (heard[i].first > 0 && heard[i].first < total / 2) ++unpacking;
        if (heard[i].first > total / 2 && heard[i].first < total) ++parsing;
    }
    EXPECT_GE(unpacking, 1u) << "the part is counted as it is unpacked";
    // The header row counts too, hence ROWS + 1, and the division drops the rest. With a step of
    // 500, say, 5001 / 500 gives 10 reports; the closing report at the total is left out above.
    EXPECT_EQ(parsing, static_cast<std::size_t>(ROWS + 1) / vlx::core::PROGRESS_ROWS) << "every few hundred rows";
    // Becomes the index of the first report past the middle. The search ends at the last report at
    // the latest, since its count is the total.
    std::size_t first_parsed = 0;
    while (heard[first_parsed].first <= total / 2) ++first_parsed;

    struct Stop {
        const char* behaviour;
        std::size_t at_call;  // the call that answers false, from 0
        bool read;
    };
    // The same file gives the same reports again, so positions found in the first run pick the
    // moments to stop. A false on the last report comes when the work is done and the read still
    // succeeds with its rows.
    for (const Stop stop : {Stop{"before the part is unpacked", 0, false}, Stop{"while it is parsed", first_parsed + 1, false},
                            Stop{"once it is read whole", heard.size() - 1, true}}) {
        SCOPED_TRACE(stop.behaviour);
        std::size_t calls = 0;
        // `calls++` compares the old count, so for `at_call` 0 the first report answers false and
        // leaves `calls` at 1. That is why exactly `at_call + 1` reports are expected after a
        // stop.
        const auto stopped =
            read_first_sheet(path, [&](std::size_t, std::size_t) { return calls++ != stop.at_call; });
        ASSERT_EQ(stopped.ok(), stop.read);
        if (!stop.read) {
            EXPECT_EQ(stopped.error().key, "excel_read_stopped");
            EXPECT_EQ(stopped.error().params["file"], path);
            EXPECT_EQ(calls, stop.at_call + 1) << "no word after the stop";
        } else {
            EXPECT_EQ(stopped->rows.size(), static_cast<std::size_t>(ROWS));
        }
    }
}

// ---- workbooks of a second writer, part by part ----------------------------

using vlx::test::RawPart;

// A shared-string cell, an inline-string cell and a number cell.
std::string s_cell(const char* ref, int index) {
    // The index is written as given, with no check against the table, so a test can point past the
    // last entry on purpose, as the cell B7 with index 9 does further down.
    return std::string("<c r=\"") + ref + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}
// Number and cells go in unchecked, which lets tests build row 0, a row past the last one allowed,
// or the same row twice.
std::string row(int number, const std::string& cells) {
    return "<row r=\"" + std::to_string(number) + "\">" + cells + "</row>";
}

// For books made of hand-written parts, where the tests control XML that libxlsxwriter would not
// produce. `write` reuses one file name, so each call replaces the book of the call before.
class RawWorkbookTest : public vlx::test::WorkdirTest {
protected:
    std::string write(const std::vector<RawPart>& parts) {
        const std::string path = workdir_->file("raw.xlsx");
        vlx::test::write_raw_parts(path, parts);
        return path;
    }
};

// The table holds entries 0 to 6. If the reader dropped the two blanks, index 4 would give the
// text of entry 6 and index 6 would fall off the end, so the cells after the blanks show whether
// places are kept.
TEST_F(RawWorkbookTest, EverySharedStringIndexReadsItsOwnEntry) {
    // Entries 2 and 3 are blank, written both ways; 5 is rich text with a
    // phonetic run that is no part of the text.
    const std::string strings =
        "<si><t>naziv</t></si><si><t>jedinica</t></si><si><t/></si><si><t></t></si><si><t>kom</t></si>"
        "<si><r><t>Kar</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ton </t></r><r><t>A&amp;B</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>KA</t></rPh></si><si><t>tip_proizvoda</t></si>";
    // The blanks are used in both orders, 2 then 3 in the second row and 3 then 2 around a text in
    // the third, so a value carried over from the cell before would be seen.
    const std::string data = row(1, s_cell("A1", 0) + s_cell("B1", 1) + s_cell("C1", 6)) +
                             row(2, s_cell("A2", 5) + s_cell("B2", 2) + s_cell("C2", 3)) +
                             row(3, s_cell("A3", 3) + s_cell("B3", 4) + s_cell("C3", 2));
    const auto read = read_first_sheet(write(vlx::test::one_sheet_workbook(data, strings)));
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read->name, "List1");
    EXPECT_EQ(read->header, (std::vector<std::string>{"naziv", "jedinica", "tip_proizvoda"}));
    ASSERT_EQ(read->rows.size(), 2U);
    const auto& second = read->rows[0];
    EXPECT_EQ(second[0].text, "Karton A&B") << "rich-text runs joined, the phonetic run left out";
    EXPECT_TRUE(second[1].is_empty()) << "<t/> is a blank of its own, not the entry before it";
    EXPECT_TRUE(second[2].is_empty()) << "<t></t> too";
    // B2 and C2 are in the XML, but they hold blanks and do not extend the row. Its size ends at
    // A2.
    EXPECT_EQ(second.size(), 1U);
    const auto& third = read->rows[1];
    EXPECT_TRUE(third[0].is_empty());
    EXPECT_EQ(third[1].text, "kom") << "the entries after the blanks keep their places";
    EXPECT_TRUE(third[2].is_empty());
}

TEST_F(RawWorkbookTest, CellsWithoutReferencesInlineTextFormulasAndDates) {
    // A cell's s attribute counts within cellXfs only. The extra entry in cellStyleXfs has a date
    // format to catch a mix-up: were both lists counted together, s 1 would find the plain format
    // and s 2 the date format, the reverse of what is expected.
    const std::string styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"4\"/></cellXfs>";
    // No row or cell carries a reference, so places follow from order alone: the first cell is
    // column A, the next B, and so on. The second row has six cells against four header names, so
    // a row may be wider than the header.
    const std::string data =
        "<row><c t=\"inlineStr\"><is><t>Datum</t></is></c><c t=\"inlineStr\"><is><t>Iznos</t></is></c>"
        "<c t=\"inlineStr\"><is><t>Zbir</t></is></c><c t=\"inlineStr\"><is><t>Da</t></is></c></row>"
        "<row><c s=\"1\"><v>45383</v></c><c s=\"2\"><v>1234.5</v></c><c><f>B2*2</f><v>2469</v></c>"
        "<c t=\"b\"><v>1</v></c><c t=\"str\"><f>\"x\"</f><v>tekst</v></c><c t=\"str\"><f>\"\"</f><v></v></c></row>";
    const auto read = read_first_sheet(write(vlx::test::one_sheet_workbook(data, {}, styles)));
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read->header, (std::vector<std::string>{"Datum", "Iznos", "Zbir", "Da"}));
    ASSERT_EQ(read->rows.size(), 1U);
    const auto& r = read->rows[0];
    EXPECT_EQ(r.number(), 2U) << "a row without a number follows the one before";
    EXPECT_EQ(r[0].kind, Kind::date);
    // Serial 45292 is 1 January 2024. Adding 31, 29 and 31 days for the leap year's first three
    // months gives 45383, the first of April.
    EXPECT_EQ(r[0].text, "2024-04-01");
    EXPECT_EQ(r[1].kind, Kind::number) << "a money format is no date";
    EXPECT_EQ(r[1].text, "1234.5");
    EXPECT_EQ(r[2].text, "2469") << "a formula gives its stored result";
    EXPECT_EQ(r[3].text, "TRUE");
    EXPECT_EQ(r[4].text, "tekst");
    EXPECT_TRUE(r[5].is_empty()) << "a formula whose stored result is empty text is blank";
    // The sixth cell is present with an empty stored result, which counts as blank and leaves the
    // size at 5. A formula with no stored result at all is a different matter and is refused in
    // the test below.
    EXPECT_EQ(r.size(), 5U);
}

// Each workbook is refused, naming what is wrong and where.
TEST_F(RawWorkbookTest, DamagedWorkbooksAndCellsThatCannotBeReadAreRefused) {
    const std::string header = row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>naziv</t></is></c>");
    const std::string good_rows = row(2, "<c r=\"A2\"><v>1</v></c>") + row(3, "<c r=\"A3\"><v>2</v></c>");
    // Swaps the sheet's XML in an otherwise whole workbook, so that a refusal can come only from
    // the sheet.
    auto with_sheet = [&](const std::string& sheet_xml) {
        auto parts = vlx::test::one_sheet_workbook("");
        for (auto& part : parts)
            if (part.name == "xl/worksheets/sheet1.xml") part.text = sheet_xml;
        return parts;
    };
    // Index 4 must be the sheet part of the workbook built here. The cuts below look for row
    // markup in this text and depend on finding it.
    const std::string whole = vlx::test::one_sheet_workbook(header + good_rows)[4].text;
    const std::string long_text(MAX_CELL_CHARACTERS + 1, 'x');
    struct Case {
        const char* behaviour;
        std::vector<RawPart> parts;
        std::string key;
        Json params;  // the parameters that must be there, beyond the file
    };
    // Row 3's opening up to its number is 10 characters; 4 more take in the closing bracket and
    // the start of its cell tag, so the first cut ends inside that cell. The case closing an
    // unopened element cuts before the first cell's end tag and then closes the row over it. XFE
    // is column 24 * 676 + 6 * 26 + 5 = 16 385, one past the limit, and row 1 048 577 is likewise
    // one too many.
    const std::vector<Case> cases = {
        {"a shared-string index past the last entry",
         vlx::test::one_sheet_workbook(header + row(2, s_cell("A2", 0)) + row(7, s_cell("B7", 9)),
                                       "<si><t>only</t></si>"),
         "excel_shared_string_missing", Json{{"row", 7}, {"column", "B"}, {"index", "9"}}},
        {"a sheet cut off in the middle of a row",
         with_sheet(whole.substr(0, whole.find("<row r=\"3\"") + 14)), "excel_part_damaged",
         Json{{"part", "xl/worksheets/sheet1.xml"}, {"e", "it ends inside <c>"}}},
        {"a sheet cut off right after a complete row",
         with_sheet(whole.substr(0, whole.find("<row r=\"3\""))), "excel_part_damaged",
         Json{{"part", "xl/worksheets/sheet1.xml"}, {"e", "it ends inside <sheetData>"}}},
        {"a sheet closing an element it never opened",
         with_sheet(whole.substr(0, whole.find("</c></row>")) + "</row></sheetData></worksheet>"), "excel_part_damaged",
         Json{{"part", "xl/worksheets/sheet1.xml"}, {"e", "</row> closes an element it did not open"}}},
        {"a cut-off shared-strings part",
         vlx::test::one_sheet_workbook(header + row(2, s_cell("A2", 0)), "<si><t>one</t></si><si><t>tw"),
         "excel_part_damaged", Json{{"part", "xl/sharedStrings.xml"}, {"e", "</sst> closes an element it did not open"}}},
        {"a row numbered zero", vlx::test::one_sheet_workbook(header + row(0, "<c><v>1</v></c>")), "excel_part_damaged",
         Json{{"part", "xl/worksheets/sheet1.xml"}, {"e", "a row is numbered \"0\""}}},
        {"a cell at no place", vlx::test::one_sheet_workbook(header + row(2, "<c r=\"2A\"><v>1</v></c>")),
         "excel_part_damaged", Json{{"part", "xl/worksheets/sheet1.xml"}, {"e", "a cell stands at \"2A\""}}},
        {"a cell before any row", vlx::test::one_sheet_workbook("<c><v>1</v></c>" + header), "excel_part_damaged",
         Json{{"part", "xl/worksheets/sheet1.xml"}, {"e", "a cell stands outside any row"}}},
        {"an error value with its formula", vlx::test::one_sheet_workbook(header + row(7, "<c r=\"C7\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>")),
         "excel_cell_error_value", Json{{"row", 7}, {"column", "C"}, {"value", "#DIV/0!"}}},
        {"a formula that keeps no result",
         vlx::test::one_sheet_workbook(header + row(5, "<c r=\"B5\"><f>NOW()</f></c>")),
         "excel_formula_without_value", Json{{"row", 5}, {"column", "B"}}},
        {"a text formula that keeps no result, among cells that read",
         vlx::test::one_sheet_workbook(header + good_rows + row(4, "<c r=\"A4\"><v>3</v></c><c r=\"C4\" t=\"str\"><f>A4&amp;\"x\"</f></c>")),
         "excel_formula_without_value", Json{{"row", 4}, {"column", "C"}}},
        {"an error value alone", vlx::test::one_sheet_workbook(header + row(2, "<c r=\"AB2\" t=\"e\"><v>#VALUE!</v></c>")),
         "excel_cell_error_value", Json{{"row", 2}, {"column", "AB"}, {"value", "#VALUE!"}}},
        {"a number cell holding NaN", vlx::test::one_sheet_workbook(header + row(4, "<c r=\"D4\"><v>NaN</v></c>")),
         "excel_cell_not_a_number", Json{{"row", 4}, {"column", "D"}, {"value", "NaN"}}},
        {"a boolean cell holding neither truth value",
         vlx::test::one_sheet_workbook(header + row(3, "<c r=\"B3\" t=\"b\"><v>yes</v></c>")), "excel_cell_not_a_boolean",
         Json{{"row", 3}, {"column", "B"}, {"value", "yes"}}},
        {"a row past Excel's last", vlx::test::one_sheet_workbook(header + row(1048577, "<c><v>1</v></c>")),
         "excel_sheet_too_many_rows", Json{{"row", 1048577}, {"limit", "1 048 576"}}},
        {"a column past Excel's last", vlx::test::one_sheet_workbook(header + row(2, "<c r=\"XFE2\"><v>1</v></c>")),
         "excel_sheet_too_many_columns", Json{{"row", 2}, {"column", "XFE"}, {"limit", "16 384"}}},
        {"a text longer than a cell may hold",
         vlx::test::one_sheet_workbook(header + row(2, "<c r=\"A2\" t=\"inlineStr\"><is><t>" + long_text + "</t></is></c>")),
         "excel_cell_too_long", Json{{"row", 2}, {"column", "A"}, {"limit", "32 767"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::string path = write(c.parts);
        const auto before = workdir_->snapshot();
        const auto read = read_first_sheet(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().key, c.key) << read.error().text();
        EXPECT_EQ(read.error().params["file"], path);
        // Both sides are compared as text, so a row given as the number 7 matches however the
        // error stores it. Only the listed parameters are checked; an error may carry more.
        for (const auto& [name, value] : c.params.items())
            EXPECT_EQ(read.error().field(name), vlx::core::field_text(value)) << name << " in " << read.error().text();
        EXPECT_NE(read.error().text().find(path), std::string::npos);
        EXPECT_EQ(workdir_->snapshot(), before);
    }
}

// The counterpart of the too-long case: exactly the limit is accepted. The last letter takes two
// bytes in UTF-8, so 32 767 characters make 32 768 bytes, and counting bytes would refuse this
// text.
TEST_F(RawWorkbookTest, ATextAsLongAsACellMayHoldIsRead) {
    const std::string text(MAX_CELL_CHARACTERS - 1, 'x');
    const auto read = read_first_sheet(write(vlx::test::one_sheet_workbook(
        row(1, "<c r=\"A1\" t=\"inlineStr\"><is><t>" + text + "č</t></is></c>"))));
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read->header.front(), text + "č") << "characters are counted, not bytes";
}

// A part that ends inside an attribute holding an entity, or in two
// entities, is refused naming the part, whichever part it is; the same
// workbook whole reads.
TEST_F(RawWorkbookTest, APartEndingInsideAnAttributeOrInEntitiesIsRefusedNamingIt) {
    // Strings and styles are both given so that each part named in the loop exists. The whole book
    // is read first to show that the refusals below come from the cut alone.
    const auto whole = vlx::test::one_sheet_workbook(row(1, s_cell("A1", 0)), "<si><t>naziv</t></si>",
                                                     "<cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs>");
    const auto read_whole = read_first_sheet(write(whole));
    ASSERT_TRUE(read_whole.ok()) << read_whole.error().text();
    EXPECT_EQ(read_whole->header, std::vector<std::string>{"naziv"});
    for (const std::string part : {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                   "xl/sharedStrings.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml"}) {
        for (const std::string ending : {"<x a=\"&amp;", "<l>&p;&r;"}) {
            SCOPED_TRACE(part + " ending in " + ending);
            auto parts = whole;
            // The search for the root starts after the XML declaration, whose own bracket would
            // otherwise be taken for the root's. The part then keeps the declaration and the
            // root's start tag, followed by the broken ending. The parts therefore need a
            // declaration at their head.
            for (auto& p : parts) {
                if (p.name != part) continue;
                // Cut right after the root element's start tag.
                const std::size_t root = p.text.find('<', p.text.find("?>") + 2);
                p.text = p.text.substr(0, p.text.find('>', root) + 1) + ending;
            }
            const std::string path = write(parts);
            const auto read = read_first_sheet(path);
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().key, "excel_part_damaged") << read.error().text();
            EXPECT_EQ(read.error().params["part"], part) << read.error().text();
            EXPECT_EQ(read.error().params["file"], path);
        }
    }
}

// Rows and cells are read in sheet order whatever order they come in; a
// row given in pieces is one row, and of a cell given twice the later
// value stands.
TEST_F(RawWorkbookTest, RowsAndCellsInAnyOrderAreReadInSheetOrder) {
    // Row 5 comes in two pieces with row 3 between them. Its A5 is 51 first and 50 later, and A3
    // is 31 and then 32, so the expected values show that the later one wins both within a row and
    // across pieces.
    const std::string data = row(1, "<c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>") +
                             row(5, "<c r=\"C5\"><v>53</v></c><c r=\"A5\"><v>51</v></c>") +
                             row(3, "<c r=\"A3\"><v>31</v></c><c r=\"A3\"><v>32</v></c>") +
                             row(5, "<c r=\"B5\"><v>52</v></c><c r=\"A5\"><v>50</v></c>") +
                             row(2, "<c r=\"A2\"><v>21</v></c>");
    const auto read = read_first_sheet(write(vlx::test::one_sheet_workbook(data)));
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read->header, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(read->rows.size(), 3U);
    // Lists the cells a row holds with their column letters, not the gaps, so an extra or
    // misplaced cell changes the list. Columns count from 0, so 0 is written as A.
    const auto texts = [](const vlx::core::xlsx::Row& r) {
        std::vector<std::string> out;
        for (const auto& entry : r.cells()) out.push_back(column_letters(entry.column) + "=" + entry.value.text);
        return out;
    };
    EXPECT_EQ(read->rows[0].number(), 2U);
    EXPECT_EQ(texts(read->rows[0]), std::vector<std::string>{"A=21"});
    EXPECT_EQ(read->rows[1].number(), 3U);
    EXPECT_EQ(texts(read->rows[1]), std::vector<std::string>{"A=32"}) << "the later value of a cell stands";
    EXPECT_EQ(read->rows[2].number(), 5U);
    EXPECT_EQ(texts(read->rows[2]), (std::vector<std::string>{"A=50", "B=52", "C=53"}))
        << "a row in two pieces is one row, the later piece's cell standing";
    // Access by column has to find the same cell as the list of held cells, although B5 arrived
    // after C5.
    EXPECT_EQ(read->rows[2][1].text, "52");
}

// Seconds of the fastest of three reads of the workbook at `path`.
double fastest_read(const std::string& path, std::size_t expected_rows) {
    double best = 1e9;
    // The fastest of several runs is the one least disturbed by other work on the machine, which
    // makes the ratio of two such times steadier than single measurements.
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto read = read_first_sheet(path);
        // Taken straight after the read, so neither the checks nor freeing the sheet count in the
        // time.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(read.ok()) << read.error().text();
        // A failed EXPECT does not end the function, and the sheet may be looked at only when the
        // read succeeded.
        if (read.ok()) {
            EXPECT_EQ(read->rows.size(), expected_rows);
        }
        best = std::min(best, took.count());
    }
    return best;
}

// 100 000 rows given last to first, and one row of 16 384 cells given
// right to left, read within three times the same given in order.
TEST_F(RawWorkbookTest, RowsAndCellsInDescendingOrderReadAboutAsFastAsInOrder) {
    constexpr std::size_t ROWS = 100000;
    // One more than ROWS because row 1 is the header. In the descending text that header comes
    // last and must still be taken as the header, leaving 100 000 data rows.
    std::vector<std::string> rows(ROWS + 1);
    for (std::size_t r = 1; r <= ROWS + 1; ++r) {
        const std::string n = std::to_string(r);
        rows[r - 1] = row(static_cast<int>(r), "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                                                   "\" t=\"inlineStr\"><is><t>x" + n + "</t></is></c>");
    }
    // The cells belong to row 2 and run from A2 with value 0 to XFD2 with value 16383, the widest
    // row allowed.
    std::vector<std::string> cells(MAX_SHEET_COLUMNS);
    for (std::size_t c = 0; c < MAX_SHEET_COLUMNS; ++c)
        cells[c] = "<c r=\"" + column_letters(c) + "2\"><v>" + std::to_string(c) + "</v></c>";
    // Takes iterators, so the same pieces joined from `begin` or from `rbegin` differ in order
    // alone, not in content or length.
    const auto joined = [](auto first, auto last) {
        std::string out;
        for (; first != last; ++first) out += *first;
        return out;
    };
    const std::string header = row(1, "<c r=\"A1\"><v>0</v></c>");
    struct Case {
        const char* behaviour;
        std::string ascending, descending;
        std::size_t rows;
    };
    const Case cases[] = {
        {"100 000 rows", joined(rows.begin(), rows.end()), joined(rows.rbegin(), rows.rend()), ROWS},
        {"a row of 16 384 cells", header + row(2, joined(cells.begin(), cells.end())),
         header + row(2, joined(cells.rbegin(), cells.rend())), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Two names, because both books must exist at once for the comparison and for the timing.
        const std::string up = workdir_->file("ascending.xlsx"), down = workdir_->file("descending.xlsx");
        vlx::test::write_raw_parts(up, vlx::test::one_sheet_workbook(c.ascending));
        vlx::test::write_raw_parts(down, vlx::test::one_sheet_workbook(c.descending));
        const auto in_order = read_first_sheet(up), reversed = read_first_sheet(down);
        ASSERT_TRUE(in_order.ok() && reversed.ok());
        // Contents are compared before speed, and sizes before items, so the indexing in the loops
        // stays within both sheets.
        ASSERT_EQ(in_order->rows.size(), reversed->rows.size());
        for (std::size_t r = 0; r < in_order->rows.size(); ++r) {
            ASSERT_EQ(in_order->rows[r].number(), reversed->rows[r].number()) << r;
            ASSERT_EQ(in_order->rows[r].cells().size(), reversed->rows[r].cells().size()) << r;
            for (std::size_t k = 0; k < in_order->rows[r].cells().size(); ++k)
                ASSERT_EQ(in_order->rows[r].cells()[k].value.text, reversed->rows[r].cells()[k].value.text) << r;
        }
        const double ascending = fastest_read(up, c.rows), descending = fastest_read(down, c.rows);
        // Putting each row at the front of a vector would shift about 100 000 * 99 999 / 2, some 5
        // billion, entries, and for 16 384 cells about 134 million. Such quadratic growth is what
        // the factor 3 is there to catch, while leaving room for ordinary sorting and noise.
        EXPECT_LT(descending, 3 * ascending) << descending << " s against " << ascending << " s in order";
    }
}

#ifndef _WIN32
// Runs `work` in a child process; its peak resident memory in bytes, and
// whether `work` said it went right.
struct ChildRun {
    // Stays false unless the child exits with code 0, so a pipe that cannot be made also counts as
    // a failure.
    bool ok = false;
    // Becomes -1 when the child ends without sending a figure, for example after a crash. Callers
    // that only check an upper bound need `ok` as well, since -1 lies below any such bound.
    long peak_bytes = 0;
};
// A peak can only rise during a process's life, so the work runs in a process of its own, apart
// from what earlier tests used. Failed EXPECTs in the child would not reach this process, which is
// why `work` answers with a bool.
ChildRun run_in_child(const std::function<bool()>& work) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const bool ok = work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long peak = usage.ru_maxrss * 1024L;  // kilobytes on Linux
        // `_exit` leaves at once, without the exit handlers and static destructors copied from the
        // parent and without flushing its buffered output a second time. Code 3 means the figure
        // was not sent, 2 that `work` said no.
        if (write(pipe_ends[1], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) _exit(3);
        _exit(ok ? 0 : 2);
    }
    // The parent must drop its own writing end before reading. While it is open, the read would
    // wait for ever for a child that died without writing.
    close(pipe_ends[1]);
    ChildRun run;
    if (read(pipe_ends[0], &run.peak_bytes, sizeof run.peak_bytes) != static_cast<ssize_t>(sizeof run.peak_bytes))
        run.peak_bytes = -1;
    close(pipe_ends[0]);
    int status = 0;
    // Collects the child so that it does not stay behind as a zombie, and gets its status for the
    // line below. A child killed by a signal has not exited normally and so is not `ok`.
    waitpid(child, &status, 0);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}
#endif

#ifndef _WIN32
// The descriptors this process holds open.
std::size_t open_descriptors() {
    // The directory being walked is itself an open descriptor and is included. That adds the same
    // to each count, so two counts can be compared, but a single one is not exact.
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The resident memory of this process now, in bytes.
long resident_bytes() {
    // The first two fields of statm are the total and the resident size in pages, hence the
    // product with the page size. If the file cannot be read the result is 0.
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}
#endif

// 104 857 600 bytes for the child as a whole, including the memory it takes over from this
// process, not just what the read adds.
constexpr long MEMORY_BOUND = 100L * 1024 * 1024;

// A shared-strings table of four million empty entries (over 50 MB
// unpacked, spaces between them as a writer may leave) of which the sheet
// uses two: read in less than twice the unpacked bytes beyond what the
// process held, and the sheet is as written.
TEST_F(RawWorkbookTest, ManyEmptySharedStringsCostLittleMoreThanTheirXml) {
    constexpr std::size_t ENTRIES = 4'000'000;
    std::string strings = "<si><t>x</t></si><si><t>naziv</t></si>";
    // An entry is 13 characters plus at most one space, so 14 each, 56 MB in all, is enough to
    // keep the string from being moved and copied as it grows.
    strings.reserve(ENTRIES * 14 + strings.size());
    // A fixed seed gives the same file on each run. The varied spacing also matters for packing:
    // identical entries would pack beyond 100 to 1, which the reader refuses. A choice among four
    // is 2 bits an entry, about 1 MB for 4 000 000, which holds some 55 MB to roughly 55 to 1.
    std::mt19937 random(65);
    const char* spaces[] = {"", " ", "\n", "\t"};
    for (std::size_t i = 0; i < ENTRIES; ++i) (strings += "<si><t/></si>") += spaces[random() % 4];
    const long unpacked = static_cast<long>(strings.size());
    const std::string path = write(vlx::test::one_sheet_workbook(row(1, s_cell("A1", 1)) + row(2, s_cell("A2", 0)), strings));
    // Swapping with an empty string gives the memory back, where clear() would keep the capacity.
    // The child would otherwise start with these 56 MB as well.
    std::string().swap(strings);
    // Returns a bool because it runs in the child. The order of the conditions matters: the sheet
    // is looked at only after `ok()`, and its first row only after the row count.
    auto check = [&] {
        const auto read = read_first_sheet(path);
        return read.ok() && read->header == std::vector<std::string>{"naziv"} && read->rows.size() == 1 &&
               read->rows[0][0].text == "x";
    };
#ifdef _WIN32
    // Without fork the contents are still checked, and only the memory measurement is skipped.
    EXPECT_TRUE(check());
    GTEST_SKIP() << "the peak memory is measured in a forked child";
#else
    // The child starts holding what this process holds.
    const long before = resident_bytes();
    const ChildRun run = run_in_child(check);
    EXPECT_TRUE(run.ok);
    // The limit is about 110 MB, room for the unpacked XML once and less than 14 bytes more per
    // entry. A std::string per entry, 32 bytes each in 64-bit libstdc++, would need 128 MB for the
    // objects alone and fail here.
    EXPECT_LT(run.peak_bytes - before, 2 * unpacked)
        << run.peak_bytes / (1 << 20) << " MB at the peak, " << before / (1 << 20) << " MB before, "
        << unpacked / (1 << 20) << " MB unpacked";
#endif
}

// A 2 KB workbook whose last cell sits at XFD1048576 costs what its few
// cells cost; the import reads it right.
TEST_F(RawWorkbookTest, ACellFarOutCostsWhatItHolds) {
    // The last cell sits in the furthest place the limits allow. A full grid up to it would have 1
    // 048 576 * 16 384, about 17 billion, cells, and even the empty rows in between must not be
    // stored.
    const std::string data = row(1, s_cell("A1", 0) + s_cell("B1", 1)) + row(2, "<c r=\"A2\"><v>7</v></c>") +
                             row(1048576, "<c r=\"XFD1048576\" t=\"inlineStr\"><is><t>far</t></is></c>");
    const std::string path = write(vlx::test::one_sheet_workbook(data, "<si><t>naziv</t></si><si><t>cena</t></si>"));
    // The last row reports a size of 16 384 while holding a single cell: size follows the furthest
    // column, `cells()` what is stored.
    auto check = [&] {
        const auto read = read_first_sheet(path);
        return read.ok() && read->header == std::vector<std::string>{"naziv", "cena"} && read->rows.size() == 2 &&
               read->rows[0][0].text == "7" && read->rows[1].number() == MAX_SHEET_ROWS &&
               read->rows[1].size() == MAX_SHEET_COLUMNS && read->rows[1][MAX_SHEET_COLUMNS - 1].text == "far" &&
               read->rows[1].cells().size() == 1;
    };
    // Read here first, since the child can report only yes or no and this gives the error's text
    // if the read fails.
    const auto first = read_first_sheet(path);
    ASSERT_TRUE(first.ok()) << first.error().text();
    EXPECT_TRUE(check());
#ifdef _WIN32
    GTEST_SKIP() << "the peak memory is measured in a forked child";
#else
    const ChildRun run = run_in_child(check);
    EXPECT_TRUE(run.ok);
    // Guards the upper bound below: 0 and -1 stand for a run without a measurement and would
    // otherwise pass it.
    EXPECT_GT(run.peak_bytes, 0);
    EXPECT_LT(run.peak_bytes, MEMORY_BOUND);
#endif
}

// Parts that unpack far beyond what they are packed in are refused before
// anything is unpacked: 300 MB of blanks in about 1 MB, and a smaller part
// packed more than 100 to 1.
TEST_F(RawWorkbookTest, AZipBombIsRefusedBeforeItIsUnpacked) {
    const std::string open_sheet = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    const std::string close_sheet = "</sheetData></worksheet>";
    // The first case is also packed far beyond 100 to 1, yet the total size is the reason
    // expected, so that limit takes precedence. The second, 20 971 520 blanks, stays well under
    // 256 MB, so only the packing ratio can refuse it.
    const struct {
        const char* behaviour;
        std::uint64_t blanks;
        std::string key;
        Json params;
    } cases[] = {
        {"more than 256 MB in all", 300ULL << 20, "excel_file_too_large", Json{{"limit", "256"}}},
        {"one part packed more than 100 to 1", 20ULL << 20, "excel_part_overpacked",
         Json{{"part", "xl/worksheets/sheet1.xml"}, {"limit", "100"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto parts = vlx::test::one_sheet_workbook("");
        // The blanks are given as a count between the sheet's opening and closing text, so the
        // test itself does not have to build a string of 300 MB.
        for (auto& part : parts)
            if (part.name == "xl/worksheets/sheet1.xml") part = RawPart{part.name, open_sheet, c.blanks, close_sheet};
        const std::string path = write(parts);
        // Confirms the file really is small: 300 MB in under 2 MB is more than 150 to 1, so the
        // refusal cannot rest on the size of the file on disk.
        EXPECT_LT(QFileInfo(QString::fromStdString(path)).size(), 2 * 1024 * 1024);
        // A yes-or-no form of the check, used for the repeated reads and in the child; the read
        // below gives the full error for the messages.
        auto refused = [&] {
            const auto read = read_first_sheet(path);
            return !read.ok() && read.error().key == c.key;
        };
        const auto read = read_first_sheet(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().key, c.key) << read.error().text();
        for (const auto& [name, value] : c.params.items()) EXPECT_EQ(read.error().params[name], value) << name;
#ifndef _WIN32
        // A refused archive is closed: twenty reads leave no descriptor open.
        const std::size_t open_before = open_descriptors();
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(refused());
        EXPECT_EQ(open_descriptors(), open_before);
        // Unpacking the 300 MB part whole would go past the memory bound, so staying below it
        // shows that the refusal came first.
        const ChildRun run = run_in_child(refused);
        EXPECT_TRUE(run.ok);
        EXPECT_GT(run.peak_bytes, 0);
        EXPECT_LT(run.peak_bytes, MEMORY_BOUND);
#endif
    }
}

}  // namespace
