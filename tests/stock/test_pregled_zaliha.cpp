// The stock overview's rows and totals, and its reports read back: the
// workbook with its sheets, merges, fills and widths, the PDF as text with
// the issuer box, the tables and the summary.
#include "stock/pregled_zaliha.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "stock/fifo_report.h"
#include "support/pdf_text.h"
#include "support/progress_seen.h"
#include "support/xlsx_reader.h"

namespace vlx::stock::pregled {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace rx = test::xlsx;

// Three materials beside the older top-level history list, an unmapped
// bucket without figures of its own, two finished goods and a price list.
Json stock_map() {
    // The units are left out of 100002 and UNMAPPED to bring in the default. The bucket's 3.0
    // stands one level deeper, under the name of an old material, and not on the bucket itself.
    return Json{{"100001", {{"kolicina", 10.0}, {"jedinica", "m2"}, {"cena", 2.5}}},
                {"istorija", Json::array({{{"tip", "Ulaz"}}})},
                {"100002", {{"kolicina", "4"}, {"cena", 1.25}}},
                {"UNMAPPED", {{"Stari karton", {{"kolicina", 3.0}}}}}};
}

// The two products are worth 20 * 100 = 2000 and 2 * 0.5 = 1. The first has no unit and the second
// has its own, pak.
Json finished_goods() {
    return Json::array({{{"sifra_proizvoda", "500001"}, {"naziv", "Kutija A4"}, {"kolicina", 20.0},
                         {"cena", 100.0}, {"datum_kreiranja", "2024-05-02"}},
                        {{"sifra_proizvoda", "500002"}, {"naziv", "Kutija A5"}, {"kolicina", 2.0},
                         {"jedinica", "pak"}, {"cena", 0.5}, {"datum_kreiranja", "2024-05-03"}}});
}

// The second item lacks the unit and the type, so both have to be filled in when the rows are
// built.
Json price_list() {
    return Json::array({{{"sifra_proizvoda", "100001"}, {"naziv", "Karton"}, {"cena", 2.5}, {"jedinica", "m2"},
                         {"tip_proizvoda", "Material"}, {"datum_dodavanja", "2024-01-01"}},
                        {{"sifra_proizvoda", "500001"}, {"naziv", "Kutija A4"}, {"cena", 100}}});
}

TEST(PregledZaliha, RowsInStoredOrderWithoutTheHistoryList) {
    const Overview o = build_overview(stock_map(), price_list(), finished_goods());
    ASSERT_EQ(o.materials.size(), 3u) << "istorija is no material";
    EXPECT_EQ(o.materials[0].materijal, "100001");
    EXPECT_EQ(o.materials[1].materijal, "100002");
    EXPECT_EQ(o.materials[2].materijal, "UNMAPPED");
    EXPECT_DOUBLE_EQ(o.materials[1].kolicina, 4.0) << "a stored quantity as text still counts";
    EXPECT_EQ(o.materials[1].jedinica, "kom");
    EXPECT_EQ(o.materials[2].jedinica, "kom");
    // The 3.0 inside the bucket is not added up into its row, so it is also missing from the total
    // quantity below.
    EXPECT_DOUBLE_EQ(o.materials[2].kolicina, 0.0) << "the bucket has no quantity of its own";
    EXPECT_DOUBLE_EQ(o.materials[0].vrednost, 25.0);

    ASSERT_EQ(o.price_list.size(), 2u);
    EXPECT_EQ(o.price_list[1].jedinica, "kom");
    // The default type is Materijal; a stored type, such as Material in the first item, is a
    // different text.
    EXPECT_EQ(o.price_list[1].tip_proizvoda, "Materijal");
    ASSERT_EQ(o.products.size(), 2u);
    EXPECT_EQ(o.products[0].sifra_proizvoda, "500001");
    EXPECT_EQ(o.products[1].jedinica, "pak");

    const Summary& s = o.summary;
    EXPECT_EQ(s.materials, 3u);
    EXPECT_EQ(s.price_list, 2u);
    EXPECT_EQ(s.products, 2u);
    // The materials are worth 10 * 2.5 = 25 and 4 * 1.25 = 5, and the bucket adds nothing.
    EXPECT_DOUBLE_EQ(s.materials_value, 25.0 + 5.0);
    EXPECT_DOUBLE_EQ(s.products_value, 2000.0 + 1.0);
    EXPECT_DOUBLE_EQ(s.total_value, 2031.0) << "the price list is not valued";
    // Quantities are added across units: m2, kom and pak all go into the one sum of 36.
    EXPECT_DOUBLE_EQ(s.total_quantity, 10.0 + 4.0 + 20.0 + 2.0);
}

TEST(PregledZaliha, SetsOfTheWrongShapeGiveNoRows) {
    // Each set has a shape that does not fit: a list for the stock map, an object for the price
    // list and null for the finished goods. They have to read as empty sets and not throw.
    const Overview o = build_overview(Json::array(), Json::object(), Json());
    EXPECT_TRUE(o.materials.empty());
    EXPECT_TRUE(o.price_list.empty());
    EXPECT_TRUE(o.products.empty());
    EXPECT_EQ(o.summary.materials, 0u);
}

TEST(PregledZaliha, SummaryLine) {
    const Overview o = build_overview(stock_map(), price_list(), finished_goods());
    // The amount comes in already formatted, currency included, and is placed as it is. The counts
    // and the quantity are taken from the summary.
    EXPECT_EQ(summary_text(o.summary, Captions::current(), "RSD 2,031.00"),
              "📦 TOTAL: 3 materials, 2 Price List, 2 products | Value: RSD 2,031.00 | Quantity: 36.00 pcs");
}

TEST(PregledZaliha, ReportFileNames) {
    // The name includes a folder of its own for each format, relative to wherever the caller puts
    // the reports.
    EXPECT_EQ(pdf_file_name("20240501_143000"), "PDF_izvestaji/pregled_zaliha_20240501_143000.pdf");
    EXPECT_EQ(excel_file_name("20240501_143000"), "excel_izvestaji/pregled_zaliha_20240501_143000.xlsx");
}

// Writes the reports into a temporary folder of its own, which is removed with the fixture. The
// tests that stop an export rely on that folder holding nothing but the exported files.
class PregledReports : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
    // The input keeps a pointer to the overview and no copy, so the overview must outlive it.
    // Passing a temporary would compile and leave the pointer dangling.
    ReportInput input(const Overview& o) const {
        ReportInput in;
        in.overview = &o;
        in.captions = Captions::current();
        // The name and address have letters beyond ASCII, so the PDF test also shows whether such
        // letters can be read back from the file.
        in.company = Json{{"naziv", "Kartonaža Čačak d.o.o."}, {"adresa", "Đure Đakovića 5"},
                          {"pib", "101202303"}, {"maticni", "07654321"}};
        in.report_time = "01.05.2024 14:30";
        // This differs from the RSD used elsewhere, so the label in the workbook can only have
        // come from this field.
        in.currency = "EUR";
        return in;
    }
    QTemporaryDir dir_;
};

