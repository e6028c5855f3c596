// The FIFO report of one material: the entries of the activity log about it,
// counted by kind of movement, listed newest first, exported as a workbook
// and copied as text. It reads the log only; the lots themselves are not
// consulted.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/progress.h"
#include "core/result.h"

namespace vlx::stock::fifo_izvestaj {

// The entries about a material, in stored order (oldest first), by the first
// rule that selects any: detalji.sifra_proizvoda is the code; detalji.materijal
// is the name; the code occurs in opis or in detalji.ID. A log that is no
// list gives none.
std::vector<Json> select_entries(const Json& logovi, std::string_view sifra_proizvoda, std::string_view materijal);

struct Statistics {
    std::string product_code;  // zero-padded to six when it is digits only
    std::size_t total = 0;
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    std::size_t bom_consumption = 0;
    std::size_t bom_return = 0;
    std::size_t changes = 0;
    std::string first_transaction;  // datum_vreme of the oldest entry; empty when it has none
    std::string last_transaction;
};

// The counters are independent: one entry may count under several or none.
// A stock issue (detalji.tip "IZLAZ") is an output and never an input, though
// its description says "Dodat izlaz".
Statistics statistics(const std::vector<Json>& entries, std::string_view sifra_proizvoda);

struct Captions {
    std::string fifo_report, statistics, product_code, total_transactions, inputs, outputs, bom_consumption,
            bom_return, changes, first_transaction, last_transaction;
    std::string date_time, operation_type, description, details, user, system, quantity, price;
    std::string for_material, n_a;

    static Captions current();
};

// The statistics label: a line break, nine lines indented by eight blanks,
// a line break and eight blanks.
std::string statistics_text(const Statistics& s, const Captions& c);

inline constexpr std::size_t COLUMNS = 6;
inline constexpr std::array<int, COLUMNS> COLUMN_WIDTHS = {120, 120, 120, 300, 200, 120};

// One table row: the entry's id as stored, then the texts of its six cells.
struct TableRow {
    Json id;
    std::array<std::string, COLUMNS> cells;  // id, date/time, type, description, details, user
};

// "Quantity: 5.0 Price: 12.5 ID: MAT_1 ", each part only when its key is
// there; empty for empty details.
std::string details_text(const Json& detalji, const Captions& c);

// The rows newest first.
std::vector<TableRow> table_rows(const std::vector<Json>& entries, const Captions& c);
// The six column headings.
std::array<std::string, COLUMNS> headings(const Captions& c);

// The material name with every character that cannot stand in a file name
// replaced by "_".
std::string safe_file_part(std::string_view materijal);
// "FIFO_Report_{materijal}_{stamp}.xlsx" and
// "FIFO_clipboard_{materijal}_{stamp}.txt" in the working directory.
std::string excel_file_name(std::string_view materijal, std::string_view stamp);
std::string clipboard_file_name(std::string_view materijal, std::string_view stamp);

// One sheet: the headings, then the rows newest first (a numeric id as a
// number). Refused with `export_error` {e} when it cannot be written.
// `progress` hears the rows written every few hundred; a false answer stops
// it with no file written (refused with "izvoz_otkazan").
core::Status write_workbook(const std::vector<TableRow>& rows, const Captions& c, const std::string& path,
                            const core::Progress& progress = {});

// The text copy: heading, a rule of 50 "=", then five lines per entry
// (newest first) each closed by 30 "-". The details are left out.
std::string clipboard_text(std::string_view materijal, const std::vector<Json>& entries, const Captions& c);

}  // namespace vlx::stock::fifo_izvestaj
