// The finances page over 50 000 records and 200 bank accounts: one income
// addition with its posting, one status change with its posting and the
// list refresh, beside the floor of one load plus one save of the same
// records, in the same program on the same file. Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/utils_storage.h"
#include "finance/finansije_tab.h"
#include "ui/rows_model.h"
#include "ui/notebook.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace finance = vlx::finance;

constexpr int RECORDS = 50000;
constexpr int ACCOUNTS = 200;

std::string account_number(int i) { return "160-" + std::to_string(1000 + i); }

Json accounts() {
    Json list = Json::array();
    for (int i = 0; i < ACCOUNTS; ++i) {
        Json t = Json::array();
        for (int k = 0; k < 20; ++k)
            t.push_back({{"datum", "2025-03-14 09:30:05"}, {"opis", "PRIHOD: Kutije"}, {"iznos", 1200.0},
                         {"tip", "PRIHOD"}, {"stanje_nakon", 1200.0 * (k + 1)}});
        list.push_back({{"broj", account_number(i)}, {"banka", "Banka " + std::to_string(i)}, {"naziv", "Tekući"},
                        {"stanje", 1.0e6}, {"valuta", "RSD"}, {"allow_negative_balance", false},
                        {"transakcije", std::move(t)}});
    }
    return list;
}

Json records() {
    Json list = Json::array();
    for (int i = 0; i < RECORDS; ++i) {
        const bool prihod = i % 2 == 0;
        Json r{{"id", (prihod ? "PRI_20250314_093005_" : "RAS_20250314_093005_") + std::to_string(10000000 + i)},
               {"tip", prihod ? "PRIHOD" : "RASHOD"},
               {"opis", "Kutije petoslojne " + std::to_string(i)},
               {"sifra_proizvoda", std::to_string(100000 + i % 900000)}};
        r[prihod ? "kupac" : "dobavljac"] = "Kupac " + std::to_string(i % 300);
        r["datum"] = "2025-03-14";
        r["osnovica"] = 1000.0;
        r["pdv_procenat"] = 20.0;
        r["pdv_iznos"] = 200.0;
        r["ukupan_iznos"] = 1200.0;
        r["bankovni_racun"] = "Banka " + std::to_string(i % ACCOUNTS) + " - " + account_number(i % ACCOUNTS);
        if (!prihod) r["kategorija"] = "Materijal";
        r["valuta"] = "RSD";
        r["status"] = prihod ? (i % 4 == 0 ? "Collected" : "Not Collected") : (i % 4 == 1 ? "Paid" : "Not Paid");
        list.push_back(std::move(r));
    }
    return list;
}

struct Page {
    vlx::core::LoadedSets sets;
    vlx::ui::Notebook notebook;
    std::unique_ptr<finance::FinansijeTab> tab;
};

void BM_floor_load_save(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = vlx::core::load_set(DataSetId::finansije);
        auto saved = vlx::core::save_set(DataSetId::finansije, loaded.data);
        benchmark::DoNotOptimize(saved.ok());
    }
}

// One collected income through the form: its record saved, its account
// posted and saved, its log entry (full log) and the page's refresh as
// refresh_all runs it.
void BM_page_addition(benchmark::State& state, Page& page) {
    const auto& f = page.tab->prihod_form();
    for (auto _ : state) {
        f.opis->setText("Kutije");
        f.sifra->setText("123456");
        f.osnovica->setText("1000");
        f.racun->setCurrentText(QString::fromStdString("Banka 7 - " + account_number(7)));
        f.status->setCurrentIndex(0);
        page.tab->dodaj_prihod();
        if (!f.opis->text().isEmpty()) state.SkipWithError("addition failed");
    }
}

// One income changed between collected and not collected, each time with
// its posting on the account.
void BM_page_status_change(benchmark::State& state, Page& page) {
    const std::string id = page.sets.get(DataSetId::finansije)[0]["id"].get<std::string>();
    bool collected = true;
    for (auto _ : state) {
        collected = !collected;
        page.tab->promeni_status(id, collected ? "Collected" : "Not Collected");
    }
}

// The list refresh after another writer saved the records: read again
// through the owner, then the list redrawn.
void BM_page_refresh(benchmark::State& state, Page& page) {
    Json stale = page.sets.get(DataSetId::finansije);
    for (auto _ : state) {
        state.PauseTiming();
        if (!vlx::core::save_set(DataSetId::finansije, stale)) state.SkipWithError("staging failed");
        state.ResumeTiming();
        page.sets.reload_changed();
        page.tab->refresh_finansije();
        benchmark::DoNotOptimize(page.tab->model()->rowCount());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    Json list = records();
    if (!vlx::core::save_set(DataSetId::finansije, list)) return 1;
    Json racuni = accounts();
    if (!vlx::core::save_set(DataSetId::bankovni_racuni, racuni)) return 1;
    Json log = Json::array();
    for (int i = 1; i <= 5000; ++i)
        log.push_back({{"id", i}, {"datum_vreme", "2025-03-14 09:30:05"}, {"tip_operacije", "Dodavanje"},
                       {"opis", "Dodat prihod: Kutije"}, {"detalji", {{"tab", "Finansije"}}}, {"korisnik", "Sistem"}});
    if (!vlx::core::save_set(DataSetId::logovi, log)) return 1;

    Page page;
    vlx::ui::PageContext context;
    context.sets = &page.sets;
    page.sets.load({DataSetId::finansije, DataSetId::bankovni_racuni, DataSetId::kupci});
    context.refresh_all = [&page] {
        page.sets.reload_changed();
        for (auto& step : page.tab->refresh_steps()) step.run();
    };
    page.tab = std::make_unique<finance::FinansijeTab>(context);
    page.tab->create_tab(&page.notebook);

    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_load_save", BM_floor_load_save),
                    benchmark::RegisterBenchmark("BM_page_addition", BM_page_addition, std::ref(page)),
                    benchmark::RegisterBenchmark("BM_page_status_change", BM_page_status_change, std::ref(page)),
                    benchmark::RegisterBenchmark("BM_page_refresh", BM_page_refresh, std::ref(page))})
        b->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios("ratio to one load + one save of the records (goal: within 2x)", "BM_floor_load_save",
                           {"BM_page_addition", "BM_page_status_change", "BM_page_refresh"});
    benchmark::Shutdown();
    return 0;
}
