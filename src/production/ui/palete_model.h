// The pallets list: one row per pallet in list order; the key is the
// pallet's number, which every action on the selected pallet looks up.
#pragma once

#include "core/json.h"
#include "production/ui/rows_model.h"

namespace vlx::production {

class PaleteModel : public RowsModel {
    Q_OBJECT
public:
    enum Kolona { sifra_proizvoda = 0, broj_palete, subjekt, proizvod, kolicina, datum, napomena, broj_kolona };
    explicit PaleteModel(QObject* parent = nullptr);

    // Each field empty when absent; the quantity with two decimals.
    void postavi(const Json& palete);
};

}  // namespace vlx::production
