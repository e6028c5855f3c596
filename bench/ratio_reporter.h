// The console reporter of our benchmarks: it keeps each benchmark's time
// (the median when run with --benchmark_repetitions) and prints chosen ones
// as ratios to a floor measured in the same run.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace vlx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // With `with_args`, a benchmark is named "BM_x/<args>" so runs of one
    // function with different sizes stay apart.
    explicit RatioReporter(bool with_args = false) : with_args_(with_args) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name =
                    with_args_ ? run.run_name.function_name + "/" + run.run_name.args : run.run_name.function_name;
            if (median || !medians_.count(name)) times_[name] = run.GetAdjustedRealTime();
            if (median) medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Real time per iteration, in the benchmarks' time unit.
    std::optional<double> time(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? std::nullopt : std::optional<double>(it->second);
    }

    // One line per name that ran: its ratio to `floor` (and its time with
    // `with_time`), under `heading`.
    void print_ratios(const char* heading, const std::string& floor, std::initializer_list<const char*> names,
                      bool with_time = false) const {
        std::printf("\n%s\n", heading);
        for (const char* name : names) print_ratio(name, floor, with_time);
    }

    void print_ratio(const std::string& name, const std::string& floor, bool with_time = false) const {
        const auto a = time(name), b = time(floor);
        if (!a || !b) return;
        if (with_time)
            std::printf("  %-28s %10.2f %7.2fx\n", name.c_str(), *a, *a / *b);
        else
            std::printf("  %-28s %7.2fx\n", name.c_str(), *a / *b);
    }

private:
    bool with_args_;
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace vlx::bench