TEST_F(PregledReports, WorkbookHasThreeStyledSheets) {
    const Overview o = build_overview(stock_map(), price_list(), finished_goods());
    const std::string file = path("pregled.xlsx");
    ASSERT_TRUE(write_workbook(input(o), file).ok());
    // The reader counts sheets, rows and columns from 0, so cell(0, 3, 4) is column E in row 4 of
    // the first sheet. A merged range is given as first row, first column, last row, last column.
    const rx::WorkbookReader book(file);
    EXPECT_EQ(book.sheet_names(),
              (std::vector<std::string>{"Materials Inventory", "Products Inventory", "Summary Overview"}));

    // Sheet 1: title and date merged over A..E, headings on row 4, one row per material, then the total.
    EXPECT_EQ(book.merged_at(0, 0, 0), (rx::MergedRange{0, 0, 0, 4}));
    EXPECT_EQ(book.merged_at(0, 1, 0), (rx::MergedRange{1, 0, 1, 4}));
    const rx::ReadCell title = book.cell(0, 0, 0);
    EXPECT_EQ(title.text, "Inventory Overview - Velmora | Factory Management System (Kestrin)");
    EXPECT_TRUE(title.bold);
    EXPECT_DOUBLE_EQ(title.font_size, 16.0);
    EXPECT_EQ(title.h_align, "center");
    EXPECT_EQ(book.cell(0, 1, 0).text, "Report Date: 01.05.2024 14:30");
    EXPECT_DOUBLE_EQ(book.cell(0, 1, 0).font_size, 12.0);
    const rx::ReadCell head = book.cell(0, 3, 4);
    EXPECT_EQ(head.text, "Total Value");
    EXPECT_TRUE(head.bold);
    // Colours are compared as RRGGBB values: white letters on a blue heading.
    EXPECT_EQ(head.font_color, 0xFFFFFFu);
    EXPECT_EQ(head.fill_color, 0x366092u);
    EXPECT_EQ(head.h_align, "center");
    EXPECT_TRUE(head.thin_border);
    EXPECT_EQ(book.cell(0, 4, 0).text, "100001");
    EXPECT_EQ(book.cell(0, 4, 1).kind, rx::ReadCell::Kind::number) << "numbers are written as numbers";
    EXPECT_DOUBLE_EQ(book.cell(0, 4, 4).number, 25.0);
    EXPECT_TRUE(book.cell(0, 4, 4).thin_border);
    EXPECT_EQ(book.cell(0, 6, 0).text, "UNMAPPED");
    // With the headings at index 3 and three materials at 4 to 6, the total stands at index 7. The
    // last_row check below shows that nothing follows it.
    EXPECT_EQ(book.cell(0, 7, 3).text, "TOTAL:");
    EXPECT_DOUBLE_EQ(book.cell(0, 7, 4).number, 30.0);
    EXPECT_EQ(book.cell(0, 7, 4).fill_color, 0xD9E1F2u);
    EXPECT_TRUE(book.cell(0, 7, 4).bold);
    EXPECT_EQ(book.last_row(0), 7);
    // Excel files store column widths with some cell padding added, so the value read back may
    // differ a little from the one that was set.
    for (int col = 0; col <= 4; ++col) EXPECT_NEAR(book.column_width(0, col), 15.0, 1.0) << col;

    // Sheet 2: the finished goods, their code in the first column.
    EXPECT_EQ(book.merged_at(1, 0, 0), (rx::MergedRange{0, 0, 0, 6}));
    EXPECT_EQ(book.cell(1, 0, 0).text, "FINISHED PRODUCTS INVENTORY");
    // This sheet has no date line, so its headings stand at index 2, one row higher than on the
    // first sheet, and its two products at 3 and 4.
    EXPECT_EQ(book.cell(1, 2, 0).text, "Product Code");
    EXPECT_EQ(book.cell(1, 3, 0).text, "500001");
    EXPECT_EQ(book.cell(1, 3, 6).text, "2024-05-02");
    EXPECT_EQ(book.cell(1, 5, 4).text, "TOTAL:");
    EXPECT_DOUBLE_EQ(book.cell(1, 5, 5).number, 2001.0);
    for (int col = 0; col <= 6; ++col) EXPECT_NEAR(book.column_width(1, col), 15.0, 1.0) << col;

    // Sheet 3: counts and values; the value label names the company currency.
    EXPECT_EQ(book.merged_at(2, 0, 0), (rx::MergedRange{0, 0, 0, 3}));
    EXPECT_EQ(book.cell(2, 2, 1).text, "MATERIALS");
    EXPECT_EQ(book.cell(2, 3, 0).text, "Number of Items");
    // The count covers 3 materials and 2 products. The price list is left out of it, just as it is
    // left out of the value, 30 + 2001 = 2031.
    EXPECT_DOUBLE_EQ(book.cell(2, 3, 3).number, 5.0);
    EXPECT_EQ(book.cell(2, 4, 0).text, "Total Value (EUR)");
    EXPECT_DOUBLE_EQ(book.cell(2, 4, 3).number, 2031.0);
    EXPECT_EQ(book.cell(2, 4, 3).fill_color, 0xD9E1F2u);
    // A cell without a fill has no colour at all, which tests as false; it does not report white.
    EXPECT_FALSE(book.cell(2, 4, 2).fill_color) << "only the grand total is a total cell";
    for (int col = 0; col <= 3; ++col) EXPECT_NEAR(book.column_width(2, col), 20.0, 1.0) << col;
}

