// What the stock overview's three tables show of their rows, and their headings.
#include "stock/ui/pregled_zaliha_model.h"

#include "core/numbers.h"
#include "core/text.h"

namespace vlx::stock {
namespace {

QString q(const std::string& text) { return core::to_qstring(text); }
QString two(double x) { return q(core::format_two_decimals(x)); }

// The case of a column and its heading in materials_model must keep the same place in the enum's
// order, or texts appear under the wrong heading. A column outside the enum gives an empty text.
QString material_text(const pregled::MaterialRow& r, int column) {
    switch (column) {
        case MaterialKljuc: return q(r.materijal);
        case MaterialKolicina: return two(r.kolicina);
        case MaterialJedinica: return q(r.jedinica);
        case MaterialCena: return two(r.cena);
        case MaterialVrednost: return two(r.vrednost);
        default: return {};
    }
}

// Only the price is formatted as a number; the date is shown as the row holds it.
QString price_list_text(const pregled::PriceListRow& r, int column) {
    switch (column) {
        case PriceSifra: return q(r.sifra_proizvoda);
        case PriceNaziv: return q(r.naziv);
        case PriceCena: return two(r.cena);
        case PriceJedinica: return q(r.jedinica);
        case PriceTip: return q(r.tip_proizvoda);
        case PriceDatum: return q(r.datum_dodavanja);
        default: return {};
    }
}

// Paired in the same way with the headings in products_model, which follow the order of
// ProductColumn.
QString product_text(const pregled::ProductRow& r, int column) {
    switch (column) {
        case ProductSifra: return q(r.sifra_proizvoda);
        case ProductNaziv: return q(r.naziv);
        case ProductKolicina: return two(r.kolicina);
        case ProductJedinica: return q(r.jedinica);
        case ProductCena: return two(r.cena);
        case ProductVrednost: return two(r.vrednost);
        case ProductDatum: return q(r.datum_kreiranja);
        default: return {};
    }
}

}  // namespace

// The model starts without rows and shows none until set_rows is called. A non-null parent deletes
// it in Qt's usual way; with a null parent the caller has to.
MaterialsModel* materials_model(const pregled::Captions& c, QObject* parent) {
    // The heading array takes its size from MaterialColumns: a heading too many does not compile,
    // but one too few does and leaves the last column's heading empty. The lambda captures
    // nothing, which lets it convert to the plain function pointer Key.
    return new MaterialsModel({q(c.materijal), q(c.kolicina), q(c.jedinica), q(c.cena), q(c.ukupna_vrednost)},
                              material_text, [](const pregled::MaterialRow& r) { return q(r.materijal); }, parent);
}

// The key is the product code, so two items with the same code cannot be told apart by
// Qt::UserRole.
PriceListModel* price_list_model(const pregled::Captions& c, QObject* parent) {
    return new PriceListModel(
            {q(c.product_code_6_digits), q(c.name), q(c.price), q(c.unit), q(c.tip_proizvoda), q(c.date)},
            price_list_text, [](const pregled::PriceListRow& r) { return q(r.sifra_proizvoda); }, parent);
}

ProductsModel* products_model(const pregled::Captions& c, QObject* parent) {
    return new ProductsModel({q(c.sifra_proizvoda), q(c.proizvod), q(c.kolicina), q(c.jedinica), q(c.cena),
                              q(c.ukupna_vrednost), q(c.datum_kreiranja)},
                             product_text, [](const pregled::ProductRow& r) { return q(r.sifra_proizvoda); }, parent);
}

}  // namespace vlx::stock
