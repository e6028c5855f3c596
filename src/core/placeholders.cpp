// Filling the named fields of a text: "{valuta}" takes a parameter's value,
// "{iznos:,.2f}" formats it first, "{{" and "}}" are single braces.
#include "core/placeholders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace vlx::core {
namespace {

// A parsed format. The defaults mean "not given": a width of 0 asks for no padding, a precision of
// -1 lets each formatter use its own, and a type of 0 leaves the presentation to the kind of
// value.
struct FormatSpec {
    char fill = ' ';
    char align = 0;  // '<', '>', '^', '=' or none
    char sign = '-';
    bool alternate = false;
    std::size_t width = 0;
    char grouping = 0;  // ',' or '_' or none
    int precision = -1;
    char type = 0;
};

// Reads the parts in one fixed order, each optional: fill and alignment, sign, "#", a leading
// zero, width, grouping, precision, type. So ",.2f" gives grouping ',', precision 2 and type 'f'.
// Whether the parts suit the value is decided later, by the formatter for its kind.
std::optional<FormatSpec> parse_spec(std::string_view text) {
    FormatSpec fmt;
    std::size_t i = 0;
    auto is_align = [](char c) { return c == '<' || c == '>' || c == '^' || c == '='; };
    // The second character is tested first, so an alignment sign can itself be the fill: "<>8"
    // pads with '<' to the right-aligned width 8. The fill is a single byte.
    if (text.size() >= 2 && is_align(text[1])) {
        fmt.fill = text[0];
        fmt.align = text[1];
        i = 2;
    } else if (!text.empty() && is_align(text[0])) {
        fmt.align = text[0];
        i = 1;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-' || text[i] == ' ')) fmt.sign = text[i++];
    if (i < text.size() && text[i] == '#') {
        fmt.alternate = true;
        ++i;
    }
    // A leading zero is shorthand for fill '0' with the padding between sign and digits: "08.2f"
    // turns -3.5 into "-0003.50". An alignment already given wins, and the zero is then read
    // without effect.
    if (i < text.size() && text[i] == '0') {
        if (!fmt.align) {
            fmt.fill = '0';
            fmt.align = '=';
        }
        ++i;
    }
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) fmt.width = fmt.width * 10 + (text[i++] - '0');
    if (i < text.size() && (text[i] == ',' || text[i] == '_')) fmt.grouping = text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        // A point must be followed by at least one digit; ".f" makes the whole format invalid.
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        fmt.precision = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) fmt.precision = fmt.precision * 10 + (text[i++] - '0');
    }
    if (i < text.size()) fmt.type = text[i++];
    // Anything left after the type, or a part out of its order, makes the format invalid instead
    // of being skipped.
    if (i != text.size()) return std::nullopt;
    return fmt;
}

