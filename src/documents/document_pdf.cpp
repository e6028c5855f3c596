// Printing delivery notes and pro-forma invoices, and the writer every
// printed document of this area goes through.
#include "documents/document_pdf.h"

#include <QDir>

#include "core/text_lookup.h"
#include "documents/documents_fields.h"
#include "documents/otpremnice.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;
namespace pf = documents::fields::pdf;

}  // namespace

// What a note or invoice does not supply here, such as the buyer's address, is written as an empty
// string, so the set of keys is the same for each document except for the notes. The items are
// taken by value and moved in.
Json pdf_document(std::string_view broj, std::string_view datum, std::string_view buyer, Json items,
                  std::string_view notes) {
    Json document{{pf::INVOICE_NUMBER, broj},
                  {pf::INVOICE_DATE, datum},
                  {pf::TRANSACTION_DATE, datum},
                  {pf::VALID_UNTIL, ""},
                  {pf::BUYER, {{pf::NAME, buyer}, {pf::ADDRESS, ""}, {pf::CITY, ""}, {pf::VAT, ""}, {pf::SWIFT, ""}}},
                  {pf::ITEMS, std::move(items)}};
    if (!notes.empty()) document[std::string(pf::NOTES)] = notes;
    return document;
}

// Passes no notes, so the record's own NAPOMENA does not reach the printed document.
Json lines_document(const Json& record) {
    return pdf_document(core::text_of(record, df::BROJ), core::text_of(record, df::DATUM),
                        core::text_of(record, df::KUPAC), items_from_lines(read_stavke(record)));
}

core::Result<std::string> write_document_pdf(const Json& document, const PdfLabels& labels,
                                             std::string_view file_name, const Json& company,
                                             const std::string& folder, std::string_view currency) {
    const QString dir = QString::fromStdString(folder);
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // printing again into the same folder passes.
    if (!QDir().mkpath(dir)) {
        return core::fail("pdf_folder_nije_napravljen",
                          "The PDF file could not be saved: the folder {folder} cannot be created",
                          {{"folder", folder}});
    }
    // The view need not end in a zero byte, hence the explicit length. The file name has to be
    // relative, because filePath returns an absolute one unchanged and the folder would be
    // ignored.
    const std::string path =
            QDir(dir).filePath(QString::fromUtf8(file_name.data(), static_cast<qsizetype>(file_name.size())))
                    .toStdString();
    const auto written = render_invoice_pdf(document, company_from_record(company), path, currency, labels);
    // The path is returned only once the renderer has succeeded, so a caller holding a path can
    // take the file as written.
    if (!written.ok()) return written.error();
    return path;
}

// The stamp is handed in by the caller; the same number and stamp give the same name.
std::string note_pdf_file_name(std::string_view broj, std::string_view stamp) {
    return document_file_name("otpremnica", broj, stamp);
}

// Starts from the shared captions and replaces the three that differ for a note; the rest stay as
// translated_pdf_labels gives them. The second argument of each lookup is the English text.
PdfLabels note_pdf_labels() {
    PdfLabels l = translated_pdf_labels();
    l.invoice_title = core::lookup_text("otpremnica", "DELIVERY NOTE");
    l.invoice_number = core::lookup_text("broj_otpremnice", "Delivery Note");
    l.product = core::lookup_text("stavka", "Item");
    return l;
}

// The number is read from the record twice, once for the document and once for the file name, so
// both show the same one.
core::Result<std::string> print_note_pdf(const Json& note, const Json& company, const std::string& folder,
                                         std::string_view currency, std::string_view stamp) {
    return write_document_pdf(lines_document(note), note_pdf_labels(),
                              note_pdf_file_name(core::text_of(note, df::BROJ), stamp), company, folder, currency);
}

std::string invoice_pdf_file_name(std::string_view broj, std::string_view stamp) {
    return document_file_name("profaktura", broj, stamp);
}

// Built anew on each call from the shared captions, so a change of language shows in the next
// print.
PdfLabels invoice_pdf_labels() {
    PdfLabels l = translated_pdf_labels();
    l.invoice_title = core::lookup_text("profaktura", "PROFORMA");
    l.invoice_number = core::lookup_text("broj_profakture", "Invoice Number");
    l.invoice_date = core::lookup_text("datum", "Invoice Date");
    l.due_date = core::lookup_text("rok_placanja", "Due Date");
    l.grand_total = core::lookup_text("za_uplatu", "Total");
    l.legal = core::lookup_text("pravne_napomene", "Legal Clauses");
    return l;
}

// Takes the same route as print_note_pdf; only the captions and the start of the file name differ.
core::Result<std::string> print_invoice_pdf(const Json& faktura, const Json& company, const std::string& folder,
                                            std::string_view currency, std::string_view stamp) {
    return write_document_pdf(lines_document(faktura), invoice_pdf_labels(),
                              invoice_pdf_file_name(core::text_of(faktura, df::BROJ), stamp), company, folder,
                              currency);
}

}  // namespace vlx::documents
