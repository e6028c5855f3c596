// The price list in and out of files: the import's codes, prices, units and
// types over a workbook written by another tool, its refusals, the export's
// column union read back into the same list, its rows updating their items by
// code, and the printed report.
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <QFileInfo>
#include <xlsxwriter.h>

#include "core/xlsx_reader.h"
#include "masterdata/cenovnik_excel.h"
#include "support/masterdata_builders.h"
#include "support/pdf_text.h"
#include "support/progress_seen.h"
#include "support/raw_xlsx.h"
#include "core/utils_storage.h"
#include "support/workdir.h"

namespace vlx::masterdata {
namespace {

using core::xlsx::CellValue;
using core::xlsx::SheetData;
using ::testing::HasSubstr;
using test::make_item;

// The number field stays at its default here, so a price given this way has to be parsed from its
// characters.
CellValue text(std::string t) { return CellValue{CellValue::Kind::text, std::move(t)}; }
// Carries the value twice: n for a column read as a number, as_text for a column read as text,
// such as a code or name. The two are not checked against each other, so a caller must keep them
// matching.
CellValue number(double n, std::string as_text) {
    CellValue c{CellValue::Kind::number, std::move(as_text)};
    c.number = n;
    return c;
}
CellValue blank() { return {}; }

// Fixes the date and transaction ids an import would otherwise vary by, so tests can compare whole
// items. The counter lives in the lambda, so a fresh context starts again at CEN_TEST_1. The path
// is just a label for ucitaj_cenovnik_rows, which gets its cells from the sheet; tests that go
// through ucitaj_cenovnik_file must set a real one.
ImportContext context_for(Json stored_cenovnik = Json::array(), Json stored_gotovi = Json::array()) {
    ImportContext c;
    c.stored_cenovnik = std::move(stored_cenovnik);
    c.stored_gotovi_proizvodi = std::move(stored_gotovi);
    c.datum = "2026-12-15";
    c.transaction_id = [n = 0]() mutable { return "CEN_TEST_" + std::to_string(++n); };
    c.path = "/tmp/cenovnik.xlsx";
    return c;
}

// The price list as the import leaves `cenovnik`.
Json after(const ImportOutcome& imported, const Json& cenovnik) {
    // An outcome holds a change relative to a list, not the finished list, so pass the same list
    // that the import was given.
    return imported.change.applied_to(core::DataSetId::cenovnik, cenovnik);
}

class CenovnikExcelTest : public test::WorkdirTest {};

// All cases go through one import, so they depend on each other: the generated codes run from
// 100001 to 100005 in row order, and a case added in the middle shifts the codes expected after
// it.
TEST_F(CenovnikExcelTest, RowsGetTheirCodesPricesUnitsAndTypes) {
    SheetData sheet;
    // There is a sifra and a product_code column but no sifra_proizvoda, so the rows are taken as
    // another tool's and appended, not matched to existing items by code.
    sheet.header = {"naziv", "cena", "jedinica", "tip_proizvoda", "sifra", "product_code", "ignored"};
    struct Case {
        const char* behaviour;
        std::vector<CellValue> row;
        std::string sifra;
        double cena;
        std::string naziv, jedinica, tip;
    };
    // The stored code has four digits while the row below gives "456". They still collide, which
    // shows that codes are compared in their padded form, 000456.
    const Json page_copy = Json::array({make_item("0456", "Stari")});
    // The price texts cover both uses of the comma: in "1,234.50" it groups thousands and gives
    // 1234.5, in "12,50" it is the decimal mark and gives 12.5. A negative price is kept and a
    // blank one becomes 0.0. A blank type becomes "Material".
    const std::vector<Case> cases = {
        {"an empty sifra falls through to product_code",
         {text(" Karton "), number(12.5, "12.5"), text(" kom "), blank(), blank(), text("300001"), text("x")},
         "300001", 12.5, "Karton", "kom", "Material"},
        {"a numeric code is padded as its digits",
         {text("Traka"), text("1,234.50"), text("m"), text("Gotov proizvod"), number(123, "123"), blank(), blank()},
         "000123", 1234.5, "Traka", "m", "Gotov proizvod"},
        {"no code gets the first free code",
         {text("Lepak"), text("12,50"), text("kg"), blank(), blank(), blank(), blank()}, "100001", 12.5, "Lepak", "kg",
         "Material"},
        {"nan counts as no code",
         {text("Folija"), text("-3"), text("m2"), blank(), text("nan"), blank(), blank()}, "100002", -3.0, "Folija",
         "m2", "Material"},
        {"a code of the page's list is replaced",
         {text("Isti"), blank(), text("kom"), blank(), text("456"), blank(), blank()}, "100003", 0.0, "Isti", "kom",
         "Material"},
        {"the first of a repeated code keeps it",
         {text("Prvi"), number(1, "1"), text("kom"), blank(), text("200001"), blank(), blank()}, "200001", 1.0, "Prvi",
         "kom", "Material"},
        {"a code taken by an earlier row is replaced",
         {text("Drugi"), number(2, "2"), text("kom"), blank(), text("200001"), blank(), blank()}, "100004", 2.0,
         "Drugi", "kom", "Material"},
        {"a number in the name and unit reads as its digits",
         {number(42, "42"), number(3, "3"), number(5, "5"), blank(), blank(), blank(), blank()}, "100005", 3.0, "42",
         "5", "Material"},
    };
    for (const auto& c : cases) sheet.rows.push_back(c.row);
    // Goes in between Lepak and Folija after the cases are copied, so the case indexes stay as
    // they are. The row must use up neither a code nor a transaction id: Folija still expects
    // 100002 and CEN_TEST_4.
    sheet.rows.insert(sheet.rows.begin() + 3, std::vector<CellValue>(7));  // a blank row is no item

    const auto imported = ucitaj_cenovnik_rows(sheet, page_copy, context_for(page_copy));
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    EXPECT_TRUE(imported->change.sets.empty()) << "the rows appended, not the list written whole";
    const Json list = after(*imported, page_copy);
    // Eight cases plus the one item of the page; the blank row adds nothing.
    ASSERT_EQ(list.size(), cases.size() + 1);
    EXPECT_EQ(list[0], page_copy[0]) << "the page's items stay first";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].behaviour);
        // Shifted by one because the page's own item stands at index 0.
        const Json& item = list[i + 1];
        EXPECT_EQ(item["sifra_proizvoda"], cases[i].sifra);
        EXPECT_DOUBLE_EQ(item["cena"].get<double>(), cases[i].cena);
        EXPECT_EQ(item["naziv"], cases[i].naziv);
        EXPECT_EQ(item["jedinica"], cases[i].jedinica);
        EXPECT_EQ(item["tip_proizvoda"], cases[i].tip);
        EXPECT_EQ(item["datum_dodavanja"], "2026-12-15");
        // Ids follow the order of the imported rows, whether the code came from the workbook or
        // was generated.
        EXPECT_EQ(item["transaction_id"], "CEN_TEST_" + std::to_string(i + 1));
        // The seven are the six fields checked above and the transaction id. The code is stored
        // under sifra_proizvoda whichever column it came from, so sifra and product_code do not
        // appear beside it.
        EXPECT_EQ(item.size(), 7U) << "the workbook's other columns are not kept";
    }
    EXPECT_EQ(imported->shown.imported, cases.size());
    // These are 300001, 000123 and the first 200001.
    EXPECT_EQ(imported->shown.from_workbook, 3U);
    // A code that was present but had to be replaced counts as generated: Lepak, Folija, Isti,
    // Drugi and 42 make five, and with the three above they add up to the eight imported.
    EXPECT_EQ(imported->shown.generated, 5U);
    EXPECT_EQ(imported->shown.summary,
              "Price list successfully loaded\n\n[DATA] Ukupno učitano: 8 materijala\n"
              "🔢 Šifre iz Excel-a: 3\n🆕 Generisane šifre: 5");
    ASSERT_EQ(imported->change.logs.size(), 1U);
    const core::LogEntry& log = imported->change.logs[0];
    EXPECT_EQ(log.tip_operacije, "Load from Excel");
    EXPECT_EQ(log.opis, "Price list loaded from Excel file: 8 materials");
    // The whole object is compared, so a detail added to the log entry fails here too.
    EXPECT_EQ(log.detalji, (Json{{"fajl", "/tmp/cenovnik.xlsx"}, {"broj_materials", 8}, {"tab", "Price List"}}));
}