// Counts characters of UTF-8 text by skipping continuation bytes (those of the form 10xxxxxx), so
// "č", two bytes long, counts as one and padded columns line up.
std::size_t width_of(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string group_digits(std::string_view digits, char separator) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: for
        // "1234567" that is before the '2' and the '5', giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// Sign and body (digits, point, exponent) of a formatted number, padded.
std::string finish_number(bool negative, std::string body, const FormatSpec& fmt) {
    // Groups the leading run of digits and leaves the rest alone: "1234.50" becomes "1,234"
    // followed by ".50". A body without leading digits, such as "inf", passes unchanged.
    if (fmt.grouping) {
        std::size_t end = 0;
        while (end < body.size() && std::isdigit(static_cast<unsigned char>(body[end]))) ++end;
        body = group_digits(std::string_view(body).substr(0, end), fmt.grouping) + body.substr(end);
    }
    std::string sign;
    // A negative number shows its minus whatever sign option was asked for; the option matters for
    // the others.
    if (negative) sign = "-";
    else if (fmt.sign == '+') sign = "+";
    else if (fmt.sign == ' ') sign = " ";
    const std::size_t length = sign.size() + body.size();
    // The width is a minimum, so a longer number is not cut. Returning here also keeps the
    // unsigned subtraction below from wrapping round.
    if (fmt.width <= length) return sign + body;
    const std::string pad(fmt.width - length, fmt.fill);
    switch (fmt.align ? fmt.align : '>') {
        case '<': return sign + body + pad;
        case '^': {
            // With an odd amount of padding the extra character goes to the right: three are split
            // into one and two.
            const std::size_t left = pad.size() / 2;
            return pad.substr(0, left) + sign + body + pad.substr(left);
        }
        case '=': return sign + pad + body;
        default: return pad + sign + body;
    }
}

// printf's "%.*f", "%.*e" and "%.*g" of a magnitude as the C locale writes
// them, whatever locale the machine runs under; `upper` for "F", "E", "G".
std::string c_number(std::chars_format form, int precision, double magnitude, bool upper = false) {
    // DBL_MAX in fixed notation has 309 digits before the point.
    std::string text(320 + static_cast<std::size_t>(std::max(precision, 0)), '\0');
    // The result is not null-terminated, so the text is cut to the end pointer that comes back.
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), magnitude, form, precision);
    if (ec != std::errc()) throw std::runtime_error("number cannot be formatted");
    text.resize(static_cast<std::size_t>(end - text.data()));
    if (upper)
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Formats the magnitude alone and leaves the sign to finish_number, so that padding can go between
// the two. Without a precision the typed presentations use six decimals or digits, as printf does.
// An unknown type gives nothing.
std::optional<std::string> format_float_value(double value, const FormatSpec& fmt) {
    // The sign bit is read instead of comparing with zero, so -0.0 keeps its minus, and so does a
    // small negative number that rounds to zero: -0.001 with ".2f" is "-0.00".
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    const int precision = fmt.precision < 0 ? 6 : fmt.precision;
    std::string body;
    switch (fmt.type) {
        case 'f': body = c_number(std::chars_format::fixed, precision, magnitude); break;
        case 'F': body = c_number(std::chars_format::fixed, precision, magnitude, true); break;
        case 'e': body = c_number(std::chars_format::scientific, precision, magnitude); break;
        case 'E': body = c_number(std::chars_format::scientific, precision, magnitude, true); break;
        case 'g': body = c_number(std::chars_format::general, precision, magnitude); break;
        case 'G': body = c_number(std::chars_format::general, precision, magnitude, true); break;
        // The value is taken as a fraction: 0.256 with ".1%" prints "25.6%". The percent sign is
        // part of the body and counts towards the width.
        case '%': body = c_number(std::chars_format::fixed, precision, magnitude * 100.0) + "%"; break;
        case 0:
            // Without a type, a given precision counts significant digits, not decimals: ".3"
            // turns 1234.5 into "1.23e+03". Without a precision the text comes from format_float.
            if (fmt.precision < 0) {
                body = format_float(magnitude);
            } else {
                body = c_number(std::chars_format::general, std::max(precision, 1), magnitude);
            }
            break;
        default: return std::nullopt;
    }
    return finish_number(negative, std::move(body), fmt);
}

// Whole numbers are printed from their digits, without passing through a double, unless a float
// type is asked for: 1234567 with ",.2f" goes to format_float_value and gives "1,234,567.00".
std::optional<std::string> format_integer_value(long long value, const FormatSpec& fmt) {
    if (fmt.type == 0 || fmt.type == 'd' || fmt.type == 'n') {
        if (fmt.precision >= 0) return std::nullopt;  // integers take no precision
        // Negated as an unsigned number, because the magnitude of the smallest long long does not
        // fit in a long long.
        const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        return finish_number(value < 0, std::to_string(magnitude), fmt);
    }
    // Float presentations also take integers.
    return format_float_value(static_cast<double>(value), fmt);
}

