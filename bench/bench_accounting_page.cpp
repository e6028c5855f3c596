// The accounting page's full refresh over 100 000 journal lines and 5 000
// accounts, beside one load of each of its nine sets in the same run, and
// one chart search over those accounts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include "accounting/accounting_data.h"
#include "accounting/accounting_tab.h"
#include "accounting/chart_rules.h"
#include "accounting/ui/chart_view.h"
#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "factory_data.h"
#include "ratio_reporter.h"
#include "ui/application.h"
#include "ui/notebook.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;

void fill_books() {
    Json chart = vlx::bench::chart(5000);
    vlx::core::save_data(chart, "accounting_kontni_okvir");
    // The journal is made for the current year, so its content depends on the day of the run; the
    // 5 000 matches the chart above.
    Json journal = vlx::bench::journal(100000, QDate::currentDate().year(), 1, 5000);
    vlx::core::save_data(journal, "accounting_knjizenja");
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is built, because Qt picks its platform plugin
    // there. With it, no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vlx::ui::Application app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    // Called only after the folder change, so the store belongs to the temporary folder.
    vlx::core::storage();
    fill_books();

    // While failbit is set, output to std::cout is discarded.
    std::cout.setstate(std::ios::failbit);  // the page's console lines
    vlx::core::SetsOwner sets;
    QWidget window;
    vlx::ui::Notebook notebook(&window);
    // Comes last, so the tab is destroyed before the notebook, the window and the sets it uses.
    vlx::accounting::AccountingTab tab(vlx::ui::PageContext{.root = &window, .sets = &sets, .fresh = sets.fresh()});
    tab.create_tab(&notebook);
    // Without this, whatever is written to std::cout later would be lost too.
    std::cout.clear();

    benchmark::RegisterBenchmark("full_page_refresh", [&](benchmark::State& state) {
        for (auto _ : state) {
            // Muted for each refresh and restored right after, so that the benchmark's own output
            // still gets through.
            std::cout.setstate(std::ios::failbit);
            tab.refresh_all_accounting_tabs();
            std::cout.clear();
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_each_of_the_nine_sets", [](benchmark::State& state) {
        for (auto _ : state)
            for (const auto id : vlx::accounting::ACCOUNTING_SETS)
                benchmark::DoNotOptimize(vlx::core::load_set(id));
    })->Unit(benchmark::kMillisecond);
    // Times the search alone on the data the tab holds, with no widget involved, to set beside the
    // search typed on the page.
    benchmark::RegisterBenchmark("chart_search_rule", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(vlx::accounting::search_chart(tab.data().kontni_okvir_data(), "class:assets 10"));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("chart_search_on_the_page", [&](benchmark::State& state) {
        int n = 0;
        // The last digit changes at each step ("class:assets 11", "12", up to "19", then "10"),
        // because QLineEdit reports no change when given the text it already has.
        for (auto _ : state) tab.chart()->search()->setText(QStringLiteral("class:assets 1%1").arg(++n % 10));
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.time("load_each_of_the_nine_sets");
    const auto refresh = reporter.time("full_page_refresh");
    // Either time can be absent, for example when a filter leaves out one of the two benchmarks.
    // 300 ms over 120 ms prints 2.50x.
    if (floor && refresh)
        std::printf("\nfull page refresh: %.2fx one load of each of the nine sets (goal 3x)\n", *refresh / *floor);
    benchmark::Shutdown();
    return 0;
}
