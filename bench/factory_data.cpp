/*
 * Builds the benchmark data as JSON values in memory and saves them through the store. Each record
 * is computed from its index alone, so the same sizes give the same data on each run. Records
 * refer to one another by formula and not by lookup: price_code, account_label and the "Kupac n"
 * and "Kutija štampana n" names are spelled alike wherever they occur, so a change to one spelling
 * must be made in all makers and in the clicks that type them. write_factory_folder picks sizes
 * that keep those references in range, builds all the sets, then saves them one by one.
 */
#include "factory_data.h"

#include <cstdio>
#include <utility>

#include "core/data_sets.h"
#include "core/utils_storage.h"

namespace vlx::bench {

using core::DataSetId;

// The width is a minimum: code(42) gives "000042", while a number of seven digits keeps all seven.
// The buffer has room for any int.
std::string code(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

// price_code(28) gives "100028".
std::string price_code(int i) { return code(100000 + i); }

std::string account_number(int i) { return "160-" + std::to_string(100000 + i) + "-55"; }

// account_label(7) gives "Banka 7 - 160-100007-55". Finance records store this whole text, not the
// number alone.
std::string account_label(int i) { return "Banka " + std::to_string(i) + " - " + account_number(i); }

// Appends straight to the vector beneath the ordered map. A repeated key would leave two entries,
// so callers must pass new ones. Anything in `map` that is not an object is replaced by an empty
// object first.
void put(Json& map, std::string key, Json value) {
    if (!map.is_object()) map = Json::object();
    auto& entries = map.get_ref<Json::object_t&>();
    static_cast<Json::object_t::Container&>(entries).emplace_back(std::move(key), std::move(value));
}

// Prices run from 12.5 to 111.5 and repeat every hundred items. Items whose index divides by four
// are materials, the same ones stock() makes entries for.
Json price_list(int items) {
    Json list = Json::array();
    for (int i = 0; i < items; ++i)
        list.push_back({{"sifra_proizvoda", price_code(i)},
                        {"naziv", "Kutija štampana " + std::to_string(i) + " – 3 sloja"},
                        {"jedinica", "kom"},
                        {"cena", 12.5 + i % 100},
                        {"tip_proizvoda", i % 4 ? "Finished goods" : "Material"},
                        {"transaction_id", "CEN_20250101_120000_" + std::to_string(10000000 + i)}});
    return list;
}

// Entry i belongs to price item 4 * i, so entry 7 has code 100028. The price list must reach that
// far: 5 000 entries end at item 19 996, within its 20 000.
Json stock(int entries, int lots) {
    Json map = Json::object();
    for (int i = 0; i < entries; ++i) {
        const std::string c = price_code(4 * i);
        Json serije = Json::array(), history = Json::array();
        for (int l = 0; l < lots; ++l) {
            // The date repeats after ten lots, so the lot number at the end keeps ids apart. Lot 3
            // of entry 7 is MAT_20250313_120000_1000283, and its receipt in the history carries
            // the same id.
            const std::string id = "MAT_2025031" + std::to_string(l % 10) + "_120000_" + c + std::to_string(l);
            serije.push_back({{"id", id}, {"datum", "2025-03-1" + std::to_string(l % 10)}, {"kolicina", 100.0},
                              {"preostala_kolicina", 60.0}, {"cena_po_jedinici", 12.75}});
            history.push_back({{"datum", "2025-03-1" + std::to_string(l % 10) + " 12:00:00"}, {"tip", "Ulaz"},
                               {"kolicina", 100.0}, {"cena", 12.75}, {"serija_id", id}});
        }
        // The entry's quantity equals what its lots have left: five lots of 60 make 300. Changing
        // one figure means changing the other.
        put(map, c,
            {{"kolicina", 60.0 * lots}, {"jedinica", "m²"}, {"cena", 12.75}, {"sifra_proizvoda", c},
             {"naziv_materijala", "Kutija štampana " + std::to_string(4 * i) + " – 3 sloja"},
             {"serije", std::move(serije)}, {"istorija", std::move(history)}});
    }
    return map;
}

// Counts from 1, so the first code is 100001. The single lot still holds the full 1 000, in step
// with the item's quantity.
Json finished_goods(int items) {
    Json list = Json::array();
    for (int i = 1; i <= items; ++i) {
        const std::string c = price_code(i);
        list.push_back({{"sifra_proizvoda", c},
                        {"naziv", "Kutija štampana " + std::to_string(i) + " – 3 sloja"},
                        {"kolicina", 1000.0},
                        {"jedinica", "kom"},
                        {"cena", 120.5},
                        {"serije", Json::array({{{"id", "PROD_20250101_120000_" + c},
                                                 {"datum", "2025-01-01"},
                                                 {"kolicina", 1000.0},
                                                 {"cena_po_jedinici", 60.0},
                                                 {"preostala_kolicina", 1000.0}}})}});
    }
    return list;
}

// Names count from 0 but codes from 1: "Kupac 0" has the code 000001.
Json customers(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"sifra_kupca", code(i + 1)}, {"naziv", "Kupac " + std::to_string(i)},
                        {"adresa", "Glavna " + std::to_string(i + 1)}, {"telefon", "011 123"},
                        {"email", "kupac@example.com"}, {"pib", std::to_string(100000000 + i)},
                        {"maticni_broj", std::to_string(20000000 + i)}, {"datum_dodavanja", "2025-01-10"}});
    return list;
}

