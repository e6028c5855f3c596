// What the program keeps: every data set with its table, the shape it has
// when empty and the JSON file name of the older file mode, in the order
// their tables are created. The store, backup, restore, delete-all and reset
// derive their lists from here, so a table name is spelt once.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vlx::core {

enum class DataSetId : std::size_t {
    cenovnik,
    zalihe,
    gotovi_proizvodi,
    bom,
    palete,
    otpremnice,
    fakture,
    finansije,
    work_orders,
    kupci,
    bankovni_racuni,
    podaci_firme,
    accounting_settings,
    accounting_knjizenja,
    accounting_mapping,
    accounting_kontni_okvir,
    accounting_subclasses,
    accounting_subjects,
    accounting_cost_centers,
    accounting_bilans,
    accounting_uspeh,
    migration_report,
    logovi,
    stock_transactions,
    prihodi_rashodi,
    resolution_settings,
};

enum class EmptyShape { list, map };

struct DataSetInfo {
    DataSetId id;
    std::string_view table;  // also the data set's name
    EmptyShape empty;
};

inline constexpr std::array<DataSetInfo, 26> DATA_SETS = {{
    {DataSetId::cenovnik, "cenovnik", EmptyShape::list},
    {DataSetId::zalihe, "zalihe", EmptyShape::map},
    {DataSetId::gotovi_proizvodi, "gotovi_proizvodi", EmptyShape::list},
    {DataSetId::bom, "bom", EmptyShape::list},
    {DataSetId::palete, "palete", EmptyShape::list},
    {DataSetId::otpremnice, "otpremnice", EmptyShape::list},
    {DataSetId::fakture, "fakture", EmptyShape::list},
    {DataSetId::finansije, "finansije", EmptyShape::list},
    {DataSetId::work_orders, "work_orders", EmptyShape::list},
    {DataSetId::kupci, "kupci", EmptyShape::list},
    {DataSetId::bankovni_racuni, "bankovni_racuni", EmptyShape::list},
    {DataSetId::podaci_firme, "podaci_firme", EmptyShape::map},
    {DataSetId::accounting_settings, "accounting_settings", EmptyShape::map},
    {DataSetId::accounting_knjizenja, "accounting_knjizenja", EmptyShape::map},
    {DataSetId::accounting_mapping, "accounting_mapping", EmptyShape::list},
    {DataSetId::accounting_kontni_okvir, "accounting_kontni_okvir", EmptyShape::map},
    {DataSetId::accounting_subclasses, "accounting_subclasses", EmptyShape::map},
    {DataSetId::accounting_subjects, "accounting_subjects", EmptyShape::map},
    {DataSetId::accounting_cost_centers, "accounting_cost_centers", EmptyShape::map},
    {DataSetId::accounting_bilans, "accounting_bilans", EmptyShape::list},
    {DataSetId::accounting_uspeh, "accounting_uspeh", EmptyShape::list},
    {DataSetId::migration_report, "migration_report", EmptyShape::list},
    {DataSetId::logovi, "logovi", EmptyShape::list},
    {DataSetId::stock_transactions, "stock_transactions", EmptyShape::list},
    {DataSetId::prihodi_rashodi, "prihodi_rashodi", EmptyShape::list},
    {DataSetId::resolution_settings, "resolution_settings", EmptyShape::list},
}};

constexpr const DataSetInfo& info(DataSetId id) { return DATA_SETS[static_cast<std::size_t>(id)]; }
constexpr std::string_view table_name(DataSetId id) { return info(id).table; }
// "cenovnik.json": the file of the older file mode and of the backup copies.
std::string json_file_name(DataSetId id);
Json empty_value(DataSetId id);
// The set of a table name as stored (exact, lower case); nothing otherwise.
std::optional<DataSetId> data_set_of_table(std::string_view table);

// The twelve business sets the main window holds for its pages, in load order.
inline constexpr std::array<DataSetId, 12> BUSINESS_SETS = {
    DataSetId::cenovnik,   DataSetId::zalihe,      DataSetId::gotovi_proizvodi, DataSetId::palete,
    DataSetId::otpremnice, DataSetId::fakture,     DataSetId::finansije,        DataSetId::bankovni_racuni,
    DataSetId::kupci,      DataSetId::bom,         DataSetId::work_orders,      DataSetId::podaci_firme};

}  // namespace vlx::core
