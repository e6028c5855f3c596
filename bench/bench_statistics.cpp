// The statistics page's refresh over a large system (50 000 finance records,
// 10 000 price-list items, 5 000 stock entries, 5 000 finished goods, 5 000
// documents, 2 000 work orders) beside the floor of the ten loads of the
// same sets, in the same program on the same file; the detailed analysis
// and the PDF export of the report beside them. Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "finance/statistics.h"
#include "finance/statistics_export.h"
#include "finance/statistika_tab.h"
#include "ui/notebook.h"
#include "ui/page.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace stats = vlx::finance::stats;

// Adding 100000 keeps the codes at six digits with no leading zero: 42 gives 100042. The buffer
// has room for seven digits and the terminator.
std::string code_of(int i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 100000 + i);
    return code;
}

bool seed() {
    // The set is taken by value, so save_set works on a copy and the caller's Json stays as it was
    // built.
    const auto store = [](DataSetId id, Json value) { return vlx::core::save_set(id, value).ok(); };
    Json finansije = Json::array();
    for (int i = 0; i < 50000; ++i) {
        // Even records are income and odd ones expenses, and every third is still open: 0 is Not
        // Collected, 1 Paid, 3 Not Paid, 4 Collected. Because 200 is even, each customer has
        // records of one kind only, Kupac 7 just expenses, while each of the five accounts gets
        // both kinds.
        const bool income = i % 2 == 0;
        finansije.push_back({{"id", "PRI_" + std::to_string(i)},
                             {"tip", income ? "PRIHOD" : "RASHOD"},
                             {"datum", "2025-03-14"},
                             {"opis", "Stavka " + std::to_string(i)},
                             {"iznos", 1000.0 + i % 97},
                             {"pdv_stopa", 20},
                             {"pdv_iznos", 200.0 + i % 13},
                             {"ukupan_iznos", 1200.0 + i % 97},
                             {"status", i % 3 == 0 ? (income ? "Not Collected" : "Not Paid") : (income ? "Collected" : "Paid")},
                             {"kupac", "Kupac " + std::to_string(i % 200)},
                             {"racun", "Banka - 160-0000000" + std::to_string(i % 5)}});
    }
    Json cenovnik = Json::array();
    for (int i = 0; i < 10000; ++i)
        cenovnik.push_back({{"naziv", "Materijal " + code_of(i)}, {"sifra_proizvoda", code_of(i)},
                            {"tip_proizvoda", i % 2 ? "Material" : "Finished goods"}, {"cena", 10.0 + i % 50},
                            {"jedinica", "kom"}});
    Json zalihe = Json::object();
    // These codes are the first 5 000 of the price list, so each entry has an item there, finished
    // goods at even numbers and Material at odd ones.
    for (int i = 0; i < 5000; ++i) {
        Json lots = Json::array();
        for (int l = 0; l < 5; ++l)
            lots.push_back({{"id", std::to_string(l + 1)}, {"kolicina", 20.0}, {"cena_po_jedinici", 12.5},
                            {"datum", "2025-01-01"}, {"tip_transakcije", "ulaz"}, {"preostala_kolicina", 20.0}});
        // Five untouched lots of 20 make up the 100 on the entry, so total and lots agree. lots is
        // built anew for each entry, which is why it can be moved from here.
        zalihe[code_of(i)] = {{"kolicina", 100.0}, {"cena", 12.5}, {"jedinica", "kom"},
                              {"naziv_materijala", "Materijal " + code_of(i)}, {"serije", std::move(lots)}};
    }
    // The code appears both in its own field and in brackets in the name: item 3 is "Proizvod
    // (100003)" with quantity 8.
    Json gotovi = Json::array();
    for (int i = 0; i < 5000; ++i)
        gotovi.push_back({{"naziv", "Proizvod (" + code_of(i) + ")"}, {"sifra_proizvoda", code_of(i)},
                          {"kolicina", 5.0 + i % 7}, {"cena", 150.0}});
    Json otpremnice = Json::array(), fakture = Json::array();
    for (int i = 0; i < 2500; ++i) {
        // One line item: 2 x 150 = 300, the total given on both documents. The inner braces make
        // the three pairs one object; without them Json::array would hold three two-element
        // arrays.
        const Json stavke = Json::array({{{"sifra_proizvoda", code_of(i)}, {"kolicina", 2.0}, {"cena", 150.0}}});
        otpremnice.push_back({{"broj", "OTP-" + std::to_string(i)}, {"ukupna_vrednost", 300.0}, {"stavke", stavke}});
        fakture.push_back({{"broj", "FAK-" + std::to_string(i)}, {"ukupna_vrednost", 300.0}, {"stavke", stavke}});
    }
    Json orders = Json::array();
    const char* statuses[] = {"Planned", "In Progress", "Completed", "Cancelled"};
    // The index wraps at 4, the length of statuses, so each status gets 500 orders; a status added
    // or removed means changing that 4.
    for (int i = 0; i < 2000; ++i)
        orders.push_back({{"wo_number", "WO-" + std::to_string(i)}, {"product", "Proizvod"}, {"status", statuses[i % 4]},
                          {"production_qty", 10 + i % 5}, {"created", "2025-03-14T09:30:05"}});
    // The chain stops at the first save that fails and returns false, and main then exits with 1
    // before any page is built.
    return store(DataSetId::finansije, finansije) && store(DataSetId::cenovnik, cenovnik) &&
           store(DataSetId::zalihe, zalihe) && store(DataSetId::gotovi_proizvodi, gotovi) &&
           store(DataSetId::otpremnice, otpremnice) && store(DataSetId::fakture, fakture) &&
           store(DataSetId::work_orders, orders);
}

