// From the click to the result through the real window over the factory
// folder (factory_data.h) whose bank accounts (200, or as many as
// `--accounts=N` says) hold 1 000, 10 000 and 100 000 transactions in all: a collected income on account 7 and an
// expense on it switched between paid and not paid, each beside its floor
// at the same size, one SQLite transaction on an open connection writing
// the rows the click alters (the record, account 7's row and the log's),
// their texts made; and account 7's row written alone. A posting amends
// its one account (its balance and one transaction) and the row's text is
// made from the text of its last write, so what still grows with the
// account is the write of its row, which the floors write too.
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
#include "row_write.h"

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

// One SQLite transaction updating account 7's row alone, its text made
// before the loop: two texts in turn, one transaction apart, so each write
// changes the row as a posting does. What the row's write costs at its size,
// the part of a click that must grow with the account.
void account_row_write(benchmark::State& state) {
    constexpr DataSetId B = DataSetId::bankovni_racuni;
    const std::string table = "\"" + std::string(vlx::core::table_name(B)) + "\"";
    SQLite::Database db("velmora.db", SQLite::OPEN_READWRITE, vlx::core::STORE_BUSY_TIMEOUT_MS);
    Json account = stored(B)[7];
    const std::string shorter = vlx::core::to_stored_text(account);
    account["transakcije"].push_back(Json{{"datum", "2026-03-14 09:30:05"}, {"opis", "Prihod: Kutije"},
                                          {"iznos", 1200.0}, {"tip", "PRIHOD"}, {"stanje_nakon", 1.0e6}});
    const std::string texts[2] = {vlx::core::to_stored_text(account), shorter};
    const std::int64_t row_id = db.execAndGet("SELECT min(id) + 7 FROM " + table).getInt64();
    vlx::bench::write_row_in_turns(state, db, table, row_id, texts);
}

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
            benchmark::RegisterBenchmark(named("account_row_write", size).c_str(), [size](benchmark::State& state) {
                Json accounts = bank_accounts(accounts_count, size / accounts_count);
                if (!vlx::core::save_set(DataSetId::bankovni_racuni, accounts))
                    return state.SkipWithError("accounts not stored");
                account_row_write(state);
            })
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
        std::printf("\naccount 7's row written alone beside itself over 1 000 transactions\n");
        for (const int size : SIZES)
            reporter.print_ratio(named("account_row_write", size), named("account_row_write", SIZES[0]), true);
        benchmark::Shutdown();
    };
    std::cout.setstate(std::ios::failbit);  // the program's own start-up lines
    return vlx::app::run_velmora(app, options);
}
