// Finding an entry of a held set without walking it, for operations: the
// owner keeps each index up to date with the held value as it changes.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/data_sets.h"
#include "core/set_index.h"

namespace vlx::core {

class LoadedSets;

// The index `name` of the held set, made with `text_of` when first asked
// for, up to date with the held value. One name, one way of finding. Counts
// as looking at the set, as get() does.
const SetIndex& index_of(const LoadedSets& sets, DataSetId id, std::string_view name,
                         const SetIndex::TextOf& text_of);
// Whether the held map has a member of `key`.
bool has_key(const LoadedSets& sets, DataSetId id, std::string_view key);
// The place of the held map's member of `key` (for Change::replace).
std::optional<std::size_t> place_of_key(const LoadedSets& sets, DataSetId id, std::string_view key);

}  // namespace vlx::core
