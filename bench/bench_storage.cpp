// How close save_data, load_data and the activity-log append come to what
// SQLite and simdjson alone need for the same rows on this machine. Each of
// ours runs beside its floor in the same program, on the same file, and the
// ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>
#include <simdjson.h>
#include <sqlite3.h>

#include "system/activity_log.h"
#include "core/json.h"
#include "core/utils_storage.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;

constexpr const char* DB_PATH = "velmora.db";

// A price-list item as the price-list page keeps it, with Serbian text.
Json price_list(std::size_t n) {
    static const char* names[] = {"Kutija od petoslojnog kartona 600×400×400 mm, štampa u dve boje",
                                  "Transportna kutija sa ručkama, ojačani uglovi",
                                  "Talasasti karton B-talas, ploča 1200×800 mm",
                                  "Samolepljiva traka smeđa 48 mm × 66 m",
                                  "Kutija za picu 33 cm, bela, bez štampe"};
    Json items = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
        char code[16];
        char tid[40];
        std::snprintf(code, sizeof code, "%06zu", i % 1000000);
        std::snprintf(tid, sizeof tid, "CEN_20250314_093005_%08zx", i * 2654435761u % 0xffffffffu);
        items.push_back({{"sifra_proizvoda", code},
                         {"naziv", names[i % 5]},
                         {"jedinica", i % 4 ? "kom" : "m²"},
                         {"cena", 123.45 + static_cast<double>(i % 100)},
                         {"tip_proizvoda", i % 3 ? "gotov_proizvod" : "materijal"},
                         {"opis", "Čvrsta kutija za izvoz; pakovanje po 20 komada, paleta 40 paketa"},
                         {"dobavljac", "Kartonaža Šabac d.o.o."},
                         {"kolicina", static_cast<double>(i % 50)},
                         {"minimalna_kolicina", 10},
                         {"transaction_id", tid},
                         {"datum_kreiranja", "2025-03-14 09:30:05"},
                         {"aktivan", true}});
    }
    return items;
}

Json log_entries(std::size_t n) {
    Json log = Json::array();
    for (std::size_t i = 1; i <= n; ++i)
        log.push_back({{"id", i},
                       {"datum_vreme", "2025-03-14 09:30:05"},
                       {"tip_operacije", "Dodavanje"},
                       {"opis", "Nova otpremnica: OTP-" + std::to_string(i)},
                       {"detalji", {{"tab", "Otpremnice"}, {"kupac", "Kartonaža Šabac d.o.o."}, {"broj_stavki", 3}}},
                       {"korisnik", "Sistem"}});
    return log;
}

std::vector<std::string> texts_of(const Json& rows) {
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.push_back(vlx::core::to_stored_text(row));
    return texts;
}

