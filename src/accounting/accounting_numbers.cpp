// Journal dates and amounts as the accounting module reads them.
#include "accounting/accounting_numbers.h"

#include <cmath>
#include <optional>

#include "core/numbers.h"
#include "core/text.h"
#include "i18n/jezici.h"

namespace vlx::accounting {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Matches `format` (only %Y, %m, %d and literal characters) against the
// whole of `text`: %Y takes four digits, %m and %d one or two, the longer
// first and the shorter when the rest does not match then.
bool match(std::string_view format, std::string_view text, int& y, int& m, int& d) {
    // Format and text must run out together, so "2024-01-05 10:00" fails on the text left over
    // after the day.
    if (format.empty()) return text.empty();
    if (format[0] != '%') {
        if (text.empty() || text[0] != format[0]) return false;
        return match(format.substr(1), text.substr(1), y, m, d);
    }
    // Needs a character after every '%', which each entry of DATE_FORMATS has. A field other than
    // Y or m is read as a day.
    const char field = format[1];
    const std::string_view rest = format.substr(2);
    if (field == 'Y') {
        if (text.size() < 4) return false;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            if (!is_digit(text[i])) return false;
            value = value * 10 + (text[i] - '0');
        }
        y = value;
        return match(rest, text.substr(4), y, m, d);
    }
    // Two digits are tried before one. In "2024-1-5" the month first sees "1-", which is not all
    // digits, and falls back to "1". In "2024-13-05" the value 13 is out of range, and "1" leaves
    // "3" where the format wants "-", so the match fails.
    for (std::size_t width : {2u, 1u}) {
        if (text.size() < width) continue;
        int value = 0;
        bool digits = true;
        for (std::size_t i = 0; i < width; ++i) {
            if (!is_digit(text[i])) digits = false;
            value = value * 10 + (text[i] - '0');
        }
        if (!digits) continue;
        const int max = field == 'm' ? 12 : 31;
        if (value < 1 || value > max) continue;
        (field == 'm' ? m : d) = value;
        // A value set by a width that fails further on is overwritten by the next width or dropped
        // with the failed match, so y, m and d mean something only after true.
        if (match(rest, text.substr(width), y, m, d)) return true;
    }
    return false;
}

std::string formats_text() {
    std::string out = "[";
    for (std::size_t i = 0; i < DATE_FORMATS.size(); ++i) {
        if (i) out += ", ";
        out += "'" + std::string(DATE_FORMATS[i]) + "'";
    }
    return out + "]";
}

}  // namespace

std::optional<QDate> parse_journal_date(std::string_view raw) {
    const std::string text = core::trim_unicode(raw);
    if (text.empty()) return std::nullopt;
    for (const auto format : DATE_FORMATS) {
        int y = 0, m = 0, d = 0;
        if (!match(format, text, y, m, d)) continue;
        // match only checks that a day lies in 1 to 31; the calendar check is QDate's.
        // "31.02.2024" matches the second form, gives no valid date and, as no other form fits,
        // ends as nothing.
        const QDate date(y, m, d);
        if (date.isValid()) return date;
    }
    return std::nullopt;
}

core::Result<QDate> _to_date(std::string_view raw) {
    const std::string text = core::trim_unicode(raw);
    if (text.empty()) return core::Failure{"datum_prazan", Json::object(), "Empty date string"};
    if (auto date = parse_journal_date(text)) return *date;
    return core::fail("datum_nije_u_oblicima", "Cannot parse date: {datum} (expected formats: {oblici})",
                      Json{{"datum", text}, {"oblici", formats_text()}});
}

core::Result<QDate> _to_date(const Json& value) {
    if (!value.is_string())
        return core::fail("datum_pogresne_vrste", "Invalid date type: {vrsta}", Json{{"vrsta", value.type_name()}});
    // The cast picks the text overload: a std::string converts to Json as well as to string_view.
    return _to_date(std::string_view(value.get_ref<const std::string&>()));
}

core::Result<double> stored_amount(const Json& record, std::string_view field) {
    const auto it = record.find(field);
    if (it == record.end()) return 0.0;
    if (it->is_number()) return it->get<double>();
    // is_number is false for a flag, so flags need a branch of their own; null and text fall
    // through to the refusal.
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    return core::fail("iznos_nije_broj", "unsupported operand type(s) for +: 'float' and '{vrsta}'",
                      Json{{"vrsta", it->type_name()}});
}

core::Result<double> amount_as_number(const Json& record, std::string_view field) {
    const auto it = record.find(field);
    if (it == record.end()) return 0.0;
    if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
    if (auto n = core::number_of(*it)) return *n;
    if (it->is_string())
        return core::fail("iznos_tekst_nije_broj", "could not convert string to float: '{tekst}'",
                          Json{{"tekst", it->get<std::string>()}});
    return core::fail("iznos_vrsta_nije_broj", "float() argument must be a string or a real number, not '{vrsta}'",
                      Json{{"vrsta", it->type_name()}});
}

std::string format_amount(double amount) { return i18n::format_amount_text(amount); }

double round_ratio(double value) { return core::round_cents(value); }

// FP_ZERO covers zero of either sign, so a small negative such as -0.004 that rounds to minus zero
// counts as zero too.
bool shows_as_zero(double amount) { return std::fpclassify(core::round_cents(amount)) == FP_ZERO; }

std::optional<double> decimal_text(std::string_view raw) {
    return core::number_text(raw, {core::NumberTextRules::Trim::unicode, core::NumberTextRules::TooLarge::refused});
}

}  // namespace vlx::accounting
