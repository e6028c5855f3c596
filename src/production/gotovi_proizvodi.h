// Finished goods: production from a bill of materials, deletion with the
// return of materials, the issue across records, the quantity edit and the
// merge of one code's records, each a pure function of the sets it reads
// that returns the change to commit with its log entries (or the refusal):
// the operation a page commits reads them from the held sets
// (`core::commit(sets, production::dodaj_gotov_proizvod, form)`), the one
// ending in `_over` from the sets it is handed. Nothing here shows anything.
// The day, the time and every id they store come from the context they are
// given (the owner's, through core::commit).
//
// One stock truth: materials move only through the FIFO engine, so for a
// stock entry with lots `kolicina`, the ledger and the remaining quantities
// stay equal (see stock/advanced_fifo.h). Finished goods keep it in their
// own lots (production/finished_lots.h): a record's quantity that no lot
// carries gets an opening lot before a movement reads the record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "core/utils_storage.h"
#include "production/finished_lots.h"
#include "production/material_stock.h"
#include "production/operation.h"
#include "production/production_text.h"

namespace vlx::production {

// The price-list price of a finished product, by code, else by name; 0.0.
double get_price_from_catalog(const Json& cenovnik, std::string_view naziv, std::string_view sifra_proizvoda);

struct ProductionForm {
    std::string proizvod{};  // the product field as shown
    std::string sifra{};
    std::string cena{};
    std::string jedinica{};
    std::string bom{};  // the BOM choice text
    std::string kolicina{};
};

// What the page shows of a production once computed: the code and the price
// it used go into the form's fields.
struct ProductionShown {
    std::string sifra_proizvoda;  // a derived code when the field was empty
    double cena = 0.0;            // the catalog's when the field was empty or 0
};

// Production of a quantity from the chosen BOM. `zalihe` is the stock map as
// freshly read. Lines of one material are summed before the check, so a
// shortage is never clamped away; the whole requirement is drawn through the
// engine. Refusals: `molimo_popunite_sva_obavezna_polja`,
// `molimo_izaberite_bom`, `neispravni_podaci_pozitivni`,
// `izabrani_bom_nije_pronadjen`, `nema_dovoljno_zaliha_za_materijale`
// {stavke}, `greska_pri_umanjenju_zaliha` {e}. Appends the record to
// gotovi_proizvodi and sets zalihe; logs the production and one consumption
// per BOM line.
core::Result<core::Outcome<ProductionShown>> dodaj_gotov_proizvod_over(const ProductionForm& form, const Json& gotovi,
                                                                       const Json& zalihe, const Json& boms,
                                                                       const Json& cenovnik, const core::Context& ctx);
// Over the held finished goods, stock, BOMs and price list.
core::Result<core::Outcome<ProductionShown>> dodaj_gotov_proizvod(const ProductionForm& form, const core::Held& held,
                                                                  const core::Context& ctx);

struct DeletionRow {
    std::string sifra{};     // first column
    std::string naziv{};     // second column
    std::string identity{};  // the row's identity (transaction_id, else the code)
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
// is removed. Sets zalihe (when anything was returned) and
// gotovi_proizvodi; logs the deletion and one return per returned material.
// `taken_codes` are the price-list codes a new stock entry must avoid.
core::Result<core::Change> obrisi_gotov_proizvod_over(const DeletionPlan& plan, const DeletionRow& row,
                                                      const Json& gotovi, const Json& zalihe,
                                                      const std::vector<std::string>& taken_codes,
                                                      const core::Context& ctx);
// The deletion of the row the user confirmed: the plan made again over the
// held finished goods, delivery notes and work orders (the record may have
// moved or gone since), then the deletion over the held stock, new entries
// clear of the held price list's codes.
core::Result<core::Change> obrisi_gotov_proizvod(const DeletionRow& row, const core::Held& held,
                                                 const core::Context& ctx);

struct IssueForm {
    std::string proizvod{};
    std::string kolicina{};
    std::string datum{};
    std::string napomena{};
};

// Issue of a quantity across the records of one name, their lots by date
// read in the four issue forms (undated and unreadable first); a record's
// uncovered quantity first gets its opening lot, so a record the issue
// does not draw from keeps what it holds. Refusals: `molimo_popunite_sva_obavezna_polja`,
// `neispravna_kolicina_pozitivna`, `proizvod_ne_postoji` {proizvod},
// `nema_dovoljno_zaliha_gp` {trenutno, potrebno}. Replaces the records of
// the name in gotovi_proizvodi; one log entry.
core::Result<core::Change> dodaj_izlaz_products_over(const IssueForm& form, const Json& gotovi,
                                                     const core::Context& ctx);
// Over the held finished goods.
core::Result<core::Change> dodaj_izlaz_products(const IssueForm& form, const core::Held& held,
                                                const core::Context& ctx);

struct EditForm {
    std::string naziv{};
    std::string sifra{};
    std::string cena{};
    std::string kolicina{};
    std::string jedinica{};
    std::string opis{};
};

// Saves the edit of the record at `index`. Price and quantity are read by
// the decimal rule. A changed quantity moves the lots by the difference: a
// new lot for an increase, the newest lots lowered for a decrease (a record
// without lots keeps only its `kolicina`); materials do not move. Refusals:
// `cena_i_kolicina_moraju_biti_brojevi`, `cena_i_kolicina_moraju_biti_pozitivni`,
// the shortage message, `proizvod_nije_pronadjen`. Replaces the record in
// gotovi_proizvodi; one log entry.
core::Result<core::Change> izmeni_gotov_proizvod_over(std::size_t index, const EditForm& form, const Json& gotovi,
                                                      const Json& boms, const Json& zalihe, const Json& cenovnik,
                                                      const core::Context& ctx);
// The edit dialog's answer for the record the user chose by its name.
struct RecordEdit {
    std::string naziv{};  // the record's name before the edit
    EditForm izmena{};
};
// The edit of the first held record named `naziv` (`proizvod_nije_pronadjen`
// when none is), over the held finished goods, BOMs, stock and price list.
core::Result<core::Change> izmeni_gotov_proizvod(const RecordEdit& edit, const core::Held& held,
                                                 const core::Context& ctx);

// One record per code: a group's first record with the quantities summed,
// the lots and the issue histories of all its records concatenated, its
// name without a trailing code; each record of a group of several first
// gets the opening lot of its uncovered quantity, so the merged lots hold
// the summed quantity. Records without a code are kept as they are.
Json clean_duplicate_products(const Json& products, const core::Context& ctx);
// The merge of the held records asks nothing of the user.
struct DuplicateMerge {};
// The merge written back over the held records when it joined any; no
// log entry.
core::Result<core::Change> merge_duplicate_products(const DuplicateMerge& merge, const core::Held& held,
                                                    const core::Context& ctx);
// The name with a trailing "(digits)" group removed.
std::string normalize_product_name(std::string_view name);

// The page's status line shows errors and warnings only.
bool status_line_shows(core::MessageKind kind);

}  // namespace vlx::production
