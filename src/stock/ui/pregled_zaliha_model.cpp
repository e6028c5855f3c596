#include "stock/ui/pregled_zaliha_model.h"

#include "core/numbers.h"
#include "core/text.h"

namespace vlx::stock {
namespace {

QString q(const std::string& text) { return core::to_qstring(text); }
QString two(double x) { return q(core::format_two_decimals(x)); }

}  // namespace

MaterialsModel::MaterialsModel(const pregled::Captions& c, QObject* parent) : PregledModel(parent) {
    headings_ = {q(c.materijal), q(c.kolicina), q(c.jedinica), q(c.cena), q(c.ukupna_vrednost)};
}

QString MaterialsModel::text(const pregled::MaterialRow& r, int column) const {
    switch (column) {
        case MaterialKljuc: return q(r.materijal);
        case MaterialKolicina: return two(r.kolicina);
        case MaterialJedinica: return q(r.jedinica);
        case MaterialCena: return two(r.cena);
        case MaterialVrednost: return two(r.vrednost);
        default: return {};
    }
}

QString MaterialsModel::key(const pregled::MaterialRow& r) const { return q(r.materijal); }

PriceListModel::PriceListModel(const pregled::Captions& c, QObject* parent) : PregledModel(parent) {
    headings_ = {q(c.product_code_6_digits), q(c.name), q(c.price), q(c.unit), q(c.tip_proizvoda), q(c.date)};
}

QString PriceListModel::text(const pregled::PriceListRow& r, int column) const {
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

QString PriceListModel::key(const pregled::PriceListRow& r) const { return q(r.sifra_proizvoda); }

ProductsModel::ProductsModel(const pregled::Captions& c, QObject* parent) : PregledModel(parent) {
    headings_ = {q(c.sifra_proizvoda), q(c.proizvod), q(c.kolicina),       q(c.jedinica),
                 q(c.cena),            q(c.ukupna_vrednost), q(c.datum_kreiranja)};
}

QString ProductsModel::text(const pregled::ProductRow& r, int column) const {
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

QString ProductsModel::key(const pregled::ProductRow& r) const { return q(r.sifra_proizvoda); }

}  // namespace vlx::stock