std::optional<std::string> format_text_value(const std::string& text, const FormatSpec& fmt) {
    if (fmt.type != 0 && fmt.type != 's') return std::nullopt;
    // Options that make sense for numbers alone refuse a text. That includes a width with a
    // leading zero, such as "08", since parse_spec turns it into the '=' alignment.
    if (fmt.grouping || fmt.sign != '-' || fmt.align == '=') return std::nullopt;
    std::string shown = text;
    if (fmt.precision >= 0) {
        // Cut after `precision` characters, not bytes.
        std::size_t count = 0, cut = 0;
        // Stops at the first byte of the character after the last one kept, so no character is
        // split: "čaša" with ".2" is cut after three bytes, as "ča".
        for (; cut < shown.size(); ++cut) {
            if ((static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) continue;
            if (count == static_cast<std::size_t>(fmt.precision)) break;
            ++count;
        }
        shown.resize(cut);
    }
    const std::size_t length = width_of(shown);
    if (fmt.width <= length) return shown;
    const std::string pad(fmt.width - length, fmt.fill);
    // A text stands left by default, where a number stands right.
    switch (fmt.align ? fmt.align : '<') {
        case '>': return pad + shown;
        case '^': {
            const std::size_t left = pad.size() / 2;
            return pad.substr(0, left) + shown + pad.substr(left);
        }
        default: return shown + pad;
    }
}

// Picks the formatter by the kind of JSON value. Nothing comes back when the format cannot be
// parsed or does not suit that kind.
std::optional<std::string> format_value(const Json& value, std::string_view spec_text) {
    const auto fmt = parse_spec(spec_text);
    if (!fmt) return std::nullopt;
    if (value.is_boolean()) {
        // A truth value behaves as the numbers 1 and 0, but shows as a word.
        if (fmt->type == 0 && spec_text.empty()) return std::string(value.get<bool>() ? "True" : "False");
        if (fmt->type == 0 || fmt->type == 's') return format_text_value(value.get<bool>() ? "True" : "False", *fmt);
        // A numeric type shows a truth value as a number: true with "d" is "1", with ".2f" it is
        // "1.00".
        return format_integer_value(value.get<bool>() ? 1 : 0, *fmt);
    }
    if (value.is_number_integer()) return format_integer_value(value.get<long long>(), *fmt);
    if (value.is_number_unsigned()) {
        const auto n = value.get<unsigned long long>();
        if (n > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return format_float_value(static_cast<double>(n), *fmt);
        return format_integer_value(static_cast<long long>(n), *fmt);
    }
    if (value.is_number_float()) return format_float_value(value.get<double>(), *fmt);
    if (value.is_string()) return format_text_value(value.get_ref<const std::string&>(), *fmt);
    if (value.is_null()) return spec_text.empty() ? std::optional<std::string>("None") : std::nullopt;
    // What remains are arrays and objects: they print as their JSON text and take no format.
    if (!spec_text.empty()) return std::nullopt;
    return value.dump();
}

// The value of one field, "name" or "name:format" (also "name!s"), or
// nothing when it names no given parameter or the format does not fit.
std::optional<std::string> filled_field(std::string_view field, const Json& params) {
    // Split at the first colon, so a later one belongs to the format: in "{a::>8}" the colon is
    // the fill.
    const std::size_t colon = field.find(':');
    std::string_view name = field.substr(0, colon);
    const std::string_view fmt = colon == std::string_view::npos ? std::string_view() : field.substr(colon + 1);
    // "!s" is accepted and dropped: the value is still formatted by its own kind, so a number
    // stays a number. Any other conversion gives nothing.
    if (const std::size_t bang = name.find('!'); bang != std::string_view::npos) {
        if (name.substr(bang + 1) != "s") return std::nullopt;
        name = name.substr(0, bang);
    }
    // No name ("{}") or a position ("{0}") names no parameter.
    if (name.empty() || name.find_first_not_of("0123456789") == std::string_view::npos) return std::nullopt;
    if (!params.is_object()) return std::nullopt;
    const auto value = params.find(std::string(name));
    if (value == params.end()) return std::nullopt;
    return format_value(*value, fmt);
}

// One pass over the text. With `keep`, a field that cannot be filled and a
// lone brace stay as written; without, they give nothing.
std::optional<std::string> fill(std::string_view text, const Json& params, bool keep) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            if (!keep) return std::nullopt;  // a lone closing brace
            out += c;
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // The next brace of either kind decides. Another '{' before a '}' makes this one a lone
        // brace: when keeping, "{a{b}" writes "{a" as it stands and then fills "{b}". A field
        // therefore cannot hold braces, not even in its format.
        const std::size_t close = text.find_first_of("{}", i + 1);
        if (close == std::string_view::npos || text[close] != '}') {
            if (!keep) return std::nullopt;  // a lone opening brace
            out += c;
            ++i;
            continue;
        }
        const auto filled = filled_field(text.substr(i + 1, close - i - 1), params);
        if (!filled && !keep) return std::nullopt;
        // A field that cannot be filled is copied back with both its braces.
        out += filled ? *filled : text.substr(i, close + 1 - i);
        i = close + 1;
    }
    return out;
}

}  // namespace

std::optional<std::string> fill_placeholders(std::string_view text, const Json& params) {
    return fill(text, params, false);
}

std::string fill_placeholders_keeping(std::string_view text, const Json& params) {
    // With `keep` set, each place in fill that would give nothing is passed over, so there is a
    // text to dereference.
    return *fill(text, params, true);
}

}  // namespace vlx::core
