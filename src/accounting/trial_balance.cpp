// Trial balances: the journal's counted lines within a range summed per
// account, each account classed by the chart or, when the chart lacks it,
// each line by the class it copied (by the first digit of its account's
// number when it copied none), and closed on the side its balance lies. The closing
// balances at a date are the same over every line up to it.
#include "accounting/accounting_core.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "accounting/calculator_parts.h"
#include "core/text.h"

namespace vlx::accounting {
namespace {

// The trial balance's failure on an unexpected error, with its message.
core::Failure trial_balance_failed(std::string_view what) {
    return core::fail("proba_stanja_nije_izracunata", "The trial balance could not be calculated: {uzrok}",
                      Json{{"uzrok", std::string(what)}});
}

// A date of the range that does not read, with the reader's message.
core::Failure range_date_unread(const core::Failure& cause) {
    return core::fail("datum_raspona_se_ne_cita", "Invalid date format: {uzrok}",
                      Json{{"uzrok", core::keyed_field(cause)}});
}

using core::DataSetId;
using core::Failure;
using core::Result;
using calculator::counted_status;
using calculator::debit_normal;
using calculator::field_text;
using calculator::for_each_record;
using calculator::group_of_number;
using calculator::iso;
using calculator::line_date;

// Goes back from a group to one class number that stands for it. Assets, an empty group and the
// off-balance group share the fallback 1, so the number alone does not tell them apart;
// account_class_group and off_balance do.
int class_number_of_group(std::string_view group) {
    if (group == LIABILITIES) return 4;
    if (group == EQUITY) return 6;
    if (group == REVENUE) return 8;
    if (group == EXPENSES) return 9;
    return 1;
}

// Fills an item from its chart account. The class comes from klasa, then from account_class, then
// from the default 1; a value that is not truthy counts as absent and lets the next one decide.
// item.account_code must be set before the call, because it becomes the name of an account without
// one.
void classify_in_chart(TrialBalanceItem& item, const Json& acc) {
    Json raw = 1;
    if (const auto k = acc.find(account::klasa); k != acc.end() && core::truthy(*k))
        raw = *k;
    else if (const auto a = acc.find(account::account_class); a != acc.end() && core::truthy(*a))
        raw = *a;
    const auto tip_field = acc.find(account::tip);
    const std::string tip =
        tip_field != acc.end() && !tip_field->is_null() ? core::value_text(*tip_field) : std::string("ASSET");
    // A whole-number class keeps its own number and the account's tip as they stand, and only the
    // group is derived. Anything else, a fractional number included, goes through
    // _normalize_class_name below.
    if (raw.is_number_integer() || raw.is_number_unsigned()) {
        const long long number = raw.get<long long>();
        item.account_class = static_cast<int>(number);
        item.account_type = tip;
        item.account_class_group = group_of_number(number);
    } else {
        // A class given as text decides the account's type itself, so tip counts only when the
        // text is not recognised. In that case the group stays empty and the class number is 1.
        const std::string group = _normalize_class_name(raw);
        item.account_type = group.empty() ? tip : (debit_normal(group) ? "ASSET" : "LIABILITY");
        item.account_class_group = group;
        item.account_class = class_number_of_group(group);
    }
    const auto naziv = acc.find(account::naziv);
    item.account_name = naziv != acc.end() && core::truthy(*naziv) ? core::value_text(*naziv) : item.account_code;
    const auto k = acc.find(account::klasa);
    // Only klasa can mark an account as off-balance, not account_class, and it must be text. The
    // flag is set apart from the group worked out above.
    item.off_balance = k != acc.end() && k->is_string() &&
                       core::to_qstring(k->get_ref<const std::string&>()).trimmed().toUpper() ==
                           QString::fromUtf8(FREEGROUP.data(), static_cast<qsizetype>(FREEGROUP.size()));
}

// Classes an item by the group its lines count in, since there is no chart account to read. An
// off-balance item is flagged and left without a group, and takes type ASSET and class number 1.
// As in classify_in_chart, account_code must already be set, because the name is built from it.
void classify_off_chart(TrialBalanceItem& item, std::string_view group) {
    item.off_balance = group == FREEGROUP;
    item.account_class_group = item.off_balance ? std::string() : std::string(group);
    item.account_type = item.off_balance || debit_normal(group) ? "ASSET" : "LIABILITY";
    item.account_class = class_number_of_group(group);
    item.account_name = "Konto " + item.account_code + " (nedefinisano u kontnom okviru)";
}

}  // namespace

// Numbers are cut towards zero before they are grouped, so 4.7 counts as 4. Text is trimmed and
// upper-cased, then matched against the Serbian and English names. A number written as text, such
// as "4", matches none of them and gives an empty group, which callers take as "no class".
std::string _normalize_class_name(const Json& value) {
    if (value.is_number()) return group_of_number(static_cast<long long>(std::trunc(value.get<double>())));
    if (!value.is_string()) return {};
    const std::string s = core::to_std_string(core::to_qstring(value.get_ref<const std::string&>()).trimmed().toUpper());
    if (s == "AKTIVA" || s == "ASSET" || s == "ASSETS") return std::string(ASSETS);
    if (s == "PASIVA" || s == "LIABILITY" || s == "LIABILITIES") return std::string(LIABILITIES);
    if (s == "CAPITAL" || s == "EQUITY") return std::string(EQUITY);
    if (s == "PRIHOD" || s == "PRIHODI" || s == "REVENUE") return std::string(REVENUE);
    if (s == "RASHOD" || s == "RASHODI" || s == "EXPENSE" || s == "EXPENSES") return std::string(EXPENSES);
    return {};
}

// The off-balance class is tested before the names, as _normalize_class_name has no entry of its
// own for it. An empty result means that the line copied no class that can be used.
std::string copied_class_group(const Json& line) {
    const auto it = line.find(line::klasa);
    if (it == line.end()) return {};
    if (it->is_string() &&
        core::to_qstring(it->get_ref<const std::string&>()).trimmed().toUpper() ==
            QString::fromUtf8(FREEGROUP.data(), static_cast<qsizetype>(FREEGROUP.size())))
        return std::string(FREEGROUP);
    return _normalize_class_name(*it);
}

// The class copied on the line wins over the account's number. With none copied, "5400" counts as
// expenses and "2020" as liabilities. An empty number, one that starts with a letter, and the
// digits 0, 1, 8 and 9 count as assets. These leading digits are not the class numbers of
// class_number_of_group, where equity is 6 and not 3.
std::string off_chart_group(const Json& line) {
    if (std::string copied = copied_class_group(line); !copied.empty()) return copied;
    const std::string trimmed = core::to_std_string(core::to_qstring(field_text(line, line::konto)).trimmed());
    const char first = !trimmed.empty() && trimmed[0] >= '0' && trimmed[0] <= '9' ? trimmed[0] : '1';
    switch (first) {
        case '2': return std::string(LIABILITIES);
        case '3': return std::string(EQUITY);
        case '4':
        case '5': return std::string(EXPENSES);
        case '6':
        case '7': return std::string(REVENUE);
        default: return std::string(ASSETS);
    }
}


namespace {

// Counted lines dated from `start` (or from the first line, when there is
// none) to `end`.
struct Range {
    std::optional<QDate> start;
    QDate end;
    // Both ends belong to the range, and a missing start leaves it open towards the past.
    bool holds(const QDate& d) const { return !(start && d < *start) && !(end < d); }
};

// The counted lines of each range summed per account and classed, in one
// walk over the journal; each range's items in the order of their first
// line in it, each sum in the order of the lines, as a walk of its own
// would give them. Lines of an account the chart lacks are summed apart by
// the group each counts in (off_chart_group).
Result<std::vector<TrialBalance>> sum_lines(const Json& journal, const Json& chart, const std::vector<Range>& ranges) {
    // There is one balance per range even when nothing can be summed, so callers may take front()
    // or a fixed index without checking the size.
    std::vector<TrialBalance> out(ranges.size());
    if (journal.empty() || chart.empty()) return out;
    std::unordered_map<std::string, const Json*> accounts;
    // Accounts are found by their key in the chart, not by a number stored inside them. A chart
    // that is not an object leaves the map empty, and every line is then classed as off-chart. The
    // pointers lead into chart, which must stay unchanged during the walk.
    if (chart.is_object()) {
        accounts.reserve(chart.size());
        for (auto it = chart.begin(); it != chart.end(); ++it)
            if (it.value().is_object()) accounts.emplace(it.key(), &it.value());
    }
    // For each range, the position of every key in that range's items. Positions stay valid while
    // the vector grows, where pointers to items would not.
    std::vector<std::unordered_map<std::string, std::size_t>> index(ranges.size());
    Failure failed;
    bool ok = true;
    for_each_record(journal, [&](const Json& line) {
        // Once a line has failed, the remaining lines are passed over here. Lines whose status
        // does not count and lines without a date leave before their amounts are looked at, so a
        // bad amount on them does no harm.
        if (!ok || !counted_status(line)) return;
        const auto date = line_date(line);
        if (!date) return;
        const auto debit = stored_amount(line, line::duguje);
        const auto credit = stored_amount(line, line::potrazuje);
        bool read = false;
        std::string konto, key, group;
        const Json* account = nullptr;
        for (std::size_t r = 0; r < ranges.size(); ++r) {
            if (!ranges[r].holds(*date)) continue;
            // An unreadable amount matters only when the line falls in one of the ranges. It then
            // fails the whole call, for every range, and the debit's error is reported first if
            // both are unreadable.
            if (!debit || !credit) {
                failed = !debit ? debit.error() : credit.error();
                ok = false;
                return;
            }
            // The account is looked up at the first range that holds the line, and the result
            // serves the later ranges too.
            if (!read) {
                read = true;
                konto = field_text(line, line::konto);
                const auto acc = accounts.find(konto);
                if (acc != accounts.end()) {
                    account = acc->second;
                    key = konto;
                } else {
                    group = off_chart_group(line);
                    // The group is part of the key, so an off-chart account may give several
                    // items. If account 4999 has one line copied as revenue and another as
                    // expenses, two items appear, both with account_code 4999. The control
                    // character keeps the number and the group apart.
                    key = konto + '\x1f' + group;
                }
            }
            auto& items = out[r];
            // items.size() is the position the new item is about to take. For a key already
            // present, emplace changes nothing and returns the position stored earlier.
            auto [it, added] = index[r].emplace(key, items.size());
            if (added) {
                items.emplace_back();
                items.back().account_code = konto;
                if (account)
                    classify_in_chart(items.back(), *account);
                else
                    classify_off_chart(items.back(), group);
            }
            items[it->second].debit += *debit;
            items[it->second].credit += *credit;
        }
    });
    if (!ok) return failed;
    for (auto& items : out)
        for (auto& item : items) {
            // Closed on the side the balance lies, whatever the account's type.
            const double net = item.debit - item.credit;
            // At most one side is filled: debit 500 and credit 800 give a net of -300, so
            // closing_debit is 0 and closing_credit is 300.
            item.closing_debit = std::max(0.0, net);
            item.closing_credit = std::max(0.0, -net);
        }
    return out;
}

Result<TrialBalance> sum_range(const Json& journal, const Json& chart, const Range& range) {
    auto sums = sum_lines(journal, chart, {range});
    if (!sums) return sums.error();
    return std::move(sums->front());
}

}  // namespace

Result<TrialBalance> AccountingCore::trial_balance_of(const Json& journal, const Json& chart, const QDate& start,
                                                      const QDate& end) {
    return sum_range(journal, chart, Range{start, end});
}

// Takes three balances from one walk. For a date at the end of May these are all lines up to that
// day, all lines up to 31 December before it, and the lines from 1 January to that day. The first
// is kept as the closing balance; of the other two only the net income is kept.
Result<ClosingBooks> AccountingCore::closing_books_of(const Json& journal, const Json& chart, const QDate& date) {
    const QDate year_start(date.year(), 1, 1);
    auto sums = sum_lines(journal, chart,
                          {Range{std::nullopt, date}, Range{std::nullopt, year_start.addDays(-1)}, Range{year_start, date}});
    if (!sums) return sums.error();
    ClosingBooks books;
    // The indexes follow the order of the ranges passed above, so the two must be changed
    // together.
    books.closing = std::move((*sums)[0]);
    books.earlier_years_result = income_statement_of((*sums)[1]).net_income;
    books.year_result = income_statement_of((*sums)[2]).net_income;
    return books;
}

// The periods are worked out from the journal and today's date at each call, then searched by id.
// An id that is not among them gives no days, which the callers turn into an empty result and not
// a failure.
std::optional<std::pair<QDate, QDate>> AccountingCore::period_days(int period_id, const Json& journal) const {
    const auto periods = periods_of(journal, clock_.now().date());
    const auto p = std::find_if(periods.begin(), periods.end(), [&](const Period& x) { return x.id == period_id; });
    if (p == periods.end()) return std::nullopt;
    const auto day = [](const std::string& text) {
        return QDate::fromString(QString::fromStdString(text), "yyyy-MM-dd");
    };
    return std::pair(day(p->start_date), day(p->end_date));
}

Result<TrialBalance> AccountingCore::trial_balance_for_period(int period_id, const Json& journal,
                                                              const Json& chart) const {
    if (journal.empty() || chart.empty()) return TrialBalance{};
    const auto days = period_days(period_id, journal);
    if (!days) return TrialBalance{};
    auto items = trial_balance_of(journal, chart, days->first, days->second);
    if (!items) error("Greška pri kalkulaciji probe stanja: " + items.error().text());
    return items;
}

Result<ClosingBooks> AccountingCore::closing_books_for_period(int period_id, const Json& journal,
                                                             const Json& chart) const {
    if (journal.empty() || chart.empty()) return ClosingBooks{};
    const auto days = period_days(period_id, journal);
    if (!days) return ClosingBooks{};
    // Only the period's last day is used, because the closing books run from the first line of the
    // journal and not from the period's start.
    auto books = closing_books_of(journal, chart, days->second);
    if (!books) error("Greška pri kalkulaciji probe stanja: " + books.error().text());
    return books;
}

// Failures that are returned were already logged by trial_balance_for_period. The catch deals with
// thrown exceptions, which it logs and turns into a failure, so that they do not reach the caller.
Result<TrialBalance> AccountingCore::calculate_trial_balance(int period_id) const {
    try {
        return trial_balance_for_period(period_id, load(DataSetId::accounting_knjizenja),
                                        load(DataSetId::accounting_kontni_okvir));
    } catch (const std::exception& e) {
        error(std::string("Greška pri kalkulaciji probe stanja: ") + e.what());
        return trial_balance_failed(e.what());
    }
}

Result<TrialBalance> AccountingCore::calculate_trial_balance(const Json& start_date, const Json& end_date) const {
    try {
        const Json journal = load(DataSetId::accounting_knjizenja);
        const Json chart = load(DataSetId::accounting_kontni_okvir);
        // Tested before the dates are read, so an empty journal or chart gives an empty balance
        // even when a date could not be read.
        if (journal.empty() || chart.empty()) return TrialBalance{};
        const auto start = _to_date(start_date);
        if (!start) return range_date_unread(start.error());
        const auto end = _to_date(end_date);
        if (!end) return range_date_unread(end.error());
        auto items = trial_balance_of(journal, chart, *start, *end);
        if (!items) error("Greška pri kalkulaciji probe stanja: " + items.error().text());
        return items;
    } catch (const std::exception& e) {
        error(std::string("Greška pri kalkulaciji probe stanja: ") + e.what());
        return trial_balance_failed(e.what());
    }
}

// Passes the dates on as ISO text, so they take the same route as typed ones. The explicit Json
// values select the overload above.
Result<TrialBalance> AccountingCore::calculate_trial_balance(const QDate& start, const QDate& end) const {
    return calculate_trial_balance(Json(iso(start)), Json(iso(end)));
}

}  // namespace vlx::accounting
