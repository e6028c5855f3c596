// The document renderer and the report layer under it, read back with
// pdftotext: every block of a note is printed with its values literally,
// Serbian letters intact, the quantity as given, and a long items table
// repeats its heading on the next page.
#include "documents/vlx_pdf.h"

#include <cstdio>
#include <string>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/pdf_report.h"
#include "support/pdf_text.h"
#include "support/workdir.h"

namespace vlx::documents {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace report = core::report;

// Built through company_from_record from the keys of a stored record, so the tests also cover that
// conversion. Town and postal code are separate here but are expected on one printed line.
const Json kCompany = company_from_record(Json{{"naziv", "Kartonaža Čačak & Sinovi d.o.o."},
                                               {"adresa", "Đure Đakovića 5"},
                                               {"grad", "Niš"},
                                               {"postanski_broj", "18000"},
                                               {"drzava", "Srbija"},
                                               {"telefon", "018 123"},
                                               {"email", "office@example.rs"},
                                               {"pib", "101202303"},
                                               {"maticni", "07654321"}});

// The smallest document the tests need, with the buyer's details present but blank. It sets
// neither "notes" nor "legal_clauses", so a test that wants those blocks adds them itself.
Json note(Json items) {
    return Json{{"invoice_number", "OTP-0007"},
                {"invoice_date", "2024-05-02"},
                {"transaction_date", "2024-05-02"},
                {"valid_until", ""},
                {"buyer", {{"name", "Kupac <Veliki> & Mali"}, {"address", ""}, {"city", ""}, {"vat", ""},
                           {"swift", ""}}},
                {"items", std::move(items)}};
}

// Each test gets its own temporary folder, removed with the fixture, so file names can repeat
// between tests. A test renders to path() and checks the text that read() extracts from the same
// name.
class VlxPdfTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
    // A failed extraction is recorded with EXPECT, because ASSERT cannot be used in a function
    // that returns a value; the caller goes on with whatever text there is.
    test::PdfText read(const std::string& name) const {
        auto text = test::read_pdf_text(QString::fromStdString(path(name)));
        EXPECT_TRUE(text.ok) << text.error;
        return text;
    }
    QTemporaryDir dir_;
};

