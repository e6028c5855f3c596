// A table of text rows for the production pages: each row its cells and a
// key (Qt::UserRole of any cell), which maps a selection back to its record.
#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

namespace vlx::production {

class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QStringList cells;
        QString key;
    };

    explicit RowsModel(QStringList headers, QObject* parent = nullptr);

    void set_rows(std::vector<Row> rows);
    const Row* row_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    std::vector<Row> rows_;
};

}  // namespace vlx::production

namespace vlx::production {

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
