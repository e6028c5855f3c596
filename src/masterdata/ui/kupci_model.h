// The customers table: one row per customer record, in stored order.
#pragma once

#include <array>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "core/json.h"

namespace vlx::masterdata {

// Qt::UserRole of any cell is the customer's name, by which the page finds
// the record again.
class KupciModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { naziv = 0, adresa, telefon, email, pib, maticni_broj, column_count };

    explicit KupciModel(QObject* parent = nullptr);

    // Elements that are no records are left out.
    void set_customers(const Json& kupci);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::array<QString, column_count>> rows_;
};

}  // namespace vlx::masterdata
