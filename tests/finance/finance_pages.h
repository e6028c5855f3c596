// What the finance page tests share besides the page fixture: seeding and
// reading of stored sets, and the records they are made of.
#pragma once

#include <functional>

#include <QTableView>
#include <QItemSelectionModel>
#include <QWidget>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "ui/notebook.h"
#include "ui/page.h"

namespace vlx::test {

inline void seed(core::DataSetId id, Json value) { ASSERT_TRUE(core::save_set(id, value).ok()); }
inline Json stored(core::DataSetId id) { return core::load_set(id).data; }

inline std::size_t log_entries_of(const std::string& tip) {
    std::size_t n = 0;
    for (const auto& e : stored(core::DataSetId::logovi)) n += e.value("tip_operacije", "") == tip;
    return n;
}

inline void select_row(QTableView* table, int row) {
    table->selectionModel()->select(table->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

inline Json bank_account(const std::string& broj, double stanje, bool allow_negative,
                         const std::string& banka = "Banka") {
    return Json{{"broj", broj},     {"banka", banka},   {"naziv", "Tekući"},
                {"stanje", stanje}, {"valuta", "RSD"}, {"allow_negative_balance", allow_negative},
                {"transakcije", Json::array()}};
}

}  // namespace vlx::test
