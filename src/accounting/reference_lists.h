// The small lists the journal form offers, cost centres and subjects, and
// the period a new journal line gets.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace vlx::accounting {

// Cost centres that can be added but never removed.
inline constexpr std::array<std::string_view, 3> FIXED_COST_CENTERS = {"FIN", "PROD", "ADMIN"};
inline constexpr std::string_view SUBJECT_PREFIX = "CUST";

// The name a cost centre is kept under (trimmed, upper case).
std::string cost_center_name(std::string_view typed);
core::Result<Json> add_cost_center(const Json& centers, std::string_view typed, const std::string& now);
// Refuses the fixed cost centres.
core::Status cost_center_removable(std::string_view name);
// The names, in character-code order.
std::vector<std::string> cost_center_names(const Json& centers);

// The next subject code: the prefix, "-" and one more than the greatest
// number among the codes of that prefix, at least four digits.
std::string generate_subject_id(const Json& subjects, std::string_view prefix = SUBJECT_PREFIX);
// The subjects with a new one and its code.
core::Result<std::pair<Json, std::string>> add_subject(const Json& subjects, std::string_view typed,
                                                       const std::string& now);
// A list line is the name and the code in parentheses.
std::string subject_line(const std::string& code, const Json& subject);
// The code a list line names (the whole line when it has no parentheses).
std::string subject_code_of_line(std::string_view line);
// The list lines, by name and then code.
std::vector<std::string> subject_lines(const Json& subjects);

// A period typed by the user: digits only.
core::Result<std::string> valid_period(std::string_view typed);

// The year of a date in any of the journal's date forms; nothing when it
// does not read.
std::optional<int> year_of_date(std::string_view datum);
// The period of a new journal line: with automatic detection (stored true
// or absent) the year of its date, else the current year; without it the
// stored current period, else the current year.
std::string period_from_date(const Json& settings, std::string_view datum, int current_year);

}  // namespace vlx::accounting
