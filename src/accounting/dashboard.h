// The dashboard's eight key figures and its list of recent journal lines,
// from the statement totals of one period and the page's copies.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/json.h"

namespace vlx::accounting {

struct BalanceTotals {
    double assets = 0.0, liabilities = 0.0, equity = 0.0;
};
struct IncomeTotals {
    double revenue = 0.0, expenses = 0.0, net_income = 0.0;
};

// The eight value texts in grid order: assets, the whole liabilities side
// (liabilities and equity), assets less that side, revenue, expenses, net
// income, journal lines, accounts. Money carries " " and the currency
// label; a statement that could not be made shows 0.00.
using DashboardFigures = std::array<std::string, 8>;
DashboardFigures dashboard_figures(const std::optional<BalanceTotals>& balance,
                                   const std::optional<IncomeTotals>& income, const Json& journal, const Json& chart,
                                   const std::string& currency_label);
// The texts before the first update: "0.00 " and the label, and "0".
DashboardFigures initial_figures(const std::string& currency_label);

// The recent-activity text: the heading, ":", an empty line, then the last
// ten journal lines (oldest first), each its date, description and amount.
std::string recent_activity_text(const Json& journal, const std::string& heading,
                                 const std::string& currency_label);

}  // namespace vlx::accounting
