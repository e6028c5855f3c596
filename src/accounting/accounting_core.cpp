// The accounting calculator over the stored journal and chart: the monthly
// periods, the rows of the account and journal views, and one account's
// balance and movement. Trial balances, statements, the journal check and
// the workbook of everything stand in files of their own.
#include "accounting/accounting_core.h"

#include <algorithm>
#include <tuple>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "accounting/calculator_parts.h"
#include "core/text.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using core::Failure;
using calculator::active_or_latest;
using calculator::counted_status;
using calculator::field_text;
using calculator::for_each_record;
using calculator::iso;
using calculator::line_date;

// The last day comes from stepping one month on from the 1st and one day back, so month lengths
// and leap years need no table: for 2024-02 the start is 2024-02-01, one month on is 2024-03-01,
// and the end is 2024-02-29. The id stays 0 here, because periods_of numbers the periods once
// their order is final.
Period make_period(int year, int month, const QDate& today, bool from_journal) {
    Period p;
    p.year = year;
    p.month = month;
    const QDate start(year, month, 1);
    p.period_name = start.toString("yyyy-MM").toStdString();
    p.start_date = iso(start);
    p.end_date = iso(start.addMonths(1).addDays(-1));
    p.is_active = year == today.year() && month == today.month();
    p.from_journal = from_journal;
    return p;
}

}  // namespace

AccountingCore::AccountingCore(AccountingStore& store, CoreLogger logger, const system::Clock& clock)
    : store_(store), logger_(std::move(logger)), clock_(clock) {}

// A stored value that is neither an object nor an array, such as null, becomes an empty object, so
// the callers can walk it without a check. Arrays do pass, which is why get_accounts tests the
// shape again.
Json AccountingCore::load(DataSetId id) const {
    Json data = store_.load(id).data;
    if (!data.is_object() && !data.is_array()) return Json::object();
    return data;
}

void AccountingCore::error(const std::string& message) const {
    if (logger_) logger_(message, "ERROR");
}


std::vector<Period> AccountingCore::periods_of(const Json& journal, const QDate& today) {
    std::vector<Period> periods;
    if (!journal.empty()) {
        std::vector<std::pair<int, int>> months;
        for_each_record(journal, [&](const Json& line) {
            // A line whose date does not read adds no month, so it cannot create a period of its
            // own.
            if (const auto d = line_date(line)) months.emplace_back(d->year(), d->month());
        });
        // Sorting must come first, since unique drops only neighbouring duplicates. Pairs compare
        // by year and then month, so 2023-12 stands before 2024-01. Lines dated in 2024-03,
        // 2024-01 and 2024-03 leave two periods, January with id 1 and March with id 2.
        std::sort(months.begin(), months.end());
        months.erase(std::unique(months.begin(), months.end()), months.end());
        for (const auto& [y, m] : months) periods.push_back(make_period(y, m, today, true));
    }
    // This also covers a journal that has lines but no readable date among them. The result is
    // therefore never empty: it falls back to the twelve months of today's year.
    if (periods.empty())
        for (int m = 1; m <= 12; ++m) periods.push_back(make_period(today.year(), m, today, false));
    // An id is only a position, so it holds for this journal alone: the first line posted in an
    // earlier month moves the ids of the later ones up by one.
    for (std::size_t i = 0; i < periods.size(); ++i) periods[i].id = static_cast<int>(i + 1);
    return periods;
}

std::vector<Period> AccountingCore::get_periods() const {
    try {
        return periods_of(load(DataSetId::accounting_knjizenja), clock_.now().date());
    } catch (const std::exception& e) {
        error(std::string("Greška pri dobavljanju perioda: ") + e.what());
        return {};
    }
}

int AccountingCore::_get_active_or_latest_period_id() const {
    try {
        return active_or_latest(periods_of(load(DataSetId::accounting_knjizenja), clock_.now().date()));
    } catch (const std::exception& e) {
        error(std::string("Error getting active period: ") + e.what());
        // Id 1 exists in whatever periods_of returns, which makes it usable as a fallback.
        return 1;
    }
}


Json AccountingCore::get_accounts() const {
    try {
        const Json chart = load(DataSetId::accounting_kontni_okvir);
        Json rows = Json::array();
        // The account codes are the keys of the map, so a chart stored as an array yields no rows
        // here and ends in the placeholders.
        if (chart.is_object()) {
            for (const auto& [key, acc] : chart.items()) {
                if (!acc.is_object()) continue;
                // The id counts the rows already pushed, not the records seen, so skipped records
                // leave no gap in the numbering.
                rows.push_back({{"id", rows.size() + 1},
                                {"account_code", key},
                                {"account_name", acc.value(std::string(account::naziv), Json(""))},
                                {"account_type", acc.value(std::string(account::tip), Json("ASSET"))},
                                {"account_class", acc.value(std::string(account::klasa), Json(1))}});
            }
        }
        // The placeholders appear only when the chart gives no row at all, and they are never
        // stored. A failure returns an empty array instead, so the two cases differ for the
        // caller.
        if (!rows.empty()) return rows;
        const std::vector<std::tuple<int, const char*, const char*, const char*, int>> placeholders = {
            {1, "1000", "Gotovina u banci", "ASSET", 1},
            {2, "2000", "Obaveze", "LIABILITY", 4},
            {3, "3000", "Kapital", "EQUITY", 6},
            {4, "4000", "Prihodi", "REVENUE", 8},
            {5, "5000", "Troškovi", "EXPENSE", 9}};
        for (const auto& [id, code, name, type, cls] : placeholders)
            rows.push_back({{"id", id},
                            {"account_code", code},
                            {"account_name", name},
                            {"account_type", type},
                            {"account_class", cls}});
        return rows;
    } catch (const std::exception& e) {
        error(std::string("Greška pri dobavljanju konta: ") + e.what());
        return Json::array();
    }
}

