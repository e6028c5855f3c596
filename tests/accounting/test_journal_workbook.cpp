// The journal through workbooks and a PDF: the import that refuses rows it
// cannot read, the export read back, the PDF read back as text, the template.
#include "accounting/journal_workbook.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <regex>

#include <QDir>
#include <QFileInfo>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/sets_owner.h"
#include "core/xlsx_writer.h"
#include "support/accounting_store.h"
#include "support/pdf_text.h"
#include "support/progress_seen.h"
#include "support/raw_xlsx.h"
#include "support/workdir.h"
#include "support/xlsx_reader.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// A cell of a hand-made workbook: text, a number, or a date (a number shown
// in a date format, as a spreadsheet stores it).
struct In {
    // Both constructors convert implicitly, so a row can mix plain literals and numbers in one
    // brace list. An empty literal stands for a cell that write_sheet never writes.
    In(const char* t) : text(t) {}                        // NOLINT
    // A zero has to be written 0.0, since a bare 0 converts equally well to a null pointer and the
    // call would be ambiguous.
    In(double n, bool date_ = false) : number(n), is_number(true), date(date_) {}  // NOLINT
    std::string text;
    double number = 0.0;
    bool is_number = false;
    bool date = false;
};
In date_cell(double serial) { return In(serial, true); }
// The day count a spreadsheet stores for 2024-01-01; only the number format on the cell makes it a
// date rather than an amount.
constexpr double JAN_1_2024 = 45292.0;

// Writes the rows to one sheet, with the titles as the first of them. Rows may differ in length,
// and row and column numbers count from zero.
void write_sheet(const std::string& path, const std::vector<std::vector<In>>& rows) {
    core::xlsx::Workbook book(path);
    auto sheet = book.add_sheet("Sheet1");
    core::xlsx::CellStyle date_style;
    date_style.number_format = "yyyy-mm-dd";
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const In& in = rows[r][c];
            const int row = static_cast<int>(r), col = static_cast<int>(c);
            // The number is tested first because a numeric cell also has empty text. An empty text
            // cell is left out of the file, so the import meets a missing cell rather than an
            // empty string.
            if (in.is_number)
                sheet.write_number(row, col, in.number, in.date ? &date_style : nullptr);
            else if (!in.text.empty())
                sheet.write_text(row, col, in.text);
        }
    book.close();
}

// A stored line as the tests need it: it has no "valuta", so the export has to supply the
// currency, and it has a "period", which does not survive a trip through a workbook.
Json line(const char* datum, const char* konto, double duguje, double potrazuje) {
    return Json{{"transaction_id", ""}, {"datum", datum},         {"broj_dokumenta", "DOC_1"},
                {"opis", "Uplata"},     {"cost_center", "FIN"},   {"konto", konto},
                {"klasa", "ASSETS"},    {"podklasa", "Banka"},    {"subjekt", "Kupac"},
                {"duguje", duguje},     {"potrazuje", potrazuje}, {"period", "2024"}};
}

class JournalWorkbookTest : public test::WorkdirTest {
protected:
    // The page's data, holding `journal` as stored.
    AccountingData& make(const Json& journal = Json::object()) {
        // The journal is put in the store first and then loaded, so the page's data and the store
        // start out equal. Clearing the log afterwards leaves only what the test itself causes.
        store_.put(DataSetId::accounting_knjizenja, journal);
        EXPECT_TRUE(data_.load_accounting_data());
        log_.entries.clear();
        return data_;
    }
    test::StoredBooks store_;
    test::RecordingLog log_;
    test::FixedClock clock_;
    core::SetsOwner sets_;
    // Declared last because its initialiser uses sets_, clock_ and log_, and members are built in
    // declaration order.
    AccountingData data_{test::clocked(sets_, clock_), sets_.fresh(), log_.sink()};
};

