// The owner of the sets as its holder keeps it: the main window, and a test
// that stands in for one. Beside what pages see of it (LoadedSets), it reads
// the sets from the store, holds what was not stored and sets the context
// operations are handed; pages are given only the LoadedSets, and ask the
// window for fresh sets through their context.
#pragma once

#include <cstddef>
#include <vector>

#include "core/fresh_sets.h"
#include "core/loaded_sets.h"

namespace vlx::core {

class SetsOwner final : public LoadedSets {
public:
    using LoadedSets::Reshape;

    using LoadedSets::load;
    using LoadedSets::load_changed;
    using LoadedSets::load_changed_rows;
    using LoadedSets::load_in_background;
    using LoadedSets::reload_changed;
    using LoadedSets::replace;
    using LoadedSets::set_context;

    // The fresh sets a page asks for, read here as they are named, with no
    // bookkeeping of a window's: for a page a test builds without one.
    FreshSets fresh() {
        return FreshSets([this](const std::vector<DataSetId>& ids,
                                const Progress& progress) { return load_changed(ids, progress); },
                         [this](DataSetId id) { return load_changed_rows(id); });
    }
};

}  // namespace vlx::core
