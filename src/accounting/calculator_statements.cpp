// The balance sheet, the income statement and the eight ratios the
// calculator makes from trial balances, and the same asked of it for one
// period of the stored journal: the balance sheet from the closing balances
// at the period's end and the results of earlier years and of the period's
// year, the income statement from the period's own lines.
#include "accounting/accounting_core.h"

#include <cmath>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "accounting/calculator_parts.h"
#include "core/numbers.h"
#include "core/text.h"

namespace vlx::accounting {
namespace {

using core::Result;
using calculator::debit_normal;
using calculator::group_of_number;

// The group an item counts in on the statements: its own, else that of its
// class number (a user class thus counts as ASSETS).
std::string statement_group(const TrialBalanceItem& item) {
    // An item's own group always wins over its class number. A number outside 1 to 9 gives an
    // empty group, which matches no branch in the callers, so such an item enters no statement and
    // no ratio.
    if (!item.account_class_group.empty()) return item.account_class_group;
    return group_of_number(item.account_class);
}

// Turns a closing balance so that the usual side of its group is positive. A liability with
// closing debit 200 and credit 500 has debit less credit of -300 and comes back as 300; a negative
// result means the account stands on its unusual side, and it then lowers its group's total.
double signed_balance(const TrialBalanceItem& item, std::string_view group) {
    const double debit_less_credit = item.closing_debit - item.closing_credit;
    return debit_normal(group) ? debit_less_credit : -debit_less_credit;
}

}  // namespace


// Sorts closing balances into three row lists and adds each total in the same step as its row, so
// a skipped item is missing from both. The results of earlier years and of the year come ready in
// the books, because revenue and expense accounts get no row here.
BalanceSheet AccountingCore::balance_sheet_of(const ClosingBooks& books) {
    BalanceSheet sheet;
    for (const auto& item : books.closing) {
        if (item.off_balance) continue;
        const std::string group = statement_group(item);
        if (group == REVENUE || group == EXPENSES) continue;  // in the results below
        const double balance = signed_balance(item, group);
        if (shows_as_zero(balance)) continue;
        BalanceSheetRow row{item.account_code, item.account_name, balance, group};
        if (group == ASSETS) {
            sheet.assets.push_back(row);
            sheet.total_assets += balance;
        } else if (group == LIABILITIES) {
            sheet.liabilities.push_back(row);
            sheet.total_liabilities += balance;
        } else if (group == EQUITY) {
            sheet.equity.push_back(row);
            sheet.total_equity += balance;
        }
    }
    sheet.earlier_years_result = books.earlier_years_result;
    sheet.year_result = books.year_result;
    // The earlier result joins the equity total without a row, so that total can differ from the
    // sum of the equity rows. The year's result stays out of it and is added only in the check
    // below; adding it here too would count it twice. With assets 1000, liabilities 400, equity
    // rows 300, earlier years 200 and the year 100, total equity is 500 and 400 + 500 + 100
    // matches the assets.
    sheet.total_equity += books.earlier_years_result;
    sheet.balance_check = std::abs(sheet.total_assets - (sheet.total_liabilities + sheet.total_equity +
                                                         sheet.year_result)) < core::AMOUNT_TOLERANCE;
    return sheet;
}

IncomeStatement AccountingCore::income_statement_of(const TrialBalance& items) {
    IncomeStatement st;
    double costs = 0.0;
    for (const auto& item : items) {
        if (item.off_balance) continue;
        const std::string group = statement_group(item);
        if (group != REVENUE && group != EXPENSES) continue;
        const double amount = signed_balance(item, group);
        if (shows_as_zero(amount)) continue;
        IncomeRow row{item.account_code, item.account_name, amount};
        if (group == REVENUE) {
            st.revenue.push_back(row);
            st.total_revenue += amount;
        } else {
            st.expenses.push_back(row);
            st.total_expenses += amount;
            // Only expenses with this word in their name reduce gross profit, while all of them
            // reduce net income. With revenue 1000, a "Trošak materijala" of 300 and another
            // expense of 200 without the word, gross profit is 700 and net income 500. Lowercasing
            // first lets a capitalised name match.
            if (core::lower_unicode(item.account_name).find("trošak") != std::string::npos) costs += amount;
        }
    }
    st.net_income = st.total_revenue - st.total_expenses;
    st.gross_profit = st.total_revenue - costs;
    st.operating_income = st.net_income;
    return st;
}

// Assets, liabilities and equity come from the closing books, revenue and expenses from the
// period's trial balance, so the two arguments must belong to the same period. Equity starts from
// the earlier years' result and leaves out the year's, as the balance sheet's total does.
Kpis AccountingCore::kpis_of(const ClosingBooks& books, const TrialBalance& period) {
    double assets = 0.0, quick = 0.0, liabilities = 0.0, equity = books.earlier_years_result, revenue = 0.0,
           expenses = 0.0;
    for (const auto& item : books.closing) {
        if (item.off_balance) continue;
        const std::string group = statement_group(item);
        const double balance = signed_balance(item, group);
        if (group == ASSETS) {
            assets += balance;
            const std::string name = core::lower_unicode(item.account_name);
            // Assets whose lowercased name contains one of these stock or material words count in
            // total assets but not in the quick ones.
            if (name.find("zaliha") == std::string::npos && name.find("zalihe") == std::string::npos &&
                name.find("materijal") == std::string::npos)
                quick += balance;
        } else if (group == LIABILITIES) {
            liabilities += balance;
        } else if (group == EQUITY) {
            equity += balance;
        }
    }
    for (const auto& item : period) {
        if (item.off_balance) continue;
        const std::string group = statement_group(item);
        if (group == REVENUE)
            revenue += signed_balance(item, group);
        else if (group == EXPENSES)
            expenses += signed_balance(item, group);
    }
    const double net = revenue - expenses;
    // A zero or negative denominator gives 0.0, so a ratio of zero can also mean that there was
    // nothing to divide by. Scale 100 makes a percentage: liabilities 400 over assets 1000 give a
    // debt ratio of 40, while the current ratio, at scale 1, is 2.5.
    auto ratio = [](double num, double den, double scale) { return den > 0.0 ? round_ratio(num / den * scale) : 0.0; };
    return {{"current_ratio", ratio(assets, liabilities, 1.0)},   {"quick_ratio", ratio(quick, liabilities, 1.0)},
            {"debt_ratio", ratio(liabilities, assets, 100.0)},    {"equity_ratio", ratio(equity, assets, 100.0)},
            {"profit_margin", ratio(net, revenue, 100.0)},        {"roa", ratio(net, assets, 100.0)},
            {"roe", ratio(net, equity, 100.0)},                   {"asset_turnover", ratio(revenue, assets, 1.0)}};
}

Result<BalanceSheet> AccountingCore::generate_balance_sheet(int period_id) const {
    try {
        const auto books = closing_books_for_period(period_id, load(core::DataSetId::accounting_knjizenja),
                                                    load(core::DataSetId::accounting_kontni_okvir));
        // The test for a missing result must come before the look inside it.
        if (!books || books->closing.empty()) return core::Failure{"nema_podataka_za_bilans_stanja", Json::object(), "No data for the balance sheet"};
        return balance_sheet_of(*books);
    } catch (const std::exception& e) {
        error(std::string("Greška pri generisanju bilansa: ") + e.what());
        return core::fail("bilans_stanja_nije_izracunat", "The balance sheet could not be calculated: {uzrok}",
                          Json{{"uzrok", e.what()}});
    }
}

Result<IncomeStatement> AccountingCore::generate_income_statement(int period_id) const {
    try {
        const auto tb = calculate_trial_balance(period_id);
        if (!tb || tb->empty()) return core::Failure{"nema_podataka_za_bilans_uspeha", Json::object(), "No data for the income statement"};
        return income_statement_of(*tb);
    } catch (const std::exception& e) {
        error(std::string("Greška pri generisanju bilansa uspeha: ") + e.what());
        return core::fail("bilans_uspeha_nije_izracunat", "The income statement could not be calculated: {uzrok}",
                          Json{{"uzrok", e.what()}});
    }
}

// No data and a caught exception both give an empty set of ratios, unlike the two statements,
// which return a failure with its reason; here the reason goes only to the error log.
Kpis AccountingCore::calculate_kpis(int period_id) const {
    try {
        // Loaded once and passed to both calculations, so the closing books and the period's trial
        // balance rest on the same journal and chart.
        const Json journal = load(core::DataSetId::accounting_knjizenja);
        const Json chart = load(core::DataSetId::accounting_kontni_okvir);
        const auto books = closing_books_for_period(period_id, journal, chart);
        if (!books || books->closing.empty()) return {};
        const auto period = trial_balance_for_period(period_id, journal, chart);
        if (!period) return {};
        return kpis_of(*books, *period);
    } catch (const std::exception& e) {
        error(std::string("Greška pri kalkulaciji KPI: ") + e.what());
        return {};
    }
}

}  // namespace vlx::accounting
