// Several sold or bought items stored as one combined finance record: the
// item arithmetic, the record, its description and the name-to-code fill.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "finance/finance_records.h"

namespace vlx::finance {

// What the item entry holds, each field as typed.
struct ItemForm {
    std::string opis, sifra_proizvoda, tip_proizvoda, subjekt;
    std::string kolicina, cena_po_jedinici, pdv_procenat, bankovni_racun;
};

// One item with its base, VAT and total, unrounded; an empty code is drawn
// from `new_code`. Refused when a required field is empty, a number does not
// read (an empty rate included) or reads two ways (`broj_dvosmislen`), the
// quantity or price is not positive, a number typed or computed (base, VAT,
// total) is too large to store (`broj_prevelik`), or a text holds a control
// character (`kontrolni_znak`).
core::Result<Json> build_item(Vrsta vrsta, const ItemForm& form, const CodeSource& new_code);

// "opis (2.0x150.00)".
std::string item_summary(const Json& item);

// The page-form fields the combined record takes, as they stand.
struct MultiRecordForm {
    std::string kupac = {}, datum = {}, kategorija = {}, bankovni_racun = {}, valuta = {}, status = {};
};

// The combined record of the items, in their order.
Json build_multi_record(Vrsta vrsta, const Json& items, const MultiRecordForm& form, const std::string& id,
                        const std::string& datum_kreiranja);

// The product names the description offers: price-list names, then
// finished-goods names, repeats kept.
std::vector<std::string> product_names(const Json& cenovnik, const Json& gotovi_proizvodi);

// The code of a chosen name: the first price-list item of that name, else
// the first finished-goods record.
std::optional<std::string> code_for_name(const std::string& naziv, const Json& cenovnik,
                                         const Json& gotovi_proizvodi);

}  // namespace vlx::finance
