// The material-stock table: one row per stock entry of the shown page or
// search result, its columns those of STOCK_FIELDS. Qt::UserRole of any
// cell is the entry's key in the map.
#pragma once

#include <array>
#include <vector>

#include <QString>

#include "stock/stock_page.h"
#include "stock/stock_record.h"
#include "ui/row_changes.h"

namespace vlx::stock {

class ZaliheModel : public ui::FollowingRowsModel {
    Q_OBJECT
public:
    enum Column { Sifra = 0, Materijal, Kolicina, Jedinica, Cena, Vrednost, PoslednjiUlaz, ColumnCount };

    explicit ZaliheModel(QObject* parent = nullptr);

    // The rows that differ from those held change, come or go as such;
    // rows of other entries in their places are a new list.
    void set_rows(std::vector<StockRow> rows);
    const std::vector<StockRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The cell's text as the table shows it.
    QString text(int row, Column column) const;

private:
    static_assert(ColumnCount == stock_column_count());
    static_assert(stock_column(Sifra)->key == fields::SIFRA_PROIZVODA && stock_column(Materijal)->key == fields::MATERIJAL &&
                  stock_column(Kolicina)->key == fields::KOLICINA && stock_column(Jedinica)->key == fields::JEDINICA &&
                  stock_column(Cena)->key == fields::CENA && stock_column(Vrednost)->key == fields::VREDNOST &&
                  stock_column(PoslednjiUlaz)->key == fields::POSLEDNJI_ULAZ);
    std::vector<StockRow> rows_;
    std::array<QString, ColumnCount> headings_;
};

}  // namespace vlx::stock