Json notes(int count, int customers, int goods) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // Wraps within 1 to `goods`, matching the numbering of finished_goods: with 2 000 goods,
        // note 2 000 is back at product 1. `goods` and `customers` must be above zero, as both are
        // divisors. Each total is 20 × 120.5 = 2410.
        const int good = 1 + i % goods;
        list.push_back({{"broj", "OTP-" + std::to_string(10000 + i)},
                        {"kupac", "Kupac " + std::to_string(i % customers)},
                        {"datum", "2025-03-14"},
                        {"status", "Kreirano"},
                        {"ukupno", 2410.0},
                        {"stavke", Json::array({{{"naziv", "Kutija štampana " + std::to_string(good) + " – 3 sloja"},
                                                 {"sifra_proizvoda", price_code(good)},
                                                 {"kolicina", 20.0},
                                                 {"jedinica", "kom"},
                                                 {"cena", 120.5}}})}});
    }
    return list;
}

Json bank_accounts(int count, int transactions) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        // Made an array up front, so an account without transactions stores an empty list and not
        // null.
        Json t = Json::array();
        for (int k = 0; k < transactions; ++k)
            t.push_back({{"datum", "2025-03-14 09:30:05"}, {"opis", "PRIHOD: Kutije"}, {"iznos", 1200.0},
                         {"tip", "PRIHOD"}, {"stanje_nakon", 1200.0 * (k + 1)}});
        list.push_back({{"broj", account_number(i)}, {"banka", "Banka " + std::to_string(i)}, {"naziv", "Tekući"},
                        {"stanje", 1.0e6}, {"valuta", "RSD"}, {"allow_negative_balance", false},
                        {"transakcije", std::move(t)}});
    }
    return list;
}

// Even records are income, odd ones expenses. Record 7 is an expense on account 7, not paid.
// `accounts` and `customers` must be above zero.
Json finance_records(int count, int accounts, int customers) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool prihod = i % 2 == 0;
        Json r{{"id", (prihod ? "PRI_20250314_093005_" : "RAS_20250314_093005_") + std::to_string(10000000 + i)},
               {"tip", prihod ? "PRIHOD" : "RASHOD"},
               {"opis", "Kutije petoslojne " + std::to_string(i)},
               {"sifra_proizvoda", price_code(i % 20000)}};
        // The party's key depends on the kind of record, though both kinds draw on the customer
        // names.
        r[prihod ? "kupac" : "dobavljac"] = "Kupac " + std::to_string(i % customers);
        r["datum"] = "2025-03-14";
        r["osnovica"] = 1000.0;
        r["pdv_procenat"] = 20.0;
        r["pdv_iznos"] = 200.0;
        r["ukupan_iznos"] = 1200.0;
        r["bankovni_racun"] = account_label(i % accounts);
        if (!prihod) r["kategorija"] = "Materijal";
        r["valuta"] = "RSD";
        // The status goes round in fours: Collected, Paid, Not Collected, Not Paid. Half of each
        // kind is thus settled.
        r["status"] = prihod ? (i % 4 == 0 ? "Collected" : "Not Collected") : (i % 4 == 1 ? "Paid" : "Not Paid");
        list.push_back(std::move(r));
    }
    return list;
}

