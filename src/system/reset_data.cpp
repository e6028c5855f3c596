// Deleting and resetting the data of the working folder and the database.
#include "system/reset_data.h"

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include "core/config_manager.h"
#include "core/text.h"
#include "core/text_lookup.h"
#include "core/utils_storage.h"

using namespace vlx::core;

namespace vlx::system::reset_data {
namespace {

// Empties the database tables, removes the data files and folders, and writes empty files or
// tables back. The full deletion clears rows through SQL first, then closes the store's
// connections, and only then removes files, backup folders and report folders. Database work runs
// in one transaction per call and reports its failures only in the log. File work has no rollback:
// a step that fails throws Stopped, which ends up in the Result, and whatever was removed or
// written before it stays so. File names are relative, so the process must run in the working
// folder.
constexpr int DB_BUSY_TIMEOUT_MS = 5000;

// The reset table layout: created only where no table of the name exists.
constexpr std::array<std::string_view, 23> RESET_LAYOUT = {
    "podaci_firme (id INTEGER PRIMARY KEY AUTOINCREMENT, naziv_firme TEXT, adresa TEXT, telefon TEXT, email TEXT, "
    "pib TEXT, maticni_broj TEXT, datum_kreiranja TEXT)",
    "cenovnik (id INTEGER PRIMARY KEY AUTOINCREMENT, sifra_proizvoda TEXT, naziv_proizvoda TEXT, cena REAL, "
    "jedinica TEXT, datum_dodavanja TEXT, tip_proizvoda TEXT, napomena TEXT, transaction_id TEXT)",
    "zalihe (id INTEGER PRIMARY KEY AUTOINCREMENT, sifra_proizvoda TEXT, naziv_proizvoda TEXT, kolicina REAL, "
    "jedinica TEXT, cena_po_jedinici REAL, datum TEXT, napomena TEXT, preostala_kolicina REAL, transaction_id TEXT)",
    "gotovi_proizvodi (id INTEGER PRIMARY KEY AUTOINCREMENT, sifra_proizvoda TEXT, naziv_proizvoda TEXT, opis TEXT, "
    "jedinica TEXT, datum_kreiranja TEXT)",
    "bom (id TEXT PRIMARY KEY, product TEXT, sifra TEXT, version TEXT, qty REAL, materials TEXT, created TEXT)",
    "kupci (id INTEGER PRIMARY KEY AUTOINCREMENT, naziv TEXT, adresa TEXT, telefon TEXT, email TEXT, pib TEXT, "
    "datum_kreiranja TEXT)",
    "otpremnice (id INTEGER PRIMARY KEY AUTOINCREMENT, broj_otpremnice TEXT, datum TEXT, kupac TEXT, proizvodi TEXT, "
    "ukupno REAL, status TEXT)",
    "fakture (id INTEGER PRIMARY KEY AUTOINCREMENT, broj_fakture TEXT, datum TEXT, kupac TEXT, proizvodi TEXT, "
    "ukupno REAL, status TEXT)",
    "finansije (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT, opis TEXT, iznos REAL, tip TEXT, kategorija TEXT)",
    "bankovni_racuni (id INTEGER PRIMARY KEY AUTOINCREMENT, broj TEXT, banka TEXT, naziv TEXT, stanje REAL, "
    "valuta TEXT)",
    "palete (id INTEGER PRIMARY KEY AUTOINCREMENT, broj_palete TEXT, datum TEXT, proizvodi TEXT, status TEXT)",
    "work_orders (id INTEGER PRIMARY KEY AUTOINCREMENT, broj_naloga TEXT, datum TEXT, proizvod TEXT, kolicina REAL, "
    "status TEXT)",
    "prihodi_rashodi (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT, opis TEXT, iznos REAL, tip TEXT)",
    "stock_transactions (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT, sifra_proizvoda TEXT, kolicina REAL, "
    "tip TEXT, napomena TEXT)",
    "audit_log (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT, korisnik TEXT, akcija TEXT, detalji TEXT)",
    "accounting_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, naziv_settinga TEXT, vrednost TEXT, opis TEXT)",
    "accounting_kontni_okvir (id INTEGER PRIMARY KEY AUTOINCREMENT, broj TEXT, naziv TEXT, tip TEXT, opis TEXT)",
    "accounting_knjizenja (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT, broj_naloga TEXT, opis TEXT, "
    "duguje TEXT, potrazuje TEXT, iznos REAL, status TEXT)",
    "accounting_bilans (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT, broj_konta TEXT, naziv_konta TEXT, "
    "duguje REAL, potrazuje REAL, saldo REAL)",
    "accounting_uspeh (id INTEGER PRIMARY KEY AUTOINCREMENT, datum TEXT, kategorija TEXT, prihodi REAL, "
    "rashodi REAL, rezultat REAL)",
    "accounting_mapping (id INTEGER PRIMARY KEY AUTOINCREMENT, tip_transakcije TEXT, broj_konta TEXT, opis TEXT)",
    "accounting_cost_centers (id INTEGER PRIMARY KEY AUTOINCREMENT, sifra TEXT, naziv TEXT, opis TEXT)",
    "accounting_subjects (id INTEGER PRIMARY KEY AUTOINCREMENT, sifra TEXT, naziv TEXT, opis TEXT)"};

// What stops the deletion or the reset at the step that failed.
struct Stopped {
    // Copied into Result::failure by the catch blocks, so callers get a returned failure and not
    // an exception.
    Failure failure;
};

// Looks only at the ending and is case-sensitive, so a name with a "data/" prefix works too. A
// match makes the deletion look for "-wal" and "-shm" files beside it.
bool is_database_file(const std::string& name) {
    return name.size() >= 3 && (name.ends_with(".db") || name.ends_with(".sqlite"));
}

}  // namespace

// The returned view points into a string literal, so it stays valid for the whole run. The restore
// dereferences the result for the audit log without a check, so that table has to remain in the
// layout.
std::optional<std::string_view> reset_layout_of(std::string_view table) {
    // The table name is the text before the first space: for "bom (id TEXT ..." the space is at 3,
    // which leaves "bom". Each definition must therefore start with its bare name and one space.
    // The whole name has to match, so a prefix finds nothing.
    for (const auto definition : RESET_LAYOUT)
        if (definition.substr(0, definition.find(' ')) == table) return definition;
    return std::nullopt;
}

// Gives names only and looks at no disk; the deletion itself checks which of them exist.
std::vector<std::string> deleted_files() {
    const std::string data_folder = std::string(core::DATA_FOLDER) + "/";
    std::vector<std::string> files;
    for (const auto id : core::DELETED_SET_FILES) files.push_back(core::json_file_name(id));
    for (const auto name : {core::BACKUP_SETTINGS_FILE, core::DEFAULT_DATABASE_FILE, core::OLDER_DATABASE_FILE})
        files.emplace_back(name);
    // The set marked WORKING_FOLDER_ONLY has no copy under the data folder, so the second group is
    // one name shorter than the first.
    for (const auto id : core::DELETED_SET_FILES)
        if (id != core::WORKING_FOLDER_ONLY) files.push_back(data_folder + core::json_file_name(id));
    for (const auto name : {core::DATA_BACKUP_CONFIG_FILE, core::DEFAULT_DATABASE_FILE, core::OLDER_DATABASE_FILE})
        files.push_back(data_folder + std::string(name));
    return files;
}

// Pairs each name with its content. For sets A and B, with B kept in the working folder only, the
// order is A, B, data/A, and both entries of A carry the same content.
std::vector<std::pair<std::string, std::string>> reset_files() {
    const std::string data_folder = std::string(core::DATA_FOLDER) + "/";
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto id : core::RESET_SET_FILES)
        files.emplace_back(core::json_file_name(id), core::reset_file_content(id));
    for (const auto id : core::RESET_SET_FILES)
        if (id != core::WORKING_FOLDER_ONLY)
            files.emplace_back(data_folder + core::json_file_name(id), core::reset_file_content(id));
    return files;
}

