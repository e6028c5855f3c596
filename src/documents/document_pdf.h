// One document PDF for the delivery note, the pro-forma invoice and the
// pallet label: the renderer's document of a stored note or invoice, and the
// file of any of them written into a folder. Each kind keeps its own file
// name and captions.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "documents/vlx_pdf.h"

namespace vlx::documents {

// The renderer's document: the number, the date as document and transaction
// date, the buyer by name alone, the items, and the notes when there are any.
Json pdf_document(std::string_view broj, std::string_view datum, std::string_view buyer, Json items,
                  std::string_view notes = {});
// The renderer's document of a stored note or invoice: its number, date and
// customer, one item per valid line.
Json lines_document(const Json& record);

// Writes `document` into `folder` (created when missing) as `file_name`, with
// `labels` and the company block of `company` (the held company record); the
// path written, or the refusal (`pdf_folder_nije_napravljen` {folder} when
// the folder cannot be made, else the renderer's).
core::Result<std::string> write_document_pdf(const Json& document, const PdfLabels& labels,
                                             std::string_view file_name, const Json& company,
                                             const std::string& folder, std::string_view currency);

// A delivery note. The file name: "otpremnica_", the number with each of
// / \ : * ? " < > | as "_", "_", the time stamp "%Y%m%d_%H%M%S", ".pdf".
std::string note_pdf_file_name(std::string_view broj, std::string_view stamp);
// The captions of a printed note, in the current language.
PdfLabels note_pdf_labels();
core::Result<std::string> print_note_pdf(const Json& note, const Json& company, const std::string& folder,
                                         std::string_view currency, std::string_view stamp);

// A pro-forma invoice. The file name: "profaktura_", the number made safe as
// for a note, "_", the time stamp, ".pdf".
std::string invoice_pdf_file_name(std::string_view broj, std::string_view stamp);
// The captions of a printed invoice, in the current language: a due date
// and legal clauses among them.
PdfLabels invoice_pdf_labels();
core::Result<std::string> print_invoice_pdf(const Json& faktura, const Json& company, const std::string& folder,
                                            std::string_view currency, std::string_view stamp);

}  // namespace vlx::documents
