// Readers shared by the accounting calculator and the posting helpers: the
// five date forms of the journal, the two ways amounts are read (as stored,
// and as a number conversion), and amounts and ratios rounded the way the
// money display rounds.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <QDate>

#include "core/json.h"
#include "core/result.h"

namespace vlx::accounting {

// How far a document's debits and credits may lie apart and still balance:
// a draft further apart is not posted, and the journal check reports a
// posted document further apart.
inline constexpr double BALANCE_TOLERANCE = 0.01;

// Tried in this order; months and days may have one or two digits.
inline constexpr std::array<std::string_view, 5> DATE_FORMATS = {"%Y-%m-%d", "%d.%m.%Y", "%Y/%m/%d", "%d-%m-%Y",
                                                                 "%Y.%m.%d"};

// A journal date: text, trimmed, in one of DATE_FORMATS as a whole (no time
// part). Refused with `datum_prazan` ("Empty date string"),
// `datum_nije_u_oblicima` ("Cannot parse date: ...") and, for a value that
// is not text, `datum_pogresne_vrste` ("Invalid date type: ...").
core::Result<QDate> _to_date(std::string_view text);
core::Result<QDate> _to_date(const Json& value);
// The date alone, when the text is one of the forms.
std::optional<QDate> parse_journal_date(std::string_view text);

// An amount as the calculator sums it: a stored number (a flag counts as 0
// or 1), 0 when the field is absent; anything else, text included, refuses.
core::Result<double> stored_amount(const Json& record, std::string_view field);
// An amount converted to a number: stored numbers, flags and numeric text
// (" 12.5 "); absent is 0; null and other text refuse.
core::Result<double> amount_as_number(const Json& record, std::string_view field);

// Digits with an optional fraction and exponent and an optional sign,
// trimmed: the decimal form of a number, nothing else (no comma, no inf or
// nan).
std::optional<double> decimal_text(std::string_view text);

// "1,234.50", "-0.50": comma groups, two decimals of the exact binary value
// (0.125 gives "0.12", 2.675 gives "2.67"), a leading minus, no currency.
std::string format_amount(double amount);
// A ratio rounded to two decimals the same way (2.675 gives 2.67).
double round_ratio(double value);
// Whether the money display shows the amount as 0.00: a sum of lines that
// nets to a residue (1.86e-9) is no balance to list.
bool shows_as_zero(double amount);

}  // namespace vlx::accounting