void obrisi_podatke_iz_baze(const std::string& db_path, const backup::Context& ctx) {
    ctx.log("🗄️ " + lookup_text("deleting_from_database", "Deleting the data from the database..."));
    try {
        // Emptying never creates a missing file: an unmounted share looks like an empty folder.
        SQLite::Database db(db_path, SQLite::OPEN_READWRITE, DB_BUSY_TIMEOUT_MS);
        // Rolls back in its destructor unless committed, so an exception below leaves the rows and
        // the write counters as they were.
        SQLite::Transaction transaction(db);
        int cleared = 0;
        for (const auto table : CLEARED_TABLES) {
            // The inner try keeps one missing table from ending the whole run: the failed
            // statement is logged, the transaction stays open and the next table follows.
            try {
                // SQLite cannot bind a table name as a parameter, so the name is quoted into the
                // statement. That is acceptable only because it comes from a fixed list.
                db.exec("DELETE FROM \"" + std::string(table) + "\"");
                // Reached only when the DELETE succeeded, so the final line counts emptied tables
                // and not attempted ones.
                ++cleared;
                ctx.log("🗑️ " + lookup_text("table_emptied", "Table emptied") + ": " + std::string(table));
            } catch (const std::exception& e) {
                ctx.log("[WARNING] " + fail("table_empty_error", "Error emptying the table {table}: {e}",
                                            Json{{"table", std::string(table)}, {"e", e.what()}})
                                               .text());
            }
        }
        // Every workstation's next refresh reads the emptied sets.
        for (const auto table : core::DATA_SET_TABLES) core::rows::raise_writes(db, table);
        // The deleted rows and the raised counters become visible together, so no other connection
        // sees one without the other.
        transaction.commit();
        core::drop_set_marks();
        ctx.log("[OK] " + fail("database_tables_emptied", "Deleting from the database finished! {count} tables emptied",
                                Json{{"count", cleared}})
                                   .text());
    } catch (const std::exception& e) {
        // The error ends here as a log line. The full deletion gets no signal of it and goes on to
        // the files.
        ctx.log("[ERROR] " + lookup_text("database_delete_error", "Error deleting from the database") + ": " + std::string(e.what()));
    }
}

