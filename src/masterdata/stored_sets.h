// Writing back a data set that a page changed from its held copy.
#pragma once

#include "core/data_sets.h"
#include "core/json.h"
#include "core/result.h"

namespace vlx::core {
class LoadedSets;
}

namespace vlx::masterdata {

// Saves `value` as the set through `sets`. Refused, with nothing written,
// when the set's last read failed: the held copy is then empty, and saving a
// change to it would write over rows nobody has seen. The refusal names the
// reason in {e} of `podaci_nisu_sacuvani`, as does a save that fails.
core::Status save_changed_set(core::LoadedSets& sets, core::DataSetId id, const Json& value);

}  // namespace vlx::masterdata
