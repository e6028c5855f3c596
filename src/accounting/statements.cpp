// Balance sheet and income statement figures.
#include "accounting/statements.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <QString>

#include "accounting/accounting_core.h"
#include "accounting/accounting_data.h"
#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "accounting/posting_helpers.h"
#include "core/form_text.h"
#include "core/text.h"
#include "core/text_lookup.h"

namespace vlx::accounting::statements {
namespace {

// Both limits are ISO texts, so they also order sensibly when a line's date has to be compared as
// text. NO_LIMIT doubles as the mark by which izracunaj_bilans_stanja knows that no date was
// typed.
constexpr std::string_view NO_LIMIT = "9999-12-31";
constexpr std::string_view EARLIEST = "2000-01-01";
constexpr std::size_t SHORTEST_LIMIT = 4;

// Trims and upper-cases through QString so that letters beyond ASCII are handled. Texts compared
// with the result must be in upper case themselves.
std::string norm(std::string_view s) { return core::to_std_string(core::to_qstring(s).trimmed().toUpper()); }
bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// A record that is no object, a missing field and a null all give an empty text. Other values are
// turned into text, so an account code stored as a number can still be looked up in the chart.
std::string text_field(const Json& record, std::string_view field) {
    if (!record.is_object()) return {};
    const auto it = record.find(field);
    if (it == record.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : core::to_stored_text(*it);
}

// `x` is already a percentage: 25.0 gives "25.00%".
std::string pct(double x) { return core::to_std_string(QString::number(x, 'f', 2)) + "%"; }
constexpr std::string_view DASH = "—";

// The balance is debit less credit, taken from the unrounded amounts: a debit of 100 and a credit
// of 250 give a balance of -150.
Row row_of(const std::string& a, const std::string& b, double debit, double credit) {
    return {a, b, format_amount(debit), format_amount(credit), format_amount(debit - credit)};
}

template <class Keep>
core::Result<std::vector<Row>> in_memory(const Json& journal, const Json& chart, Keep keep) {
    std::vector<Row> rows;
    // A chart that is no object gives an empty list, not an error.
    if (!chart.is_object()) return rows;
    // One pass over the journal for every account, not one per account.
    const auto balances = posting::account_balances(journal);
    for (const auto& [konto, account] : chart.items()) {
        const std::string tip = text_field(account, account::tip_izvestaja);
        // Off-balance accounts are dropped before `keep` is asked, so the callers' conditions need
        // not deal with them.
        if (is_off_balance(tip) || !keep(tip, text_field(account, account::klasa))) continue;
        const auto found = balances.find(konto);
        // An account of the chart without postings still gets a row, with zeros.
        if (found == balances.end()) {
            rows.push_back(row_of(konto, text_field(account, account::naziv), 0.0, 0.0));
            continue;
        }
        // A balance that could not be computed fails the whole list, but only if it belongs to an
        // account the statement keeps.
        if (!found->second) return found->second.error();
        rows.push_back(row_of(konto, text_field(account, account::naziv), found->second->debit, found->second->credit));
    }
    return rows;
}

// The stored journal in its keyed form: the value itself when it has that
// form already (a store's journal always has), else its merge in `merged`.
const Json& keyed(const Json& stored, Json& merged) {
    // The result refers into `stored` or to `merged`, so both must outlive it; the callers declare
    // `merged` themselves for that reason. The journal is not copied when it already has the keyed
    // form.
    if (stored.is_object()) return stored;
    if (stored.is_array() && stored.size() == 1 && stored.front().is_object()) return stored.front();
    merged = _normalize_storage_payload(stored);
    return merged;
}

Json normalised_chart(const Json& chart) {
    // _normalize_chart_dict changes its argument in place, so it is given this new value and not
    // the caller's chart.
    Json out = _normalize_storage_payload(chart);
    _normalize_chart_dict(out);
    return out;
}

// Adds the line to its account's totals; lines of an account the chart
// lacks apart by the group each counts in (`key` tells them apart).
class Totals {
public:
    core::Status add(const std::string& key, const std::string& konto, const Json& account, const Json& l) {
        // Both amounts are read before anything is changed, so a line with an unreadable amount
        // leaves the totals as they were.
        const auto debit = amount_as_number(l, line::duguje);
        if (!debit) return debit.error();
        const auto credit = amount_as_number(l, line::potrazuje);
        if (!credit) return credit.error();
        // A new key gets the index of the entry about to be appended, a known key the index it
        // already has: keys A, B, A give 0, 1, 0. The totals therefore keep the order in which
        // accounts first appear in the journal.
        auto [it, fresh] = index_.try_emplace(key, totals_.size());
        if (fresh)
            totals_.push_back(AccountTotal{konto, text_field(account, account::naziv),
                                           text_field(account, account::klasa), text_field(account, account::podklasa)});
        totals_[it->second].debit += *debit;
        totals_[it->second].credit += *credit;
        return {};
    }
    // Moves the totals out while the index stays behind, so nothing may be added after this call.
    std::vector<AccountTotal> take() { return std::move(totals_); }

private:
    std::vector<AccountTotal> totals_;
    std::unordered_map<std::string, std::size_t> index_;
};

// A statement without totals that carries only a message key; callers tell it from a computed one
// by `info_key`.
StoredStatement info(std::string key, bool keeps_views) { return StoredStatement{std::move(key), keeps_views, {}}; }

std::string limit_or(std::string_view typed, std::string_view fallback) {
    const std::string t = core::trim_unicode(typed);
    // The length is counted in characters, not UTF-8 bytes, after trimming. "202" is too short and
    // gives the fallback, while "2024" is taken as typed.
    return core::to_qstring(t).size() >= static_cast<qsizetype>(SHORTEST_LIMIT) ? t : std::string(fallback);
}

// A limit read once for a walk over many lines.
struct Limit {
    explicit Limit(std::string_view text_) : text(text_), date(parse_journal_date(text_)) {}
    std::string text;
    std::optional<QDate> date;
};

// -1, 0, 1 as the line's date lies before, on or after the limit.
int compare_dates(std::string_view datum, const Limit& limit) {
    // Calendar dates are compared when both sides can be read. If either cannot, the raw texts are
    // compared: a line dated "abc" counts as after the limit "2024-12-31", since "a" sorts behind
    // "2".
    const auto a = parse_journal_date(datum);
    if (a && limit.date) return *a < *limit.date ? -1 : (*limit.date < *a ? 1 : 0);
    const int c = std::string_view(datum).compare(limit.text);
    // compare() may return any positive or negative number, so it is reduced to the three values
    // promised.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// The phrase may stand anywhere in the report type, so text before or after it does no harm.
bool is_off_balance(std::string_view tip) { return contains(norm(tip), "VANBILANSNA EVIDENCIJA"); }
bool is_balance_sheet_by_report(std::string_view tip) {
    const std::string t = norm(tip);
    return contains(t, "BILANS STANJA") || contains(t, "BALANCE SHEET");
}
// The class has to match as a whole, unlike the report type, where part of the text is enough.
bool is_balance_sheet_by_class(std::string_view klasa) {
    const std::string k = norm(klasa);
    return k == ASSETS || k == LIABILITIES || k == EQUITY;
}
bool is_income_statement(std::string_view tip, std::string_view klasa) {
    const std::string t = norm(tip);
    const std::string k = norm(klasa);
    // Either the report type or the class is enough to make it an income-statement account.
    return contains(t, "BILANS USPEHA") || contains(t, "INCOME STATEMENT") || k == REVENUE || k == EXPENSES;
}

// Goes by the report type alone and covers the whole journal; izracunaj_bilans_stanja also accepts
// an account by its class and applies a date limit.
core::Result<std::vector<Row>> refresh_bilans_stanja(const Json& journal, const Json& chart) {
    return in_memory(journal, chart, [](const std::string& tip, const std::string&) {
        return is_balance_sheet_by_report(tip);
    });
}

core::Result<std::vector<Row>> refresh_bilans_uspeha(const Json& journal, const Json& chart) {
    return in_memory(journal, chart, [](const std::string& tip, const std::string& klasa) {
        return is_income_statement(tip, klasa);
    });
}

// Both functions parse the limit anew on each call and include the limit's own day. Walks over
// many lines build one Limit and call compare_dates directly.
bool date_not_after(std::string_view datum, std::string_view limit) { return compare_dates(datum, Limit(limit)) <= 0; }
bool date_not_before(std::string_view datum, std::string_view limit) { return compare_dates(datum, Limit(limit)) >= 0; }

namespace {

// What stands for the chart's account of a line whose account the chart
// lacks: the group every statement counts it in, its sub-class.
Json copied_account(const Json& l) {
    // No name and no report type are set, so the statements class such a line by its group alone
    // and its name column stays empty.
    return Json{{std::string(account::klasa), off_chart_group(l)},
                {std::string(account::podklasa), text_field(l, line::podklasa)}};
}

// Serves as the income statement's own filter and as the balance sheet's test for lines that feed
// the result, so both statements agree on what counts as income and expense.
bool income_statement_account(const Json& account) {
    const std::string tip = text_field(account, account::tip_izvestaja);
    return !is_off_balance(tip) && is_income_statement(tip, text_field(account, account::klasa));
}

// The totals of the lines in the period (a line without a date always is) on
// the accounts the statement keeps, each line classed by its account in the
// chart or, when the chart lacks it, by off_chart_group; "no lines in
// the period" when none is in it. `other` hears each line of the period
// that the statement does not keep, with the account it was classed by.
template <class InPeriod, class KontoOf, class Keeps, class Other>
core::Result<StoredStatement> sum_lines(const Json& journal, const Json& chart, InPeriod in_period, KontoOf konto_of,
                                        Keeps keeps, Other other) {
    // The chart is indexed once here, so each journal line needs a lookup and not a search through
    // the chart.
    const auto accounts = core::index_members(chart);
    Totals totals;
    bool selected = false;
    for (const auto& [id, l] : journal.items()) {
        const std::string datum = text_field(l, line::datum);
        if (!datum.empty() && !in_period(datum)) continue;
        // Set before the account is checked: a period whose lines all belong to other statements
        // gives empty totals, not the "no lines" message.
        selected = true;
        const std::string konto = konto_of(l);
        const Json* account = core::member_of(accounts, konto);
        // Declared outside the branch because `account` may point to it until the end of this
        // pass.
        Json copied;
        std::string key = konto;
        if (!account) {
            copied = copied_account(l);
            account = &copied;
            // The group becomes part of the key, so lines of one missing account that fall into
            // different groups get separate totals. The separator character keeps code and group
            // from running together, and the shown code is still `konto`.
            key += '\x1f' + text_field(copied, account::klasa);
        }
        // A line goes either to `other` or into the totals, never to both, so no amount is counted
        // twice.
        if (!keeps(*account)) {
            if (auto heard = other(*account, l, datum); !heard) return heard.error();
            continue;
        }
        if (auto added = totals.add(key, konto, *account, l); !added) return added.error();
    }
    if (!selected) return info("nema_knjizenja_u_periodu", false);
    return StoredStatement{std::nullopt, false, totals.take()};
}

// The result (credits less debits of the income-statement lines) by the
// year of the lines' dates; lines whose date does not read count in the
// balance sheet's own year.
class Results {
public:
    // Credits less debits makes a profit positive: income of 500 in credit and an expense of 300
    // in debit add up to 200.
    core::Status add(const Json& l, const std::string& datum) {
        const auto debit = amount_as_number(l, line::duguje);
        if (!debit) return debit.error();
        const auto credit = amount_as_number(l, line::potrazuje);
        if (!credit) return credit.error();
        const auto date = parse_journal_date(datum);
        (date ? by_year_[date->year()] : undated_) += *credit - *debit;
        return {};
    }
    // The rows after the balance-sheet accounts: the result of the years
    // before `year` within equity, that of `year` and after (and of the
    // undated lines) on its own; a result that shows as 0.00 has none.
    void append_to(std::vector<AccountTotal>& totals, std::optional<int> year) const {
        // With year 2024 and results of 100 for 2022, -40 for 2023 and 70 for 2024, `earlier`
        // becomes 60 and `current` 70. Without a year everything goes into `current`.
        double earlier = 0.0, current = undated_;
        for (const auto& [y, result] : by_year_) (year && y < *year ? earlier : current) += result;
        const auto row = [&](const std::string& naziv, const std::string& klasa, double result) {
            // A profit is placed in credit and a loss in debit, each as a positive amount: a
            // result of -40 becomes debit 40, credit 0. This keeps the sign rule of the account
            // rows, where the balance is debit less credit.
            if (shows_as_zero(result)) return;
            totals.push_back(AccountTotal{{}, naziv, klasa, {}, std::max(0.0, -result), std::max(0.0, result)});
        };
        row(core::lookup_text("rezultat_ranijih_godina", "Result of earlier years"), std::string(EQUITY), earlier);
        const std::string label = core::lookup_text("rezultat_godine", "Result of the year");
        // The label serves as name and as class, so summary_rows shows the year's result as a
        // group of its own, while the row above is grouped under EQUITY.
        row(label, label, current);
    }

private:
    std::map<int, double> by_year_;
    double undated_ = 0.0;
};

}  // namespace

core::Result<StoredStatement> izracunaj_bilans_stanja(const Json& stored_journal, const Json& stored_chart,
                                                      std::string_view typed_limit) {
    // An impossible date is refused before the data is looked at, so the user hears of it even
    // when the journal is empty.
    if (auto refused = core::impossible_date(typed_limit, core::FieldLabel{"datum_do", "Date To"})) return *refused;
    const std::string limit_text = limit_or(typed_limit, NO_LIMIT);
    const Limit limit(limit_text);
    Json merged;
    const Json& journal = keyed(stored_journal, merged);
    const Json chart = normalised_chart(stored_chart);
    if (journal.empty()) return info("nema_podataka_knjizenja", true);
    if (chart.empty()) return info("nema_podataka_kontni", true);
    Results results;
    // A typed date's year; without one, the latest year of the lines.
    std::optional<int> year;
    // A limit that does not read as a date counts as not typed for choosing the year, though lines
    // are still compared with its text.
    const bool typed = limit_text != NO_LIMIT && limit.date;
    if (typed) year = limit.date->year();
    auto sheet = sum_lines(
            journal, chart,
            [&](const std::string& datum) {
                // Besides testing the date, this collects the latest year seen, so `year` is final
                // only once sum_lines has returned; append_to has to come after it.
                if (!typed)
                    if (const auto d = parse_journal_date(datum); d && (!year || *year < d->year())) year = d->year();
                return compare_dates(datum, limit) <= 0;
            },
            [](const Json& l) { return text_field(l, line::konto); },
            [](const Json& account) {
                const std::string tip = text_field(account, account::tip_izvestaja);
                return !is_off_balance(tip) &&
                       (is_balance_sheet_by_report(tip) || is_balance_sheet_by_class(text_field(account, account::klasa)));
            },
            [&](const Json& account, const Json& l, const std::string& datum) -> core::Status {
                // Lines that belong to neither statement are passed over without an error.
                if (!income_statement_account(account)) return {};
                return results.add(l, datum);
            });
    // An error or a message goes back as it is; result rows are added only to computed totals.
    if (!sheet || sheet->info_key) return sheet;
    results.append_to(sheet->totals, year);
    return sheet;
}

core::Result<StoredStatement> izracunaj_bilans_uspeha(const Json& stored_journal, const Json& stored_chart,
                                                      std::string_view typed_od, std::string_view typed_do) {
    if (auto refused = core::impossible_date(typed_od, core::FieldLabel{"datum_od", "Date From"})) return *refused;
    if (auto refused = core::impossible_date(typed_do, core::FieldLabel{"datum_do", "Date To"})) return *refused;
    // Without a typed start, lines dated before 2000-01-01 are left out; without a typed end, the
    // limit is the last day of the year 9999.
    const Limit od(limit_or(typed_od, EARLIEST));
    const Limit to(limit_or(typed_do, NO_LIMIT));
    Json merged;
    const Json& journal = keyed(stored_journal, merged);
    const Json chart = normalised_chart(stored_chart);
    if (journal.empty()) return info("nema_podataka_za_knjizenja", true);
    if (chart.empty()) return info("nema_podataka_za_kontni_okvir", true);
    // Both limits are inclusive. Lines of other accounts are simply ignored, since this statement
    // needs no result carried over from them.
    return sum_lines(
            journal, chart,
            [&](const std::string& datum) { return compare_dates(datum, od) >= 0 && compare_dates(datum, to) <= 0; },
            [](const Json& l) { return core::trim_unicode(text_field(l, line::konto)); }, income_statement_account,
            [](const Json&, const Json&, const std::string&) { return core::Status{}; });
}

std::vector<Row> detailed_rows(const std::vector<AccountTotal>& totals) {
    std::vector<Row> rows;
    rows.reserve(totals.size());
    // The order of the totals is kept. Result rows added by the balance sheet have no account
    // code, so their first column is empty.
    for (const auto& t : totals) rows.push_back(row_of(t.konto, t.naziv, t.debit, t.credit));
    return rows;
}

std::vector<Row> summary_rows(const std::vector<AccountTotal>& totals) {
    std::vector<AccountTotal> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& t : totals) {
        // Groups are formed by the exact class text and appear in the order in which it first
        // occurs. Two accounts of one class with debits of 100 and 50 give one row with a debit of
        // 150.
        auto [it, fresh] = index.try_emplace(t.klasa, groups.size());
        if (fresh) groups.push_back(AccountTotal{{}, {}, t.klasa, {}});
        groups[it->second].debit += t.debit;
        groups[it->second].credit += t.credit;
    }
    std::vector<Row> rows;
    // The class takes the place of the account code, and the name column stays empty.
    for (const auto& g : groups) rows.push_back(row_of(g.klasa, std::string(), g.debit, g.credit));
    return rows;
}

std::vector<AnalysisRow> analysis_rows(const std::vector<AccountTotal>& totals) {
    double revenue = 0.0, expenses = 0.0;
    for (const auto& t : totals) {
        // Revenue is credit less debit and expenses are debit less credit, so both are normally
        // positive. Either spelling of the class counts, and other classes are ignored.
        if (t.klasa == "PRIHODI" || t.klasa == REVENUE) revenue += t.credit - t.debit;
        if (t.klasa == "RASHODI" || t.klasa == EXPENSES) expenses += t.debit - t.credit;
    }
    // The shares are taken of the size of the revenue, so a negative revenue does not turn the
    // sign of the net share. Revenue of 800 and expenses of 1000 give an expense share of 125.00%
    // and a net share of -25.00%.
    const double base = std::fabs(revenue);
    const bool has_base = base > 0.0;
    const double net = revenue - expenses;
    std::string expense_share(DASH);
    // Without revenue there is nothing to divide by: positive expenses then show 0.00%, and the
    // revenue and net shares show a dash. Expenses of zero or less show a dash in any case.
    if (expenses > 0.0) expense_share = has_base ? pct(expenses / base * 100.0) : pct(0.0);
    return {
        {"Ukupni prihodi", format_amount(revenue), has_base ? "100.00%" : std::string(DASH)},
        {"Total Expenses", format_amount(expenses), expense_share},
        {"Neto dobitak/gubitak", format_amount(net), has_base ? pct(net / base * 100.0) : std::string(DASH)},
    };
}

}  // namespace vlx::accounting::statements