TEST_F(VlxPdfTest, NotePrintsEveryBlockLiterally) {
    // Only the title is changed; the other labels keep their defaults, which is why the checks
    // below look for English wording.
    PdfLabels labels;
    labels.invoice_title = "OTPREMNICA";
    // The lines mix the kinds of values a stored note can hold: a price as number, as text and as
    // null, and an empty quantity. items_from_lines has to bring them all to something the
    // renderer can count.
    const Json items = items_from_lines(Json::parse(R"([
      {"proizvod": "Kutija čćžšđ", "sifra_proizvoda": "100001", "kolicina": 5, "jedinica": "kom", "cena": 100},
      {"proizvod": "Traka & <lepak>", "sifra_proizvoda": "100002", "kolicina": 2.5, "jedinica": "m", "cena": "1000"},
      {"proizvod": "Prazna", "kolicina": "", "cena": null}
    ])"));
    ASSERT_TRUE(render_invoice_pdf(note(items), kCompany, path("n.pdf"), "RSD", labels).ok());
    const auto pdf = read("n.pdf");
    const std::string text = pdf.all();

    EXPECT_THAT(text, HasSubstr("OTPREMNICA"));
    // Company block, in the Unicode font.
    EXPECT_THAT(text, HasSubstr("Kartonaža Čačak & Sinovi d.o.o."));
    EXPECT_THAT(text, HasSubstr("Đure Đakovića 5"));
    EXPECT_THAT(text, HasSubstr("Niš 18000"));
    EXPECT_THAT(text, HasSubstr("Phone: 018 123"));
    EXPECT_THAT(text, HasSubstr("Email: office@example.rs"));
    EXPECT_THAT(text, HasSubstr("VAT No: 101202303"));
    EXPECT_THAT(text, HasSubstr("Registration: 07654321"));
    // Details and client.
    EXPECT_THAT(text, HasSubstr("Invoice Number: OTP-0007"));
    EXPECT_THAT(text, HasSubstr("Client: Kupac <Veliki> & Mali"));
    EXPECT_THAT(text, HasSubstr("SWIFT:"));
    // Lines: the quantity as given, and a total that agrees with it.
    EXPECT_THAT(text, HasSubstr("Kutija čćžšđ"));
    EXPECT_THAT(text, HasSubstr("Traka & <lepak>"));
    // Column gaps come back from pdftotext as a varying run of spaces, hence " +" between the
    // cells. The total is 5 x 100 = 500.
    EXPECT_THAT(text, ::testing::ContainsRegex("Kutija čćžšđ +5 +100,00 RSD +0.0% +0.0% +500,00 RSD"));
    // The quantity keeps its fraction and the price given as text is still calculated with: 2.5 x
    // 1000 = 2500.
    EXPECT_THAT(text, ::testing::ContainsRegex("Traka & <lepak> +2.5 +1 000,00 RSD +0.0% +0.0% +2 500,00 RSD"));
    // An empty quantity and a null price count as zero; the line is printed, not dropped.
    EXPECT_THAT(text, ::testing::ContainsRegex("Prazna +0 +0,00 RSD"));
    // Totals and the fixed legal lines.
    EXPECT_THAT(text, ::testing::ContainsRegex("Subtotal: +3 000,00 RSD"));
    EXPECT_THAT(text, ::testing::ContainsRegex("VAT: +0,00 RSD"));
    EXPECT_THAT(text, ::testing::ContainsRegex("Total: +3 000,00 RSD"));
    EXPECT_THAT(text, HasSubstr("In case of late payment, legal interest will be charged"));
    EXPECT_THAT(text, HasSubstr("Invoice is valid without stamp and signature"));
    // A document without notes prints no empty heading for them.
    EXPECT_THAT(text, Not(HasSubstr("Notes:")));
    // The ampersands in the names must not come out in their escaped form.
    EXPECT_THAT(text, Not(HasSubstr("&amp;")));
}

TEST_F(VlxPdfTest, LongTableRepeatsItsHeadingOnTheNextPage) {
    Json lines = Json::array();
    for (int i = 1; i <= 60; ++i) {
        lines.push_back(Json{{"proizvod", "Artikal " + std::to_string(i)}, {"kolicina", 1}, {"cena", 10}});
    }
    ASSERT_TRUE(render_invoice_pdf(note(items_from_lines(lines)), kCompany, path("long.pdf")).ok());
    const auto pdf = read("long.pdf");
    ASSERT_GE(pdf.pages.size(), 2u);
    const std::string heading = "Product +Description +Qty +Price +Discount % +VAT % +Total";
    EXPECT_THAT(pdf.pages[0], ::testing::ContainsRegex(heading));
    EXPECT_THAT(pdf.pages[1], ::testing::ContainsRegex(heading));
    // The space after the 1 matters: without it "Artikal 10" to "Artikal 19" would match as well.
    EXPECT_THAT(pdf.pages[0], HasSubstr("Artikal 1 "));
    // The last row must be missing from the first page, or the table would not have been split at
    // all.
    EXPECT_THAT(pdf.pages[0], Not(HasSubstr("Artikal 60")));
    EXPECT_THAT(pdf.pages.back(), HasSubstr("Artikal 60"));
    // 60 lines of 1 x 10 give 600. No currency was passed, so this also fixes the default one.
    EXPECT_THAT(pdf.pages.back(), ::testing::ContainsRegex("Total: +600,00 RSD"));
}

