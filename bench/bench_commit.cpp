// What one commit per operation costs: a commit of one set beside the plain
// whole-set save of the same set, and a delivery note's commit of three sets
// (finished goods, stock, notes) with its log entry beside the three saves
// and the log append it replaces. Same program, same file, same data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "ratio_reporter.h"
#include "system/activity_log.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;

constexpr std::size_t ITEMS = 2000;

Json finished_goods() {
    Json list = Json::array();
    for (std::size_t i = 0; i < ITEMS; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06zu", i);
        list.push_back({{"sifra_proizvoda", code},
                        {"naziv", "Kutija od petoslojnog kartona 600×400×400 mm"},
                        {"kolicina", 40.0},
                        {"jedinica", "kom"},
                        {"cena", 120.5},
                        {"serije", Json::array({{{"id", "GP_" + std::string(code)}, {"kolicina", 40.0},
                                                 {"preostala_kolicina", 40.0}, {"datum", "2025-03-14"}}})}});
    }
    return list;
}

Json stock_map() {
    Json map = Json::object();
    for (std::size_t i = 0; i < ITEMS; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%06zu", 500000 + i);
        Json lots = Json::array();
        for (int l = 0; l < 5; ++l)
            lots.push_back({{"id", "MAT_" + std::string(code) + "_" + std::to_string(l)},
                            {"kolicina", 100.0},
                            {"preostala_kolicina", 60.0},
                            {"cena_po_jedinici", 12.75},
                            {"datum", "2025-03-1" + std::to_string(l)}});
        map[code] = {{"naziv_materijala", "Talasasti karton B-talas"}, {"kolicina", 300.0}, {"jedinica", "m²"},
                     {"cena", 12.75}, {"serije", std::move(lots)}};
    }
    return map;
}

Json notes() {
    Json list = Json::array();
    for (std::size_t i = 0; i < ITEMS; ++i)
        list.push_back({{"broj", "OTP-" + std::to_string(i)},
                        {"kupac", "Kartonaža Šabac d.o.o."},
                        {"datum", "2025-03-14"},
                        {"status", "Kreirano"},
                        {"ukupno", 2410.0},
                        {"stavke", Json::array({{{"naziv", "Kutija"}, {"sifra", "000001"}, {"kolicina", 20.0},
                                                 {"jedinica", "kom"}, {"cena", 120.5}}})}});
    return list;
}

struct Folder {
    QTemporaryDir dir;
    Json gotovi = finished_goods(), zalihe = stock_map(), otpremnice = notes();
    Folder() {
        QDir::setCurrent(dir.path());
        vlx::core::storage();
        vlx::core::save_set(DataSetId::gotovi_proizvodi, gotovi);
        vlx::core::save_set(DataSetId::zalihe, zalihe);
        vlx::core::save_set(DataSetId::otpremnice, otpremnice);
        for (int i = 0; i < 5000; ++i) vlx::system::add_log_to_system("Dodavanje", "Nova otpremnica");
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

vlx::core::LogEntry note_log() { return {"Dodavanje", "Nova otpremnica: OTP-9999", Json{{"tab", "Otpremnice"}}}; }

// Floors: what the whole-set saves alone do.
void BM_save_one_set(benchmark::State& state) {
    auto& f = folder();
    for (auto _ : state) {
        Json copy = f.zalihe;
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::zalihe, copy));
    }
}

void BM_three_saves_and_log(benchmark::State& state) {
    auto& f = folder();
    for (auto _ : state) {
        Json a = f.gotovi, b = f.zalihe, c = f.otpremnice;
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::gotovi_proizvodi, a));
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::zalihe, b));
        benchmark::DoNotOptimize(vlx::core::save_set(DataSetId::otpremnice, c));
        const auto log = note_log();
        benchmark::DoNotOptimize(vlx::system::add_log_to_system(log));
    }
}

// Ours: one checked commit through the owner, as a page runs an operation.
void BM_commit_one_set(benchmark::State& state) {
    auto& f = folder();
    vlx::core::LoadedSets sets;
    sets.load({DataSetId::zalihe});
    for (auto _ : state) {
        const auto done = sets.run([&](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
            vlx::core::Change change;
            change.set(DataSetId::zalihe, f.zalihe);
            return change;
        });
        if (!done) state.SkipWithError(done.error().text().c_str());
    }
}

void BM_commit_delivery_note(benchmark::State& state) {
    auto& f = folder();
    vlx::core::LoadedSets sets;
    sets.load({DataSetId::gotovi_proizvodi, DataSetId::zalihe, DataSetId::otpremnice});
    for (auto _ : state) {
        const auto done = sets.run([&](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
            vlx::core::Change change;
            change.set(DataSetId::gotovi_proizvodi, f.gotovi)
                    .set(DataSetId::zalihe, f.zalihe)
                    .set(DataSetId::otpremnice, f.otpremnice)
                    .log(note_log());
            return change;
        });
        if (!done) state.SkipWithError(done.error().text().c_str());
    }
}

BENCHMARK(BM_save_one_set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_commit_one_set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_three_saves_and_log)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_commit_delivery_note)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios("One set: commit beside the whole-set save", "BM_save_one_set", {"BM_commit_one_set"});
    reporter.print_ratios("Delivery note: one commit beside three saves and a log append", "BM_three_saves_and_log",
                          {"BM_commit_delivery_note"});
    benchmark::Shutdown();
    return 0;
}
