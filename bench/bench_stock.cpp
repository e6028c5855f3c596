// The material-stock page's refresh and one receipt through the page over a
// stock map of 5000 entries with 20 lots each, beside the floor of one load
// plus one save of the same map, in the same program on the same file.
// Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QTemporaryDir>

#include "core/data_sets.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/json.h"
#include "core/utils_storage.h"
#include "stock/stock_movements.h"
#include "stock/zalihe_tab.h"
#include "ui/notebook.h"
#include "ratio_reporter.h"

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

// The stock page built as the main window builds it, over the owner of the sets.
struct Page {
    vlx::core::SetsOwner sets;
    vlx::ui::Notebook notebook;
    std::unique_ptr<stock::ZaliheTab> tab;
};

void BM_floor_load_save(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = vlx::core::load_set(DataSetId::zalihe);
        auto saved = vlx::core::save_set(DataSetId::zalihe, loaded.data);
        benchmark::DoNotOptimize(saved.ok());
    }
}

// The page as the main window runs it: refresh_all reads again the sets whose
// stored mark moved, then the page's refresh draws its first page of 1000,
// books the ledger quantities there and saves once. Before each run another
// writer leaves one shown entry stale, so the refresh has to save.
void BM_page_refresh(benchmark::State& state, Page& page) {
    Json stale = stock_map();
    stale[code_of(3)]["kolicina"] = 101.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!vlx::core::save_set(DataSetId::zalihe, stale)) state.SkipWithError("staging failed");
        state.ResumeTiming();
        page.sets.reload_changed();
        page.tab->refresh_zalihe();
    }
}

// The same with nothing stored since the last refresh: nothing is read
// again and nothing is saved.
void BM_page_refresh_unchanged(benchmark::State& state, Page& page) {
    for (auto _ : state) {
        page.sets.reload_changed();
        page.tab->refresh_zalihe();
    }
}

// One receipt through the page: the movement on the held map, its save
// through the owner, its log entry (full 5 000-entry log) and the page's
// refresh.
void BM_page_receipt(benchmark::State& state, Page& page) {
    for (auto _ : state) {
        page.tab->material_combo()->setEditText(QStringLiteral("Karton petoslojni (%1)").arg(QString::fromStdString(code_of(7))));
        page.tab->code_field()->setText(QString::fromStdString(code_of(7)));
        page.tab->quantity_field()->setText(QStringLiteral("5"));
        page.tab->date_field()->setText(QStringLiteral("2025-03-14"));
        page.tab->dodaj_ulaz_zalihe();
        if (page.tab->quantity_field()->text() == QStringLiteral("5")) state.SkipWithError("receipt failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    Json map = stock_map();
    if (!vlx::core::save_set(DataSetId::zalihe, map)) return 1;
    Json cenovnik = price_list();
    if (!vlx::core::save_set(DataSetId::cenovnik, cenovnik)) return 1;
    // The log as it stands after a while: full.
    Json log = Json::array();
    for (int i = 1; i <= 5000; ++i)
        log.push_back({{"id", i}, {"datum_vreme", "2025-03-14 09:30:05"}, {"tip_operacije", "Ulaz zalihe"},
                       {"opis", "Dodat ulaz materijala: Karton - 5.0 kom"},
                       {"detalji", {{"materijal", "Karton"}, {"kolicina", 5.0}}}, {"korisnik", "Sistem"}});
    if (!vlx::core::save_set(DataSetId::logovi, log)) return 1;

    Page page;
    page.sets.load({DataSetId::zalihe, DataSetId::cenovnik});
    vlx::ui::PageContext context;
    context.sets = &page.sets;
    context.fresh = page.sets.fresh();
    context.refresh_all = [] {};
    page.tab = std::make_unique<stock::ZaliheTab>(context);
    page.tab->create_tab(&page.notebook);

    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_load_save", BM_floor_load_save),
                    benchmark::RegisterBenchmark("BM_page_refresh", BM_page_refresh, std::ref(page)),
                    benchmark::RegisterBenchmark("BM_page_refresh_unchanged", BM_page_refresh_unchanged, std::ref(page)),
                    benchmark::RegisterBenchmark("BM_page_receipt", BM_page_receipt, std::ref(page))})
        b->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios("ratio to one load + one save of the same map (goal for the refresh: within 2x)",
                           "BM_floor_load_save", {"BM_page_refresh", "BM_page_refresh_unchanged", "BM_page_receipt"});
    benchmark::Shutdown();
    return 0;
}
