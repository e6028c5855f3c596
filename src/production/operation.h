// The operations production's pages commit through core::commit: a pure
// function of the held sets (its form captured), run again when another
// workstation wrote one of its sets meanwhile; and how one adds an entry to
// a held list.
#pragma once

#include <functional>
#include <utility>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"

namespace vlx::production {

// An operation whose page shows something of what it computed (`Shown`).
// It is handed the owner's context, its only clock and id maker.
template <class Shown>
using ShownOperation =
        std::function<core::Result<core::Outcome<Shown>>(const core::LoadedSets& held, const core::Context& ctx)>;
// An operation that reads the time or makes ids, handed the owner's context.
using ContextOperation = std::function<core::Result<core::Change>(const core::LoadedSets& held, const core::Context& ctx)>;

// `entry` added at the end of `held`, the list the set `id` holds: appended
// to it, or the set becomes the list of `entry` alone when it holds no list.
inline void append_to_list(core::Change& change, core::DataSetId id, const Json& held, Json entry) {
    if (held.is_array())
        change.append(id, Json::array({std::move(entry)}));
    else
        change.set(id, Json::array({std::move(entry)}));
}

}  // namespace vlx::production
