// Movements of the material stock: receipt, issue, correction and deletion,
// the conversion of name keys to product codes, and the refresh's write-back
// of booked quantities. Each movement takes what the page's form holds, the
// sets the owner holds and the owner's context, and returns the change to
// commit (its stock entry, with the log entries stored beside it) and what
// its page shows of it, or the refusal; nothing here saves, logs or shows
// anything (the page stores it with core::commit(sets, movement, form)).
//
// One stock truth: for an entry with lots, `kolicina`, the ledger quantity
// of its lots and the sum of their remaining quantities stay equal after
// every movement (see advanced_fifo.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/log_entry.h"
#include "core/result.h"
#include "core/utils_storage.h"
#include "stock/stock_fields.h"

namespace vlx::stock {

// The stock page's form as typed, each field trimmed by the reader.
struct MovementForm {
    std::string materijal{};        // the material text (normally "name (code)")
    std::string naziv{};            // its name part, as split_display gives it
    std::string sifra_proizvoda{};  // empty: derived from the name
    std::string kolicina{};
    std::string datum{};
    std::string napomena{};
};

using LogEntry = core::LogEntry;

// What the page shows of a stored movement: the code used (it writes a
// derived one into its code field) and the key of the success message.
struct MovementShown {
    std::string sifra_proizvoda;
    std::string uspeh;
};

// A movement's change to the stock map (core::DataSetId::zalihe) carries
// its log entries, stored with the map or not at all.
using MovementOutcome = core::Outcome<MovementShown>;

// Every movement reads the stock map (and the price list or the delivery
// notes) from the held sets and takes its clock and ids from `ctx`; it
// changes the one entry it moves, given its new value where it stands
// (core::place_of_key), so the map itself is not copied. A form without a
// code takes the code get_or_create_product_code gives its name over the
// price list's codes.

// Receipt of a material. Refusals: `unesite_sve_potrebne_podatke`
// (material, quantity or date empty), `pogresan_format_kolicine` (quantity
// not a number above 0), `neispravan_zapis_zaliha` (the entry under the code
// is no record), and that of the code generator when every code is taken.
// Price and unit come from the first price-list item of that exact name (0
// and "kom" without one). Adds a history entry "Ulaz" (id prefix "MAT") and
// the log entry "Ulaz zalihe". The entry is appended when the map has none
// of the code.
core::Result<MovementOutcome> dodaj_ulaz_zalihe(const MovementForm& form, const core::Held& held,
                                                const core::Context& ctx);

// Issue of a material: drawn from the remaining quantities oldest first and
// recorded as one outflow lot at the entry's `cena`. Refusals as for the
// receipt (name instead of material text), and `nema_dovoljno_zaliha_trenutno`
// without parameters when the code has no entry,
// `nema_dovoljno_zaliha_za_izlaz` {trenutno, potrebno} when the quantity is
// above the booked quantity, `nedovoljno_zaliha_nedostaje` when the
// remaining quantities of an entry stored before the one-stock rule fall
// short. Adds a history entry "Izlaz" (id prefix "OUT") and the log entry
// "Dodavanje".
core::Result<MovementOutcome> dodaj_izlaz_zalihe(const MovementForm& form, const core::Held& held,
                                                 const core::Context& ctx);

// The first key ("istorija" aside) equal to the row's code once leading
// zeros are dropped from both; `materijal_ne_pronadjen` when none is.
core::Result<std::string> find_entry_key(const Json& zalihe, std::string_view row_code);

// The entry of a table row: its key (the model's Qt::UserRole) while the map
// still holds it, so two keys shown with one code stay apart; else, and for
// a row whose key is not known, find_entry_key of the shown code.
core::Result<std::string> entry_key_of_row(const Json& zalihe, std::string_view row_key, std::string_view row_code);

// The correction dialog's fields.
struct CorrectionForm {
    std::string kljuc{};            // the entry's key in the map
    std::string materijal{};        // the row's material name, not editable
    std::string sifra_proizvoda{};  // editable fields from here on
    std::string kolicina{};
    std::string jedinica{};
    std::string cena{};
};

// The dialog's starting values for a table row, read from the freshly
// loaded map: the entry's code (else the row's), quantity (0), unit ("")
// and price (0). The entry is entry_key_of_row's. `materijal_ne_pronadjen`
// when no entry matches, and for the "UNMAPPED" map.
core::Result<CorrectionForm> izmena_pocetne_vrednosti(const Json& zalihe, std::string_view row_code,
                                                      std::string_view row_materijal, std::string_view row_key = {});

// Saves the correction dialog onto the entry it was opened over. Refusals
// (the dialog stays open): `pogresan_format_kolicine`,
// `kolicina_ne_moze_biti_negativna`, `cena_ne_moze_biti_negativna`,
// `materijal_ne_pronadjen`, `neispravan_zapis_zaliha`. A changed quantity
// adds a correction lot of the difference at the new price, dated the day of
// `ctx`: a lowering draws the remaining quantities first. No history entry,
// no log entry.
core::Result<MovementOutcome> izmeni_transakciju(const CorrectionForm& form, const core::Held& held,
                                                 const core::Context& ctx);

// A table row as shown, and the entry's key (the model's Qt::UserRole;
// empty: found by the shown code).
struct DeletionForm {
    std::string sifra_proizvoda{};
    std::string materijal{};
    std::string kolicina{};
    std::string jedinica{};
    std::string cena{};
    std::string kljuc{};
};

// Removes the entry of a row (entry_key_of_row of its key and shown code)
// from the map, with its lots and history. Refusals:
// `materijal_ne_pronadjen`;
// `materijal_se_koristi_u_otpremnici_ne_moze_brisanje` when a line of a
// stored delivery note carries the code, or when the delivery notes could
// not be read; `materijal_se_koristi_u_wo_ne_moze_brisanje` when the entry's
// history holds an issue or a consumption, or cannot be read. The page asks
// for confirmation before it commits. Log entry "Brisanje".
core::Result<MovementOutcome> obrisi_materijal_iz_zaliha(const DeletionForm& form, const core::Held& held,
                                                         const core::Context& ctx);

// The key conversion run when the page is built.
struct Migration {
    bool ran = false;                 // a key was no product code; `zalihe` is to be saved
    Json zalihe;                      // the converted map (null when nothing ran)
    std::size_t obradjeno = 0;        // names handled
    std::size_t unmapped = 0;         // entries under "UNMAPPED" afterwards
    std::vector<std::string> lines;   // "Migrated: {name} -> {code}" / "UNMAPPED: {name} (no product code)"
};

// Moves entries kept under a material name to the code of the first
// price-list item of that exact name, or into the "UNMAPPED" map under
// their name. An entry that meets another of the same code (or name) is
// merged into it: quantities added, lots and history appended, so neither is
// lost. Runs only when some key other than "istorija" is not all digits (an
// existing "UNMAPPED" counts). A failure leaves the map as passed.
Migration migrate_to_code_based_storage(const Json& zalihe, const Json& cenovnik);

// The key conversion as the page commits it when it is first shown: the
// map converted as above, written only when that changed it. Shows how
// many entries are left under "UNMAPPED".
struct KeyConversionForm {};
core::Result<core::Outcome<std::size_t>> convert_keys_to_codes(const KeyConversionForm& form, const core::Held& held,
                                                               const core::Context& ctx);

// The ledger quantity of an entry with lots whose booked `kolicina` is not
// it (or no number); nothing for any other entry.
std::optional<double> ledger_to_book(const Json& entry, std::string_view key);

// The refresh's write-back: every entry with lots on the given page (1 for
// the first, `page_size` entries each, "istorija" not counted) gets its
// ledger quantity as `kolicina`. Returns whether any entry changed, so the
// map is saved once, and only then.
bool sync_booked_quantities(Json& zalihe, std::size_t page, std::size_t page_size = fields::PAGE_SIZE);

}  // namespace vlx::stock