// The same three rows without a code column are imported twice, first with nothing taken and then
// with three codes taken, so the difference comes from the context alone.
TEST_F(CenovnikExcelTest, GeneratedCodesPassStoredCodesAndEachOther) {
    SheetData sheet;
    sheet.header = {"naziv", "cena", "jedinica"};
    for (const char* name : {"A", "B", "C"}) sheet.rows.push_back({text(name), blank(), text("kom")});

    const auto fresh = ucitaj_cenovnik_rows(sheet, Json::array(), context_for());
    ASSERT_TRUE(fresh.ok());
    std::vector<std::string> codes;
    for (const auto& item : after(*fresh, Json::array())) codes.push_back(item["sifra_proizvoda"]);
    EXPECT_EQ(codes, (std::vector<std::string>{"100001", "100002", "100003"}));
    EXPECT_EQ(fresh->shown.from_workbook, 0U);
    EXPECT_EQ(fresh->shown.generated, 3U);

    // Stored finished goods (under sifra too) and stored items count as taken.
    const Json gotovi = Json::array({Json{{"sifra", "100001"}}, Json{{"sifra_proizvoda", " 100003 "}}});
    // Together with the two finished goods this takes 100001, 100002 and 100003, the last one
    // written with spaces that must be trimmed before comparing. The first free code is then
    // 100004.
    const Json stored = Json::array({make_item("100002", "X")});
    // The page's list is empty here, so the taken codes can be known from the context's stored
    // lists alone.
    const auto past = ucitaj_cenovnik_rows(sheet, Json::array(), context_for(stored, gotovi));
    ASSERT_TRUE(past.ok());
    codes.clear();
    for (const auto& item : after(*past, Json::array())) codes.push_back(item["sifra_proizvoda"]);
    EXPECT_EQ(codes, (std::vector<std::string>{"100004", "100005", "100006"}));
}

