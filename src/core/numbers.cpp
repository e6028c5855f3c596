#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vlx::core {

bool je_nula(double x, double tolerance) { return std::fabs(x) < tolerance; }

bool isti_iznos(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

bool vece_od(double a, double b, double tolerance) { return a - b >= tolerance; }

bool fits_stored_amount(double x) { return std::fabs(x) < MAX_STORED_AMOUNT; }

Failure too_large_number(std::string_view field) {
    return Failure{"broj_prevelik", Json{{"polje", std::string(field)}},
                   "{polje}: the number is too large; at most 9999999999999.99 can be stored"};
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!is_digit(c)) return false;
    return true;
}

// "1,234,567" with `sep` between groups: a leading group of one to three
// digits not starting with 0, then at least one group of exactly three.
bool is_grouped(std::string_view s, char sep) {
    const auto first = s.find(sep);
    if (first == std::string_view::npos || first == 0 || first > 3) return false;
    if (!all_digits(s.substr(0, first)) || s.front() == '0') return false;
    std::size_t pos = first;
    while (pos != std::string_view::npos) {
        const std::string_view group = s.substr(pos + 1, 3);
        if (group.size() != 3 || !all_digits(group)) return false;
        pos += 4;
        if (pos == s.size()) return true;
        if (s[pos] != sep) return false;
    }
    return true;
}

std::string without(std::string_view s, char sep) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != sep) out.push_back(c);
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto b = text.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

// "12", "12.5", ".5", "5." as plain point decimals (no sign).
bool is_point_decimal(std::string_view s) {
    const auto dot = s.find('.');
    if (dot == std::string_view::npos) return all_digits(s);
    if (s.find('.', dot + 1) != std::string_view::npos) return false;
    const std::string_view whole = s.substr(0, dot), frac = s.substr(dot + 1);
    if (whole.empty() && frac.empty()) return false;
    return (whole.empty() || all_digits(whole)) && (frac.empty() || all_digits(frac));
}

std::optional<double> to_double(const std::string& canonical, bool negative) {
    double d = 0.0;
    const char* b = canonical.data();
    const char* e = b + canonical.size();
    auto [ptr, ec] = std::from_chars(b, e, d);
    if (ec != std::errc() || ptr != e || !std::isfinite(d)) return std::nullopt;
    return negative ? -d : d;
}

// The unsigned body of a number in canonical point form, or nothing.
std::optional<std::string> canonical_body(std::string_view s) {
    const auto comma = s.rfind(','), dot = s.rfind('.');
    const bool has_comma = comma != std::string_view::npos, has_dot = dot != std::string_view::npos;
    if (!has_comma) return is_point_decimal(s) ? std::optional<std::string>(std::string(s)) : std::nullopt;
    if (!has_dot) {
        if (is_grouped(s, ',')) return without(s, ',');
        // One comma with digits on both sides is the decimal separator.
        if (s.find(',') != comma) return std::nullopt;
        const std::string_view whole = s.substr(0, comma), frac = s.substr(comma + 1);
        if (!all_digits(whole) || !all_digits(frac)) return std::nullopt;
        return std::string(whole) + "." + std::string(frac);
    }
    // Both marks: the last one separates the decimals, the other groups.
    const char decimal = comma > dot ? ',' : '.';
    const char group = decimal == ',' ? '.' : ',';
    const std::size_t at = decimal == ',' ? comma : dot;
    const std::string_view whole = s.substr(0, at), frac = s.substr(at + 1);
    if (!all_digits(frac) || !is_grouped(whole, group)) return std::nullopt;
    return without(whole, group) + "." + std::string(frac);
}

}  // namespace

DecimalInput read_decimal(std::string_view text) {
    std::string_view s = trimmed(text);
    if (s.empty()) return {};
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const auto body = canonical_body(s);
    if (!body) return {DecimalInput::Kind::invalid, 0.0};
    const auto value = to_double(*body, negative);
    if (!value) return {DecimalInput::Kind::invalid, 0.0};
    return {DecimalInput::Kind::number, *value};
}

std::optional<double> parse_decimal(std::string_view text) {
    const DecimalInput in = read_decimal(text);
    if (!in.is_number()) return std::nullopt;
    return in.value;
}

std::optional<double> parse_point_decimal(std::string_view text) {
    std::string_view s = trimmed(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!is_point_decimal(s)) return std::nullopt;
    return to_double(std::string(s), negative);
}

std::string format_two_decimals(double x) {
    if (!std::isfinite(x)) return std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
    char buffer[400];  // DBL_MAX in fixed notation has 309 digits
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

double round_cents(double x) {
    if (!std::isfinite(x)) return x;
    const std::string text = format_two_decimals(x);
    double d = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

}  // namespace vlx::core
