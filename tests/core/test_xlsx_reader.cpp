// The workbook reader over files written by another tool (libxlsxwriter
// called directly): the first sheet in workbook order, shared and inline
// strings, numbers as their digits, booleans, blanks, date cells as dates,
// and clear refusals for files that are no workbook.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <xlsxwriter.h>

#include "core/xlsx_reader.h"
#include "support/workdir.h"

using vlx::core::xlsx::CellValue;
using vlx::core::xlsx::read_first_sheet;
using Kind = vlx::core::xlsx::CellValue::Kind;

namespace {

class XlsxReaderTest : public vlx::test::WorkdirTest {
protected:
    // Writes a workbook with libxlsxwriter; `fill` gets the workbook and its
    // first sheet. In constant-memory mode the library writes inline strings.
    std::string write_book(const std::function<void(lxw_workbook*, lxw_worksheet*)>& fill, bool inline_strings = false,
                           const char* first_sheet = "Cenovnik") {
        const std::string path = workdir_->file("book.xlsx");
        lxw_workbook_options options{};
        options.constant_memory = inline_strings ? LXW_TRUE : LXW_FALSE;
        lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, first_sheet);
        fill(book, sheet);
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path;
    }

};

lxw_format* number_format(lxw_workbook* book, const char* code) {
    lxw_format* f = workbook_add_format(book);
    format_set_num_format(f, code);
    return f;
}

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
                worksheet_write_string(sheet, 3, 1, "12,50", nullptr);
                // The second sheet is the one shown on opening; the first
                // in workbook order is still the one read.
                lxw_worksheet* other = workbook_add_worksheet(book, "Drugi");
                worksheet_write_string(other, 0, 0, "not this one", nullptr);
                worksheet_activate(other);
            },
            inline_strings);

        const auto read = read_first_sheet(path);
        ASSERT_TRUE(read.ok()) << read.error().text();
        EXPECT_EQ(read->name, "Cenovnik");
        EXPECT_EQ(read->header, (std::vector<std::string>{"naziv", "Cena ", "jedinica"}));
        EXPECT_EQ(read->column("naziv"), 0U);
        EXPECT_EQ(read->column("Cena "), 1U);
        EXPECT_FALSE(read->column("cena").has_value()) << "names compare exactly";
        ASSERT_EQ(read->rows.size(), 3U) << "the blank row between stays a row";
        for (const auto& row : read->rows) EXPECT_EQ(row.size(), 3U);

        const auto& first = read->rows[0];
        EXPECT_EQ(first[0].kind, Kind::text);
        EXPECT_EQ(first[0].text, "Karton Čćž");
        EXPECT_TRUE(first[1].is_empty());
        EXPECT_EQ(first[1].text, "");
        EXPECT_EQ(first[2].text, "kom");
        for (const auto& cell : read->rows[1]) EXPECT_TRUE(cell.is_empty());
        EXPECT_EQ(read->rows[2][1].kind, Kind::text);
        EXPECT_EQ(read->rows[2][1].text, "12,50") << "a text that looks like a number stays text";
    }
}

TEST_F(XlsxReaderTest, NumbersBooleansAndDateCells) {
    struct Expect {
        const char* behaviour;
        Kind kind;
        std::string text;
    };
    std::vector<Expect> expected;
    const std::string path = write_book([&](lxw_workbook* book, lxw_worksheet* sheet) {
        lxw_format* iso = number_format(book, "yyyy-mm-dd");
        lxw_format* local = number_format(book, "dd.mm.yyyy");
        lxw_format* stamp = number_format(book, "yyyy-mm-dd hh:mm:ss");
        lxw_format* builtin = workbook_add_format(book);
        format_set_num_format_index(builtin, 14);  // Excel's own short date
        lxw_format* time_only = number_format(book, "hh:mm");
        lxw_format* money = number_format(book, "#,##0.00");
        lxw_format* days = number_format(book, "0 \"days\"");  // a quoted "d" is no day part
        lxw_format* bracket = number_format(book, "[Red]0.00");
        lxw_datetime afternoon{2024, 5, 1, 13, 30, 0};
        lxw_datetime new_year{2025, 1, 1, 0, 0, 0};
        lxw_datetime before_midnight{2023, 12, 31, 23, 59, 59};
        lxw_datetime noon{0, 0, 0, 12, 0, 0};

        int col = 0;
        const auto head = [&](const Expect& e) {
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(col), e.behaviour, nullptr);
            expected.push_back(e);
            return static_cast<lxw_col_t>(col++);
        };
        worksheet_write_number(sheet, 1, head({"whole number reads as its digits", Kind::number, "123"}), 123, nullptr);
        worksheet_write_number(sheet, 1, head({"fraction in its shortest form", Kind::number, "12.5"}), 12.5, nullptr);
        worksheet_write_number(sheet, 1, head({"negative whole number", Kind::number, "-3"}), -3, nullptr);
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
        worksheet_write_formula_num(sheet, 1, head({"formula gives its stored result", Kind::number, "3"}), "=1+2",
                                    nullptr, 3);
        head({"empty cell", Kind::empty, ""});
        worksheet_write_string(sheet, 1, static_cast<lxw_col_t>(col), "last", nullptr);
        head({"text after the blank", Kind::text, "last"});
    });

    const auto read = read_first_sheet(path);
    ASSERT_TRUE(read.ok()) << read.error().text();
    ASSERT_EQ(read->rows.size(), 1U);
    const auto& row = read->rows[0];
    ASSERT_EQ(row.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].behaviour);
        EXPECT_EQ(read->header[i], expected[i].behaviour);
        EXPECT_EQ(row[i].kind, expected[i].kind);
        EXPECT_EQ(row[i].text, expected[i].text);
    }
    const CellValue& date = row[10];
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 5);
    EXPECT_EQ(date.day, 1);
    EXPECT_DOUBLE_EQ(row[1].number, 12.5);
    EXPECT_TRUE(row[8].boolean);
}

TEST_F(XlsxReaderTest, FilesThatAreNoWorkbookAreRefusedAndLeftAsTheyAre) {
    struct Case {
        const char* behaviour;
        std::string name;
        std::string bytes;  // empty: no file at all
    };
    const std::vector<Case> cases = {
        {"missing file", "missing.xlsx", ""},
        {"text under an .xlsx name", "notes.xlsx", "naziv;cena;jedinica\nKarton;12;kom\n"},
        {"zip that holds no workbook", "other.xlsx", std::string("PK\x05\x06", 4) + std::string(18, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const std::string path = workdir_->file(c.name);
        if (!c.bytes.empty()) {
            std::ofstream(path, std::ios::binary) << c.bytes;
        }
        const auto before = workdir_->snapshot();
        const auto read = read_first_sheet(path);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().key, "excel_file_unreadable");
        EXPECT_EQ(read.error().params["file"], path);
        EXPECT_FALSE(read.error().params["e"].get<std::string>().empty()) << "the reason is named";
        EXPECT_NE(read.error().text().find(path), std::string::npos);
        EXPECT_EQ(workdir_->snapshot(), before);
    }
}

}  // namespace