// Checks both the error's key and parameters, which code can rely on, and the sentence
// import_failure_message makes of it. An error comes back in place of an outcome, so a failed
// import leaves no partial change to apply.
TEST_F(CenovnikExcelTest, RefusedImportsNameWhatIsWrong) {
    SheetData wrong_case;
    // Column names are matched with their case: "Naziv" does not serve as naziv, although the
    // other two required columns are there.
    wrong_case.header = {"Naziv", "cena", "jedinica"};
    wrong_case.rows = {{text("A"), number(1, "1"), text("kom")}};
    const auto refused = ucitaj_cenovnik_rows(wrong_case, Json::array(), context_for());
    ASSERT_FALSE(refused.ok());
    // This refusal stands as its own sentence, while the failures below carry the "Error loading
    // Excel: " prefix.
    EXPECT_EQ(import_failure_message(refused.error()), "Excel file must have columns: naziv, cena, jedinica");

    // A price that does not read fails the import at its row; a blank one is 0.0.
    SheetData bad_price;
    bad_price.header = {"naziv", "cena", "jedinica"};
    // The second argument of Row is its number in the sheet, where the header is row 1, so the
    // data starts at 2. The good row comes first to show that the error names row 3 and not simply
    // the first data row.
    bad_price.rows = {core::xlsx::Row({text("A"), blank(), text("kom")}, 2),
                      core::xlsx::Row({text("B"), text("12,5,0"), text("kom")}, 3)};
    const auto stopped = ucitaj_cenovnik_rows(bad_price, Json::array(), context_for());
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().key, "excel_row_cannot_be_processed");
    EXPECT_EQ(stopped.error().params["row"], 3) << "the row's number in the sheet";
    EXPECT_EQ(import_failure_message(stopped.error()),
              "Error loading Excel: Row 3 cannot be processed: Price must be a number: '12,5,0'");

    // A price written as a formula that keeps no result: once read as 0.0.
    auto inline_text = [](const char* t) { return std::string("<c t=\"inlineStr\"><is><t>") + t + "</t></is></c>"; };
    // The parts are written by hand because the case needs a formula cell with no stored value,
    // and a library writer would normally put a result beside the formula.
    const std::string formulas = workdir_->file("formulas.xlsx");
    // The cells carry no references, so their place follows from their order: the formula is the
    // second cell of the second row, reported below as row 2, column B.
    vlx::test::write_raw_parts(formulas, vlx::test::one_sheet_workbook(
                                             "<row>" + inline_text("naziv") + inline_text("cena") + inline_text("jedinica") +
                                             "</row><row>" + inline_text("Karton") + "<c><f>12*1.2</f></c>" +
                                             inline_text("kom") + "</row>"));
    // The context is built in a lambda called on the spot, so that its path can point at the file
    // just written.
    const auto formula = ucitaj_cenovnik_file(Json::array(), [&] {
        auto c = context_for();
        c.path = formulas;
        return c;
    }());
    ASSERT_FALSE(formula.ok());
    EXPECT_EQ(formula.error().key, "excel_formula_without_value");
    EXPECT_THAT(import_failure_message(formula.error()),
                HasSubstr("the cell at row 2, column B holds a formula whose result the file does not keep"));

    // No such file has been created, so the failure arises in opening the workbook, before any row
    // is looked at.
    const auto unreadable = ucitaj_cenovnik_file(Json::array(), [] {
        auto c = context_for();
        c.path = "missing.xlsx";
        return c;
    }());
    ASSERT_FALSE(unreadable.ok());
    EXPECT_THAT(import_failure_message(unreadable.error()), HasSubstr("Error loading Excel: "));
    EXPECT_THAT(import_failure_message(unreadable.error()), HasSubstr("missing.xlsx"));

    // The open database is refused unread, whatever it holds.
    Json none = Json::array();
    // A set is saved first so that a database is in use by the time its file is chosen for import.
    ASSERT_TRUE(core::save_set(core::DataSetId::kupci, none));
    const auto live = read_import_sheet("velmora.db");
    ASSERT_FALSE(live.ok());
    EXPECT_EQ(live.error().key, "live_database_chosen");
}

