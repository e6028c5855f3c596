// Deleting all data and resetting the program to empty files and tables.
// Every table, file and folder named here comes from the fixed lists below;
// nothing from outside reaches an SQL statement or a removal.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_sets.h"
#include "system/backup.h"

namespace vlx::system::reset_data {

// Tables emptied by the deletion, in order.
using core::CLEARED_TABLES;

// The reset layout's definition of `table`, as "audit_log (id INTEGER ...)";
// nothing for a table outside the layout.
std::optional<std::string_view> reset_layout_of(std::string_view table);

// Files removed by the deletion, in order: 27 in the working folder, then
// 26 under "data/".
std::vector<std::string> deleted_files();
// Empty data files written by the reset with their content ("[]" or "{}"):
// 21 in the working folder, then 20 under "data/".
std::vector<std::pair<std::string, std::string>> reset_files();

// Deletes every row of the cleared tables in the database at `db_path`;
// a table that fails (none of that name) is a warning line. Never throws.
void obrisi_podatke_iz_baze(const std::string& db_path, const backup::Context& ctx);
// Creates the missing tables of the reset layout at `db_path`. Never throws.
void kreiraj_prazne_tabele_u_bazi(const std::string& db_path, const backup::Context& ctx);

struct Result {
    bool ok = false;
    int count = 0;  // files and folders removed, or files written
    Failure failure;
};

// The deletion after its two confirmations: the stored tables emptied, the
// listed files (a database file with its "-wal" and "-shm") and folders
// removed, then `ensure_store_tables` so the store has its tables again.
Result obrisi_sve_podatke(const backup::Context& ctx, const std::function<void()>& ensure_store_tables);
// The reset's files: "data" created when missing, then every empty file.
Result napravi_prazne_fajlove(const backup::Context& ctx);

}  // namespace vlx::system::reset_data
