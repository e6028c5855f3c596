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

// ---- What the housekeeping operations touch --------------------------------

// A table of the database that is no data set: the reset's table layout makes
// it and the deletion empties it.
inline constexpr std::string_view AUDIT_LOG_TABLE = "audit_log";

// The data-set files of the older file form that backups carry beside the
// database copy, in their order: the local backup takes all, the folder
// backup the first FOLDER_BACKUP_SETS, a restore brings back the first
// RESTORE_SETS.
inline constexpr std::array<DataSetId, 19> BACKUP_SETS = {
    DataSetId::cenovnik,         DataSetId::zalihe,
    DataSetId::gotovi_proizvodi, DataSetId::otpremnice,
    DataSetId::fakture,          DataSetId::finansije,
    DataSetId::kupci,            DataSetId::bom,
    DataSetId::palete,           DataSetId::work_orders,
    DataSetId::podaci_firme,     DataSetId::bankovni_racuni,
    DataSetId::logovi,           DataSetId::accounting_knjizenja,
    DataSetId::accounting_kontni_okvir, DataSetId::accounting_mapping,
    DataSetId::accounting_bilans, DataSetId::accounting_uspeh,
    DataSetId::accounting_settings};
inline constexpr std::size_t FOLDER_BACKUP_SETS = 13;
inline constexpr std::size_t RESTORE_SETS = 12;

// The tables the deletion empties (and a restore replaces), in order; the
// audit log stands among them.
inline constexpr std::array<std::string_view, 23> CLEARED_TABLES = {
    table_name(DataSetId::podaci_firme),        table_name(DataSetId::cenovnik),
    table_name(DataSetId::zalihe),              table_name(DataSetId::gotovi_proizvodi),
    table_name(DataSetId::bom),                 table_name(DataSetId::work_orders),
    table_name(DataSetId::finansije),           table_name(DataSetId::bankovni_racuni),
    table_name(DataSetId::kupci),               table_name(DataSetId::otpremnice),
    table_name(DataSetId::fakture),             table_name(DataSetId::palete),
    table_name(DataSetId::prihodi_rashodi),     table_name(DataSetId::stock_transactions),
    AUDIT_LOG_TABLE,                            table_name(DataSetId::accounting_settings),
    table_name(DataSetId::accounting_kontni_okvir), table_name(DataSetId::accounting_knjizenja),
    table_name(DataSetId::accounting_bilans),   table_name(DataSetId::accounting_uspeh),
    table_name(DataSetId::accounting_mapping),  table_name(DataSetId::accounting_cost_centers),
    table_name(DataSetId::accounting_subjects)};

// The data-set files of the file form that the deletion removes, in order.
inline constexpr std::array<DataSetId, 24> DELETED_SET_FILES = {
    DataSetId::cenovnik,   DataSetId::zalihe,   DataSetId::gotovi_proizvodi, DataSetId::otpremnice,
    DataSetId::fakture,    DataSetId::finansije, DataSetId::kupci,          DataSetId::bom,
    DataSetId::palete,     DataSetId::work_orders, DataSetId::podaci_firme, DataSetId::bankovni_racuni,
    DataSetId::logovi,     DataSetId::accounting_knjizenja, DataSetId::accounting_kontni_okvir,
    DataSetId::accounting_mapping, DataSetId::accounting_bilans, DataSetId::accounting_uspeh,
    DataSetId::accounting_settings, DataSetId::accounting_cost_centers, DataSetId::accounting_subjects,
    DataSetId::accounting_subclasses, DataSetId::prihodi_rashodi, DataSetId::stock_transactions};

// The empty files the reset writes, in order.
inline constexpr std::array<DataSetId, 21> RESET_SET_FILES = {
    DataSetId::cenovnik,   DataSetId::zalihe,    DataSetId::gotovi_proizvodi, DataSetId::otpremnice,
    DataSetId::fakture,    DataSetId::finansije, DataSetId::kupci,            DataSetId::bom,
    DataSetId::palete,     DataSetId::work_orders, DataSetId::podaci_firme,   DataSetId::bankovni_racuni,
    DataSetId::logovi,     DataSetId::accounting_knjizenja, DataSetId::accounting_kontni_okvir,
    DataSetId::accounting_mapping, DataSetId::accounting_bilans, DataSetId::accounting_uspeh,
    DataSetId::accounting_settings, DataSetId::prihodi_rashodi, DataSetId::stock_transactions};
// The text of a reset file: the set's empty shape, except where the reset's
// files have always held another ("[]" for the journal and the chart of
// accounts, "{}" for the mapping list).
std::string_view reset_file_content(DataSetId id);
// The set stays in the working folder only: no copy under "data/".
inline constexpr DataSetId WORKING_FOLDER_ONLY = DataSetId::logovi;

// Files and folders the deletion names besides the data sets.
inline constexpr std::string_view DEFAULT_DATABASE_FILE = "velmora.db";
inline constexpr std::string_view OLDER_DATABASE_FILE = "vlx.sqlite";
inline constexpr std::string_view BACKUP_SETTINGS_FILE = "backup_settings.json";
inline constexpr std::string_view DATA_FOLDER = "data";
inline constexpr std::string_view DATA_BACKUP_CONFIG_FILE = "backup_config.json";
inline constexpr std::string_view JSON_BACKUP_FOLDERS = "backup_json_*";
inline constexpr std::array<std::string_view, 2> REPORT_FOLDERS = {"excel_izvestaji", "PDF_izvestaji"};

}  // namespace vlx::core