// Takes the route through a real file: libxlsxwriter writes the workbook, and the import reads it
// back with columns in another order than the program's and one it does not need.
TEST_F(CenovnikExcelTest, WorkbookOfAnotherToolImports) {
    const std::string path = workdir_->file("from_elsewhere.xlsx");
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Proizvodi");
    int col = 0;
    // Rows and columns count from 0 in this library, so the headings are row 0. The code column is
    // spelled with its diacritic and must still be recognised as the code, as the expected 000077
    // shows.
    for (const char* h : {"šifra", "naziv", "jedinica", "cena", "datum"})
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(col++), h, nullptr);
    // A date in a workbook is a number that its format marks as a date, so the cell needs this
    // format to be one.
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_datetime when{2024, 5, 1, 0, 0, 0};
    worksheet_write_number(sheet, 1, 0, 77, nullptr);
    worksheet_write_string(sheet, 1, 1, "Karton 5sl", nullptr);
    worksheet_write_string(sheet, 1, 2, "kom", nullptr);
    worksheet_write_number(sheet, 1, 3, 145.8, nullptr);
    worksheet_write_datetime(sheet, 1, 4, &when, date);
    // Column 0 of this row is never written, so the reader must place the cells by their
    // references; otherwise the name would slide into the code column. The missing code leads to
    // the generated 100001.
    worksheet_write_string(sheet, 2, 1, "Lepak", nullptr);
    worksheet_write_string(sheet, 2, 2, "kg", nullptr);
    // Three digits after a lone comma make it a thousands separator, giving 1250, whereas "12,50"
    // in the first test gives 12.5.
    worksheet_write_string(sheet, 2, 3, "1,250", nullptr);
    // Closing is what writes the file, so it must come before the import. It also frees the
    // workbook, after which book, sheet and date must not be used.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    auto c = context_for();
    c.path = path;
    const auto imported = ucitaj_cenovnik_file(Json::array(), c);
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    const Json list = after(*imported, Json::array());
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0]["sifra_proizvoda"], "000077");
    EXPECT_EQ(list[0]["naziv"], "Karton 5sl");
    EXPECT_DOUBLE_EQ(list[0]["cena"].get<double>(), 145.8);
    EXPECT_EQ(list[1]["sifra_proizvoda"], "100001");
    EXPECT_DOUBLE_EQ(list[1]["cena"].get<double>(), 1250.0);
    EXPECT_EQ(list[1]["jedinica"], "kg");
}

