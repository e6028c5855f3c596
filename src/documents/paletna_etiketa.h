// The pallet label: one pallet record printed through the document
// renderer as a one-item document: the number and date, the subject as
// client, the product with its code as description and the quantity, zero
// price, discount and VAT, and the note.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "documents/vlx_pdf.h"

namespace vlx::documents {

// "paleta_etiketa_", the number with each of / \ : * ? " < > | as "_", "_",
// the stamp "%Y%m%d_%H%M%S", ".pdf".
std::string pallet_label_file_name(std::string_view broj, std::string_view stamp);
PdfLabels pallet_label_labels();
Json pallet_label_document(const Json& paleta);
// Writes the label into `folder` (created when missing) with the company
// block of `company` (the held company record); the path written, or the
// refusal.
core::Result<std::string> print_pallet_label(const Json& paleta, const Json& company, const std::string& folder,
                                             std::string_view currency, std::string_view stamp);

}  // namespace vlx::documents
