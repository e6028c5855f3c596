// The lookups of a held set: each index is kept by the owner with the set
// and brought up to date from what changed in place, not built again.
#include "core/set_lookup.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "core/loaded_sets.h"

namespace vlx::core {

// A name is tied to the text_of of its first call; later calls with that name reuse the index and
// ignore the function passed. The index is held by pointer, so the returned reference stays good
// when adding another index makes the vector move its elements.
const SetIndex& LoadedSets::index(DataSetId id, std::string_view name, const SetIndex::TextOf& text_of) const {
    note_read(id);
    Slot& s = slot(id);
    auto it = std::find_if(s.indexes.begin(), s.indexes.end(), [&](const auto& kept) { return kept.first == name; });
    if (it == s.indexes.end()) {
        s.indexes.emplace_back(std::string(name), std::make_shared<SetIndex>(text_of));
        it = std::prev(s.indexes.end());
        it->second->build(s.value);
        it->second->version = s.version;
    }
    SetIndex& index = *it->second;
    if (index.version != s.version) {
        // Known changes since the indexed version are patched in; without them the whole set is
        // indexed again.
        if (const auto changes = changed_since(id, index.version))
            index.update(s.value, changes->replaced, changes->size_before);
        else
            index.build(s.value);
        // Without this stamp the next lookup would apply the same changes again.
        index.version = s.version;
    }
    return index;
}
const SetIndex& index_of(const LoadedSets& sets, DataSetId id, std::string_view name,
                         const SetIndex::TextOf& text_of) {
    return sets.index(id, name, text_of);
}

bool has_key(const LoadedSets& sets, DataSetId id, std::string_view key) { return place_of_key(sets, id, key).has_value(); }

// The index only narrows the search by hash, so each candidate's key is compared before its place
// is returned. A held value that is not a map gives nothing.
std::optional<std::size_t> place_of_key(const LoadedSets& sets, DataSetId id, std::string_view key) {
    const Json& value = sets.get(id);
    if (!value.is_object()) return std::nullopt;
    static const SetIndex::TextOf by_key = [](std::string_view k, const Json&) { return std::string(k); };
    for (const std::size_t place : index_of(sets, id, "key", by_key).places(value, key))
        if (member_at(value, place).first == key) return place;
    return std::nullopt;
}

}  // namespace vlx::core
