// The accounting calculator over a journal of 100 000 lines (24 months,
// 2 000 accounts): trial balance, balance sheet, ratios and validation, each
// beside the floor of one load of that journal and chart from the same file
// in the same run. Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "accounting/accounting_core.h"
#include "accounting/accounting_data.h"
#include "core/data_sets.h"
#include "core/json.h"
#include "core/utils_storage.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace acc = vlx::accounting;

// The calculator reading the process's data store afresh at every call,
// as the floor reads it.
class StoreReads : public acc::AccountingStore {
public:
    // Goes back to load_set on each call and keeps nothing, so a calculation pays for its own
    // loads in each iteration through the same function BM_floor_load times.
    vlx::core::LoadResult load(DataSetId id) override { return vlx::core::load_set(id); }
};

constexpr int LINES = 100000;
// Must stay a multiple of 5 for the groups to be equal in size: 2 000 gives 400 accounts in each.
constexpr int ACCOUNTS = 2000;
constexpr int MONTHS = 24;

// Accounts spread over the five groups by their first digit.
std::string account_of(int i) {
    // The order matches the class names in class_of, since both pick by i % 5. For i = 7 the group
    // is "3" and 7 / 5 = 1 gives "3001", of class EQUITY. The last index, 1999, gives "5399", so
    // three digits are enough and no two accounts share a code.
    static const char* groups[] = {"2", "4", "3", "6", "5"};
    char code[8];
    std::snprintf(code, sizeof code, "%s%03d", groups[i % 5], i / 5);
    return code;
}

const char* class_of(int i) {
    static const char* classes[] = {"ASSETS", "LIABILITIES", "EQUITY", "REVENUE", "EXPENSES"};
    return classes[i % 5];
}

Json chart() {
    Json map = Json::object();
    for (int i = 0; i < ACCOUNTS; ++i) {
        const std::string code = account_of(i);
        // The first three of the five classes (ASSETS, LIABILITIES, EQUITY) go to the balance
        // sheet, the other two to the income statement; the test i % 5 < 3 therefore depends on
        // the order in class_of.
        map[code] = {{"broj", code},
                     {"naziv", std::string("Konto ") + code},
                     {"klasa", class_of(i)},
                     {"tip_izvestaja", i % 5 < 3 ? "Balance Sheet" : "Income Statement"},
                     {"podklasa", "Opšte"},
                     {"standard", "RS"},
                     {"status", "Aktivan"},
                     {"datum_kreiranja", "2024-01-01 08:00:00"}};
    }
    return map;
}

// Balanced documents of two lines, as posting writes them.
Json journal() {
    Json map = Json::object();
    for (int i = 0; i < LINES; ++i) {
        const int doc = i / 2;
        const int month = doc % MONTHS;
        char datum[16], id[40], broj[32];
        // Document 14 has month 14, which gives 2023 + 1, month 1 + 2 and day 1 + 14: 2024-03-15.
        // Days stop at 28, so the date exists in any month.
        std::snprintf(datum, sizeof datum, "%04d-%02d-%02d", 2023 + month / 12, 1 + month % 12, 1 + doc % 28);
        std::snprintf(id, sizeof id, "TXN_20240101_080000_%d", i);
        std::snprintf(broj, sizeof broj, "DOC_20240101_080000_%08x", doc);
        const bool debit = i % 2 == 0;
        // Taken from the document, not the line, so its debit and credit are equal: from 100 to
        // 1096.
        const double amount = 100.0 + doc % 997;
        // The credit account lies 3 places after the debit one, wrapping at ACCOUNTS, so the two
        // are in different groups. Document 1 debits account 7 ("3001") and credits account 10
        // ("2002").
        const std::string konto = account_of((doc * 7 + (debit ? 0 : 3)) % ACCOUNTS);
        // The period is read from the fourth character of the date, the last digit of the year.
        // That works for two years only, so a larger MONTHS needs another rule here.
        map[id] = {{"transaction_id", id},
                   {"datum", datum},
                   {"broj_dokumenta", broj},
                   {"opis", "Knjiženje za konto " + konto},
                   {"cost_center", ""},
                   {"konto", konto},
                   {"subjekt", ""},
                   {"duguje", debit ? amount : 0.0},
                   {"potrazuje", debit ? 0.0 : amount},
                   {"valuta", "RSD"},
                   {"kurs", 1.0},
                   {"period", datum[3] == '3' ? "2023" : "2024"},
                   {"datum_knjizenja", "2024-01-01 08:00:00"},
                   {"klasa", ""},
                   {"podklasa", "OPŠTE"},
                   {"auto_populated", true},
                   {"manual_override", false},
                   {"mapping_version", "20240101"},
                   {"batch_entry", true}};
    }
    return map;
}