Json AccountingCore::get_journal_entries() const {
    try {
        const Json journal = load(DataSetId::accounting_knjizenja);
        Json rows = Json::array();
        for_each_record(journal, [&](const Json& line) {
            // A line without an id takes its position in the view. The amounts go out as stored,
            // without passing through stored_amount, so an amount that does not read as a number
            // still shows here and does not fail the view.
            rows.push_back({{"id", line.value(std::string(line::id), Json(rows.size() + 1))},
                            {"entry_date", line.value(std::string(line::datum), Json(""))},
                            {"description", line.value(std::string(line::opis), Json(""))},
                            {"total_debit", line.value(std::string(line::duguje), Json(0))},
                            {"total_credit", line.value(std::string(line::potrazuje), Json(0))},
                            {"created_at", line.value(std::string(line::datum_kreiranja), Json(""))},
                            {"status", line.value(std::string(line::status), Json("active"))}});
        });
        return rows;
    } catch (const std::exception& e) {
        error(std::string("Greška pri dobavljanju knjiženja: ") + e.what());
        return Json::array();
    }
}


// The journal is loaded once and serves both the choice of the period and the trial balance, so
// the period id and the figures belong to the same data. The result is signed towards debit:
// closing debit 100 and closing credit 350 give -250. A result of 0.0 also stands for an account
// not in the trial balance, a refused trial balance and an exception.
double AccountingCore::get_account_balance(std::string_view account_code, std::optional<int> period_id) const {
    try {
        const Json journal = load(DataSetId::accounting_knjizenja);
        const Json chart = load(DataSetId::accounting_kontni_okvir);
        int pid = 0;
        if (period_id) {
            pid = *period_id;
        } else {
            const QDate today = clock_.now().date();
            const auto periods = periods_of(journal, today);
            if (periods.empty()) return 0.0;
            pid = 1;
            for (const auto& p : periods)
                if (p.month == today.month()) {
                    pid = p.id;
                    break;
                }
        }
        const auto tb = trial_balance_for_period(pid, journal, chart);
        if (!tb) return 0.0;
        for (const auto& item : *tb)
            if (item.account_code == account_code) return item.closing_debit - item.closing_credit;
        return 0.0;
    } catch (const std::exception& e) {
        error("Greška pri dobavljanju stanja konta " + std::string(account_code) + ": " + e.what());
        return 0.0;
    }
}

std::vector<MovementRow> AccountingCore::get_account_movement(std::string_view account_code, const Json& start_date,
                                                              const Json& end_date) const {
    const auto start = _to_date(start_date);
    const auto end = _to_date(end_date);
    // Both dates are checked before the journal is loaded. When neither reads, the message gives
    // the reason for the start date.
    if (!start || !end) {
        error("Invalid date format in get_account_movement: " + (!start ? start.error() : end.error()).text());
        return {};
    }
    try {
        std::vector<MovementRow> rows;
        const Json journal = load(DataSetId::accounting_knjizenja);
        std::optional<Failure> failed;
        for_each_record(journal, [&](const Json& line) {
            // A return leaves only this lambda and not the walk, so the remaining lines are passed
            // over here and the first failure is the one reported.
            if (failed) return;
            const auto konto = line.find(line::konto);
            // The type is tested before get_ref, which throws on a value that is not a string. The
            // code must match exactly, with no trimming.
            if (konto == line.end() || !konto->is_string() || konto->get_ref<const std::string&>() != account_code)
                return;
            if (!counted_status(line)) return;
            const auto date = line_date(line);
            // Both ends belong to the range: 2024-01-01 to 2024-01-31 keeps a line dated on the
            // 31st. A line without a readable date is left out.
            if (!date || *date < *start || *date > *end) return;
            // Amounts are read only after all the filters, so an unreadable amount on another
            // account or outside the range does not spoil this result.
            const auto debit = stored_amount(line, line::duguje);
            const auto credit = stored_amount(line, line::potrazuje);
            if (!debit || !credit) {
                failed = !debit ? debit.error() : credit.error();
                return;
            }
            rows.push_back({line.value(std::string(line::datum), Json("")), field_text(line, line::opis), *debit,
                            *credit, *debit - *credit});
        });
        // Rows gathered before the failure are dropped, so the caller gets no partial movement
        // that could pass for a full one.
        if (failed) {
            error("Greška pri dobavljanju prometa konta " + std::string(account_code) + ": " + failed->text());
            return {};
        }
        return rows;
    } catch (const std::exception& e) {
        error("Greška pri dobavljanju prometa konta " + std::string(account_code) + ": " + e.what());
        return {};
    }
}

}  // namespace vlx::accounting
