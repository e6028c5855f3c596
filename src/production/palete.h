// Pallets without a window: numbering that fills gaps, the subject and
// product choices, the quantity on hand, the availability hint, adding with
// the on-hand check, the edit dialog's save and deletion. The label is
// printed by documents/paletna_etiketa.h, below this area.
// A pallet moves no stock and holds no price: every operation returns the
// change of the pallet list with its log entry, or the refusal, and runs
// over the held sets for core::commit.
//
// Stock is read as booked: a stock entry's `kolicina` and a finished-goods
// record's `kolicina`, never the remaining quantities of lots. Pallets
// already recorded are not subtracted from what is on hand.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "production/operation.h"

namespace vlx::production {

// "PAL-" and the lowest number >= 1 not in use, at least four digits.
std::string generisi_broj_palete(const Json& palete);

// The customer names, else the five fixed subjects.
std::vector<std::string> subject_choices(const Json& kupci);

// "{NAME} ({CODE}) - Stanje: {QTY}", one per code (stock entries holding
// stock, then finished-goods records holding stock, then every price-list
// item with its stock entry's quantity), sorted by character codes.
std::vector<std::string> product_entries(const Json& zalihe, const Json& gotovi_proizvodi, const Json& cenovnik);

// The product text without its trailing " - Stanje: ..." part (any case).
std::string strip_stock_part(std::string_view text);

// The finished goods of the code; only when they sum to exactly 0, the
// booked quantity of the stock entry under the code.
double kolicina_na_stanju(const Json& gotovi_proizvodi, const Json& zalihe, std::string_view sifra);

// The availability hint of a chosen product entry.
struct PalletAvailability {
    enum class Kind { empty, finished_goods, stock_rows, price_only, not_found };
    Kind kind = Kind::empty;
    std::string sifra;
    std::string naziv;
    std::string jedinica = "kom";
    Json rows = Json::array();  // lot-picker rows {id, kolicina, cena, datum}
    double ukupna_kolicina = 0.0;
    double ukupna_vrednost = 0.0;
    double cena = 0.0;  // the price-list price, for price_only
};
PalletAvailability pallet_availability(std::string_view text, const Json& gotovi_proizvodi, const Json& cenovnik,
                                       const Json& zalihe);

struct PalletForm {
    std::string broj_palete{};
    std::string subjekt{};
    std::string proizvod{};  // the product entry's text
    std::string kolicina{};
    std::string datum{};
    std::string napomena{};
};

struct PalletSets {
    Json palete = Json::array();
    Json gotovi_proizvodi = Json::array();
    Json zalihe = Json::object();
    Json cenovnik = Json::array();
};

// What the page shows of a pallet added or edited: its number.
struct PalletShown {
    std::string broj;
};

// Adding, over the sets given. Refusals: `molimo_popunite_sva_obavezna_polja`,
// `neispravna_kolicina_pozitivna`, `neispravna_kolicina_tekst` {vrednost},
// `paleta_broj_postoji` {broj}, `nema_dovoljno_zaliha_paleta` {potrebno,
// dostupno} (quantities in plain decimal form). Created at the time of
// `ctx`. Appends the pallet; one log entry.
core::Result<core::Outcome<PalletShown>> dodaj_paletu_over(const PalletForm& form, const PalletSets& sets,
                                                           const core::Context& ctx);

// The edit dialog's save on the first pallet of `stari_broj`; one log
// entry. Refusals: `paleta_nije_pronadjena`, `kolicina_mora_biti_broj`,
// `kolicina_mora_biti_pozitivna`.
struct PalletEdit {
    std::string broj_palete{};
    std::string subjekt{};
    std::string proizvod{};
    std::string sifra_proizvoda{};
    std::string kolicina{};
    std::string datum{};
    std::string napomena{};
};
core::Result<core::Outcome<PalletShown>> izmeni_paletu_over(std::string_view stari_broj, const PalletEdit& edit,
                                                            const Json& palete);

// Removes every pallet of the number; no log entry. Refusal: `paleta_nije_pronadjena`.
core::Result<core::Change> obrisi_paletu_over(std::string_view broj, const Json& palete);

// The sets an addition works over, as `held` holds them (lists and map
// shaped as such).
PalletSets held_pallet_sets(const core::Held& held);

// The edit dialog's answer for the pallet of `stari_broj`.
struct PalletEditForm {
    std::string stari_broj{};
    PalletEdit izmena{};
};
// The pallet the user chose.
struct PalletChoice {
    std::string broj{};
};

// The three over the held pallets (the addition over held_pallet_sets), for
// core::commit. Refused with `palete_nisu_procitane` when the pallets could
// not be read.
core::Result<core::Outcome<PalletShown>> dodaj_paletu(const PalletForm& form, const core::Held& held,
                                                      const core::Context& ctx);
core::Result<core::Outcome<PalletShown>> izmeni_paletu(const PalletEditForm& form, const core::Held& held,
                                                       const core::Context& ctx);
core::Result<core::Change> obrisi_paletu(const PalletChoice& choice, const core::Held& held, const core::Context& ctx);

}  // namespace vlx::production
