// The journal's search language: free words and field:value terms over
// texts, amounts and dates, with operators and ranges, all joined by AND.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>

#include "core/json.h"

namespace vlx::accounting::search {

// "," read as ".", then a decimal number (sign, fraction, exponent, blanks
// around); "1.234,56" gives nothing.
std::optional<double> _parse_number(std::string_view value);
// One of the journal's five date forms, else a year and month read as its
// first day ("2025-03"); nothing otherwise.
std::optional<QDate> _parse_date(std::string_view value);

// Whether one line, under its transaction id, matches the query.
bool _matches(std::string_view query, const Json& entry, std::string_view txid);

// The ids of the matching lines, in stored order.
std::vector<std::string> search_knjizenje(const Json& journal, std::string_view query);

}  // namespace vlx::accounting::search