TEST_F(PregledReports, EmptyStockGivesHeadingsAndZeroTotals) {
    const Overview o = build_overview(Json::object(), Json::array(), Json::array());
    const std::string file = path("prazno.xlsx");
    ASSERT_TRUE(write_workbook(input(o), file).ok());
    const rx::WorkbookReader book(file);
    // The headings stand at index 3, so index 4 is the first row that a material would have taken.
    EXPECT_EQ(book.cell(0, 4, 3).text, "TOTAL:") << "the total follows the headings at once";
    EXPECT_DOUBLE_EQ(book.cell(0, 4, 4).number, 0.0);
    EXPECT_DOUBLE_EQ(book.cell(2, 3, 1).number, 0.0);
}

TEST_F(PregledReports, UnwritableWorkbookIsRefused) {
    const Overview o = build_overview(stock_map(), price_list(), finished_goods());
    // The writer does not create the missing folder. It reports the failure in its status, and the
    // key names the message to show.
    const core::Status s = write_workbook(input(o), path("no_such_folder/pregled.xlsx"));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().key, "greska_pri_kreiranju_excel_fajla");
}

TEST_F(PregledReports, WorkbookReportsBothTablesRowsAndAStopInEitherLeavesNoFile) {
    Overview o;
    // The rows are put in directly, without build_overview, because only their number matters
    // here: 600 + 500 = 1100.
    o.materials.assign(600, MaterialRow{"500001", 10.0, "kg", 2.0, 20.0});
    o.products.assign(500, ProductRow{});
    const std::string file = path("pregled.xlsx");
    std::vector<std::size_t> seen;
    // The callback gets the rows done so far and the total, and answers whether to go on. The
    // total has to stay the same through both tables.
    ASSERT_TRUE(write_workbook(input(o), file, [&](std::size_t done, std::size_t total) {
                    EXPECT_EQ(total, 1100U);
                    seen.push_back(done);
                    return true;
                }).ok());
    // The count runs on from the first table into the second: 500 falls among the materials, 1000
    // is the 400th product, and 1100 is the end. A count begun anew for the products would break
    // this sequence.
    EXPECT_EQ(seen, (std::vector<std::size_t>{500, 1000, 1100}));
    // The finished file has to go first, because the checks below expect an empty folder after
    // each stopped run.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));

    // The three stops fall in the first table, in the second, and at the last report, when all
    // rows are already done. Even that late refusal cancels the export.
    for (const std::size_t stop : {std::size_t{500}, std::size_t{1000}, std::size_t{1100}}) {
        const auto s = write_workbook(input(o), file, test::stop_at(stop));
        ASSERT_FALSE(s.ok()) << stop;
        EXPECT_EQ(s.error().key, "izvoz_otkazan");
        // Listing the folder, and not just asking for this one file, also finds a partial file
        // left under another name.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList()) << stop;
    }
}

