// The accounting backup file (journal, chart, mapping and the time it was
// taken, as one JSON document), its restore, the export of all accounting
// data to one workbook, and the clearing of the books.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "accounting/accounting_data.h"
#include "core/data_sets.h"
#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"
#include "system/backup_env.h"

namespace vlx::accounting {

inline constexpr std::string_view BACKUP_KNJIZENJA = "knjizenja";
inline constexpr std::string_view BACKUP_KONTNI_OKVIR = "kontni_okvir";
inline constexpr std::string_view BACKUP_MAPPING = "mapping";
inline constexpr std::string_view BACKUP_DATUM = "datum_backup";

// The data files of older versions that clearing the books deletes, in order.
inline constexpr std::array<core::DataSetId, 5> LEGACY_ACCOUNTING_FILES = {
    core::DataSetId::accounting_knjizenja, core::DataSetId::accounting_kontni_okvir,
    core::DataSetId::accounting_mapping, core::DataSetId::accounting_bilans, core::DataSetId::accounting_uspeh};

// Whether `target` names the database file or its "-wal"/"-shm" companion.
bool is_live_database_file(const std::string& target, const std::string& database);

// Writes the backup of the page's journal, chart and mapping to `path`, one
// document of four keys ("knjizenja", "kontni_okvir", "mapping" and
// "datum_backup", the time it was taken), replacing the file; refused when
// `path` is the live database (`database`) or one of its companions.
// `progress` hears the entries written (journal lines, accounts and mapping
// entries) every few hundred, of all of them; a false answer stops the
// backup with no file written (the refusal "izvoz_otkazan"), and an older
// file at `path` stays as it was.
core::Status create_accounting_backup(const AccountingData& data, const std::string& path,
                                      const std::string& database,
                                      const system::Clock& clock = system::system_clock(),
                                      const core::Progress& progress = {});

enum class RestoreOutcome { restored, empty_file };
// Stores the file's journal and chart in one commit and takes its mapping as
// the page's. A file holding an empty object changes nothing (empty_file).
// Refused, nothing changed, when the file is no JSON object or lacks
// "knjizenja" or "kontni_okvir" as maps of records, or when the commit
// fails. `progress` hears the file's entries checked every few hundred, of
// all of them, and all of them once journal and chart are stored; a restore
// is not stopped halfway, whatever it answers.
core::Result<RestoreOutcome> restore_accounting_backup(AccountingData& data, const std::string& path,
                                                       const core::Progress& progress = {});

// Journal, chart and mapping sheets, each only when it has rows; refused
// when none has. `progress` hears the rows written every few hundred, of
// all of them; a false answer stops the export with no file written (the
// refusal "izvoz_otkazan"), and an older file at `path` stays as it was.
core::Status export_all_accounting_data(const AccountingData& data, const std::string& path,
                                        const core::Progress& progress = {});

// Deletes a file; false and the reason when it cannot.
using FileRemover = std::function<bool(const std::string& path, std::string& error)>;
FileRemover remove_file();

// Empties journal and chart in one commit and the mapping, then deletes the
// legacy data files found in `folder`, logging each deletion ("Sistem") or
// failure ("Upozorenje"). A failed commit refuses and deletes nothing.
core::Status clear_accounting_data(AccountingData& data, const std::string& folder, const ActivityLog& log,
                                   const FileRemover& remover = remove_file());

}  // namespace vlx::accounting
