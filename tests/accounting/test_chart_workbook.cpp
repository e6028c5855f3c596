// The chart of accounts through workbooks: export, template and import, over
// files in a fresh folder and the owner of the sets over that folder's store.
#include "accounting/chart_workbook.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/loaded_sets.h"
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

// A cell of a hand-made workbook: text, or a number when `number` is set.
struct In {
    // Both constructors are implicit so that a row can be written as a plain brace list mixing
    // text and doubles.
    In(const char* t) : text(t) {}  // NOLINT
    In(double n) : number(n), is_number(true) {}  // NOLINT
    std::string text;
    double number = 0.0;
    bool is_number = false;
};

// Row and column are the zero-based places in the nested lists, and rows may differ in length. An
// empty text writes no cell at all, so the importer meets a missing cell there. The book is closed
// before the caller opens the path.
void write_sheet(const std::string& path, const std::vector<std::vector<In>>& rows) {
    core::xlsx::Workbook book(path);
    auto sheet = book.add_sheet("Sheet1");
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const In& in = rows[r][c];
            if (in.is_number)
                sheet.write_number(static_cast<int>(r), static_cast<int>(c), in.number);
            else if (!in.text.empty())
                sheet.write_text(static_cast<int>(r), static_cast<int>(c), in.text);
        }
    book.close();
}

// The record has no "broj": the number exists only as the key in the chart, so an export has to
// take it from there. It also carries an international name and a standard, fields whose fate on
// import the tests follow.
Json account(const char* naziv, const char* klasa, const char* podklasa) {
    return Json{{"naziv", naziv},          {"klasa", klasa},          {"podklasa", podklasa},
                {"tip_izvestaja", "Balance Sheet"}, {"medjunarodni_naziv", "Cash"}, {"standard", "IFRS"},
                {"status", "Aktivan"},     {"datum_kreiranja", "2024-01-02"}};
}

// Members are built in the order they are declared, and data_ takes sets_, clock_ and the sink of
// log_, so it has to stay last. A test calls make() first and then works on the reference it
// returns.
class ChartWorkbookTest : public test::WorkdirTest {
protected:
    // The page's data, holding `chart` as stored.
    AccountingData& make(const Json& chart = Json::object()) {
        // The chart has to be in the store before the load, since loading is what brings it into
        // data_.
        store_.put(DataSetId::accounting_kontni_okvir, chart);
        EXPECT_TRUE(data_.load_accounting_data());
        // Cleared after the load, so that entries found later come from the import or export under
        // test.
        log_.entries.clear();
        return data_;
    }
    test::StoredBooks store_;
    test::RecordingLog log_;
    test::FixedClock clock_;
    core::SetsOwner sets_;
    AccountingData data_{test::clocked(sets_, clock_), sets_.fresh(), log_.sink()};
};

TEST_F(ChartWorkbookTest, ExportThenImportGivesBalanceSheetTypeAndDropsInternationalFields) {
    // 6000 is put before 1000 so that an export sorted by number would be noticed.
    auto& data = make(Json{{"6000", account("Prihodi", "REVENUE", "Prodaja")},
                           {"1000", account("Kasa", "ASSETS", "Gotovina")}});
    const std::string file = workdir_->file("chart.xlsx");
    ASSERT_TRUE(export_kontni_excel(data.kontni_okvir_data(), file).ok());

    test::xlsx::WorkbookReader book(file);
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"Chart of Accounts"});
    EXPECT_EQ(book.cell(0, 0, 0).text, "Broj konta");
    EXPECT_EQ(book.cell(0, 0, 5).text, "Datum kreiranja");
    EXPECT_EQ(book.cell(0, 1, 0).text, "6000") << "stored order, numbers as text";
    EXPECT_EQ(book.cell(0, 1, 0).kind, test::xlsx::ReadCell::Kind::text);
    // Rows count from zero: the header is row 0 and the two accounts are rows 1 and 2.
    EXPECT_EQ(book.last_row(0), 2);

    // The number returned is the count of accounts imported, here both of those just exported.
    auto imported = import_kontni_excel(data, file);
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    EXPECT_EQ(*imported, 2u);
    const Json stored = store_.stored(DataSetId::accounting_kontni_okvir);
    ASSERT_EQ(stored.size(), 2u);
    // Both accounts went out with the type "Balance Sheet", so "Bilans Stanja" is set by the
    // import, for the revenue account 6000 as well. The number is back inside each record although
    // account() never stored it there.
    for (const auto& [broj, record] : stored.items()) {
        EXPECT_EQ(record.at("broj"), broj);
        EXPECT_EQ(record.at("tip_izvestaja"), "Bilans Stanja") << broj;
        EXPECT_FALSE(record.contains("medjunarodni_naziv")) << broj;
        EXPECT_FALSE(record.contains("standard")) << broj;
    }
    EXPECT_EQ(stored.at("1000").at("klasa"), "ASSETS");
    EXPECT_EQ(stored.at("1000").at("datum_kreiranja"), "2024-01-02");
    // The chart in memory and the one in the store must agree after an import.
    EXPECT_EQ(data.kontni_okvir_data(), stored);
    EXPECT_TRUE(log_.entries.empty()) << "the exchange writes no log entry";
    EXPECT_TRUE(test::stored_log().empty());
}