TEST_F(PregledReports, PdfHoldsIssuerBoxTablesAndSummary) {
    const Overview o = build_overview(stock_map(), price_list(), finished_goods());
    const std::string file = path("pregled.pdf");
    ASSERT_TRUE(write_pdf(input(o), file).ok());
    const auto text = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(text.ok) << text.error;
    // The pages are joined into one text, so these checks say that something is printed but not on
    // which page.
    const std::string all = text.all();
    EXPECT_THAT(all, HasSubstr("Issuer:"));
    EXPECT_THAT(all, HasSubstr("Kartonaža Čačak d.o.o."));
    EXPECT_THAT(all, HasSubstr("Đure Đakovića 5"));
    EXPECT_THAT(all, HasSubstr("Tax ID: 101202303"));
    EXPECT_THAT(all, HasSubstr("Registration Number: 07654321"));
    EXPECT_THAT(all, HasSubstr("Inventory Overview"));
    EXPECT_THAT(all, HasSubstr("Report Date: 01.05.2024 14:30"));
    EXPECT_THAT(all, HasSubstr("Materials Inventory:"));
    EXPECT_THAT(all, HasSubstr("Finished Products Inventory:"));
    EXPECT_THAT(all, HasSubstr("100001"));
    EXPECT_THAT(all, HasSubstr("25.00"));
    EXPECT_THAT(all, HasSubstr("500001"));
    EXPECT_THAT(all, HasSubstr("Kutija A4"));
    EXPECT_THAT(all, HasSubstr("2000.00")) << "no thousands separator";
    EXPECT_THAT(all, HasSubstr("2024-05-03")) << "the last column stands within the page";
    EXPECT_THAT(all, HasSubstr("Number of Items"));
    EXPECT_THAT(all, HasSubstr("2031.00"));
    // The old history list is part of the stock map given above, so its name would show up here if
    // it were taken for a material.
    EXPECT_THAT(all, Not(HasSubstr("istorija")));
    EXPECT_THAT(all, Not(HasSubstr("EUR"))) << "amounts carry no currency";
    // Without a logo the report begins with the issuer box.
    EXPECT_EQ(all.substr(all.find_first_not_of(" \n"), 7), "Issuer:");
}

