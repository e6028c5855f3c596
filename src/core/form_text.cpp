/*
 * Brings typed text into the form that is stored and refuses two kinds of input: control
 * characters in a one-line field, and date-shaped text that names no real day. Local helpers judge
 * the bare text, and the public functions wrap their answer in a Failure naming the field, either
 * by its label or by a given text. The helpers use an empty optional in opposite ways: from
 * one_line it means the text is refused, from impossible_day it means there is nothing to refuse.
 */
#include "core/form_text.h"

#include <QDate>

#include "core/text.h"

namespace vlx::core {
namespace {

bool all_digits(std::string_view s, std::size_t min, std::size_t max) {
    return s.size() >= min && s.size() <= max && all_ascii_digits(s);
}

// There is no check for overflow or for other characters, so callers first run all_digits, which
// holds the length to four digits at most here. "2026" builds up as 2, 20, 202, 2026.
int number_of(std::string_view digits) {
    int n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

// The text as one_line_text stores it; nothing when it holds a control
// character the field would not show.
std::optional<std::string> one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // These three are tested before the control characters below, since they too lie under
        // 0x20 and would otherwise be refused.
        if (byte == '\t' || byte == '\n' || byte == '\r') {
            // A pasted line end "\r\n" is one break, one space.
            if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(' ');
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80;
        // The pair C2 85 is refused, while C2 A0, a no-break space, passes through as typed.
        if (byte < 0x20 || byte == 0x7F || c1) return std::nullopt;
        out.push_back(text[i]);
    }
    return out;
}

Failure control_character(Json field) {
    return Failure{"kontrolni_znak", Json{{"polje", std::move(field)}},
                   "{polje}: the text holds a control character that cannot be shown; type it again"};
}

}  // namespace

Result<std::string> one_line_text(std::string_view text, FieldLabel field) {
    auto line = one_line(text);
    if (!line) return control_character(keyed_field(field));
    return std::move(*line);
}

Result<std::string> one_line_text(std::string_view text, std::string_view field) {
    auto line = one_line(text);
    if (!line) return control_character(std::string(field));
    return std::move(*line);
}

// Fields before the refused one have already been rewritten by then, while the refused one keeps
// its typed text. Each text pointer must point to a string.
std::optional<Failure> clean_lines(std::initializer_list<TypedLine> fields) {
    for (const TypedLine& f : fields) {
        auto cleaned = one_line_text(*f.text, FieldLabel{f.key, f.fallback});
        if (!cleaned) return cleaned.error();
        *f.text = std::move(*cleaned);
    }
    return std::nullopt;
}

namespace {

// The date as typed, trimmed, when it names no day of the calendar.
std::optional<std::string> impossible_day(std::string_view raw) {
    const std::string text = trim_ascii(raw);
    std::string_view date = text;
    if (const auto blank = date.find(' '); blank != std::string_view::npos) {
        // A time of day after the date: digits and colons.
        const std::string time = trim_ascii(date.substr(blank + 1));
        // Text after the blank that is no time, as in "17.12.2026 noon", means this is not a plain
        // date, so it is not refused here.
        if (time.empty() || time.find_first_not_of("0123456789:") != std::string_view::npos) return std::nullopt;
        date = date.substr(0, blank);
    }
    const auto mark_at = date.find_first_of("-./");
    if (mark_at == std::string_view::npos) return std::nullopt;
    const char mark = date[mark_at];
    const auto second = date.find(mark, mark_at + 1);
    // The same mark must stand exactly twice: "2026-12/17" and "1.2.3.2026" are not taken for
    // dates.
    if (second == std::string_view::npos || date.find(mark, second + 1) != std::string_view::npos) return std::nullopt;
    const std::string_view a = date.substr(0, mark_at), b = date.substr(mark_at + 1, second - mark_at - 1),
                           c = date.substr(second + 1);
    int year = 0, day = 0;
    const int month = all_digits(b, 1, 2) ? number_of(b) : 0;
    if (all_digits(a, 4, 4) && all_digits(b, 1, 2) && all_digits(c, 1, 2)) {
        year = number_of(a);
        day = number_of(c);
    } else if (all_digits(a, 1, 2) && all_digits(b, 1, 2) && all_digits(c, 4, 4)) {
        year = number_of(c);
        day = number_of(a);
    } else {
        return std::nullopt;
    }
    // For "31.02.2026" this asks for day 31 of month 2 and finds none, so the text is returned for
    // the refusal. The year 0000 is refused with any month and day.
    if (year >= 1 && QDate(year, month, day).isValid()) return std::nullopt;
    return text;
}

Failure no_such_day(Json field, std::string date) {
    return Failure{"datum_ne_postoji", Json{{"polje", std::move(field)}, {"datum", std::move(date)}},
                   "{polje}: the date {datum} does not exist in the calendar"};
}

}  // namespace

std::optional<Failure> impossible_date(std::string_view text, FieldLabel field) {
    auto date = impossible_day(text);
    if (!date) return std::nullopt;
    return no_such_day(keyed_field(field), std::move(*date));
}

std::optional<Failure> impossible_date(std::string_view text, std::string_view field) {
    auto date = impossible_day(text);
    if (!date) return std::nullopt;
    return no_such_day(std::string(field), std::move(*date));
}

}  // namespace vlx::core