TEST_F(CenovnikExcelTest, ExportHoldsTheColumnUnionAndLoadsBackAsTheSameList) {
    // The second code has leading zeros, which would be lost if the export wrote codes as numbers.
    Json list = Json::array({make_item("100001", "Karton", 12.5), make_item("000123", "Traka", 3.0)});
    list[1].erase("datum_dodavanja");
    // The two items now differ in both directions: the first lacks napomena, the second lacks
    // datum_dodavanja. The export has to give a column to both.
    list[1]["napomena"] = "stara";
    const std::string path = workdir_->file("izvoz.xlsx");
    ASSERT_TRUE(write_cenovnik_workbook(list, path).ok());

    const auto back = core::xlsx::read_first_sheet(path);
    ASSERT_TRUE(back.ok()) << back.error().text();
    // The column indexes used below depend on this order: 0 is the code, 2 the price, 5 the date
    // and 7 the extra field, which comes last.
    EXPECT_EQ(back->header, (std::vector<std::string>{"sifra_proizvoda", "naziv", "cena", "jedinica", "tip_proizvoda",
                                                      "datum_dodavanja", "transaction_id", "napomena"}));
    ASSERT_EQ(back->rows.size(), 2U);
    EXPECT_EQ(back->rows[0][2].kind, CellValue::Kind::number) << "numbers are written as numbers";
    EXPECT_EQ(back->rows[0][0].kind, CellValue::Kind::text) << "codes stay texts";
    EXPECT_EQ(back->rows[1][0].text, "000123");
    EXPECT_TRUE(back->rows[0][7].is_empty());
    EXPECT_TRUE(back->rows[1][5].is_empty()) << "a field the item lacks is an empty cell";
    EXPECT_EQ(back->rows[1][7].text, "stara");

    // The list is passed both as the stored one and as the page's, so the codes in the file are
    // all taken. They must be matched to their items here, not replaced by generated ones.
    auto c = context_for(list);
    c.path = path;
    const auto again = ucitaj_cenovnik_file(list, c);
    ASSERT_TRUE(again.ok());
    // Equality also means that the empty cells did not come back as fields: the second item still
    // has no datum_dodavanja and the first no napomena.
    EXPECT_EQ(after(*again, list), list) << "nothing added, nothing changed";
    // Checked apart from the equality above, because replacing an item with an identical copy
    // would leave the list equal and yet count as a change.
    EXPECT_TRUE(again->change.appends.empty());
    EXPECT_TRUE(again->change.replaces.empty());
    EXPECT_TRUE(again->shown.own_export);
    // Imported counts the rows read, including those that match their item and so are neither
    // updated nor added.
    EXPECT_EQ(again->shown.imported, 2U);
    EXPECT_EQ(again->shown.updated, 0U);
    EXPECT_EQ(again->shown.added, 0U);
    EXPECT_EQ(again->shown.summary, "Price list successfully loaded\n\nUpdated in place: 0\nAdded: 0");

    // The export does not create missing folders; it reports the failure as an error.
    const auto blocked = write_cenovnik_workbook(list, workdir_->file("no/such/folder/x.xlsx"));
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().key, "excel_file_not_written");
}