TEST_F(JournalWorkbookTest, RowsReadByTheDecimalRuleAndDatesAsTyped) {
    auto& data = make();
    const std::string file = workdir_->file("in.xlsx");
    // The titles stand in another order than in the tests below and most columns are missing, so
    // cells must be matched by title and not by position.
    write_sheet(file, {{"Konto", "Duguje", "Potražuje", "Datum", "Valuta"},
                       {" 1000 ", "12,5", "", "2024-01-01", ""},
                       {"2000", "", "1.234,56", date_cell(JAN_1_2024), "EUR"},
                       {"   ", "5", "", "2024-01-01", ""},
                       {"3000", -7.0, 1500.0, "15.03.2024", ""},
                       {"4000", "", "", "2024/3/5", ""}});

    auto added = import_knjizenja_excel(data, file);
    ASSERT_TRUE(added.ok()) << added.error().text();
    // Five rows follow the titles; the one whose account is only spaces is dropped without an
    // error, which leaves four.
    EXPECT_EQ(*added, 4u) << "the row without an account is skipped";
    const Json& journal = data.knjizenja_data();
    ASSERT_EQ(journal.size(), 4u);
    // An id is TXN_, the clock's date and time, and a running number. The number counts accepted
    // lines, so the skipped row leaves no gap and account 3000 gets _2.
    const Json& first = journal.at("TXN_20240615_103000_0");
    // The whole object is compared, so an extra key would fail too. Columns the sheet lacks come
    // back as empty text, an empty amount as 0.0 and an empty currency as RSD; the spaces around
    // the account are gone.
    EXPECT_EQ(first, (Json{{"transaction_id", "TXN_20240615_103000_0"},
                           {"datum", "2024-01-01"},
                           {"broj_dokumenta", ""},
                           {"opis", ""},
                           {"cost_center", ""},
                           {"konto", "1000"},
                           {"klasa", ""},
                           {"podklasa", ""},
                           {"subjekt", ""},
                           {"duguje", 12.5},
                           {"potrazuje", 0.0},
                           {"valuta", "RSD"},
                           {"datum_knjizenja", "2024-06-15 10:30:00"}}));
    const Json& second = journal.at("TXN_20240615_103000_1");
    EXPECT_EQ(second.at("datum"), "2024-01-01") << "a date cell reads as the date alone";
    // With both marks present the dot groups thousands and the comma starts the decimals:
    // "1.234,56" is 1234.56, just as "12,5" above is 12.5.
    EXPECT_DOUBLE_EQ(second.at("potrazuje").get<double>(), 1234.56);
    EXPECT_EQ(second.at("valuta"), "EUR");
    EXPECT_DOUBLE_EQ(journal.at("TXN_20240615_103000_2").at("duguje").get<double>(), -7.0);
    // A date typed as text keeps its spelling, without being rewritten to the dashed form.
    EXPECT_EQ(journal.at("TXN_20240615_103000_3").at("datum"), "2024/3/5");
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), journal);
    EXPECT_TRUE(log_.entries.empty());
    EXPECT_TRUE(test::stored_log().empty());
}

TEST_F(JournalWorkbookTest, UnreadableCellsAreListedAndNothingChanges) {
    auto& data = make(Json{{"TXN_A", line("2024-01-01", "1000", 10, 0)}});
    const Json before = data.knjizenja_data();
    // Taken after make() has filled the store, so a later difference can only come from an import.
    const auto writes = store_.writes(DataSetId::accounting_knjizenja);
    const std::string file = workdir_->file("bad.xlsx");
    // Errors number rows as a spreadsheet shows them, titles being row 1, so "abc" is in row 4.
    // Row 3 has a bad amount but no account and goes unreported. "1.234.567" is refused as an
    // amount, and both faults of row 5 are listed.
    write_sheet(file, {{"Datum", "Konto", "Duguje", "Potražuje"},
                       {"2024-01-01", "1000", "10", ""},
                       {"2024-01-01", "", "xyz", ""},
                       {"2024-01-01", "1000", "abc", ""},
                       {"2024-13-40", "1000", "", "1.234.567"}});

    auto added = import_knjizenja_excel(data, file);
    ASSERT_FALSE(added.ok());
    const std::string text = added.error().text();
    EXPECT_THAT(text, HasSubstr("Row 4, column Duguje: \"abc\""));
    EXPECT_THAT(text, HasSubstr("Row 5, column Datum: \"2024-13-40\""));
    EXPECT_THAT(text, HasSubstr("Row 5, column Potražuje: \"1.234.567\""));
    EXPECT_THAT(text, Not(HasSubstr("xyz"))) << "rows without an account are not read";
    EXPECT_EQ(data.knjizenja_data(), before);
    EXPECT_EQ(store_.writes(DataSetId::accounting_knjizenja), writes);

    // Only the last title differs, by a plain z. That is enough for the column to count as
    // missing, and the error then names the four required titles.
    write_sheet(file, {{"Datum", "Konto", "Duguje", "Potrazuje"}, {"2024-01-01", "1000", "1", "0"}});
    auto no_credit = import_knjizenja_excel(data, file);
    ASSERT_FALSE(no_credit.ok());
    EXPECT_THAT(no_credit.error().text(), EndsWith("columns: Datum, Konto, Duguje, Potražuje"));

    // A debit written as a formula that keeps no result: once imported as 0.
    std::string formulas = "<row>";
    for (const char* title : {"Datum", "Konto", "Duguje", "Potražuje"})
        formulas += std::string("<c t=\"inlineStr\"><is><t>") + title + "</t></is></c>";
    // The third cell has a formula element but no value element beside it. The cells carry no
    // references, so their place follows from their order, which makes this one row 2, column C.
    formulas += "</row><row><c t=\"inlineStr\"><is><t>2024-01-01</t></is></c><c><v>1000</v></c><c><f>B2*2</f></c></row>";
    vlx::test::write_raw_parts(file, vlx::test::one_sheet_workbook(formulas));
    auto formula = import_knjizenja_excel(data, file);
    ASSERT_FALSE(formula.ok());
    EXPECT_THAT(formula.error().text(),
                HasSubstr("the cell at row 2, column C holds a formula whose result the file does not keep"));
    EXPECT_EQ(data.knjizenja_data(), before);
    EXPECT_EQ(store_.writes(DataSetId::accounting_knjizenja), writes);

    // From here the store rejects the save while the sheet itself is valid, so the failure comes
    // after reading. The lines in memory must then stay as they were, or they would differ from
    // the stored ones.
    store_.refuse_saves.insert(DataSetId::accounting_knjizenja);
    write_sheet(file, {{"Datum", "Konto", "Duguje", "Potražuje"}, {"2024-01-01", "1000", "1", "0"}});
    auto refused = import_knjizenja_excel(data, file);
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error().text(), HasSubstr("database is locked"));
    EXPECT_EQ(data.knjizenja_data(), before);
    EXPECT_EQ(store_.stored(DataSetId::accounting_knjizenja), before);
}

