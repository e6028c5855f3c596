/*
 * Folds a stored product type to one of two keys through a table of accepted spellings. Both
 * predicates go through that same lookup, so a value outside the table is neither a material nor a
 * finished product.
 */
#include "core/constants.h"

#include <QString>

#include "core/text.h"

namespace vlx::core {

std::string normalize_product_type(std::string_view value) {
    struct Form {
        const char* text;
        std::string_view key;
    };
    static constexpr Form forms[] = {
        {"materia", PRODUCT_TYPE_MATERIAL},           {"material", PRODUCT_TYPE_MATERIAL},
        {"materijal", PRODUCT_TYPE_MATERIAL},         {"matériau", PRODUCT_TYPE_MATERIAL},
        {"raw material", PRODUCT_TYPE_MATERIAL},      {"finished", PRODUCT_TYPE_FINISHED},
        {"proizvod", PRODUCT_TYPE_FINISHED},          {"gotov_proizvod", PRODUCT_TYPE_FINISHED},
        {"finished goods", PRODUCT_TYPE_FINISHED},    {"gotov proizvod", PRODUCT_TYPE_FINISHED},
        {"finished product", PRODUCT_TYPE_FINISHED},
    };
    // Only outer white space goes; inner blanks must match exactly.
    const QString folded =
        to_qstring(value).trimmed().toLower();
    if (folded.isEmpty()) return {};
    // Each form is decoded from UTF-8 because "matériau" is not plain ASCII. " Gotov Proizvod "
    // folds to "gotov proizvod" and matches; with two blanks between the words it would give empty
    // text.
    for (const auto& form : forms)
        if (folded == QString::fromUtf8(form.text)) return std::string(form.key);
    return {};
}

bool is_finished_product(std::string_view value) { return normalize_product_type(value) == PRODUCT_TYPE_FINISHED; }
bool is_material(std::string_view value) { return normalize_product_type(value) == PRODUCT_TYPE_MATERIAL; }

}  // namespace vlx::core
