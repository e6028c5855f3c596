/*
 * Finds entries of a list or map by the hash of a text taken from each. The multimap leads from a
 * hash to places, and hashes_ remembers by place what was put there, so an entry can be taken out
 * after its old value is gone. Different texts may share a hash, so lookups give candidates that
 * the caller has to compare.
 */
#include "core/set_index.h"

#include <algorithm>
#include <numeric>

namespace vlx::core {
namespace {

// A list element or a map member's value at `place`, with the member's key.
std::pair<std::string_view, const Json*> entry_at(const Json& set, std::size_t place) {
    if (set.is_array()) return {std::string_view(), &set[place]};
    const auto& [key, value] = member_at(set, place);
    return {key, &value};
}

std::size_t entries_of(const Json& set) { return set.is_array() || set.is_object() ? set.size() : 0; }

}  // namespace

void SetIndex::index_place(const Json& set, std::size_t place) {
    const auto [key, entry] = entry_at(set, place);
    const auto text = text_of_(key, *entry);
    if (!text) {
        // An entry without a text keeps an empty slot, so hashes_ still lines up with the places
        // of the set.
        hashes_[place].reset();
        return;
    }
    const std::uint64_t h = hash(*text);
    hashes_[place] = h;
    places_.emplace(h, static_cast<std::uint32_t>(place));
}

void SetIndex::drop_place(std::size_t place) {
    if (!hashes_[place]) return;
    auto [from, to] = places_.equal_range(*hashes_[place]);
    for (auto it = from; it != to; ++it)
        if (it->second == place) {
            places_.erase(it);
            break;
        }
    hashes_[place].reset();
}

void SetIndex::build(const Json& set) {
    places_.clear();
    hashes_.assign(entries_of(set), std::nullopt);
    places_.reserve(hashes_.size());
    for (std::size_t place = 0; place < hashes_.size(); ++place) index_place(set, place);
}

void SetIndex::update(const Json& set, const std::vector<std::size_t>& replaced, std::size_t size_before) {
    const std::size_t size = entries_of(set);
    // Places can only be patched when the index matches the old size and nothing was removed;
    // otherwise all are indexed again.
    if (size_before != hashes_.size() || size < size_before) return build(set);
    for (const std::size_t place : replaced) {
        // Places past the old end have no slot yet and are indexed by the loop below: with 3
        // entries before and 4 now, a replaced place 3 is added once, there.
        if (place >= size_before) continue;
        drop_place(place);
        index_place(set, place);
    }
    hashes_.resize(size);
    for (std::size_t place = size_before; place < size; ++place) index_place(set, place);
}

std::vector<std::size_t> SetIndex::places(const Json& set, std::string_view text) const {
    const std::size_t size = entries_of(set);
    std::vector<std::size_t> out;
    auto [from, to] = places_.equal_range(hash(text));
    for (auto it = from; it != to; ++it)
        if (it->second < size) out.push_back(it->second);
    // Equal hashes come in no set order. The unindexed places added next are all higher, so the
    // result stays ascending.
    std::sort(out.begin(), out.end());
    for (std::size_t place = hashes_.size(); place < size; ++place) out.push_back(place);
    return out;
}

std::vector<std::size_t> places_to_look_at(const Json& set, const SetIndex* index, std::string_view text) {
    if (index) return index->places(set, text);
    std::vector<std::size_t> all(entries_of(set));
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
}

}  // namespace vlx::core
