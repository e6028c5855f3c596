// The journal's exchange over 100 000 lines: the workbook import beside its
// floor (reading the same workbook plus one save of the journal), and the
// workbook export, backup and restore beside one load plus one save of the
// journal, all from the same file in the same run. The chart-of-accounts
// import of 50 000 and 100 000 accounts beside reading its workbook plus one
// save of the chart. Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "accounting/accounting_backup.h"
#include "accounting/accounting_data.h"
#include "accounting/chart_workbook.h"
#include "accounting/journal_workbook.h"
#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/sets_owner.h"
#include "core/utils_storage.h"
#include "core/xlsx_reader.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace acc = vlx::accounting;

constexpr int LINES = 100000;

// Lines as the import writes them: two-line documents on 500 accounts.
Json journal() {
    Json map = Json::object();
    for (int i = 0; i < LINES; ++i) {
        char id[40], datum[16], konto[8];
        std::snprintf(id, sizeof id, "TXN_20240101_080000_%d", i);
        std::snprintf(datum, sizeof datum, "2024-%02d-%02d", 1 + i % 12, 1 + i % 28);
        std::snprintf(konto, sizeof konto, "%d", 1000 + (i * 7) % 500);
        const bool debit = i % 2 == 0;
        // Halving i gives both lines of a document the same amount, one as debit and one as
        // credit.
        const double amount = 100.0 + (i / 2) % 997;
        map[id] = {{"transaction_id", id},   {"datum", datum},
                   {"broj_dokumenta", "DOC_" + std::to_string(i / 2)},
                   {"opis", "Uvoz"},         {"cost_center", "FIN"},
                   {"konto", konto},         {"klasa", "AKTIVA"},
                   {"podklasa", "Opšte"},    {"subjekt", ""},
                   {"duguje", debit ? amount : 0.0},
                   {"potrazuje", debit ? 0.0 : amount},
                   {"valuta", "RSD"},        {"datum_knjizenja", "2024-01-01 08:00:00"}};
    }
    return map;
}

// A chart of `count` accounts as the page keeps it.
Json chart(int count) {
    Json map = Json::object();
    // Reaches the container beneath the JSON object so that entries can be appended directly.
    // Nothing here looks for a key already present, so the keys must be unique by construction.
    auto& accounts = static_cast<Json::object_t::Container&>(map.get_ref<Json::object_t&>());
    for (int i = 0; i < count; ++i) {
        // Starting at 100000 keeps the codes at six digits for both sizes used, up to 199999, and
        // no code repeats.
        const std::string broj = std::to_string(100000 + i);
        accounts.emplace_back(broj, Json{{"broj", broj},
                                         {"naziv", "Konto " + broj},
                                         {"klasa", i % 2 ? "ASSETS" : "REVENUE"},
                                         {"podklasa", "Opšte"},
                                         {"status", "Aktivan"},
                                         {"datum_kreiranja", "2024-01-01 08:00:00"}});
    }
    return map;
}

// Shared by main, which writes the files, and by the benchmarks that read them, so the names can't
// drift apart: 50000 gives chart_50000.xlsx.
std::string chart_workbook(int count) { return "chart_" + std::to_string(count) + ".xlsx"; }

const std::string WORKBOOK = "journal.xlsx";
// Written once by main before the runs, so BM_restore has a backup to read even if a filter leaves
// BM_backup out.
const std::string BACKUP = "books.db";

void BM_floor_read_and_save(benchmark::State& state, const Json& lines) {
    for (auto _ : state) {
        auto sheet = vlx::core::xlsx::read_first_sheet(WORKBOOK);
        // A workbook read only in part would make the floor too low, so the row count is checked.
        if (!sheet || sheet->rows.size() != LINES) state.SkipWithError("workbook not read");
        // save_set works on a copy, which leaves the shared lines as they were for the next
        // iteration. The copying is part of the timed floor.
        Json copy = lines;
        if (!vlx::core::save_set(DataSetId::accounting_knjizenja, copy)) state.SkipWithError("not saved");
    }
}

void BM_import(benchmark::State& state, acc::AccountingData& data) {
    for (auto _ : state) {
        // Emptying the journal is preparation and stays off the clock. Without it, each import
        // after the first would meet the lines stored by the one before, and the iterations would
        // not do the same work.
        state.PauseTiming();
        // Goes through the sets that data itself uses, so the import that follows sees the empty
        // journal.
        const auto emptied =
                vlx::core::commit(data.sets(), [](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
                    vlx::core::Change change;
                    change.set(DataSetId::accounting_knjizenja, Json::object());
                    return change;
                });
        if (!emptied) state.SkipWithError("journal not emptied");
        state.ResumeTiming();
        auto added = acc::import_knjizenja_excel(data, WORKBOOK);
        // The import must report each line as added; a smaller count means that it did less work
        // than the floor it is compared with.
        if (!added || *added != LINES) state.SkipWithError("import failed");
    }
}

void BM_floor_load_and_save(benchmark::State& state) {
    for (auto _ : state) {
        // Saves back just what it loaded, so the journal has the same content after each iteration
        // and the next benchmarks find it whole.
        auto loaded = vlx::core::load_set(DataSetId::accounting_knjizenja);
        if (!loaded.ok || !vlx::core::save_set(DataSetId::accounting_knjizenja, loaded.data))
            state.SkipWithError("floor failed");
    }
}

// Takes the lines from data and writes to a file of its own, leaving the workbook that the import
// reads as main made it.
void BM_export_excel(benchmark::State& state, const acc::AccountingData& data) {
    for (auto _ : state)
        if (!acc::export_knjizenja_excel(data.knjizenja_data(), "export.xlsx")) state.SkipWithError("export failed");
}