void kreiraj_prazne_tabele_u_bazi(const std::string& db_path, const backup::Context& ctx) {
    ctx.log("🗄️ " + lookup_text("creating_empty_tables", "Creating empty tables in the database..."));
    try {
        // Unlike the emptying, this may create the database file when it is absent.
        SQLite::Database db(db_path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, DB_BUSY_TIMEOUT_MS);
        SQLite::Transaction transaction(db);
        // A table that already exists keeps its rows and its columns, even where they differ from
        // the layout.
        for (const auto definition : RESET_LAYOUT) db.exec("CREATE TABLE IF NOT EXISTS " + std::string(definition));
        // SQLite's table creation is transactional, so a failing definition leaves none of the new
        // tables behind.
        transaction.commit();
        core::drop_set_marks();
        ctx.log("[OK] " + lookup_text("empty_tables_created", "Empty tables created in the database"));
    } catch (const std::exception& e) {
        ctx.log("[ERROR] " + lookup_text("empty_tables_error", "Error creating the tables in the database") + ": " +
                std::string(e.what()));
    }
}

Result obrisi_sve_podatke(const backup::Context& ctx, const std::function<void()>& ensure_store_tables) {
    Result result;
    try {
        ctx.log("🗑️ " + lookup_text("starting_delete_all", "Starting to delete all data..."));
        // The configured database may lie outside the names listed for removal, so its rows are
        // cleared through SQL and do not depend on the file being deleted.
        obrisi_podatke_iz_baze(get_config().get_database_path(), ctx);

        // Removes one file, or throws Stopped and so ends the whole deletion. The count goes up
        // only after success; a database with both companions adds three.
        auto remove = [&](const std::string& name) {
            QString error;
            if (!ctx.fs->remove_file(QString::fromStdString(name), error))
                throw Stopped{file_not_removed(QString::fromStdString(name), error)};
            ++result.count;
            ctx.log("🗑️ " + lookup_text("deleted_file", "Deleted") + ": " + name);
        };
        // A kept connection closed after its file is gone would take the
        // "-wal" of the next file of that name with it.
        core::close_store_connections();
        for (const std::string& name : deleted_files()) {
            // An absent file is only a warning, so a deletion that stopped halfway can be run
            // again and passes over what is already gone.
            if (!QFileInfo(QString::fromStdString(name)).isFile()) {
                ctx.log("[WARNING] " + lookup_text("not_present", "Does not exist") + ": " + name);
                continue;
            }
            remove(name);
            // A database leaves its journal beside it; a stale "-wal" next
            // to a new file of the same name would be replayed into it.
            if (is_database_file(name))
                for (const char* companion : {"-wal", "-shm"})
                    if (QFileInfo(QString::fromStdString(name + companion)).isFile()) remove(name + companion);
        }

        // The folder counterpart of the file removal, with the same stop on failure and the same
        // shared count; the caller supplies the log text.
        auto remove_folder = [&](const QString& folder, const std::string& line) {
            QString error;
            if (!ctx.fs->remove_tree(folder, error)) throw Stopped{folder_not_removed(folder, error)};
            ++result.count;
            ctx.log("🗑️ " + line + ": " + folder.toStdString());
        };
        const std::string backup_folder = lookup_text("backup_folder_deleted", "Backup folder deleted");
        // The pointer is passed without a length, so BACKUP_DIR must be a null-terminated literal.
        if (QFileInfo(QString::fromUtf8(backup::BACKUP_DIR.data())).isDir())
            remove_folder(QString::fromUtf8(backup::BACKUP_DIR.data()), backup_folder);
        // The name is used as a filter on the working folder's subfolders. The list is complete
        // before the first removal, so deleting inside the loop does not disturb it.
        for (const QString& folder :
             QDir().entryList({to_qstring(core::JSON_BACKUP_FOLDERS)}, QDir::Dirs | QDir::NoDotAndDotDot))
            remove_folder(folder, backup_folder);
        for (const auto name : core::REPORT_FOLDERS) {
            const QString folder = to_qstring(name);
            if (QFileInfo(folder).isDir())
                remove_folder(folder, lookup_text("report_folder_deleted", "Report folder deleted"));
        }

        // Calling an empty std::function would throw, so a caller may pass none. It runs after the
        // removals because the database file may have been among them.
        if (ensure_store_tables) ensure_store_tables();
        // Repeated here because the earlier call is skipped when emptying the database failed.
        core::drop_set_marks();
        ctx.log("[OK] " + fail("delete_finished_count", "Deletion finished! {count} files/folders deleted",
                                Json{{"count", result.count}})
                                   .text());
        // Set last, so an exception from any earlier step leaves it false while the count still
        // tells how much was removed.
        result.ok = true;
    } catch (const Stopped& stopped) {
        result.failure = stopped.failure;
    } catch (const std::exception& e) {
        result.failure = system_error(e.what());
    }
    // Both catch blocks only fill in the failure; this one place logs it.
    if (!result.ok)
        ctx.log("[ERROR] " + lookup_text("greska_pri_brisanju_podataka", "Error deleting data") + ": " + result.failure.text());
    return result;
}

