// What the program keeps: every data set with its table, how its value lies
// in the table's rows, the shape it has when empty and the JSON file name of
// the older file mode, in the order their tables are created. The store (its
// saves, loads and commit plans), backup, restore, delete-all and reset
// derive what they know of a set from here, so a table name is spelt once:
// in data_sets.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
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
inline constexpr std::size_t DATA_SET_COUNT = 26;

enum class EmptyShape { list, map };

// How a set's value lies in the rows of its table.
enum class RowLayout {
    list,       // a list, a row per element
    documents,  // a list of documents, a row each; a load repairs each one's lines ("stavke")
    keyed_map,  // a map, a row per entry, the entry's key in a field of its row
    one_row,    // a map stored whole in a single row
};

// How a load keys the rows of a keyed map.
enum class KeyRule {
    // The first key field present and truthy; a row with none is keyed by
    // its place in the table.
    first_truthy,
    // The first key field's text trimmed, else the second's when the row
    // has it; a row with neither is left out.
    trimmed_or_second,
};

// How a load tells the single row of a keyed map, when there is only one,
// holding the whole map (as an older save stored it) from a single entry.
enum class WholeMapRow {
    never,
    some_value_is_record,   // one of the row's values is a record
    first_value_not_text,   // the row is empty or its first value is no text
};

// Which row a one-row set loads when its table holds several.
enum class OneRowPick {
    last_record,  // the last that is a record; none: an empty map, with a warning
    first_row,    // the first, when it is a record; else an empty map
};

struct DataSetInfo {
    DataSetId id;
    std::string_view table;  // also the data set's name
    EmptyShape empty;
    RowLayout layout;
    // A keyed map's key fields, in the order a load tries them; a save puts
    // an entry's key into the first when the entry lacks it.
    std::span<const std::string_view> key_fields{};
    KeyRule key_rule = KeyRule::first_truthy;
    WholeMapRow whole_map_row = WholeMapRow::never;
    OneRowPick one_row = OneRowPick::last_record;
    // The top-level fields of a list value's records that a save stores as
    // numbers where they read as numbers.
    std::span<const std::string_view> numeric_fields{};
};

// Indexed by DataSetId.
extern const std::array<DataSetInfo, DATA_SET_COUNT> DATA_SETS;

inline const DataSetInfo& info(DataSetId id) { return DATA_SETS[static_cast<std::size_t>(id)]; }
inline std::string_view table_name(DataSetId id) { return info(id).table; }
// "cenovnik.json": the file of the older file mode and of the backup copies.
std::string json_file_name(DataSetId id);
// The name the user knows a set by, in the window's language: its page, or
// the page and the part of it ("Price List", "Accounting: journal").
std::string shown_name(DataSetId id);
// The same name as a field of a refusal, translated where it is shown
// (core::keyed_field).
Json shown_name_field(DataSetId id);
Json empty_value(DataSetId id);
// The set of a table name as stored (exact, lower case); nothing otherwise.
std::optional<DataSetId> data_set_of_table(std::string_view table);
// The set an English file name stands for ("inventory": the stock map).
std::optional<DataSetId> data_set_of_alias(std::string_view name);

// The data sets' tables, in the order they are created. SQL only ever names
// a table from this list (or the audit log below).
extern const std::array<std::string_view, DATA_SET_COUNT> DATA_SET_TABLES;

// The twelve business sets the main window holds for its pages, in load order.
inline constexpr std::array<DataSetId, 12> BUSINESS_SETS = {
    DataSetId::cenovnik,   DataSetId::zalihe,      DataSetId::gotovi_proizvodi, DataSetId::palete,
    DataSetId::otpremnice, DataSetId::fakture,     DataSetId::finansije,        DataSetId::bankovni_racuni,
    DataSetId::kupci,      DataSetId::bom,         DataSetId::work_orders,      DataSetId::podaci_firme};

// ---- What the housekeeping operations touch --------------------------------

// A table of the database that is no data set: the reset's table layout makes
// it and the deletion empties it.
extern const std::string_view AUDIT_LOG_TABLE;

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
extern const std::array<std::string_view, 23> CLEARED_TABLES;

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