TEST_F(ChartWorkbookTest, ASheetLackingOneColumnIsRefusedNamingAllSix) {
    auto& data = make(Json{{"1000", account("Kasa", "ASSETS", "Gotovina")}});
    // Counted after make(), which itself puts the chart into the store, so that a later difference
    // can only come from the import.
    const auto writes = store_.writes(DataSetId::accounting_kontni_okvir);
    const std::string file = workdir_->file("no_status.xlsx");
    // Only "Status" is missing, and the row below would otherwise be a valid account. The message
    // still lists the full set of required columns.
    write_sheet(file, {{"Broj konta", "Naziv konta", "Klasa", "Podklasa", "Datum kreiranja"},
                       {"2000", "Kupci", "AKTIVA", "Kupci", "2024-01-01"}});

    auto imported = import_kontni_excel(data, file);
    ASSERT_FALSE(imported.ok());
    EXPECT_THAT(imported.error().text(),
                EndsWith("columns: Broj konta, Naziv konta, Klasa, Podklasa, Status, Datum kreiranja"));
    EXPECT_EQ(data.kontni_okvir_data().size(), 1u);
    EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), writes);
}

TEST_F(ChartWorkbookTest, RowsAreReadAsTrimmedTextAndReplaceWholeAccounts) {
    auto& data = make(Json{{"1000", account("Kasa", "ASSETS", "Gotovina")},
                           {"3000", account("Ostalo", "ASSETS", "Ostalo")}});
    const auto writes = store_.writes(DataSetId::accounting_kontni_okvir);
    const std::string file = workdir_->file("rows.xlsx");
    // Columns are found by their heading: the order is mixed, "Ignored" is unknown, and "Tip
    // izveštaja" is used when present though it is not among the six required. The rows cover a
    // number stored as a numeric cell, a row without a number, the same number twice, and a number
    // with decimals.
    write_sheet(file, {{"Status", "Klasa", "Broj konta", "Naziv konta", "Ignored", "Podklasa", "Datum kreiranja",
                        "Tip izveštaja"},
                       {" Aktivan ", "aktiva", 1000.0, "  Blagajna ", "x", "", 45292.0, "Bilans Stanja"},
                       {"Aktivan", "PRIHODI", "", "no number: skipped", "", "Prihodi", "", ""},
                       {"Aktivan", "PRIHODI", "6000", "Prvi", "", "Prihodi", "", "Bilans Uspeha"},
                       {"Neaktivan", "PRIHODI", "6000", "Drugi", "", "Prihodi", "", "Bilans Uspeha"},
                       {"Aktivan", "RASHODI", 7000.5, "Decimal", "", "Troškovi", "", ""}});

    auto imported = import_kontni_excel(data, file);
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    const Json& chart = data.kontni_okvir_data();
    // Four accounts: 1000 replaced, 3000 untouched, 6000 and 7000.5 new.
    ASSERT_EQ(chart.size(), 4u);
    // Comparing the whole record shows that nothing of the old one is merged in: the "standard"
    // and "medjunarodni_naziv" that account() gave 1000 are gone. The date cell 45292 is kept as
    // digits and not turned into a date.
    EXPECT_EQ(chart.at("1000"), (Json{{"broj", "1000"},
                                      {"naziv", "Blagajna"},
                                      {"klasa", "aktiva"},
                                      {"tip_izvestaja", "Bilans Stanja"},
                                      {"podklasa", ""},
                                      {"status", "Aktivan"},
                                      {"datum_kreiranja", "45292"}}))
        << "replaced whole, the class as written, a whole number without decimals";
    EXPECT_EQ(chart.at("3000").at("standard"), "IFRS") << "accounts the sheet does not name stay";
    EXPECT_EQ(chart.at("6000").at("naziv"), "Drugi") << "the later row wins";
    EXPECT_TRUE(chart.contains("7000.5"));
    // Four rows carry a number, but 6000 appears twice, so the count is 3.
    EXPECT_EQ(*imported, 3u) << "the accounts given, each number once";
    // The import saves the chart as a whole, not once per row.
    EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), writes + 1) << "saved once";
    EXPECT_EQ(chart, store_.stored(DataSetId::accounting_kontni_okvir));
}

