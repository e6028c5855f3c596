// What the calculator's files share: how a journal line is read (its text
// fields, date and whether it counts) and how the class groups of the
// chart are told apart. Inside the accounting library only.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDate>

#include "accounting/accounting_core.h"
#include "accounting/accounting_fields.h"
#include "accounting/accounting_numbers.h"
#include "core/json.h"

namespace vlx::accounting::calculator {

// The text of a field, empty when absent or null.
inline std::string field_text(const Json& record, std::string_view field) {
    const auto it = record.find(field);
    return it == record.end() || it->is_null() ? std::string() : core::value_text(*it);
}

inline std::string iso(const QDate& d) { return d.toString("yyyy-MM-dd").toStdString(); }

// The calculator counts active, posted and approved lines; no status is active.
inline bool counted_status(const Json& line) {
    const auto it = line.find(line::status);
    if (it == line.end()) return true;
    if (!it->is_string()) return false;
    const auto& s = it->get_ref<const std::string&>();
    return s == "active" || s == "posted" || s == "approved";
}

// The line's date when it has one that parses.
inline std::optional<QDate> line_date(const Json& line) {
    const auto it = line.find(line::datum);
    if (it == line.end() || !it->is_string()) return std::nullopt;
    return parse_journal_date(it->get_ref<const std::string&>());
}

// `f` over every record among the values of a map or a list.
template <class F>
void for_each_record(const Json& set, F&& f) {
    if (set.is_object() || set.is_array())
        for (const auto& v : set)
            if (v.is_object()) f(v);
}

// The group of a class number: 1-3 ASSETS, 4-5 LIABILITIES, 6-7 EQUITY,
// 8 REVENUE, 9 EXPENSES; empty for any other.
inline std::string group_of_number(long long n) {
    if (n >= 1 && n <= 3) return std::string(ASSETS);
    if (n == 4 || n == 5) return std::string(LIABILITIES);
    if (n == 6 || n == 7) return std::string(EQUITY);
    if (n == 8) return std::string(REVENUE);
    if (n == 9) return std::string(EXPENSES);
    return {};
}

// Debit-normal groups show debit less credit; the others credit less debit.
inline bool debit_normal(std::string_view group) { return group == ASSETS || group == EXPENSES; }

// The period the calculator's results are for: the active one, else the
// latest; 1 when there is none.
inline int active_or_latest(const std::vector<Period>& periods) {
    if (periods.empty()) return 1;
    for (const auto& p : periods)
        if (p.is_active) return p.id;
    const auto latest = std::max_element(periods.begin(), periods.end(), [](const Period& a, const Period& b) {
        return std::pair(a.year, a.month) < std::pair(b.year, b.month);
    });
    return latest->id;
}

}  // namespace vlx::accounting::calculator
