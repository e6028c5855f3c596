// The three tables of the stock-overview page over the rows of its last
// refresh, which the page keeps; cell texts are made when the view asks.
// Qt::UserRole of a cell is the row's key: the stock key of a material, the
// product code of a price-list item or finished product.
#pragma once

#include <array>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "stock/pregled_zaliha.h"

namespace vlx::stock {

// Rows shown over a vector the page owns; set_rows runs again after every
// change of that vector.
template <class RowT, int Columns>
class PregledModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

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
        if (role == Qt::DisplayRole) return text(row, index.column());
        if (role == Qt::UserRole) return key(row);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
            section >= Columns)
            return {};
        return headings_[static_cast<std::size_t>(section)];
    }
    // The cell's text as the table shows it.
    QString text(int row, int column) const { return text((*rows_).at(static_cast<std::size_t>(row)), column); }

protected:
    virtual QString text(const RowT& row, int column) const = 0;
    virtual QString key(const RowT& row) const = 0;
    std::array<QString, Columns> headings_;

private:
    const std::vector<RowT>* rows_ = nullptr;
};

enum MaterialColumn { MaterialKljuc = 0, MaterialKolicina, MaterialJedinica, MaterialCena, MaterialVrednost, MaterialColumns };
enum PriceListColumn { PriceSifra = 0, PriceNaziv, PriceCena, PriceJedinica, PriceTip, PriceDatum, PriceColumns };
enum ProductColumn {
    ProductSifra = 0, ProductNaziv, ProductKolicina, ProductJedinica, ProductCena, ProductVrednost, ProductDatum,
    ProductColumns
};

class MaterialsModel : public PregledModel<pregled::MaterialRow, MaterialColumns> {
public:
    explicit MaterialsModel(const pregled::Captions& c, QObject* parent = nullptr);
    using PregledModel::text;

protected:
    QString text(const pregled::MaterialRow& row, int column) const override;
    QString key(const pregled::MaterialRow& row) const override;
};

class PriceListModel : public PregledModel<pregled::PriceListRow, PriceColumns> {
public:
    explicit PriceListModel(const pregled::Captions& c, QObject* parent = nullptr);
    using PregledModel::text;

protected:
    QString text(const pregled::PriceListRow& row, int column) const override;
    QString key(const pregled::PriceListRow& row) const override;
};

class ProductsModel : public PregledModel<pregled::ProductRow, ProductColumns> {
public:
    explicit ProductsModel(const pregled::Captions& c, QObject* parent = nullptr);
    using PregledModel::text;

protected:
    QString text(const pregled::ProductRow& row, int column) const override;
    QString key(const pregled::ProductRow& row) const override;
};

}  // namespace vlx::stock