// Rows of the program's own export (its code column) against the list they
// came from: each finds its item by code and changes it where it stands.
TEST_F(CenovnikExcelTest, OwnExportRowsUpdateTheirItemsByCodeAndAddOnlyNewOnes) {
    Json list = Json::array({make_item("100001", "Karton", 12.5), make_item("000123", "Traka", 3.0, "Gotov proizvod", "m"),
                             make_item("100002", "Lepak PVAc D3", 28.4, "Material", "kg")});
    // The row for this item says "Material" and is still expected to change nothing, so a missing
    // type has to count as "Material" when compared and must not be written into the item.
    list[2].erase("tip_proizvoda");
    const Json before = list;
    SheetData sheet;
    // The date and transaction columns are left out, so an updated item can keep those fields only
    // if the row is merged into it instead of taking its place.
    sheet.header = {"sifra_proizvoda", "naziv", "cena", "jedinica", "tip_proizvoda"};
    struct Case {
        const char* behaviour;
        std::vector<CellValue> row;
    };
    // The order matters: the first row claims 100001, so the last one with that code cannot
    // overwrite the update. With 100001 and 100002 in the list, the two generated codes are 100003
    // for Ugaonik and 100004 for Karton kopija.
    const std::vector<Case> cases = {
        {"a changed price updates its item",
         {text("100001"), text("Karton"), number(14, "14"), text("kom"), text("Material")}},
        {"a row as the item stands changes nothing",
         {text("100002"), text("Lepak PVAc D3"), number(28.4, "28.4"), text("kg"), text("Material")}},
        {"a code turned into a number finds its padded item",
         {number(123, "123"), text("Traka široka"), number(3, "3"), text("m"), text("Gotov proizvod")}},
        {"a new code is added under it", {text("200001"), text("Folija"), number(2, "2"), text("m2"), blank()}},
        {"a row without a code is added under a generated one",
         {blank(), text("Ugaonik"), number(1, "1"), text("kom"), blank()}},
        {"a second row of an updated code is added under a generated one",
         {text("100001"), text("Karton kopija"), number(13, "13"), text("kom"), blank()}},
    };
    for (const auto& c : cases) sheet.rows.push_back(c.row);

    const auto imported = ucitaj_cenovnik_rows(sheet, list, context_for(list));
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    const Json now = after(*imported, list);
    // Three items stay in place and three rows are added; the other three rows found their items.
    ASSERT_EQ(now.size(), 6U);

    // The expected item is the old one with just the price changed, so a change to another field
    // fails the comparison.
    Json karton = before[0];
    karton["cena"] = 14.0;
    EXPECT_EQ(now[0], karton) << cases[0].behaviour;
    // The second row belongs to the third item: items keep their place in the list whatever the
    // order of the rows.
    EXPECT_EQ(now[2], before[2]) << cases[1].behaviour;
    Json traka = before[1];
    traka["naziv"] = "Traka široka";
    EXPECT_EQ(now[1], traka) << cases[2].behaviour << ": the code, date and transaction stay";
    // Additions follow the existing items in row order, so they start at index 3.
    EXPECT_EQ(now[3]["sifra_proizvoda"], "200001") << cases[3].behaviour;
    EXPECT_EQ(now[3]["naziv"], "Folija");
    EXPECT_EQ(now[3]["datum_dodavanja"], "2026-12-15");
    EXPECT_EQ(now[4]["sifra_proizvoda"], "100003") << cases[4].behaviour;
    EXPECT_EQ(now[5]["sifra_proizvoda"], "100004") << cases[5].behaviour;
    EXPECT_EQ(now[5]["naziv"], "Karton kopija");

    // Karton and Traka were changed. The Lepak row matched its item without a difference and is
    // not counted.
    EXPECT_EQ(imported->shown.updated, 2U);
    EXPECT_EQ(imported->shown.added, 3U);
    EXPECT_EQ(imported->shown.summary, "Price list successfully loaded\n\nUpdated in place: 2\nAdded: 3");
    ASSERT_EQ(imported->change.logs.size(), 1U);
    EXPECT_EQ(imported->change.logs[0].detalji["azurirano"], 2);
    EXPECT_EQ(imported->change.logs[0].detalji["dodato"], 3);
}

