/*
 * Gives four production tables their translated headings, adding no way of filling rows beyond
 * what the shared base offers.
 */
#include "production/ui/rows_model.h"

#include "i18n/jezici.h"

namespace vlx::production {

using vlx::i18n::prevod;

// Headings here and below follow the order of the class's Kolona, since the list carries no column
// names.
BomListModel::BomListModel(QObject* parent)
    : RowsModel({prevod("product"), prevod("sifra_proizvoda"), prevod("version"), prevod("materials"),
                 prevod("total_qty")},
                parent) {}

// The quantity heading comes in as finished text and, unlike the others, is not translated here.
BomLinesModel::BomLinesModel(const QString& qty_header, QObject* parent)
    : RowsModel({prevod("material"), qty_header}, parent) {}

GotoviProizvodiModel::GotoviProizvodiModel(QObject* parent)
    : RowsModel({prevod("sifra_proizvoda"), prevod("naziv"), prevod("cena"), prevod("jedinica"), prevod("kolicina"),
                 prevod("ukupna_vrednost"), prevod("vrednost_materijala")},
                parent) {}

FifoAnalizaModel::FifoAnalizaModel(QObject* parent)
    : RowsModel({prevod("product"), prevod("date"), prevod("quantity"), prevod("unit_cost"), prevod("total_cost"),
                 prevod("transaction_type")},
                parent) {}

}  // namespace vlx::production
