// A working folder of a small box maker after a few weeks: two or three
// records in every business set, with the names and amounts a real office
// types, so every table of the window has rows and every edit window has
// something to show.
#pragma once

#include "core/data_sets.h"
#include "core/json.h"
#include "support/masterdata_builders.h"
#include "support/stock_builders.h"

namespace vlx::test {

// Records in different sets refer to each other by these texts, so the sets share one spelling.
// The log texts spell some of them out again and must be changed along with them.
inline constexpr const char* KARTON = "Karton troslojni B-talas 1200x800";
inline constexpr const char* LEPAK = "Lepak PVAc D3";
inline constexpr const char* KUTIJA = "Kutija transportna 600x400x400";
inline constexpr const char* PEKARA = "Pekara Zlatni Klas doo Kragujevac";
inline constexpr const char* MLEKARA = "Mlekara Sloboda ad Subotica";
inline constexpr const char* RACUN = "160-0000000123456-78";

// The codes given here are the ones the other sets use: 100001 and 100002 for the materials in
// stock, 200001 for the box that is made, delivered and invoiced.
inline Json working_price_list() {
    const auto item = [](const char* sifra, const char* naziv, double cena, const char* jedinica, const char* tip,
                         const char* id) {
        return Json{{"sifra_proizvoda", sifra}, {"naziv", naziv},        {"cena", cena},
                    {"jedinica", jedinica},     {"tip_proizvoda", tip},  {"datum_dodavanja", "2025-03-03"},
                    {"transaction_id", id}};
    };
    return Json::array({item("100001", KARTON, 45.5, "kom", "Material", "CEN_20250303_090000_0a1b2c3d"),
                        item("100002", LEPAK, 380.0, "kg", "Material", "CEN_20250303_090100_1b2c3d4e"),
                        item("200001", KUTIJA, 120.0, "kom", "Finished goods", "CEN_20250303_090200_2c3d4e5f")});
}

// No booked quantity is given, so make_entry adds up the lots: 400 + 250 = 650 for the board and
// 60 for the glue. The board has two lots at different prices, so a draw above 400 cannot be met
// from the first lot alone. The entry price of 45.5 is that of the price list and is not computed
// from the lots.
inline Json working_stock() {
    return make_stock({EntrySpec("100001", {LotSpec(400, 44.0, "2025-03-04"), LotSpec(250, 46.5, "2025-03-18")},
                                 std::nullopt, 45.5, KARTON),
                       EntrySpec("100002", {LotSpec(60, 380.0, "2025-03-05")}, std::nullopt, 380.0, LEPAK)});
}

// Two batches of the same product, told apart by their transaction_id. Each holds one lot that
// repeats the id, date and quantity of its record, with the full quantity remaining, so record and
// lot agree. The batches of 150 and 80 match the quantities of the two work orders.
inline Json working_finished_goods() {
    const auto made = [](const char* id, double kolicina, const char* datum) {
        return Json{{"transaction_id", id},
                    {"sifra_proizvoda", "200001"},
                    {"naziv", KUTIJA},
                    {"kolicina", kolicina},
                    {"cena", 112.4},
                    {"jedinica", "kom"},
                    {"datum_kreiranja", datum},
                    {"materijali", Json::array({Json{{"materijal", KARTON}, {"kolicina", 2}},
                                                Json{{"materijal", LEPAK}, {"kolicina", 0.05}}})},
                    {"serije", Json::array({Json{{"id", id},
                                                 {"datum", datum},
                                                 {"kolicina", kolicina},
                                                 {"cena_po_jedinici", 112.4},
                                                 {"preostala_kolicina", kolicina}}})}};
    };
    return Json::array({made("PROD_20250320_100000_3d4e5f60", 150, "2025-03-20"),
                        made("PROD_20250327_100000_4e5f6071", 80, "2025-03-27")});
}

// Two versions of the recipe for one and the same product, which differ only in id, version and
// the amount of board. Code that looks a recipe up by product or code alone therefore finds two.
inline Json working_boms() {
    const auto bom = [](const char* id, const char* version, double karton) {
        return Json{{"id", id},
                    {"product", KUTIJA},
                    {"sifra", "200001"},
                    {"version", version},
                    {"qty", 1},
                    {"materials", Json::array({Json{{"material", KARTON}, {"qty", karton}},
                                               Json{{"material", LEPAK}, {"qty", 0.05}}})}};
    };
    // The amounts are for a qty of 1. For 150 boxes version 1.0 needs 300 sheets and version 2.0
    // needs 270, so using the wrong version shows in the numbers.
    return Json::array({bom("BOM_20250306_1", "1.0", 2), bom("BOM_20250315_2", "2.0", 1.8)});
}

// Both orders name the first recipe by bom_id and version, and these must match a record of
// working_boms. They are planned and not started, which is why the started and completed dates are
// empty.
inline Json working_orders() {
    const auto order = [](const char* number, int qty, const char* status) {
        // The id is the number with a prefix, so WO-000001 gets the id WO_WO-000001. A lookup that
        // mixes up the two fields finds nothing.
        return Json{{"id", std::string("WO_") + number}, {"wo_number", number},     {"product", KUTIJA},
                    {"sifra_proizvoda", "200001"},        {"bom_id", "BOM_20250306_1"}, {"version", "1.0"},
                    {"production_qty", qty},              {"start_date", "2025-03-19"}, {"due_date", "2025-03-26"},
                    {"priority", "Normal"},               {"status", status},           {"notes", "Za Pekaru"},
                    {"started_date", ""},                 {"completed_date", ""}};
    };
    return Json::array({order("WO-000001", 150, "Planned"), order("WO-000002", 80, "Planned")});
}

// The one line used by both delivery notes and invoices. Its price is the box's price in the price
// list, and the callers multiply by the same 120.0 for their totals, so a new price has to be
// changed there too.
inline Json document_line(double kolicina) {
    return Json{{"proizvod", KUTIJA}, {"sifra_proizvoda", "200001"}, {"kolicina", kolicina}, {"jedinica", "kom"},
                {"cena", 120.0}};
}

// The total is worked out from the single line: 40 boxes at 120.0 give 4800 and 25 give 3000. The
// first total is also the base amount of the income record in working_finances.
inline Json working_notes() {
    const auto note = [](const char* broj, const char* kupac, double kolicina) {
        return Json{{"broj", broj},
                    {"kupac", kupac},
                    {"datum", "2025-03-28"},
                    {"status", "Kreirano"},
                    {"stavke", Json::array({document_line(kolicina)})},
                    {"ukupna_vrednost", kolicina * 120.0},
                    {"datum_kreiranja", "2025-03-28 11:20:00"}};
    };
    return Json::array({note("OTP-0001", PEKARA, 40), note("OTP-0002", MLEKARA, 25)});
}

// The same buyers and quantities as the delivery notes, so the totals are again 4800 and 3000. A
// second line in an invoice would need the total to be computed differently.
inline Json working_invoices() {
    const auto invoice = [](const char* broj, const char* kupac, double kolicina) {
        return Json{{"broj", broj},
                    {"kupac", kupac},
                    {"datum", "2025-03-29"},
                    {"status", "Neplaćeno"},
                    {"stavke", Json::array({document_line(kolicina)})},
                    {"ukupna_vrednost", kolicina * 120.0}};
    };
    return Json::array({invoice("PRO-0001", PEKARA, 40), invoice("PRO-0002", MLEKARA, 25)});
}

// One pallet for each delivery note, with the same buyer and quantity. The transaction_id and the
// visible pallet number are written differently, PAL_1 and PAL-0001, so one cannot stand in for
// the other.
inline Json working_pallets() {
    const auto pallet = [](const char* id, const char* broj, const char* subjekt, double kolicina) {
        return Json{{"transaction_id", id},     {"broj_palete", broj},       {"subjekt", subjekt},
                    {"proizvod", KUTIJA},       {"sifra_proizvoda", "200001"}, {"kolicina", kolicina},
                    {"datum", "2025-03-28"},    {"napomena", "Lomljivo, ne slagati više od dve"},
                    {"datum_kreiranja", "2025-03-28 11:30:00"}};
    };
    return Json::array({pallet("PAL_1", "PAL-0001", PEKARA, 40), pallet("PAL_2", "PAL-0002", MLEKARA, 25)});
}

// One opening payment carries the whole balance: stanje, iznos and stanje_nakon all come from the
// same argument. The balance therefore equals the sum of the transactions, and any transaction
// added here must keep it so.
inline Json working_accounts() {
    const auto account = [](const char* broj, const char* banka, double stanje) {
        return Json{{"broj", broj},
                    {"banka", banka},
                    {"naziv", "Tekući račun"},
                    {"stanje", stanje},
                    {"valuta", "RSD"},
                    {"allow_negative_balance", false},
                    {"transakcije", Json::array({Json{{"datum", "2025-03-01 08:00:00"},
                                                      {"opis", "Početno stanje"},
                                                      {"iznos", stanje},
                                                      {"tip", "Uplata"},
                                                      {"stanje_nakon", stanje}}})}};
    };
    return Json::array({account(RACUN, "Banka Intesa", 250000.0), account("265-0000000654321-11", "Raiffeisen banka", 40000.0)});
}

// One income and one expense, which have different fields: the income names a kupac, the expense a
// dobavljac and a kategorija. Tax is 20 percent of the base, 960 on 4800 and 2325 on 11625, and
// the total is their sum. The expense base is the second board lot of working_stock, 250 at 46.5.
// Neither record is settled or names a bank account, in line with accounts that hold only their
// opening payment.
inline Json working_finances() {
    return Json::array({Json{{"id", "PRI_20250328_120000_5f607182"},
                             {"tip", "PRIHOD"},
                             {"opis", "Prodaja kutija po otpremnici OTP-0001"},
                             {"sifra_proizvoda", "200001"},
                             {"tip_proizvoda", "Finished goods"},
                             {"kupac", PEKARA},
                             {"datum", "2025-03-28"},
                             {"osnovica", 4800.0},
                             {"pdv_procenat", 20},
                             {"pdv_iznos", 960.0},
                             {"ukupan_iznos", 5760.0},
                             {"bankovni_racun", ""},
                             {"valuta", "EUR"},
                             {"status", "Not Collected"}},
                        Json{{"id", "RAS_20250318_090000_60718293"},
                             {"tip", "RASHOD"},
                             {"opis", "Nabavka kartona za mart"},
                             {"sifra_proizvoda", "100001"},
                             {"tip_proizvoda", "Material"},
                             {"dobavljac", "Kartonaža Jovanović doo"},
                             {"datum", "2025-03-18"},
                             {"osnovica", 11625.0},
                             {"pdv_procenat", 20},
                             {"pdv_iznos", 2325.0},
                             {"ukupan_iznos", 13950.0},
                             {"bankovni_racun", ""},
                             {"valuta", "RSD"},
                             {"kategorija", "Materijal"},
                             {"status", "Not Paid"}}});
}

// Each record has a different tip_operacije, so a table or filter that treats kinds differently
// meets each of these once. All share one time, which leaves the id as the only field that gives
// their order.
inline Json working_log() {
    const auto entry = [](int id, const char* tip, const char* opis, const char* sifra = nullptr) {
        Json detalji{{"tab", sifra ? "Zalihe" : "Otpremnice"}};
        // Without a code the key is absent rather than null, so readers of detalji meet both
        // shapes. The code also decides the tab: entry 2 gets "Zalihe", entry 1 "Otpremnice".
        if (sifra) detalji["sifra_proizvoda"] = sifra;
        return Json{{"id", id},
                    {"datum_vreme", "2025-03-28 11:20:00"},
                    {"tip_operacije", tip},
                    {"opis", opis},
                    {"korisnik", "Sistem"},
                    {"detalji", detalji}};
    };
    return Json::array({entry(1, "Dodavanje", "Dodat kupac: Pekara Zlatni Klas doo Kragujevac"),
                        entry(2, "Ulaz zalihe", "Ulaz zalihe: Karton troslojni B-talas 1200x800", "100001"),
                        entry(3, "Izmena", "Izmenjen radni nalog WO-000001"),
                        entry(4, "Brisanje", "Obrisana otpremnica OTP-0003"),
                        entry(5, "Additional Production Cost", "Dodatni trošak proizvodnje"),
                        entry(6, "Promena Statusa", "Prihod naplaćen"),
                        entry(7, "Potrošnja BOM", "Utrošak materijala za WO-000001"),
                        entry(8, "Izlaz zalihe", "Izlaz zalihe: Lepak PVAc D3", "100002"),
                        entry(9, "Korekcija zalihe", "Korekcija: Karton troslojni B-talas 1200x800", "100001"),
                        entry(10, "Kreiranje otpremnice", "Otpremnica OTP-0001"),
                        entry(11, "Kreiranje profakture", "Profaktura PRO-0001"),
                        entry(12, "Bankovna transakcija", "Uplata na račun 160-0000000123456-78"),
                        entry(13, "Izvoz u Excel", "Izvezen cenovnik"),
                        entry(14, "Backup podataka", "Lokalni backup")});
}

// Stores every set above in the working folder's store.
inline void seed_working_folder() {
    using core::DataSetId;
    // Call this once the test's working folder is the current one, because the data files are
    // resolved against it.
    store_set(DataSetId::cenovnik, working_price_list());
    // The documents name their buyers by text and not by customer code, so these names have to
    // equal those in the notes, invoices and pallets.
    store_set(DataSetId::kupci, Json::array({make_customer("000001", PEKARA), make_customer("000002", MLEKARA)}));
    store_set(DataSetId::zalihe, working_stock());
    store_set(DataSetId::gotovi_proizvodi, working_finished_goods());
    store_set(DataSetId::bom, working_boms());
    store_set(DataSetId::work_orders, working_orders());
    store_set(DataSetId::otpremnice, working_notes());
    store_set(DataSetId::fakture, working_invoices());
    store_set(DataSetId::palete, working_pallets());
    store_set(DataSetId::bankovni_racuni, working_accounts());
    store_set(DataSetId::finansije, working_finances());
    store_set(DataSetId::logovi, working_log());
}

}  // namespace vlx::test
