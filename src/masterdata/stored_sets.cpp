#include "masterdata/stored_sets.h"

#include "core/loaded_sets.h"
#include "core/text_lookup.h"

namespace vlx::masterdata {
namespace {

core::Failure not_saved(const std::string& reason) {
    return core::Failure{"podaci_nisu_sacuvani", Json{{"e", reason}}, "Not saved: {e}"};
}

}  // namespace

core::Status save_changed_set(core::LoadedSets& sets, core::DataSetId id, const Json& value) {
    if (!sets.read_ok(id))
        return not_saved(core::lookup_text("skup_nije_procitan", "the stored data could not be read"));
    if (auto saved = sets.save(id, value); !saved) return not_saved(saved.error().text());
    return {};
}

}  // namespace vlx::masterdata
