// The accounting calculator over the stored journal and chart.
#include "accounting/accounting_core.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <QString>

#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/xlsx_writer.h"

namespace vlx::accounting {
namespace {

using core::DataSetId;
using core::Failure;
using core::Result;

constexpr double DOCUMENT_TOLERANCE = 0.01;

// The text of a field, empty when absent or null.
std::string field_text(const Json& record, std::string_view field) {
    const auto it = record.find(field);
    return it == record.end() || it->is_null() ? std::string() : core::value_text(*it);
}

std::string iso(const QDate& d) { return d.toString("yyyy-MM-dd").toStdString(); }

// The calculator counts active, posted and approved lines; no status is active.
bool counted_status(const Json& line) {
    const auto it = line.find(line::status);
    if (it == line.end()) return true;
    if (!it->is_string()) return false;
    const auto& s = it->get_ref<const std::string&>();
    return s == "active" || s == "posted" || s == "approved";
}

// The line's date when it has one that parses.
std::optional<QDate> line_date(const Json& line) {
    const auto it = line.find(line::datum);
    if (it == line.end() || !it->is_string()) return std::nullopt;
    return parse_journal_date(it->get_ref<const std::string&>());
}

template <class F>
void for_each_record(const Json& set, F&& f) {
    if (set.is_object() || set.is_array())
        for (const auto& v : set)
            if (v.is_object()) f(v);
}

std::size_t record_count(const Json& set) {
    std::size_t n = 0;
    for_each_record(set, [&](const Json&) { ++n; });
    return n;
}

int class_number_of_group(std::string_view group) {
    if (group == LIABILITIES) return 4;
    if (group == EQUITY) return 6;
    if (group == REVENUE) return 8;
    if (group == EXPENSES) return 9;
    return 1;
}

std::string group_of_number(long long n) {
    if (n >= 1 && n <= 3) return std::string(ASSETS);
    if (n == 4 || n == 5) return std::string(LIABILITIES);
    if (n == 6 || n == 7) return std::string(EQUITY);
    if (n == 8) return std::string(REVENUE);
    if (n == 9) return std::string(EXPENSES);
    return {};
}

// Debit-normal groups show debit less credit; the others credit less debit.
bool debit_normal(std::string_view group) { return group == ASSETS || group == EXPENSES; }

// The group an item counts in on the statements: its own, else that of its
// class number (a user class thus counts as ASSETS).
std::string statement_group(const TrialBalanceItem& item) {
    if (!item.account_class_group.empty()) return item.account_class_group;
    return group_of_number(item.account_class);
}

double signed_balance(const TrialBalanceItem& item, std::string_view group) {
    const double debit_less_credit = item.closing_debit - item.closing_credit;
    return debit_normal(group) ? debit_less_credit : -debit_less_credit;
}

bool nonzero(double x) { return !core::je_nula(x, core::QUANTITY_TOLERANCE); }

void classify_in_chart(TrialBalanceItem& item, const Json& acc) {
    Json raw = 1;
    if (const auto k = acc.find(account::klasa); k != acc.end() && core::truthy(*k))
        raw = *k;
    else if (const auto a = acc.find(account::account_class); a != acc.end() && core::truthy(*a))
        raw = *a;
    const auto tip_field = acc.find(account::tip);
    const std::string tip =
        tip_field != acc.end() && !tip_field->is_null() ? core::value_text(*tip_field) : std::string("ASSET");
    if (raw.is_number_integer() || raw.is_number_unsigned()) {
        const long long number = raw.get<long long>();
        item.account_class = static_cast<int>(number);
        item.account_type = tip;
        item.account_class_group = group_of_number(number);
    } else {
        const std::string group = _normalize_class_name(raw);
        item.account_type = group.empty() ? tip : (debit_normal(group) ? "ASSET" : "LIABILITY");
        item.account_class_group = group;
        item.account_class = class_number_of_group(group);
    }
    const auto naziv = acc.find(account::naziv);
    item.account_name = naziv != acc.end() && core::truthy(*naziv) ? core::value_text(*naziv) : item.account_code;
    const auto k = acc.find(account::klasa);
    item.off_balance = k != acc.end() && k->is_string() &&
                       core::to_qstring(k->get_ref<const std::string&>()).trimmed().toUpper() ==
                           QString::fromUtf8(FREEGROUP.data(), static_cast<qsizetype>(FREEGROUP.size()));
}

// An account the chart lacks, by the first character of its number.
void classify_off_chart(TrialBalanceItem& item) {
    const std::string trimmed = core::to_std_string(core::to_qstring(item.account_code).trimmed());
    const char first = !trimmed.empty() && trimmed[0] >= '0' && trimmed[0] <= '9' ? trimmed[0] : '1';
    std::string_view group = ASSETS;
    switch (first) {
        case '2': group = LIABILITIES; break;
        case '3': group = EQUITY; break;
        case '4':
        case '5': group = EXPENSES; break;
        case '6':
        case '7': group = REVENUE; break;
        default: group = ASSETS; break;
    }
    item.account_class_group = std::string(group);
    item.account_type = debit_normal(group) ? "ASSET" : "LIABILITY";
    item.account_class = class_number_of_group(group);
    item.account_name = "Konto " + item.account_code + " (nedefinisano u kontnom okviru)";
}

Json period_row(const Period& p) {
    Json row = Json::object();
    auto common = [&] {
        row["year"] = p.year;
        row["month"] = p.month;
        row["period_name"] = p.period_name;
        row["start_date"] = p.start_date;
        row["end_date"] = p.end_date;
        row["is_active"] = p.is_active;
    };
    if (p.from_journal) {
        common();
        row["id"] = p.id;
    } else {
        row["id"] = p.id;
        common();
    }
    return row;
}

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

int active_or_latest(const std::vector<Period>& periods) {
    if (periods.empty()) return 1;
    for (const auto& p : periods)
        if (p.is_active) return p.id;
    const auto latest = std::max_element(periods.begin(), periods.end(), [](const Period& a, const Period& b) {
        return std::pair(a.year, a.month) < std::pair(b.year, b.month);
    });
    return latest->id;
}

// Writes a cell of a view: numbers as numbers, the rest as text.
void write_cell(core::xlsx::Sheet& sheet, int row, int col, const Json& v) {
    if (v.is_boolean())
        sheet.write_text(row, col, v.get<bool>() ? "TRUE" : "FALSE");
    else if (v.is_number())
        sheet.write_number(row, col, v.get<double>());
    else if (v.is_string())
        sheet.write_text(row, col, v.get_ref<const std::string&>());
    else if (!v.is_null())
        sheet.write_text(row, col, core::to_stored_text(v));
}

// Header and rows of a view whose rows are ordered records.
void write_table(core::xlsx::Sheet& sheet, const Json& rows) {
    int col = 0;
    for (const auto& [key, value] : rows.front().items()) {
        (void)value;
        sheet.write_text(0, col++, key);
    }
    int r = 1;
    for (const auto& row : rows) {
        int c = 0;
        for (const auto& [key, value] : row.items()) {
            (void)key;
            write_cell(sheet, r, c++, value);
        }
        ++r;
    }
}

std::string kpi_label(std::string_view key) {
    std::string out;
    bool start = true;
    for (char ch : key) {
        if (ch == '_') {
            out += ' ';
            start = true;
            continue;
        }
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch)))
                     : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        start = false;
    }
    return out;
}

}  // namespace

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

