// The lines of a delivery note or an invoice as the forms compose them: the
// cells a line shows, what picking a product fills in on the invoice form,
// and the check of a line added in an edit dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace vlx::documents {

// Code, product, quantity, unit and price, the numbers with two decimals;
// with `with_total` also quantity x price. A value that does not read is 0.
std::vector<std::string> line_cells(const Json& line, bool with_total);

// What picking a product fills in on the invoice form.
struct ProductFill {
    std::string sifra;
    double cena = 0.0;
    std::string jedinica;  // "kom" when the record has none
};

// For "Name (code)": the price-list item of the code when it is a finished
// product; else (or for a bare name) the first finished-goods record of the
// exact name. Nothing when neither is found.
std::optional<ProductFill> invoice_product_fill(std::string_view text, const Json& cenovnik,
                                                const Json& gotovi_proizvodi);

// A line added in an edit dialog, before the dialog puts it in its own shape.
struct DialogLine {
    std::string sifra;
    std::string jedinica = "kom";
    double kolicina = 0.0;
    double cena = 0.0;
};

// Where the two edit dialogs differ.
struct DialogLineRules {
    std::string missing_key;       // refusal when a field is empty
    std::string missing_fallback;  // its English text
    bool zero_price = false;       // whether a price of 0 is accepted
};

// The refusal of a line's quantity, price or total (quantity x price) too
// large to store (the field named as the line form shows it), nothing when
// all three fit.
std::optional<core::Failure> too_large_line_number(double kolicina, double cena);

// A line's quantity and price as typed into a line form, by the one reader
// of typed numbers: a text that reads two ways (`broj_dvosmislen`) and a
// number too large to store, the line's total too (`broj_prevelik`), are
// refused naming the field; either text that is no number with `invalid`.
// Signs are the form's to check.
struct LineNumbers {
    double kolicina = 0.0;
    double cena = 0.0;
};
core::Result<LineNumbers> read_line_numbers(std::string_view kolicina, std::string_view cena,
                                            const core::Failure& invalid);

// Product, quantity and price must be filled, and the numbers above 0 (the
// price 0 too where the rules allow it): else `rules.missing_key`, or
// `kolicina_i_cena_moraju_biti_pozitivni_brojevi`. Code and unit come from
// the first finished-goods record of the exact name (empty code and "kom"
// without one). The numbers are read by read_line_numbers.
core::Result<DialogLine> dialog_line(const std::string& proizvod, const std::string& kolicina,
                                     const std::string& cena, const Json& gotovi_proizvodi,
                                     const DialogLineRules& rules);

}  // namespace vlx::documents
