// Where the dashboard takes the balance-sheet and income-statement totals of
// its period from: the balance sheet at the period's end (equity with the
// result of earlier years), the income statement of the period's lines. Nothing means the statement could not be
// made (no lines, say); the dashboard then shows 0.00.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include <QDate>
#include <QString>

#include "accounting/accounting_core.h"
#include "accounting/dashboard.h"

namespace vlx::accounting {

struct Statements {
    std::optional<BalanceTotals> balance;
    std::optional<IncomeTotals> income;
};

class StatementSource {
public:
    virtual ~StatementSource() = default;
    // The statements of the active or latest period of these copies.
    virtual Statements statements(const Json& journal, const Json& chart) = 0;
};

// The calculator's statements over the page's copies, read once for both:
// the copies are what the store holds (every change is saved at once and a
// refresh reads them again), so the journal is not read twice more.
class CalculatorStatements : public StatementSource {
public:
    Statements statements(const Json& journal, const Json& chart) override {
        if (!journal.is_object() || !chart.is_object() || journal.empty() || chart.empty()) return {};
        const auto periods = AccountingCore::periods_of(journal, QDate::currentDate());
        const Period* chosen = nullptr;
        for (const auto& p : periods)
            if (p.is_active) chosen = &p;
        if (!chosen)
            for (const auto& p : periods)
                if (!chosen || std::pair(p.year, p.month) > std::pair(chosen->year, chosen->month)) chosen = &p;
        if (!chosen) return {};
        const auto day = [](const std::string& text) {
            return QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
        };
        Statements out;
        const auto books = AccountingCore::closing_books_of(journal, chart, day(chosen->end_date));
        if (books && !books->closing.empty()) {
            const BalanceSheet sheet = AccountingCore::balance_sheet_of(*books);
            out.balance = BalanceTotals{sheet.total_assets, sheet.total_liabilities, sheet.total_equity};
        }
        const auto items = AccountingCore::trial_balance_of(journal, chart, day(chosen->start_date), day(chosen->end_date));
        if (items && !items->empty()) {
            const IncomeStatement income = AccountingCore::income_statement_of(*items);
            out.income = IncomeTotals{income.total_revenue, income.total_expenses, income.net_income};
        }
        return out;
    }
};

}  // namespace vlx::accounting
