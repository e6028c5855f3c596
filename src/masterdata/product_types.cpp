/*
 * Tests the type text of a price-list item in two ways. The predicates that fold the text trim and
 * lower-case it first; the others compare it letter for letter with a short list of forms. Those
 * that take a whole item read its type through type_of, whose default decides how an item without
 * one is counted.
 */
#include "masterdata/product_types.h"

#include <initializer_list>
#include <string>

#include <QString>

#include "core/text.h"
#include "masterdata/masterdata_fields.h"

namespace vlx::masterdata {
namespace {

QString folded(std::string_view tip) { return core::to_qstring(tip).trimmed().toLower(); }

bool one_of(std::string_view tip, std::initializer_list<std::string_view> forms) {
    for (const auto form : forms)
        if (tip == form) return true;
    return false;
}

// Each caller passes a default that stands in its own list, so an item without a type passes its
// test.
std::string type_of(const Json& item, std::string_view missing) {
    return core::text_of(item, fields::TIP_PROIZVODA, missing);
}

}  // namespace

bool lists_as_finished_product(std::string_view tip) {
    QString text = folded(tip);
    text.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    // The two words are looked for apart, so "proizvod - gotov" passes as well.
    return (text.contains(QLatin1String("gotov")) && text.contains(QLatin1String("proizvod"))) ||
           text.contains(QLatin1String("finished"));
}

bool is_finished_goods_choice(std::string_view tip) {
    const QString text = folded(tip);
    // The whole text must match: "Semi-finished" passes lists_as_finished_product but fails here,
    // and so does "finished_goods", since "_" is not replaced.
    return text == QLatin1String("finished goods") || text == QLatin1String("finished product");
}

bool is_bom_finished_product(std::string_view tip) {
    return one_of(tip, {"Finished goods", "Finished Product", "finished goods"});
}

bool is_bom_material(const Json& item) {
    return one_of(type_of(item, "materijal"), {"Material", "material", "materijal"});
}

// Case counts: the lower-case "materijal" that is_bom_material takes fails here.
bool is_stock_material(const Json& item) { return one_of(type_of(item, "Materijal"), {"Material", "Materijal"}); }

bool is_document_dialog_product(const Json& item) {
    return one_of(type_of(item, "Materijal"), {"Materijal", "Gotov proizvod", "Usluga"});
}

}  // namespace vlx::masterdata
