// Where the dashboard takes the balance-sheet and income-statement totals of
// its period from. Nothing means the statement could not be made (no lines
// in the period, say); the dashboard then shows 0.00.
#pragma once

#include <optional>

#include "accounting/dashboard.h"

namespace vlx::accounting {

class StatementSource {
public:
    virtual ~StatementSource() = default;
    virtual std::optional<BalanceTotals> balance_sheet() = 0;
    virtual std::optional<IncomeTotals> income_statement() = 0;
};

// Until the page has a calculator: no statements.
class NoStatements : public StatementSource {
public:
    std::optional<BalanceTotals> balance_sheet() override { return std::nullopt; }
    std::optional<IncomeTotals> income_statement() override { return std::nullopt; }
};

}  // namespace vlx::accounting