TEST_F(JournalWorkbookTest, ExportThenReimportAddsACopyOfEveryLine) {
    // The id ending in _1 is stored ahead of _0, so finding account 1000 in the first row below
    // the titles shows that the export follows stored order and does not sort by id.
    Json lines = {{"TXN_20240615_103000_1", line("2024-01-05", "1000", 10000, 0)},
                  {"TXN_20240615_103000_0", line("2024-01-05", "6000", 0, 10000)}};
    lines["TXN_20240615_103000_0"]["valuta"] = "EUR";
    auto& data = make(lines);
    const std::string file = workdir_->file("journal.xlsx");
    ASSERT_TRUE(export_knjizenja_excel(data.knjizenja_data(), file).ok());

    test::xlsx::WorkbookReader book(file);
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"Journal Entries"});
    // Arguments are sheet, row and column, all from zero: row 0 holds the titles and column 9 the
    // credit.
    const auto title = book.cell(0, 0, 9);
    EXPECT_EQ(title.text, "Potražuje");
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.fill_color, 0x2E86ABu);
    EXPECT_EQ(title.font_color, 0xFFFFFFu);
    EXPECT_TRUE(title.thin_border);
    EXPECT_EQ(book.cell(0, 1, 4).text, "1000") << "stored order";
    EXPECT_EQ(book.cell(0, 1, 8).kind, test::xlsx::ReadCell::Kind::number);
    EXPECT_DOUBLE_EQ(book.cell(0, 1, 8).number, 10000.0);
    // This line has no currency of its own and is exported as RSD; the next one keeps its EUR.
    EXPECT_EQ(book.cell(0, 1, 10).text, "RSD");
    EXPECT_EQ(book.cell(0, 2, 10).text, "EUR");
    EXPECT_TRUE(book.cell(0, 2, 0).thin_border);

    // The clock moves on, so the new ids carry another time than the two lines already there.
    clock_.set(QDateTime(QDate(2024, 7, 1), QTime(9, 0, 0)));
    auto added = import_knjizenja_excel(data, file);
    ASSERT_TRUE(added.ok()) << added.error().text();
    EXPECT_EQ(*added, 2u);
    ASSERT_EQ(data.knjizenja_data().size(), 4u);
    // The running number continues from the size of the journal: with two lines present, the
    // copies become _2 and _3.
    const Json& copy = data.knjizenja_data().at("TXN_20240701_090000_2");
    EXPECT_EQ(copy.at("konto"), "1000");
    EXPECT_EQ(copy.at("datum"), "2024-01-05");
    EXPECT_FALSE(copy.contains("period"));
    EXPECT_EQ(data.knjizenja_data().at("TXN_20240701_090000_3").at("valuta"), "EUR");

    const std::string empty = workdir_->file("empty.xlsx");
    ASSERT_TRUE(export_knjizenja_excel(Json::object(), empty).ok());
    EXPECT_EQ(test::xlsx::WorkbookReader(empty).last_row(0), -1) << "no title row either";
}

