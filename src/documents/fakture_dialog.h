// The edit dialog of a pro-forma invoice: number, customer, date and the
// lines, on a copy of the invoice's lines. It hands the edited form back and
// saves nothing; the page saves it through izmeni_fakturu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "documents/fakture.h"

class QWidget;

namespace vlx::ui {
class Dialogs;
}

namespace vlx::documents {

// The places of the lines whose quantity and price read as numbers (empty or
// absent counts 0); only these are shown. The others stay in the lines and
// are saved as they were.
std::vector<std::size_t> readable_lines(const Json& lines);

// A line added in the dialog: {sifra_proizvoda, proizvod, kolicina, jedinica,
// cena}, code and unit from the first finished-goods record of the exact
// name (empty code and "kom" without one). Refusals:
// `molimo_popunite_sva_polja`, `kolicina_i_cena_moraju_biti_pozitivni_brojevi`
// (both must be numbers above 0).
core::Result<Json> invoice_dialog_line(const std::string& proizvod, const std::string& kolicina,
                                       const std::string& cena, const Json& gotovi_proizvodi);

// Shows the dialog modally over `parent`; the form as edited on Save,
// nothing on Cancel or when the window is closed.
std::optional<InvoiceForm> edit_invoice_dialog(QWidget* parent, const Json& faktura, const Json& gotovi_proizvodi,
                                               const Json& cenovnik, vlx::ui::Dialogs& dialogs);

}  // namespace vlx::documents
