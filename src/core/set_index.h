// Where the entries of a held set are, by a text each is found by (a list
// element's number or code, a map member's key), so a lookup does not walk
// the whole set. The owner of the sets keeps it up to date with the held
// value from what changed there in place, and builds it again after any
// other change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json.h"

namespace vlx::core {

class SetIndex {
public:
    // The text an entry is found by; `key` is a map member's key (empty for
    // a list element). Nothing: the entry is found by no text.
    using TextOf = std::function<std::optional<std::string>(std::string_view key, const Json& entry)>;

    explicit SetIndex(TextOf text_of) : text_of_(std::move(text_of)) {}

    // Places (ascending) of the entries of `set` that may have `text`; every
    // entry that has it is among them, so a caller checks each as it would
    // in a walk over the set. `set` is the indexed value, or a copy of it
    // changed since only by values that keep their texts and by entries
    // added at its end (those are always among the places).
    std::vector<std::size_t> places(const Json& set, std::string_view text) const;

    // Every entry of `set` indexed again.
    void build(const Json& set);
    // Brought up to `set` from the value it indexed, which had `size_before`
    // entries: those at `replaced` got new values, the rest came at the end.
    void update(const Json& set, const std::vector<std::size_t>& replaced, std::size_t size_before);
    // How many entries the indexed value had.
    std::size_t size() const { return hashes_.size(); }

    std::uint64_t version = 0;  // the version of the held set indexed

private:
    static std::uint64_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }
    void index_place(const Json& set, std::size_t place);
    void drop_place(std::size_t place);

    TextOf text_of_;
    std::unordered_multimap<std::uint64_t, std::uint32_t> places_;
    std::vector<std::optional<std::uint64_t>> hashes_;  // by place: the hash indexed there
};

// The places of `set` to look at for `text`: those `index` names, or every
// place when there is no index.
std::vector<std::size_t> places_to_look_at(const Json& set, const SetIndex* index, std::string_view text);

}  // namespace vlx::core
