// Finished goods: production from a bill of materials, deletion with the
// return of materials, the issue across records, the quantity edit, the
// merge of one code's records, and the draw and receipt other documents use.
//
// Every movement takes the data sets it works over and returns what to store
// with its log entries; nothing here shows anything. The operations for the
// owner of the loaded sets commit a movement's sets and log entries together.
//
// One stock truth: materials move only through the FIFO engine, so for a
// stock entry with lots `kolicina`, the ledger and the remaining quantities
// stay equal (see stock/advanced_fifo.h). Finished goods keep it in their
// own lots: a record's quantity that no lot carries gets an opening lot
// before a movement reads the record (open_uncovered_quantity).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "core/utils_storage.h"
#include "stock/stock_movements.h"

namespace vlx::production {

using LogEntry = stock::LogEntry;

// --- Finding things --------------------------------------------------------

// Product, version and code read from a BOM choice "Box A (v1.0, kod: 123456)".
struct BomChoice {
    std::string product;
    std::string version;
    std::string sifra;
};
BomChoice parse_bom_choice(std::string_view text);
// The BOM with that product, version and code, else the first of the product.
const Json* find_bom_for_choice(const Json& boms, std::string_view choice_text);
// The BOM a finished-goods record was made from (its `bom` text and name).
const Json* find_bom_of_record(const Json& boms, const Json& record);

// The stock key of a material name: the first entry named so, else the name
// as a key, else the name with " (Materijal)", else without it.
std::optional<std::string> stock_key_for(const Json& zalihe, std::string_view naziv);
// Only the first rule: the first entry whose naziv_materijala is the name.
std::optional<std::string> stock_key_by_name(const Json& zalihe, std::string_view naziv);

// The price-list price of a finished product, by code, else by name; 0.0.
double get_price_from_catalog(const Json& cenovnik, std::string_view naziv, std::string_view sifra_proizvoda);

// A quantity as notes and log texts write it: 5.0, 2.5.
std::string quantity_text(double x);

// --- Storing a movement ----------------------------------------------------

struct SetWrite {
    core::DataSetId id;
    Json value;   // what to store
    Json before;  // what the movement was computed from
};

struct Movement {
    std::vector<SetWrite> writes;  // the sets it changed
    std::vector<LogEntry> logovi;  // stored with them
    std::string sifra_proizvoda;   // the code used (a derived one goes into the field)
    double cena = 0.0;             // the price used
};

// The movement's sets and log entries as one change, its values moved out.
core::Change movement_change(Movement& movement);

// A movement computed over the held sets (its form captured).
using MovementStep = std::function<core::Result<Movement>(const core::LoadedSets& held)>;
// The step as the owner runs it (core::LoadedSets::run): its sets and log
// entries committed together, computed again over the current sets when
// another workstation stored one of them meanwhile. `done` gets the movement
// of the last computation without its set values (code, price, log entries),
// nothing when that computation refused.
using MovementDone = std::optional<Movement>;
core::Operation movement_operation(MovementStep step, MovementDone* done = nullptr);
// Runs a movement's operation through the owner. A store that failed, or a
// changed set whose last read failed, is `gotovi_proizvodi_nisu_sacuvani`
// {e}: nothing was written.
core::Status store_movement(core::LoadedSets& sets, const core::Operation& operation);

// --- Production ------------------------------------------------------------

struct ProductionForm {
    std::string proizvod;  // the product field as shown
    std::string sifra;
    std::string cena;
    std::string jedinica;
    std::string bom;  // the BOM choice text
    std::string kolicina;
};

// Production of a quantity from the chosen BOM. `zalihe` is the stock map as
// freshly read. Lines of one material are summed before the check, so a
// shortage is never clamped away; the whole requirement is drawn through the
// engine. Refusals: `molimo_popunite_sva_obavezna_polja`,
// `molimo_izaberite_bom`, `neispravni_podaci_pozitivni`,
// `izabrani_bom_nije_pronadjen`, `nema_dovoljno_zaliha_za_materijale`
// {stavke}, `greska_pri_umanjenju_zaliha` {e}. Writes gotovi_proizvodi, then
// zalihe; logs the production and one consumption per BOM line.
core::Result<Movement> dodaj_gotov_proizvod(const ProductionForm& form, const Json& gotovi, const Json& zalihe,
                                            const Json& boms, const Json& cenovnik);
// Over the held finished goods, stock, BOMs and price list.
core::Operation production_operation(ProductionForm form, MovementDone* done = nullptr);

// --- Deletion --------------------------------------------------------------

struct DeletionRow {
    std::string sifra;     // first column
    std::string naziv;     // second column
    std::string identity;  // the row's identity (transaction_id, else the code)
};

struct Return {
    std::string materijal;
    double vraceno = 0.0;
};

struct DeletionPlan {
    std::size_t index = 0;  // the record's position in the list
    double kolicina = 0.0;  // its quantity on hand
    std::vector<Return> returns;
};

// Finds the row's record and applies the guards. Refusals:
// `proizvod_nije_pronadjen_tx`, `proizvod_se_koristi_u_otpremnici_ne_moze_brisanje`
// and `proizvod_se_koristi_u_wo_ne_moze_brisanje` (also when that set could
// not be read: a guard that cannot tell counts as in use),
// `proizvod_nema_materijale`.
core::Result<DeletionPlan> plan_deletion(const DeletionRow& row, const Json& gotovi, const core::LoadResult& otpremnice,
                                         const core::LoadResult& work_orders);

// The deletion itself, after the user confirmed: materials go back as
// inflow lots (a material without a stock entry gets a new one), the record
// is removed. Writes zalihe (when anything was returned), then
// gotovi_proizvodi; logs the deletion and one return per returned material.
// `taken_codes` are the price-list codes a new stock entry must avoid.
core::Result<Movement> obrisi_gotov_proizvod(const DeletionPlan& plan, const DeletionRow& row, const Json& gotovi,
                                             const Json& zalihe, const std::vector<std::string>& taken_codes);
// The plan made again over the held finished goods, delivery notes and work
// orders (the record may have moved or gone since the user confirmed), then
// the deletion over the held stock, new entries clear of the held price
// list's codes.
core::Operation deletion_operation(DeletionRow row, MovementDone* done = nullptr);

// --- Issue -----------------------------------------------------------------

struct IssueForm {
    std::string proizvod;
    std::string kolicina;
    std::string datum;
    std::string napomena;
};

// Issue of a quantity across the records of one name, their lots by date
// read in the four issue forms (undated and unreadable first); a record's
// uncovered quantity first gets its opening lot, so a record the issue
// does not draw from keeps what it holds. Refusals: `molimo_popunite_sva_obavezna_polja`,
// `neispravna_kolicina_pozitivna`, `proizvod_ne_postoji` {proizvod},
// `nema_dovoljno_zaliha_gp` {trenutno, potrebno}. Writes gotovi_proizvodi;
// one log entry.
core::Result<Movement> dodaj_izlaz_products(const IssueForm& form, const Json& gotovi);
// Over the held finished goods.
core::Operation issue_operation(IssueForm form, MovementDone* done = nullptr);

// --- Lots hold the quantity -------------------------------------------------

// A record whose `kolicina` its lots do not hold (no lots, or lots that hold
// less) gets an opening lot for the difference, at the record's price and
// dated as the record (undated when it has no date). Every movement that
// reads a record calls this first, so what a record shows is what its lots
// still hold and a draw never loses the part no lot carried. True when a
// lot was added.
bool open_uncovered_quantity(Json& record);

// --- Draw and receipt for other documents ----------------------------------

// What a draw took from one lot (or from a record without lots).
struct DrawnLot {
    std::string serija_id;  // empty for a record without lots
    double kolicina = 0.0;
    double cena = 0.0;      // the lot's `cena_po_jedinici`; a record without lots: its `cena`
    std::size_t zapis = 0;  // the record's place in the list
};

struct FinishedDraw {
    std::vector<DrawnLot> parts;  // in the order taken
    double kolicina = 0.0;        // taken in all
};

// What the records of a code hold: their lots' remaining quantities and
// the quantities no lot carries yet.
double available_of_code(const Json& gotovi, std::string_view sifra);

// Draws up to `needed` from one finished-goods record, the one at `place`
// of its list: an uncovered quantity first gets its opening lot, then its
// lots give in list order and the record gets the sum of their remaining
// quantities as `kolicina`; a record without lots gives from its
// `kolicina`. What it took is added to `draw`; returns what is still needed.
double draw_from_record(Json& record, std::size_t place, double needed, FinishedDraw& draw);

// Draws a quantity from the records of a code in list order, all or
// nothing: `nema_dovoljno_gotovih_proizvoda` {sifra, trenutno, potrebno}
// changes nothing.
core::Result<FinishedDraw> draw_finished_goods(Json& gotovi, std::string_view sifra, double kolicina);

// Takes a quantity back onto the first record of the code as a lot of its
// own, dated `danas`, at the record's price (after the record's uncovered
// quantity got its opening lot), and raises its `kolicina`. False, with
// nothing changed, when no record has the code.
bool return_finished_goods(Json& gotovi, std::string_view sifra, double kolicina, std::string_view danas);

// Receives a quantity as one lot on the first record of the code (its
// `kolicina` raised), or as a new record with unit "kom" when the code has
// none.
void receive_finished_goods(Json& gotovi, std::string_view sifra, std::string_view naziv, double kolicina,
                            double cena, std::string_view datum, std::string_view lot_id);

// --- Edit dialog -----------------------------------------------------------

struct Shortage {
    std::string materijal;
    double potrebno = 0.0;
    double dostupno = 0.0;
};

// Whether the materials of the record's BOM cover a quantity increase,
// against the booked quantities of `zalihe` (as freshly read). No BOM: yes.
std::pair<bool, std::vector<Shortage>> proveri_zalihe_za_izmenu(std::string_view stari_proizvod, double povecanje,
                                                                const Json& gotovi, const Json& boms,
                                                                const Json& zalihe, const Json& cenovnik);

struct EditForm {
    std::string naziv;
    std::string sifra;
    std::string cena;
    std::string kolicina;
    std::string jedinica;
    std::string opis;
};

// The shortage message "{nema_dovoljno_zaliha_za_materijale}" with its lines.
core::Failure shortage_failure(const std::vector<Shortage>& shortages);

// Saves the edit of the record at `index`. Price and quantity are read by
// the decimal rule. A changed quantity moves the lots by the difference: a
// new lot for an increase, the newest lots lowered for a decrease (a record
// without lots keeps only its `kolicina`); materials do not move. Refusals:
// `cena_i_kolicina_moraju_biti_brojevi`, `cena_i_kolicina_moraju_biti_pozitivni`,
// the shortage message, `proizvod_nije_pronadjen`. Writes gotovi_proizvodi;
// one log entry.
core::Result<Movement> izmeni_gotov_proizvod(std::size_t index, const EditForm& form, const Json& gotovi,
                                             const Json& boms, const Json& zalihe, const Json& cenovnik);
// The edit of the first held record named `naziv` (`proizvod_nije_pronadjen`
// when none is), over the held finished goods, BOMs, stock and price list.
core::Operation edit_operation(std::string naziv, EditForm form, MovementDone* done = nullptr);

// --- Merge -----------------------------------------------------------------

// One record per code: a group's first record with the quantities summed,
// the lots and the issue histories of all its records concatenated, its
// name without a trailing code; each record of a group of several first
// gets the opening lot of its uncovered quantity, so the merged lots hold
// the summed quantity. Records without a code are kept as they are.
Json clean_duplicate_products(const Json& products);
// The merge written back over the held records when it joined any; no
// log entry.
core::Operation merge_operation();
// The name with a trailing "(digits)" group removed.
std::string normalize_product_name(std::string_view name);

// --- Status line -----------------------------------------------------------

// The page's status line shows errors and warnings only.
enum class MessageKind { info, warning, error };
bool status_line_shows(MessageKind kind);

}  // namespace vlx::production
