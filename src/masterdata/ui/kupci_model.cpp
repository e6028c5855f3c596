#include "masterdata/ui/kupci_model.h"

#include <functional>
#include <string_view>

#include "core/text.h"
#include "i18n/jezici.h"
#include "masterdata/masterdata_fields.h"

namespace vlx::masterdata {
namespace {

constexpr std::array<std::string_view, KupciModel::column_count> kFields = {
    fields::NAZIV, fields::ADRESA, fields::TELEFON, fields::EMAIL, fields::PIB, fields::MATICNI_BROJ};
constexpr std::array<const char*, KupciModel::column_count> kHeadingKeys = {
    "naziv_kupca", "adresa_kupca", "telefon_kupca", "email_kupca", "pib", "maticni_broj"};

}  // namespace

KupciModel::KupciModel(QObject* parent) : FollowingRowsModel(parent) {}

void KupciModel::set_customers(const Json& kupci) {
    std::vector<std::array<QString, column_count>> rows;
    if (kupci.is_array()) {
        for (const auto& record : kupci) {
            if (!record.is_object()) continue;
            std::array<QString, column_count> row;
            for (std::size_t c = 0; c < kFields.size(); ++c) row[c] = core::to_qstring(core::text_of(record, kFields[c]));
            rows.push_back(std::move(row));
        }
    }
    const auto same_customer = [](const auto& a, const auto& b) { return a[naziv] == b[naziv]; };
    take_rows(rows_, std::move(rows), std::equal_to<>(), same_customer);
}

int KupciModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

int KupciModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : column_count; }

QVariant KupciModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= column_count) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return row[static_cast<std::size_t>(index.column())];
    if (role == Qt::UserRole) return row[naziv];
    return {};
}

QVariant KupciModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 ||
        section >= column_count) return {};
    return i18n::prevod(kHeadingKeys[static_cast<std::size_t>(section)]);
}

}  // namespace vlx::masterdata
