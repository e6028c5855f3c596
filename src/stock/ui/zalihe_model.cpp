#include "stock/ui/zalihe_model.h"

#include <functional>

#include "core/numbers.h"
#include "core/text.h"
#include "i18n/jezici.h"
#include "stock/ui/table_heading.h"

namespace vlx::stock {

ZaliheModel::ZaliheModel(QObject* parent) : FollowingRowsModel(parent) {
    headings_ = {i18n::prevod("sifra_proizvoda"), i18n::prevod("material"),  i18n::prevod("kolicina"),
                 i18n::prevod("jedinica"),        i18n::prevod("cena"),      i18n::prevod("vrednost"),
                 i18n::prevod("poslednji_ulaz")};
}

void ZaliheModel::set_rows(std::vector<StockRow> rows) {
    // A stock movement changes its entry's row alone.
    const auto same_entry = [](const StockRow& a, const StockRow& b) { return a.kljuc == b.kljuc; };
    take_rows(rows_, std::move(rows), std::equal_to<>(), same_entry);
}

int ZaliheModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ZaliheModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ZaliheModel::text(int row, Column column) const {
    const StockRow& r = rows_.at(static_cast<std::size_t>(row));
    switch (column) {
        case Sifra: return core::to_qstring(r.sifra);
        case Materijal: return core::to_qstring(r.naziv);
        case Kolicina: return core::to_qstring(core::format_two_decimals(r.kolicina));
        case Jedinica: return core::to_qstring(r.jedinica);
        case Cena: return core::to_qstring(core::format_two_decimals(r.cena));
        case Vrednost: return core::to_qstring(core::format_two_decimals(r.vrednost));
        case PoslednjiUlaz: return core::to_qstring(r.poslednji_ulaz);
        case ColumnCount: break;
    }
    return {};
}

QVariant ZaliheModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return text(index.row(), static_cast<Column>(index.column()));
    if (role == Qt::UserRole) return core::to_qstring(rows_[static_cast<std::size_t>(index.row())].kljuc);
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        if (c == Kolicina || c == Cena || c == Vrednost) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ZaliheModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return column_heading(headings_, section, orientation, role);
}

}  // namespace vlx::stock
