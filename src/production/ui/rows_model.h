// The production pages' tables, on the shared table of text rows.
#pragma once

#include <QString>

#include "ui/rows_model.h"

namespace vlx::production {

using RowsModel = ui::RowsModel;

// The bills-of-materials list; the key is the record's place in the list.
class BomListModel : public RowsModel {
    Q_OBJECT
public:
    enum Kolona { product = 0, sifra_proizvoda, version, materials, total_qty, broj_kolona };
    explicit BomListModel(QObject* parent = nullptr);
};

// The form's material lines (the BOM form) and the chosen BOM's lines (the
// finished-goods page); the key is the line's place.
class BomLinesModel : public RowsModel {
    Q_OBJECT
public:
    enum Kolona { material = 0, qty, broj_kolona };
    // `qty_header` is the quantity column's heading.
    BomLinesModel(const QString& qty_header, QObject* parent = nullptr);
};

// The finished-goods table; the key is the record's transaction_id, else its
// code, made unique within the table.
class GotoviProizvodiModel : public RowsModel {
    Q_OBJECT
public:
    enum Kolona {
        sifra_proizvoda = 0,
        naziv,
        cena,
        jedinica,
        kolicina,
        ukupna_vrednost,
        vrednost_materijala,
        broj_kolona
    };
    explicit GotoviProizvodiModel(QObject* parent = nullptr);
};

// The FIFO analysis window's rows; the key is the row's place.
class FifoAnalizaModel : public RowsModel {
    Q_OBJECT
public:
    enum Kolona { product = 0, date, quantity, unit_cost, total_cost, transaction_type, broj_kolona };
    explicit FifoAnalizaModel(QObject* parent = nullptr);
};

}  // namespace vlx::production
