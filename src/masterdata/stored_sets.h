// How the master-data pages store an operation: the list it changed and its
// log entry, committed together through the owner of the loaded sets, and
// computed again over the current list when another workstation stored one
// meanwhile (core::LoadedSets::run).
#pragma once

#include <utility>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"
#include "masterdata/messages.h"

namespace vlx::masterdata {

// One list's new value and its log entry (an entry without a type is none).
core::Change list_change(core::DataSetId id, Json list, LogEntry log);

// Whether a refusal of LoadedSets::run came from storing, not from the
// operation: the store failed or a changed set's last read failed
// (`podaci_nisu_sacuvani` {e}), or another workstation kept changing it.
bool not_stored(const core::Failure& failure);

// An operation over held lists as the owner runs it. `compute` gives the
// outcome (a Result or a plain value) from the held sets; the outcome's
// `list` member, stored as set `id`, and its `log` are the change. `done`,
// when given, gets the outcome of the last computation, its list moved out.
template <class Outcome, class Compute>
core::Operation list_operation(core::DataSetId id, Json Outcome::*list, Compute compute, Outcome* done) {
    return [=](const core::LoadedSets& held) -> core::Result<core::Change> {
        core::Result<Outcome> outcome = compute(held);
        if (!outcome) return outcome.error();
        core::Change change = list_change(id, std::move((*outcome).*list), outcome->log);
        if (done) *done = std::move(*outcome);
        return change;
    };
}

}  // namespace vlx::masterdata
