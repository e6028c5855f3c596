// Two workstations on one file, and a process ended in the middle of an
// operation's writes: what the tests of every area check of an operation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/data_sets.h"
#include "core/json.h"
#include "core/loaded_sets.h"
#include "core/result.h"

namespace vlx::test {

// What an operation does through an owner that holds the business sets.
using Act = std::function<core::Status(core::LoadedSets& sets)>;

// Runs `act` once to learn how many table writes it makes, then once per
// write in a child process that ends itself (_exit) right after that write,
// before its transaction commits. After each child the sets of `watched` and
// the activity log are as they were before or as after the whole operation,
// never in between; the run without a kill leaves them as after. The store
// is put back to the state before the operation between the runs.
void expect_all_or_nothing(const Act& act, const std::vector<core::DataSetId>& watched);

// The stored value of a set, read by a connection of its own.
Json stored_set(core::DataSetId id);

}  // namespace vlx::test
