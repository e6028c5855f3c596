// The journal over 100 000 lines: a three-line posting with its save beside
// one load plus one save of the journal; both stored statements beside one
// load of journal and chart; a search with an amount range and a date term.
// Ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "accounting/journal_posting.h"
#include "core/context.h"
#include "accounting/journal_search.h"
#include "accounting/statements.h"
#include "core/data_sets.h"
#include "core/json.h"
#include "core/utils_storage.h"

namespace {

using vlx::Json;
using vlx::core::DataSetId;
namespace journal = vlx::accounting::journal;
namespace statements = vlx::accounting::statements;

// Lines come in pairs that share a document number (i / 2), one debit and one credit, so 100 000
// lines make 50 000 documents.
constexpr int LINES = 100000;
// Each konto here needs an entry in chart(). The order matters too: lines() takes ACCOUNTS[i % 6]
// and makes even i a debit, so 2410, 6000 and 1000 get only debits and the other three only
// credits. BM_posting uses the first three for its draft.
const char* const ACCOUNTS[] = {"2410", "4350", "6000", "5100", "1000", "3000"};

// The accounts are keyed by number, and each entry repeats its key in "broj". Both values of
// "tip_izvestaja" occur, four balance-sheet accounts and two income-statement ones, so both
// statements have accounts to work on.
Json chart() {
    return {{"2410", {{"broj", "2410"}, {"naziv", "Tekući račun"}, {"klasa", "ASSETS"}, {"podklasa", "BANKA"},
                      {"tip_izvestaja", "BALANCE SHEET"}}},
            {"4350", {{"broj", "4350"}, {"naziv", "Dobavljači"}, {"klasa", "LIABILITIES"}, {"podklasa", "OBAVEZE"},
                      {"tip_izvestaja", "BALANCE SHEET"}}},
            {"6000", {{"broj", "6000"}, {"naziv", "Prodaja"}, {"klasa", "REVENUE"}, {"podklasa", "PRIHODI"},
                      {"tip_izvestaja", "INCOME STATEMENT"}}},
            {"5100", {{"broj", "5100"}, {"naziv", "Materijal"}, {"klasa", "EXPENSES"}, {"podklasa", "RASHODI"},
                      {"tip_izvestaja", "INCOME STATEMENT"}}},
            {"1000", {{"broj", "1000"}, {"naziv", "Kasa"}, {"klasa", "ASSETS"}, {"podklasa", "BANKA"},
                      {"tip_izvestaja", "BALANCE SHEET"}}},
            {"3000", {{"broj", "3000"}, {"naziv", "Kapital"}, {"klasa", "EQUITY"}, {"podklasa", "CAPITAL"},
                      {"tip_izvestaja", "BALANCE SHEET"}}}};
}

Json lines() {
    Json j = Json::object();
    for (int i = 0; i < LINES; ++i) {
        const std::string id = "TXN_20250314_093005_" + std::to_string(i);
        const bool debit = i % 2 == 0;
        const int month = 1 + i % 12;
        // Only the month needs a leading zero: the day runs from 10 to 27, which is two digits and
        // exists in every month. The padding keeps the dates in ISO form, where text order is date
        // order.
        const std::string datum = "2025-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" +
                                  std::to_string(10 + i % 18);
        j[id] = {{"transaction_id", id},
                 {"datum", datum},
                 {"broj_dokumenta", "DOC_20250314_093005_" + std::to_string(i / 2)},
                 {"opis", "Knjiženje " + std::to_string(i)},
                 {"cost_center", "FIN"},
                 {"konto", ACCOUNTS[i % 6]},
                 {"subjekt", "Kupac " + std::to_string(i % 300)},
                 {"duguje", debit ? 100.0 + i % 900 : 0.0},
                 {"potrazuje", debit ? 0.0 : 100.0 + i % 900},
                 {"valuta", "RSD"},
                 {"period", "2025"},
                 {"klasa", "ASSETS"},
                 {"podklasa", "BANKA"},
                 {"tip_izvestaja", "BALANCE SHEET"},
                 {"medjunarodni_naziv", "TEKUĆI RAČUN"},
                 {"standard", ""}};
    }
    return j;
}

// Loading and saving are both inside the timed loop, and the data goes back as it was read. This
// is the divisor for BM_posting.
void BM_floor_load_save(benchmark::State& state) {
    for (auto _ : state) {
        auto loaded = vlx::core::load_set(DataSetId::accounting_knjizenja);
        auto saved = vlx::core::save_set(DataSetId::accounting_knjizenja, loaded.data);
        benchmark::DoNotOptimize(saved.ok());
    }
}

// Three draft lines posted into the page's copy and the journal saved.
void BM_posting(benchmark::State& state, Json& copy) {
    // The chart, settings and draft are made once, outside the timed loop. The posting context is
    // made anew in each iteration and counts towards the time.
    const Json accounts = chart();
    const Json settings = Json::object();
    std::vector<journal::DraftLine> draft(3);
    for (std::size_t i = 0; i < 3; ++i) {
        draft[i].datum = "2025-03-15";
        draft[i].konto = ACCOUNTS[i];
        draft[i].opis = "Uplata";
    }
    // The draft balances: 150 on the debit side against 100 + 50 on the credit side. Keep the sums
    // equal when changing an amount.
    draft[0].duguje = 150;
    draft[1].potrazuje = 100;
    draft[2].potrazuje = 50;
    for (auto _ : state) {
        auto posted = journal::knjizi_draft_entries(copy, draft, journal::posting_context(accounts, settings, vlx::core::system_context()));
        if (!posted) state.SkipWithError("posting refused");
        journal::add_posted(copy, std::move(*posted));
        auto saved = vlx::core::save_set(DataSetId::accounting_knjizenja, copy);
        if (!saved.ok()) state.SkipWithError("save failed");
    }
}

// One load of each set, the divisor for BM_stored_statements, which makes four load_set calls
// where this makes two.
void BM_floor_load_journal_chart(benchmark::State& state) {
    for (auto _ : state) {
        auto j = vlx::core::load_set(DataSetId::accounting_knjizenja);
        auto c = vlx::core::load_set(DataSetId::accounting_kontni_okvir);
        benchmark::DoNotOptimize(j.ok && c.ok);
    }
}

// Each stored statement reads journal and chart afresh: two loads each.
void BM_stored_statements(benchmark::State& state) {
    for (auto _ : state) {
        auto j = vlx::core::load_set(DataSetId::accounting_knjizenja);
        auto c = vlx::core::load_set(DataSetId::accounting_kontni_okvir);
        // The generated dates run from January to December 2025, so this date falls in the middle
        // of the data, while the span given to the income statement below covers every generated
        // line.
        auto sheet = statements::izracunaj_bilans_stanja(j.data, c.data, "2025-06-30");
        auto j2 = vlx::core::load_set(DataSetId::accounting_knjizenja);
        auto c2 = vlx::core::load_set(DataSetId::accounting_kontni_okvir);
        auto income = statements::izracunaj_bilans_uspeha(j2.data, c2.data, "2025-01-01", "2025-12-31");
        if (!sheet || !income) state.SkipWithError("statement failed");
    }
}

// The statement computations alone, over what one load gives.
void BM_statements_compute(benchmark::State& state, const Json& j, const Json& c) {
    // Nothing is loaded here, so the gap between this time and that of BM_stored_statements is
    // roughly what the loading costs.
    for (auto _ : state) {
        auto sheet = statements::izracunaj_bilans_stanja(j, c, "2025-06-30");
        auto income = statements::izracunaj_bilans_uspeha(j, c, "2025-01-01", "2025-12-31");
        benchmark::DoNotOptimize(sheet.ok() && income.ok());
    }
}

void BM_search(benchmark::State& state, const Json& j) {
    for (auto _ : state) {
        auto ids = vlx::accounting::search::search_knjizenje(j, "amount:100..500 date:>=2025-03-01");
        benchmark::DoNotOptimize(ids.size());
    }
}

// Prints the usual console table and also keeps each benchmark's time by name, so that
// print_ratios() can divide them once all runs are over.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // A run that failed leaves no time behind, and print_ratios() then leaves out the
            // ratios that need it.
            if (run.error_occurred) continue;
            // Aggregates such as mean and median are passed over. With repetitions, the last one's
            // time stays in the map.
            if (run.run_type != Run::RT_Iteration) continue;
            // function_name is the bare registered name, without the minimum-time suffix of the
            // full name, so the lookups by "BM_posting" and the like match. The times are per
            // iteration, in the unit set at registration, which must be the same for both sides of
            // a ratio.
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        auto ratio = [&](const char* a, const char* b, const char* goal) {
            const auto x = times_.find(a), y = times_.find(b);
            // A command-line filter may have left one side out, and then no line is printed. The
            // goal is only printed as text; 300 ms over 150 ms shows as 2.00x whatever the goal
            // says.
            if (x != times_.end() && y != times_.end())
                std::printf("  %-22s / %-28s %6.2fx (goal %s)\n", a, b, x->second / y->second, goal);
        };
        std::printf("\n");
        ratio("BM_posting", "BM_floor_load_save", "2x");
        ratio("BM_stored_statements", "BM_floor_load_journal_chart", "1.5x");
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The working directory must change before the first save_set, so that the benchmark's data
    // lands in the temporary folder, which is removed when dir goes out of scope.
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    Json j = lines();
    if (!vlx::core::save_set(DataSetId::accounting_knjizenja, j)) return 1;
    Json c = chart();
    if (!vlx::core::save_set(DataSetId::accounting_kontni_okvir, c)) return 1;
    // BM_posting changes this copy, and its additions stay from one iteration and one run to the
    // next. The search and the computation alone use j, which it does not touch.
    Json copy = vlx::core::load_set(DataSetId::accounting_knjizenja).data;
    const Json stored_chart = vlx::core::load_set(DataSetId::accounting_kontni_okvir).data;

    // Extra arguments are copied at registration, so std::ref and std::cref keep the large
    // journals from being copied and let BM_posting change main's own copy. Benchmarks run in this
    // order: the load-and-save floor comes before the postings, and both sides of the statements
    // ratio read the journal after them.
    for (auto* b : {benchmark::RegisterBenchmark("BM_floor_load_save", BM_floor_load_save),
                    benchmark::RegisterBenchmark("BM_posting", BM_posting, std::ref(copy)),
                    benchmark::RegisterBenchmark("BM_floor_load_journal_chart", BM_floor_load_journal_chart),
                    benchmark::RegisterBenchmark("BM_stored_statements", BM_stored_statements),
                    benchmark::RegisterBenchmark("BM_statements_compute", BM_statements_compute, std::cref(j),
                                                 std::cref(stored_chart)),
                    benchmark::RegisterBenchmark("BM_search", BM_search, std::cref(j))})
        b->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