// Raw SQLite: a connection opened for the one operation, as the store does.
struct Raw {
    sqlite3* db = nullptr;
    Raw() {
        if (sqlite3_open_v2(DB_PATH, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) throw std::runtime_error("open");
        sqlite3_busy_timeout(db, vlx::core::STORE_BUSY_TIMEOUT_MS);
    }
    ~Raw() { sqlite3_close(db); }
    void exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
};

void raw_save(const char* table, const std::vector<std::string>& texts) {
    Raw raw;
    raw.exec("BEGIN IMMEDIATE");
    raw.exec((std::string("DELETE FROM ") + table).c_str());
    sqlite3_stmt* insert = nullptr;
    const std::string sql = std::string("INSERT INTO ") + table + " (json) VALUES (?)";
    sqlite3_prepare_v2(raw.db, sql.c_str(), -1, &insert, nullptr);
    for (const auto& text : texts) {
        sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(raw.db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    raw.exec("COMMIT");
}

// Selects every row and parses it with simdjson, building nothing.
std::size_t raw_load(const char* table) {
    Raw raw;
    simdjson::dom::parser parser;
    sqlite3_stmt* select = nullptr;
    const std::string sql = std::string("SELECT json FROM ") + table + " ORDER BY id";
    sqlite3_prepare_v2(raw.db, sql.c_str(), -1, &select, nullptr);
    std::size_t elements = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
        auto doc = parser.parse(text, size);
        if (doc.error()) throw std::runtime_error("parse");
        elements += doc.value_unsafe().get_object().value_unsafe().size();
    }
    sqlite3_finalize(select);
    return elements;
}

// The same select, each row read by nlohmann's parser into our records.
std::size_t nlohmann_load(const char* table) {
    Raw raw;
    sqlite3_stmt* select = nullptr;
    const std::string sql = std::string("SELECT json FROM ") + table + " ORDER BY id";
    sqlite3_prepare_v2(raw.db, sql.c_str(), -1, &select, nullptr);
    Json rows = Json::array();
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
        rows.push_back(Json::parse(text, text + size));
    }
    sqlite3_finalize(select);
    return rows.size();
}

// Folds the write-ahead log back into the file before a benchmark starts, so
// no benchmark pays for the one before it.
void checkpoint() {
    Raw raw;
    raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_save_data(benchmark::State& state) {
    Json items = price_list(static_cast<std::size_t>(state.range(0)));
    checkpoint();
    for (auto _ : state)
        if (!vlx::core::save_data(items, "cenovnik")) state.SkipWithError("save failed");
}

void BM_save_floor(benchmark::State& state) {
    const auto texts = texts_of(price_list(static_cast<std::size_t>(state.range(0))));
    checkpoint();
    for (auto _ : state) raw_save("cenovnik", texts);
}

void BM_load_data(benchmark::State& state) {
    vlx::core::save_data(price_list(static_cast<std::size_t>(state.range(0))), "cenovnik");
    checkpoint();
    for (auto _ : state) {
        Json items = vlx::core::load_data("cenovnik");
        if (items.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(items);
    }
}

void BM_load_floor(benchmark::State& state) {
    vlx::core::save_data(price_list(static_cast<std::size_t>(state.range(0))), "cenovnik");
    checkpoint();
    for (auto _ : state) benchmark::DoNotOptimize(raw_load("cenovnik"));
}

void BM_load_nlohmann(benchmark::State& state) {
    vlx::core::save_data(price_list(static_cast<std::size_t>(state.range(0))), "cenovnik");
    checkpoint();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann_load("cenovnik"));
}

void BM_log_append(benchmark::State& state) {
    vlx::core::save_data(log_entries(vlx::system::MAX_LOG_ENTRIES), "logovi");
    checkpoint();
    for (auto _ : state)
        if (!vlx::system::add_log_to_system("Dodavanje", "Nova otpremnica: OTP-0001", Json{{"tab", "Otpremnice"}}))
            state.SkipWithError("append failed");
}

void BM_log_floor(benchmark::State& state) {
    vlx::core::save_data(log_entries(vlx::system::MAX_LOG_ENTRIES), "logovi");
    const auto texts = texts_of(log_entries(vlx::system::MAX_LOG_ENTRIES));
    checkpoint();
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw_load("logovi"));
        raw_save("logovi", texts);
    }
}

constexpr double MIN_TIME_S = 0.5;

// Ours and its floor side by side at each size, so that both meet the file
// (and the write-ahead log) in the same state.
void register_benchmarks() {
    using Fn = void (*)(benchmark::State&);
    auto add = [](const char* name, Fn fn, int n) {
        auto* b = benchmark::RegisterBenchmark(name, fn);
        if (n > 0) b->Arg(n);
        b->Unit(benchmark::kMillisecond)->MinTime(MIN_TIME_S);
    };
    for (const int n : {1000, 10000, 100000}) {
        add("BM_save_data", BM_save_data, n);
        add("BM_save_floor", BM_save_floor, n);
        add("BM_load_data", BM_load_data, n);
        add("BM_load_floor", BM_load_floor, n);
        if (n == 10000) add("BM_load_nlohmann", BM_load_nlohmann, n);
    }
    add("BM_log_append", BM_log_append, 0);
    add("BM_log_floor", BM_log_floor, 0);
}

// Keeps each run's time per iteration so the ratios can be printed at the end.
}  // namespace

int main(int argc, char** argv) {
    // Everything happens in a throw-away folder: config.ini and velmora.db
    // are made there as on a first start.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    vlx::core::storage();
    {
        sqlite3* db = nullptr;
        sqlite3_open(DB_PATH, &db);
        // A local file works in write-ahead logging, as the older layer's
        // first connection leaves it at every start.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names carry their arguments ("BM_load_data/1000"; "BM_log_append/" without any).
    std::printf("\nratio to floor (lower is better)\n");
    for (const char* n : {"1000", "10000", "100000"}) {
        reporter.print_ratio(std::string("BM_save_data/") + n, std::string("BM_save_floor/") + n);
        reporter.print_ratio(std::string("BM_load_data/") + n, std::string("BM_load_floor/") + n);
    }
    reporter.print_ratio("BM_load_nlohmann/10000", "BM_load_floor/10000");
    reporter.print_ratio("BM_log_append/", "BM_log_floor/");
    benchmark::Shutdown();
    return 0;
}