// A note of many lines: each line once, in order, under the heading on every
// page, and the totals after the last of them.
TEST_F(VlxPdfTest, DocumentOfManyLinesKeepsItsLayoutOnEveryPage) {
    constexpr int LINES = 800;
    Json lines = Json::array();
    for (int i = 0; i < LINES; ++i) {
        char name[24];
        // Zero-padded to five digits, so every number has the same width for the pattern below;
        // the name needs 14 characters and fits the buffer with room.
        std::snprintf(name, sizeof name, "Artikal A%05d", i);
        lines.push_back(Json{{"proizvod", name}, {"kolicina", 1}, {"cena", 10}});
    }
    ASSERT_TRUE(render_invoice_pdf(note(items_from_lines(lines)), kCompany, path("many.pdf")).ok());
    const auto pdf = read("many.pdf");
    // The capital A must stand directly before five digits, so neither the word "Artikal" nor the
    // company's postal code is taken for a row number.
    const auto numbers = test::numbers_per_page(pdf, "A(\\d{5})");
    EXPECT_TRUE(test::each_once_in_order(numbers, LINES));
    // Enough pages for the comparison of full pages below to have several of them to look at.
    ASSERT_GE(pdf.pages.size(), 10u);
    const std::string heading = "Product +Description +Qty +Price +Discount % +VAT % +Total";
    for (std::size_t p = 0; p < pdf.pages.size(); ++p) {
        if (numbers[p].empty()) continue;  // the totals alone on the last page
        EXPECT_THAT(pdf.pages[p], ::testing::ContainsRegex(heading)) << "page " << p + 1;
    }
    // The first page is left out because the company and client blocks take part of it, and the
    // last two because the rows may end on either. With 10 pages, indexes 1 to 7 are compared.
    // Writing p + 2 on the left avoids subtracting from an unsigned size.
    for (std::size_t p = 1; p + 2 < pdf.pages.size(); ++p)
        EXPECT_EQ(numbers[p].size(), numbers[1].size()) << "page " << p + 1 << " is full";
    EXPECT_THAT(pdf.pages.back(), ::testing::ContainsRegex("Total: +8 000,00 RSD"));
}

TEST_F(VlxPdfTest, EmptyDocumentNotesLegalTextAndLogoFallback) {
    // No items at all: the heading of the table and zero totals are still expected.
    Json doc = note(Json::array());
    doc["notes"] = "  Isporuka & montaža  ";
    doc["legal_clauses"] = "Sud u Nišu";
    // The logo path names no file, yet rendering must succeed; a missing picture does not stop the
    // document.
    ASSERT_TRUE(render_invoice_pdf(doc, Json::object(), path("e.pdf"), "EUR", {}, {}, path("missing.png")).ok());
    const std::string text = read("e.pdf").all();
    EXPECT_THAT(text, HasSubstr("INVOICE"));
    EXPECT_THAT(text, ::testing::ContainsRegex("Product +Description +Qty"));
    EXPECT_THAT(text, ::testing::ContainsRegex("Subtotal: +0,00 EUR"));
    EXPECT_THAT(text, ::testing::ContainsRegex("Total: +0,00 EUR"));
    EXPECT_THAT(text, HasSubstr("Notes:"));
    EXPECT_THAT(text, HasSubstr("Isporuka & montaža"));
    EXPECT_THAT(text, HasSubstr("Legal Clauses:"));
    EXPECT_THAT(text, HasSubstr("Sud u Nišu"));
    // The document's own legal text takes the place of the fixed lines about late payment, it is
    // not added to them.
    EXPECT_THAT(text, Not(HasSubstr("late payment")));
    // An empty company still prints its prefixed lines.
    EXPECT_THAT(text, HasSubstr("VAT No:"));
    EXPECT_THAT(text, HasSubstr("Registration:"));

    // A readable logo sits beside the title.
    QImage logo(20, 20, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString(path("logo.png"))));
    ASSERT_TRUE(render_invoice_pdf(doc, Json::object(), path("l.pdf"), "EUR", {}, {}, path("logo.png")).ok());
    EXPECT_THAT(read("l.pdf").all(), HasSubstr("INVOICE"));
}

