// The customers table: one row per customer record, in stored order.
#pragma once

#include <array>
#include <vector>

#include <QString>

#include "core/json.h"
#include "ui/row_changes.h"

namespace vlx::masterdata {

// Qt::UserRole of any cell is the customer's name, by which the page finds
// the record again.
class KupciModel : public ui::FollowingRowsModel {
    Q_OBJECT
public:
    enum Column { naziv = 0, adresa, telefon, email, pib, maticni_broj, column_count };

    explicit KupciModel(QObject* parent = nullptr);

    // Elements that are no records are left out. The rows that differ from
    // those shown change, come or go as such; rows of other customers in
    // their places are a new list.
    void set_customers(const Json& kupci);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::array<QString, column_count>> rows_;
};

}  // namespace vlx::masterdata