// Another writer stores a blank sub-class as an empty shared text; it must
// read as blank (posting refuses such an account), never as the class
// written just before it.
TEST_F(ChartWorkbookTest, ABlankSharedTextOfAnotherWriterImportsAsABlankSubClass) {
    std::string strings;
    // Cells refer to these texts by position. The empty one is number 9 and must keep its place:
    // if a reader dropped it, index 9 would give "Aktivan" and index 10 the date.
    for (const char* text : {"Broj konta", "Naziv konta", "Klasa", "Podklasa", "Status", "Datum kreiranja", "2000",
                             "Dobavljači", "LIABILITIES", "", "Aktivan", "2024-01-02"})
        strings += *text ? std::string("<si><t>") + text + "</t></si>" : std::string("<si><t/></si>");
    // Builds one row whose cells, from column A on, hold indexes into the shared texts, which is
    // what t="s" means. With row 2 and a first index of 6, cell A2 reads "2000". The column is a
    // single letter, so a row can have at most 26 cells.
    auto cells = [](int row, std::initializer_list<int> indexes) {
        std::string out = "<row r=\"" + std::to_string(row) + "\">";
        char column = 'A';
        for (const int index : indexes)
        {
            out += "<c r=\"";
            out += column++;
            out += std::to_string(row) + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
        }
        return out + "</row>";
    };
    const std::string file = workdir_->file("other_writer.xlsx");
    vlx::test::write_raw_parts(
        file, vlx::test::one_sheet_workbook(cells(1, {0, 1, 2, 3, 4, 5}) + cells(2, {6, 7, 8, 9, 10, 11}), strings));

    auto& data = make();
    auto imported = import_kontni_excel(data, file);
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    EXPECT_EQ(data.kontni_okvir_data().at("2000").at("podklasa"), "");
    // Guards the text after the empty one: a list shifted by one would put another text here.
    EXPECT_EQ(data.kontni_okvir_data().at("2000").at("status"), "Aktivan");
}

TEST_F(ChartWorkbookTest, TemplateImportsAsSevenAccountsWithClassesAsWritten) {
    const std::string file = workdir_->file("template.xlsx");
    // The date is passed in, so the creation date in the template is the same on every run.
    ASSERT_TRUE(generate_kontni_template(file, QDate(2026, 12, 15)).ok());
    test::xlsx::WorkbookReader book(file);
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"Template"});
    // Unlike the export, the template has a report type column, which moves the creation date from
    // column 5 to column 6.
    EXPECT_EQ(book.cell(0, 0, 3).text, "Tip izveštaja");
    EXPECT_EQ(book.cell(0, 7, 1).text, "Troškovi poslovanja");
    EXPECT_EQ(book.cell(0, 7, 6).text, "2026-12-15");

    auto& data = make();
    ASSERT_TRUE(import_kontni_excel(data, file).ok());
    const Json& chart = data.kontni_okvir_data();
    ASSERT_EQ(chart.size(), 7u);
    // "CAPITAL" is stored as the sheet has it, although the account form would turn it into
    // "EQUITY". The import does not standardise classes.
    EXPECT_EQ(chart.at("4000").at("klasa"), "CAPITAL");
    // The type comes from the template's own column, so a revenue account does not fall back to
    // "Bilans Stanja" here.
    EXPECT_EQ(chart.at("6000").at("tip_izvestaja"), "Bilans Uspeha");
    EXPECT_EQ(chart.at("1300").at("podklasa"), "Banka/Kupci");
    EXPECT_EQ(chart.at("7000").at("status"), "Aktivan");
}

