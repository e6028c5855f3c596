// The company record: one map with the company's name, address, numbers,
// currency and language. Read here and nowhere else; the translations and
// the documents take the language, the currency and the company block from it.
#pragma once

#include "core/json.h"

namespace vlx::core {

class LoadedSets;

// The record stored on a first start: Serbian, dinars, placeholders that the
// user replaces on the company-data page.
Json default_company_record();

// The stored record, read through the older database layer; an empty map
// when none is stored or it cannot be read (never the default, so a first
// start shows English until a record is stored). Never throws.
Json get_podaci_firme();

// The record the company-data page shows: the stored one; when the store
// holds none (a read that worked and found nothing) the default is stored
// first. A read that failed gives the default and stores nothing.
Json ensure_company_record(LoadedSets& sets);

}  // namespace vlx::core
