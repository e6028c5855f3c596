#include "core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/json.h"
#include "core/text.h"

namespace vlx::core {

bool je_nula(double x, double tolerance) { return std::fabs(x) < tolerance; }

bool isti_iznos(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

bool vece_od(double a, double b, double tolerance) { return a - b >= tolerance; }

bool fits_stored_amount(double x) { return std::fabs(x) < MAX_STORED_AMOUNT; }

namespace {

// The refusals below, the field named by a keyed field or a text.
Failure too_large_named(Json field) {
    return Failure{"broj_prevelik", Json{{"polje", std::move(field)}},
                   "{polje}: the number is too large; at most 9999999999999.99 can be stored"};
}

}  // namespace

Failure too_large_number(FieldLabel field) { return too_large_named(keyed_field(field)); }

Failure too_large_number(std::string_view field) { return too_large_named(std::string(field)); }

namespace {

// "1,234,567" with `sep` between groups: a leading group of one to three
// digits not starting with 0, then at least one group of exactly three.
bool is_grouped(std::string_view s, char sep) {
    const auto first = s.find(sep);
    if (first == std::string_view::npos || first == 0 || first > 3) return false;
    if (!all_ascii_digits(s.substr(0, first)) || s.front() == '0') return false;
    std::size_t pos = first;
    while (pos != std::string_view::npos) {
        const std::string_view group = s.substr(pos + 1, 3);
        if (group.size() != 3 || !all_ascii_digits(group)) return false;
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

// "12", "12.5", ".5", "5." as plain point decimals (no sign).
bool is_point_decimal(std::string_view s) {
    const auto dot = s.find('.');
    if (dot == std::string_view::npos) return all_ascii_digits(s);
    if (s.find('.', dot + 1) != std::string_view::npos) return false;
    const std::string_view whole = s.substr(0, dot), frac = s.substr(dot + 1);
    if (whole.empty() && frac.empty()) return false;
    return (whole.empty() || all_ascii_digits(whole)) && (frac.empty() || all_ascii_digits(frac));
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
        if (!all_ascii_digits(whole) || !all_ascii_digits(frac)) return std::nullopt;
        return std::string(whole) + "." + std::string(frac);
    }
    // Both marks: the last one separates the decimals, the other groups.
    const char decimal = comma > dot ? ',' : '.';
    const char group = decimal == ',' ? '.' : ',';
    const std::size_t at = decimal == ',' ? comma : dot;
    const std::string_view whole = s.substr(0, at), frac = s.substr(at + 1);
    if (!all_ascii_digits(frac) || !is_grouped(whole, group)) return std::nullopt;
    return without(whole, group) + "." + std::string(frac);
}

// [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits], nothing else.
bool is_number_text(std::string_view s) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - from;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

// The power of ten of the first non-zero digit of unsigned number text that
// is_number_text took ("120" 2, "0.05" -2, "1e400" 400): what tells a number
// too large for a double from one too small. The exponent saturates far
// beyond either.
long long leading_power(std::string_view s) {
    constexpr long long FAR = 1'000'000;
    std::size_t i = 0;
    long long power = 0;
    bool lead = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (lead) ++power;
        else if (s[i] != '0') lead = true;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (lead) continue;
            --power;
            if (s[i] != '0') lead = true;
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool minus = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        long long exponent = 0;
        for (; i < s.size(); ++i) exponent = std::min(FAR, exponent * 10 + (s[i] - '0'));
        power += minus ? -exponent : exponent;
    }
    return power;
}

// A number with one mark that may group thousands or separate decimals: a
// sign, one to three digits not starting with 0, the mark, three digits.
struct TwoReadings {
    std::string sign, whole, mark, fraction;
};
std::optional<TwoReadings> two_readings(std::string_view s) {
    TwoReadings parts;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        if (s.front() == '-') parts.sign = "-";
        s.remove_prefix(1);
    }
    const auto mark = s.find_first_of(",.");
    if (mark == std::string_view::npos || mark == 0 || mark > 3 || s.size() != mark + 4) return std::nullopt;
    const std::string_view whole = s.substr(0, mark), fraction = s.substr(mark + 1);
    if (!all_ascii_digits(whole) || !all_ascii_digits(fraction) || whole.front() == '0') return std::nullopt;
    parts.whole = std::string(whole);
    parts.mark = std::string(1, s[mark]);
    parts.fraction = std::string(fraction);
    return parts;
}

}  // namespace

std::optional<double> number_text(std::string_view text, NumberTextRules rules) {
    const std::string t = rules.trim == NumberTextRules::Trim::unicode ? trim_unicode(text) : trim_ascii(text);
    if (!is_number_text(t)) return std::nullopt;
    std::string_view s = t;
    const bool negative = s.front() == '-';
    if (s.front() == '+' || s.front() == '-') s.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        if (leading_power(s) < 0) return negative ? -0.0 : 0.0;
        if (rules.too_large == NumberTextRules::TooLarge::refused) return std::nullopt;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -value : value;
}

DecimalInput read_decimal(std::string_view text) {
    std::string_view s = trim_space_tab_newline_view(text);
    if (s.empty()) return {};
    const bool ambiguous = two_readings(s).has_value();
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const auto body = canonical_body(s);
    if (!body) return {DecimalInput::Kind::invalid, 0.0};
    const auto value = to_double(*body, negative);
    if (!value) return {DecimalInput::Kind::invalid, 0.0};
    return {DecimalInput::Kind::number, *value, ambiguous};
}

std::optional<double> parse_decimal(std::string_view text) {
    const DecimalInput in = read_decimal(text);
    if (!in.is_number()) return std::nullopt;
    return in.value;
}

namespace {

Failure ambiguous_named(std::string_view text, Json field) {
    const std::string typed = trim_unicode(text);  // as the message shows it
    Json params{{"polje", std::move(field)}, {"tekst", typed}, {"hiljade", typed}, {"decimale", typed}};
    if (const auto parts = two_readings(typed)) {
        params["hiljade"] = parts->sign + parts->whole + parts->fraction;
        std::string fraction = parts->fraction;
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        // Three decimals without a trailing zero still read two ways; a fourth
        // digit makes the mark a decimal one.
        if (fraction.size() == 3) fraction += '0';
        params["decimale"] = parts->sign + parts->whole + (fraction.empty() ? "" : parts->mark + fraction);
    }
    return Failure{"broj_dvosmislen", std::move(params),
                   "{polje}: \"{tekst}\" can mean {hiljade} or {decimale}; type the one you mean"};
}

// read_typed_number, the field's name made by `field` only for a refusal.
template <class FieldName>
Result<DecimalInput> read_typed_named(std::string_view text, const FieldName& field, NumberMarks marks) {
    // Each field's blanks as before: only the journal's reader trims any
    // Unicode blank.
    const std::string typed =
            marks == NumberMarks::point_exponent ? trim_unicode(text) : trim_space_tab_newline(text);
    DecimalInput in;
    switch (marks) {
        case NumberMarks::comma_or_point:
            in = read_decimal(typed);
            break;
        case NumberMarks::point:
        case NumberMarks::point_exponent: {
            if (typed.empty()) break;
            const auto value = marks == NumberMarks::point
                                       ? parse_point_decimal(typed)
                                       : number_text(typed, {NumberTextRules::Trim::unicode, NumberTextRules::TooLarge::refused});
            in = value ? DecimalInput{DecimalInput::Kind::number, *value, two_readings(typed).has_value()}
                       : DecimalInput{DecimalInput::Kind::invalid, 0.0};
            break;
        }
    }
    if (!in.is_number()) {
        // "1e400" is no number a double holds, but it is a number too large.
        if (marks == NumberMarks::point_exponent && !typed.empty() &&
            number_text(typed, {NumberTextRules::Trim::unicode, NumberTextRules::TooLarge::infinite}))
            return too_large_named(field());
        return in;
    }
    if (in.ambiguous) return ambiguous_named(typed, field());
    if (!fits_stored_amount(in.value)) return too_large_named(field());
    return in;
}

}  // namespace

Failure ambiguous_number(std::string_view text, FieldLabel field) { return ambiguous_named(text, keyed_field(field)); }

Failure ambiguous_number(std::string_view text, std::string_view field) {
    return ambiguous_named(text, std::string(field));
}

Result<DecimalInput> read_typed_number(std::string_view text, FieldLabel field, NumberMarks marks) {
    return read_typed_named(text, [field] { return keyed_field(field); }, marks);
}

Result<DecimalInput> read_typed_number(std::string_view text, std::string_view field, NumberMarks marks) {
    return read_typed_named(text, [field] { return Json(std::string(field)); }, marks);
}

std::optional<double> parse_point_decimal(std::string_view text) {
    std::string_view s = trim_space_tab_newline_view(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!is_point_decimal(s)) return std::nullopt;
    return to_double(std::string(s), negative);
}

namespace {

// Two decimals as printf writes them, "-0.00" included.
std::string fixed_two(double x) { return format_fixed(x, 2); }

}  // namespace

std::string format_fixed(double x, int decimals) {
    if (!std::isfinite(x)) return std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
    decimals = std::max(decimals, 0);
    // DBL_MAX in fixed notation has 309 digits before the point.
    const std::size_t room = 312 + static_cast<std::size_t>(decimals);
    char small[400];
    std::string large;
    char* buffer = small;
    if (room > sizeof small) {
        large.resize(room);
        buffer = large.data();
    }
    const auto [end, ec] = std::to_chars(buffer, buffer + room, x, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string format_two_decimals(double x) {
    std::string text = fixed_two(x);
    // A residue below half a cent (a balanced sum's -1e-12) is no debt.
    if (text == "-0.00") text.erase(0, 1);
    return text;
}

double round_cents(double x) {
    if (!std::isfinite(x)) return x;
    const std::string text = fixed_two(x);
    double d = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return d;
}

std::string quantity_text(double x) {
    if (!std::isfinite(x)) return format_float(x);
    // Nine decimals hold a quantity to its tolerance; a double holds no more
    // than fifteen significant digits in all.
    const double magnitude = std::fabs(x);
    const int whole_digits = magnitude < 1.0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const int decimals = std::clamp(15 - whole_digits, 0, 9);
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return format_float(x);
    double rounded = 0.0;
    std::from_chars(buffer, end, rounded);
    return format_float(std::fpclassify(rounded) == FP_ZERO ? 0.0 : rounded);
}

}  // namespace vlx::core
