// Where the dashboard takes the balance-sheet and income-statement totals of
// its period from. Nothing means the statement could not be made (no lines
// in the period, say); the dashboard then shows 0.00.
#pragma once

#include <optional>

#include "accounting/accounting_core.h"
#include "accounting/dashboard.h"

namespace vlx::accounting {

class StatementSource {
public:
    virtual ~StatementSource() = default;
    virtual std::optional<BalanceTotals> balance_sheet() = 0;
    virtual std::optional<IncomeTotals> income_statement() = 0;
};

// No statements (a page whose calculator could not be built).
class NoStatements : public StatementSource {
public:
    std::optional<BalanceTotals> balance_sheet() override { return std::nullopt; }
    std::optional<IncomeTotals> income_statement() override { return std::nullopt; }
};

// The calculator's statements of its active or latest period.
class CalculatorStatements : public StatementSource {
public:
    explicit CalculatorStatements(AccountingStore& store) : core_(store) {}
    std::optional<BalanceTotals> balance_sheet() override {
        const auto sheet = core_.generate_balance_sheet(core_._get_active_or_latest_period_id());
        if (!sheet) return std::nullopt;
        return BalanceTotals{sheet->total_assets, sheet->total_liabilities, sheet->total_equity};
    }
    std::optional<IncomeTotals> income_statement() override {
        const auto income = core_.generate_income_statement(core_._get_active_or_latest_period_id());
        if (!income) return std::nullopt;
        return IncomeTotals{income->total_revenue, income->total_expenses, income->net_income};
    }

private:
    AccountingCore core_;
};

}  // namespace vlx::accounting