TEST_F(JournalWorkbookTest, ExportReportsItsLinesAndACancelLeavesNoFileAndTheOlderOneAsItWas) {
    Json lines = Json::object();
    for (int i = 0; i < 1200; ++i) lines["TXN_" + std::to_string(10000 + i)] = line("2024-01-05", "1000", i, 0);
    const std::string file = workdir_->file("journal.xlsx");

    // The lines, then packing the file counted as many again: the last step
    // comes once the file is in place.
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    bool file_at_last = false;
    ASSERT_TRUE(export_knjizenja_excel(lines, file, [&](std::size_t done, std::size_t total) {
                    seen.emplace_back(done, total);
                    // Overwritten on each report, so after the export it tells whether the file
                    // existed at the last one.
                    file_at_last = QFileInfo::exists(QString::fromStdString(file));
                    return true;
                }).ok());
    ASSERT_GE(seen.size(), 4u);
    // The total is 1200 lines plus 1200 for packing. Reports come every 500 lines and once more at
    // the end of the lines, hence 500, 1000 and 1200.
    EXPECT_EQ(std::vector(seen.begin(), seen.begin() + 3),
              (std::vector<std::pair<std::size_t, std::size_t>>{{500, 2400}, {1000, 2400}, {1200, 2400}}));
    // Pairs compare by their first number and the total is constant, so this checks that progress
    // never goes back; repeated values are allowed.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), (std::pair<std::size_t, std::size_t>{2400, 2400}));
    EXPECT_TRUE(file_at_last);
    EXPECT_EQ(test::xlsx::WorkbookReader(file).last_row(0), 1200);

    workdir_->write("journal.xlsx", "the older export");
    const std::string fresh = workdir_->file("fresh.xlsx");
    // One stop falls in the middle of the lines, the other when all lines are written but packing
    // is still to come. Each is tried over an older file and where none exists, and no .part file
    // may remain in the folder.
    for (const std::size_t stop : {std::size_t{500}, std::size_t{1200}}) {
        SCOPED_TRACE(stop);
        const auto over_old = export_knjizenja_excel(lines, file, test::stop_at(stop));
        ASSERT_FALSE(over_old.ok());
        EXPECT_EQ(over_old.error().key, "izvoz_otkazan");
        EXPECT_EQ(workdir_->read("journal.xlsx"), "the older export");
        EXPECT_FALSE(export_knjizenja_excel(lines, fresh, test::stop_at(stop)).ok());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(fresh)));
        EXPECT_EQ(QDir(QString::fromStdString(workdir_->file(""))).entryList({"*.part"}, QDir::Files), QStringList());
    }
}

TEST_F(JournalWorkbookTest, TemplateImportsAsOneLineOnTheFirstAccount) {
    const std::string file = workdir_->file("template.xlsx");
    ASSERT_TRUE(generate_knjizenja_template(file).ok());
    EXPECT_EQ(test::xlsx::WorkbookReader(file).sheet_names(), std::vector<std::string>{"Template"});
    auto& data = make();
    ASSERT_TRUE(import_knjizenja_excel(data, file).ok());
    ASSERT_EQ(data.knjizenja_data().size(), 1u);
    // The id depends on the clock, so the single line is taken by position.
    const Json& only = data.knjizenja_data().begin().value();
    EXPECT_EQ(only.at("konto"), "1000");
    EXPECT_DOUBLE_EQ(only.at("duguje").get<double>(), 10000.0);
    EXPECT_DOUBLE_EQ(only.at("potrazuje").get<double>(), 0.0);
    EXPECT_EQ(only.at("klasa"), "AKTIVA");
    EXPECT_EQ(only.at("opis"), "Primer knjiženja");
}

