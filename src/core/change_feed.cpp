// What moved in the held sets since a view drew them: the owner's short
// record of each set's changes in place, read through versions.
#include "core/change_feed.h"

#include <algorithm>

#include "core/loaded_sets.h"

namespace vlx::core {

std::uint64_t LoadedSets::version(DataSetId id) const {
    const auto at = static_cast<std::size_t>(id);
    // The read running will replace the value once: it already counts.
    return slots_[at].version + (pending_[at] ? 1 : 0);
}

// Follows the recorded steps from the one that starts at `version` to the latest. With 3 entries
// then and places 1, 4 and 1 replaced since, the answer is place 1 and size 3: place 4 lies past
// the old end, so its entry is new to the view anyway.
std::optional<InPlace> LoadedSets::changed_since(DataSetId id, std::uint64_t version) const {
    const Slot& s = slot(id);
    if (version == s.version) return InPlace{{}, s.value.size()};
    const auto from = std::find_if(s.changed_from.begin(), s.changed_from.end(),
                                   [version](const Slot::Step& step) { return step.version == version; });
    // With no step from that version, or fewer entries now than then, the change cannot be told as
    // one in place and the view has to build again.
    if (from == s.changed_from.end() || from->size > s.value.size()) return std::nullopt;
    InPlace changes{{}, from->size};
    for (auto step = from; step != s.changed_from.end(); ++step)
        for (const std::size_t place : step->replaced)
            if (place < from->size) changes.replaced.push_back(place);
    std::sort(changes.replaced.begin(), changes.replaced.end());
    changes.replaced.erase(std::unique(changes.replaced.begin(), changes.replaced.end()), changes.replaced.end());
    return changes;
}

std::uint64_t version_of(const LoadedSets& sets, DataSetId id) { return sets.version(id); }

std::optional<InPlace> changed_since(const LoadedSets& sets, DataSetId id, std::uint64_t version) {
    return sets.changed_since(id, version);
}

std::optional<std::size_t> appended_since(const LoadedSets& sets, DataSetId id, std::uint64_t version) {
    const auto changes = changed_since(sets, id, version);
    if (!changes || !changes->replaced.empty()) return std::nullopt;
    // changed_since answers only when the size then is at most the size now, so the unsigned
    // difference does not wrap.
    return sets.get(id).size() - changes->size_before;
}

bool SetVersions::moved(const LoadedSets& sets) {
    std::vector<std::uint64_t> now;
    now.reserve(ids_.size());
    for (const DataSetId id : ids_) now.push_back(version_of(sets, id));
    if (now == seen_) return false;
    seen_ = std::move(now);
    return true;
}

HeldCopy::HeldCopy(DataSetId id) : id_(id), own_(empty_value(id)) {}

bool HeldCopy::take(const LoadedSets& sets) {
    // A failed read leaves `seen_` as it was, so the next take tries again.
    if (version_of(sets, id_) == seen_ || !sets.read_ok(id_)) return false;
    sets_ = &sets;
    own_.reset();
    seen_ = version_of(sets, id_);
    return true;
}

const Json& HeldCopy::get() const {
    // Either `own_` holds the empty shape or, after the first take, `sets_` points to the owner,
    // which must outlive this view.
    if (own_ || !sets_) return *own_;
    return sets_->last_good(id_);
}

}  // namespace vlx::core
