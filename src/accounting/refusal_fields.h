// Fields of the accounting refusals that are texts of their own (another
// refusal, a form field's label, a list of them), kept as keyed fields
// (core::keyed_field) so the whole refusal is worded where it is shown.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace vlx::accounting {

// `cause` as a field of another refusal ("Error during import: {uzrok}"),
// worded with it in the language of the moment.
Json refusal_field(const core::Failure& cause);

// The parts (texts or keyed fields) as one field, worded with `separator`
// between them; an empty text for none. Wording it costs in proportion to
// the parts, however many there are.
Json joined_field(std::vector<Json> parts, std::string_view separator);
// The parts as one field, each on a line of its own, a line break before
// each.
Json lines_field(std::vector<Json> parts);

// `refused` with the form field it names ({polje}, as the core's readers of
// typed numbers and dates name it) given by its label's key and English
// text; any other refusal as it is.
core::Failure naming_field(core::Failure refused, std::string_view label_key, std::string_view fallback);

// core::impossible_date over a form's date field named by its label's key.
std::optional<core::Failure> impossible_date_in(std::string_view text, std::string_view label_key,
                                                std::string_view fallback);

}  // namespace vlx::accounting
