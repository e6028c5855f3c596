// Pro-forma invoices without a window: numbering, composing a line, the
// list rows with totals computed from the lines, creation, the edit
// dialog's save and deletion. An invoice moves no stock; every operation is
// a pure function of its form and the invoice list, and returns the change
// to commit (the invoice appended or replaced where the list has it, or the
// list replaced whole) with its log entry and the invoice's number, or its
// refusal. Printing is in document_pdf.h.
//
// A page commits an operation with core::commit over the held list
// (`core::commit(sets, documents::kreiraj_fakturu, form)`), so it is computed
// on the list as stored at that moment (again on the current list when
// another workstation or a restore replaced it): a list replaced behind the
// page is the one the change lands in. The one ending in `_over` computes
// it over the list it is handed.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "documents/otpremnice.h"

namespace vlx::documents {

// "FAK-" and the highest number in use plus 1 (1 when none), at least three
// digits. Numbers "FAK-<n>" whose part up to a further "-" does not read as
// a whole number are skipped; gaps are not reused.
std::string generisi_broj_fakture(const Json& fakture);

// What the line fields of the form hold.
struct LineInput {
    std::string proizvod{};  // "Name (123456)" or a bare name
    std::string sifra{};     // wins over the code in the product text
    std::string kolicina{};
    std::string jedinica{};
    std::string cena{};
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
    std::string kupac{};
    std::string datum{};
    std::string broj{};
    Json stavke = Json::array();
};

// Creation: the invoice appended to the list. Refusals:
// `popunite_sva_polja_i_dodajte_bar_jednu_stavku`, `profaktura_broj_postoji`
// {broj}. Its transaction id comes from `ctx`.
DocumentOutcome kreiraj_fakturu_over(const InvoiceForm& form, const Json& fakture, const core::Context& ctx);
// The edit dialog's save on the first invoice of `stari_broj`, replaced
// where the list has it: header as typed (no checks), the lines, and the
// total of the lines (0 when any value does not read). Refusal:
// `faktura_nije_pronadjena`.
DocumentOutcome izmeni_fakturu_over(std::string_view stari_broj, const InvoiceForm& form, const Json& fakture);
// Removes the first invoice of the number, the list replaced whole; no log
// entry. Refusal: `profaktura_nije_pronadjena`.
DocumentOutcome obrisi_fakturu_over(std::string_view broj, const Json& fakture);

// The refusal of an invoice operation over a list whose last read failed.
core::Failure invoices_not_read();

// The edit dialog's answer for the invoice of `stari_broj`.
struct InvoiceEdit {
    std::string stari_broj{};
    InvoiceForm izmena{};
};

// The three over the held list, refused with `profakture_nisu_procitane`
// when its last read failed, for core::commit.
DocumentOutcome kreiraj_fakturu(const InvoiceForm& form, const core::Held& held, const core::Context& ctx);
DocumentOutcome izmeni_fakturu(const InvoiceEdit& edit, const core::Held& held, const core::Context& ctx);
DocumentOutcome obrisi_fakturu(const DocumentChoice& choice, const core::Held& held, const core::Context& ctx);

}  // namespace vlx::documents