TEST_F(JournalWorkbookTest, PdfHoldsTitleEveryColumnAndAmountsInShortestForm) {
    Json journal = Json::object();
    for (int i = 0; i < 120; ++i) {
        // Even lines debit account 1000 and odd lines credit account 6000, each with 0 on the
        // other side.
        Json l = line("2024-01-05", i % 2 ? "6000" : "1000", i % 2 ? 0 : 10000, i % 2 ? 10000 : 0);
        l["opis"] = "Red " + std::to_string(i);
        journal["TXN_" + std::to_string(i)] = l;
    }
    const std::string file = workdir_->file("journal.pdf");
    ASSERT_TRUE(export_knjizenja_pdf(journal, file).ok());
    const auto pdf = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    // The second page is read below, so the test stops here if there is none.
    ASSERT_GE(pdf.pages.size(), 2u);
    const std::string first = pdf.pages.front();
    EXPECT_THAT(first, HasSubstr("KNJIŽENJA"));
    for (const auto& title : JOURNAL_COLUMNS) EXPECT_THAT(first, HasSubstr(std::string(title))) << title;
    EXPECT_THAT(first, HasSubstr("10000.0"));
    EXPECT_THAT(first, HasSubstr("RSD"));
    EXPECT_THAT(pdf.pages[1], HasSubstr("Potražuje")) << "the title row repeats";
    EXPECT_THAT(pdf.all(), HasSubstr("Red 119"));

    const std::string empty = workdir_->file("empty.pdf");
    ASSERT_TRUE(export_knjizenja_pdf(Json::object(), empty).ok());
    // An empty journal still prints its column titles, unlike the workbook export, which then
    // writes no row at all.
    EXPECT_THAT(test::read_pdf_text(QString::fromStdString(empty)).all(), HasSubstr("Broj dokumenta"));
    EXPECT_FALSE(export_knjizenja_pdf(journal, workdir_->file("no/such/folder/x.pdf")).ok());
}

// A journal of a few thousand lines: every line once, in stored order, under
// the title row on every page, and every page between the first and the last
// full, so the PDF takes as many pages as its lines need.
TEST_F(JournalWorkbookTest, LongJournalPdfHoldsEveryLineOnceOnAsManyPagesAsItNeeds) {
    constexpr int LINES = 3000;
    Json journal = Json::object();
    for (int i = 0; i < LINES; ++i) {
        Json l = line("2024-01-05", i % 2 ? "6000" : "1000", i % 2 ? 0 : 125.5, i % 2 ? 125.5 : 0);
        char number[16];
        std::snprintf(number, sizeof number, "D%06d", i);
        l["broj_dokumenta"] = number;
        journal["TXN_" + std::to_string(i)] = l;
    }
    const std::string file = workdir_->file("journal.pdf");
    std::size_t last_done = 0, layout_steps = 0;
    std::vector<std::size_t> made;
    ASSERT_TRUE(export_knjizenja_pdf(journal, file, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, static_cast<std::size_t>(2 * LINES + 2));
        // Reports up to the line count belong to making the rows. The first one beyond it starts
        // the layout, and from then on each report counts as a layout step, whatever its number.
        if (done <= static_cast<std::size_t>(LINES) && layout_steps == 0)
            made.push_back(done);
        else
            ++layout_steps;
        last_done = done;
        return true;
    }));
    const auto pdf = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(pdf.ok) << pdf.error;

    const std::regex number("D(\\d{6})");
    std::vector<int> seen, per_page;
    for (const std::string& page : pdf.pages) {
        EXPECT_THAT(page, HasSubstr("Potražuje")) << "the title row on page " << per_page.size() + 1;
        int on_page = 0;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), number); it != std::sregex_iterator(); ++it) {
            seen.push_back(std::stoi((*it)[1]));
            ++on_page;
        }
        per_page.push_back(on_page);
    }
    // With exactly as many marks as lines, the loop after this can index safely, and matching each
    // position to its number rules out both gaps and repeats.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(LINES)) << "every line once";
    for (int i = 0; i < LINES; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i) << "in stored order";
    ASSERT_GE(per_page.size(), 3u);
    // The second page sets the measure for a full one. The first is left out of the comparison
    // because it also carries the report title, and the last because it holds the remainder.
    const int full = per_page[1];
    for (std::size_t p = 1; p + 1 < per_page.size(); ++p) EXPECT_EQ(per_page[p], full) << "page " << p + 1;
    EXPECT_GT(per_page.back(), 0);
    // The division rounds up. If the first page held 40 lines and a full one 45, the other 2960
    // would need (2960 + 44) / 45 = 66 pages, 67 in all.
    EXPECT_EQ(per_page.size(), 1 + static_cast<std::size_t>((LINES - per_page[0] + full - 1) / full));
    EXPECT_THAT(pdf.pages.front(), HasSubstr("KNJIŽENJA"));
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), 0u) << "told before anything is made";
    EXPECT_GE(made.size(), static_cast<std::size_t>(LINES) / core::PROGRESS_ROWS) << "the report's rows, as they are made";
    EXPECT_EQ(layout_steps, pdf.pages.size()) << "told after every page";
    EXPECT_EQ(last_done, static_cast<std::size_t>(2 * LINES + 2))
        << "every line made, then the title, the title row and every line laid out";
}

}  // namespace
}  // namespace vlx::accounting
