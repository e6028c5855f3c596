// Pro-forma invoices without a window: numbering, composing a line, the
// list rows with totals computed from the lines, creation, the edit
// dialog's save, deletion and the printed document. An invoice moves no
// stock; every operation works on a copy of the invoice list and returns it
// whole, or the refusal with nothing changed.
//
// `run_invoice` commits an operation only over the list as stored at that
// moment (computed again on the current list when another workstation or a
// restore replaced it), so a list replaced behind the page is the one the
// change lands in.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "documents/otpremnice.h"
#include "documents/vlx_pdf.h"

namespace vlx::documents {

inline constexpr std::string_view STATUS_NEPLACENO = "Neplaćeno";
inline constexpr std::string_view TAB_PROFAKTURE = "Profakture";
inline constexpr std::string_view TAB_FAKTURE = "Fakture";

// "FAK-" and the highest number in use plus 1 (1 when none), at least three
// digits. Numbers "FAK-<n>" whose part up to a further "-" does not read as
// a whole number are skipped; gaps are not reused.
std::string generisi_broj_fakture(const Json& fakture);

// What the line fields of the form hold.
struct LineInput {
    std::string proizvod;  // "Name (123456)" or a bare name
    std::string sifra;     // wins over the code in the product text
    std::string kolicina;
    std::string jedinica;
    std::string cena;
};

// A composed line {proizvod, sifra_proizvoda, kolicina, jedinica, cena}.
// Refusals: `popunite_sva_polja_za_stavku`, `kolicina_i_cena_moraju_biti_brojevi`.
// Any number is accepted, zero and negative too, short of one too large to
// store (`broj_prevelik`). Without a code: the code of
// the first finished-goods record of the exact name, else a new code the
// price list does not use.
core::Result<Json> sastavi_stavku(const LineInput& input, const Json& gotovi_proizvodi, const Json& cenovnik);

// The sum of kolicina x cena over the lines that read (an empty or absent
// value counts 0); a line whose value does not read is left out.
double zbir_stavki(const Json& stavke);

// One row of the invoice list.
struct InvoiceRow {
    std::string broj;
    std::string kupac;
    std::string datum;
    std::size_t broj_stavki = 0;  // valid lines
    double ukupno = 0.0;          // computed from the lines, never the stored total
};
// The rows in list order; a non-empty term (lower-cased, trimmed) keeps the
// records whose lower-cased number, customer or date holds it.
std::vector<InvoiceRow> invoice_rows(const Json& fakture, std::string_view search_term = {});

struct InvoiceForm {
    std::string kupac;
    std::string datum;
    std::string broj;
    Json stavke = Json::array();
};

struct InvoiceChange {
    Json fakture = Json::array();
    NoteLog log;       // empty type: nothing to log
    std::string broj;  // the invoice's number
};

// Creation. Refusals: `popunite_sva_polja_i_dodajte_bar_jednu_stavku`,
// `profaktura_broj_postoji` {broj}.
core::Result<InvoiceChange> kreiraj_fakturu(const InvoiceForm& form, const Json& fakture);
// The edit dialog's save on the first invoice of `stari_broj`: header as
// typed (no checks), the lines, and the total of the lines (0 when any value
// does not read). Refusal: `faktura_nije_pronadjena`.
core::Result<InvoiceChange> izmeni_fakturu(std::string_view stari_broj, const InvoiceForm& form, const Json& fakture);
// Removes the first invoice of the number; no log entry. Refusal:
// `profaktura_nije_pronadjena`.
core::Result<InvoiceChange> obrisi_fakturu(std::string_view broj, const Json& fakture);

// Runs an invoice operation through the owner on the held list: the list and
// its log entry committed in one transaction, computed again on the current
// list when another workstation stored one meanwhile (a list replaced behind
// the page, a restore, is the one the change lands in). Refused with
// `profakture_nisu_procitane` when the list's last read failed. `done` gets
// the outcome (the invoice's number).
using InvoiceOperation = std::function<core::Result<InvoiceChange>(const Json& fakture)>;
core::Status run_invoice(core::LoadedSets& sets, const InvoiceOperation& operation, InvoiceChange* done = nullptr);

// Printing. The file name: "profaktura_", the number with each of
// / \ : * ? " < > | as "_", "_", the time stamp "%Y%m%d_%H%M%S", ".pdf".
std::string invoice_pdf_file_name(std::string_view broj, std::string_view stamp);
PdfLabels invoice_pdf_labels();
// Number, dates, the customer as buyer, one item per valid line; no notes.
Json invoice_pdf_document(const Json& faktura);
// Writes the invoice into `folder` (created when missing) with the company
// block of `company` (the held company record); the path written, or the
// refusal.
core::Result<std::string> print_invoice_pdf(const Json& faktura, const Json& company, const std::string& folder,
                                            std::string_view currency, std::string_view stamp);

}  // namespace vlx::documents
