// The three tables of the stock-overview page over the rows of its last
// refresh, which the page keeps; cell texts are made when the view asks.
// Qt::UserRole of a cell is the row's key: the stock key of a material, the
// product code of a price-list item or finished product.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "stock/pregled_zaliha.h"
#include "stock/ui/table_heading.h"

namespace vlx::stock {

// Rows shown over a vector the page owns; set_rows runs again after every
// change of that vector. `cell` gives a row's text in a column, `row_key`
// its Qt::UserRole.
template <class RowT, int Columns>
class PregledModel : public QAbstractTableModel {
public:
    using Text = QString (*)(const RowT& row, int column);
    using Key = QString (*)(const RowT& row);

    PregledModel(std::array<QString, Columns> headings, Text cell, Key row_key, QObject* parent = nullptr)
        : QAbstractTableModel(parent), headings_(std::move(headings)), text_(cell), key_(row_key) {}

    void set_rows(const std::vector<RowT>* rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Columns; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= Columns) return {};
        const RowT& row = (*rows_)[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) return text_(row, index.column());
        if (role == Qt::UserRole) return key_(row);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
        return column_heading(headings_, section, orientation, role);
    }
    // The cell's text as the table shows it.
    QString text(int row, int column) const { return text_(rows_->at(static_cast<std::size_t>(row)), column); }

private:
    std::array<QString, Columns> headings_;
    Text text_;
    Key key_;
    const std::vector<RowT>* rows_ = nullptr;
};

enum MaterialColumn { MaterialKljuc = 0, MaterialKolicina, MaterialJedinica, MaterialCena, MaterialVrednost, MaterialColumns };
enum PriceListColumn { PriceSifra = 0, PriceNaziv, PriceCena, PriceJedinica, PriceTip, PriceDatum, PriceColumns };
enum ProductColumn {
    ProductSifra = 0, ProductNaziv, ProductKolicina, ProductJedinica, ProductCena, ProductVrednost, ProductDatum,
    ProductColumns
};

using MaterialsModel = PregledModel<pregled::MaterialRow, MaterialColumns>;
using PriceListModel = PregledModel<pregled::PriceListRow, PriceColumns>;
using ProductsModel = PregledModel<pregled::ProductRow, ProductColumns>;

// The three tables, headed in the captions given.
MaterialsModel* materials_model(const pregled::Captions& c, QObject* parent);
PriceListModel* price_list_model(const pregled::Captions& c, QObject* parent);
ProductsModel* products_model(const pregled::Captions& c, QObject* parent);

}  // namespace vlx::stock
