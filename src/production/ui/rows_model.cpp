#include "production/ui/rows_model.h"

#include "i18n/jezici.h"

namespace vlx::production {

RowsModel::RowsModel(QStringList headers, QObject* parent) : QAbstractTableModel(parent), headers_(std::move(headers)) {}

void RowsModel::set_rows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const RowsModel::Row* RowsModel::row_at(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headers_.size()); }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    const Row* r = index.isValid() ? row_at(index.row()) : nullptr;
    if (!r || index.column() < 0 || index.column() >= columnCount()) return {};
    if (role == Qt::UserRole) return r->key;
    if (role == Qt::DisplayRole) return index.column() < r->cells.size() ? r->cells[index.column()] : QString();
    return {};
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers_.size())
        return {};
    return headers_[section];
}

}  // namespace vlx::production

namespace vlx::production {

using vlx::i18n::prevod;

BomListModel::BomListModel(QObject* parent)
    : RowsModel({prevod("product"), prevod("sifra_proizvoda"), prevod("version"), prevod("materials"),
                 prevod("total_qty")},
                parent) {}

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
