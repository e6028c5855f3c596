// Writes, through the store, a folder as a small factory has it after a few
// years, into the working folder (or the folder given): 20 000 price items,
// 5 000 stock entries with five lots each, 20 000 delivery notes, 50 000
// finance records, 100 000 journal lines, 5 000 log entries and a
// 500-account chart. bench/startup_timing.py starts the program on it.
#include <cstdio>
#include <iostream>
#include <string>

#include <QDir>

#include "core/data_sets.h"
#include "core/utils_storage.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;

std::string code(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", n);
    return text;
}

Json price_list() {
    Json items = Json::array();
    for (int i = 0; i < 20000; ++i)
        items.push_back({{"sifra_proizvoda", code(100000 + i)},
                         {"naziv", "Kutija štampana " + std::to_string(i) + " – 3 sloja"},
                         {"jedinica", "kom"},
                         {"cena", 12.5 + i % 100},
                         {"tip_proizvoda", i % 4 ? "Finished goods" : "Material"},
                         {"transaction_id", "CEN_20250101_120000_" + std::to_string(10000000 + i)}});
    return items;
}

Json stock() {
    Json map = Json::object();
    for (int i = 0; i < 5000; ++i) {
        const std::string c = code(100000 + 4 * i);
        Json lots = Json::array(), history = Json::array();
        for (int l = 0; l < 5; ++l) {
            const std::string id = "MAT_2025031" + std::to_string(l) + "_120000_" + c + std::to_string(l);
            lots.push_back({{"id", id}, {"datum", "2025-03-1" + std::to_string(l)}, {"kolicina", 100.0},
                            {"preostala_kolicina", 60.0}, {"cena_po_jedinici", 12.75}});
            history.push_back({{"datum", "2025-03-1" + std::to_string(l) + " 12:00:00"}, {"tip", "Ulaz"},
                               {"kolicina", 100.0}, {"cena", 12.75}, {"serija_id", id}});
        }
        map[c] = {{"kolicina", 300.0}, {"jedinica", "m²"}, {"cena", 12.75}, {"sifra_proizvoda", c},
                  {"naziv_materijala", "Talasasti karton " + std::to_string(i)}, {"serije", std::move(lots)},
                  {"istorija", std::move(history)}};
    }
    return map;
}

Json notes() {
    Json list = Json::array();
    for (int i = 0; i < 20000; ++i)
        list.push_back({{"broj", "OTP-" + std::to_string(10000 + i)},
                        {"kupac", "Kupac " + std::to_string(i % 300)},
                        {"datum", "2025-03-14"},
                        {"status", "Kreirano"},
                        {"ukupno", 2410.0},
                        {"stavke", Json::array({{{"naziv", "Kutija štampana " + std::to_string(i % 20000)},
                                                 {"sifra_proizvoda", code(100001 + i % 19999)},
                                                 {"kolicina", 20.0},
                                                 {"jedinica", "kom"},
                                                 {"cena", 120.5}}})}});
    return list;
}

constexpr int BANK_ACCOUNTS = 20;

std::string account_number(int i) { return "160-" + std::to_string(100000 + i) + "-55"; }

Json bank_accounts() {
    Json list = Json::array();
    for (int i = 0; i < BANK_ACCOUNTS; ++i)
        list.push_back({{"broj", account_number(i)}, {"banka", "Banka " + std::to_string(i)}, {"naziv", "Tekući"},
                        {"stanje", 1.0e6}, {"valuta", "RSD"}, {"allow_negative_balance", false},
                        {"transakcije", Json::array()}});
    return list;
}

Json finance_records() {
    Json list = Json::array();
    for (int i = 0; i < 50000; ++i) {
        const bool prihod = i % 2 == 0;
        Json r{{"id", (prihod ? "PRI_20250314_093005_" : "RAS_20250314_093005_") + std::to_string(10000000 + i)},
               {"tip", prihod ? "PRIHOD" : "RASHOD"},
               {"opis", "Kutije petoslojne " + std::to_string(i)},
               {"sifra_proizvoda", code(100000 + i % 20000)}};
        r[prihod ? "kupac" : "dobavljac"] = "Kupac " + std::to_string(i % 300);
        r["datum"] = "2025-03-14";
        r["osnovica"] = 1000.0;
        r["pdv_procenat"] = 20.0;
        r["pdv_iznos"] = 200.0;
        r["ukupan_iznos"] = 1200.0;
        r["bankovni_racun"] = "Banka " + std::to_string(i % BANK_ACCOUNTS) + " - " + account_number(i % BANK_ACCOUNTS);
        if (!prihod) r["kategorija"] = "Materijal";
        r["valuta"] = "RSD";
        r["status"] = prihod ? (i % 4 == 0 ? "Collected" : "Not Collected") : (i % 4 == 1 ? "Paid" : "Not Paid");
        list.push_back(std::move(r));
    }
    return list;
}

Json chart() {
    const char* classes[5] = {"ASSETS", "LIABILITIES", "EQUITY", "REVENUE", "EXPENSES"};
    Json map = Json::object();
    for (int i = 0; i < 500; ++i) {
        const std::string broj = std::to_string(1000 + i);
        map[broj] = {{"broj", broj},        {"naziv", "Konto " + broj}, {"klasa", classes[i % 5]},
                     {"tip_izvestaja", ""}, {"podklasa", "Osnovna"},    {"standard", "RS"},
                     {"status", "Active"},  {"datum_kreiranja", "2025-01-01 12:00:00"}};
    }
    return map;
}

Json journal() {
    Json map = Json::object();
    for (int i = 0; i < 100000; ++i) {
        const std::string id = "KNJ_" + std::to_string(10000000 + i);
        const bool debit = i % 2 == 0;
        const int year = 2023 + i % 3;
        map[id] = {{"transaction_id", id},
                   {"datum", std::to_string(year) + "-03-14"},
                   {"broj_dokumenta", "DOK-" + std::to_string(i / 2)},
                   {"opis", "Knjiženje"},
                   {"konto", std::to_string(1000 + (i * 7) % 500)},
                   {"duguje", debit ? 125.5 : 0.0},
                   {"potrazuje", debit ? 0.0 : 125.5},
                   {"valuta", "RSD"},
                   {"period", std::to_string(year)}};
    }
    return map;
}

Json log_entries() {
    Json log = Json::array();
    for (int i = 0; i < 5000; ++i)
        log.push_back({{"id", i + 1}, {"datum_vreme", "2025-01-01 12:00:00"}, {"tip_operacije", "Dodavanje"},
                       {"opis", "Dodat proizvod: Kutija " + std::to_string(i)},
                       {"detalji", {{"tab", "Cenovnik"}, {"sifra_proizvoda", code(100000 + i)}}},
                       {"korisnik", "Sistem"}});
    return log;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "cannot enter " << argv[1] << "\n";
        return 1;
    }
    vlx::core::storage();
    const struct {
        DataSetId id;
        Json (*make)();
    } sets[] = {{DataSetId::cenovnik, price_list},
                {DataSetId::zalihe, stock},
                {DataSetId::otpremnice, notes},
                {DataSetId::bankovni_racuni, bank_accounts},
                {DataSetId::finansije, finance_records},
                {DataSetId::accounting_kontni_okvir, chart},
                {DataSetId::accounting_knjizenja, journal},
                {DataSetId::logovi, log_entries}};
    for (const auto& set : sets) {
        Json value = set.make();
        if (!vlx::core::save_set(set.id, value)) {
            std::cerr << "could not store " << vlx::core::table_name(set.id) << "\n";
            return 1;
        }
    }
    return 0;
}