// The size is chosen for the progress steps: 1100 items pass two full steps of 500 and leave a
// remainder, so a report at the end of the items is tested as well.
TEST_F(CenovnikExcelTest, ExportReportsItsItemsAndAStopLeavesNoFileAndTheOlderOneAsItWas) {
    Json list = Json::array();
    for (int i = 0; i < 1100; ++i) list.push_back(make_item(std::to_string(100000 + i), "Karton", 12.5));
    const std::string path = workdir_->file("izvoz.xlsx");
    // The items, then packing the file counted as many again, to its end.
    std::vector<std::size_t> seen;
    // Overwritten at each report, so after the export it tells whether the file was already in
    // place when the last report came.
    bool file_at_last = false;
    ASSERT_TRUE(write_cenovnik_workbook(list, path, [&](std::size_t done, std::size_t total) {
                    EXPECT_EQ(total, 2200U);
                    seen.push_back(done);
                    file_at_last = QFileInfo::exists(QString::fromStdString(path));
                    return true;
                }).ok());
    // Guards the three-element slice below and requires at least one report from the packing.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector(seen.begin(), seen.begin() + 3), (std::vector<std::size_t>{500, 1000, 1100}));
    // Equal neighbours pass, so a report may repeat its count but may not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 2200U);
    EXPECT_TRUE(file_at_last);

    // Replaces the finished export with a known text, so that any write to the path by a stopped
    // export would show.
    workdir_->write("izvoz.xlsx", "the older export");
    // 500 stops among the items and 1100 at their end, before the packing has been counted.
    for (const std::size_t stop : {std::size_t{500}, std::size_t{1100}}) {
        const auto stopped = write_cenovnik_workbook(list, path, test::stop_at(stop));
        ASSERT_FALSE(stopped.ok()) << stop;
        EXPECT_EQ(stopped.error().key, "izvoz_otkazan");
        EXPECT_EQ(workdir_->read("izvoz.xlsx"), "the older export") << stop;
        // The export builds its file under this name beside the target, so a stop has to remove
        // it.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".part"))) << stop;
    }
}

