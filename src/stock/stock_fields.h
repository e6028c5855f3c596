// Field names of the material stock map, its entries, lots and history
// entries, and the fixed words stored in them. The data sets themselves are
// reached by their id in the core registry (core::DataSetId::zalihe,
// ::cenovnik, ::otpremnice), never by name.
#pragma once

#include <cstddef>
#include <string_view>

namespace vlx::stock::fields {

// Keys of the stock map besides product codes.
inline constexpr std::string_view ISTORIJA_MAPE = "istorija";  // older top-level list, skipped by every reader
inline constexpr std::string_view UNMAPPED = "UNMAPPED";       // names without a price-list code

// Stock entry.
inline constexpr std::string_view KOLICINA = "kolicina";
inline constexpr std::string_view JEDINICA = "jedinica";
inline constexpr std::string_view CENA = "cena";
inline constexpr std::string_view SIFRA_PROIZVODA = "sifra_proizvoda";
inline constexpr std::string_view NAZIV_MATERIJALA = "naziv_materijala";
inline constexpr std::string_view SERIJE = "serije";
inline constexpr std::string_view FIFO_SERIES = "fifo_series";  // lot list of older versions
inline constexpr std::string_view ISTORIJA = "istorija";

// Lot, in the stored field order.
inline constexpr std::string_view ID = "id";
// KOLICINA
inline constexpr std::string_view CENA_PO_JEDINICI = "cena_po_jedinici";
inline constexpr std::string_view DATUM = "datum";
inline constexpr std::string_view TIP_TRANSAKCIJE = "tip_transakcije";
inline constexpr std::string_view NAPOMENA = "napomena";
// SIFRA_PROIZVODA
inline constexpr std::string_view PREOSTALA_KOLICINA = "preostala_kolicina";

inline constexpr std::string_view ULAZ = "ulaz";
inline constexpr std::string_view IZLAZ = "izlaz";
inline constexpr std::string_view IZMENA = "izmena";

// History entry (ID, SIFRA_PROIZVODA, KOLICINA, DATUM, NAPOMENA, CENA_PO_JEDINICI,
// CENA and JEDINICA as above).
inline constexpr std::string_view MATERIJAL = "materijal";
inline constexpr std::string_view TIP = "tip";
inline constexpr std::string_view VREME = "vreme";
inline constexpr std::string_view TIP_ULAZ = "Ulaz";
inline constexpr std::string_view TIP_IZLAZ = "Izlaz";

// Cells of the stock table besides the entry's fields.
inline constexpr std::string_view VREDNOST = "vrednost";
inline constexpr std::string_view POSLEDNJI_ULAZ = "poslednji_ulaz";

// FIFO report.
inline constexpr std::string_view PRODUCT_CODE = "product_code";
inline constexpr std::string_view UKUPNA_KOLICINA = "ukupna_kolicina";
inline constexpr std::string_view UKUPAN_TROSAK = "ukupan_trosak";
inline constexpr std::string_view PROSECNA_CENA = "prosecna_cena";
inline constexpr std::string_view BROJ_TRANSAKCIJA = "broj_transakcija";
inline constexpr std::string_view BROJ_ULAZA = "broj_ulaza";
inline constexpr std::string_view BROJ_IZLAZA = "broj_izlaza";
inline constexpr std::string_view DATUM_IZVESTAJA = "datum_izvestaja";
inline constexpr std::string_view TRANSAKCIJE = "transakcije";

// Price-list item and delivery note, as far as stock reads them.
inline constexpr std::string_view NAZIV = "naziv";
inline constexpr std::string_view TIP_PROIZVODA = "tip_proizvoda";
inline constexpr std::string_view DATUM_DODAVANJA = "datum_dodavanja";

// Finished-goods record, as far as the stock overview reads it (SIFRA_PROIZVODA,
// NAZIV, KOLICINA, JEDINICA and CENA as above).
inline constexpr std::string_view DATUM_KREIRANJA = "datum_kreiranja";
inline constexpr std::string_view SIFRA = "sifra";
inline constexpr std::string_view STAVKE = "stavke";

// Bill of materials, as far as the sufficiency check reads it.
inline constexpr std::string_view BOM_MATERIALS = "materials";
inline constexpr std::string_view BOM_MATERIAL = "material";
inline constexpr std::string_view BOM_MATERIAL_OLD = "Material";
inline constexpr std::string_view BOM_QTY = "qty";
inline constexpr std::string_view BOM_QTY_PER_UNIT = "qty_per_unit";
inline constexpr std::string_view BOM_QTY_UNIT = "Qty/unit";
inline constexpr std::string_view NOT_FOUND = "NOT_FOUND";

// Activity log of the stock movements.
inline constexpr std::string_view LOG_ULAZ_ZALIHE = "Ulaz zalihe";
inline constexpr std::string_view LOG_DODAVANJE = "Dodavanje";
inline constexpr std::string_view LOG_BRISANJE = "Brisanje";
inline constexpr std::string_view TRANSAKCIJA_ID = "transakcija_id";
inline constexpr std::string_view TRANSACTION_ID = "transaction_id";
inline constexpr std::string_view TAB = "tab";
inline constexpr std::string_view TAB_ZALIHE = "Zalihe";
inline constexpr std::string_view TIP_LOG_IZLAZ = "IZLAZ";

// Transaction id prefixes.
inline constexpr std::string_view PREFIKS_ULAZ = "MAT";
inline constexpr std::string_view PREFIKS_IZLAZ = "OUT";

// The stock page shows this many entries at a time.
inline constexpr std::size_t PAGE_SIZE = 1000;

}  // namespace vlx::stock::fields