// A workbook that gives no account is refused, never confirmed with
// nothing stored; the chart stays as it was.
TEST_F(ChartWorkbookTest, AWorkbookThatGivesNoAccountIsRefused) {
    auto& data = make(Json{{"1000", account("Kasa", "ASSETS", "Gotovina")}});
    const Json before = data.kontni_okvir_data();
    const auto writes = store_.writes(DataSetId::accounting_kontni_okvir);
    // Shared by the cases below, so each file passes the check for required columns and is refused
    // only for its rows.
    const std::vector<In> header = {"Broj konta", "Naziv konta", "Klasa", "Podklasa", "Status", "Datum kreiranja"};
    // What a program that writes formulas without computing them leaves:
    // the header as text, the account's cells as formulas alone.
    std::string formulas = "<row>";
    for (const auto& name : header) formulas += "<c t=\"inlineStr\"><is><t>" + name.text + "</t></is></c>";
    // The cells have a formula (f) and no stored value (v). Rows and cells carry no references, so
    // their place follows from their order: the first formula is at row 2, column A, which the
    // message must name. The ampersand is escaped because this is raw XML.
    formulas += "</row><row><c><f>1000+0</f></c><c t=\"str\"><f>\"Ka\"&amp;\"sa\"</f></c></row>";
    struct Case {
        const char* behaviour;
        std::function<void(const std::string& file)> write;
        const char* told;
    };
    // An unreadable formula and a missing number are told apart: the first names the cell, the
    // other two say that no row has an account number.
    const Case cases[] = {
        {"cells that are formulas without stored results",
         [&](const std::string& file) { vlx::test::write_raw_parts(file, vlx::test::one_sheet_workbook(formulas)); },
         "Error during import: The Excel file {file} cannot be imported: the cell at row 2, column A holds a formula "
         "whose result the file does not keep"},
        {"the header alone", [&](const std::string& file) { write_sheet(file, {header}); },
         "Error during import: the file {file} gives no account: no row has a \"Broj konta\"; nothing was imported"},
        {"rows without an account number",
         [&](const std::string& file) {
             // The first row is complete except for its number. The second has a single blank
             // there, which trimming reduces to nothing.
             write_sheet(file, {header, {"", "Kasa", "ASSETS", "Gotovina", "Aktivan", ""}, {" ", "Banka"}});
         },
         "Error during import: the file {file} gives no account: no row has a \"Broj konta\"; nothing was imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The same name is used in each round, so every case overwrites the file of the one
        // before.
        const std::string file = workdir_->file("no_accounts.xlsx");
        c.write(file);
        auto imported = import_kontni_excel(data, file);
        ASSERT_FALSE(imported.ok());
        std::string told = c.told;
        // The path is known only at run time, so it replaces the six characters of "{file}". Every
        // text in the table must contain that mark, or find() returns npos and replace() throws.
        told.replace(told.find("{file}"), 6, file);
        EXPECT_THAT(imported.error().text(), ::testing::StartsWith(told));
        EXPECT_EQ(data.kontni_okvir_data(), before);
        EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), before);
        // Memory and store could both look unchanged after a needless save of the same chart; the
        // write count rules that out.
        EXPECT_EQ(store_.writes(DataSetId::accounting_kontni_okvir), writes);
    }
}

TEST_F(ChartWorkbookTest, FailuresLeaveTheChartAsItWas) {
    auto& data = make(Json{{"1000", account("Kasa", "ASSETS", "Gotovina")}});
    const Json before = data.kontni_okvir_data();

    // The file was never created, so the import fails while opening it, before any row is read.
    auto unreadable = import_kontni_excel(data, workdir_->file("missing.xlsx"));
    ASSERT_FALSE(unreadable.ok());
    EXPECT_THAT(unreadable.error().text(), HasSubstr("Error during import: "));

    const std::string file = workdir_->file("ok.xlsx");
    ASSERT_TRUE(generate_kontni_template(file).ok());
    // The template itself is valid, so the import gets as far as the save and fails there.
    store_.refuse_saves.insert(DataSetId::accounting_kontni_okvir);
    auto refused = import_kontni_excel(data, file);
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error().text(), HasSubstr("database is locked"));
    // After a refused save the chart in memory must not show the seven template accounts, or the
    // page would display data that the store does not hold.
    EXPECT_EQ(data.kontni_okvir_data(), before);
    EXPECT_EQ(store_.stored(DataSetId::accounting_kontni_okvir), before);

    // The wording depends on whether the translations are loaded; the refusal names the file either way.
    EXPECT_THAT(export_kontni_excel(before, workdir_->file("no/such/folder/x.xlsx")).error().text(),
                HasSubstr("no/such/folder/x.xlsx"));
}

