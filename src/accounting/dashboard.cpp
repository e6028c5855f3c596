/*
 * Builds the dashboard's display texts from statement totals and the journal and chart JSON. The
 * figures begin as zero texts, and a statement's slots are overwritten when its totals are
 * present, so an absent one keeps its zeros. The activity text walks the journal in stored order
 * and formats its tail.
 */
#include "accounting/dashboard.h"

#include <vector>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "core/numbers.h"

namespace vlx::accounting {

DashboardFigures initial_figures(const std::string& currency_label) {
    const std::string zero = "0.00 " + currency_label;
    return {zero, zero, zero, zero, zero, zero, "0", "0"};
}

DashboardFigures dashboard_figures(const std::optional<BalanceTotals>& balance,
                                   const std::optional<IncomeTotals>& income, const Json& journal, const Json& chart,
                                   const std::string& currency_label) {
    auto money = [&](double v) { return format_amount(v) + " " + currency_label; };
    DashboardFigures f = initial_figures(currency_label);
    if (balance) {
        const double side = balance->liabilities + balance->equity;
        // Assets 500, liabilities 300 and equity 150 give the slots 500, 450 and 50; a sheet in
        // balance shows zero in the third.
        f[0] = money(balance->assets);
        f[1] = money(side);
        f[2] = money(balance->assets - side);
    }
    if (income) {
        f[3] = money(income->revenue);
        f[4] = money(income->expenses);
        f[5] = money(income->net_income);
    }
    f[6] = std::to_string(journal.is_object() ? journal.size() : 0);
    f[7] = std::to_string(chart.is_object() ? chart.size() : 0);
    return f;
}

std::string recent_activity_text(const Json& journal, const std::string& heading,
                                 const std::string& currency_label) {
    std::string out = heading + ":\n\n";
    if (!journal.is_object()) return out;
    std::vector<const Json*> lines;
    for (const auto& [key, line] : journal.items()) lines.push_back(&line);
    // With 13 lines `from` is 3, so indexes 3 to 12 are shown; the test keeps the unsigned
    // subtraction from wrapping below ten.
    const std::size_t from = lines.size() > 10 ? lines.size() - 10 : 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const Json& line = *lines[i];
        const double debit = core::number_field(line, "duguje");
        // The credit stands in when the debit counts as zero, so a credit posting shows its own
        // amount.
        const double amount = core::je_nula(debit) ? core::number_field(line, "potrazuje") : debit;
        out += "📅 " + core::text_of(line, accounting::line::datum, "N/A") + "\n";
        out += "   " + core::text_of(line, "opis", "N/A") + "\n";
        out += "   [MONEY] " + format_amount(amount) + " " + currency_label + "\n\n";
    }
    return out;
}

}  // namespace vlx::accounting