void BM_backup(benchmark::State& state, const acc::AccountingData& data) {
    for (auto _ : state)
        if (!acc::create_accounting_backup(data, BACKUP, vlx::core::configured_path()))
            state.SkipWithError("backup failed");
}

void BM_restore(benchmark::State& state, acc::AccountingData& data) {
    for (auto _ : state) {
        auto restored = acc::restore_accounting_backup(data, BACKUP);
        // Two checks, since the call can succeed and still report an outcome other than restored.
        if (!restored || *restored != acc::RestoreOutcome::restored) state.SkipWithError("restore failed");
    }
}

// The accounts passed must be the chart from which the workbook of this count was written;
// otherwise the read and the save would differ in size.
void BM_floor_read_chart(benchmark::State& state, int count, const Json& accounts) {
    for (auto _ : state) {
        auto sheet = vlx::core::xlsx::read_first_sheet(chart_workbook(count));
        if (!sheet || sheet->rows.size() != static_cast<std::size_t>(count)) state.SkipWithError("workbook not read");
        Json copy = accounts;
        if (!vlx::core::save_set(DataSetId::accounting_kontni_okvir, copy)) state.SkipWithError("not saved");
    }
}

void BM_chart_import(benchmark::State& state, int count, acc::AccountingData& data) {
    for (auto _ : state) {
        // Each import starts from an empty chart, so every account is added.
        state.PauseTiming();
        const auto emptied =
                vlx::core::commit(data.sets(), [](const vlx::core::LoadedSets&) -> vlx::core::Result<vlx::core::Change> {
                    vlx::core::Change change;
                    change.set(DataSetId::accounting_kontni_okvir, Json::object());
                    return change;
                });
        if (!emptied) state.SkipWithError("chart not emptied");
        state.ResumeTiming();
        auto stored = acc::import_kontni_excel(data, chart_workbook(count));
        // With the chart emptied first, the number stored has to equal the number of accounts in
        // the workbook.
        if (!stored || *stored != static_cast<std::size_t>(count)) state.SkipWithError("import failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Comes before any file is written, since the workbooks, the backup and the store all use the
    // working folder.
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    const Json lines = journal();
    // Has to precede the runs: the import and its floor both read this workbook.
    if (!acc::export_knjizenja_excel(lines, WORKBOOK)) return 1;

    // A separate copy is saved, and lines stays const as the source for the floor.
    Json stored = lines;
    if (!vlx::core::save_set(DataSetId::accounting_knjizenja, stored)) return 1;
    // Declared before data, which is built on it, and so destroyed after it.
    vlx::core::SetsOwner sets;
    // The callback ignores both texts it is given, so nothing it is told is shown or kept.
    acc::AccountingData data(sets, sets.fresh(), [](std::string_view, std::string_view) {});
    // Loads the journal saved above, so the order of the save and this call matters; the backup
    // below is made from data.
    if (!data.load_accounting_data()) return 1;
    if (!acc::create_accounting_backup(data, BACKUP, vlx::core::configured_path())) return 1;
    const Json chart_50k = chart(50000), chart_100k = chart(100000);
    // Written up front so that the export is no part of the chart benchmarks' time.
    if (!acc::export_kontni_excel(chart_50k, chart_workbook(50000)) ||
        !acc::export_kontni_excel(chart_100k, chart_workbook(100000)))
        return 1;

    // The benchmarks share one data object: std::ref goes to those that change it, std::cref to
    // those that only read it. Each floor is registered ahead of what is measured against it.
    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_read_and_save", BM_floor_read_and_save, std::cref(lines)),
                    benchmark::RegisterBenchmark("BM_import", BM_import, std::ref(data)),
                    benchmark::RegisterBenchmark("BM_floor_load_and_save", BM_floor_load_and_save),
                    benchmark::RegisterBenchmark("BM_export_excel", BM_export_excel, std::cref(data)),
                    benchmark::RegisterBenchmark("BM_backup", BM_backup, std::cref(data)),
                    benchmark::RegisterBenchmark("BM_restore", BM_restore, std::ref(data)),
                    benchmark::RegisterBenchmark("BM_floor_read_chart_50k", BM_floor_read_chart, 50000,
                                                 std::cref(chart_50k)),
                    benchmark::RegisterBenchmark("BM_chart_import_50k", BM_chart_import, 50000, std::ref(data)),
                    benchmark::RegisterBenchmark("BM_floor_read_chart_100k", BM_floor_read_chart, 100000,
                                                 std::cref(chart_100k)),
                    benchmark::RegisterBenchmark("BM_chart_import_100k", BM_chart_import, 100000, std::ref(data))})
        b->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios("ratio to reading the workbook plus one save (goal: within 2x)", "BM_floor_read_and_save",
                          {"BM_import"});
    reporter.print_ratios("ratio to one load plus one save of the journal", "BM_floor_load_and_save",
                          {"BM_export_excel", "BM_backup", "BM_restore"});
    // Each chart size has a floor of its own, so the two ratios can be compared to see whether the
    // import grows faster than its workbook.
    reporter.print_ratios("chart of accounts: ratio to reading its workbook plus one save (50 000 accounts)",
                          "BM_floor_read_chart_50k", {"BM_chart_import_50k"}, true);
    reporter.print_ratios("chart of accounts: ratio to reading its workbook plus one save (100 000 accounts)",
                          "BM_floor_read_chart_100k", {"BM_chart_import_100k"}, true);
    benchmark::Shutdown();
    return 0;
}
