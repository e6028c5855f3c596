// A short overview of the journal for checking what was brought in: how many
// lines and accounts, and per period and per cost centre the number of lines
// and their balance.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/json.h"

namespace vlx::accounting {

struct AnalysisGroup {
    std::size_t lines = 0;
    double duguje = 0.0;
    double potrazuje = 0.0;
    bool operator==(const AnalysisGroup&) const = default;
};

// Groups keyed by their text, in ascending order; lines without the field
// count under "Unknown", an empty field is a group of its own.
struct JournalAnalysis {
    std::size_t total_transactions = 0;
    std::size_t total_accounts = 0;
    std::map<std::string, AnalysisGroup> by_period;
    std::map<std::string, AnalysisGroup> by_cost_center;
};
JournalAnalysis analyse_journal(const Json& journal, const Json& chart);

using MoneyFormat = std::function<std::string(double)>;
// The report text; nothing when the journal holds no lines. Balances are
// debits minus credits in the company currency (format_valuta).
std::optional<std::string> analyze_imported_data(const Json& journal, const Json& chart,
                                                 const MoneyFormat& money = {});

}  // namespace vlx::accounting
