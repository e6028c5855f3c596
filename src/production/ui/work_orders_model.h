// The work-orders list: one row per order in list order; the key
// (Qt::UserRole) is the order's number, by which the page finds the record.
#pragma once

#include "core/json.h"
#include "production/ui/rows_model.h"

namespace vlx::production {

class WorkOrdersModel : public RowsModel {
    Q_OBJECT
public:
    enum Kolona { broj = 0, proizvod, verzija, kolicina, datum_pocetka, rok, prioritet, status, napomene, broj_kolona };
    explicit WorkOrdersModel(QObject* parent = nullptr);

    void set_orders(const Json& orders);
};

}  // namespace vlx::production
