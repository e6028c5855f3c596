// How production's operations add an entry to a held list. Every operation
// a page commits is a pure function of its form, the held sets and the
// owner's context (core::OperationOf), run again when another workstation
// wrote one of its sets meanwhile.
#pragma once

#include <utility>

#include "core/change.h"
#include "core/data_sets.h"
#include "core/json.h"

namespace vlx::production {

// `entry` added at the end of `held`, the list the set `id` holds: appended
// to it, or the set becomes the list of `entry` alone when it holds no list.
inline void append_to_list(core::Change& change, core::DataSetId id, const Json& held, Json entry) {
    if (held.is_array())
        change.append(id, Json::array({std::move(entry)}));
    else
        change.set(id, Json::array({std::move(entry)}));
}

}  // namespace vlx::production