TEST_F(ChartWorkbookTest, ExportReportsItsAccountsAndAStopLeavesTheOlderFileAsItWas) {
    Json chart = Json::object();
    // The keys run from 1000 to 1599. More than 500 accounts are needed to see a progress report
    // before the last one.
    for (int i = 0; i < 600; ++i) chart[std::to_string(1000 + i)] = account("Konto", "ASSETS", "Banka");
    const std::string file = workdir_->file("chart.xlsx");
    std::vector<std::size_t> seen;
    // Progress comes after 500 accounts and once more at the end. Returning true lets the export
    // go on.
    ASSERT_TRUE(export_kontni_excel(chart, file, [&](std::size_t done, std::size_t total) {
                    EXPECT_EQ(total, 600U);
                    seen.push_back(done);
                    return true;
                }).ok());
    EXPECT_EQ(seen, (std::vector<std::size_t>{500, 600}));

    // Puts a recognisable text in place of the finished export, so any write to the file by a
    // stopped export shows.
    workdir_->write("chart.xlsx", "the older export");
    // A stop at 500 falls in the middle. A stop at 600 comes when all accounts are done, and even
    // then the older file must not have been replaced yet.
    for (const std::size_t stop : {std::size_t{500}, std::size_t{600}}) {
        const auto stopped = export_kontni_excel(chart, file, test::stop_at(stop));
        ASSERT_FALSE(stopped.ok()) << stop;
        EXPECT_EQ(stopped.error().key, "izvoz_otkazan");
        EXPECT_EQ(workdir_->read("chart.xlsx"), "the older export") << stop;
    }
}

TEST_F(ChartWorkbookTest, ChartPdfListsAccountRecordsAndCountsEveryEntry) {
    // The single-digit minutes and seconds show that the printed time is padded: 16:05:09.
    const QDateTime made(QDate(2026, 12, 15), QTime(16, 5, 9));
    const std::string empty = workdir_->file("empty.pdf");
    ASSERT_TRUE(export_kontni_pdf(Json::object(), empty, made).ok());
    const std::string empty_text = test::read_pdf_text(QString::fromStdString(empty)).all();
    // The program's title reads in full once the translations are loaded.
    EXPECT_THAT(empty_text, HasSubstr("Chart of Accounts - Velmora |"));
    EXPECT_THAT(empty_text, HasSubstr("Date: 2026-12-15 16:05:09"));
    EXPECT_THAT(empty_text, HasSubstr("No data for export"));

    // "note" holds a text and not a record, so it gets no line in the listing, yet the total below
    // still counts it.
    Json chart = {{"1000", account("Kasa", "ASSETS", "Gotovina")}, {"note", "not an account"}};
    // account() sets no "tip"; it is added here to see the field in print, with a letter beyond
    // ASCII.
    chart["1000"]["tip"] = "Sintetički";
    const std::string file = workdir_->file("chart.pdf");
    ASSERT_TRUE(export_kontni_pdf(chart, file, made).ok());
    const auto pdf = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::string text = pdf.all();
    EXPECT_THAT(text, HasSubstr("Subclass"));
    EXPECT_THAT(text, HasSubstr("Sintetički"));
    EXPECT_THAT(text, HasSubstr("Gotovina"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("not an account")));
    EXPECT_THAT(text, HasSubstr("Total accounts: 2")) << "every entry counted";
    EXPECT_THAT(text, ::testing::Not(HasSubstr("No data for export")));

    // A path that cannot be written comes back as an error result.
    EXPECT_THAT(export_kontni_pdf(chart, workdir_->file("no/such/folder/x.pdf"), made).error().text(),
                EndsWith(" - Velmora | Kestrin!"));
}

}  // namespace
}  // namespace vlx::accounting
