// The pallet label through the area's document PDF.
#include "documents/paletna_etiketa.h"

#include "core/json.h"
#include "core/text_lookup.h"
#include "documents/document_pdf.h"
#include "documents/documents_fields.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;
namespace pf = documents::fields::pdf;

}  // namespace

// The stamp comes from the caller, not from the clock here, so the same number and stamp give the
// same name: number "12/3" with stamp "20250131_090507" gives
// "paleta_etiketa_12_3_20250131_090507.pdf".
std::string pallet_label_file_name(std::string_view broj, std::string_view stamp) {
    return document_file_name("paleta_etiketa", broj, stamp);
}

PdfLabels pallet_label_labels() {
    // The shared document captions are the base; those not replaced below stay as the other
    // documents have them.
    PdfLabels l = translated_pdf_labels();
    l.invoice_title = core::lookup_text("paleta_etiketa", "PALLET LABEL");
    l.invoice_number = core::lookup_text("broj_palete", "Pallet Number");
    l.transaction_date = "";
    l.client = core::lookup_text("subjekt", "Subject");
    return l;
}

Json pallet_label_document(const Json& paleta) {
    // A record without a quantity passes null to number_of, and when no number comes back the item
    // gets 0, so a missing quantity does not stop the label.
    const auto kolicina = core::number_of(paleta.value(std::string(df::KOLICINA), Json()));
    Json item{{pf::NAME, core::text_of(paleta, df::PROIZVOD)},
              {pf::DESCRIPTION, core::text_of(paleta, df::SIFRA_PROIZVODA)},
              {pf::QUANTITY, kolicina.value_or(0.0)},
              {pf::PRICE, 0},
              {pf::DISCOUNT, 0},
              {pf::TAX, 0}};
    return pdf_document(core::text_of(paleta, df::BROJ_PALETE), core::text_of(paleta, df::DATUM),
                        core::text_of(paleta, df::SUBJEKT), Json::array({std::move(item)}),
                        core::text_of(paleta, df::NAPOMENA));
}

core::Result<std::string> print_pallet_label(const Json& paleta, const Json& company, const std::string& folder,
                                             std::string_view currency, std::string_view stamp) {
    // The number in the file name is read from the same record field as the one printed, so the
    // two agree.
    return write_document_pdf(pallet_label_document(paleta), pallet_label_labels(),
                              pallet_label_file_name(core::text_of(paleta, df::BROJ_PALETE), stamp), company, folder,
                              currency);
}

}  // namespace vlx::documents
