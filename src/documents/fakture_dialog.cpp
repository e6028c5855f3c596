/*
 * Sets up the shared document edit dialog for pro-forma invoices. The product choices, the texts
 * and two callbacks go into it: one picks the places of the lines to show, the other turns a typed
 * product, quantity and price into a line. Both work on plain JSON, so they can be called without
 * a window. What comes back is an InvoiceForm, or nothing when the dialog gives no answer.
 */
#include "documents/fakture_dialog.h"

#include <iostream>

#include "core/numbers.h"
#include "documents/document_lines.h"
#include "documents/documents_fields.h"
#include "documents/otpremnice.h"
#include "documents/otpremnice_dialog.h"
#include "documents/ui/document_edit_dialog.h"

namespace vlx::documents {
namespace {

namespace df = documents::fields;

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// A line value as a number: empty or absent counts 0, other text nothing.
std::optional<double> line_number(const Json& line, std::string_view key) {
    // The line must be a JSON object, which readable_lines checks first. Blank text is caught
    // before number_of, so that "  " counts 0 while "abc" goes on to be read as a number.
    const auto it = line.find(key);
    if (it == line.end() || it->is_null()) return 0.0;
    if (it->is_string() && blank(it->get<std::string>())) return 0.0;
    return core::number_of(*it);
}

}  // namespace

std::vector<std::size_t> readable_lines(const Json& lines) {
    std::vector<std::size_t> out;
    if (!lines.is_array()) return out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Json& line = lines[i];
        if (!line.is_object()) continue;
        // Tests that a value was read, not that it differs from zero: a quantity of 0 still
        // passes.
        if (line_number(line, df::KOLICINA) && line_number(line, df::CENA)) {
            // The place in the whole array, not among the shown lines: with three lines and the
            // middle one unreadable the result is {0, 2}.
            out.push_back(i);
        } else {
            std::cout << "[WARNING] Invalid stavka values in edit window: " << line.dump()
                      << ", error: not a number" << std::endl;
        }
    }
    return out;
}

core::Result<Json> invoice_dialog_line(const std::string& proizvod, const std::string& kolicina,
                                       const std::string& cena, const Json& gotovi_proizvodi) {
    const auto line = dialog_line(proizvod, kolicina, cena, gotovi_proizvodi,
                                  {"molimo_popunite_sva_polja", "Please fill all fields", false});
    if (!line.ok()) return line.error();
    return Json{{df::SIFRA_PROIZVODA, line->sifra}, {df::PROIZVOD, proizvod}, {df::KOLICINA, line->kolicina},
                {df::JEDINICA, line->jedinica}, {df::CENA, line->cena}};
}

std::optional<InvoiceForm> edit_invoice_dialog(QWidget* parent, const Json& faktura, const Json& gotovi_proizvodi,
                                               const Json& cenovnik, vlx::ui::Dialogs& dialogs) {
    EditDialogOptions options;
    options.texts = {"edit_invoice", "invoice_number", "customer", "date", "invoice_items", "product",
                     "quantity", "price", "add_item", "delete_item", "save", "cancel"};
    options.total_column = true;
    options.row_numbers = false;
    options.product_width = 20;
    options.shown = readable_lines;
    // Holds gotovi_proizvodi by reference, so the options must not be used after this call
    // returns.
    options.make_line = [&](const std::string& proizvod, const std::string& kolicina, const std::string& cena) {
        return invoice_dialog_line(proizvod, kolicina, cena, gotovi_proizvodi);
    };
    auto edited = edit_document_dialog(parent, faktura, read_stavke(faktura),
                                       edit_product_choices(gotovi_proizvodi, cenovnik), options, dialogs);
    if (!edited) return std::nullopt;
    return InvoiceForm{.kupac = std::move(edited->kupac),
                       .datum = std::move(edited->datum),
                       .broj = std::move(edited->broj),
                       .stavke = std::move(edited->stavke)};
}

}  // namespace vlx::documents
