// The tests that tell finished products from materials by the price-list
// type. Older data hold many forms of the type and each page lists products
// by its own rule, so each rule is one predicate here, named for what it
// tests; core::is_finished_product and core::is_material are the alias rule.
#pragma once

#include <string_view>

#include "core/json.h"

namespace vlx::masterdata {

// Product lists of the bills-of-materials, delivery-note, invoice and
// work-order pages: the type, lower-cased with "_" and "-" read as blanks,
// holds both "gotov" and "proizvod", or holds "finished" ("Gotov-proizvod",
// "Semi-finished"; not "Material" or "Usluga").
bool lists_as_finished_product(std::string_view tip);

// The finished-goods page's product choice: the trimmed, lower-cased type is
// "finished goods" or "finished product".
bool is_finished_goods_choice(std::string_view tip);

// The bills-of-materials page: exactly "Finished goods", "Finished Product"
// or "finished goods" is a product; exactly "Material", "material" or
// "materijal" is a material, and an item without a type counts as one.
bool is_bom_finished_product(std::string_view tip);
bool is_bom_material(const Json& item);

// The stock page's materials: the type is exactly "Material" or
// "Materijal"; an item without a type counts as "Materijal".
bool is_stock_material(const Json& item);

// The delivery-note and invoice edit dialogs offer items whose type is
// exactly "Materijal", "Gotov proizvod" or "Usluga"; an item without a type
// counts as "Materijal".
bool is_document_dialog_product(const Json& item);

}  // namespace vlx::masterdata
