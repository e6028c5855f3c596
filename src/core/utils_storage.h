// The data store: every data set of the system in one SQLite file, one table
// per data set, one JSON document per row, each set read and replaced whole.
// Nothing here throws to its callers.
#pragma once

#include <string>
#include <string_view>

#include "core/json.h"

namespace vlx::core {

// A load that says whether the read succeeded, so code that reads, changes
// and writes back a whole set never writes over data it could not read.
struct LoadResult {
    Json data;          // the set, or its empty shape when the read failed
    bool ok = false;    // false: the set could not be read (data is the empty shape)
    std::string error;  // why, when !ok
};

// Reads a data set by name (any case, with or without ".json" and blanks, or
// an English alias such as "inventory"). A failed read yields the set's empty
// shape, with the error line on the console.
Json load_data(std::string_view name);
LoadResult load_data_checked(std::string_view name);

// Replaces a data set whole, in one transaction. Converts the top-level
// cena/cena_po_jedinici/ukupna_vrednost/kolicina of list records to floats in
// the caller's records. Returns whether the data was stored; on failure the
// old rows stay.
bool save_data(Json& data, std::string_view name);
bool save_data(const Json& data, std::string_view name);

}  // namespace vlx::core
