// Notes and invoices printed through the one document PDF, read back with
// pdftotext: each kind under its own safe file name and captions, its
// number, buyer, lines and totals printed, and a document whose lines do
// not read printed with none.
#include "documents/document_pdf.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>

#include "support/pdf_text.h"
#include "support/workdir.h"

namespace vlx::documents {
namespace {

using ::testing::HasSubstr;

Json line(std::string proizvod, std::string code, Json kolicina, Json cena) {
    return Json{{"proizvod", std::move(proizvod)}, {"sifra_proizvoda", std::move(code)}, {"kolicina", kolicina},
                {"jedinica", "kom"}, {"cena", cena}};
}

class DocumentPdfTest : public test::WorkdirTest {};

TEST_F(DocumentPdfTest, PrintsANoteIntoItsFolderUnderASafeName) {
    EXPECT_EQ(note_pdf_file_name("A/B\\C:D*E?F\"G<H>I|J", "20240601_101500"),
              "otpremnica_A_B_C_D_E_F_G_H_I_J_20240601_101500.pdf");
    // A control character, a NUL above all, would cut the name short.
    EXPECT_EQ(note_pdf_file_name(std::string("OTP\0" "1\t2\n3\x7f", 10), "20240601_101500"),
              "otpremnica_OTP_1_2_3__20240601_101500.pdf");
    const Json note{{"broj", "OTP/0001"}, {"kupac", "Kupac & Sin"}, {"datum", "2024-06-01"},
                    {"stavke", Json(Json::array({Json{{"proizvod", "Kutija"}, {"sifra_proizvoda", "200001"},
                                                      {"kolicina", 2.5}, {"jedinica", "kom"}, {"cena", 10}}})
                                            .dump())}};
    const auto printed = print_note_pdf(note, Json::object(), "PDF_izvestaji", "EUR", "20240601_101500");
    ASSERT_TRUE(printed.ok()) << printed.error().text();
    EXPECT_THAT(*printed, ::testing::EndsWith("PDF_izvestaji/otpremnica_OTP_0001_20240601_101500.pdf"));
    const auto pdf = test::read_pdf_text(QString::fromStdString(*printed));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::string text = pdf.all();
    EXPECT_THAT(text, HasSubstr("OTP/0001"));
    EXPECT_THAT(text, HasSubstr("Kupac & Sin"));
    EXPECT_THAT(text, ::testing::ContainsRegex("Kutija +2.5 +10,00 EUR"));
    EXPECT_THAT(text, ::testing::ContainsRegex("25,00 EUR"));
}

TEST_F(DocumentPdfTest, PrintedInvoiceHoldsItsNumberBuyerLinesAndTotals) {
    const Json company{{"naziv", "Kartonaža d.o.o."}, {"pib", "101202303"}};
    const Json faktura{{"broj", "FAK/7"},
                       {"kupac", "Kupac Čačak"},
                       {"datum", "2024-06-01"},
                       {"stavke", Json::array({line("Kutija velika", "200001", 2, 100.0),
                                               line("Traka", "300001", "", 5.0)})}};
    const auto printed = print_invoice_pdf(faktura, company, "PDF_izvestaji", "RSD", "20240601_101500");
    ASSERT_TRUE(printed.ok()) << printed.error().text();
    EXPECT_THAT(*printed, ::testing::EndsWith("PDF_izvestaji/profaktura_FAK_7_20240601_101500.pdf"));
    const auto pdf = test::read_pdf_text(QString::fromStdString(*printed));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::string text = pdf.all();
    for (const char* expected : {"FAK/7", "Kupac Čačak", "2024-06-01", "Kutija velika", "Traka",
                                 "Kartonaža d.o.o.", "200,00 RSD", "Due Date"}) {
        EXPECT_THAT(text, HasSubstr(expected)) << text;
    }

    const auto empty = print_invoice_pdf(Json{{"broj", "FAK-008"}, {"stavke", 5}}, company, "PDF_izvestaji", "RSD", "x");
    ASSERT_TRUE(empty.ok()) << empty.error().text();
    EXPECT_THAT(test::read_pdf_text(QString::fromStdString(*empty)).all(), HasSubstr("0,00 RSD"));
}

// A folder that cannot be made (a file stands under its name) is refused by
// a key of its own naming the folder, translated where it is shown.
TEST_F(DocumentPdfTest, AFolderThatCannotBeMadeIsRefusedNamingIt) {
    QFile blocker(QStringLiteral("PDF_izvestaji"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Json note{{"broj", "OTP-0001"}, {"stavke", Json::array()}};
    const auto refused = print_note_pdf(note, Json::object(), "PDF_izvestaji", "EUR", "20240601_101500");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().key, "pdf_folder_nije_napravljen");
    EXPECT_EQ(refused.error().params, (Json{{"folder", "PDF_izvestaji"}}));
    EXPECT_THAT(refused.error().text(), HasSubstr("PDF_izvestaji"));
}

}  // namespace
}  // namespace vlx::documents
