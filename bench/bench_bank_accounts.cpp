// From the click to the result through the real window over the factory
// folder (factory_data.h) whose bank accounts (200, or as many as
// `--accounts=N` says) hold 1 000, 10 000 and 100 000 transactions in all: a collected income on account 7 and an
// expense on it switched between paid and not paid, each beside its floor
// at the same size, one SQLite transaction on an open connection writing
// the rows the click alters (the record, account 7's row and the log's),
// their texts made. A posting changes its one account, and its row's text
// is made from the text of the last write of it, so the clicks over 100 000
// transactions cost within 1.5x of the same clicks over 1 000; what still
// grows is the posting's copy of that account and its row's write, which
// the floor writes too.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/startup.h"
#include "core/data_sets.h"
#include "core/utils_storage.h"
#include "factory_data.h"
#include "page_clicks.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
using namespace vlx::bench;

// The accounts the transactions are spread over: 200 as in bench_finance
// unless `--accounts=N` says otherwise.
int accounts_count = 200;
constexpr int SIZES[] = {1000, 10000, 100000};
// Clicks per run: each adds a transaction to account 7, so a run grows
// that account by no more than this whatever the size.
constexpr int CLICKS = 100;

// The accounts written anew with `transactions` in all, as another
// workstation would store them, and read by the window before the clicks.
bool accounts_with(vlx::app::MainWindow& window, int transactions) {
    Json accounts = bank_accounts(accounts_count, transactions / accounts_count);
    if (!vlx::core::save_set(DataSetId::bankovni_racuni, accounts)) return false;
    quietly([&] {
        window.refresh_all();
        QApplication::processEvents();
    });
    return true;
}

std::string named(const char* click, int size) { return std::string(click) + "/" + std::to_string(size); }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i)
        if (const std::string_view arg = argv[i]; arg.starts_with("--accounts="))
            accounts_count = std::max(1, std::atoi(argv[i] + std::string_view("--accounts=").size()));
    vlx::ui::Application app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    std::cerr << "writing the factory folder...\n";
    if (!write_factory_folder()) return 1;

    vlx::app::StartupOptions options;
    options.run_event_loop = false;
    options.on_ready = [&](vlx::app::MainWindow& window) {
        quietly([&] {
            window.sets().reload_changed();
            QApplication::processEvents();
        });
        std::cout.clear();
        Answers answers;
        const std::pair<const char*, Click> clicks[] = {{"income_record", income_record},
                                                        {"finance_status", finance_status}};
        for (const int size : SIZES) {
            for (const auto& [name, click] : clicks) {
                benchmark::RegisterBenchmark(named(name, size).c_str(),
                                             [&window, &answers, size, click = click](benchmark::State& state) {
                                                 // Before the loop: not timed.
                                                 answers.refused.clear();
                                                 if (!accounts_with(window, size))
                                                     return state.SkipWithError("accounts not stored");
                                                 click(state, window, answers);
                                             })
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(CLICKS);
            }
            // The rows each click writes, account 7's row as it stands at this size.
            const auto floor = [size](std::function<std::vector<RowWrite>()> writes) {
                return [size, writes](benchmark::State& state) {
                    Json accounts = bank_accounts(accounts_count, size / accounts_count);
                    if (!vlx::core::save_set(DataSetId::bankovni_racuni, accounts))
                        return state.SkipWithError("accounts not stored");
                    rows_floor(state, writes());
                };
            };
            benchmark::RegisterBenchmark(named("income_record_floor", size).c_str(), floor(income_record_writes))
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(CLICKS);
            benchmark::RegisterBenchmark(named("finance_status_floor", size).c_str(), floor([] {
                                             return std::vector<RowWrite>{
                                                     {RowWrite::update, DataSetId::finansije,
                                                      stored(DataSetId::finansije)[7],
                                                      [](Json& r, int n) {
                                                          r["status"] = n % 2 ? "Paid" : "Not Paid";
                                                      }},
                                                     {RowWrite::update, DataSetId::bankovni_racuni,
                                                      stored(DataSetId::bankovni_racuni)[7],
                                                      [](Json& r, int n) { r["stanje"] = 1.0e6 + n; }}};
                                         }))
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(CLICKS);
        }
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const char* click : {"income_record", "finance_status"}) {
            std::printf("\n%s beside itself over 1 000 transactions (goal: within 1.5x)\n", click);
            for (const int size : SIZES) reporter.print_ratio(named(click, size), named(click, SIZES[0]), true);
            std::printf("%s beside its floor at the same size\n", click);
            for (const int size : SIZES)
                reporter.print_ratio(named(click, size), named((std::string(click) + "_floor").c_str(), size), true);
        }
        benchmark::Shutdown();
    };
    std::cout.setstate(std::ios::failbit);  // the program's own start-up lines
    return vlx::app::run_velmora(app, options);
}