Result napravi_prazne_fajlove(const backup::Context& ctx) {
    Result result;
    try {
        // The folder must exist before the loop, since the second group of files is written inside
        // it.
        if (!QFileInfo(to_qstring(core::DATA_FOLDER)).isDir()) {
            if (!QDir().mkpath(to_qstring(core::DATA_FOLDER))) throw Stopped{folder_not_created(to_qstring(core::DATA_FOLDER))};
            ctx.log("[FOLDER] " + lookup_text("data_folder_created", "Data folder created"));
        }
        // Stops at the first file that cannot be written; the count then holds the files written
        // before it.
        for (const auto& [name, content] : reset_files()) {
            QString error;
            if (!ctx.fs->write_file(QString::fromStdString(name), QByteArray::fromStdString(content), error))
                throw Stopped{file_not_written(QString::fromStdString(name), error)};
            ++result.count;
            ctx.log("[FILE] " + lookup_text("file_created", "Created") + ": " + name);
        }
        ctx.log("[OK] " + fail("reset_finished_count", "Reset finished! {count} files created", Json{{"count", result.count}})
                                   .text());
        result.ok = true;
    } catch (const Stopped& stopped) {
        // Keeps the specific failure of the file or folder, while other exceptions are wrapped as
        // a system error.
        result.failure = stopped.failure;
    } catch (const std::exception& e) {
        result.failure = system_error(e.what());
    }
    if (!result.ok)
        ctx.log("[ERROR] " + lookup_text("greska_pri_resetovanju", "Error during reset") + ": " + result.failure.text());
    return result;
}

}  // namespace vlx::system::reset_data