bool JournalDocument::balanced() const { return !(std::abs(debit - credit) > DOCUMENT_TOLERANCE); }

Result<std::vector<JournalDocument>> journal_documents(const Json& journal, AmountReader read_amount) {
    std::vector<JournalDocument> documents;
    std::unordered_map<std::string, std::size_t> by_number;
    std::size_t position = 0;
    if (!journal.is_object() && !journal.is_array()) return documents;
    for (auto it = journal.begin(); it != journal.end(); ++it) {
        if (!it->is_object()) continue;
        const Json& line = *it;
        const std::string number = field_text(line, line::broj_dokumenta);
        std::size_t at = documents.size();
        if (!number.empty()) {
            const auto [found, added] = by_number.emplace(number, documents.size());
            at = found->second;
            if (added) documents.push_back({number, {}, 0.0, 0.0});
        } else {
            const std::string key = journal.is_object() ? it.key() : std::to_string(position);
            documents.push_back({key, {}, 0.0, 0.0});
        }
        auto debit = read_amount(line, line::duguje);
        if (!debit) return debit.error();
        auto credit = read_amount(line, line::potrazuje);
        if (!credit) return credit.error();
        documents[at].debit += *debit;
        documents[at].credit += *credit;
        documents[at].lines.push_back(position);
        ++position;
    }
    return documents;
}

