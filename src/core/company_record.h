// The company record: one map with the company's name, address, numbers,
// currency and language. Read here and nowhere else; the translations and
// the documents take the language, the currency and the company block from it.
#pragma once

#include "core/json.h"

namespace vlx::core {

// The record stored on a first start and by a reset: Serbian, dinars, neutral
// placeholders that the user replaces on the company-data page, no
// jezik_aplikacije.
Json default_company_record();

// The stored record, read through the older database layer; an empty map
// when none is stored or it cannot be read (never the default, so a first
// start shows English until a record is stored). Never throws.
Json get_podaci_firme();

}  // namespace vlx::core
