// Field names and fixed values of bank accounts and finance records, so a
// typo does not compile.
#pragma once

#include <string_view>

namespace vlx::finance::polja {

// Bank account.
inline constexpr std::string_view broj = "broj";
inline constexpr std::string_view banka = "banka";
inline constexpr std::string_view naziv = "naziv";
inline constexpr std::string_view stanje = "stanje";
inline constexpr std::string_view valuta = "valuta";
inline constexpr std::string_view allow_negative_balance = "allow_negative_balance";
inline constexpr std::string_view transakcije = "transakcije";

// Account transaction.
inline constexpr std::string_view datum = "datum";
inline constexpr std::string_view opis = "opis";
inline constexpr std::string_view iznos = "iznos";
inline constexpr std::string_view tip = "tip";
inline constexpr std::string_view stanje_nakon = "stanje_nakon";

// Finance record.
inline constexpr std::string_view id = "id";
inline constexpr std::string_view sifra_proizvoda = "sifra_proizvoda";
inline constexpr std::string_view kupac = "kupac";
inline constexpr std::string_view dobavljac = "dobavljac";
inline constexpr std::string_view osnovica = "osnovica";
inline constexpr std::string_view pdv_procenat = "pdv_procenat";
inline constexpr std::string_view pdv_iznos = "pdv_iznos";
inline constexpr std::string_view ukupan_iznos = "ukupan_iznos";
inline constexpr std::string_view bankovni_racun = "bankovni_racun";
inline constexpr std::string_view kategorija = "kategorija";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view tip_proizvoda = "tip_proizvoda";
inline constexpr std::string_view valuta_placanja = "valuta_placanja";
inline constexpr std::string_view datum_kreiranja = "datum_kreiranja";
inline constexpr std::string_view stavke = "stavke";
inline constexpr std::string_view kolicina = "kolicina";
inline constexpr std::string_view cena_po_jedinici = "cena_po_jedinici";

}  // namespace vlx::finance::polja

namespace vlx::finance {

inline constexpr std::string_view PRIHOD = "PRIHOD";
inline constexpr std::string_view RASHOD = "RASHOD";

// Stored statuses, the same in every language.
inline constexpr std::string_view COLLECTED = "Collected";
inline constexpr std::string_view NOT_COLLECTED = "Not Collected";
inline constexpr std::string_view PAID = "Paid";
inline constexpr std::string_view NOT_PAID = "Not Paid";

// Kinds of account transactions.
inline constexpr std::string_view OTKAZAN_PRIHOD = "Otkazan prihod";
inline constexpr std::string_view OTKAZAN_RASHOD = "Otkazan rashod";
inline constexpr std::string_view BRISANJE_PRIHODA = "BRISANJE_PRIHODA";
inline constexpr std::string_view BRISANJE_RASHODA = "BRISANJE_RASHODA";

// The account that can never be deleted once it is opened.
inline constexpr std::string_view STANDARDNI_DINARSKI_RACUN = "95000001";

// Page name in the activity log.
inline constexpr std::string_view TAB_BANKOVNI_RACUN = "Bankovni Račun";
inline constexpr std::string_view TAB_FINANSIJE = "Finansije";

}  // namespace vlx::finance
