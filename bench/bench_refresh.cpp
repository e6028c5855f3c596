// What a save costs the rest of the window: refresh_all after one saved change
// to the price list, with the start-up benchmark's large folder loaded,
// beside one load of the price list alone and a fresh read of all twelve
// business sets; and refresh_all with nothing changed beside reading every
// set's mark once; in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "ratio_reporter.h"
#include "ui/application.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;

// 20 000 price-list items, 5 000 stock entries with three lots each and
// 5 000 log entries, as bench/startup_timing.py lays out its large folder.
void fill_large_folder() {
    Json items = Json::array();
    for (int i = 0; i < 20000; ++i) {
        // snprintf cuts text off at the buffer size instead of overrunning it, so a longer pattern
        // would be shortened silently. The codes run from 000000 to 019999.
        char code[16], tid[40], name[64];
        std::snprintf(code, sizeof code, "%06d", i);
        std::snprintf(tid, sizeof tid, "CEN_20250101_120000_%08x", i);
        std::snprintf(name, sizeof name, "Kutija štampana %d – 3 sloja", i);
        // Two items in three are finished goods: 0 and 3 are Material, 1 and 2 are not. Prices
        // cycle from 12.5 to 111.5, and item 0, the one edited by the price-change benchmark,
        // starts at 12.5.
        items.push_back({{"sifra_proizvoda", code}, {"naziv", name}, {"jedinica", "kom"},
                         {"cena", 12.5 + i % 100}, {"tip_proizvoda", i % 3 ? "Finished goods" : "Material"},
                         {"transaction_id", tid}});
    }
    vlx::core::save_data(items, "cenovnik");
    // Stock is an object keyed by product code, not an array. Its keys 000000 to 004999 are also
    // the codes of the first 5 000 price-list items, so each stock entry has a price-list
    // counterpart.
    Json stock = Json::object();
    for (int i = 0; i < 5000; ++i) {
        char code[16], name[32];
        std::snprintf(code, sizeof code, "%06d", i);
        std::snprintf(name, sizeof name, "Karton %d", i);
        Json lots = Json::array();
        for (int j = 0; j < 3; ++j) {
            char id[40], date[16];
            std::snprintf(id, sizeof id, "MAT_20250101_120000_%04x%04x", i, j);
            // The pattern has a fixed 0 before the digit, so the dates stay well formed for up to
            // nine lots.
            std::snprintf(date, sizeof date, "2025-01-0%d", j + 1);
            // Each lot took in 10 and has 5 left, so three lots leave 3 x 5 = 15, the quantity
            // written on the entry itself. Change the lots and that 15.0 has to change too.
            lots.push_back({{"id", id}, {"datum", date}, {"kolicina", 10.0}, {"preostalo", 5.0}, {"cena", 3.25}});
        }
        stock[code] = {{"naziv", name}, {"kolicina", 15.0}, {"jedinica", "kg"}, {"cena", 3.25},
                       {"serije", lots}, {"istorija", lots}};
    }
    vlx::core::save_data(stock, "zalihe");
    Json log = Json::array();
    for (int i = 0; i < 5000; ++i) {
        char opis[48], code[16];
        std::snprintf(opis, sizeof opis, "Dodat proizvod: Kutija %d", i);
        std::snprintf(code, sizeof code, "%06d", i);
        log.push_back({{"id", i + 1}, {"datum_vreme", "2025-01-01 12:00:00"}, {"tip_operacije", "Dodavanje"},
                       {"opis", opis}, {"detalji", {{"tab", "Cenovnik"}, {"sifra_proizvoda", code}}},
                       {"korisnik", "Sistem"}});
    }
    vlx::core::save_data(log, "logovi");
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is being constructed, so the
    // variable has to be set before that. This replaces whatever value the caller had set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vlx::ui::Application app(argc, argv);
    QTemporaryDir dir;
    // The folder has to be current before anything is stored, so that files opened by relative
    // path land there. QTemporaryDir deletes it when main returns.
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    vlx::core::storage();
    fill_large_folder();

    vlx::app::StartupOptions options;
    options.run_event_loop = false;
    // All measuring happens inside this callback, because it is handed the built main window. The
    // benchmark lambdas hold references to window and price_change, so they must be run before the
    // callback returns, as they are below.
    options.on_ready = [&](vlx::app::MainWindow& window) {
        // Lifts the failbit that main sets just before run_velmora; with it still set, nothing
        // written to std::cout from here on would appear.
        std::cout.clear();
        int price_change = 0;
        // The library may call this function several times while it settles on an iteration count.
        // price_change lives outside it, so the price sequence carries on from one call to the
        // next.
        benchmark::RegisterBenchmark("refresh_all_after_price_change", [&](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                // Stored as the price-list page stores an edit: the one item.
                Json item = window.sets().get(DataSetId::cenovnik)[0];
                // Prices go 14, 15 and so on to 19, then 13, then 14 again. Two passes in a row
                // never store the same price, so each save is a real change. item is a copy, so
                // the edit goes in through commit.
                item["cena"] = 13.0 + (++price_change % 7);
                const auto stored =
                        commit(window.sets(), [&](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
                            vlx::core::Change change;
                            return change.replace(DataSetId::cenovnik, 0, item);
                        });
                if (!stored) state.SkipWithError("save failed");
                // Only the refresh is timed; preparing and saving the edit fall in the paused
                // stretch.
                state.ResumeTiming();
                std::cout.setstate(std::ios::failbit);  // the pages' refresh lines
                window.refresh_all();
                std::cout.clear();
            }
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("refresh_all_nothing_changed", [&](benchmark::State& state) {
            window.refresh_all();  // what the price change left to draw
            for (auto _ : state) {
                std::cout.setstate(std::ios::failbit);
                window.refresh_all();
                std::cout.clear();
            }
        })->Unit(benchmark::kMillisecond);
        // One iteration reads the marks of the whole DATA_SETS table, which makes it the unit for
        // the ratio of the idle refresh.
        benchmark::RegisterBenchmark("read_every_mark", [](benchmark::State& state) {
            for (auto _ : state)
                for (const auto& set : vlx::core::DATA_SETS) benchmark::DoNotOptimize(vlx::core::read_set_mark(set.id));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load_price_list", [](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(vlx::core::load_data("cenovnik"));
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("reload_all_twelve", [](benchmark::State& state) {
            for (auto _ : state) {
                // A new owner in each pass means no set is held over from the pass before, and the
                // window's own sets are left alone. Building and destroying the owner count
                // towards the time.
                vlx::core::SetsOwner sets;
                sets.load();
                benchmark::DoNotOptimize(sets.get(DataSetId::cenovnik).size());
            }
        })->Unit(benchmark::kMillisecond);
        benchmark::Initialize(&argc, argv);
        vlx::bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const auto floor = reporter.time("load_price_list");
        const auto refresh = reporter.time("refresh_all_after_price_change");
        const auto reload = reporter.time("reload_all_twelve");
        // A ratio is printed only if both of its times are there, since a benchmark left out by a
        // filter flag has none to divide. A refresh of 30 ms over a load of 20 ms prints 1.50x.
        if (floor && refresh) std::printf("\nrefresh_all after a price change: %.2fx one price-list load\n", *refresh / *floor);
        if (floor && reload) std::printf("reload of all twelve sets:        %.2fx one price-list load\n", *reload / *floor);
        const auto idle = reporter.time("refresh_all_nothing_changed");
        const auto marks = reporter.time("read_every_mark");
        if (idle && marks) std::printf("refresh_all with nothing changed: %.2fx reading every set's mark once\n", *idle / *marks);
        benchmark::Shutdown();
    };
    std::cout.setstate(std::ios::failbit);  // the program's own start-up lines
    return vlx::app::run_velmora(app, options);
}
