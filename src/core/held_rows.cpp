// The sets the owner holds row by row, each row with its stored id: read
// through the store when first asked for, and brought up to date by reading
// only the rows appended since, when appends and trims of the oldest rows are
// all that changed. Their rows go through Change::remove_rows (operation_run.cpp).
#include "core/loaded_sets.h"

#include <algorithm>
#include <iostream>

namespace vlx::core {

LoadedSets::RowSlot& LoadedSets::row_slot(DataSetId id) const {
    auto& r = row_slots_[static_cast<std::size_t>(id)];
    if (!r) r.emplace();
    return *r;
}

void LoadedSets::read_rows(RowSlot& r, DataSetId id) const {
    r.epoch = set_marks_epoch();
    r.held = load_rows(table_name(id));
    r.read = true;
    r.current = r.held.ok;
    if (!r.held.ok) std::cout << "[ERROR] Error loading " << json_file_name(id) << ": " << r.held.error << std::endl;
}

const RowsResult& LoadedSets::rows(DataSetId id) const {
    if (read_by_operation_) note_in(read_by_operation_->rows_looked_at, id);
    RowSlot& r = row_slot(id);
    if (!r.read) read_rows(r, id);
    return r.held;
}

LoadedSets::RowsRead LoadedSets::load_changed_rows(DataSetId id) {
    RowSlot& r = row_slot(id);
    RowsRead done;
    const auto whole = [&] {
        read_rows(r, id);
        done.kind = RowsRead::Kind::whole;
        return done;
    };
    if (!r.read || !r.held.ok || r.epoch != set_marks_epoch()) return whole();
    if (r.current && read_set_mark(id) == r.held.mark) return done;
    // Appends and trims of the oldest rows alone leave every held row from
    // the lowest id still stored on; anything else is read whole.
    if (r.held.unreadable > 0 || r.held.rows.empty()) return whole();
    RowsSince since = load_rows_after(id, r.held.rows.back().row_id);
    if (!since.added.ok || since.added.unreadable > 0 || since.earlier_rows == 0) return whole();
    auto& held = r.held.rows;
    const auto first_kept = std::lower_bound(held.begin(), held.end(), since.earlier_min_id,
                                             [](const StoredRow& row, std::int64_t at) { return row.row_id < at; });
    if (held.end() - first_kept != since.earlier_rows) return whole();
    done.kind = RowsRead::Kind::appended;
    done.dropped = static_cast<std::size_t>(first_kept - held.begin());
    done.added = since.added.rows.size();
    held.erase(held.begin(), first_kept);
    for (auto& row : since.added.rows) held.push_back(std::move(row));
    r.held.mark = since.added.mark;
    r.current = true;
    return done;
}

}  // namespace vlx::core
