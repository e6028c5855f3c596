/*
 * Turns typed names into stored cost centre and subject records, gives both lists back as sorted
 * text and settles the period of a journal line. The add functions work on a copy and return it or
 * a refusal, so the caller's data stays unchanged until it takes the result. A subject's code is
 * worked out from the codes already present, then serves as its key and, in parentheses, as the
 * end of its list line, from which it can be read back. The functions keep no state, and the time
 * and the current year come from the caller.
 */
#include "accounting/reference_lists.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <tuple>

#include <QString>

#include "accounting/accounting_numbers.h"
#include "accounting/settings_rules.h"
#include "core/text.h"

namespace vlx::accounting {

namespace {

using core::text_of;

}  // namespace

// The result is also the key of the record, so " sales " and "SALES" name the same centre. Blanks
// alone give empty text, which add_cost_center refuses.
std::string cost_center_name(std::string_view typed) {
    return core::to_qstring(typed).trimmed().toUpper().toStdString();
}

core::Result<Json> add_cost_center(const Json& centers, std::string_view typed, const std::string& now) {
    const std::string name = cost_center_name(typed);
    if (name.empty())
        return core::Failure{"please_enter_cost_center_name", Json::object(), "Please enter a cost center name"};
    // Stored data that is no object is replaced by an empty list, so the first centre can be added
    // to a null value.
    Json out = centers.is_object() ? centers : Json::object();
    // Without this refusal the assignment below would overwrite the existing record and its
    // creation date.
    if (out.contains(name))
        return core::Failure{"cost_center_already_exists", Json{{"name", name}}, "Cost center already exists"};
    out[name] = Json{{"name", name},
                     {"description", "Cost Center: " + name},
                     {"created_date", now},
                     {"active", true}};
    return out;
}

// Answers the question and removes nothing. The comparison is exact, so `name` has to be in the
// stored form cost_center_name gives.
core::Status cost_center_removable(std::string_view name) {
    if (std::find(FIXED_COST_CENTERS.begin(), FIXED_COST_CENTERS.end(), name) != FIXED_COST_CENTERS.end())
        return core::Failure{"default_cost_centers_cannot_be_removed", Json::object(),
                             "Default cost centers cannot be removed"};
    return {};
}

std::vector<std::string> cost_center_names(const Json& centers) {
    std::vector<std::string> out;
    if (centers.is_object())
        for (const auto& [key, record] : centers.items()) out.push_back(key);
    // Sorting here makes the order independent of the way the object keeps its keys.
    std::sort(out.begin(), out.end());
    return out;
}

// With "CUST-0003" and "CUST-0012" stored the result is "CUST-0013": gaps are not filled. An empty
// list starts at "CUST-0001".
std::string generate_subject_id(const Json& subjects, std::string_view prefix) {
    const std::string head = std::string(prefix) + "-";
    long long greatest = 0;
    if (subjects.is_object()) {
        for (const auto& [key, record] : subjects.items()) {
            if (key.rfind(head, 0) != 0) continue;
            // The number is what follows the last dash, so "CUST-A-0007" counts as 7 under the
            // prefix "CUST".
            const std::string tail = key.substr(key.rfind('-') + 1);
            long long n = 0;
            const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), n);
            // The whole tail must be a number that fits: "CUST-12a" stops before its end and is
            // passed over, as is a number too large for long long.
            if (ec != std::errc() || end != tail.data() + tail.size() || tail.empty()) continue;
            greatest = std::max(greatest, n);
        }
    }
    char digits[32];
    // Four is the least width, not a limit: after 9999 comes 10000.
    std::snprintf(digits, sizeof digits, "%04lld", greatest + 1);
    return head + digits;
}

core::Result<std::pair<Json, std::string>> add_subject(const Json& subjects, std::string_view typed,
                                                       const std::string& now) {
    const std::string name = core::trim_unicode(typed);
    if (name.empty()) return core::Failure{"please_enter_subject_name", Json::object(), "Please enter a subject name"};
    Json out = subjects.is_object() ? subjects : Json::object();
    // Names are compared exactly after trimming the typed one, so a difference in case makes
    // another subject. The check looks at names because the code, being new, cannot clash.
    for (const auto& [key, record] : out.items())
        if (text_of(record, "name") == name)
            return core::Failure{"subject_already_exists", Json{{"name", name}}, "Subject already exists"};
    const std::string code = generate_subject_id(out);
    out[code] = Json{{"type", "CUSTOMER"},       {"name", name},          {"tax_id", ""},
                     {"default_account", "2020"}, {"default_cc", "SALES"}, {"active", true},
                     {"created_date", now}};
    return std::make_pair(std::move(out), code);
}

std::string subject_line(const std::string& code, const Json& subject) {
    return text_of(subject, "name") + " (" + code + ")";
}

// The inverse of subject_line. Searching for the last "(" lets the name hold parentheses: "Alfa
// (BG) (CUST-0007)" gives "CUST-0007". A line not ending in ")" is taken as the code itself.
std::string subject_code_of_line(std::string_view line) {
    const auto open = line.rfind('(');
    if (open != std::string_view::npos && !line.empty() && line.back() == ')')
        return std::string(line.substr(open + 1, line.size() - open - 2));
    return std::string(line);
}

std::vector<std::string> subject_lines(const Json& subjects) {
    // Name, code and finished line in this order, so the plain tuple comparison sorts by name and
    // then by code; the line is just carried along.
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    if (subjects.is_object())
        for (const auto& [code, record] : subjects.items())
            rows.emplace_back(text_of(record, "name"), code, subject_line(code, record));
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> out;
    for (auto& row : rows) out.push_back(std::move(std::get<2>(row)));
    return out;
}

core::Result<std::string> valid_period(std::string_view typed) {
    const std::string t = core::trim_unicode(typed);
    // The empty text needs its own test, since all_of over no characters is true.
    const bool digits = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return core::Failure{"please_enter_valid_year", Json::object(), "Please enter a valid year"};
    return t;
}

std::optional<int> year_of_date(std::string_view datum) {
    if (const auto date = parse_journal_date(datum)) return date->year();
    return std::nullopt;
}

std::string period_from_date(const Json& settings, std::string_view datum, int current_year) {
    namespace p = podesavanja;
    // Only a stored boolean false turns detection off; null or the text "false" leaves it on. The
    // tests stand in this order because `at` throws for a missing key and `get<bool>` for a value
    // of another type.
    const bool auto_detect = !(settings.is_object() && settings.contains(p::AUTO_PERIOD_DETECTION) &&
                               settings.at(p::AUTO_PERIOD_DETECTION).is_boolean() &&
                               !settings.at(p::AUTO_PERIOD_DETECTION).get<bool>());
    if (!auto_detect) {
        const std::string stored = text_of(settings, p::CURRENT_PERIOD);
        return stored.empty() ? std::to_string(current_year) : stored;
    }
    // A date in 2023 gives "2023" even when the current year is 2024; a date that does not read
    // gives "2024".
    if (const auto year = year_of_date(datum)) return std::to_string(*year);
    return std::to_string(current_year);
}

}  // namespace vlx::accounting
