#include "documents/paletna_etiketa.h"

#include <QDir>

#include "core/json.h"
#include "core/text_lookup.h"
#include "production/production_fields.h"

namespace vlx::documents {

std::string pallet_label_file_name(std::string_view broj, std::string_view stamp) {
    return document_file_name("paleta_etiketa", broj, stamp);
}

PdfLabels pallet_label_labels() {
    PdfLabels l = translated_pdf_labels();
    l.invoice_title = core::lookup_text("paleta_etiketa", "PALLET LABEL");
    l.invoice_number = core::lookup_text("broj_palete", "Pallet Number");
    l.transaction_date = "";
    l.client = core::lookup_text("subjekt", "Subject");
    return l;
}

Json pallet_label_document(const Json& paleta) {
    const std::string datum = core::text_of(paleta, production::fields::DATUM);
    const auto kolicina = core::number_of(paleta.value(production::fields::KOLICINA, Json()));
    return Json{{"invoice_number", core::text_of(paleta, "broj_palete")},
                {"invoice_date", datum},
                {"transaction_date", datum},
                {"valid_until", ""},
                {"buyer", {{"name", core::text_of(paleta, "subjekt")}, {"address", ""}, {"city", ""}, {"vat", ""},
                           {"swift", ""}}},
                {"items", Json::array({Json{{"name", core::text_of(paleta, "proizvod")},
                                            {"description", core::text_of(paleta, production::fields::SIFRA_PROIZVODA)},
                                            {"quantity", kolicina.value_or(0.0)},
                                            {"price", 0},
                                            {"discount", 0},
                                            {"tax", 0}}})},
                {"notes", core::text_of(paleta, "napomena")}};
}

core::Result<std::string> print_pallet_label(const Json& paleta, const Json& company, const std::string& folder,
                                             std::string_view currency, std::string_view stamp) {
    const QString dir = QString::fromStdString(folder);
    if (!QDir().mkpath(dir)) {
        return core::Failure{"pdf_nije_sacuvan", Json{{"file", folder}, {"e", "the folder cannot be created"}},
                             "The PDF file {file} could not be saved: {e}"};
    }
    const std::string path =
            QDir(dir).filePath(QString::fromStdString(
                                       pallet_label_file_name(core::text_of(paleta, "broj_palete"), stamp)))
                    .toStdString();
    const auto written = render_invoice_pdf(pallet_label_document(paleta),
                                                       company_from_record(company), path,
                                                       currency, pallet_label_labels(), PdfTheme{});
    if (!written.ok()) return written.error();
    return path;
}

}  // namespace vlx::documents
