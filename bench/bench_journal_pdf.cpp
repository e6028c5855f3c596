// The journal PDF of 1 000, 10 000 and 100 000 lines of the factory folder's
// journal beside the journal workbook export of the same lines, its floor, in
// the same run. At the end: the time per line of each, how far the PDF's time
// per line drifts from the smallest size to the largest, and the PDF's ratio
// to the workbook at each size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "accounting/journal_workbook.h"
#include "core/json.h"
#include "factory_data.h"
#include "ratio_reporter.h"

namespace {

using vlx::Json;
namespace acc = vlx::accounting;

constexpr int SIZES[] = {1000, 10000, 100000};

std::string name(const char* what, int lines) { return std::string(what) + "_" + std::to_string(lines); }

void BM_workbook(benchmark::State& state, const Json& lines, std::string file) {
    for (auto _ : state)
        if (!acc::export_knjizenja_excel(lines, file)) state.SkipWithError("workbook not written");
}

void BM_pdf(benchmark::State& state, const Json& lines, std::string file) {
    for (auto _ : state)
        if (!acc::export_knjizenja_pdf(lines, file)) state.SkipWithError("PDF not written");
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    // The factory folder's journal, and its first lines for the smaller sizes.
    std::map<int, Json> journals;
    for (const int lines : SIZES) journals[lines] = vlx::bench::journal(lines, 2023, 3, 500);
    // The first PDF of the process loads and registers the report fonts (and
    // the first workbook its writer): one small export of each first, so the
    // smallest size is timed for its lines and not for that.
    const Json warm_up = vlx::bench::journal(10, 2023, 3, 500);
    if (!acc::export_knjizenja_pdf(warm_up, "warm_up.pdf") || !acc::export_knjizenja_excel(warm_up, "warm_up.xlsx"))
        return 1;

    for (const int lines : SIZES) {
        const int iterations = lines >= 100000 ? 1 : 3;
        benchmark::RegisterBenchmark(name("BM_workbook", lines).c_str(), BM_workbook, std::cref(journals[lines]),
                                     name("journal", lines) + ".xlsx")
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
        benchmark::RegisterBenchmark(name("BM_pdf", lines).c_str(), BM_pdf, std::cref(journals[lines]),
                                     name("journal", lines) + ".pdf")
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
    }
    benchmark::Initialize(&argc, argv);
    vlx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\ntime per line (us): PDF, workbook, PDF / workbook\n");
    const auto first = reporter.time(name("BM_pdf", SIZES[0]));
    for (const int lines : SIZES) {
        const auto pdf = reporter.time(name("BM_pdf", lines));
        const auto book = reporter.time(name("BM_workbook", lines));
        if (!pdf || !book) continue;
        const double per_line = *pdf * 1000.0 / lines;  // ms per run -> us per line
        std::printf("  %7d lines %9.1f %9.1f %7.2fx", lines, per_line, *book * 1000.0 / lines, *pdf / *book);
        if (first) std::printf("   per line %.2fx of %d lines", per_line / (*first * 1000.0 / SIZES[0]), SIZES[0]);
        std::printf("\n");
    }
    std::printf("goal: time per line within 1.5x from %d to %d lines, %d lines within 3x of the workbook\n",
                SIZES[0], SIZES[2], SIZES[2]);
    benchmark::Shutdown();
    return 0;
}