// The PDFs are read back as text, so the checks cover the words and not where they stand on the
// page.
TEST_F(CenovnikExcelTest, ReportHoldsTitleTableAndCount) {
    // Cuts off the decimals, so 1500.0 prints as "$1500" and a missing price taken as zero prints
    // as "$0".
    const auto money = [](double x) { return "$" + std::to_string(static_cast<int>(x)); };
    const std::string empty_pdf = workdir_->file("prazan.pdf");
    // An empty list is not an error: the report still has its title, headings and a count of 0.
    ASSERT_TRUE(write_cenovnik_pdf(Json::array(), empty_pdf, money, "15.12.2026").ok());
    const auto empty = test::read_pdf_text(QString::fromStdString(empty_pdf));
    ASSERT_TRUE(empty.ok) << empty.error;
    for (const char* expected : {"Price List Report", "Date: 15.12.2026", "Product Code", "Name", "Price", "Unit",
                                 "Tip proizvoda", "Total Materials: 0"})
        EXPECT_THAT(empty.all(), HasSubstr(expected));

    Json list = Json::array({make_item("123", "Karton", 1500.0, "Finished goods"),
                             make_item("100002", "Usluga rezanja", 20.0, "Usluga")});
    // An item with nothing but a name: it must print N/A for what it lacks and $0 as its price,
    // and it still counts towards the total of 3.
    list.push_back(Json{{"naziv", "Bez sifre"}});
    const std::string pdf = workdir_->file("cenovnik.pdf");
    ASSERT_TRUE(write_cenovnik_pdf(list, pdf, money, "15.12.2026").ok());
    const auto read = test::read_pdf_text(QString::fromStdString(pdf));
    ASSERT_TRUE(read.ok) << read.error;
    const std::string all = read.all();
    // Unlike the import, the report does not pad codes. This check alone would also pass on
    // "000123", which contains the same characters, so the next one rules that out.
    EXPECT_THAT(all, HasSubstr("123 ")) << "the code as stored";
    EXPECT_THAT(all, ::testing::Not(HasSubstr("000123")));
    EXPECT_THAT(all, HasSubstr("$1500"));
    EXPECT_THAT(all, HasSubstr("Finished Product")) << "the stored type as the page shows it";
    EXPECT_THAT(all, HasSubstr("Usluga"));
    EXPECT_THAT(all, HasSubstr("N/A"));
    EXPECT_THAT(all, HasSubstr("$0"));
    EXPECT_THAT(all, HasSubstr("Total Materials: 3"));

    EXPECT_FALSE(write_cenovnik_pdf(list, workdir_->file("no/such/folder/x.pdf"), money, "15.12.2026").ok());
}

// A price list of thousands of items: each item once, in order, under the
// heading row on every page, with the count after the table.
TEST_F(CenovnikExcelTest, LongReportKeepsItsLayoutOnEveryPage) {
    constexpr int ITEMS = 2000;
    Json list = Json::array();
    for (int i = 0; i < ITEMS; ++i) {
        // The name takes 13 characters and the terminating zero, for example "Karton K00042", so
        // it fits.
        char name[24];
        std::snprintf(name, sizeof name, "Karton K%05d", i);
        list.push_back(make_item(std::to_string(100000 + i), name, 10.0 + i, "Material"));
    }
    const std::string pdf = workdir_->file("veliki.pdf");
    ASSERT_TRUE(write_cenovnik_pdf(list, pdf, [](double x) { return std::to_string(x); }, "15.12.2026").ok());
    const auto read = test::read_pdf_text(QString::fromStdString(pdf));
    ASSERT_TRUE(read.ok) << read.error;
    // The pattern needs five digits right after a K, so it finds the number in the name and not
    // the six-digit code or the K of "Karton".
    const auto numbers = test::numbers_per_page(read, "K(\\d{5})");
    EXPECT_TRUE(test::each_once_in_order(numbers, ITEMS));
    // Besides requiring a long report, this makes sure that numbers[1] below is a middle page.
    ASSERT_GE(read.pages.size(), 10u);
    for (std::size_t p = 0; p < read.pages.size(); ++p) {
        EXPECT_THAT(read.pages[p], HasSubstr("Tip proizvoda")) << "page " << p + 1;
        // The first page also holds the title and the last may be partly filled, so they are left
        // out. The pages between must hold as many items as the second one.
        if (p > 0 && p + 1 < read.pages.size()) {
            EXPECT_EQ(numbers[p].size(), numbers[1].size()) << "page " << p + 1 << " is full";
        }
    }
    EXPECT_THAT(read.pages.back(), HasSubstr("Total Materials: 2000"));
}

}  // namespace
}  // namespace vlx::masterdata