Json chart(int accounts) {
    const char* classes[5] = {"ASSETS", "LIABILITIES", "EQUITY", "REVENUE", "EXPENSES"};
    Json map = Json::object();
    for (int i = 0; i < accounts; ++i) {
        // Numbers start at 1000, the base journal() also uses for its accounts.
        const std::string broj = std::to_string(1000 + i);
        put(map, broj,
            {{"broj", broj},        {"naziv", "Konto " + broj + " – analitika"}, {"klasa", classes[i % 5]},
             {"tip_izvestaja", ""}, {"podklasa", "Osnovna"},                     {"standard", "RS"},
             {"status", "Active"},  {"datum_kreiranja", "2025-01-01 12:00:00"}});
    }
    return map;
}

Json journal(int lines, int first_year, int years, int accounts) {
    Json map = Json::object();
    for (int i = 0; i < lines; ++i) {
        const std::string id = "KNJ_" + std::to_string(10000000 + i);
        const bool debit = i % 2 == 0;
        const int year = first_year + i % years;
        char datum[16];
        // The day stops at 28, so the date is valid in every month, February included.
        std::snprintf(datum, sizeof datum, "%d-%02d-%02d", year, i % 12 + 1, i % 28 + 1);
        put(map, id,
            {{"transaction_id", id},
             {"datum", datum},
             {"broj_dokumenta", "DOK-" + std::to_string(i / 2)},
             {"opis", "Knjiženje"},
             {"konto", std::to_string(1000 + (i * 7) % accounts)},
             {"duguje", debit ? 125.5 : 0.0},
             {"potrazuje", debit ? 0.0 : 125.5},
             {"valuta", "RSD"},
             {"period", std::to_string(year)}});
    }
    return map;
}

Json log_entries(int count) {
    Json log = Json::array();
    for (int i = 0; i < count; ++i)
        log.push_back({{"id", i + 1}, {"datum_vreme", "2025-01-01 12:00:00"}, {"tip_operacije", "Dodavanje"},
                       {"opis", "Dodat proizvod: Kutija " + std::to_string(i)},
                       {"detalji", {{"tab", "Cenovnik"}, {"sifra_proizvoda", price_code(i)}}},
                       {"korisnik", "Sistem"}});
    return log;
}

bool write_factory_folder() {
    core::storage();
    // Passed both to the makers of these sets and to the makers that refer to them, so no note or
    // record names a customer, product or account that does not exist.
    constexpr int ACCOUNTS = 20, CUSTOMERS = 300, GOODS = 2000;
    const std::pair<DataSetId, Json> sets[] = {
            {DataSetId::cenovnik, price_list(20000)},
            {DataSetId::zalihe, stock(5000, 5)},
            {DataSetId::gotovi_proizvodi, finished_goods(GOODS)},
            {DataSetId::kupci, customers(CUSTOMERS)},
            {DataSetId::otpremnice, notes(20000, CUSTOMERS, GOODS)},
            {DataSetId::bankovni_racuni, bank_accounts(ACCOUNTS, 0)},
            {DataSetId::finansije, finance_records(50000, ACCOUNTS, CUSTOMERS)},
            {DataSetId::accounting_kontni_okvir, chart(500)},
            {DataSetId::accounting_knjizenja, journal(100000, 2023, 3, 500)},
            {DataSetId::logovi, log_entries(5000)},
    };
    for (const auto& [id, value] : sets) {
        // The sets are const, so the save gets a copy it may alter.
        Json copy = value;
        // Stops at the first set that fails; the loop does not undo those saved before it.
        if (!core::save_set(id, copy)) {
            std::fprintf(stderr, "could not store %s\n", std::string(core::table_name(id)).c_str());
            return false;
        }
    }
    return true;
}

}  // namespace vlx::bench