// One iteration loads each set the statistics use and keeps only its size, so no figures are
// worked out and nothing is drawn.
void BM_floor_ten_loads(benchmark::State& state) {
    for (auto _ : state) {
        for (const DataSetId id : stats::STATISTICS_SETS) benchmark::DoNotOptimize(vlx::core::load_set(id).data.size());
    }
}

void BM_refresh_statistike(benchmark::State& state, vlx::finance::StatistikaTab& tab) {
    for (auto _ : state) tab.refresh_statistike();
}

void BM_detailed_analysis(benchmark::State& state, vlx::finance::StatistikaTab& tab) {
    for (auto _ : state) tab.refresh_detaljna_finansijska_statistika();
}

void BM_export_pdf(benchmark::State& state, vlx::finance::StatistikaTab& tab) {
    // The panel is filled first so that there is a report to export even when a filter runs this
    // benchmark alone. The refresh, the text and the path are outside the loop and not timed; each
    // pass exports to the same path.
    tab.refresh_statistike();
    const std::string text = tab.panel_text().toStdString();
    const std::string path = QDir::current().filePath("Statistics.pdf").toStdString();
    for (auto _ : state) {
        if (!stats::export_statistika_pdf(path, text, Json::object(), "")) state.SkipWithError("export failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept; offscreen is only the default. It has to be set
    // before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    if (!seed()) return 1;

    // Locals are destroyed in reverse order, so tab goes first, while the notebook and the sets it
    // was given still exist. Keep tab declared after both.
    vlx::ui::Notebook notebook;
    vlx::core::SetsOwner sets;
    vlx::ui::PageContext context;
    context.sets = &sets;
    context.fresh = sets.fresh();
    // Does nothing, so if the page asks for a refresh of the whole window, no other work gets into
    // the timings.
    context.refresh_all = [] {};
    vlx::finance::StatistikaTab tab(context);
    tab.create_tab(&notebook);

    // std::ref makes the benchmarks work on this one tab instead of a copy. They run in the order
    // registered, each for at least a second.
    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_ten_loads", BM_floor_ten_loads),
                    benchmark::RegisterBenchmark("BM_refresh_statistike", BM_refresh_statistike, std::ref(tab)),
                    benchmark::RegisterBenchmark("BM_detailed_analysis", BM_detailed_analysis, std::ref(tab)),
                    benchmark::RegisterBenchmark("BM_export_pdf", BM_export_pdf, std::ref(tab))})
        b->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first name is the divisor for those in the list: 30 ms against a floor of 20 ms is 1.5.
    // The names repeat the registered ones and must be changed together with them.
    reporter.print_ratios("ratio to the ten loads of the same sets (goal for the refresh: within 1.5x)",
                           "BM_floor_ten_loads", {"BM_refresh_statistike", "BM_detailed_analysis", "BM_export_pdf"});
    benchmark::Shutdown();
    // The ratios are only printed; a refresh that misses the goal still exits with 0.
    return 0;
}
