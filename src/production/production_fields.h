// Field names of bills of materials and finished-goods records, and the fixed
// words stored in them. Data sets are reached by core::DataSetId only.
#pragma once

#include <string_view>

namespace vlx::production::fields {

// Bill of materials.
inline constexpr std::string_view ID = "id";
inline constexpr std::string_view PRODUCT = "product";
inline constexpr std::string_view NAZIV_PROIZVODA = "naziv_proizvoda";  // the product of older records
inline constexpr std::string_view SIFRA = "sifra";
inline constexpr std::string_view VERSION = "version";
inline constexpr std::string_view QTY = "qty";
inline constexpr std::string_view QUANTITY = "quantity";  // batch quantity of older records
inline constexpr std::string_view MATERIALS = "materials";
inline constexpr std::string_view MATERIAL = "material";
inline constexpr std::string_view CREATED = "created";
inline constexpr std::string_view ITEMS = "items";  // a stored map's list
// Older line keys.
inline constexpr std::string_view LINE_NAZIV = "naziv";
inline constexpr std::string_view LINE_MATERIAL_OLD = "Material";
inline constexpr std::string_view LINE_QTY_PER_UNIT = "qty_per_unit";
inline constexpr std::string_view LINE_QTY_UNIT = "Qty/unit";
inline constexpr std::string_view DEFAULT_VERSION = "1.0";

// Finished-goods record, in the order a production writes it.
inline constexpr std::string_view TRANSACTION_ID = "transaction_id";
inline constexpr std::string_view SIFRA_PROIZVODA = "sifra_proizvoda";
inline constexpr std::string_view NAZIV = "naziv";
inline constexpr std::string_view KOLICINA = "kolicina";
inline constexpr std::string_view CENA = "cena";
inline constexpr std::string_view JEDINICA = "jedinica";
inline constexpr std::string_view MATERIJALI = "materijali";
inline constexpr std::string_view BOM = "bom";
inline constexpr std::string_view DATUM_KREIRANJA = "datum_kreiranja";
inline constexpr std::string_view VREME_KREIRANJA = "vreme_kreiranja";
inline constexpr std::string_view SERIJE = "serije";
inline constexpr std::string_view ISTORIJA = "istorija";
inline constexpr std::string_view OPIS = "opis";
// Price-list item, as far as production reads it.
inline constexpr std::string_view TIP_PROIZVODA = "tip_proizvoda";
// Material line.
inline constexpr std::string_view MATERIJAL = "materijal";
// Lot.
inline constexpr std::string_view DATUM = "datum";
inline constexpr std::string_view CENA_PO_JEDINICI = "cena_po_jedinici";
inline constexpr std::string_view PREOSTALA_KOLICINA = "preostala_kolicina";
// Issue entry.
inline constexpr std::string_view VREME = "vreme";
inline constexpr std::string_view TIP = "tip";
inline constexpr std::string_view NAPOMENA = "napomena";
inline constexpr std::string_view KORISCENE_SERIJE = "korišćene_serije";
inline constexpr std::string_view SERIJA_ID = "serija_id";
inline constexpr std::string_view TIP_IZLAZ = "Izlaz";
inline constexpr std::string_view TIP_ULAZ = "Ulaz";

// Stock names older material keys carry.
inline constexpr std::string_view MATERIJAL_SUFFIX = " (Materijal)";
inline constexpr std::string_view GOTOV_PROIZVOD_SUFFIX = " (Gotov proizvod)";

// Transaction id prefixes.
inline constexpr std::string_view PREFIKS_PROIZVODNJA = "PROD";
inline constexpr std::string_view PREFIKS_IZLAZ = "OUT";
inline constexpr std::string_view PREFIKS_BOM = "BOM";

// Activity log.
inline constexpr std::string_view TAB_GOTOVI_PROIZVODI = "Gotovi Proizvodi";
inline constexpr std::string_view LOG_DODAVANJE = "Dodavanje";
inline constexpr std::string_view LOG_BRISANJE = "Brisanje";
inline constexpr std::string_view LOG_IZMENA = "Izmena";
inline constexpr std::string_view LOG_POTROSNJA_BOM = "Potrošnja BOM";
inline constexpr std::string_view LOG_VRACANJE_BOM = "Vraćanje BOM";
inline constexpr std::string_view DETALJ_POTROSNJA = "BOM potrošnja";
inline constexpr std::string_view DETALJ_VRACANJE = "BOM vraćanje";

}  // namespace vlx::production::fields
