// The pallet label read back with pdftotext: the code as description, zero
// prices, the note, and a number with ":" kept out of the file name.
#include "documents/paletna_etiketa.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pdf_text.h"
#include "support/workdir.h"

namespace vlx::documents {
namespace {

using ::testing::HasSubstr;

class PaletnaEtiketa : public test::WorkdirTest {};

TEST_F(PaletnaEtiketa, LabelShowsTheCodeAsDescriptionZeroPricesAndTheNote) {
    const Json paleta{{"broj_palete", "PAL:1"}, {"subjekt", "Kupac Čačak"}, {"proizvod", "Kutija velika"},
                      {"sifra_proizvoda", "200001"}, {"kolicina", 12.0}, {"datum", "2024-06-01"},
                      {"napomena", "Lomljivo, ne slagati"}};
    const auto printed = print_pallet_label(paleta, Json::object(), "PDF_izvestaji", "RSD", "20240601_101500");
    ASSERT_TRUE(printed.ok()) << printed.error().text();
    EXPECT_THAT(*printed, ::testing::EndsWith("PDF_izvestaji/paleta_etiketa_PAL_1_20240601_101500.pdf"));
    const auto pdf = test::read_pdf_text(QString::fromStdString(*printed));
    ASSERT_TRUE(pdf.ok) << pdf.error;
    const std::string text = pdf.all();
    for (const char* expected : {"PALLET LABEL", "PAL:1", "Kupac Čačak", "Kutija velika", "200001", "12",
                                 "0,00 RSD", "Lomljivo, ne slagati", "Subject"}) {
        EXPECT_THAT(text, HasSubstr(expected)) << text;
    }
}

}  // namespace
}  // namespace vlx::documents
