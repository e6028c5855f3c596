// How a page, or the logic it hands its work to, asks for sets as they are
// stored now: it names them, and whoever holds the owner of the sets (the
// main window) reads those not read yet and those written since they were
// read, here or on another workstation, in the shape it holds them, with its
// own bookkeeping. What they hold is then read through the owner as always.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "core/data_sets.h"
#include "core/progress.h"

namespace vlx::core {

// What a fresh read of a set held row by row (LoadedSets::rows) did to the
// held rows.
struct RowsRead {
    enum class Kind { none, appended, whole };
    Kind kind = Kind::none;
    std::size_t dropped = 0;  // appended: the oldest rows gone from the front (trimmed)
    std::size_t added = 0;    // appended: the rows added at the end
};

class FreshSets {
public:
    using ReadSets = std::function<std::size_t(const std::vector<DataSetId>& ids, const Progress& progress)>;
    using ReadRows = std::function<RowsRead(DataSetId id)>;

    // Reads nothing: for a page made without a window.
    FreshSets() = default;
    FreshSets(ReadSets sets, ReadRows rows) : sets_(std::move(sets)), rows_(std::move(rows)) {}

    // The sets of `ids` as stored now; how many were read again. With
    // `progress`, the sets are read each on a thread of its own while
    // `progress` hears how many of them were read (the answer is not heard:
    // a read is not stopped halfway).
    std::size_t operator()(const std::vector<DataSetId>& ids, const Progress& progress = {}) const {
        return sets_ ? sets_(ids, progress) : 0;
    }
    // The rows of a set held row by row as stored now: only the rows stored
    // after the last one held, when appends and trims of the oldest rows are
    // all that changed, else every row; none when its stored mark stands.
    RowsRead rows(DataSetId id) const { return rows_ ? rows_(id) : RowsRead{}; }

private:
    ReadSets sets_;
    ReadRows rows_;
};

}  // namespace vlx::core
