// Field names of the master-data records (price-list items, customers, the
// company record) and the fixed values stored in them, spelt once.
#pragma once

#include <string_view>

namespace vlx::masterdata::fields {

// Price-list item.
inline constexpr std::string_view SIFRA_PROIZVODA = "sifra_proizvoda";
inline constexpr std::string_view SIFRA = "sifra";  // the code in older records and in bills of materials
inline constexpr std::string_view NAZIV = "naziv";
inline constexpr std::string_view CENA = "cena";
inline constexpr std::string_view JEDINICA = "jedinica";
inline constexpr std::string_view TIP_PROIZVODA = "tip_proizvoda";
inline constexpr std::string_view DATUM_DODAVANJA = "datum_dodavanja";
inline constexpr std::string_view TRANSACTION_ID = "transaction_id";

// Customer record.
inline constexpr std::string_view SIFRA_KUPCA = "sifra_kupca";
inline constexpr std::string_view ADRESA = "adresa";
inline constexpr std::string_view TELEFON = "telefon";
inline constexpr std::string_view EMAIL = "email";
inline constexpr std::string_view PIB = "pib";
inline constexpr std::string_view MATICNI_BROJ = "maticni_broj";

// Company record (naziv, adresa, pib, email, telefon as above).
inline constexpr std::string_view MATICNI = "maticni";
inline constexpr std::string_view WEBSITE = "website";
inline constexpr std::string_view VALUTA = "valuta";
inline constexpr std::string_view JEZIK = "jezik";
inline constexpr std::string_view JEZIK_APLIKACIJE = "jezik_aplikacije";
// Read by the documents and the finances page; never shown on the company page.
inline constexpr std::string_view GRAD = "grad";
inline constexpr std::string_view POSTANSKI_BROJ = "postanski_broj";
inline constexpr std::string_view DRZAVA = "drzava";
inline constexpr std::string_view DEFAULT_VALUTA = "default_valuta";

// Activity-log details.
inline constexpr std::string_view TAB = "tab";
inline constexpr std::string_view KUPAC = "kupac";
inline constexpr std::string_view NAZIV_KUPCA = "naziv_kupca";

// Product types the price-list page stores; older data hold other forms.
inline constexpr std::string_view TIP_MATERIAL = "Material";
inline constexpr std::string_view TIP_FINISHED_GOODS = "Finished goods";
// What a resolved product without a type is taken to be.
inline constexpr std::string_view TIP_MATERIJAL = "Materijal";

// The customers page's name in the activity log.
inline constexpr std::string_view TAB_KUPCI = "Kupci";

}  // namespace vlx::masterdata::fields
