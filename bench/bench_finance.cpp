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
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "finance/finansije_tab.h"
#include "ui/rows_model.h"
#include "ui/notebook.h"
#include "factory_data.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace finance = vlx::finance;

constexpr int RECORDS = 50000;
constexpr int ACCOUNTS = 200;

struct Page {
    vlx::core::SetsOwner sets;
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
        f.racun->setCurrentText(QString::fromStdString(vlx::bench::account_label(7)));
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
    Json list = vlx::bench::finance_records(RECORDS, ACCOUNTS, 300);
    if (!vlx::core::save_set(DataSetId::finansije, list)) return 1;
    Json racuni = vlx::bench::bank_accounts(ACCOUNTS, 20);
    if (!vlx::core::save_set(DataSetId::bankovni_racuni, racuni)) return 1;
    Json log = Json::array();
    for (int i = 1; i <= 5000; ++i)
        log.push_back({{"id", i}, {"datum_vreme", "2025-03-14 09:30:05"}, {"tip_operacije", "Dodavanje"},
                       {"opis", "Dodat prihod: Kutije"}, {"detalji", {{"tab", "Finansije"}}}, {"korisnik", "Sistem"}});
    if (!vlx::core::save_set(DataSetId::logovi, log)) return 1;

    Page page;
    vlx::ui::PageContext context;
    context.sets = &page.sets;
    context.fresh = page.sets.fresh();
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
