// Field names of delivery notes, pro-forma invoices and their lines, of
// their activity-log details, and of the renderer's document, with the fixed
// words stored in them. The data sets are reached by their id in the core
// registry (core::DataSetId::otpremnice, ::fakture), never by name.
#pragma once

#include <string_view>

namespace vlx::documents::fields {

// Delivery note and invoice, in the stored field order.
inline constexpr std::string_view TRANSACTION_ID = "transaction_id";
inline constexpr std::string_view BROJ = "broj";
inline constexpr std::string_view KUPAC = "kupac";
inline constexpr std::string_view DATUM = "datum";
inline constexpr std::string_view STATUS = "status";
inline constexpr std::string_view NAPOMENA = "napomena";
inline constexpr std::string_view DATUM_KREIRANJA = "datum_kreiranja";  // a note's alone
inline constexpr std::string_view STAVKE = "stavke";
inline constexpr std::string_view UKUPNA_VREDNOST = "ukupna_vrednost";

inline constexpr std::string_view STATUS_KREIRANO = "Kreirano";     // a note as created
inline constexpr std::string_view STATUS_NEPLACENO = "Neplaćeno";  // an invoice as created

// Line of a note or an invoice.
inline constexpr std::string_view PROIZVOD = "proizvod";
inline constexpr std::string_view SIFRA_PROIZVODA = "sifra_proizvoda";
inline constexpr std::string_view KOLICINA = "kolicina";
inline constexpr std::string_view JEDINICA = "jedinica";
inline constexpr std::string_view CENA = "cena";
inline constexpr std::string_view JEDINICA_KOM = "kom";  // the unit when none is given

// A row of the invoice list (BROJ, KUPAC, DATUM as above).
inline constexpr std::string_view BROJ_STAVKI = "broj_stavki";
inline constexpr std::string_view UKUPNO = "ukupno";

// Activity-log details (KUPAC, DATUM, BROJ_STAVKI, STAVKE as above).
inline constexpr std::string_view BROJ_OTPREMNICE = "broj_otpremnice";
inline constexpr std::string_view BROJ_FAKTURE = "broj_fakture";
inline constexpr std::string_view TAB = "tab";
inline constexpr std::string_view TAB_OTPREMNICE = "Otpremnice";
inline constexpr std::string_view TAB_PROFAKTURE = "Profakture";
inline constexpr std::string_view TAB_FAKTURE = "Fakture";
inline constexpr std::string_view LOG_DODAVANJE = "Dodavanje";
inline constexpr std::string_view LOG_IZMENA = "Izmena";

// Finished-goods record, price-list item and customer, as far as the
// documents read them (SIFRA_PROIZVODA, KOLICINA, JEDINICA, CENA as above).
inline constexpr std::string_view NAZIV = "naziv";
inline constexpr std::string_view SIFRA = "sifra";  // the code of older records
inline constexpr std::string_view ID = "id";
inline constexpr std::string_view TIP_PROIZVODA = "tip_proizvoda";

// Pallet record, as far as its label reads it (SIFRA_PROIZVODA, KOLICINA,
// DATUM, NAPOMENA and PROIZVOD as above).
inline constexpr std::string_view BROJ_PALETE = "broj_palete";
inline constexpr std::string_view SUBJEKT = "subjekt";

// The company record, as far as the printed company block reads it.
inline constexpr std::string_view FIRMA_NAZIV = "naziv";
inline constexpr std::string_view FIRMA_ADRESA = "adresa";
inline constexpr std::string_view FIRMA_GRAD = "grad";
inline constexpr std::string_view FIRMA_POSTANSKI_BROJ = "postanski_broj";
inline constexpr std::string_view FIRMA_DRZAVA = "drzava";
inline constexpr std::string_view FIRMA_TELEFON = "telefon";
inline constexpr std::string_view FIRMA_EMAIL = "email";
inline constexpr std::string_view FIRMA_PIB = "pib";
inline constexpr std::string_view FIRMA_MATICNI = "maticni";

// The renderer's document, its buyer, its items and the company map.
namespace pdf {
inline constexpr std::string_view INVOICE_NUMBER = "invoice_number";
inline constexpr std::string_view INVOICE_DATE = "invoice_date";
inline constexpr std::string_view TRANSACTION_DATE = "transaction_date";
inline constexpr std::string_view VALID_UNTIL = "valid_until";
inline constexpr std::string_view BUYER = "buyer";
inline constexpr std::string_view ITEMS = "items";
inline constexpr std::string_view NOTES = "notes";
inline constexpr std::string_view LEGAL_CLAUSES = "legal_clauses";
// Buyer.
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view ADDRESS = "address";
inline constexpr std::string_view CITY = "city";
inline constexpr std::string_view VAT = "vat";
inline constexpr std::string_view SWIFT = "swift";
// Item (NAME as above).
inline constexpr std::string_view DESCRIPTION = "description";
inline constexpr std::string_view QUANTITY = "quantity";
inline constexpr std::string_view PRICE = "price";
inline constexpr std::string_view DISCOUNT = "discount";
inline constexpr std::string_view TAX = "tax";
// Company (NAME, ADDRESS, CITY as above).
inline constexpr std::string_view ZIP_CODE = "zip_code";
inline constexpr std::string_view COUNTRY = "country";
inline constexpr std::string_view PHONE = "phone";
inline constexpr std::string_view EMAIL = "email";
inline constexpr std::string_view TAX_ID = "tax_id";
inline constexpr std::string_view REGISTRATION_NUMBER = "registration_number";
}  // namespace pdf

}  // namespace vlx::documents::fields