TEST_F(VlxPdfTest, RefusesANumberThatDoesNotReadAndAPathThatCannotBeWritten) {
    // The item already uses the renderer's own keys and does not pass through items_from_lines, so
    // the text "pet" reaches the renderer as the quantity.
    const Json bad = note(Json::array({Json{{"name", "X"}, {"quantity", "pet"}, {"price", 1}}}));
    const auto refused = render_invoice_pdf(bad, kCompany, path("bad.pdf"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "pdf_neispravan_broj");
    // A refused document leaves no file behind that could be taken for a printed note.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("bad.pdf"))));

    // The parent folders do not exist and are not created by the renderer, so writing fails and is
    // reported under its own key.
    const auto unwritable = render_invoice_pdf(note(Json::array()), kCompany, path("no/such/folder/x.pdf"));
    ASSERT_FALSE(unwritable.ok());
    EXPECT_EQ(unwritable.error().key, "pdf_nije_sacuvan");
}

TEST(VlxPdfFormat, MoneyAndQuantityTexts) {
    struct Case { Json value; std::string currency; std::string text; };
    // Thousands are separated by a space and decimals by a comma. Rounding happens before
    // grouping: 999.999 becomes 1000.00 and so gains a separator. A value that is not a number is
    // printed as it stands, followed by the currency.
    for (const Case& c : {Case{1234.5, "RSD", "1 234,50 RSD"}, Case{0, "RSD", "0,00 RSD"},
                          Case{-1234.5, "RSD", "-1 234,50 RSD"}, Case{1234567.891, "EUR", "1 234 567,89 EUR"},
                          Case{999.999, "RSD", "1 000,00 RSD"}, Case{"n/a", "RSD", "n/a RSD"}}) {
        EXPECT_EQ(_fmt_money(c.value, c.currency), c.text) << c.value.dump();
    }
    EXPECT_EQ(format_quantity(5), "5");
    EXPECT_EQ(format_quantity(2.5), "2.5");
    // In binary floating point the sum is slightly more than 0.3; printed in full it would show a
    // long tail of digits.
    EXPECT_EQ(format_quantity(0.1 + 0.2), "0.3") << "what the sum left beyond the quantity tolerance is no digit";
    EXPECT_EQ(format_quantity(-3), "-3");
}

TEST_F(VlxPdfTest, ReportLayerFlowsBreaksAndFallsBack) {
    report::Report doc(report::PageSetup{report::PageSize::letter, 20, 20, 20, 20});
    // Letter paper is 215.9 mm wide; less two margins of 20 mm, about 175.9 mm remain for text.
    EXPECT_NEAR(doc.text_width_mm(), 215.9 - 40, 0.5);
    doc.paragraph({report::Span("Naslov & <b>", true), report::Span("\nžuto")});
    // A picture that cannot be read is reported by the return value only, and the report can still
    // be continued and written.
    EXPECT_FALSE(doc.image(path("none.png"), 20, 20));
    doc.box({report::Span("U okviru")});
    // Everything before this must land on the first page and the table after it on the second,
    // which gives the two pages expected below.
    doc.page_break();
    report::Table t;
    t.widths_mm = {1, 1};
    // The widths then count as proportions: 1 and 1 share the text width equally, about 88 mm
    // each.
    t.scale_to_text_width = true;
    t.grid_pt = 0;
    t.alternate_fill = QColor("#EEEEEE");
    t.heading_rows = 1;
    t.rows = {report::Row{{"A", "B"}, {}, {}, {}}, report::Row{{"1", "2"}, {}, {}, {}}};
    doc.table(t);
    doc.paragraph({report::Span("大家好")});
    ASSERT_TRUE(doc.write(path("r.pdf")).ok());
    const auto pdf = read("r.pdf");
    ASSERT_EQ(pdf.pages.size(), 2u);
    EXPECT_THAT(pdf.pages[0], HasSubstr("Naslov & <b>"));
    EXPECT_THAT(pdf.pages[0], HasSubstr("žuto"));
    EXPECT_THAT(pdf.pages[0], HasSubstr("U okviru"));
    EXPECT_THAT(pdf.pages[1], ::testing::ContainsRegex("A +B"));
    // The characters can be checked only where a font that has them is installed; elsewhere the
    // test still covers the rest of the page.
    if (report::report_font_families().contains(QStringLiteral("WenQuanYi Micro Hei"))) {
        EXPECT_THAT(pdf.pages[1], HasSubstr("大家好"));
    }
}

}  // namespace
}  // namespace vlx::documents