TEST_F(PregledReports, PdfStandsInForMissingCompanyFields) {
    const Overview o = build_overview(Json::object(), Json::array(), Json::array());
    ReportInput in = input(o);
    in.company = Json{{"naziv", "Firma"}};
    const std::string file = path("bez_podataka.pdf");
    ASSERT_TRUE(write_pdf(in, file).ok());
    const auto text = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_THAT(text.all(), HasSubstr("Tax ID: N/A"));
    EXPECT_THAT(text.all(), HasSubstr("Registration Number: N/A"));
}

TEST_F(PregledReports, PdfPrintsTheLogoWhenThereIsOne) {
    QImage logo(200, 100, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    logo.fill(QColor(0, 128, 0));
    const std::string logo_path = path("logo.png");
    ASSERT_TRUE(logo.save(QString::fromStdString(logo_path)));
    const Overview o = build_overview(stock_map(), price_list(), finished_goods());
    ReportInput in = input(o);
    // The first report is written before the logo path is set and the second after it. The logo is
    // the only thing in which the two inputs differ.
    const std::string without = path("bez_loga.pdf");
    ASSERT_TRUE(write_pdf(in, without).ok());
    in.logo_path = logo_path;
    const std::string with = path("sa_logom.pdf");
    ASSERT_TRUE(write_pdf(in, with).ok());

    // Reads the raw bytes. The entry that marks an image is plain text in the file, so it can be
    // searched for without a PDF reader.
    const auto read = [](const std::string& p) {
        QFile f(QString::fromStdString(p));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    EXPECT_TRUE(read(with).contains("/Subtype /Image"));
    // Without this check, an image that every report contains would satisfy the line above.
    EXPECT_FALSE(read(without).contains("/Subtype /Image"));
    const auto text = test::read_pdf_text(QString::fromStdString(with));
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_THAT(text.all(), HasSubstr("Issuer:"));
}

// Thousands of materials and goods: each row of both tables once, in order,
// the materials' heading on every page they fill and the goods' on every
// page they fill, and the summary after both.
TEST_F(PregledReports, LongTablesKeepTheirLayoutOnEveryPage) {
    // Both numbers are large enough to fill many pages, so the page breaks fall inside each table
    // and not only between the two.
    constexpr int MATERIALS = 1500, PRODUCTS = 700;
    Overview o;
    for (int i = 0; i < MATERIALS; ++i) {
        char code[16];
        // The number is padded to five digits and has a letter for its table, so M00042 cannot be
        // read as another row's number or as a product. Six characters and the terminator fit well
        // into the 16 bytes.
        std::snprintf(code, sizeof code, "M%05d", i);
        o.materials.push_back(MaterialRow{code, 10.0, "kom", 2.5, 25.0});
    }
    for (int i = 0; i < PRODUCTS; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "P%05d", i);
        o.products.push_back(ProductRow{code, "Kutija", 5.0, "kom", 100.0, 500.0, "2024-05-03"});
    }
    // The rows are put in by hand, so the summary has to be set by hand too. The total of 1500 +
    // 700 = 2200 is looked for on the last page.
    o.summary.materials = MATERIALS;
    o.summary.products = PRODUCTS;
    const std::string file = path("veliki.pdf");
    ASSERT_TRUE(write_pdf(input(o), file).ok());
    const auto text = test::read_pdf_text(QString::fromStdString(file));
    ASSERT_TRUE(text.ok) << text.error;
    // Gives the numbers found on each page, one list per page, so the same index can be used for
    // the page's text in the loop below.
    const auto materials = test::numbers_per_page(text, "M(\\d{5})");
    const auto products = test::numbers_per_page(text, "P(\\d{5})");
    EXPECT_TRUE(test::each_once_in_order(materials, MATERIALS));
    EXPECT_TRUE(test::each_once_in_order(products, PRODUCTS));
    const Captions c = Captions::current();
    // A page on which the materials end and the goods begin has numbers of both, and is then
    // checked for both headings.
    for (std::size_t p = 0; p < text.pages.size(); ++p) {
        if (!materials[p].empty()) {
            EXPECT_THAT(text.pages[p], HasSubstr(c.total)) << "page " << p + 1;
        }
        if (!products[p].empty()) {
            EXPECT_THAT(text.pages[p], HasSubstr(c.datum)) << "page " << p + 1;
        }
    }
    // The summary comes after both tables, so its label and its count have to be on the last page.
    EXPECT_THAT(text.pages.back(), HasSubstr(c.broj_stavki));
    EXPECT_THAT(text.pages.back(), HasSubstr("2200"));
}

// The stock exports that show a progress dialog: each tells its progress up
// to its total, and a stop at its first report leaves no file behind.
TEST_F(PregledReports, ExportsRiseToTheirTotalAndAStopLeavesNoFile) {
    Overview o;
    o.materials.assign(700, MaterialRow{"500001", 10.0, "kg", 2.0, 20.0});
    o.products.assign(40, ProductRow{"500002", "Kutija", 1.0, "kom", 3.0, 3.0, "2024-05-02"});
    const ReportInput in = input(o);
    const auto fifo_captions = fifo_izvestaj::Captions::current();
    // The FIFO report takes finished rows and not an overview, so 1200 of them are made here,
    // enough for more than one progress report.
    std::vector<fifo_izvestaj::TableRow> fifo_rows(1200);
    for (std::size_t i = 0; i < fifo_rows.size(); ++i)
        fifo_rows[i] = {Json(static_cast<int>(i + 1)), {"", "2024-05-02 10:00", "Ulaz", "Prijem", "", "admin"}};

    using Export = std::function<core::Status(const std::string&, const core::Progress&)>;
    const struct {
        const char* name;
        Export write;
    } cases[] = {
            {"pregled.pdf", [&](const std::string& f, const core::Progress& p) { return write_pdf(in, f, p); }},
            {"fifo.xlsx",
             [&](const std::string& f, const core::Progress& p) {
                 return fifo_izvestaj::write_workbook(fifo_rows, fifo_captions, f, p);
             }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        test::ProgressSeen seen;
        ASSERT_TRUE(c.write(file, seen.recorder()).ok());
        // A single report at the end would satisfy the checks on order and total below, so at
        // least two are required.
        ASSERT_GE(seen.done.size(), 2U) << "a long export reports before its end";
        EXPECT_TRUE(std::is_sorted(seen.done.begin(), seen.done.end()));
        EXPECT_GT(seen.total, 0U);
        // The last report has to reach the total exactly, or a progress dialog would stay short of
        // its end.
        EXPECT_EQ(seen.done.back(), seen.total);
        // The finished export is removed so that the empty folder expected below can only be the
        // work of the stopped run.
        ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));

        std::size_t calls = 0;
        // The first call answers 1 > 1, which is false and means stop; later calls would answer
        // true. An export that ignored the refusal would therefore run on and be caught by the
        // number of calls.
        EXPECT_FALSE(c.write(file, [&](std::size_t, std::size_t) { return ++calls > 1; }).ok());
        EXPECT_EQ(calls, 1U) << "the export stops at the first refusal";
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList());
    }
}

}  // namespace
}  // namespace vlx::stock::pregled
