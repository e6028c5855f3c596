// Texts and dates as a clerk types them into a form's one-line fields, read
// at one point before any form stores them.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vlx::core {

// A text typed into a one-line field as it is stored: a tab or a line break
// pasted with it becomes a space, the rest stays as typed. Refused naming
// `field` (key `kontrolni_znak`, {polje}): any other control character (a
// NUL, an escape, DEL, U+0080 to U+009F), which the field would not show.
// The field is named by its label, worded where the refusal is shown, or
// by a text as given.
Result<std::string> one_line_text(std::string_view text, FieldLabel field);
Result<std::string> one_line_text(std::string_view text, std::string_view field);

// A typed field of a form, named by its label's key and English text.
struct TypedLine {
    std::string* text;
    std::string_view key;
    std::string_view fallback;
};
// one_line_text over each field in place; the first refusal, nothing done
// to the fields after it.
std::optional<Failure> clean_lines(std::initializer_list<TypedLine> fields);

// The refusal of a typed date that has the shape of one but names no day of
// the calendar ("2026-02-31", "31.02.2026", "2026-13-01"): key
// `datum_ne_postoji`, {polje, datum}. The shapes are year, month and day in
// one of "2026-12-17", "17.12.2026", "2026/12/17", "17/12/2026",
// "17-12-2026" and "2026.12.17" (month and day of one or two digits, a
// four-digit year), alone or followed by a blank and a time of day. Other
// text is left to the form, as it took it before. The field is named as
// one_line_text names it.
std::optional<Failure> impossible_date(std::string_view text, FieldLabel field);
std::optional<Failure> impossible_date(std::string_view text, std::string_view field);

}  // namespace vlx::core