void BM_floor_load(benchmark::State& state) {
    for (auto _ : state) {
        auto j = vlx::core::load_set(DataSetId::accounting_knjizenja);
        auto c = vlx::core::load_set(DataSetId::accounting_kontni_okvir);
        // Using the sizes keeps the compiler from dropping the two loads as unused.
        benchmark::DoNotOptimize(j.data.size() + c.data.size());
    }
}

void BM_trial_balance(benchmark::State& state, const acc::AccountingCore& core, int period) {
    for (auto _ : state) {
        auto tb = core.calculate_trial_balance(period);
        // An empty result could come back quickly and make the ratio look good, so it counts as a
        // failed run.
        if (!tb || tb->empty()) state.SkipWithError("no trial balance");
    }
}

void BM_balance_sheet(benchmark::State& state, const acc::AccountingCore& core, int period) {
    for (auto _ : state) {
        auto bs = core.generate_balance_sheet(period);
        if (!bs) state.SkipWithError("no balance sheet");
    }
}

void BM_kpis(benchmark::State& state, const acc::AccountingCore& core, int period) {
    for (auto _ : state) {
        auto k = core.calculate_kpis(period);
        if (k.empty()) state.SkipWithError("no ratios");
    }
}

void BM_validation(benchmark::State& state, const acc::AccountingCore& core) {
    for (auto _ : state) {
        auto v = core.validate_accounting_data();
        // Validation takes no period; the count shows that it went through the whole journal, not
        // one month of it.
        if (!v.summary || v.summary->total_entries != LINES) state.SkipWithError("validation failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The folder has to change before the first save, because the store is kept in the working
    // folder; the temporary one is removed when dir is destroyed.
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    Json j = journal();
    Json c = chart();
    if (!vlx::core::save_set(DataSetId::accounting_knjizenja, j)) return 1;
    if (!vlx::core::save_set(DataSetId::accounting_kontni_okvir, c)) return 1;

    // Declared before core, so it is still alive when core is destroyed.
    StoreReads store;
    acc::AccountingCore core(store);
    const int period = 14;  // one month of 24, about 4 200 lines
    // std::cref hands each benchmark this one core; a plain argument would be copied into the
    // registration.
    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_load", BM_floor_load),
                    benchmark::RegisterBenchmark("BM_trial_balance", BM_trial_balance, std::cref(core), period),
                    benchmark::RegisterBenchmark("BM_balance_sheet", BM_balance_sheet, std::cref(core), period),
                    benchmark::RegisterBenchmark("BM_kpis", BM_kpis, std::cref(core), period),
                    benchmark::RegisterBenchmark("BM_validation", BM_validation, std::cref(core))})
        b->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Comes after the run, which is what gives the reporter its times.
    reporter.print_ratios("ratio to one load of the journal and the chart (goal: within 1.5x)", "BM_floor_load",
                           {"BM_trial_balance", "BM_balance_sheet", "BM_kpis", "BM_validation"});
    benchmark::Shutdown();
    return 0;
}
