// What moved in the held sets, for a view that draws from them and redraws
// only what moved: the owner keeps a short record of each set's changes, and
// a view reads it here through versions of its own (ShownPlaces,
// SetVersions), never through the owner's bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"

namespace vlx::core {

class LoadedSets;

// Grows by one each time the held value of the set changes, so a view can
// tell whether what it shows is still current.
std::uint64_t version_of(const LoadedSets& sets, DataSetId id);

// What changed in place since `version`, when entries given new values and
// entries appended are all that changed: the places of the changed entries
// among those the set had then (in order), and its size then.
struct InPlace {
    std::vector<std::size_t> replaced;
    std::size_t size_before = 0;
};
std::optional<InPlace> changed_since(const LoadedSets& sets, DataSetId id, std::uint64_t version);
// How many entries the set gained at its end since `version`, when
// appending them is all that changed (0 at the same version); nothing when
// it was replaced otherwise, or too long ago to tell.
std::optional<std::size_t> appended_since(const LoadedSets& sets, DataSetId id, std::uint64_t version);

// What a view built from some sets remembers of them, to build again only
// when one of them was replaced since.
class SetVersions {
public:
    explicit SetVersions(std::vector<DataSetId> ids) : ids_(std::move(ids)) {}

    // True on the first call and whenever one of the sets was replaced since
    // the last call that answered true; remembers the versions it saw.
    bool moved(const LoadedSets& sets);
    // The next `moved` answers true (the view was emptied or rebuilt apart).
    void forget() { seen_.clear(); }

private:
    std::vector<DataSetId> ids_;
    std::vector<std::uint64_t> seen_;
};

// What a list shows of one held set: the places of its entries, read at one
// version of it. Places stay valid while the set changes only in place
// (LoadedSets::changed_since tells how).
struct ShownPlaces {
    DataSetId id;
    std::vector<std::size_t> places;
    std::uint64_t version = 0;
    bool whole = false;  // the places are the whole set, in order
};

// A page's view of one held set, taken again only after the set was
// replaced. A set whose read failed shows what was held before, so a page
// never draws or writes over what it could not read. Nothing is copied: the
// view reads the owner's value.
class HeldCopy {
public:
    explicit HeldCopy(DataSetId id);  // the set's empty shape until taken

    // Takes the held set when it was replaced since the last take; true
    // when it did.
    bool take(const LoadedSets& sets);
    const Json& get() const;

private:
    DataSetId id_;
    const LoadedSets* sets_ = nullptr;
    std::optional<Json> own_;  // the empty shape, until the first take
    std::uint64_t seen_ = 0;  // the version taken (0: none yet)
};

}  // namespace vlx::core
