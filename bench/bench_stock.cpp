// The material-stock refresh and one receipt over a stock map of 5000
// entries with 20 lots each, beside the floor of one load plus one save of
// the same map, in the same program on the same file. Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/utils_storage.h"
#include "stock/advanced_fifo.h"
#include "stock/stock_movements.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace stock = vlx::stock;

constexpr int ENTRIES = 5000;
constexpr int LOTS = 20;

std::string code_of(int i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", 100000 + i);
    return code;
}

// Each entry as the movements leave it: 15 receipts of 10, the oldest five
// drawn by 5 outflows, so 100 on hand in every figure.
Json stock_map() {
    Json map = Json::object();
    for (int i = 0; i < ENTRIES; ++i) {
        const std::string code = code_of(i);
        Json lots = Json::array();
        for (int l = 0; l < LOTS; ++l) {
            const bool out = l >= 15;
            char datum[16];
            std::snprintf(datum, sizeof datum, "2024-%02d-%02d", 1 + l % 12, 1 + l);
            lots.push_back({{"id", std::to_string(l + 1)},
                            {"kolicina", 10.0},
                            {"cena_po_jedinici", 12.5 + l},
                            {"datum", datum},
                            {"tip_transakcije", out ? "izlaz" : "ulaz"},
                            {"napomena", out ? "OTP-0001" : "Prijem od dobavljača"},
                            {"sifra_proizvoda", code},
                            {"preostala_kolicina", out || l < 5 ? 0.0 : 10.0}});
        }
        map[code] = {{"kolicina", 100.0},
                     {"jedinica", "kom"},
                     {"cena", 12.5},
                     {"sifra_proizvoda", code},
                     {"naziv_materijala", "Karton petoslojni " + code},
                     {"serije", std::move(lots)},
                     {"istorija", Json::array()}};
    }
    return map;
}

const Json& price_list() {
    static const Json list = Json::array({{{"sifra_proizvoda", code_of(7)}, {"naziv", "Karton petoslojni"},
                                           {"cena", 12.5}, {"jedinica", "kom"}, {"tip_proizvoda", "Material"}}});
    return list;
}

void BM_floor_load_save(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = vlx::core::load_set(DataSetId::zalihe);
        auto saved = vlx::core::save_set(DataSetId::zalihe, loaded.data);
        benchmark::DoNotOptimize(saved.ok());
    }
}

// The refresh's stored work: load, write the shown page's ledger quantities
// back, save once. One entry is left stale before each run so that it saves.
void BM_refresh_write_back(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = vlx::core::load_set(DataSetId::zalihe);
        loaded.data[code_of(3)]["kolicina"] = 101.0;
        if (stock::sync_booked_quantities(loaded.data, 1)) {
            auto saved = vlx::core::save_set(DataSetId::zalihe, loaded.data);
            benchmark::DoNotOptimize(saved.ok());
        }
    }
}

// The same with the engine over the whole map and the report of every shown
// entry, as the page draws its rows.
void BM_refresh_with_reports(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = vlx::core::load_set(DataSetId::zalihe);
        loaded.data[code_of(3)]["kolicina"] = 101.0;
        stock::AdvancedFIFO fifo(loaded.data);
        int shown = 0;
        for (const auto& [code, entry] : loaded.data.items()) {
            if (++shown > static_cast<int>(stock::fields::PAGE_SIZE)) break;
            benchmark::DoNotOptimize(fifo.get_fifo_report_by_code(code));
        }
        if (stock::sync_booked_quantities(loaded.data, 1)) {
            auto saved = vlx::core::save_set(DataSetId::zalihe, loaded.data);
            benchmark::DoNotOptimize(saved.ok());
        }
    }
}

// One receipt on the page's map: the movement on a copy, then save and log.
void BM_receipt(benchmark::State& state) {
    const Json page_map = vlx::core::load_set(DataSetId::zalihe).data;
    stock::MovementForm form;
    form.materijal = "Karton petoslojni (" + code_of(7) + ")";
    form.naziv = "Karton petoslojni";
    form.sifra_proizvoda = code_of(7);
    form.kolicina = "5";
    form.datum = "2025-03-14";
    const stock::ProductCodeFor no_code = [](std::string_view, const std::set<std::string>&) { return std::string(); };
    for (auto _ : state) {
        auto change = stock::dodaj_ulaz_zalihe(form, page_map, price_list(), no_code);
        if (!change || !stock::apply(*change)) state.SkipWithError("receipt failed");
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            // With --benchmark_repetitions the median stands for the run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string& name = run.run_name.function_name;
            if (median || !medians_.count(name)) times_[name] = run.GetAdjustedRealTime();
            if (median) medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        std::printf("\nratio to one load + one save of the same map (goal for the refresh: within 2x)\n");
        for (const char* name : {"BM_refresh_write_back", "BM_refresh_with_reports", "BM_receipt"}) {
            const auto a = times_.find(name), b = times_.find("BM_floor_load_save");
            if (a != times_.end() && b != times_.end())
                std::printf("  %-26s %6.2fx\n", name, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    Json map = stock_map();
    if (!vlx::core::save_set(DataSetId::zalihe, map)) return 1;
    // The log as it stands after a while: full.
    Json log = Json::array();
    for (int i = 1; i <= 5000; ++i)
        log.push_back({{"id", i}, {"datum_vreme", "2025-03-14 09:30:05"}, {"tip_operacije", "Ulaz zalihe"},
                       {"opis", "Dodat ulaz materijala: Karton - 5.0 kom"},
                       {"detalji", {{"materijal", "Karton"}, {"kolicina", 5.0}}}, {"korisnik", "Sistem"}});
    if (!vlx::core::save_set(DataSetId::logovi, log)) return 1;

    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_load_save", BM_floor_load_save),
                    benchmark::RegisterBenchmark("BM_refresh_write_back", BM_refresh_write_back),
                    benchmark::RegisterBenchmark("BM_refresh_with_reports", BM_refresh_with_reports),
                    benchmark::RegisterBenchmark("BM_receipt", BM_receipt)})
        b->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
