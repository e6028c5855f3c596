/*
 * Packs a changed list and its log entry into one change, and tells a storing failure from an
 * operation's own refusal by its key.
 */
#include "masterdata/stored_sets.h"

namespace vlx::masterdata {

core::Change list_change(core::DataSetId id, Json list, LogEntry log) {
    core::Change change;
    change.set(id, std::move(list)).log(std::move(log));
    return change;
}

bool not_stored(const core::Failure& failure) {
    return failure.key == core::NOT_SAVED_KEY || failure.key == core::KEPT_MOVING_KEY;
}

}  // namespace vlx::masterdata