AccountingCore::AccountingCore(AccountingStore& store, CoreLogger logger, const system::Clock& clock)
    : store_(store), logger_(std::move(logger)), clock_(clock) {}

Json AccountingCore::load(DataSetId id) const {
    Json data = store_.load(id).data;
    if (!data.is_object() && !data.is_array()) return Json::object();
    return data;
}

void AccountingCore::error(const std::string& message) const {
    if (logger_) logger_(message, "ERROR");
}

// ---- periods ------------------------------------------------------------------

std::vector<Period> AccountingCore::periods_of(const Json& journal, const QDate& today) {
    std::vector<Period> periods;
    if (!journal.empty()) {
        std::vector<std::pair<int, int>> months;
        for_each_record(journal, [&](const Json& line) {
            if (const auto d = line_date(line)) months.emplace_back(d->year(), d->month());
        });
        std::sort(months.begin(), months.end());
        months.erase(std::unique(months.begin(), months.end()), months.end());
        for (const auto& [y, m] : months) periods.push_back(make_period(y, m, today, true));
    }
    if (periods.empty())
        for (int m = 1; m <= 12; ++m) periods.push_back(make_period(today.year(), m, today, false));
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
        return 1;
    }
}

// ---- views --------------------------------------------------------------------

Json AccountingCore::get_accounts() const {
    try {
        const Json chart = load(DataSetId::accounting_kontni_okvir);
        Json rows = Json::array();
        if (chart.is_object()) {
            for (const auto& [key, acc] : chart.items()) {
                if (!acc.is_object()) continue;
                rows.push_back({{"id", rows.size() + 1},
                                {"account_code", key},
                                {"account_name", acc.value(std::string(account::naziv), Json(""))},
                                {"account_type", acc.value(std::string(account::tip), Json("ASSET"))},
                                {"account_class", acc.value(std::string(account::klasa), Json(1))}});
            }
        }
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

// ---- trial balance ------------------------------------------------------------

Result<TrialBalance> AccountingCore::trial_balance_of(const Json& journal, const Json& chart, const QDate& start,
                                                      const QDate& end) {
    TrialBalance items;
    if (journal.empty() || chart.empty()) return items;
    std::unordered_map<std::string, std::size_t> index;
    Failure failed;
    bool ok = true;
    for_each_record(journal, [&](const Json& line) {
        if (!ok || !counted_status(line)) return;
        const auto date = line_date(line);
        if (!date || *date < start || *date > end) return;
        auto debit = stored_amount(line, line::duguje);
        auto credit = stored_amount(line, line::potrazuje);
        if (!debit || !credit) {
            failed = !debit ? debit.error() : credit.error();
            ok = false;
            return;
        }
        std::string konto = field_text(line, line::konto);
        auto [it, added] = index.emplace(konto, items.size());
        if (added) {
            items.emplace_back();
            items.back().account_code = std::move(konto);
        }
        items[it->second].debit += *debit;
        items[it->second].credit += *credit;
    });
    if (!ok) return failed;
    if (items.empty()) return items;

    std::unordered_map<std::string, const Json*> accounts;
    if (chart.is_object()) {
        accounts.reserve(chart.size());
        for (auto it = chart.begin(); it != chart.end(); ++it) accounts.emplace(it.key(), &it.value());
    }
    for (auto& item : items) {
        const auto acc = accounts.find(item.account_code);
        if (acc != accounts.end() && acc->second->is_object())
            classify_in_chart(item, *acc->second);
        else
            classify_off_chart(item);
        // Closed on the side the balance lies, whatever the account's type.
        const double net = item.debit - item.credit;
        item.closing_debit = std::max(0.0, net);
        item.closing_credit = std::max(0.0, -net);
    }
    return items;
}

Result<TrialBalance> AccountingCore::trial_balance_for_period(int period_id, const Json& journal,
                                                              const Json& chart) const {
    if (journal.empty() || chart.empty()) return TrialBalance{};
    const auto periods = periods_of(journal, clock_.now().date());
    const auto p = std::find_if(periods.begin(), periods.end(), [&](const Period& x) { return x.id == period_id; });
    if (p == periods.end()) return TrialBalance{};
    auto items = trial_balance_of(journal, chart, QDate::fromString(QString::fromStdString(p->start_date), "yyyy-MM-dd"),
                                  QDate::fromString(QString::fromStdString(p->end_date), "yyyy-MM-dd"));
    if (!items) error("Greška pri kalkulaciji probe stanja: " + items.error().text());
    return items;
}

Result<TrialBalance> AccountingCore::calculate_trial_balance(int period_id) const {
    try {
        return trial_balance_for_period(period_id, load(DataSetId::accounting_knjizenja),
                                        load(DataSetId::accounting_kontni_okvir));
    } catch (const std::exception& e) {
        error(std::string("Greška pri kalkulaciji probe stanja: ") + e.what());
        return core::plain_failure(e.what());
    }
}

Result<TrialBalance> AccountingCore::calculate_trial_balance(const Json& start_date, const Json& end_date) const {
    try {
        const Json journal = load(DataSetId::accounting_knjizenja);
        const Json chart = load(DataSetId::accounting_kontni_okvir);
        if (journal.empty() || chart.empty()) return TrialBalance{};
        const auto start = _to_date(start_date);
        if (!start) return core::plain_failure("Invalid date format: " + start.error().text());
        const auto end = _to_date(end_date);
        if (!end) return core::plain_failure("Invalid date format: " + end.error().text());
        auto items = trial_balance_of(journal, chart, *start, *end);
        if (!items) error("Greška pri kalkulaciji probe stanja: " + items.error().text());
        return items;
    } catch (const std::exception& e) {
        error(std::string("Greška pri kalkulaciji probe stanja: ") + e.what());
        return core::plain_failure(e.what());
    }
}

Result<TrialBalance> AccountingCore::calculate_trial_balance(const QDate& start, const QDate& end) const {
    return calculate_trial_balance(Json(iso(start)), Json(iso(end)));
}

// ---- statements and ratios ----------------------------------------------------

BalanceSheet AccountingCore::balance_sheet_of(const TrialBalance& items) {
    BalanceSheet sheet;
    double result = 0.0;  // revenue less expenses, not yet closed into equity
    for (const auto& item : items) {
        if (item.off_balance) continue;
        const std::string group = statement_group(item);
        const double balance = signed_balance(item, group);
        if (group == REVENUE) {
            result += balance;
            continue;
        }
        if (group == EXPENSES) {
            result -= balance;
            continue;
        }
        if (!nonzero(balance)) continue;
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
    sheet.balance_check =
        std::abs(sheet.total_assets - (sheet.total_liabilities + sheet.total_equity + result)) < core::AMOUNT_TOLERANCE;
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
        if (!nonzero(amount)) continue;
        IncomeRow row{item.account_code, item.account_name, amount};
        if (group == REVENUE) {
            st.revenue.push_back(row);
            st.total_revenue += amount;
        } else {
            st.expenses.push_back(row);
            st.total_expenses += amount;
            if (core::lower_unicode(item.account_name).find("trošak") != std::string::npos) costs += amount;
        }
    }
    st.net_income = st.total_revenue - st.total_expenses;
    st.gross_profit = st.total_revenue - costs;
    st.operating_income = st.net_income;
    return st;
}

Kpis AccountingCore::kpis_of(const TrialBalance& items) {
    double assets = 0.0, quick = 0.0, liabilities = 0.0, equity = 0.0, revenue = 0.0, expenses = 0.0;
    for (const auto& item : items) {
        if (item.off_balance) continue;
        const std::string group = statement_group(item);
        const double balance = signed_balance(item, group);
        if (group == ASSETS) {
            assets += balance;
            const std::string name = core::lower_unicode(item.account_name);
            if (name.find("zaliha") == std::string::npos && name.find("zalihe") == std::string::npos &&
                name.find("materijal") == std::string::npos)
                quick += balance;
        } else if (group == LIABILITIES) {
            liabilities += balance;
        } else if (group == EQUITY) {
            equity += balance;
        } else if (group == REVENUE) {
            revenue += balance;
        } else if (group == EXPENSES) {
            expenses += balance;
        }
    }
    const double net = revenue - expenses;
    auto ratio = [](double num, double den, double scale) { return den > 0.0 ? round_ratio(num / den * scale) : 0.0; };
    return {{"current_ratio", ratio(assets, liabilities, 1.0)},   {"quick_ratio", ratio(quick, liabilities, 1.0)},
            {"debt_ratio", ratio(liabilities, assets, 100.0)},    {"equity_ratio", ratio(equity, assets, 100.0)},
            {"profit_margin", ratio(net, revenue, 100.0)},        {"roa", ratio(net, assets, 100.0)},
            {"roe", ratio(net, equity, 100.0)},                   {"asset_turnover", ratio(revenue, assets, 1.0)}};
}

Result<BalanceSheet> AccountingCore::generate_balance_sheet(int period_id) const {
    try {
        const auto tb = calculate_trial_balance(period_id);
        if (!tb || tb->empty()) return core::plain_failure("Nema podataka za bilans stanja");
        return balance_sheet_of(*tb);
    } catch (const std::exception& e) {
        error(std::string("Greška pri generisanju bilansa: ") + e.what());
        return core::plain_failure(e.what());
    }
}

Result<IncomeStatement> AccountingCore::generate_income_statement(int period_id) const {
    try {
        const auto tb = calculate_trial_balance(period_id);
        if (!tb || tb->empty()) return core::plain_failure("Nema podataka za bilans uspeha");
        return income_statement_of(*tb);
    } catch (const std::exception& e) {
        error(std::string("Greška pri generisanju bilansa uspeha: ") + e.what());
        return core::plain_failure(e.what());
    }
}

Kpis AccountingCore::calculate_kpis(int period_id) const {
    try {
        const auto tb = calculate_trial_balance(period_id);
        if (!tb || tb->empty()) return {};
        return kpis_of(*tb);
    } catch (const std::exception& e) {
        error(std::string("Greška pri kalkulaciji KPI: ") + e.what());
        return {};
    }
}

// ---- one account --------------------------------------------------------------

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
    if (!start || !end) {
        error("Invalid date format in get_account_movement: " + (!start ? start.error() : end.error()).text());
        return {};
    }
    try {
        std::vector<MovementRow> rows;
        const Json journal = load(DataSetId::accounting_knjizenja);
        std::optional<Failure> failed;
        for_each_record(journal, [&](const Json& line) {
            if (failed) return;
            const auto konto = line.find(line::konto);
            if (konto == line.end() || !konto->is_string() || konto->get_ref<const std::string&>() != account_code)
                return;
            if (!counted_status(line)) return;
            const auto date = line_date(line);
            if (!date || *date < *start || *date > *end) return;
            const auto debit = stored_amount(line, line::duguje);
            const auto credit = stored_amount(line, line::potrazuje);
            if (!debit || !credit) {
                failed = !debit ? debit.error() : credit.error();
                return;
            }
            rows.push_back({line.value(std::string(line::datum), Json("")), field_text(line, line::opis), *debit,
                            *credit, *debit - *credit});
        });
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

// ---- validation ---------------------------------------------------------------

Validation AccountingCore::validation_of(const Json& journal, const Json& chart) {
    Validation v;
    ValidationSummary summary;
    summary.total_entries = record_count(journal);
    summary.total_accounts = chart.size();

    auto documents = journal_documents(journal, &stored_amount);
    if (!documents) {
        return {"error", {"Greška pri validaciji: " + documents.error().text()}, {}, std::nullopt};
    }
    std::vector<const Json*> lines;
    for_each_record(journal, [&](const Json& line) { lines.push_back(&line); });
    std::vector<bool> unbalanced(lines.size(), false);
    for (const auto& doc : *documents)
        if (!doc.balanced())
            for (const auto i : doc.lines) unbalanced[i] = true;

    std::unordered_set<std::string> chart_keys;
    if (chart.is_object())
        for (auto it = chart.begin(); it != chart.end(); ++it) chart_keys.insert(it.key());
    std::unordered_set<std::string> used;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Json& line = *lines[i];
        if (unbalanced[i]) {
            ++summary.unbalanced_entries;
            v.errors.push_back("Neuravnoteženo knjiženje: " + field_text(line, line::opis));
        } else {
            ++summary.balanced_entries;
        }
        const std::string konto = field_text(line, line::konto);
        used.insert(konto);
        if (!konto.empty() && !chart_keys.count(konto))
            v.warnings.push_back("Konto " + konto + " ne postoji u kontnom okviru");
    }
    if (chart.is_object())
        for (auto it = chart.begin(); it != chart.end(); ++it)
            if (!used.count(it.key())) v.warnings.push_back("Konto " + it.key() + " nije korišćeno");
    v.status = !v.errors.empty() ? "error" : !v.warnings.empty() ? "warning" : "success";
    v.summary = summary;
    return v;
}

Validation AccountingCore::validate_accounting_data() const {
    try {
        Validation v = validation_of(load(DataSetId::accounting_knjizenja), load(DataSetId::accounting_kontni_okvir));
        if (!v.summary) error("Greška pri validaciji podataka: " + v.errors.front());
        return v;
    } catch (const std::exception& e) {
        error(std::string("Greška pri validaciji podataka: ") + e.what());
        return {"error", {std::string("Greška pri validaciji: ") + e.what()}, {}, std::nullopt};
    }
}

// ---- the workbook of everything -----------------------------------------------

bool AccountingCore::export_all_data_excel(const std::string& filename) const {
    try {
        const Json journal = load(DataSetId::accounting_knjizenja);
        const Json chart = load(DataSetId::accounting_kontni_okvir);
        core::xlsx::Workbook book(filename);

        const Json accounts = get_accounts();
        if (!accounts.empty()) {
            auto sheet = book.add_sheet("Accounts");
            write_table(sheet, accounts);
        }
        const QDate today = clock_.now().date();
        const auto periods = periods_of(journal, today);
        if (!periods.empty()) {
            Json rows = Json::array();
            for (const auto& p : periods) rows.push_back(period_row(p));
            auto sheet = book.add_sheet("Periods");
            write_table(sheet, rows);
        }
        const Json entries = get_journal_entries();
        if (!entries.empty()) {
            auto sheet = book.add_sheet("Journal_Entries");
            write_table(sheet, entries);
        }

        const int pid = active_or_latest(periods);
        const auto tb = trial_balance_for_period(pid, journal, chart);
        if (tb && !tb->empty()) {
            Json rows = Json::array();
            for (const auto& i : *tb)
                rows.push_back({{"account_code", i.account_code},     {"account_name", i.account_name},
                                {"account_class", i.account_class},   {"account_class_group", i.account_class_group},
                                {"account_type", i.account_type},     {"opening_debit", i.opening_debit},
                                {"opening_credit", i.opening_credit}, {"debit", i.debit},
                                {"credit", i.credit},                 {"closing_debit", i.closing_debit},
                                {"closing_credit", i.closing_credit}});
            auto sheet = book.add_sheet("Trial_Balance");
            write_table(sheet, rows);

            const BalanceSheet bs = balance_sheet_of(*tb);
            auto bsheet = book.add_sheet("Balance_Sheet");
            int r = 0;
            auto section = [&](const char* title, const std::vector<BalanceSheetRow>& rows_of, const char* total_label,
                               double total) {
                bsheet.write_text(r++, 0, title);
                for (const auto& row : rows_of) {
                    bsheet.write_text(r, 0, row.account_code);
                    bsheet.write_text(r, 1, row.account_name);
                    bsheet.write_number(r++, 2, row.balance);
                }
                bsheet.write_text(r, 1, total_label);
                bsheet.write_number(r++, 2, total);
            };
            section("ASSETS", bs.assets, "TOTAL ASSETS", bs.total_assets);
            ++r;
            section("LIABILITIES", bs.liabilities, "TOTAL LIABILITIES", bs.total_liabilities);
            ++r;
            section("EQUITY", bs.equity, "TOTAL EQUITY", bs.total_equity);

            const IncomeStatement is = income_statement_of(*tb);
            auto isheet = book.add_sheet("Income_Statement");
            r = 0;
            auto income = [&](const char* title, const std::vector<IncomeRow>& rows_of, const char* total_label,
                              double total) {
                isheet.write_text(r++, 0, title);
                for (const auto& row : rows_of) {
                    isheet.write_text(r, 0, row.account_code);
                    isheet.write_text(r, 1, row.account_name);
                    isheet.write_number(r++, 2, row.amount);
                }
                isheet.write_text(r, 1, total_label);
                isheet.write_number(r++, 2, total);
            };
            income("REVENUE", is.revenue, "TOTAL REVENUE", is.total_revenue);
            ++r;
            income("EXPENSES", is.expenses, "TOTAL EXPENSES", is.total_expenses);
            ++r;
            isheet.write_text(r, 1, "NET INCOME");
            isheet.write_number(r, 2, is.net_income);

            const Kpis kpis = kpis_of(*tb);
            auto ksheet = book.add_sheet("KPI");
            ksheet.write_text(0, 0, "KPI Indicator");
            ksheet.write_text(0, 1, "Value");
            r = 1;
            for (const auto& [key, value] : kpis) {
                ksheet.write_text(r, 0, kpi_label(key));
                ksheet.write_number(r++, 1, value);
            }
        }
        book.close();
        return true;
    } catch (const std::exception& e) {
        error(std::string("Greška pri export-u podataka: ") + e.what());
        return false;
    }
}

}  // namespace vlx::accounting
